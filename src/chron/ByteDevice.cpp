/*
 * Holds a captured byte stream read from memory and builds the byte carrier a port name selects:
 * UDP, a local datagram socket or a serial port.
 */
#include "chron/ByteDevice.h"

#include "chron/NetDevices.h"
#include "chron/SerialDevice.h"

#include <algorithm>
#include <charconv>

namespace wavelo::chron {

std::string MemoryDevice::read(std::size_t max) {
    // A read past the end returns an empty string, and the position never passes the end of the
    // capture.
    std::size_t n = std::min(max, m_in.size() - m_pos);
    std::string out = m_in.substr(m_pos, n);
    m_pos += n;
    return out;
}

std::unique_ptr<ByteDevice> makeDevice(const std::string& portName) {
    // The text must be a number to its last character; "12x", an empty text or an out-of-range
    // value give -1.
    auto number = [](std::string_view s) -> int {
        int v = -1;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        return ec == std::errc() && p == s.data() + s.size() ? v : -1;
    };
    if (portName.rfind("udp:", 0) == 0) {
        std::string rest = portName.substr(4);
        std::string address = "0.0.0.0";
        auto colon = rest.rfind(':');
        if (colon != std::string::npos) {
            address = rest.substr(0, colon);
            rest = rest.substr(colon + 1);
        }
        return std::make_unique<UdpDevice>(address, number(rest));
    }
    if (portName.rfind("local:", 0) == 0) {
        std::string title = portName.substr(6);
        int channel = -1;
        // "local:Board#3" gives title "Board" and channel 3; with no '#' the channel is -1.
        auto hash = title.rfind('#');
        if (hash != std::string::npos) {
            channel = number(std::string_view(title).substr(hash + 1));
            title.resize(hash);
        }
        return std::make_unique<LocalDevice>(title, channel);
    }
    return std::make_unique<SerialDevice>(portName);
}

} // namespace wavelo::chron
