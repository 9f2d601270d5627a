#pragma once
// Entries of swimmers and relay teams into events: the checks every path applies, the event typed
// as text, entering with the out-of-competition question, statuses and the delete rules.
//
// The checks, in order:
//   event number below 1 (or no such event)          ErrRnNrNotValid, M113
//   relay team in an individual event or the reverse  ErrRnNrNotValid, M114
//   status 0 and the swimmer does not fit the event    ErrRnNrMustBeHC (asks M162)
//   another row of the swimmer, event and stage        ErrRnNrNotValid, M112

#include "core/Outcome.h"
#include "core/values/SwimTime.h"
#include "store/engine/Database.h"
#include "store/maindata/MainData.h"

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

// The error classes of the checks, carried in Error::textId.
inline constexpr const char* kErrRnNrMustBeHC = "ErrRnNrMustBeHC";
enum class EntryFault { None, RnNrNotValid, RnNrMustBeHC };
EntryFault entryFault(const Error& e);

// What the checks need to know, as plain values.
struct EntryFacts {
    int nummer = 0;
    int sortCode = 0;
    bool eventExists = false;
    bool eventRelay = false; // the event's discipline has a factor above 0
    int eventGender = 0;
    int minAge = 0, maxAge = 99;
    bool swimmerRelay = false;
    int swimmerGender = 0;
    int swimmerAge = 0;
};
// Checks 1 to 3; the duplicate check needs the table.
Status checkEntryFacts(const EntryFacts& f);
bool swimmerFitsEvent(const EntryFacts& f);

// "1:02.34" trimmed; empty for no time (0, or 59:59.99 and above).
std::string entryTimeText(core::SwimTime riZeit);

// Times of ten minutes or more are typed only for long events: a total distance of 800 m or more,
// or relay legs of 400 m or more. Anything shorter with two minute digits is a typing error.
bool twoDigitMinutesAllowed(int factorIndex, int distanceIndex);

struct EntryRow {
    std::int64_t swId = 0;
    int event = 0;
    int recType = 99;
    int katCode = 0;
    std::string name; // swimmer name text or team name
    std::string club;
    std::string discipline;
    core::SwimTime riZeit = 0;
    int sortCode = 0;
    int lauf = -1, bahn = 0;
    bool istVM = false;
};

class Entries {
public:
    // `ask` answers the questions (may be null: every question is answered no); `confirmDeletes`
    // is the option "chkConfDelMeld".
    explicit Entries(store::MeetStore& store, core::Prompter* ask = nullptr, bool confirmDeletes = false);

    Outcome<EntryFacts> facts(std::int64_t swId, int nummer, int sortCode);
    // Checks 1 to 4 for a row of the swimmer in the event (stage 99); `self` is the row's own
    // rowid when it is stored already.
    Status checkEntry(std::int64_t swId, int nummer, int sortCode, std::optional<std::int64_t> self = {});
    // Swimmers (or relay teams, for a relay event) who fit the event's gender and age and are not
    // entered in it yet: whom a late entry offers first. One read of the swimmers.
    std::vector<std::int64_t> swimmersFitting(int nummer);

    // The event typed in the event field: "100 BR" picks the first 100 m breaststroke event that
    // fits the swimmer's gender and age (index order: discipline, MinAlter, number); otherwise the
    // text is an event number (above 32000 read as 32000). -1 when nothing is found.
    int eventFromText(std::string_view text, int swimmerGender, int swimmerAge);
    int eventFromText(std::string_view text, std::int64_t swId);
    // S18, the typed text, two blanks, the event's discipline text, a blank and its gender name.
    std::string eventFieldText(std::string_view typed, int number);

    // Enters the swimmer into the event named by `eventText`. A swimmer who does not fit is asked
    // about (field text, a line break and M162): yes enters out of competition (status 1), no
    // refuses with ErrRnNrMustBeHC. Returns the entry's rowid.
    Outcome<std::int64_t> enter(std::int64_t swId, std::string_view eventText, core::SwimTime riZeit = core::kMaxTime);

    // Moves an entry to the event named by `eventText`. The defaults of a new entry apply again
    // (stage 99, no age group, status 0, no heat, lane, result or fee level) and the checks run as
    // for a new entry, with the same out-of-competition question. Nothing changes unless every
    // check passes; the result details of the old event go with the change. Returns the event.
    Outcome<int> changeEvent(std::int64_t rowid, std::string_view eventText);
    // The entry time of an entry, or with `resultTime` its preliminary result (`Zeit`). Ten minutes
    // or more only for long events (see twoDigitMinutesAllowed); 0 or kMaxTime clear the time.
    Status setEntryTime(std::int64_t rowid, core::SwimTime time, bool resultTime = false);

    // Status 0 to 8; 3 and 6 on an entry with a result time ask M197 first.
    Status setStatus(std::int64_t rowid, int sortCode);
    // A team-scoring entry is refused (M338); asks M288 (with chkConfDelMeld) and M159 when the
    // entry has a result time. The result details go with it.
    Status deleteEntry(std::int64_t rowid);
    // Asks M160; deletes every entry of the swimmer but the team-scoring ones, which are reported
    // (discipline text, a line break and M338) in the returned notices.
    Outcome<std::vector<std::string>> deleteAllEntries(std::int64_t swId);
    // Asks M350; every entry of the swimmer gets status 3 and no result time.
    Status forfeitAll(std::int64_t swId);

    // Stage-99 rows, without the copies counted in a further age group (heat -2). `swId` and
    // `event` filter when given.
    std::vector<EntryRow> entries(std::optional<std::int64_t> swId = {}, std::optional<int> event = {});

private:
    Status refuseWhenLocked(store::MeetLock lock) const;
    bool ask(const std::string& text);
    store::Database& db();
    const store::Database* base();

    store::MeetStore& m_store;
    core::Prompter* m_ask;
    bool m_confirmDeletes;
};

} // namespace wavelo::meet
