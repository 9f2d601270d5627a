#pragma once
// One race file of the Colorado Dolphin wireless stopwatches ("*.do3", "*.do4"): the base station
// writes one file per race with up to three watch times per lane and split. Text lines, ';'
// between fields:
//   line 1            event;heat;splits;round        "1;2;1;All", "8;1;1;Final", ";4;1;All"
//                     (an empty event is 0; splits is the number of lines per lane)
//   lane lines        LaneN;t1;t2;t3 (".do4") or N;t1;t2;t3 (".do3"), lanes 1 to 10 in order,
//                     `splits` lines per lane; a time is seconds with hundredths ("25.88",
//                     "102.89") or minutes:seconds ("1:42.89"); empty or "0" is no time
//   last line         16 hexadecimal digits written by the base station (not checked)
// A lane line that does not read, a lane outside 1..10 and a lane with more lines than splits are
// dropped with a warning naming the line; a header that does not read refuses the file.

#include "chron/LineRec.h"
#include "core/Outcome.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::chron {

struct DolphinRace {
    struct Split {
        int lane = 0;
        int split = 1;                           // 1 .. splits
        std::array<core::SwimTime, 3> watches{}; // 0: no time
    };
    int eventNo = 0;
    int heat = 0;
    int splits = 1;
    std::string round;
    std::vector<Split> times; // in file order
    std::vector<std::string> warnings;

    static Outcome<DolphinRace> parse(std::string_view text);
    // Records for the console: a new heat, per lane and split a manual time ("I" for the splits,
    // "A" for the last), then the end of the heat.
    std::vector<TLineRec> records() const;
    // The file as the base station writes it (".do4" form, without the check digits).
    std::string toText() const;
};

// The back-up time of up to three watches: the middle one of three, the mean of two (hundredths
// cut off), the one of one; 0 without any.
core::SwimTime backupTime(const std::array<core::SwimTime, 3>& watches);

} // namespace wavelo::chron
