#pragma once
// The ranked reading of an event's age group, as result lists, medal tables, standings and exports
// read it: each swimmer once, at the latest round swum (finalists at their final row, semi-finalists
// who missed the final at their semi-final row, everybody else at the heat row), in the order of
// the index `Rangliste` (Nummer; KatCode; RecType; Rang), so A-final rows before B-final rows
// before semi-final rows before heat rows. Swim-off rows (rounds 8 and 49) are never delivered;
// their swimmers are reported apart.
//
// The texts follow the display rules of the results (see Results.h): a hidden time gives an empty
// time text and an empty place; a status gives the status text as place.

#include "core/Outcome.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::meet {

// What a list prints; the defaults show everything.
struct ListOptions {
    bool disqualifiedTimes = true;     // print times of disqualified swimmers (status 2, 5, 7, 8)
    bool limitMissTimes = true;        // print times of swimmers with a penalty-fee marker
    std::string limitMissCode;         // shown instead of the asterisks of the fee marker when set
    bool skipWithoutResult = false;    // pass over rows with status above 1 or no valid time
    bool skipOutOfCompetition = false; // pass over rows with status 1
};

struct RankedRow {
    std::int64_t rowid = 0; // meldung rowid of the delivered row
    std::int64_t swId = 0;
    int event = 0;
    int katCode = 0;
    int round = core::stage::Prelim; // RecType of the delivered row
    int heat = 0;                    // Lauf
    int lane = 0;                    // Bahn

    int sortRank = 0;              // 9999 for a heat row with a status, else DispRang when > 0, else Rang
    std::string placeText;         // "3.", the status text, or empty (hidden time, unranked)
    bool tiedWithPrevious = false; // same sort rank as the row before: a list may leave the place out
    bool judgeDecided = false;     // IstZielRicht

    bool relay = false;
    std::string name; // "Family, First" in the configured name style; the team name for relays
    std::string familyName, firstName;
    int birthYear = 0;    // 0 for relay teams and unknown dates
    std::string club;     // KlubAbk
    std::string clubName; // Name30 of the club, else the code
    std::string nation;   // the swimmer's, else the club's

    core::SwimTime time = 0; // Zeit as stored (judge digit included)
    bool timeShown = false;
    std::string timeText; // " 1:02.34" style, empty when hidden or no time
    core::SwimTime entryTime = 0;
    std::string entryTimeText; // empty for no entry time
    int status = 0;            // SortCode
    std::string statusText;    // empty for status 0
    std::string qualMark;      // "Q" / "q" on rows of the final after semi-finals
    std::string feeMarker;     // "*", "**", ... or the list's replacement code
    int points = 0;            // the row's stored points (status rule applied)
};

struct RankedGroup {
    int event = 0;
    int katCode = 0;     // 99: swimmers who fit no age group
    std::string ageText; // the age group's range text, empty for code 99
    std::vector<RankedRow> rows;
    std::vector<std::int64_t> swimOffFinalIds; // SW-IDs with a row of round 8
    std::vector<std::int64_t> swimOffSemiIds;  // SW-IDs with a row of round 49
};

// One age group of an event. Reads only; run the ranking first for current places.
Outcome<RankedGroup> rankedReading(store::MeetStore& store, int event, int katCode, const ListOptions& options = {});

// Every age group of the event in code order, then the swimmers without an age group (code 99)
// when there are any. Age groups without rows are left out.
Outcome<std::vector<RankedGroup>> rankedEvent(store::MeetStore& store, int event, const ListOptions& options = {});

} // namespace wavelo::meet
