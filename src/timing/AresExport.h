#pragma once
// The nine list files that load a meet's start lists into an ARES 21 timing system: categories,
// lengths, strokes, competitors, races, race titles, start lines, rounds and records.
// ";"-separated, text fields quoted, Windows-1252, each file written whole through a temporary file.

#include "core/Outcome.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace wavelo::core {
class Prompter;
}
namespace wavelo::store {
class MeetStore;
}

namespace wavelo::timing {

struct AresOptions {
    std::string directory;                // `EARESFileDir`
    std::string sessions;                 // `EAresFileAbsNumbs`: "1, 2"; empty for all
    std::optional<std::set<int>> events;  // only these events (the command line's --events)
    bool codedEventNumbers = false;       // `ChkDoSTNumbering`
    std::vector<std::string> recordTypes; // `LBRekordTypes`: the first three are used
    int abbreviation = 0;                 // `CBAbkType`: 0 club, 1 region, 2 nation
};

struct AresReport {
    int competitors = 0;
    int races = 0; // without the test race
    int startLines = 0;
    int records = 0;
    std::vector<std::string> files;
};

// Asks G106 for a missing directory (G107 when it stays missing) and G98 before replacing files.
Outcome<AresReport> writeAresFiles(store::MeetStore& store, const AresOptions& options, core::Prompter& ask);

// Text in Windows-1252; characters it lacks become "?".
std::string toWindows1252(const std::string& utf8);

// The heat index of a designator in a round's designator list (searched from the end); -1 when
// it is not there. `designator` carries the age group after a blank for rounds other than heats.
int aresHeatIndex(const std::vector<std::string>& list, const std::string& designator);

} // namespace wavelo::timing
