// libFuzzer target: the tolerant tokenizer and tree builder of the upper-case Lenex dialect,
// indexing included. Run: build/<dir>/fuzz/lenex_dialect -max_total_time=600 -max_len=65536
#include "exchange/Lenex.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    wavelo::exchange::TLenex doc;
    doc.loadFromBytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.lef");
    if (doc.root()) {
        doc.selectCompetition(0);
        (void)wavelo::exchange::TLenex::documentText(*doc.root());
    }
    return 0;
}
