// libFuzzer target: the Lenex 3.0 reader (pugixml, broken-tag repair, mapping onto the tree).
// The input is prefixed with a Lenex 3.0 root so that the fuzzer spends its time past the sniffing.
#include "exchange/Lenex.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = "<LENEX version=\"3.0\">";
    text.append(reinterpret_cast<const char*>(data), size);
    wavelo::exchange::TLenex doc;
    doc.loadFromBytes(text, "fuzz.lef");
    if (doc.root()) {
        doc.selectCompetition(0);
        (void)wavelo::exchange::TLenex::documentText(*doc.root());
    }
    return 0;
}
