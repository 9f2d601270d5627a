/*
 * Turns the byte streams of three Omega-family consoles into timing records, with one record or
 * nothing returned per ReadRecord call. The framed OSM 6 driver keeps the last header message in
 * m_header and combines it with the data message that follows. The unframed OSM 6 NM driver reads
 * one lane message byte by byte and counts the laps of each lane itself. The PowerTime driver
 * turns a start message into a pending start record that it hands out on the following call. Each
 * SetDefaults first runs its base class's SetDefaults and then sets capabilities and line
 * settings. Garbled digits or time text drop the record with a warning rather than producing a
 * wrong lane or time.
 */
#include "chron/OmegaClocks.h"

#include "chron/LineText.h"

#include <charconv>

namespace wavelo::chron {

namespace {
constexpr std::uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, BS = 0x08, LF = 0x0A, CR = 0x0D;

// 1-based substring; shorter when the text ends first.
std::string_view part(std::string_view s, size_t from, size_t to) {
    if (from < 1 || from > s.size())
        return {};
    return s.substr(from - 1, to - from + 1);
}
// Returns '\0' for a position outside the text, so short messages are never indexed out of range.
char at(std::string_view s, size_t pos) { return pos >= 1 && pos <= s.size() ? s[pos - 1] : '\0'; }

// Digits with blanks around them, or only blanks: a garbled byte in a lane or time field must drop
// the record rather than read as another lane or a shorter time.
bool blankOrDigits(std::string_view s) {
    for (char c : s)
        if (c != ' ' && (c < '0' || c > '9'))
            return false;
    return true;
}
} // namespace

// Blanks are trimmed first, and the rest must parse completely: " 7 " gives 7, while "12a" or an
// all-blank field gives 0.
int omegaNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int v = 0;
    if (text.empty())
        return 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && p == text.data() + text.size() ? v : 0;
}

void TClockOsm6::SetDefaults() {
    TClock::SetDefaults();
    m_caps.HasManualTimes = true;
    m_port.setLine(LineSettings{9600, 7, Parity::Even, StopBits::One});
}

void TClockAres21::SetDefaults() {
    TClockOsm6::SetDefaults();
    m_caps.CodedEventNumbers = true;
    m_caps.AutoModeCapable = true;
    m_caps.AutoFollowCapable = true;
}

std::optional<TLineRec> TClockOsm6::ReadRecord() {
    // Only the lane mask (H6, H7) is binary and may hold a SOH; one further on starts a new
    // frame because this one lost its EOT.
    std::optional<std::string> frame = readFrame(SOH, EOT, 7);
    if (!frame)
        return std::nullopt; // no message at all: a pending header stays pending
    const std::string& m = *frame;
    if (m == std::string("\x12"
                         "9"
                         "\x14"
                         "TP")) {
        TLineRec r;
        r.Kind = kind::KeepAlive;
        return r;
    }
    // Anything without LF at D3 is not a data message. An 18-byte one becomes the pending header
    // unless H3 is '4' or '6', and every other one discards the pending header.
    if (m.size() <= 4 || m[2] != LF) {
        if (m.size() == kHeaderLength && m[2] != '4' && m[2] != '6')
            m_header = m;
        else
            m_header.clear();
        return std::nullopt;
    }
    std::optional<TLineRec> out;
    // A data message of the wrong length, or one with no header before it, yields nothing but
    // still uses up the header below.
    if (!m_header.empty() && m.size() == kDataLength) {
        const std::string& h = m_header;
        TLineRec r;
        // h[2] is H3 and h[3] is H4, because the string indexes from 0 while the field positions
        // count from 1.
        r.Kind = h[2] == '1' ? kind::Summary : h[3];
        r.Flag = h[4];
        r.LaneMask = h.substr(5, 2);
        r.EventNo = omegaNumber(part(h, 10, 12));
        r.HeatText = std::to_string(omegaNumber(part(h, 13, 14)));
        r.Place = omegaNumber(part(h, 17, 18));
        const bool timed = r.Kind == kind::Arrival || r.Kind == kind::Split;
        // The time field is checked only for arrivals and splits, because reaction and take-over
        // messages carry a remark in the same positions.
        if (!blankOrDigits(part(m, 4, 6)) || (timed && !blankOrTimeText(part(m, 11, 18)))) {
            warn("garbled lane, lap or time in '" + excerpt(m) + "'");
            m_header.clear();
            return std::nullopt;
        }
        r.Lane = omegaNumber(part(m, 4, 4));
        r.LapCount = omegaNumber(part(m, 5, 6));
        if (timed)
            r.Time = core::parseTime(part(m, 11, 18));
        else if (r.Kind == kind::TakeOver || r.Kind == kind::Reaction)
            r.Remark = std::string{at(m, 13), at(m, 15)} + std::string(part(m, 17, 18));
        out = r;
    }
    m_header.clear();
    return out;
}

void TClockOsm6::HeatCompleted() {
    if (buffer().empty())
        return;
    THeatRec& heat = buffer().lastHeat();
    // The lane record with the largest positive time supplies the lane mask for the whole heat.
    // When no lane has a time, no lane is marked idle.
    const TLineRec* best = nullptr;
    for (const auto& r : heat.Lanes)
        if (r.Time > 0 && (!best || r.Time > best->Time))
            best = &r;
    std::string mask = best ? best->LaneMask : std::string();
    bool known = best != nullptr;
    for (int lane = 0; lane < kLaneCount; ++lane)
        heat.Lanes[static_cast<size_t>(lane)].LaneIdle = known && !laneActive(mask, lane);
}

