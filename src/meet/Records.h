#pragma once
// Record lines of the age groups (`rekord`) with their splits (`rsplit`): editing, generating empty
// lines for many events at once, and telling which record a result equals or beats.
//
// The lines of an age group are kept in `Sort` order. `Sort` is part of the key (RN-ID; Code; Sort),
// so moving lines runs from the far end towards the gap: no two lines ever share a key on the way.

#include "core/Outcome.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"

#include <QDate>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::core {
class Prompter;
} // namespace wavelo::core
namespace wavelo::store {
class MeetStore;
} // namespace wavelo::store

namespace wavelo::meet {

struct RecordLine {
    std::int64_t id = 0; // rekord.ID; 0 for a line not stored yet
    int rnId = 0, code = 0, sort = 0;
    std::string type; // RTyp
    core::SwimTime time = 0;
    QDate date;                                                   // invalid: no date
    std::string meetName, place, poolName, meetState, meetNation; // MName, Ort, MPoolname, MState, MNation
    std::string name, firstName, club, nation;                    // holder; relays: Name only
    int yearOfBirth = 0;
    std::array<core::SwimTime, 30> splits{}; // Split01..Split30; all 0 without a split row
    bool hasSplitRow = false;
};

// The record types of the meet: the built-in list, then the lines "ABK=Name" of the meet setting
// `Rennen`/`MemRekordTypes`, which add or rename.
std::vector<core::RecordType> parseMeetRecordTypes(std::string_view lines);
std::vector<core::RecordType> meetRecordTypes(store::MeetStore& store);
// The long name of a type ("WR ?NAME?" when the meet does not know it).
std::string recordTypeName(store::MeetStore& store, std::string_view type);
// "MR, NR;WR" -> MR, NR, WR (separated by ',', ';' or blanks; upper case).
std::vector<std::string> parseRecordTypeList(std::string_view text);

// The record a swim time equals or beats: the long name of the first line in `Sort` order whose
// type is not `lastYearType`, whose time is valid and not faster than the swim (a tie counts).
// Empty when none.
std::string brokenRecordName(const std::vector<RecordLine>& lines, core::SwimTime swim, std::string_view lastYearType,
                             const std::vector<core::RecordType>& types);

// A record a saved result equals or beats, for the notice of the result screen and the command line.
struct RecordNotice {
    int katCode = 0;
    std::string type, name; // RTyp and its long name
    core::SwimTime recordTime = 0;
};

class Records {
public:
    explicit Records(store::MeetStore& store, core::Prompter* ask = nullptr);

    // The lines of an age group in `Sort` order, with their splits.
    std::vector<RecordLine> lines(int rnId, int code);
    std::optional<RecordLine> line(std::int64_t id);
    // The age group's RN-ID of event `number`; 0 when there is no such event.
    int rnIdOf(int number);

    // Inserts a line at position `at` (its `Sort`): every line from there on moves one down first.
    // `at` below 1 or past the last line appends. Returns the new line's ID.
    Outcome<std::int64_t> insert(RecordLine line, int at = 0);
    // Writes every field of the line with that ID (and its splits when `hasSplitRow`).
    Status update(const RecordLine& line);
    Status remove(std::int64_t id);
    // The record's splits 1..n, n being the split positions of the event's discipline: the record's
    // time becomes split n; the split row is kept only when a split before n holds a time.
    Status saveSplits(std::int64_t id, const std::vector<core::SwimTime>& splits);
    // The split positions of the line's event (total distance div 50, 1 to 30).
    int splitPositions(int rnId);

    // Generates record lines ("Erstellen"): for each event of the selection and each age group,
    // mode 0 deletes every line (after asking M334), 1 deletes the types not listed (and not "$"),
    // 2 keeps all; kept lines go before the new numbering; then, in the first age group (or in
    // every one with `allAgeGroups`), each listed type gets the position of its place in the list,
    // updating its line or inserting one. One transaction.
    struct Counts {
        int added = 0, updated = 0, deleted = 0;
    };
    Outcome<Counts> generate(const std::vector<std::string>& types, std::string_view selection, bool allAgeGroups,
                             int mode);

    // The comment a result line shows: its own comment (or that of its earlier rounds), else the
    // record it equals or beats when it is the best of its age group; "." hides the record; a
    // swim-off time follows (M348). `wholeEvent` compares over all age groups of the event.
    std::string resultComment(int event, int katCode, std::int64_t swId, int round, int sortRank,
                              bool wholeEvent = false);

    // Records a ranked age group breaks now: (type, long name) of the record the winner's time
    // equals or beats, empty when none.
    std::optional<std::pair<std::string, std::string>> brokenBy(int event, int katCode);
    // The records the age groups of the selected events now hold a swim for (brokenBy of each).
    struct Broken {
        int event = 0, katCode = 0;
        std::string type, name;
    };
    std::vector<Broken> brokenIn(std::string_view selection);

    // The records the result of entry row `rowid` equals or beats, one per age group it counts in
    // (a heat row: every age group of the event the swimmer fits; a later round: its own). Only a
    // valid time of a regular or out-of-competition swim counts; the previous year's type never.
    std::vector<RecordNotice> beatenBy(std::int64_t rowid);

private:
    Status moveDown(int rnId, int code, int from);
    store::MeetStore& m_store;
    core::Prompter* m_ask;
};

} // namespace wavelo::meet
