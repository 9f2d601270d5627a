#pragma once
// Points standings: points per place (from the place table of a standings definition, a ".ptl"
// file) or from a points table, summed per club, region, nation or swimmer, in the age categories
// of the definition, over the selected events.
//
// Definitions are named by their bare file name and looked up in the open meet's directory first,
// then in the definitions directory; a name with a directory part is refused. A line the reader
// does not understand is an error naming the file and line.
//
// Equal standings share a rank; their order is fixed by the group's name and then its code.

#include "core/Outcome.h"
#include "meet/Medals.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::meet {

inline constexpr const char* kMeetPointTable = "@@MEET@@";

struct StandingsCategory {
    std::string text;      // as written in AgeGroups
    std::string title;     // printed above the category
    std::vector<int> ages; // sorted; empty: every age
    bool fits(int age) const;
};

struct StandingsDefinition {
    std::string fileName;  // bare name, "demo.ptl"
    std::string listTitle; // CbxTitle (of the language, else the plain key)
    std::string prnTitle, prnHead;
    Grouping grouping = Grouping::Club;
    bool sexSplitted = false, sexDetailed = false;
    int relayFactor = 1;
    int maxResults = 9999;
    std::vector<StandingsCategory> categories;
    int count = 0;
    bool alwaysUseEventPlace = true;
    std::string pointTable; // empty: points by place
    int maxResultsPerSwimmer = 0, maxResultsPerEvent = 0, maxResultsPerRelayEvent = -1;
    bool scoreWhenFinalScratchDisq = true, scoreWhenMissedTimeStandards = true;
    int scoreFinalOrPrelim = 0;
    std::map<int, int> placePoints; // r1, r2, ...
};

// Reads a definition text. `language` picks CbxTitle_<language>; a file with no title is refused
// (it is not offered either).
Outcome<StandingsDefinition> parseStandingsDefinition(std::string_view text, const std::string& fileName,
                                                      const std::string& language = {});

struct StandingsChoice {
    std::string fileName, path, title;
};
// The definitions offered: the meet directory's first, then the definitions directory's (a name
// found in both is offered once, the meet's). Files that cannot be read or have no title are left out.
std::vector<StandingsChoice> standingsChoices(const std::string& meetDir, const std::string& definitionsDir,
                                              const std::string& language = {});
Outcome<StandingsDefinition> loadStandingsDefinition(const std::string& name, const std::string& meetDir,
                                                     const std::string& definitionsDir,
                                                     const std::string& language = {});
// Writes "demo.ptl" and "demo2.ptl" into the definitions directory when they are missing.
Status installDemoStandings(const std::string& definitionsDir);

struct StandingsLine {
    int rank = 0;
    bool tied = false;
    std::string key, name, code;        // code: the club's for swimmers, else the key
    std::int64_t points[3] = {0, 0, 0}; // men (and mixed), women, total
    std::int64_t value = 0;             // the points this standings is ordered by
};

struct StandingsBlock {
    std::string heading; // gender name (split standings), two blanks and the category title
    int slot = 2;        // 0 men, 1 women, 2 total
    std::vector<StandingsLine> lines;
};

Outcome<std::vector<StandingsBlock>> computeStandings(store::MeetStore& store, const StandingsDefinition& def,
                                                      const std::string& events,
                                                      const std::function<bool(const std::string&)>& progress = {});

} // namespace wavelo::meet
