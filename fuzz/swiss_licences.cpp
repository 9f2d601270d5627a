// libFuzzer target: the Swiss federation's club and licence exports as fetched: a zip unpacked in
// memory or the text itself, the ";" table with its quotes, code page and columns, and the short
// club names of every row.
// Run: build/<dir>/fuzz/swiss_licences -max_total_time=600 -max_len=65536
#include "exchange/SschvLicences.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    wavelo::exchange::SschvTableKind kind{};
    auto table = wavelo::exchange::readSschvExport(bytes, "fuzz.zip", kind);
    if (!table)
        (void)wavelo::exchange::readSschvTextTable(bytes, "fuzz.txt");
    else
        for (std::size_t r = 0; r < table->rows.size(); ++r)
            (void)wavelo::exchange::sschvShortClubName(table->value(r, "VEREINSNAME"));
    return 0;
}
