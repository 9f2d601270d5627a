#pragma once
// What the Colorado System 5 / 4000a panel does with the open meet: the event upload built from the
// meet's events, and a race read from the system taken into a heat of the results (the status byte
// 255 disqualifies, each split time goes to the split its number stands for, the last one is the
// lane's time).

#include "chron/ColoradoS5Clock.h"
#include "core/Outcome.h"
#include "meet/Results.h"

#include <functional>
#include <string>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::timing {

// The upload for event sequence `sequence` (1..8) named `name`: the pool settings of the meet, the
// name records (genders, age groups, strokes) and one record per event in event order.
chron::TClockColoradoS5::Upload coloradoUpload(store::MeetStore& store, int sequence, const std::string& name);

struct RaceTaken {
    int lanes = 0;        // lanes written
    bool refused = false; // the operator kept the times the heat had
};
// Writes `race` into `heat`. When an entry of the heat already has a valid time, `askOverride`
// is asked ("Override existing times with data of " and the race's date and time); No keeps
// everything. All lanes are written in one transaction.
Outcome<RaceTaken> takeRace(store::MeetStore& store, const meet::HeatRef& heat,
                            const chron::colorado::RaceResults& race,
                            const std::function<bool(const std::string&)>& askOverride);

} // namespace wavelo::timing
