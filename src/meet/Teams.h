#pragma once
// Club-team competitions: the meet's competition type with the fixed programme each type swims,
// the clubs' teams (table `vmteam`) with one member per programme slot, the ordinary entries the
// teams keep for their members (marked `IstVM`), and the clean-up of entries no team names any
// more. Team scoring reads the teams through `Teams::list`.
//
// Slot s of a programme is event s for men and event 100 + s for women.

#include "core/Outcome.h"
#include "core/values/SwimTime.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wavelo::core {
class Prompter;
} // namespace wavelo::core
namespace wavelo::store {
class MeetStore;
class Database;
} // namespace wavelo::store

namespace wavelo::meet {

constexpr int kTeamSlots = 28; // Id01..Id28

// The programme of a competition type 1 to 3 ("VM Nachwuchs", "VM Promotion", "VM Nationalliga").
struct TeamProgramme {
    int type = 0;
    int slots = 0;     // slots 1..slots are swum
    int splitSlot = 0; // the first slot of the second part (period 2)
    int longSlot = 0;  // the slot whose time takes two-digit minutes; 0 none
    // Federation discipline number (disziplin.SSCHV) of slot s at index s - 1; -1: 8 for men, 6 for women.
    std::array<int, kTeamSlots> federation{};
};

// Nothing for type 0 and unknown types.
const TeamProgramme* teamProgramme(int type);
// The federation number slot `slot` swims for `gender` (0 men, 1 women); 0 when the slot is empty.
int slotFederationNumber(const TeamProgramme& programme, int slot, int gender);
inline int slotEvent(int slot, int gender) { return gender * 100 + slot; }

struct Team {
    std::int64_t vmId = 0;
    std::string club; // KlubAbk
    int gender = 0;   // 0 men, 1 women
    int teamNr = 1;
    int heat = 0;                                   // Lauf of the first event
    int startLane = 0;                              // Startbahn
    std::array<std::int64_t, kTeamSlots> members{}; // slot s at index s - 1; 0 none
    int total = 0, count = 0;                       // written by team scoring
};

// What the team editor holds per slot besides the member.
struct TeamSlot {
    std::int64_t member = 0;
    core::SwimTime time = 0; // entry mode: RiZeit; result mode: Zeit
    int status = 0;          // SortCode 0..8
};
using TeamSlots = std::array<TeamSlot, kTeamSlots>;

// A member's row of a team entry as lists and the editor show it.
struct TeamMemberEntry {
    int slot = 0;
    int event = 0;
    std::int64_t member = 0;
    std::string name; // "Name Vorname"
    bool hasEntry = false;
    core::SwimTime entryTime = 0, time = 0;
    int status = 0;
};

class Teams {
public:
    // `ask` answers M328 and M227 (may be null: the caller has confirmed).
    explicit Teams(store::MeetStore& store, core::Prompter* ask = nullptr);

    int competitionType() const;
    // Changes the competition type. A type above 0 replaces entries, results and the event
    // structure by the type's programme, in one transaction: a failure keeps the old type and data.
    Status setCompetitionType(int type);

    // Every team in the order club, gender, team number. No table yet: no teams.
    std::vector<Team> list() const;
    std::optional<Team> find(std::int64_t vmId) const;
    // The slots of the team with the members' entries (event s + 100 x gender, stage 99).
    std::vector<TeamMemberEntry> memberEntries(const Team& team) const;

    // The team check: the first slot whose member is not of the team's gender and club (or older
    // than 15 in type 1) fails with M234 naming the slot; a member in more than five slots, or in
    // two slots of the same discipline, fails with M237 naming the member.
    Status check(const Team& team) const;

    // Saves the team (a new one when vmId is 0) and its members' entries in one transaction after
    // the check passes; returns the team's VM-ID. `slots` gives each slot's member, entry time and
    // status; the team's own members are taken from there.
    Outcome<std::int64_t> saveEntries(Team team, const TeamSlots& slots);
    // Result mode: the members' entries take each slot's time and status. One transaction.
    Status saveResults(const Team& team, const TeamSlots& slots);
    // Deletes the team; its entries are left to the clean-up.
    Status remove(std::int64_t vmId);
    // Deletes every team entry whose swimmer no team names for the entry's slot. Returns how many.
    Outcome<int> cleanup();

private:
    store::Database& db() const;
    Status ensureTable();
    store::MeetStore& m_store;
    core::Prompter* m_ask;
};

} // namespace wavelo::meet
