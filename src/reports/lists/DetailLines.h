#pragma once
// The result details as event lists print them: the relay swimmers under a team (with years of
// birth or take-over values), and the split line of a result (every 50 m or 100 m, laps or
// cumulative times).

#include "meet/Splits.h"

#include <map>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
} // namespace wavelo::store

namespace wavelo::reports {

class DetailLines {
public:
    explicit DetailLines(store::MeetStore& store);

    // The details of an entry row: for relay names the heats' row serves later rounds; splits are
    // the round's own.
    std::optional<meet::ResultDetails> names(std::int64_t swId, int event, int round, int katCode);
    std::optional<meet::ResultDetails> own(std::int64_t swId, int event, int round, int katCode);

    // "Family, First 94, Family, First 95, ..." (years of birth two-digit); with `takeOvers` each
    // leg from the second on carries its take-over value instead of the year.
    std::string relayNames(const meet::ResultDetails& d, int legs, bool takeOvers);

    // One text per printed split position: "100m: 1:02.34". `every` is 50 or 100; the finish is
    // always printed. With `cumulative` the split times, else the laps since the previous printed
    // position. Empty when no split is set.
    static std::vector<std::string> splitCells(const meet::ResultDetails& d, int positions, int every, bool cumulative);

private:
    store::MeetStore& m_store;
    meet::Splits m_splits;
    struct Swimmer {
        std::string name;
        int year = 0;
    };
    std::map<std::int64_t, Swimmer> m_swimmers;
    const Swimmer& swimmer(std::int64_t id);
};

} // namespace wavelo::reports
