// Lenex 3.0 entries import of the synthetic "Masters Worlds" meet next to pugixml parsing the same
// bytes and to bare SQLite inserts of as many rows, in the same run. Target: 15 times the parse.
#include "exchange/Lenex.h"
#include "exchange/LenexExport.h"
#include "exchange/LenexImport.h"
#include "meet/SyntheticMeet.h"
#include "store/lifecycle/MeetStore.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

#include <string>

using namespace wavelo;

namespace {

// The "Masters Worlds" workload as a club's entries file: the synthetic meet (6,000 swimmers in
// 300 clubs, 60 events, 20,000 individual and 1,000 relay entries) written by the exporter.
struct EntriesFile {
    std::string bytes;
    int athletes = 0, relays = 0, entries = 0;
};

const EntriesFile& syntheticEntries() {
    static const EntriesFile file = [] {
        EntriesFile f;
        QTemporaryDir dir;
        store::MeetStore store(dir.path().toStdString());
        if (!store.startUp() || !store.openMeet(-1) || !meet::fillSyntheticMeet(store, {}))
            std::abort();
        exchange::LenexExportOptions o;
        o.kind = exchange::LenexExportKind::Entries;
        o.zip = false;
        auto r = exchange::exportLenex(store, o, (dir.path() + "/entries.lef").toStdString());
        if (!r)
            std::abort();
        QFile in(QString::fromStdString(r->path));
        if (!in.open(QIODevice::ReadOnly))
            std::abort();
        f.bytes = in.readAll().toStdString();
        f.athletes = r->persons;
        f.relays = r->relays;
        f.entries = r->entries;
        store.closeMeet();
        return f;
    }();
    return file;
}

void BM_PugixmlParse(benchmark::State& state) {
    const std::string& bytes = syntheticEntries().bytes;
    for (auto _ : state) {
        pugi::xml_document doc;
        auto r = doc.load_buffer(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(r.status);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Reading the document into the element tree, without the tables.
void BM_LenexLoad(benchmark::State& state) {
    const std::string& bytes = syntheticEntries().bytes;
    for (auto _ : state) {
        exchange::TLenex doc;
        doc.loadFromBytes(bytes, "synthetic.lef");
        benchmark::DoNotOptimize(doc.root());
    }
}

void BM_LenexImport(benchmark::State& state) {
    const EntriesFile& file = syntheticEntries();
    const std::string& bytes = file.bytes;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        store::MeetStore store(dir.path().toStdString());
        if (!store.startUp() || !store.openMeet(-1)) {
            state.SkipWithError("no meet");
            return;
        }
        state.ResumeTiming();
        exchange::TLenex doc;
        doc.loadFromBytes(bytes, "synthetic.lef");
        doc.selectCompetition(0);
        exchange::LenexImportOptions o;
        o.createEvents = true;
        exchange::LenexImport imp(store);
        auto r = imp.run(doc, o);
        if (!r || r->entriesNew != file.entries) {
            state.SkipWithError(r ? "wrong entry count" : r.error().message.c_str());
            return;
        }
        state.PauseTiming();
        store.closeMeet();
        state.ResumeTiming();
    }
}

// The floor under any import into the store: as many swimmers and entry rows as the file holds,
// written with bare prepared inserts in one transaction, nothing looked up or checked.
void BM_BareInsertFloor(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        store::MeetStore store(dir.path().toStdString());
        if (!store.startUp() || !store.openMeet(-1)) {
            state.SkipWithError("no meet");
            return;
        }
        store::Database& db = *store.meet().dbMeeting();
        state.ResumeTiming();
        store::Transaction tx(db);
        const EntriesFile& file = syntheticEntries();
        const int swimmers = file.athletes + file.relays,
                  perSwimmer = std::max(1, file.entries / std::max(1, swimmers));
        for (int a = 1; a <= swimmers; ++a) {
            db.exec("INSERT INTO schwimmer (\"SW-ID\", Name, Vorname, Geschlecht, Birthdate, KlubAbk, IstStaffel) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0)",
                    {{"", store::Value(a)},
                     {"", store::Value("Name" + std::to_string(a))},
                     {"", store::Value("First" + std::to_string(a % 20))},
                     {"", store::Value(a % 2)},
                     {"", store::Value("2012-05-01")},
                     {"", store::Value("C" + std::to_string(1 + a / 20))}});
            for (int e = 0; e < perSwimmer + (a <= file.entries % swimmers ? 1 : 0); ++e)
                db.exec(
                    "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, RiZeit) VALUES (?1, ?2, 99, 0, ?3)",
                    {{"", store::Value(a)}, {"", store::Value(1 + (a + 2 * e) % 60)}, {"", store::Value(700000 + e)}});
        }
        (void)tx.commit();
        state.PauseTiming();
        store.closeMeet();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_BareInsertFloor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LenexLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LenexImport)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
