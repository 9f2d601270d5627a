#pragma once
// The link a timing driver reads: a byte carrier with a look-ahead buffer, byte listeners, line
// settings as text ("9600,7,Even,1") and an optional replay file.

#include "chron/ByteDevice.h"
#include "chron/TickClock.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wavelo::chron {

constexpr int kLookAheadCap = 3000;

std::string settingsText(const LineSettings& line);
// Reads "baud,data bits,parity,stop bits" with the texts of the setup window; error names the part.
Outcome<LineSettings> parseSettingsText(std::string_view text);
// Replay text: names such as "[SOH]" stand for control characters; line breaks are no data.
std::string decodeReplayText(std::string_view text);

class TVelComPort {
public:
    using ByteListener = std::function<void(std::uint8_t)>;

    explicit TVelComPort(const TickClock& clock = SystemTickClock::instance());
    ~TVelComPort();

    void setPortName(std::string name) { m_portName = std::move(name); }
    const std::string& portName() const { return m_portName; }
    // Use this carrier instead of the one the port name selects (captures, tests).
    void setDevice(std::unique_ptr<ByteDevice> device);
    ByteDevice* device() { return m_device.get(); }
    const TickClock& clock() const { return *m_clock; }

    const LineSettings& line() const { return m_line; }
    void setLine(const LineSettings& line);

    Status Open();
    // Open, then load the replay file (if one is given) into the look-ahead buffer.
    Status OpenWithReplay(const std::string& path);
    void Close();
    bool Connected() const;
    // The carrier went away (unplugged) and is asked for again by the port's name once a second;
    // what is waiting in the look-ahead stays to be read. `onLinkEvent` hears when it goes and
    // when it comes back, with the port name.
    bool reconnecting() const { return m_lost; }
    std::function<void(const std::string&)> onLinkEvent;

    int InputCount();
    std::optional<std::uint8_t> ReadByte();
    // Byte i (from 1, at most 3000) of what is waiting, without consuming; nothing when fewer
    // bytes have arrived.
    std::optional<std::uint8_t> PeekByte(int i);
    std::string Read(int n);
    bool WriteText(std::string_view text);
    void AddByteListener(ByteListener listener) { m_listeners.push_back(std::move(listener)); }
    // Bytes handed out by ReadByte and Read since Open: where in the stream a decoder is.
    std::int64_t consumed() const { return m_consumed; }

    std::string SettingsText() const { return settingsText(m_line); }
    // Nothing when the text equals the current one; a text that does not read leaves the
    // settings as they were.
    Status ApplySettingsText(std::string_view text);

    static Outcome<std::vector<std::string>> ListPorts() { return listSerialPorts(); }

    // Waits up to `ms` for more bytes; false at once on a carrier that can get no more.
    bool waitForInput(int ms);
    bool canGrow() const { return m_device && !m_device->finite(); }

private:
    void fillLookAhead(std::size_t want);
    void checkLost();
    void tryReconnect();
    void linkEvent(const std::string& text);
    void notify(std::uint8_t b);

    const TickClock* m_clock;
    std::string m_portName = "COM1";
    LineSettings m_line;
    std::unique_ptr<ByteDevice> m_device;
    bool m_injected = false;
    std::deque<std::uint8_t> m_lookAhead;
    std::int64_t m_consumed = 0;
    std::vector<ByteListener> m_listeners;
    bool m_lost = false;
    std::uint32_t m_lastTry = 0;
};

} // namespace wavelo::chron