void TClockOsm6NM::SetDefaults() {
    TClock::SetDefaults();
    m_caps.ReportsEventHeat = false;
    m_port.setLine(LineSettings{9600, 7, Parity::Even, StopBits::One});
}

void TClockOsm5::SetDefaults() {
    TClockOsm6NM::SetDefaults();
    m_port.setLine(LineSettings{9600, 7, Parity::Even, StopBits::Two});
}

std::optional<TLineRec> TClockOsm6NM::ReadRecord() {
    for (;;) {
        // Bytes before a BS are discarded. When input runs out first, nothing is returned and
        // those bytes stay consumed.
        auto b = m_port.ReadByte();
        if (!b)
            return std::nullopt;
        if (*b == BS)
            break;
    }
    // The message holds printable text only; a BS inside it is the start of the next message
    // (this one lost bytes), so reading stops before it and takes it up on the next call.
    auto nextIsBs = [this] {
        auto p = m_port.PeekByte(1);
        return p && *p == BS;
    };
    if (!WaitForBytes(10, kFrameTimeoutTicks))
        return std::nullopt;
    while (true) {
        auto p = m_port.PeekByte(1);
        if (!p || *p != LF)
            break;
        m_port.ReadByte();
    }
    if (nextIsBs())
        return std::nullopt;
    auto place = m_port.ReadByte();
    if (!place || nextIsBs())
        return std::nullopt;
    m_port.ReadByte();
    if (!WaitForBytes(13, kFrameTimeoutTicks))
        return std::nullopt;
    std::string t;
    for (int i = 0; i < 13; ++i) {
        if (nextIsBs())
            return std::nullopt;
        auto c = m_port.ReadByte();
        if (!c)
            return std::nullopt;
        t += static_cast<char>(*c);
    }
    // T8..T12 equal to " 0.00" is the reset. The lap counters restart, so the next arrival of each
    // lane counts as lap 1.
    if (part(t, 8, 12) == " 0.00") {
        TLineRec r;
        r.Kind = kind::NewHeat;
        r.LapCount = 0;
        m_laps.fill(0);
        return r;
    }
    const char placeDigit = static_cast<char>(*place);
    int p = omegaNumber(std::string_view(&placeDigit, 1));
    // A place byte that is 0 or not a digit drops the message.
    if (p == 0)
        return std::nullopt;
    if (!blankOrDigits(part(t, 2, 3)) || !blankOrTimeText(part(t, 5, 12))) {
        warn("garbled lane or time in '" + excerpt(t) + "'");
        return std::nullopt;
    }
    TLineRec r;
    r.Kind = kind::Arrival;
    r.Place = p;
    r.Lane = omegaNumber(part(t, 2, 3));
    r.Time = core::parseTime(part(t, 5, 12));
    // Laps are counted per lane from the arrivals themselves. A lane outside 0..kLaneCount-1 keeps
    // the record's default lap count.
    if (r.Lane >= 0 && r.Lane < kLaneCount)
        r.LapCount = ++m_laps[static_cast<size_t>(r.Lane)];
    return r;
}

void TClockPowerTime::SetDefaults() {
    TClock::SetDefaults();
    m_caps.ReportsEventHeat = false;
    m_caps.HasManualTimes = true;
    m_caps.TakeManualDefault = true;
    m_port.setLine(LineSettings{9600, 8, Parity::None, StopBits::One});
}

std::optional<TLineRec> TClockPowerTime::ReadRecord() {
    // The start record is handed out one call after its start message. This lets a NewHeat for the
    // previous heat, sent when times were seen, come out before it.
    if (m_startPending) {
        m_startPending = false;
        m_dataWithoutPort = false;
        TLineRec r;
        r.Kind = kind::Start;
        r.LapCount = 0;
        return r;
    }
    // Text only: a STX inside a message means the CR before it was lost.
    std::string m = ReadFramed(STX, CR, 0);
    if (m.empty())
        return std::nullopt;
    if (m[0] == 'F') {
        if (m.size() == 16 && m[14] == '1') {
            // The start record follows in the next round without waiting for more bytes.
            m_startPending = true;
            m_dataWithoutPort = true;
            if (m_timesSeen) {
                m_timesSeen = false;
                TLineRec r;
                r.Kind = kind::NewHeat;
                r.LapCount = 0;
                return r;
            }
        }
        return std::nullopt;
    }
    if (m[0] == 'G' && m.size() == 20) {
        if (!blankOrDigits(part(m, 5, 7)) || !blankOrDigits(part(m, 10, 15))) {
            warn("garbled lane or time in '" + excerpt(m) + "'");
            return std::nullopt;
        }
        TLineRec r;
        r.Kind = kind::Arrival;
        r.Lane = omegaNumber(part(m, 5, 7));
        // The field c10..c15 "010234" becomes "01:02.34" before parsing.
        std::string text =
            std::string(part(m, 10, 11)) + ":" + std::string(part(m, 12, 13)) + "." + std::string(part(m, 14, 15));
        r.Time = core::parseTime(text);
        // c17 (index 16) equal to '1' marks a manual time.
        if (m[16] == '1')
            r.Flag = 'M';
        r.LapCount = kFinalLap;
        m_timesSeen = true;
        return r;
    }
    return std::nullopt;
}

} // namespace wavelo::chron
