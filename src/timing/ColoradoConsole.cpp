/*
 * Builds the Colorado System 5 event upload from the open meet, and writes a race read from that
 * system into a heat's results. coloradoUpload walks the events in event order. It collects each
 * distinct age text into a name list and points each event at its position in that list. takeRace
 * first asks before touching a heat that already holds a valid time. It then saves, in one
 * transaction, each race lane that has an entry: its time, a disqualification, and its split times
 * mapped through splitIndex.
 */
#include "timing/ColoradoConsole.h"

#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "meet/Splits.h"
#include "meet/TRennTable.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"
#include "timing/TimingRules.h"

#include <algorithm>

namespace wavelo::timing {

using namespace chron::colorado;

chron::TClockColoradoS5::Upload coloradoUpload(store::MeetStore& store, int sequence, const std::string& name) {
    chron::TClockColoradoS5::Upload u;
    u.sequence = sequence;
    u.sequenceName = name;
    const auto& md = store.mainData();
    const int pool = md.poolIndex(); // 0: 25 m, 1: 50 m, 2: 25 yd
    u.pool.lanes = md.lastLane() - md.firstLane() + 1;
    u.pool.fiftyMetrePool = pool == 1;
    u.pool.metricPool = pool != 2;
    // Splits per length only when the split length equals the pool length, that is 50 m splits in
    // a 50 m pool or 25 m splits in a 25 m pool; a yard pool never gets them.
    u.pool.splitsPerLength = (pool == 1 && md.splitLength() == 50) || (pool == 0 && md.splitLength() == 25);

    store::Database& db = *store.meet().dbMeeting();
    meet::TRennTable events(db, store.base().dbStamm());
    // Index 0 is always the 0–99 text, and other age texts follow in the order events first show
    // them, so an all-ages event gets agePosition 0.
    std::vector<std::string> ages{core::ageRangeText(0, 99, false)};
    std::vector<EventDef> defs;
    events.select("", true, true);
    while (events.next()) {
        const std::string age = events.eventAgeText(false);
        auto at = std::find(ages.begin(), ages.end(), age);
        if (at == ages.end())
            at = ages.insert(ages.end(), age);
        EventDef e;
        e.number = events.number();
        e.distance = events.totalDistance();
        e.gender = events.gender();
        auto row = db.select("SELECT DiszipID FROM rennen WHERE Nummer = ?1", {{"", store::Value(e.number)}});
        // Without a rennen row for the number the discipline is 0, and a negative stroke code
        // becomes 0.
        const int disc =
            row && !row->rows.empty() && !row->rows[0].empty() ? static_cast<int>(row->rows[0][0].toInt()) : 0;
        e.stroke = std::max(0, store::disciplineCodes(store.base().dbStamm(), disc).stroke);
        e.relay = events.legs() > 1;
        e.agePosition = static_cast<int>(at - ages.begin());
        defs.push_back(e);
    }
    std::vector<std::string> strokes;
    for (int s = 0; s < core::kStrokeCount; ++s)
        strokes.push_back(core::strokeName(s));
    u.names =
        nameRecords({core::genderName(0), core::genderName(1), core::genderName(2)}, core::text("S19"), ages, strokes);
    u.events = std::move(defs);
    return u;
}

Outcome<RaceTaken> takeRace(store::MeetStore& store, const meet::HeatRef& heat, const RaceResults& race,
                            const std::function<bool(const std::string&)>& askOverride) {
    RaceTaken out;
    meet::Results results(store);
    const auto rows = results.laneRows(heat);
    // Only entry rows (rowid not 0) with a valid time make the heat count as timed; when
    // askOverride is empty the heat is written without asking.
    const bool timed = std::any_of(rows.begin(), rows.end(),
                                   [](const auto& r) { return r.rowid != 0 && meet::isValidResult(r.zeit); });
    if (timed && askOverride && !askOverride("Override existing times with data of " + race.header.text())) {
        out.refused = true;
        return out;
    }
    meet::Splits splits(store);
    const int n = splits.positions(heat.event);
    const int splitLength = store.mainData().splitLength();
    store::Transaction tx(*store.meet().dbMeeting());
    if (!tx.status())
        return tx.status().error();
    for (const auto& lane : race.lanes) {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.lane == lane.lane; });
        // Race lanes that have no row or no entry in the heat are skipped and not counted in
        // lanes.
        if (row == rows.end() || row->rowid == 0)
            continue;
        // Starts from what the row holds, so a lane without a finish split keeps its time.
        meet::LaneResult lr{row->lane, row->zeit, row->sortCode, meet::judgePlace(row->zeit), row->mReuegeld};
        if (lane.disqualified)
            lr.sortCode = 2;
        std::array<core::SwimTime, meet::kMaxSplits> values{};
        if (auto d = splits.findForEntry(row->rowid, false))
            values = d->splits;
        bool any = false;
        for (int k = 1; k <= static_cast<int>(lane.splits.size()); ++k) {
            const core::SwimTime t = lane.splits[static_cast<size_t>(k - 1)];
            // splitIndex turns the race's split number k into a stored position; positions outside
            // 1..kMaxSplits and empty times are dropped, and position n is the finish, which
            // replaces the time and clears the judge place.
            const int s = splitIndex(k, n, splitLength);
            if (s < 1 || s > meet::kMaxSplits || !core::hasTime(t))
                continue;
            values[static_cast<size_t>(s - 1)] = t;
            any = true;
            if (s == n) {
                lr.time = t;
                lr.judge = 0;
            }
        }
        // The lane is saved even when no split landed, so a disqualification alone still reaches
        // the results.
        if (Status s = results.saveLanes(heat, {lr}); !s)
            return s.error();
        if (any) {
            // The stored finish split mirrors the lane's time, which is the earlier time when the
            // race had no finish split.
            if (n >= 1)
                values[static_cast<size_t>(n - 1)] = lr.time;
            if (Status s = splits.saveSplits(row->rowid, values); !s)
                return s.error();
        }
        ++out.lanes;
    }
    // An error returned inside the loop leaves the transaction uncommitted.
    if (Status s = tx.commit(); !s)
        return s.error();
    return out;
}

} // namespace wavelo::timing
