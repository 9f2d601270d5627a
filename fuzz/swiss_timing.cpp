// libFuzzer target: the Swiss Timing entry file reader (decoding, lines, fields at the broken bar,
// names, years and times).
// Run: build/<dir>/fuzz/swiss_timing -max_total_time=600 -max_len=65536
#include "exchange/SwissTiming.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto file = wavelo::exchange::parseSwissTiming(bytes, "fuzz.txt", 2026);
    if (file)
        for (const auto& s : file->swimmers)
            (void)wavelo::exchange::swissTimingSschvCode(10, s.gender);
    return 0;
}
