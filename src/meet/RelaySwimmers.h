#pragma once
// The swimmers of a relay team's legs and the checks each choice passes: a swimmer, not a team;
// nobody in two legs; with the configuration's options the club, the gender and the age of each
// swimmer, and the age sum of age-sum events (minimum age 100 or more).

#include "core/Outcome.h"
#include "meet/Splits.h"

#include <array>
#include <cstdint>
#include <string>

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

private:
    bool ask(const std::string& text);
    store::MeetStore& m_store;
    core::Prompter* m_ask;
    RelayCheckOptions m_options;
};

} // namespace wavelo::meet
