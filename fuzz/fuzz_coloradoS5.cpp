// Colorado System 5 answers: a stream of answer frames through the driver, and the same bytes as
// one payload through the race reader. Lengths, lane counts and split counts that do not fit must
// be refused without reading past the input.
#include "chron/ColoradoS5Protocol.h"
#include "chron/Drivers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto d = wavelo::chron::decodeCapture("coloradoS5", bytes);
    if (!d.ok())
        std::abort();
    for (const auto& r : d->records)
        if (r.Lane < 0 || r.Lane > 10)
            std::abort();
    if (auto race = wavelo::chron::colorado::parseRace(bytes); race.ok()) {
        for (const auto& lane : race->lanes)
            if (static_cast<int>(lane.splits.size()) != race->header.splits)
                std::abort();
    }
    (void)wavelo::chron::colorado::parseAnswer(bytes);
    return 0;
}
