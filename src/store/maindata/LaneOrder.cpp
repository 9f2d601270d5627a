/*
 * Maps a heat's seed positions to lane numbers: normalizedLanes settles the lane range, and
 * laneOfSeed looks each position up in that range's order text, or in the user's own table.
 * seedLanes fills all ten positions at once.
 */
#include "store/maindata/LaneOrder.h"

namespace wavelo::store {

LaneSettings normalizedLanes(LaneSettings s) {
    if (s.last < s.first)
        s.last = s.first;
    // A range of 0..10 would be 11 lanes, one more than the order texts cover, so it is cut to
    // 0..9.
    if (s.first == 0 && s.last == 10)
        s.last = 9;
    return s;
}

int laneCount(const LaneSettings& s) {
    const LaneSettings n = normalizedLanes(s);
    return n.last - n.first + 1;
}

std::string ruleOrderText(int lanes) {
    static const char* texts[] = {"1",      "12",      "231",      "2314",      "34251",
                                  "342516", "4536271", "45362718", "453627180", "4536271809"};
    return lanes >= 1 && lanes <= 10 ? texts[lanes - 1] : "";
}

int laneOfSeed(const LaneSettings& in, int pos) {
    const LaneSettings s = normalizedLanes(in);
    const int n = s.last - s.first + 1;
    // Positions past the lane count, or past ten, get -1.
    if (pos < 1 || pos > n || pos > 10)
        return -1;
    if (s.userDefined)
        return s.userLanes[static_cast<size_t>(pos - 1)];
    // The digit at the position is an offset into the range. Example: lanes 1..8, position 1:
    // "45362718" gives 4, so lane 1+4-1 = 4. Lanes 0..9, position 10: "4536271809" gives 9, so
    // lane 0+9 = 9.
    const int d = ruleOrderText(n)[static_cast<size_t>(pos - 1)] - '0';
    // With 9 or 10 lanes the order counts lanes from 0.
    return n <= 8 ? s.first + d - 1 : s.first + d;
}

std::array<int, 10> seedLanes(const LaneSettings& s) {
    std::array<int, 10> out{};
    for (int i = 1; i <= 10; ++i)
        out[static_cast<size_t>(i - 1)] = laneOfSeed(s, i);
    return out;
}

} // namespace wavelo::store
