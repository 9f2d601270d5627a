// Garbled, truncated and oversize line data for the coloradocts decoder: it must return records or
// nothing, never crash, hang or read out of bounds; every warning names where it was found.
#include "chron/Drivers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto d = wavelo::chron::decodeCapture("coloradocts", std::string_view(reinterpret_cast<const char*>(data), size));
    if (!d.ok())
        std::abort();
    for (const auto& r : d->records) {
        if (r.Lane < 0 || r.Lane > 10)
            std::abort();
        (void)wavelo::chron::TLineRec::fromText(r.toText());
    }
    for (const auto& w : d->warnings)
        if (w.rfind("byte ", 0) != 0)
            std::abort();
    return 0;
}
