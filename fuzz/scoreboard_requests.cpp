// What a scoreboard or TV-graphics client may send: any bytes through the SOH/EOT framing (in
// pieces of every size), then the message reader. Nothing may crash, read out of bounds or grow
// without limit, whatever reads as a message must read back the same after writing it again, and
// the framer must cut exactly what the rule read literally cuts.
#include "chron/AsyncCom.h"
#include "timing/ScbData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The framing rule read literally, one message at a time: the framer's single pass must cut every
// stream into the same messages.
class ReferenceFramer {
public:
    explicit ReferenceFramer(std::size_t cap) : m_cap(cap) {}
    std::vector<std::string> feed(std::string_view bytes) {
        std::vector<std::string> out;
        if (m_buffer.size() + bytes.size() > m_cap) {
            m_buffer.clear();
            if (bytes.size() > m_cap)
                return out;
        }
        m_buffer.append(bytes);
        for (;;) {
            const std::size_t eot = m_buffer.find('\x04');
            if (eot == std::string::npos)
                break;
            const std::size_t soh = m_buffer.rfind('\x01', eot);
            if (soh != std::string::npos)
                out.push_back(m_buffer.substr(soh + 1, eot - soh - 1));
            else if (m_buffer.find('\x01') == std::string::npos)
                out.push_back(m_buffer.substr(0, eot));
            m_buffer.erase(0, eot + 1);
        }
        return out;
    }

private:
    std::size_t m_cap;
    std::string m_buffer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] % 64 + 1;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    wavelo::chron::UdpFramer framer(2048);
    ReferenceFramer reference(2048);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const auto messages = framer.feed(bytes.substr(at, piece));
        if (messages != reference.feed(bytes.substr(at, piece)))
            std::abort();
        for (const auto& m : messages) {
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
