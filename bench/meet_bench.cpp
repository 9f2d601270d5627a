// Meet-day operations on the "Masters Worlds" synthetic meet (6,000 swimmers, 300 clubs, 60
// events, 20,000 individual and 1,000 relay entries, 10 lanes, 50 m), each next to the bare
// SQLite work underneath it, in the same run:
//   open meet          vs reading every row of the meet's main tables
//   enter all results  vs one UPDATE of Zeit per row in one transaction
//   build finals       vs inserting the same number of rows in one transaction
// and what a spectator waits for on meet day: one heat of 10 lanes saved, its event ranked and its
// live page rewritten (from the save to the last file renamed).
#include "meet/Finals.h"
#include "meet/Ranking.h"
#include "meet/Results.h"
#include "meet/Seeding.h"
#include "meet/SyntheticMeet.h"
#include "reports/live/LiveSite.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <random>

using namespace wavelo;

namespace {

struct Meet {
    QTemporaryDir dir;
    std::unique_ptr<store::MeetStore> store;
    std::string meetFile;
    Meet() {
        store = std::make_unique<store::MeetStore>(dir.path().toStdString());
        if (!store->startUp() || !store->openMeet(-1) || !meet::fillSyntheticMeet(*store, {}).ok())
            std::abort();
        meet::Seeding seed(*store);
        if (!seed.run("1-60", {}).ok())
            std::abort();
        meetFile = store->meet().dbMeeting()->filePath();
    }
};

Meet& meetOnce() {
    static Meet m;
    return m;
}

// Heats of every event with a time per lane around the entry time.
struct HeatResults {
    meet::HeatRef heat;
    std::vector<meet::LaneResult> lanes;
};

std::vector<HeatResults> plannedResults(store::MeetStore& s) {
    std::vector<HeatResults> out;
    meet::Results results(s);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pace(0.96, 1.05);
    for (int event = 1; event <= 60; ++event)
        for (int heat : results.heats(event, 99)) {
            HeatResults h{{event, 99, heat, 0}, {}};
            for (const auto& lane : results.laneRows(h.heat)) {
                if (lane.rowid == 0)
                    continue;
                const std::int32_t base = lane.entryTime > 10 ? core::toHundredths(lane.entryTime) : 9000;
                const auto t = static_cast<std::int32_t>(base * pace(rng));
                h.lanes.push_back(
                    {lane.lane, core::makeTime(t / 6000, (t % 6000) / 100, (t % 100) / 10, t % 10), 0, 0, 0});
            }
            out.push_back(std::move(h));
        }
    return out;
}

void BM_OpenMeet(benchmark::State& state) {
    Meet& m = meetOnce();
    const std::string dataDir = m.dir.path().toStdString();
    m.store->closeMeet();
    for (auto _ : state) {
        store::MeetStore s(dataDir);
        if (!s.startUp() || !s.openMeet(1)) {
            state.SkipWithError("open failed");
            return;
        }
        s.closeMeet();
    }
    if (!m.store->openMeet(1))
        std::abort();
}

void BM_BareOpenRead(benchmark::State& state) {
    Meet& m = meetOnce();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(m.meetFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        std::int64_t n = 0;
        for (const char* sql : {"SELECT * FROM rennen", "SELECT * FROM kategorie", "SELECT * FROM schwimmer",
                                "SELECT * FROM meldung", "SELECT * FROM resultate"}) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                n += sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        benchmark::DoNotOptimize(n);
    }
}

void BM_EnterAllResults(benchmark::State& state) {
    Meet& m = meetOnce();
    const auto planned = plannedResults(*m.store);
    meet::Results results(*m.store);
    for (auto _ : state) {
        for (const auto& h : planned)
            if (!results.saveLanes(h.heat, h.lanes)) {
                state.SkipWithError("save failed");
                return;
            }
    }
    state.counters["heats"] = static_cast<double>(planned.size());
}

// The result screen stores each heat as it is left, so the floor commits per heat as well.
void BM_BareResultUpdate(benchmark::State& state) {
    Meet& m = meetOnce();
    store::Database& db = *m.store->meet().dbMeeting();
    auto rows = db.select("SELECT rowid, IFNULL(RiZeit, 0), Nummer * 1000 + Lauf FROM meldung WHERE RecType = 99 AND "
                          "Lauf > 0 ORDER BY Nummer, Lauf");
    for (auto _ : state) {
        std::int64_t heat = -1;
        std::unique_ptr<store::Transaction> tx;
        for (const auto& r : rows->rows) {
            if (r[2].toInt() != heat) {
                if (tx)
                    (void)tx->commit();
                tx = std::make_unique<store::Transaction>(db);
                heat = r[2].toInt();
            }
            (void)db.exec("UPDATE meldung SET Zeit = ?1, SortCode = 0 WHERE rowid = ?2",
                          {{"", store::Value(r[1].toInt() + 10000)}, {"", r[0]}});
        }
        if (tx)
            (void)tx->commit();
    }
}

void BM_BuildFinals(benchmark::State& state) {
    Meet& m = meetOnce();
    for (const auto& h : plannedResults(*m.store))
        (void)meet::Results(*m.store).saveLanes(h.heat, h.lanes);
    meet::Ranking ranking(*m.store);
    if (!ranking.heatsRanking("1-60")) {
        state.SkipWithError("ranking failed");
        return;
    }
    auto groups = m.store->meet().dbMeeting()->select(
        "SELECT r.Nummer, k.Code, k.Finals FROM kategorie k JOIN rennen r ON r.\"RN-ID\" = k.\"RN-ID\" WHERE k.Finals > 0");
    std::vector<meet::NextRoundGroup> all;
    for (const auto& g : groups->rows)
        all.push_back({static_cast<int>(g[0].toInt()), static_cast<int>(g[1].toInt()), false});
    // The whole meet's finals in one transaction.
    for (auto _ : state) {
        if (!meet::rebuildNextRounds(*m.store, all)) {
            state.SkipWithError("finals failed");
            return;
        }
    }
    state.counters["rows"] = static_cast<double>(
        m.store->meet().dbMeeting()->select("SELECT COUNT(*) FROM meldung WHERE RecType <> 99")->rows[0][0].toInt());
}

// The same number of rows per age group, all in one transaction, as the finals are built.
void BM_BareFinalsInsert(benchmark::State& state) {
    Meet& m = meetOnce();
    store::Database& db = *m.store->meet().dbMeeting();
    auto groups = db.select("SELECT r.Nummer, k.Code, (SELECT COUNT(*) FROM meldung x WHERE x.Nummer = r.Nummer AND "
                            "x.KatCode = k.Code AND x.RecType <> 99) FROM kategorie k JOIN rennen r ON "
                            "r.\"RN-ID\" = k.\"RN-ID\" WHERE k.Finals > 0");
    for (auto _ : state) {
        store::Transaction tx(db);
        for (const auto& g : groups->rows) {
            (void)db.exec("DELETE FROM meldung WHERE Nummer = 32000");
            for (std::int64_t i = 0; i < g[2].toInt(); ++i)
                (void)db.exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, Bahn, RiZeit) "
                              "VALUES (?1, 32000, 10, 1, 1, ?2, 700000)",
                              {{"", store::Value(1000000 + i)}, {"", store::Value(i % 10)}});
        }
        (void)tx.commit();
        (void)db.exec("DELETE FROM meldung WHERE Nummer = 32000");
    }
}

