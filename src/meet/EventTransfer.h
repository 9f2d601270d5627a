#pragma once
// Taking chosen events from another copy of the same meet (a backup made on the second results
// computer): the entries' heats and lanes, results and statuses, and the split, relay and comment
// rows. Rows are matched by swimmer, event, round and age group; a row of a swimmer this meet does
// not know is left out and counted. Everything happens in one transaction.

#include "core/Outcome.h"

#include <set>
#include <string>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::meet {

struct EventTransferReport {
    int updated = 0;       // entry rows taken over
    int added = 0;         // entry rows the meet did not have
    int details = 0;       // split / relay / comment rows taken over
    int unknown = 0;       // rows of swimmers this meet does not have, left out
    int missingEvents = 0; // chosen events the other copy does not hold
};

// The event numbers another copy of the meet holds (`meetDirectory` holds its database file),
// read without writing to it.
Outcome<std::set<int>> eventNumbersOf(const std::string& meetDirectory);

// `otherDatabase` is a meet database file of this program (its integrity checked by the caller).
Outcome<EventTransferReport> takeEventsFrom(store::MeetStore& store, const std::string& otherDatabase,
                                            const std::set<int>& events);

} // namespace wavelo::meet
