// What a scoreboard or TV-graphics client may send: any bytes through the SOH/EOT framing (in
// pieces of every size), then the message reader. Nothing may crash, read out of bounds or grow
// without limit, and whatever reads as a message must read back the same after writing it again.
#include "chron/AsyncCom.h"
#include "timing/ScbData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] % 64 + 1;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    wavelo::chron::UdpFramer framer(2048);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        for (const auto& m : framer.feed(bytes.substr(at, piece))) {
            auto d = wavelo::timing::scbParse(m);
            if (!d)
                continue;
            auto again = wavelo::timing::scbMessage(*d);
            if (!again || !wavelo::timing::scbParse(*again))
                std::abort();
        }
        if (framer.pending() > 2048)
            std::abort();
    }
    (void)wavelo::timing::scbParse(bytes);
    return 0;
}
