// Garbled, truncated and oversize data for the Colorado scoreboard line decoder, in both field
// orders (the first input byte chooses): records or nothing, never a crash or a read out of bounds.
#include "chron/Drivers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    wavelo::chron::LineOptions options;
    options.laneFirst = (data[0] & 1) != 0;
    auto d = wavelo::chron::decodeCapture("coloradoscb",
                                          std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), options);
    if (!d.ok())
        std::abort();
    for (const auto& r : d->records) {
        if (r.Lane < 0 || r.Lane > 10)
            std::abort();
        (void)wavelo::chron::TLineRec::fromText(r.toText());
    }
    return 0;
}
