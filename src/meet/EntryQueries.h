#pragma once
// What the entries page and its dialogs read of the meet's swimmers and entries, as plain rows:
// the screens hold no SQL of their own.

#include "core/Outcome.h"
#include "core/values/SwimTime.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace wavelo::store {
class Database;
}

namespace wavelo::meet {

// One swimmer or relay team of the meet register.
struct SwimmerRow {
    std::int64_t id = 0;
    std::string name, first, birth, club, nation, licence;
    bool relay = false;
};

// One row per heats entry (stage 99, not the copies counted in a further age group).
struct EntryLine {
    std::int64_t rowid = 0;
    int event = 0;
    int disciplineId = -1;
    bool istVM = false;
    int katMin = -1, katMax = -1; // age range of the assigned age group; -1 none
    core::SwimTime riZeit = 0, zeit = 0;
    int sortCode = 0;
    int lauf = -1, bahn = 0;
};

// A stored swimmer or relay team of one club as an import matches it (the relay flag as stored).
struct ClubSwimmerRow {
    std::int64_t id = 0;
    std::string name, first, licence;
    std::int64_t relayFlag = 0;
};

class EntryQueries {
public:
    enum SwimmerFilter { All = 0, Individuals = 1, Relays = 2 };
    // In the order of the entries page's sort list: name, club, licence, number, birth date, nation.
    enum SwimmerSort { ByName = 0, ByClub, ByLicence, ByNumber, ByBirthDate, ByNation };

    explicit EntryQueries(const store::Database& meet) : m_db(meet) {}

    // `firstNameFirst` is the configured swimmer order; equal keys follow the number.
    std::vector<SwimmerRow> swimmers(int filter, int sort, bool firstNameFirst) const;
    // Only relay teams or only individuals, by name.
    std::vector<SwimmerRow> swimmersOfKind(bool relays) const;
    // The bookmark (rowid) of a swimmer; -1 when the number is not in the register.
    std::int64_t swimmerBookmark(std::int64_t swId) const;
    // Moves whenever the swimmer register changes; never repeats, not even for another meet.
    std::uint64_t swimmerSerial() const;

    // The heats entries of one swimmer by event number.
    std::vector<EntryLine> entriesOf(std::int64_t swId) const;

    // The named swimmers and relay teams of a club (its code without regard to case).
    Outcome<std::vector<ClubSwimmerRow>> clubSwimmers(const std::string& club) const;
    // The gender of each licence: that of the first stored individual swimmer holding it.
    std::unordered_map<std::string, int> genderOfLicences() const;

private:
    const store::Database& m_db;
};

} // namespace wavelo::meet
