// Garbled, truncated and oversize line data for the osm6nm decoder: it must return records or
// nothing, never crash, hang or read out of bounds.
#include "chron/Drivers.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto recs = wavelo::chron::decodeBytes("osm6nm", std::string_view(reinterpret_cast<const char*>(data), size));
    if (recs.ok())
        for (const auto& r : *recs)
            (void)wavelo::chron::TLineRec::fromText(r.toText());
    return 0;
}
