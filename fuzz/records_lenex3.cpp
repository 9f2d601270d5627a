// libFuzzer target: Lenex 3.0 record lists read onto the element tree and written back as Lenex 3.0.
// The input is prefixed with a root and a RECORDLISTS element so that the fuzzer works past them.
#include "exchange/Lenex.h"
#include "exchange/LenexExport.h"
#include "exchange/RecordLists.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text = "<LENEX version=\"3.0\"><RECORDLISTS>";
    text.append(reinterpret_cast<const char*>(data), size);
    wavelo::exchange::TLenex doc;
    doc.loadFromBytes(text, "fuzz.lef");
    if (doc.root()) {
        (void)wavelo::exchange::recordListTypes(*doc.root());
        (void)wavelo::exchange::lenex3Text(*doc.root(), 2025, "2025-12-31", 0);
    }
    return 0;
}
