// The heats ranking of every event of the synthetic meet (21,000 entries with random results:
// age-group assignment, ranks, totals, number of finals, fee levels and the qualification into the
// finals) against a bare read of all entry rows in the order of the index `Zeiten` in the same
// run. Target: ranking at most 3x the bare read. Before each ranking the rows are put back to
// "results entered, never ranked", so every run does the whole work.

#include "meet/SyntheticMeet.h"

#include "meet/RankedList.h"
#include "meet/Ranking.h"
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
    // Results entered, nothing ranked: no later rounds, no age groups, no ranks.
    void unrank() {
        auto& d = db();
        if (!d.exec("DELETE FROM meldung WHERE RecType <> 99 OR Lauf = -2") ||
            !d.exec("UPDATE meldung SET KatCode = 0, Rang = 0, DispRang = 0, IstZielRicht = 0, Reuegeld = 0") ||
            !d.exec("UPDATE kategorie SET Total = 0, FinalsEff = 0"))
            std::abort();
    }
};

Meet& meet() {
    static Meet m;
    return m;
}

int bareRead(store::Database& db) {
    sqlite3_stmt* sel = nullptr;
    sqlite3_prepare_v2(db.handle(),
                       "SELECT rowid, \"SW-ID\", Nummer, RecType, KatCode, SortCode, Zeit, Lauf, Bahn, Rang, MReuegeld "
                       "FROM meldung ORDER BY Nummer, KatCode, RecType, SortCode, Zeit",
                       -1, &sel, nullptr);
    int n = 0;
    long long sum = 0;
    while (sqlite3_step(sel) == SQLITE_ROW) {
        sum += sqlite3_column_int(sel, 6) + sqlite3_column_int(sel, 5);
        ++n;
    }
    sqlite3_finalize(sel);
    benchmark::DoNotOptimize(sum);
    return n;
}

void BM_BareReadZeitenOrder(benchmark::State& state) {
    Meet& m = meet();
    m.unrank();
    int rows = 0;
    for (auto _ : state)
        rows = bareRead(m.db());
    state.counters["rows"] = rows;
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_HeatsRankingAllEvents(benchmark::State& state) {
    Meet& m = meet();
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m.unrank();
        rows = bareRead(m.db());
        state.ResumeTiming();
        meet::Ranking ranking(*m.store);
        auto r = ranking.heatsRanking("");
        if (!r || !*r)
            std::abort();
    }
    state.counters["rows"] = rows;
    state.SetItemsProcessed(state.iterations() * rows);
}

// The floor of any first ranking: every heats row gets its age group and a rank, one prepared
// UPDATE per row by rowid in one transaction, nothing computed.
void BM_BareWriteOfRanks(benchmark::State& state) {
    Meet& m = meet();
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m.unrank();
        state.ResumeTiming();
        sqlite3* h = m.db().handle();
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* sel = nullptr;
        sqlite3_prepare_v2(h, "SELECT rowid FROM meldung ORDER BY Nummer, RecType, Lauf, Bahn", -1, &sel, nullptr);
        sqlite3_stmt* up = nullptr;
        sqlite3_prepare_v2(h,
                           "UPDATE meldung SET KatCode = 1, Rang = ?2, IstZielRicht = 0, DispRang = 0, Reuegeld = 0 "
                           "WHERE rowid = ?1",
                           -1, &up, nullptr);
        std::vector<sqlite3_int64> ids;
        while (sqlite3_step(sel) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(sel, 0));
        rows = 0;
        for (sqlite3_int64 id : ids) {
            sqlite3_bind_int64(up, 1, id);
            sqlite3_bind_int(up, 2, ++rows % 400);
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
    state.SetItemsProcessed(state.iterations() * rows);
}

// Ranking again after a session's results came in: a tenth of the timed rows get new times.
void BM_HeatsRerankAfterNewResults(benchmark::State& state) {
    Meet& m = meet();
    m.unrank();
    {
        meet::Ranking first(*m.store);
        if (!first.heatsRanking(""))
            std::abort();
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!m.db().exec("UPDATE meldung SET Zeit = Zeit + 10 * ((rowid + ?1) % 7) - 30 WHERE RecType = 99 AND Zeit > "
                         "1000 AND (rowid + ?1) % 10 = 0",
                         {{"", ++round}}))
            std::abort();
        state.ResumeTiming();
        meet::Ranking ranking(*m.store);
        auto r = ranking.heatsRanking("");
        if (!r || !*r)
            std::abort();
    }
}

// The ranked reading of every event, as a result list of the whole meet reads it.
void BM_RankedReadingAllEvents(benchmark::State& state) {
    Meet& m = meet();
    m.unrank();
    meet::Ranking ranking(*m.store);
    if (!ranking.heatsRanking(""))
        std::abort();
    auto events = m.db().select("SELECT Nummer FROM rennen ORDER BY Nummer");
    if (!events)
        std::abort();
    size_t delivered = 0;
    for (auto _ : state) {
        delivered = 0;
        for (const auto& e : events->rows) {
            auto groups = meet::rankedEvent(*m.store, static_cast<int>(e[0].toInt()));
            if (!groups)
                std::abort();
            for (const auto& g : *groups)
                delivered += g.rows.size();
        }
    }
    state.counters["rows"] = static_cast<double>(delivered);
}

} // namespace

BENCHMARK(BM_BareReadZeitenOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeatsRankingAllEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWriteOfRanks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeatsRerankAfterNewResults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RankedReadingAllEvents)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
