/*
 * Turns the text lines of the two ALGE timing systems into timing records. Both drivers read
 * through readAlgeLine, which skips leading LF bytes and drops, with a warning, a line that does
 * not complete. Each driver keeps the last event and heat it saw and stamps them on the records it
 * returns. Event, heat and lap-count lines only update that state and yield no record, so a caller
 * must go on reading after an empty result. The Swim2000 driver also keeps the lap count reached
 * in each lane for its start-block lines.
 */
#include "chron/AlgeClocks.h"

#include "chron/LineText.h"

#include <cctype>

namespace wavelo::chron {

namespace {
constexpr std::uint8_t CR = 0x0D, LF = 0x0A;

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// True only when the field, with blanks trimmed, is non-empty and all digits, so a blank or signed
// lane field is refused before it is converted.
bool numberField(std::string_view s) {
    s = trimBlanks(s);
    if (s.empty())
        return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}
} // namespace

void TClockAlgeS4::SetDefaults() {
    TClock::SetDefaults();
    m_port.setLine(LineSettings{2400, 8, Parity::None, StopBits::One});
}

void TClockAlgeS4::ResetHeat() {
    m_eventNo = 0;
    m_heatNo = 0;
}

std::optional<std::string> TClockAlgeS4::readAlgeLine(std::int64_t& start) {
    // LF bytes of CR LF line ends are consumed first, so the recorded start and the line itself
    // begin at real text.
    while (m_port.PeekByte(1) == LF)
        m_port.ReadByte();
    start = m_port.consumed();
    bool tooLong = false;
    auto line = readLine(CR, kFrameTimeoutTicks, &tooLong);
    if (line)
        return line;
    // Incomplete: what was collected is dropped, as the system would not finish it any more.
    std::string lost = m_port.Read(std::min(m_port.InputCount(), kLookAheadCap));
    if (tooLong)
        warn(byteAt(start) + ": line longer than " + std::to_string(kLookAheadCap) + " bytes dropped");
    else if (!lost.empty())
        warn(byteAt(start) + ": line without CR dropped ('" + excerpt(lost) + "')");
    return std::nullopt;
}

std::optional<TLineRec> TClockAlgeS4::ReadRecord() {
    std::int64_t start = 0;
    auto got = readAlgeLine(start);
    if (!got)
        return std::nullopt;
    std::string_view l = *got;
    // Either prefix gives a 20-character event line; it also resets the ranking toggle so that the
    // next ranking line counts again.
    if (startsWith(l, "WKNr.") || startsWith(l, "EvNo.")) {
        m_rankingToggle = false;
        if (l.size() != 20) {
            warn(byteAt(start) + ": event line of " + std::to_string(l.size()) + " characters (20 expected): '" +
                 excerpt(l) + "'");
            return std::nullopt;
        }
        // Event and heat are kept for the time lines that follow; nothing is returned for the
        // event line itself.
        m_eventNo = lineNumber(textPart(l, 7, 8));
        m_heatNo = lineNumber(textPart(l, 19, 20));
        return std::nullopt;
    }
    if (startsWith(l, "A ") || startsWith(l, "T ")) {
        m_rankingToggle = false;
        if (l.size() != 19) {
            warn(byteAt(start) + ": time line of " + std::to_string(l.size()) + " characters (19 expected): '" +
                 excerpt(l) + "'");
            return std::nullopt;
        }
        int lap = lineNumber(textPart(l, 3, 4));
        if (lap < 0) {
            warn(byteAt(start) + ": negative lap in '" + excerpt(l) + "'");
            return std::nullopt;
        }
        // The time text is checked before it is parsed, so a garbled time is dropped with a
        // warning instead of reaching parseTime.
        if (!blankOrTimeText(textPart(l, 12, 19))) {
            warn(byteAt(start) + ": garbled time in '" + excerpt(l) + "'");
            return std::nullopt;
        }
        TLineRec r;
        r.Kind = kind::Arrival;
        r.Lane = lineNumber(textPart(l, 10, 10));
        r.LapCount = lap;
        r.Time = core::parseTime(textPart(l, 12, 19));
        r.EventNo = m_eventNo;
        r.HeatText = std::to_string(m_heatNo);
        return r;
    }
    // Every other ranking line starts a heat: the first such line finds the toggle false, flips it
    // to true and yields NewHeat; the second flips it back and yields nothing; an event or time
    // line in between resets it, so the next one counts again.
    if (l.size() >= 8 && startsWith(l, "1.     ") && (l[7] == 'B' || l[7] == 'L')) {
        bool count = !m_rankingToggle;
        m_rankingToggle = !m_rankingToggle;
        if (count) {
            TLineRec r;
            r.Kind = kind::NewHeat;
            r.LapCount = 0;
            return r;
        }
    }
    return std::nullopt;
}

std::optional<TLineRec> TClockAlgeSwim2000::ReadRecord() {
    std::int64_t start = 0;
    auto got = readAlgeLine(start);
    if (!got)
        return std::nullopt;
    // Control bytes are trimmed as well as blanks, so a line holding only control bytes becomes
    // empty and is skipped.
    std::string_view l = trimControls(*got);
    if (l.empty())
        return std::nullopt;
    if (startsWith(l, "----------")) {
        std::optional<TLineRec> out;
        // The separator closes a heat only once a start or lane line has been seen since the last
        // one, so separators in a row yield a single NewHeat.
        if (m_inHeat) {
            TLineRec r;
            r.Kind = kind::NewHeat;
            r.EventNo = m_eventNo;
            r.HeatText = m_heatText;
            r.LapCount = 0;
            out = r;
        }
        m_laps.fill(0);
        m_inHeat = false;
        return out;
    }
    if (startsWith(l, "ID:")) {
        std::string_view rest = trimBlanks(l.substr(3));
        auto slash = rest.find('/');
        std::string_view eventPart = rest.substr(0, slash);
        // "ID: 12/3" gives event part "12" and heat part "3"; with no slash the heat text is
        // empty.
        std::string_view heatPart = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        heatPart = trimBlanks(heatPart);
        if (hasControl(rest)) {
            warn(byteAt(start) + ": control character in event/heat line '" + excerpt(l) + "'");
            return std::nullopt;
        }
        m_eventNo = lineNumber(eventPart);
        m_heatText = std::string(heatPart);
        return std::nullopt;
    }
    if (startsWith(l, "T:")) {
        int laps = lineNumber(textPart(l, 3, 4));
        if (laps < 0) {
            warn(byteAt(start) + ": negative lap count in '" + excerpt(l) + "'");
            return std::nullopt;
        }
        // "T: 0" becomes 1, so every touch at lap 1 or more counts as the final time.
        m_totalLaps = laps == 0 ? 1 : laps;
        return std::nullopt;
    }
    if (startsWith(l, "START")) {
        m_inHeat = true;
        TLineRec r;
        r.Kind = kind::Start;
        r.EventNo = m_eventNo;
        r.HeatText = m_heatText;
        return r;
    }
    // Lines whose position 3 is 'u' are skipped before any lane parsing.
    if (charAt(l, 3) == 'u')
        return std::nullopt;
    bool ok = false;
    TLineRec r = laneRecord(l, start, ok);
    if (!ok)
        return std::nullopt;
    // A valid lane line also marks a running heat, so a later separator yields NewHeat even if no
    // START was seen.
    m_inHeat = true;
    return r;
}

TLineRec TClockAlgeSwim2000::laneRecord(std::string_view l, std::int64_t start, bool& ok) {
    ok = false;
    TLineRec r;
    std::string_view type = textPart(l, 4, 5);
    // Any other type in positions 4 and 5 is not a lane line; ok stays false and no warning is
    // given.
    if (type != "TP" && type != "SB")
        return r;
    if (!numberField(textPart(l, 1, 2))) {
        warn(byteAt(start) + ": no lane in '" + excerpt(l) + "'");
        return r;
    }
    r.Lane = lineNumber(textPart(l, 1, 2));
    if (r.Lane < 0 || r.Lane >= kLaneCount) {
        warn(byteAt(start) + ": lane " + std::to_string(r.Lane) + " outside 0 to 10 in '" + excerpt(l) + "'");
        return r;
    }
    r.EventNo = m_eventNo;
    r.HeatText = m_heatText;
    auto& laneLaps = m_laps[static_cast<std::size_t>(r.Lane)];
    if (type == "TP") {
        int lap = lineNumber(textPart(l, 7, 9));
        if (lap < 0) {
            warn(byteAt(start) + ": negative lap in '" + excerpt(l) + "'");
            return r;
        }
        if (!blankOrTimeText(textPart(l, 14, 21))) {
            warn(byteAt(start) + ": garbled time in '" + excerpt(l) + "'");
            return r;
        }
        r.LapCount = lap;
        laneLaps = lap;
        // With T: 4, lap 2 gives a Split and lap 4 gives an Arrival. The lane's lap count is
        // stored for the SB lines that follow.
        r.Kind = lap < m_totalLaps ? kind::Split : kind::Arrival;
        r.Time = core::parseTime(textPart(l, 14, 21));
    } else {
        r.LapCount = laneLaps;
        // An SB line takes the last lap the lane's touch pad reported: none yet (0) means a
        // reaction time, any other value a take-over.
        r.Kind = laneLaps != 0 ? kind::TakeOver : kind::Reaction;
        r.Remark = std::string(textPart(l, 17, 18)) + std::string(textPart(l, 20, 21));
    }
    ok = true;
    return r;
}

bool TClockAlgeSwim2000::correctEventHeat(std::string_view answer) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    // Runs of ',', ';' and blanks separate the fields, so "12; 3", "12,3" and " 12  3" all give
    // "12" and "3".
    while (i < answer.size()) {
        while (i < answer.size() && (answer[i] == ',' || answer[i] == ';' || answer[i] == ' '))
            ++i;
        std::size_t from = i;
        while (i < answer.size() && answer[i] != ',' && answer[i] != ';' && answer[i] != ' ')
            ++i;
        if (i > from)
            parts.push_back(answer.substr(from, i - from));
    }
    // A control byte anywhere in the answer rejects it even if the fields look fine, and the
    // current values stay as they were.
    if (parts.empty() || hasControl(answer))
        return false;
    m_eventNo = lineNumber(parts[0]);
    m_heatText = parts.size() > 1 ? std::string(trimBlanks(parts[1])) : std::string();
    // The corrected pair is passed on beyond this driver, and it stays the stamp for the records
    // that follow.
    setCurrentEventHeat(m_eventNo, m_heatText);
    return true;
}

std::string TClockAlgeSwim2000::eventHeatText() const { return std::to_string(m_eventNo) + ", " + m_heatText; }

} // namespace wavelo::chron
