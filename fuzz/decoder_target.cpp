// Garbled, truncated and oversize line data for one timing decoder (WAVELO_FUZZ_SYSTEM, set per
// target in CMakeLists.txt): it must return records or nothing, never crash, hang or read out of
// bounds; every record has a lane of 0 to 10 and every warning names the byte where it was found.
#include "chron/Drivers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#ifndef WAVELO_FUZZ_SYSTEM
#error "WAVELO_FUZZ_SYSTEM names the decoder"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto d =
        wavelo::chron::decodeCapture(WAVELO_FUZZ_SYSTEM, std::string_view(reinterpret_cast<const char*>(data), size));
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
