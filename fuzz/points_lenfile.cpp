// libFuzzer target: the points-table file reader (sections, age lists, keys, base times) and the
// formulas over whatever base times it accepts.
#include "meet/PointTable.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto table = wavelo::meet::TRBFPointTable::parse(text, "fuzz.len");
    for (const auto& section : table->sections)
        for (const auto& [key, base] : section.base) {
            (void)key;
            for (std::int64_t t : {1, 999, 6000, 360000})
                (void)table->pointsForBase(base, wavelo::core::fromHundredths(static_cast<std::int32_t>(t)));
        }
    (void)table->timeForPoints({1, 0, 1, 0}, 0, 700, 20);
    return 0;
}
