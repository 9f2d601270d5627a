#pragma once
// Drivers for the ALGE timing systems. Both send printer-style text lines ended by CR (13) at 2400
// baud, 8 data bits, no parity, 1 stop bit. A line that is not complete within 10 ticks is dropped
// with a warning. LF bytes at the start of a line (CR LF line ends) are not part of it.

#include "chron/Clock.h"

#include <array>

namespace wavelo::chron {

// ALGE S-4. Positions count from 1 in the line L:
//   "WKNr." / "EvNo." (20)   L7..L8 event, L19..L20 heat
//                            "WKNr. 12" + 10 blanks + " 3": event 12, heat 3
//   "A " / "T " (19)         L3..L4 lap, L10 lane digit, L12..L19 time text
//                            "A  1" + 5 blanks + "4  1:02.34": lane 4, lap 1, 1:02.34
//   "1." 5 blanks 'B'|'L'    first line of a ranking list. The system prints the list twice, so
//                            only every other such line starts a new heat; an event line or a
//                            time line in between makes the next one count again.
// Every time is kind "A" with the last event and heat; other lines are ignored.
class TClockAlgeS4 : public TClock {
public:
    using TClock::TClock;
    void SetDefaults() override;
    void ResetHeat() override;
    std::optional<TLineRec> ReadRecord() override;

protected:
    // The next line without its CR; nothing when no whole line is waiting.
    std::optional<std::string> readAlgeLine(std::int64_t& start);

private:
    int m_eventNo = 0;
    int m_heatNo = 0;
    bool m_rankingToggle = false;
};

// ALGE Swim2000. Lines are read without blanks around them; positions count from 1:
//   "----------..."          separator: the heat ends (a new-heat record when one was running)
//   "ID: 12/3"               event 12, heat text "3"
//   "T: 4"                   the race has 4 laps (none reported: every touch is a final time)
//   "START"                  start signal
//   "04 TP 002    1:02.34"   touch pad: lane 4, lap 2, time text at 14..21; a split before
//                            the last lap, the final time at it
//   "04 SB           +0.72"  start block: reaction time, or take-over once the lane has laps;
//                            the remark is positions 17, 18, 20 and 21 ("+072")
//   "xxu..."                 position 3 'u': not used
// Lane lines for lanes outside 0..10 and negative laps are dropped with a warning.
class TClockAlgeSwim2000 : public TClockAlgeS4 {
public:
    using TClockAlgeS4::TClockAlgeS4;
    void ResetHeat() override {}
    std::optional<TLineRec> ReadRecord() override;

    // The operator's correction "event, heat" (split at ',', ';' or blanks); false when the
    // answer has no event number.
    bool correctEventHeat(std::string_view answer);
    // The current values as the correction prompt shows them: "12, 3".
    std::string eventHeatText() const;

private:
    TLineRec laneRecord(std::string_view line, std::int64_t start, bool& ok);

    int m_eventNo = 0;
    std::string m_heatText;
    int m_totalLaps = 0;
    bool m_inHeat = false;
    std::array<int, kLaneCount> m_laps{};
};

} // namespace wavelo::chron
