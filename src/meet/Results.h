#pragma once
// Results of entry rows: the time with the finish judge's digit, the statuses, the display rules
// every list and screen shares, and the result screen's operations (saving a heat's lanes, places
// on the screen, late entries, moving and swapping swimmers).
//
//   Zeit = minutes*600000 + seconds*10000 + tenths*1000 + flag*100 + hundredths*10 + judge place
//
// A value of 10 or less is no time: a judge place alone does not make a result.

#include "core/Outcome.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wavelo::core {
class Prompter;
} // namespace wavelo::core
namespace wavelo::store {
class MeetStore;
} // namespace wavelo::store

namespace wavelo::meet {

// ---- time and judge place ----
constexpr bool isValidResult(core::SwimTime zeit) { return zeit > 10; }
constexpr int judgePlace(core::SwimTime zeit) { return zeit > 0 ? zeit % 10 : 0; }
constexpr core::SwimTime withoutJudge(core::SwimTime zeit) { return zeit > 0 ? zeit - zeit % 10 : zeit; }
// The stored value of a typed time and judge place (0..9; other values count as 0).
constexpr core::SwimTime composeResult(core::SwimTime time, int judge) {
    return withoutJudge(time) + (judge >= 0 && judge <= 9 ? judge : 0);
}
// The time as lists show it (" 1:02.34"); empty for no time.
std::string resultTimeText(core::SwimTime zeit);

// The round a row's swimmers came from: 9 from 50; 99 has none (0); every other round from 99.
constexpr int previousRound(int round) {
    return round == core::stage::Prelim ? 0 : round == core::stage::Final ? core::stage::Semi : core::stage::Prelim;
}

// Points after the status: 5 loses all, 7 a tenth, 8 a fifth (integer division).
int pointsForStatus(int points, int sortCode);
// The same for the status words of the team competitions' forms ("DQFULL", "DQ10", "DQ20"; case
// does not matter; any other word keeps the points).
int pointsForStatusWord(int points, std::string_view word);

// ---- display rules ----
struct DisplayOptions {
    bool disqualifiedTimes = true; // print times of disqualified swimmers
    bool limitMissTimes = true;    // print times of swimmers with a fee marker
    std::string limitMissCode;     // replaces the asterisks when set
};

// Fee level L of a row. `ownAndPrevious` holds the Reuegeld of the row and of its previous rounds.
int feeLevel(bool noFinalReuegeld, int round, int reuegeld, int mReuegeld, const std::vector<int>& ownAndPrevious);
// L asterisks, or the replacement code when L > 0 and a code is set.
std::string feeMarker(int level, const std::string& replacementCode = {});
bool isDisqualification(int sortCode); // 2, 5, 7, 8
bool timeShown(int sortCode, bool hasFeeMarker, const DisplayOptions& options = {});
int shownRank(int rang, int dispRang); // DispRang when above 0, else Rang
int sortRank(int round, int sortCode, int rang, int dispRang);
// The status text for a status; the rank with "." otherwise, empty when the time is hidden, the
// rank is `suppressRank` or the row has no rank.
std::string rankText(int sortCode, bool shown, int rank, int suppressRank = -1);
// "Q"/"q" for a final-after-semi-finals row from its swimmer's semi-final row; empty otherwise.
std::string qualificationMark(int round, bool semiRowFound, bool semiTimeShown, int semiRang, int lanes);

// The time that stands for a row across rounds: while the row has neither a valid time nor a status,
// the same swimmer's row of the previous round (at most three steps). `rounds` maps a round to that
// row's (Zeit, SortCode); 0 when no row is found.
core::SwimTime bestValidTime(int round, const std::map<int, std::pair<core::SwimTime, int>>& rounds);

// Places shown on the result screen for the lanes of a heat (0: no place). Only valid times of
// regular swimmers are placed, as the heat result list ranks them: a lane with a status (out of
// competition, disqualified, did not start ...) or without a time gets none.
struct ScreenLane {
    bool occupied = false;
    int sortCode = 0;
    core::SwimTime time = 0; // entered time, judge digit excluded
    int judge = 0;
};
std::vector<int> screenPlaces(const std::vector<ScreenLane>& lanes);

// ---- heat designations of the result screen ----
struct HeatRef {
    int event = 0;
    int round = core::stage::Prelim;
    int heat = 1;
    int katCode = 0; // rounds other than 99: the age group (0: the event's only one)
    bool operator==(const HeatRef&) const = default;
};
// "", "3" -> heats; "A"/"B"/"C" -> 10/20/30; "F" -> 9; "H2"/"S2" -> 50; "X1" -> 8; "Y1" -> 49. A
// second token picks the age group by position (from 1) for rounds other than heats; `katCodes`
// lists the event's age-group codes in order. A round the event does not hold falls back to heats.
HeatRef parseHeatDesignation(std::string_view text, int event, bool hasFinals, bool hasSemis,
                             const std::vector<int>& katCodes = {});

// ---- the result screen's operations ----
struct LaneResult {
    int lane = 0;
    core::SwimTime time = 0; // typed time; a judge digit in it is replaced by `judge`
    int sortCode = 0;
    int judge = 0;
    int feeLevel = 0; // MReuegeld
};

struct LaneRow {
    int lane = 0;
    std::int64_t rowid = 0; // 0: empty lane
    std::int64_t swId = 0;
    std::string name, club;
    int birthYear = 0;
    core::SwimTime entryTime = 0, zeit = 0;
    int sortCode = 0, mReuegeld = 0;
    // What the lane's details row of this round holds (indicators of the result screen).
    bool hasComment = false, hasSplits = false, hasRelayNames = false;
};

class Results {
public:
    explicit Results(store::MeetStore& store, core::Prompter* ask = nullptr);

