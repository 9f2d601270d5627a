#pragma once
// Which lane each seed position swims in. Seed position 1 is the fastest entry of a heat.

#include <array>
#include <string>

namespace wavelo::store {

struct LaneSettings {
    int first = 1;
    int last = 8;
    bool userDefined = false;
    std::array<int, 10> userLanes{}; // lane of seed position 1..10 when user-defined
};

// Applies the lane rules: last below first becomes first; 0..10 becomes 0..9.
LaneSettings normalizedLanes(LaneSettings s);
int laneCount(const LaneSettings& s);
// Order texts "1", "12", "231", ... "4536271809" for 1 to 10 lanes; empty outside.
std::string ruleOrderText(int lanes);
// Lane of seed position 1..10; -1 beyond the number of lanes.
int laneOfSeed(const LaneSettings& s, int seedPosition);
std::array<int, 10> seedLanes(const LaneSettings& s);

} // namespace wavelo::store
