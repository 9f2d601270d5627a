/*
 * Turns Daktronics result printouts from the port into records. ReadRecord reads LF-ended lines,
 * and takeLine keeps the event, heat text and lap in member state. takeLine queues a new-heat
 * record for each EVENT line, an arrival for each lane line with a time, and a summary after three
 * empty lines. Records leave the queue one per ReadRecord call.
 */
#include "chron/DaktronicsClock.h"

#include "chron/LineText.h"

namespace wavelo::chron {

namespace {
constexpr std::uint8_t LF = 0x0A;
constexpr const char* kNoLine = "$$$";
} // namespace

void TClockDaktronics1000::SetDefaults() {
    TClock::SetDefaults();
    m_caps.AutoModeCapable = true;
    m_port.setLine(LineSettings{9600, 8, Parity::Even, StopBits::Two});
}

// start is the consumed count before the line, which warnings show through byteAt. After an
// overlong line, up to 3000 waiting bytes are discarded so the next read starts past it.
std::string TClockDaktronics1000::readDaktronicsLine(std::int64_t& start) {
    start = m_port.consumed();
    bool tooLong = false;
    auto line = readLine(LF, kFrameTimeoutTicks, &tooLong);
    if (line)
        return std::string(trimControls(*line));
    if (tooLong) {
        m_port.Read(kLookAheadCap);
        warn(byteAt(start) + ": line longer than " + std::to_string(kLookAheadCap) + " bytes dropped");
    }
    return kNoLine;
}

void TClockDaktronics1000::takeLine(std::string_view l, std::int64_t start, bool& stop) {
    if (l.empty()) {
        // Any non-empty line resets the counter. The count then passes 3 and goes on rising, so a
        // longer run of empty lines gives only one summary.
        if (++m_emptyLines == 3) {
            TLineRec r;
            r.Kind = kind::Summary;
            r.EventNo = m_eventNo;
            r.HeatText = m_heatText;
            r.LapCount = 0;
            m_queue.add(r);
            stop = true;
        }
        return;
    }
    m_emptyLines = 0;
    if (startsWithNoCase(l, "EVENT:")) {
        // In "EVENT: 12 HEAT: 3", positions 7..9 hold " 12" and 16..17 hold " 3"; the heat text is
        // kept with its blank.
        std::string_view heat = textPart(l, 16, 17);
        if (hasControl(heat)) {
            warn(byteAt(start) + ": control character in the heat of '" + excerpt(l) + "'");
            return;
        }
        m_eventNo = lineNumber(textPart(l, 7, 9));
        m_heatText = std::string(heat);
        // Each new heat starts again at lap 0 until a LAP or LENGTH line sets it.
        m_lap = 0;
        TLineRec r;
        r.Kind = kind::NewHeat;
        r.EventNo = m_eventNo;
        r.HeatText = m_heatText;
        m_queue.add(r);
        return;
    }
    if (startsWithNoCase(l, "LAP") || startsWithNoCase(l, "LENGTH")) {
        // The number is the word after the first blank or tab: "LAP 2" gives "2". A negative value
        // is refused and the previous lap stays.
        std::string_view rest =
            l.substr(l.find_first_of(" \t") == std::string_view::npos ? l.size() : l.find_first_of(" \t"));
        rest = trimControls(rest);
        std::string_view word = rest.substr(0, rest.find_first_of(" \t"));
        int lap = lineNumber(word);
        if (lap < 0) {
            warn(byteAt(start) + ": negative lap in '" + excerpt(l) + "'");
            return;
        }
        m_lap = lap;
        return;
    }
    if (startsWithNoCase(l, "LN"))
        return;
    // For "4   1:02.34", positions 4..11 hold " 1:02.34".
    std::string_view timeText = textPart(l, 4, 11);
    if (!blankOrTimeText(timeText)) {
        // Result lines start with the lane digit; anything else is text of the printout.
        if (charAt(l, 1) >= '0' && charAt(l, 1) <= '9')
            warn(byteAt(start) + ": garbled time in '" + excerpt(l) + "'");
        return;
    }
    core::SwimTime t = core::parseTime(timeText);
    // A time that parses to zero or less gives no record and no warning.
    if (t <= 0)
        return;
    TLineRec r;
    r.Kind = kind::Arrival;
    r.EventNo = m_eventNo;
    r.HeatText = m_heatText;
    r.LapCount = m_lap;
    r.Lane = lineNumber(textPart(l, 1, 1));
    r.Time = t;
    m_queue.add(r);
}

std::optional<TLineRec> TClockDaktronics1000::ReadRecord() {
    // Lines are read only when input is counted, and that count also runs the port's lost-carrier
    // check. Reading continues until no complete line remains or a block ends.
    if (m_port.InputCount() > 0) {
        bool stop = false;
        while (!stop) {
            std::int64_t start = 0;
            std::string line = readDaktronicsLine(start);
            if (line == kNoLine)
                break;
            takeLine(line, start, stop);
        }
    }
    auto r = m_queue.take();
    m_dataWithoutPort = !m_queue.empty();
    return r;
}

} // namespace wavelo::chron
