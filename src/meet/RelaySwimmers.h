#pragma once
// The swimmers of a relay team's legs and the checks each choice passes: a swimmer, not a team;
// nobody in two legs; with the configuration's options the club, the gender and the age of each
// swimmer, and the age sum of age-sum events (minimum age 100 or more).

#include "core/Outcome.h"
#include "meet/Splits.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace wavelo::core {
class Prompter;
} // namespace wavelo::core
namespace wavelo::store {
class MeetStore;
} // namespace wavelo::store

namespace wavelo::meet {

struct RelayCheckOptions {
    bool checkClub = false;      // "Klubabkürzung bei Staffelschwimmer prüfen"
    bool checkAgeGender = false; // "Alter und Geschlecht bei Staffelschwimmer prüfen"
};

// The leg (from 1) whose swimmer already swims an earlier leg; 0 when none.
int duplicateLeg(const std::array<std::int64_t, kMaxLegs>& legs);

class RelaySwimmers {
public:
    RelaySwimmers(store::MeetStore& store, core::Prompter* ask, RelayCheckOptions options = {});

    // Checks one chosen swimmer for the relay entry `entryRowid`. Questions (M202, M272, M273,
    // M201) go to the prompter; answering yes to M272 or M273 changes the relay team at once.
    Status checkSwimmer(std::int64_t entryRowid, std::int64_t swimmerId);
    // The checks of leaving the page: duplicates (M277) and the age sum (M280).
    Status checkLegs(std::int64_t entryRowid, const std::array<std::int64_t, kMaxLegs>& legs);
    // Checks every leg, then stores them. Unlike the heat-bound scoreboard notice, the legs are
    // stored also before the team is seeded.
    Status save(std::int64_t entryRowid, const std::array<std::int64_t, kMaxLegs>& legs);

    // The relay sheet's check: a swimmer already swimming for another relay of the same event and
    // round, or on an earlier leg (M277 with the leg); a leg whose gender does not fit the relay
    // (M307 with the leg); a mixed relay with more than half of its legs of one gender, or legs
    // outside the bounds of the relay's age group (M280).
    Status checkSheet(std::int64_t entryRowid, const std::array<std::int64_t, kMaxLegs>& legs);
    // Legs typed in order (the command line): at most the relay's number of swimmers, every check
    // above and of each swimmer, then stored in one transaction. Nothing is stored on a refusal.
    Status enterLegs(std::int64_t entryRowid, const std::vector<std::int64_t>& legs);

private:
    bool ask(const std::string& text);
    store::MeetStore& m_store;
    core::Prompter* m_ask;
    RelayCheckOptions m_options;
};

} // namespace wavelo::meet
