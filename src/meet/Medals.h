#pragma once
// The medal table: first, second and third places of the selected events summed per club, region
// or nation, read through the ranked reading of every age group. Only a place with status 0 earns
// a medal. Equal medal counts share a rank, and the next line gets its own line number.
//
// The order compares gold, then silver, then bronze (not a weighted number, which a group with a
// thousand second places would overflow into the first places); equal counts are ordered by the
// group's name and then its code, so the same results always print in the same order.

#include "core/Outcome.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::meet {

enum class Grouping { Club = 0, Region = 1, Nation = 2, Person = 3 };

struct MedalOptions {
    std::string events; // selection text; empty: every event
    Grouping grouping = Grouping::Club;
    bool withMedalsOnly = true; // leave out groups without a medal
};

struct MedalLine {
    int rank = 0;       // shared by equal medal counts
    bool tied = false;  // same counts as the line before: the list leaves the rank out
    std::string key;    // club code, region or nation code
    std::string name;   // the club's long name, the region's or the nation's name; "???" when unknown
    std::string nation; // the club's nation (clubs only)
    int medals[3] = {0, 0, 0};
};

// Orders the lines (most gold first, ...), drops lines without medals when asked, and sets ranks.
void rankMedalLines(std::vector<MedalLine>& lines, bool withMedalsOnly);

// `progress` receives "Event n  discipline" per event and returns false to cancel.
Outcome<std::vector<MedalLine>> medalTable(store::MeetStore& store, const MedalOptions& options,
                                           const std::function<bool(const std::string&)>& progress = {});

// The key of a club for a grouping: the code, the club's region or the club's nation.
std::string groupKeyOfClub(store::MeetStore& store, const std::string& club, Grouping grouping);
// The printed name of a group; "???" when it is not found.
std::string groupName(store::MeetStore& store, const std::string& key, Grouping grouping);

} // namespace wavelo::meet