    // Called with the heat and lane after a status change was saved (the scoreboard listens).
    std::function<void(const HeatRef&, int lane)> onStatusChanged;

    // Whether the start list holds a row of that event, round, heat (and age group).
    bool heatExists(const HeatRef& heat);
    // The heat a designation names for the event ("3", "A", "H2", "B 2"); refused with M166 when the
    // start list has no such heat.
    Outcome<HeatRef> heatFromDesignation(int event, std::string_view text);
    // The previous or next heat: heats step through existing heat numbers (M167 past the last,
    // M168 before the first), A/B/C finals cycle through the finals held, semi-finals toggle,
    // swim-offs step by one.
    Outcome<HeatRef> stepHeat(const HeatRef& heat, bool forward);
    // Existing heat numbers of the event's round, ascending.
    std::vector<int> heats(int event, int round, int katCode = 0);
    // One row per lane from the first to the last lane of the meet.
    std::vector<LaneRow> laneRows(const HeatRef& heat);

    // Saves lane rows of a heat in one transaction: Zeit, SortCode, MReuegeld; the finish split
    // follows the time; a heat of a later round marks the event's finals as changed. A lane without
    // an entry row fails with the heat and lane named, and nothing is written.
    Status saveLanes(const HeatRef& heat, const std::vector<LaneResult>& lanes);

    // Late entry of a swimmer into (heat, lane) of the heats, or into a new heat above the highest.
    // Returns the new row's rowid. A swimmer who fails the fit checks is asked about (name and
    // M162): yes enters out of competition, no (or no prompter) refuses.
    Outcome<std::int64_t> lateEntry(int event, std::int64_t swId, int heat, int lane, bool newHeat);

    // Moves a heats row to heat `toHeat`, lane `toLane`. With an occupant the prompter offers
    // cancel / withdraw / swap / swap with results (M368); without an origin (`rowid` unseeded) it
    // asks M186 instead. Everything happens in one transaction; a failure reports M163.
    enum class Conflict { Ask, Cancel, Withdraw, Swap, SwapWithResults };
    Status move(std::int64_t rowid, int toHeat, int toLane, Conflict onConflict = Conflict::Ask);

private:
    store::MeetStore& m_store;
    core::Prompter* m_ask;
};

} // namespace wavelo::meet
