/*
 * Turns a byte carrier into the input a timing driver reads. Bytes move from the ByteDevice into a
 * look-ahead deque. ReadByte and Read take bytes from the front of the deque, count them and pass
 * each one to the listeners, while PeekByte looks ahead without taking. Open clears the buffer and
 * the count, then opens either the device set with setDevice or one made from the port name;
 * OpenWithReplay then puts decoded replay text in front. InputCount watches for a carrier that
 * went away and, once it has, asks for it again by name at most once a second.
 */
#include "chron/ComPort.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <array>
#include <charconv>

namespace wavelo::chron {

namespace {

// Index 0, "Custom", stands for baud 0; every other entry is digits, so parseSettingsText can hand
// a match to std::stoi.
const std::array<const char*, 16> kBaudTexts = {"Custom", "110",    "300",    "600",   "1200",  "2400",
                                                "4800",   "9600",   "14400",  "19200", "38400", "56000",
                                                "57600",  "115200", "128000", "256000"};
// Positions equal the values of Parity and StopBits: settingsText indexes these tables by the cast
// enum, and parseSettingsText casts the found index back.
const std::array<const char*, 5> kParityTexts = {"None", "Odd", "Even", "Mark", "Space"};
const std::array<const char*, 3> kStopTexts = {"1", "1.5", "2"};

// Entry k is control code k for 0 to 31; entry 32 is DEL, which decodeReplayText maps to 127.
const std::array<const char*, 33> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "TAB", "LF",  "VT", "FF", "CR", "SO", "SI", "DLE",
    "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US", "DEL"};

} // namespace

// Baud 0 is written as "Custom". For example {9600, 8, Even, Two} gives "9600,8,Even,2".
std::string settingsText(const LineSettings& line) {
    std::string baud = line.baud == 0 ? "Custom" : std::to_string(line.baud);
    return baud + "," + std::to_string(line.dataBits) + "," + kParityTexts[static_cast<int>(line.parity)] + "," +
           kStopTexts[static_cast<int>(line.stopBits)];
}

// Spaces are dropped anywhere, so " 9600, 7 ,Even,1" reads the same as "9600,7,Even,1". The part
// after the last comma is always pushed, so "9600,8,None," gives four parts and then fails on its
// empty stop bits.
Outcome<LineSettings> parseSettingsText(std::string_view text) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : text) {
        if (c == ',') {
            parts.push_back(cur);
            cur.clear();
        } else if (c != ' ') {
            cur += c;
        }
    }
    parts.push_back(cur);
    if (parts.size() != 4)
        return makeError("serial settings: expected baud,data bits,parity,stop bits, got '" + std::string(text) + "'");
    LineSettings line;
    auto find = [](const auto& table, const std::string& t) -> int {
        for (size_t i = 0; i < table.size(); ++i)
            if (t == table[i])
                return static_cast<int>(i);
        return -1;
    };
    int b = find(kBaudTexts, parts[0]);
    if (b < 0)
        return makeError("serial settings: unknown baud rate '" + parts[0] + "'");
    // Only texts found in kBaudTexts reach std::stoi, and those are all digits apart from
    // "Custom", which becomes 0.
    line.baud = b == 0 ? 0 : std::stoi(parts[0]);
    // Data bits must be exactly one character from '5' to '8'; "08" and "9" are refused.
    if (parts[1].size() != 1 || parts[1][0] < '5' || parts[1][0] > '8')
        return makeError("serial settings: data bits must be 5 to 8, got '" + parts[1] + "'");
    line.dataBits = parts[1][0] - '0';
    int p = find(kParityTexts, parts[2]);
    if (p < 0)
        return makeError("serial settings: unknown parity '" + parts[2] + "'");
    line.parity = static_cast<Parity>(p);
    int s = find(kStopTexts, parts[3]);
    if (s < 0)
        return makeError("serial settings: unknown stop bits '" + parts[3] + "'");
    line.stopBits = static_cast<StopBits>(s);
    return line;
}

