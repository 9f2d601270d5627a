// libFuzzer target: the standings-definition reader (line check, sections, numbers, age lists).
#include "meet/Standings.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto def = wavelo::meet::parseStandingsDefinition(text, "fuzz.ptl", "de");
    if (def)
        for (const auto& c : def->categories)
            for (int age : {0, 12, 999})
                (void)c.fits(age);
    return 0;
}