// The live site is published once for the whole meet first; each iteration then saves one heat
// with times that differ from the last ones (so the pages really change), ranks the event and
// publishes again.
void BM_HeatToLivePage(benchmark::State& state) {
    Meet& m = meetOnce();
    const auto planned = plannedResults(*m.store);
    meet::Results results(*m.store);
    for (const auto& h : planned)
        (void)results.saveLanes(h.heat, h.lanes);
    meet::Ranking ranking(*m.store);
    if (!ranking.heatsRanking("1-60")) {
        state.SkipWithError("ranking failed");
        return;
    }
    QTemporaryDir site;
    reports::LiveSite live(*m.store, {site.path().toStdString(), 30});
    if (!live.publish()) {
        state.SkipWithError("first publish failed");
        return;
    }
    // A full heat in the middle of the meet.
    const HeatResults* heat = nullptr;
    for (const auto& h : planned)
        if (h.heat.event >= 30 && h.lanes.size() == 10) {
            heat = &h;
            break;
        }
    if (!heat) {
        state.SkipWithError("no full heat");
        return;
    }
    const std::string event = std::to_string(heat->heat.event);
    std::int64_t written = 0;
    int round = 0;
    for (auto _ : state) {
        auto lanes = heat->lanes;
        ++round;
        for (auto& l : lanes)
            l.time =
                core::fromHundredths(core::toHundredths(l.time) + round % 2); // a hundredth slower every other time
        if (!results.saveLanes(heat->heat, lanes) || !ranking.heatsRanking(event)) {
            state.SkipWithError("save or ranking failed");
            return;
        }
        auto r = live.publish();
        if (!r) {
            state.SkipWithError("publish failed");
            return;
        }
        written += static_cast<std::int64_t>(r->written.size());
    }
    state.counters["files"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_OpenMeet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareOpenRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterAllResults)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BareResultUpdate)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BuildFinals)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareFinalsInsert)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_HeatToLivePage)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
