#pragma once
// Result details of an entry row (table `resultate`): split times every 50 m, relay swimmers per
// leg, the reaction and take-over values, and a comment. One details row per entry row; heats rows
// find theirs without the age group, so a swimmer counted in several age groups shares one.
//
// Take-over values are four characters: sign, seconds digit, two digits of hundredths ("+012" is
// +0.12 s, "-003" 0.03 s early); "+---" means not measured; empty means none.

#include "core/Outcome.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::meet {

constexpr int kMaxSplits = 30;
constexpr int kMaxLegs = 10;

// ---- pure rules ----

// "+012" -> "0.12", "-003" -> "-.03", "+105" -> "+1.05", "+---" -> " ---"; other texts unchanged.
std::string takeOverText(std::string_view value);
// The stored form of a typed take-over ("0.12", "+0.12", "-.03", "+012", "+---", ""); nothing when
// the text is no take-over value.
std::optional<std::string> parseTakeOver(std::string_view text);

// Split positions shown with the meet's split length (metres: 50, 100 or 25): with 100 m only the
// even positions and the finish.
std::vector<int> shownPositions(int positions, int splitLength);
// The lap from `earlier` to `later`; tenths only (flagged) when either lacks hundredths.
core::SwimTime lapTime(core::SwimTime later, core::SwimTime earlier);

struct ResultDetails {
    std::int64_t swId = 0;
    int event = 0, round = core::stage::Prelim, katCode = 0; // the key of the row found
    std::string comment;
    std::array<core::SwimTime, kMaxSplits> splits{}; // position k at index k - 1
    std::array<std::int64_t, kMaxLegs> legs{};       // SW-ID of leg k at index k - 1
    std::array<std::string, kMaxLegs> takeOvers;     // [0] reaction, [k-1] take-over of leg k
};

// The split texts of lists: mode 0 "100m:", 1 the split or "-:--.--", 2 the lap time (empty when
// a split is missing or the lap is not positive), 3 the take-over value of leg k.
std::string splitText(const ResultDetails& d, int k, int mode);
// "..|.|": one mark per shown position; '|' where a split is set, and at the finish when the lane
// has a valid time. `complete` tells whether no dot is left.
std::string splitMarks(const ResultDetails* d, int positions, int splitLength, core::SwimTime laneTime,
                       bool* complete = nullptr);
std::string relayMarks(const ResultDetails* d, int legs, bool* complete = nullptr);

// ---- checks of typed details ----

// The first problem of a lane's splits: a split not later than the one before it, or one later
// than the finish (the split at `positions`, else the lane's time when it is valid). The error
// names the distance and the time.
Status checkSplitOrder(const std::array<core::SwimTime, kMaxSplits>& splits, int positions, core::SwimTime laneTime);
// A typed reaction or take-over value in stored form. Refused: text that is no such value, and
// values earlier than -0.99 s (a relay swimmer who leaves a second early is a typing error).
Outcome<std::string> typedTakeOver(std::string_view text);

// ---- the details rows ----

class Splits {
public:
    explicit Splits(store::MeetStore& store);

    // Split positions of an event: relay count x distance div 50, 1..30 (0 when the event is unknown).
    int positions(int event);
    // The details row of an entry row; heats rows ignore the age group. Without a row of its own a
    // final after semi-finals uses the semi-final's, other later rounds the heats' (relay swimmers
    // entered for the heats show in the final).
    std::optional<ResultDetails> find(std::int64_t swId, int event, int round, int katCode, bool fallback = true);
    std::optional<ResultDetails> findForEntry(std::int64_t entryRowid, bool fallback = true);

    // Saving, each in one transaction; the details row is created on first save.
    // Splits: the lane's time becomes the finish split (judge digit kept when the time is the same).
    Status saveSplits(std::int64_t entryRowid, const std::array<core::SwimTime, kMaxSplits>& splits);
    Status saveComment(std::int64_t entryRowid, const std::string& comment);
    // Take-over values in stored or typed form; a value that is none of them is refused.
    Status saveTakeOvers(std::int64_t entryRowid, const std::array<std::string, kMaxLegs>& values);
    // Relay legs as given; the checks are in RelaySwimmers.h.
    Status saveLegs(std::int64_t entryRowid, const std::array<std::int64_t, kMaxLegs>& legs);

    // Typed entry, checked, in one transaction each:
    // Splits by distance in metres (a multiple of 50 up to the race distance; with the 100 m split
    // length the even positions and the finish); a time of 0 clears the position. The lane's other
    // splits stay; the finish split becomes the lane's time.
    Status enterSplits(std::int64_t entryRowid, const std::vector<std::pair<int, core::SwimTime>>& byDistance,
                       int splitLength);
    // Reaction time (index 0) and take-over values of legs 2..10 as typed; nothing keeps the
    // stored value. A value that cannot be read is refused and nothing is stored.
    Status enterTakeOvers(std::int64_t entryRowid, const std::array<std::optional<std::string>, kMaxLegs>& typed);

private:
    struct EntryKey {
        std::int64_t swId = 0;
        int event = 0, round = core::stage::Prelim, katCode = 0;
        core::SwimTime zeit = 0;
    };
    std::optional<EntryKey> entryKey(std::int64_t rowid);
    // Makes sure the row exists and returns the key fields to address it by.
    Status ensureRow(const EntryKey& key, int& katCodeOut);

    store::MeetStore& m_store;
};

// Writes "splits.txt" into `directory`: per lane 1..8 the pairs of middle lap times (hundredths)
// of 200 m and 400 m freestyle swims without status. Returns the file's path.
Outcome<std::string> writeLaneSplitFile(store::MeetStore& store, const std::string& directory);

} // namespace wavelo::meet
