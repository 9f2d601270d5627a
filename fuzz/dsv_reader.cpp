// libFuzzer target: the DSV reader (encodings, comments, continued lines, format 4 splitting) and
// the translation of what it read into the import tree. The first byte picks the file name, so
// plain files and zip containers are both reached, and whether a file cut off is taken in part.
// Run: build/<dir>/fuzz/dsv_reader -max_total_time=600 -max_len=65536
#include "exchange/DsvImport.h"
#include "exchange/DsvReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const char* name = data[0] % 4 == 0 ? "fuzz.zip" : "fuzz.dsv7";
    wavelo::exchange::TVelDsvReader reader;
    reader.setTakePartial((data[0] & 16) != 0);
    reader.loadFromBytes(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), name);
    (void)reader.findValue("VEREIN", 0, 2);
    wavelo::exchange::DsvSource source(reader);
    wavelo::exchange::TLenex doc;
    if (source.toLenex(doc).ok())
        doc.selectCompetition(0);
    return 0;
}
