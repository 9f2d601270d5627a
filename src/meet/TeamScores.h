#pragma once
// Club-team scores of a team competition: each team names one swimmer per event slot (slot s of
// gender g is event g x 100 + s), and the team's score is the sum of its members' heat points.
//
// `vmteam.Total` keeps 32000 minus the points so that its index orders the teams; the field has 16
// bits, so a score beyond that range is stored at the nearest end of it. The ranking itself is
// made from the points as computed, never from the stored field, so no score can wrap around and
// change places with another.

#include "core/Outcome.h"
#include "meet/Teams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::meet {

// Event slots per gender and the first slot of the second period, by competition type 1 to 3.
int teamSlotCount(int type);
int teamSecondPeriodSlot(int type);
// 32000 - points kept within 16 bits.
int teamTotalField(std::int64_t points);

struct TeamScore {
    std::int64_t vmId = 0;
    std::string club;
    int gender = 0, teamNumber = 0;
    std::string name;        // the club's name and the team number (type 3: the club's long name)
    std::int64_t points = 0; // sum of the members' heat points over the slots that count
    int swims = 0;           // Anzahl: swims found
    int rank = 0;
    bool tied = false;
    std::vector<std::string> memberNames; // every member of the 28 slots, sorted, once each
    std::int64_t average() const { return swims > 0 ? points / swims : 0; }
};

struct TeamScoreOptions {
    std::string slots = "1-28"; // slots that count (edtRnNumbs)
    std::string rankSlots;      // slots whose individual events are ranked first (edtEzRnNumbs)
};

// Ranks the individual events, computes and stores every team's Total and Anzahl (one transaction)
// and returns the teams per gender (men first) in ranking order; equal points keep the table's
// order (club, gender, team number) and share a rank.
Outcome<std::vector<TeamScore>> computeTeamScores(store::MeetStore& store, const TeamScoreOptions& options);

} // namespace wavelo::meet
