/*
 * Turns the text lines of a Colorado scoreboard output, each framed by SOH and CR, into lane times
 * and new-heat records. A 13-character line serves only to detect a new heat; lines of 14 or more
 * characters give a lane, an optional place and a time. m_laps counts lines per lane, and
 * m_timesSeen records whether any time came since the last new heat; the two are reset together.
 */
#include "chron/ColoradoScoreboardClock.h"

#include "chron/LineText.h"

namespace wavelo::chron {

namespace {
constexpr std::uint8_t SOH = 0x01, CR = 0x0D;
constexpr std::size_t kRunningTimeLength = 13;
constexpr std::size_t kLaneLineLength = 14;
} // namespace

void TClockColoradoSCB::SetDefaults() {
    TClock::SetDefaults();
    m_caps.ReportsEventHeat = false;
    m_port.setLine(LineSettings{9600, 8, Parity::None, StopBits::One});
}

std::optional<TLineRec> TClockColoradoSCB::ReadRecord() {
    // Text only: a SOH inside a message means its CR was lost.
    std::optional<std::string> frame = readFrame(SOH, CR, 0);
    if (!frame || frame->empty())
        return std::nullopt;
    // The start of the frame in the input: the text plus its SOH and CR.
    const std::int64_t start = m_port.consumed() - static_cast<std::int64_t>(frame->size()) - 2;
    std::string_view m = *frame;
    if (m.size() == kRunningTimeLength) {
        // A new heat is reported only once after times were shown; clearing the flag keeps later
        // such lines silent until another time arrives.
        if (m_timesSeen && textPart(m, 6, 8) == " 1.") {
            m_laps.fill(0);
            m_timesSeen = false;
            TLineRec r;
            r.Kind = kind::NewHeat;
            r.LapCount = 0;
            return r;
        }
        return std::nullopt;
    }
    if (m.size() < kLaneLineLength) {
        warn(byteAt(start) + ": lane line of " + std::to_string(m.size()) + " characters (14 expected): '" +
             excerpt(m) + "'");
        return std::nullopt;
    }
    // m_laneFirst decides which of the two column pairs holds the lane and which holds the place.
    std::string_view laneText = m_laneFirst ? textPart(m, 3, 4) : textPart(m, 5, 6);
    std::string_view placeText = m_laneFirst ? textPart(m, 5, 6) : textPart(m, 3, 4);
    if (!blankOrTimeText(textPart(m, 7, 14))) {
        warn(byteAt(start) + ": garbled time in '" + excerpt(m) + "'");
        return std::nullopt;
    }
    TLineRec r;
    r.Lane = lineNumber(laneText);
    // A lane of 0 counts only when written as "0" or "00", so other text that lineNumber reads as
    // 0 is refused.
    if (r.Lane < 0 || r.Lane >= kLaneCount ||
        (r.Lane == 0 && trimBlanks(laneText) != "0" && trimBlanks(laneText) != "00")) {
        warn(byteAt(start) + ": lane '" + excerpt(laneText) + "' outside 0 to 10 in '" + excerpt(m) + "'");
        return std::nullopt;
    }
    if (placeText != "  ") {
        r.Kind = kind::Arrival;
        r.Place = lineNumber(placeText);
    } else {
        r.Kind = kind::Split;
    }
    r.Time = core::parseTime(textPart(m, 7, 14));
    // Every line of a lane counts, split or arrival alike: a split and then an arrival in lane 3
    // get laps 1 and 2.
    r.LapCount = ++m_laps[static_cast<std::size_t>(r.Lane)];
    m_timesSeen = true;
    return r;
}

} // namespace wavelo::chron
