#pragma once
// Combined events: a ranking of swimmers (or relay teams) over up to eight events of the meet, by
// the sum of their times or of their points. The definitions live in `mkstruc`; each calculation
// rebuilds the members and their sums in `mkref`, and producing the list writes their ranks.
//
// A swim without a valid time in any of its rounds counts as a missing result, also when it was
// disqualified: a surcharge is added to a time, never taken as the value of the swim by itself.

#include "core/Outcome.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::meet {

struct CombinedDefinition {
    std::string id; // MK-ID, one character
    std::string name, title;
    int sumType = 0;      // 0 times, 1 points
    int finalSumType = 0; // detail column: 0 fastest over the rounds, 1 the latest round's
    int surchargePercent = 0, surchargeFixed = 0;
    bool disqualifyAll = false; // Disq2FullDisq
    int minResults = 0;
    bool rankAll = false;
    int lastCalc = 0;
    int ageEvent = 0; // KatRn
    std::array<int, 8> events{};
    std::array<std::string, 8> columnTitles{};
};

Outcome<std::vector<CombinedDefinition>> readCombinedDefinitions(store::MeetStore& store);
// The character after the highest identifier in use ("A" for the first).
std::string nextCombinedId(store::MeetStore& store);
// Checks and stores a definition (new or changed): RankAll sets MinResults 99; only one kind of
// surcharge (M204) unless a disqualification disqualifies overall; every event given must exist
// (M230); all events of the same relay kind and gender (M205); relay combined events are summed by
// times. On an error nothing is stored and the error names the field.
Status saveCombinedDefinition(store::MeetStore& store, CombinedDefinition& def);
// Deletes the definition and its members.
Status deleteCombinedDefinition(store::MeetStore& store, const std::string& id);

struct CombinedOptions {
    std::string minId = "A", maxId = "Z";
    int eventCount = 1;       // the first n events of each combined event are considered
    int rankCount = 999;      // edtRgCount
    bool onlyRated = true;    // leave out members with missing results (unless RankAll)
    bool detail = false;      // one column per event
    bool singleRanks = false; // with the detail columns (at most 4 events) the event ranks too
    int katFrom = 0, katTo = 99;
    bool tenths = false; // times cut to tenths before summing
};

// Rebuilds the members (unless the meet setting MkRefIO keeps them) and their sums for every
// definition from minId to maxId. `progress` returns false to cancel (members computed so far stay).
Status computeCombined(store::MeetStore& store, const CombinedOptions& options,
                       const std::function<bool(const std::string&)>& progress = {});

struct CombinedLine {
    std::int64_t swId = 0;
    int rank = 0;
    std::string rankText; // "3.", empty for a tie or missing results, the status text when disqualified
    std::string name, club;
    int birthYear = 0;
    std::string sumText;
    int sortCode = 0, missing = 0;
    std::int64_t sum = 0; // Summe
    struct Detail {
        std::string text, rankText;
        bool marked = false; // status 2 or more: italic and underlined
    };
    std::vector<Detail> details;
};

struct CombinedBlock {
    CombinedDefinition def;
    std::vector<int> events; // the events considered that exist
    std::string ageTitle;    // the age group's title, empty for one list of everybody
    std::vector<CombinedLine> lines;
};

// The ranked lists from the stored sums; writes `Rang` of the lines listed.
Outcome<std::vector<CombinedBlock>> combinedRanking(store::MeetStore& store, const CombinedOptions& options);

} // namespace wavelo::meet
