#pragma once
// Heat seeding: heats and lanes of the heat round (stage 99) from the entry times, the swimmers'
// ages and the meet's lane settings. The heat and list structures are plain values so the seeding
// steps can be run and checked on their own; Seeding runs them over a selection of events
// and writes `Lauf`/`Bahn` in one transaction.

#include "core/Outcome.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::meet {

// One place of a heat: the seed value and the entry it stands for (-1: empty).
struct SeedPlace {
    std::int64_t time = 0;
    std::int64_t id = -1;
};

// Seed values of entries without a time start above every real time, so such entries never
// sort before a timed one, not even before one entered at 59:59.99.
constexpr std::int64_t kUntimedSeedBase = 35999091;

// One heat: exactly `lanes` places, filled from the front (place 0 is seed position 1).
class THeat {
public:
    explicit THeat(int lanes = 0, int serial = 0) : m_places(static_cast<size_t>(lanes)), m_serial(serial) {}
    int lanes() const { return static_cast<int>(m_places.size()); }
    int count() const { return m_count; }
    bool full() const { return m_count >= lanes(); }
    bool empty() const { return m_count == 0; }
    const SeedPlace& place(int i) const { return m_places[static_cast<size_t>(i)]; }
    // Both fail (false) on a full heat.
    bool append(SeedPlace p);
    bool insertFront(SeedPlace p);
    SeedPlace takeLast();
    int serial() const { return m_serial; } // creation order, for ties in the heat order
    int ageCode = 0;

private:
    std::vector<SeedPlace> m_places;
    int m_count = 0;
    int m_serial = 0;
};

// The heats of one seeding group. The heat at list position i of h heats is heat number h - i.
struct THeatList {
    int lanes = 8;
    int direction = 1; // +1 slow heats first, -1 fast heats first
    int code = 0;
    int minAge = 0, maxAge = 999;
    std::vector<SeedPlace> pending;
    std::vector<THeat> heats;
    int* serials = nullptr; // shared creation counter of one event (may be null)

    int entryCount() const;
    THeat newHeat();
};

// Fills the list's heats from its pending entries (pending is emptied), gives the first heat the
// list's age-group code and sorts the heats.
void fillHeats(THeatList& list);
void sortHeats(THeatList& list);
// Gives the slowest heat at least 2 (3 or 4 lanes) or 3 (5 lanes or more) swimmers where its
// neighbour can spare them.
void applyShortHeatRule(THeatList& list);
// Circle seeding of the up to three fastest heats.
void circleSeed(THeatList& list);
// Mode 1: tops up main heat `main` from the catch-all list's pending entries.
void topUpMainHeat(THeat& main, THeatList& catchAll);
// Mode 2 with slow heats first: merges the filled list `group` into `last`.
void mergeAgeGroup(THeatList& last, const THeatList& group);

enum class SeedMode {
    Plain = 0,
    MainHeatPerAgeGroup = 1,
    GroupedByAgeGroup = 2,
    ByResults = 3,
    Cyclic = 4,
    CyclicGenderNumbered = 5
};

struct SeedOptions {
    SeedMode mode = SeedMode::Plain;
    bool oldestFirst = false;    // RgrHeatOrder
    bool mainHeatsAtEnd = false; // ChkKatHeatsAtEnd (mode 1)
    bool fastHeatsFirst = false; // RgrHeatOrder2
    int sourceEvent = 0;         // ERizeitEvent (mode 3)
    bool remove = false;         // BRemove: take the lane assignments off
};

// An entry that cyclic lane rotation could not place (it keeps `Lauf` -1).
struct UnplacedEntry {
    int event = 0;
    std::int64_t swId = 0;
    std::string name, club;
};

struct SeedReport {
    int events = 0;  // events seeded (or cleared)
    int entries = 0; // entry rows placed in a heat
    bool cancelled = false;
    std::vector<UnplacedEntry> unplaced; // cyclic modes
};

// The seeding behind the start-list dialog, without the dialog.
class Seeding {
public:
    explicit Seeding(store::MeetStore& store);

    // Seeds the events of `selection` (empty: every event; items of further stages are skipped) in
    // one transaction:
    // a failure leaves every start list as it was; a cancel keeps the events done so far.
    // `onEvent` (may be empty) is told each event number first and cancels by returning false.
    // Refused when start lists are locked (textId "LOCK"). In the cyclic modes the removal switch
    // has no effect: the rotation runs over the whole selection.
    Outcome<SeedReport> run(std::string_view selection, const SeedOptions& options,
                            const std::function<bool(int event)>& onEvent = {});

private:
    Status seedEvent(int number, int rnId, const SeedOptions& options, SeedReport& report);
    // Modes 4 and 5 over all selected events at once (teams in fixed lane rotation, `vmteam`).
    Status rotateLanes(std::vector<int> events, bool genderNumbered, SeedReport& report);

    store::MeetStore& m_store;
};

} // namespace wavelo::meet
