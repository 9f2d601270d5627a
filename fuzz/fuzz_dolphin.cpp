// Dolphin race files: any text must read as a race (with warnings naming lines) or be refused,
// and the records of a race never name a lane outside 1..10.
#include "chron/DolphinRace.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto race = wavelo::chron::DolphinRace::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!race.ok())
        return 0;
    for (const auto& w : race->warnings)
        if (w.rfind("line ", 0) != 0)
            std::abort();
    for (const auto& r : race->records()) {
        if (r.Lane < 0 || r.Lane > 10)
            std::abort();
        (void)wavelo::chron::TLineRec::fromText(r.toText());
    }
    (void)wavelo::chron::DolphinRace::parse(race->toText());
    return 0;
}
