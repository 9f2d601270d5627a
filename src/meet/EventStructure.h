#pragma once
// The event structure of a meet: periods, events, further stages and age groups, the rules that
// keep them consistent, and the commands that build a whole structure at once (the standard
// structure, the copy from another meet). Every change checks the meet's locks first; a change
// that touches several rows runs in one transaction.

#include "core/Outcome.h"
#include "meet/SelectionText.h"
#include "store/engine/Database.h"

#include <QDate>
#include <QTime>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wavelo::core {
class Prompter;
} // namespace wavelo::core
namespace wavelo::store {
class MeetStore;
} // namespace wavelo::store

namespace wavelo::meet {

// The events, further stages and periods as the selection and the tree read them. `base` (may
// be null) gives the disciplines' codes.
EventStructureView readEventStructure(const store::Database& meet, const store::Database* base);

// What the age-group check wrote to the event.
struct AgeGroupSummary {
    bool checkFinal = false;
    int minAlter = 0;
    int maxAlter = 0;
    int count = 0;
};

// Numbers the event's age groups 1, 2, 3, ... in code order (their records move with them), gives
// them the event's gender unless the event is mixed, and writes CheckFinal, MinAlter and MaxAlter
// to the event. One transaction.
Outcome<AgeGroupSummary> checkAgeGroups(store::Database& meet, int rnId);

// The further stage the finals schemes imply: 99 without finals, 9 for schemes 1 to 3; scheme 4
// gives 50, or 9 when the semi-final stage is the one selected.
int impliedStage(int highestFinals, bool semiSelected);
int highestFinals(const store::Database& meet, int rnId);
bool eventHasEntries(const store::Database& meet, int eventNumber);

// One node of the event tree. Level 0 period, 1 event or further stage, 2 age group.
struct EventTreeNode {
    int level = 0;
    int period = 0;
    int event = 0;    // event number (periods: 0)
    int code = 0;     // age-group code (others: 0)
    int position = 0; // Sort
    int stage = -1;   // further stage's code; -1 for periods, events and age groups
    int image = 0;    // 0 period, 1 event, 2 age group, 3 stage 99, 4 stage 9, 5 stage 50
    int rnId = 0;
    std::string label;
    std::string key; // "%.3d_%.4d_%.4d_%.3d": period, position, event, code
};

// Valid event numbers are 1 to 32000; M113 otherwise.
Status checkEventNumber(int number);

// What the period editor stores: the period's number, date, start time and title.
struct PeriodEdit {
    int number = 0;
    QDate date;
    QTime time;
    std::string title;
};

struct NewEvent {
    int number = 0;
    int disciplineId = 0;
    int gender = 0;
    int period = 1;
    // Age groups (MinJahr, MaxJahr); empty: one open age group.
    std::vector<std::pair<int, int>> ages;
    int finals = 0; // finals scheme of every age group given
};

class EventStructure {
public:
    // `ask` (may be null: no questions, the caller has confirmed) answers the confirmations;
    // `confirmDeletes` is the option "chkConfDelRenn".
    explicit EventStructure(store::MeetStore& store, core::Prompter* ask = nullptr, bool confirmDeletes = false);

    // The tree in display order (depth first). Events whose period does not exist are moved to
    // the first period first (ANummer written).
    Outcome<std::vector<EventTreeNode>> loadTree();

    Status addPeriod(int number, const QDate& date, const QTime& time = {}, const std::string& title = {});
    // Inserts through the event cursor, so the new event inherits the settings of the period's
    // first event (or the meet's last); a missing period is created with the meet's age date.
    // Returns the new event's RN-ID.
    Outcome<int> addEvent(const NewEvent& e);
    // The save of an event node: checks the age groups and deletes the further stages that the
    // finals schemes no longer imply.
    Status saveEvent(int rnId);
    // "Final/Hauptlauf": adds the implied further stage at the end of `period`; M342 when it exists.
    Outcome<int> addFurtherStage(int rnId, bool semiSelected, int period);
    Status deleteFurtherStage(int rnId, int stage);
    // M154 when the event has entries; asks M155 with the node label when deletes are confirmed.
    Status deleteEvent(int number);
    Status deletePeriod(int number);
    // Deletes the age group (with its records) and renumbers the rest; returns the code to select.
    Outcome<int> deleteAgeGroup(int rnId, int code);
    // Reduces the event to one open age group of the event's gender.
    Status standardAgeGroup(int rnId);
    // Gives the period a new number; its events and further stages follow, events take its date.
    Status changePeriodNumber(int from, int to);
    // The save of the period node `number`: date, start time, title and, with the structure not
    // locked, a new number (G4 when missing or taken). When the number or the date changed, the
    // period's events take its number and date, its further stages its number. One transaction.
    Status savePeriod(int number, const PeriodEdit& e);
    // Drag and drop: the event (stage -1) or further stage becomes the first child of the period,
    // or is placed before (beforeEvent, beforeStage). Positions of the period become 0, 1, 2, ...
    Status moveItem(int event, int stage, int targetPeriod, std::optional<std::pair<int, int>> before = {});
    // Leaving the view: keeps the age date within the dates of the periods.
    Status holdAgeDateWithinPeriods();

    // The finals scheme (kategorie.Finals) of every age group of events `from` to `to`.
    Status setFinals(int from, int to, int scheme);
    // Events `from` to `to` rank two age groups apart: up to `lastYoungAge`, and from the next age
    // on. Each event's first age group becomes the younger one; the older one is added as code 2.
    Status splitAgeGroups(int from, int to, int lastYoungAge);

    // Replaces entries, results and the structure by 36 events (1-18 men, 101-118 women).
    Status createStandardStructure();
    // Replaces the structure by that of meet `n`, read without changing it; entries stay.
    Status copyStructureFrom(int n);

private:
    Status refuseWhenLocked() const;
    Status refuseWhenTitlesLocked() const;
    bool confirm(const std::string& text);
    store::Database& db();
    const store::Database* base();

    store::MeetStore& m_store;
    core::Prompter* m_ask;
    bool m_confirmDeletes;
};

// The label of a tree node: S18, the number, " - " and the text.
std::string eventText(const store::Database* base, int disciplineId, int gender);

} // namespace wavelo::meet