// "[SOH] 04[CR]" becomes byte 1, " 04", byte 13. A '[' that names no table entry, or whose ']' is
// more than three characters away, is kept as text.
std::string decodeReplayText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n')
            continue;
        if (c == '[') {
            size_t close = text.find(']', i + 1);
            // close - i <= 4 allows names of up to three characters, which is enough for every
            // name in kControlNames.
            if (close != std::string_view::npos && close - i <= 4) {
                std::string_view name = text.substr(i + 1, close - i - 1);
                bool matched = false;
                for (size_t k = 0; k < kControlNames.size(); ++k) {
                    if (name == kControlNames[k]) {
                        out += static_cast<char>(k == 32 ? 127 : k);
                        matched = true;
                        break;
                    }
                }
                if (matched) {
                    i = close;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

// Only a pointer to the clock is kept, so the clock must outlive the port.
TVelComPort::TVelComPort(const TickClock& clock) : m_clock(&clock) {}

TVelComPort::~TVelComPort() { Close(); }

// Open and tryReconnect reuse a device set here. Passing null goes back to making a device from
// the port name at Open.
void TVelComPort::setDevice(std::unique_ptr<ByteDevice> device) {
    m_device = std::move(device);
    m_injected = m_device != nullptr;
}

// An open device gets the new settings at once; otherwise they take effect at the next Open.
void TVelComPort::setLine(const LineSettings& line) {
    m_line = line;
    if (m_device && m_device->isOpen())
        m_device->applySettings(m_line);
}

// Clears the look-ahead and the consumed count, so consumed() counts from this Open.
Status TVelComPort::Open() {
    m_lost = false;
    m_lookAhead.clear();
    m_consumed = 0;
    if (!m_injected)
        m_device = makeDevice(m_portName);
    if (Status s = m_device->open(m_line); !s)
        return s;
    return {};
}

// A replay file that cannot be opened is not an error. Text beyond 3000 bytes is cut, which keeps
// the buffer within PeekByte's limit. fillLookAhead only appends, so replay bytes come out before
// anything the device delivers.
Status TVelComPort::OpenWithReplay(const std::string& path) {
    if (Status s = Open(); !s)
        return s;
    if (path.empty())
        return {};
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    std::string data = decodeReplayText(f.readAll().toStdString());
    if (data.size() > kLookAheadCap)
        data.resize(kLookAheadCap);
    m_lookAhead.assign(data.begin(), data.end());
    return {};
}

// Clearing m_lost stops further reconnect attempts. The device object is kept, so Connected
// follows its isOpen.
void TVelComPort::Close() {
    m_lost = false;
    if (m_device)
        m_device->close();
}

bool TVelComPort::Connected() const { return m_device && m_device->isOpen(); }

// Look-ahead bytes plus device bytes, capped at 2^30 to fit an int. A lost carrier is only checked
// for when the device has nothing waiting, so bytes still arriving are read first.
int TVelComPort::InputCount() {
    if (m_lost)
        tryReconnect();
    std::int64_t n = static_cast<std::int64_t>(m_lookAhead.size());
    if (Connected()) {
        const std::int64_t waiting = m_device->bytesAvailable();
        n += waiting;
        if (waiting == 0)
            checkLost();
    }
    return static_cast<int>(std::min<std::int64_t>(n, 1 << 30));
}

void TVelComPort::linkEvent(const std::string& text) {
    if (onLinkEvent)
        onLinkEvent(text);
    else
        qWarning("timing: %s", text.c_str());
}

// An empty reason means the device is still there. m_lastTry is set here, so the first retry comes
// at least 1000 ms later.
void TVelComPort::checkLost() {
    const std::string why = m_device->lostReason();
    if (why.empty())
        return;
    m_device->close();
    m_lost = true;
    m_lastTry = m_clock->uptimeMs();
    linkEvent(m_portName + ": the device is gone (" + why + "); waiting for it to return");
}

void TVelComPort::tryReconnect() {
    const std::uint32_t now = m_clock->uptimeMs();
    // The unsigned subtraction still measures the elapsed time correctly when uptimeMs wraps
    // around.
    if (now - m_lastTry < 1000)
        return;
    m_lastTry = now;
    // By its name, never by a list position: an adapter plugged in again may come back elsewhere
    // in the list, while its name (a by-id link, or the path the user chose) stays.
    std::unique_ptr<ByteDevice> device = m_injected ? std::move(m_device) : makeDevice(m_portName);
    // A set device is moved out and stored back whatever the outcome, so m_device is not left
    // empty after a failed open.
    Status s = device->open(m_line);
    m_device = std::move(device);
    // An open that succeeds but at once reports a lost reason also counts as failed; m_lost stays
    // set and the next try comes after another second.
    if (!s || !m_device->lostReason().empty()) {
        m_device->close();
        return;
    }
    m_lost = false;
    linkEvent(m_portName + ": the device is back");
}

// Listeners run in the order they were added, once for each consumed byte; peeked bytes are not
// reported.
void TVelComPort::notify(std::uint8_t b) {
    for (auto& l : m_listeners)
        l(b);
}

// Asks the device only for the shortfall, up to 3000 bytes. When it is not connected, the buffer
// keeps what it has, such as replay data or bytes left from before the loss.
void TVelComPort::fillLookAhead(std::size_t want) {
    if (want > kLookAheadCap)
        want = kLookAheadCap;
    if (m_lookAhead.size() >= want || !Connected())
        return;
    std::string more = m_device->read(want - m_lookAhead.size());
    m_lookAhead.insert(m_lookAhead.end(), more.begin(), more.end());
}

std::optional<std::uint8_t> TVelComPort::ReadByte() {
    fillLookAhead(1);
    if (m_lookAhead.empty())
        return std::nullopt;
    std::uint8_t b = m_lookAhead.front();
    m_lookAhead.pop_front();
    ++m_consumed;
    notify(b);
    return b;
}

// i is clamped to 1..3000, so PeekByte(0) looks at byte 1. The size check after filling covers a
// device that delivered less than asked.
std::optional<std::uint8_t> TVelComPort::PeekByte(int i) {
    if (i < 1)
        i = 1;
    if (i > kLookAheadCap)
        i = kLookAheadCap;
    fillLookAhead(static_cast<std::size_t>(i));
    if (m_lookAhead.size() < static_cast<std::size_t>(i))
        return std::nullopt;
    return m_lookAhead[static_cast<std::size_t>(i - 1)];
}

// Stops at the first byte that is missing, so the result can be shorter than n; an n of 0 or less
// gives an empty string.
std::string TVelComPort::Read(int n) {
    std::string out;
    while (static_cast<int>(out.size()) < n) {
        auto b = ReadByte();
        if (!b)
            break;
        out += static_cast<char>(*b);
    }
    return out;
}

bool TVelComPort::WriteText(std::string_view text) { return Connected() && m_device->write(text); }

// The comparison is on the text itself, so "9600, 8,None,1" is parsed even when it means the
// current settings.
Status TVelComPort::ApplySettingsText(std::string_view text) {
    if (text == SettingsText())
        return {};
    auto line = parseSettingsText(text);
    if (!line)
        return line.error();
    setLine(*line);
    return {};
}

// While the carrier is lost, this sleeps for ms clamped to 0..100 and returns false, so a polling
// caller neither spins nor blocks for long.
bool TVelComPort::waitForInput(int ms) {
    if (m_lost) {
        // Nothing can come while the device is away; the caller's wait still passes.
        QThread::msleep(static_cast<unsigned long>(std::clamp(ms, 0, 100)));
        return false;
    }
    if (!Connected() || !canGrow())
        return false;
    return m_device->waitForInput(ms);
}

} // namespace wavelo::chron
