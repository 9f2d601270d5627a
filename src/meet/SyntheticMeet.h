#pragma once
// A large, deterministic meet for benchmarks and the demonstration: swimmers, clubs, periods, events with age groups,
// individual and relay entries, and optionally results. Written straight into an open meet with
// SQL in one transaction, so filling it costs far less than the work being measured.

#include "core/Outcome.h"

#include <cstdint>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::meet {

struct SyntheticOptions {
    int swimmers = 6000;
    int clubs = 300;
    int events = 60; // of which every tenth is a relay event
    int periods = 4;
    int entries = 20000; // individual entries
    int relayEntries = 1000;
    int lanes = 10;             // lanes 1..lanes, order by the rules
    bool results = false;       // random result times (`Zeit`) plus a few DQ/DNS statuses
    double untimedShare = 0.05; // share of entries without an entry time
    std::uint32_t seed = 20240601;
};

// Fills an open meet that holds no events, swimmers or entries yet; its sessions and events are on
// the meet's date (today when the main data have none). Event k (1..events) is RN-ID k
// with one open age group (code 1); events with k % 5 == 0 carry `Finals` 1..4 in turn and have
// `CheckFinal` set. Swimmer ids run 1..swimmers, relay teams follow. Nothing is written on failure.
Status fillSyntheticMeet(store::MeetStore& store, const SyntheticOptions& options = {});

// Whether event k of the synthetic meet is a relay event.
constexpr bool isSyntheticRelayEvent(int k) { return k % 10 == 0; }

} // namespace wavelo::meet
