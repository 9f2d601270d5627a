#pragma once
// The one record every timing driver produces, whatever the timing system.

#include "core/Outcome.h"
#include "core/values/SwimTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wavelo::chron {

// Record kinds. A blank kind starts a new heat.
namespace kind {
constexpr char NewHeat = ' ', Summary = 'Z', Start = 'S', Arrival = 'A', Split = 'I', Reaction = 'R', TakeOver = 'D',
               KeepAlive = 'X';
}

constexpr int kLaneCount = 11; // lanes 0 to 10
constexpr int kFinalLap = 999;

// Identifies a heat between the timing interface, the result screen and the scoreboard.
struct HeatKey {
    int eventNo = 0;
    int stageCode = 99;
    int katCode = 1;
    int heat = 0;
    bool operator==(const HeatKey&) const = default;
};

HeatKey heatKeyOf(int eventNo, std::string_view heatText);

// Lane activity: lane 1..5 on bits 4..0 of the first character, lane 6..10 on bits 4..0 of the
// second, lane 0 shares bit 0 of the second with lane 10. A missing character counts as 0xFF.
bool laneActive(std::string_view laneMask, int lane);

struct TLineRec {
    char Kind = kind::Arrival;
    char Flag = ' ';
    std::int32_t EventNo = 0;
    std::int32_t Lane = 0;
    std::int32_t LapCount = 1;
    std::int32_t Place = 0;
    bool LaneIdle = false;
    std::string LaneMask;
    std::string Remark;
    std::string HeatText;
    core::SwimTime Time = 0;

    bool operator==(const TLineRec&) const = default;

    // Eleven fields joined by TAB. Text fields never carry TAB, CR or LF in this form: in
    // `Remark` and `HeatText` they become blanks; in `LaneMask` bit 5 is set instead, which keeps
    // the lane bits (0..4) unchanged.
    std::string toText() const;
    static Outcome<TLineRec> fromText(std::string_view text);

    HeatKey heatKey() const { return heatKeyOf(EventNo, HeatText); }
    bool isManual() const { return Flag == 'M'; }
};

// "A\t \t0\t..." — the kind as a readable word for logs ("new heat" for blank).
std::string kindName(char k);

} // namespace wavelo::chron
