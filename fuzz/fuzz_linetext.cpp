// The text form of a timing record and the UDP message framer on arbitrary input.
#include "chron/AsyncCom.h"
#include "chron/LineRec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto r = wavelo::chron::TLineRec::fromText(text);
    if (r.ok()) {
        auto again = wavelo::chron::TLineRec::fromText(r->toText());
        if (!again.ok())
            __builtin_trap();
        (void)r->heatKey();
    }
    wavelo::chron::UdpFramer framer(4096);
    for (std::size_t at = 0; at < size; at += 97)
        (void)framer.feed(text.substr(at, 97));
    return 0;
}
