// Seeding every event of the synthetic meet against a bare SQL update of `Lauf`/`Bahn` of the
// same rows in one transaction (target: seeding at most 3x the bare update), and the time
// schedule of all periods.

#include "meet/SyntheticMeet.h"

#include "meet/Schedule.h"
#include "meet/Seeding.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>

using namespace wavelo;

namespace {

struct Meet {
    QTemporaryDir dir;
    std::unique_ptr<store::MeetStore> store;
    Meet() {
        store = std::make_unique<store::MeetStore>(dir.path().toStdString());
        if (!store->startUp() || !store->openMeet(-1) || !meet::fillSyntheticMeet(*store).ok())
            std::abort();
    }
    store::Database& db() { return *store->meet().dbMeeting(); }
};

// Every heat-round row gets a heat and lane computed from its position, one UPDATE per row.
void bareUpdate(store::Database& db) {
    sqlite3* h = db.handle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(h, "SELECT \"SW-ID\", Nummer FROM meldung WHERE RecType = 99 ORDER BY Nummer, RiZeit", -1, &sel,
                       nullptr);
    sqlite3_stmt* up = nullptr;
    sqlite3_prepare_v2(h,
                       "UPDATE meldung SET Lauf = ?1, Bahn = ?2 WHERE \"SW-ID\" = ?3 AND Nummer = ?4 AND RecType = 99",
                       -1, &up, nullptr);
    int i = 0;
    while (sqlite3_step(sel) == SQLITE_ROW) {
        sqlite3_bind_int(up, 1, i / 10 + 1);
        sqlite3_bind_int(up, 2, i % 10 + 1);
        sqlite3_bind_int(up, 3, sqlite3_column_int(sel, 0));
        sqlite3_bind_int(up, 4, sqlite3_column_int(sel, 1));
        if (sqlite3_step(up) != SQLITE_DONE)
            std::abort();
        sqlite3_reset(up);
        ++i;
    }
    sqlite3_finalize(sel);
    sqlite3_finalize(up);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    db.touch();
}

void BM_BareLaneUpdate(benchmark::State& state) {
    Meet m;
    for (auto _ : state)
        bareUpdate(m.db());
}

// All 60 events, every mode-0 rule included (circle seeding of the events with finals), one
// transaction.
void BM_SeedAllEvents(benchmark::State& state) {
    Meet m;
    meet::Seeding calc(*m.store);
    std::int64_t entries = 0;
    for (auto _ : state) {
        auto r = calc.run("1-60", {});
        if (!r)
            std::abort();
        entries = r->entries;
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void BM_ScheduleAllPeriods(benchmark::State& state) {
    Meet m;
    meet::Seeding calc(*m.store);
    if (!calc.run("1-60", {}))
        std::abort();
    meet::ScheduleOptions o;
    o.periods = "1 2 3 4";
    o.setEventStart = true;
    for (auto _ : state) {
        auto r = meet::computeSchedule(*m.store, o);
        if (!r || r->empty())
            std::abort();
    }
}

} // namespace

BENCHMARK(BM_BareLaneUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeedAllEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScheduleAllPeriods)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
