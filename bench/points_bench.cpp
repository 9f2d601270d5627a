// Points of the whole synthetic meet (21,000 entries with results) recomputed and stored with the
// meet's points table, against a bare update of the points column of the same rows in the same run:
// one prepared UPDATE per row by rowid in one transaction, nothing computed. Target: at most 2x.
// Before each recompute the stored points are cleared, so every run computes and writes every row.

#include "meet/SyntheticMeet.h"

#include "meet/Points.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace wavelo;

namespace {

struct Meet {
    QTemporaryDir dir;
    std::unique_ptr<store::MeetStore> store;
    Meet() {
        store = std::make_unique<store::MeetStore>(dir.path().toStdString());
        meet::SyntheticOptions o;
        o.results = true;
        if (!store->startUp() || !store->openMeet(-1) || !meet::fillSyntheticMeet(*store, o).ok())
            std::abort();
    }
    store::Database& db() { return *store->meet().dbMeeting(); }
    void clearPoints() {
        if (!db().exec("UPDATE meldung SET Punkte = NULL"))
            std::abort();
    }
};

Meet& meet() {
    static Meet m;
    return m;
}

void BM_RecomputeAllPoints(benchmark::State& state) {
    Meet& m = meet();
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m.clearPoints();
        state.ResumeTiming();
        meet::Points points(*m.store);
        auto n = points.recompute();
        if (!n)
            std::abort();
        written = *n;
    }
    state.counters["rows"] = written;
}

void BM_BarePointsUpdate(benchmark::State& state) {
    Meet& m = meet();
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m.clearPoints();
        state.ResumeTiming();
        sqlite3* h = m.db().handle();
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* sel = nullptr;
        sqlite3_prepare_v2(h, "SELECT rowid FROM meldung", -1, &sel, nullptr);
        sqlite3_stmt* up = nullptr;
        sqlite3_prepare_v2(h, "UPDATE meldung SET Punkte = ?2 WHERE rowid = ?1", -1, &up, nullptr);
        std::vector<sqlite3_int64> ids;
        while (sqlite3_step(sel) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(sel, 0));
        rows = 0;
        for (sqlite3_int64 id : ids) {
            sqlite3_bind_int64(up, 1, id);
            sqlite3_bind_int(up, 2, ++rows % 1000);
            if (sqlite3_step(up) != SQLITE_DONE)
                std::abort();
            sqlite3_reset(up);
        }
        sqlite3_finalize(sel);
        sqlite3_finalize(up);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        m.db().touch();
    }
    state.counters["rows"] = rows;
}

} // namespace

BENCHMARK(BM_RecomputeAllPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePointsUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
