// libFuzzer target: the Hy-Tek readers: .hy3 entries files (130-column records, checksums, the
// records made from them, zip containers) and .hyv invitations. The first byte picks the reader,
// the file name and whether a file cut off is taken in part.
// Run: build/<dir>/fuzz/sdif_hytek -max_total_time=600 -max_len=65536
#include "exchange/Hy3.h"
#include "exchange/Hyv.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        wavelo::exchange::Hy3Reader r;
        r.setTakePartial((data[0] & 16) != 0);
        r.loadFromBytes(bytes, "fuzz.hy3");
        for (const auto& s : r.sdif().records())
            (void)s.rec.text(12, 28);
        break;
    }
    case 1: {
        wavelo::exchange::Hy3Reader r;
        r.loadFromBytes(bytes, "fuzz.zip");
        break;
    }
    default: (void)wavelo::exchange::parseHyv(bytes, "fuzz.hyv"); break;
    }
    return 0;
}
