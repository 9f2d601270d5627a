#pragma once
// Entries import from a Lenex document (either dialect) into the open meet: event check, club
// codes, find-or-create of clubs, swimmers, relays and entries, relay legs, and the operation log.
// The import runs in one transaction per database: a failure leaves meet and base as they were.

#include "core/Outcome.h"
#include "core/values/SwimTime.h"
#include "exchange/Lenex.h"

#include <QDate>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace wavelo::core {
class Prompter;
} // namespace wavelo::core
namespace wavelo::store {
class MeetStore;
} // namespace wavelo::store
namespace wavelo::meet {
class ImportWriter;
} // namespace wavelo::meet

namespace wavelo::exchange {

// One club of the document as the import list shows it: ticked for import, with the code it is
// assigned in this program.
struct LenexClubChoice {
    std::string name, fileCode, code;
    TLnxObject* club = nullptr;
    bool ticked = true;
};

struct LenexImportReport;

struct LenexImportOptions {
    std::string clubMask;            // club code or name mask ("*", "?", "!"); empty: all clubs
    bool createEvents = false;       // a meet without events gets the document's events first
    bool createAgeGroups = false;    // ... with the CATs of each event as its age groups
    bool assignMissingCodes = false; // clubs without code or base match get a code made from the name
    bool resultsAsEntries = true;    // a RESULT of an event the swimmer has no ENTRY for counts as an entry
    // RESULTs keep their round, heat, lane, time, status, place, splits, reaction and take-over
    // times, relay swimmers and comment (a results file read back); otherwise they count as entries
    // only, so another meet's results never fill this meet's heats.
    bool keepResults = false;
    core::Prompter* ask = nullptr; // questions (M276); null accepts
    // The club list as the user left it (ticks, assigned codes), taken from clubList() of the same
    // document; null: every club of clubList() as it comes.
    const std::vector<LenexClubChoice>* clubs = nullptr;
    // Called before each club (done of total, the club's name) and once at the end; false stops the
    // import, which then stores nothing and fails with the message "cancelled".
    std::function<bool(int done, int total, const std::string& club)> progress;
    // Runs inside the import's transactions after everything else: what a format keeps beyond the
    // Lenex tree (fees, qualifying times) is stored with the rest or, when it fails, not at all.
    std::function<Status(LenexImportReport& report)> beforeCommit;
};

struct LenexImportReport {
    int clubsNew = 0, clubsExisting = 0;
    int swimmersNew = 0, swimmersExisting = 0;
    int relaysNew = 0, relaysExisting = 0;
    int entriesNew = 0, entriesExisting = 0;
    int eventsCreated = 0;
    int results = 0;         // RESULTs kept with their times (keepResults)
    int pointsDiffering = 0; // results whose points by the meet's table differ from the file's
    int skippedEntries = 0;
    std::vector<std::string> log;      // checks that failed (gender, age, legs)
    std::vector<std::string> warnings; // document warnings with their lines (capped, see below)
    int warningsTotal = 0;             // all of them, also those the cap left out
};

// A file can give a warning on every line; past the first `kWarningsKept` they are counted and
// end in one line "... and N more warnings" (M424). Returns the count before the cap.
inline constexpr std::size_t kWarningsKept = 100;
int capWarnings(std::vector<std::string>& warnings);

class LenexImport {
public:
    explicit LenexImport(store::MeetStore& store) : m_store(store) {}

    // Checks the document's events against the meet; fills the skip list. Fails on M299 and on a
    // declined difference (M276).
    Status checkEvents(TLenex& doc, const LenexImportOptions& options, std::vector<std::string>& log);
    // The clubs with entries (or results), sorted by name, with their assigned codes.
    std::vector<LenexClubChoice> clubList(TLenex& doc, const LenexImportOptions& options);
    // The whole import: events (created when asked), check, clubs, import.
    Outcome<LenexImportReport> run(TLenex& doc, const LenexImportOptions& options);

    // Lower case, then upper case at the start and after a blank or hyphen.
    static std::string properCase(const std::string& text);

private:
    Status createEvents(TLenex& doc, bool withAgeGroups, LenexImportReport& report);
    Status importClub(TLenex& doc, const LenexClubChoice& club, const LenexImportOptions& options,
                      LenexImportReport& report);
    void checkLegs(const std::map<int, std::int64_t>& legs, int relayGender, const QDate& relayBirth,
                   const std::string& who, int number, core::SwimTime riZeit, LenexImportReport& report);
    Status importContact(const std::string& code, const TLnxObject* contact);
    Status importSwimmer(TLenex& doc, TLnxObject* element, const LenexClubChoice& club, LenexImportReport& report);
    Status importEntry(TLenex& doc, TLnxObject* entry, std::int64_t swId, int gender, const QDate& birth,
                       const std::string& who, std::set<int>& seenEvents, LenexImportReport& report);
    Status pointsOfResults(TLenex& doc, LenexImportReport& report);
    Status importResult(TLenex& doc, TLnxObject* result, std::int64_t swId, const std::string& who,
                        LenexImportReport& report);

    store::MeetStore& m_store;
    std::set<int> m_skip;                  // EVENT ids whose entries are not imported
    std::map<int, std::int64_t> m_persons; // PERSON id -> SW-ID
    std::string m_clubNation;
    meet::ImportWriter* m_writer = nullptr; // while run() imports
    bool m_keepResults = false;
    std::map<std::int64_t, int> m_filePoints; // entry rowid -> the points the file gives its result
};

} // namespace wavelo::exchange
