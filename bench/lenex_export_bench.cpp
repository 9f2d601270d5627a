// Lenex 3.0 export of the synthetic meet with results (20,000 individual and 1,000 relay entries)
// next to pugixml serialising the very same document tree, in the same run. Target: ≤ 5×.
#include "exchange/LenexExport.h"
#include "meet/SyntheticMeet.h"
#include "store/lifecycle/MeetStore.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QTemporaryDir>

#include <sstream>

using namespace wavelo;

namespace {

struct Meet {
    QTemporaryDir dir;
    std::unique_ptr<store::MeetStore> store;
    std::string exported;
    Meet() {
        store = std::make_unique<store::MeetStore>(dir.path().toStdString());
        if (!store->startUp() || !store->openMeet(-1))
            return;
        meet::SyntheticOptions o;
        o.results = true;
        if (!meet::fillSyntheticMeet(*store, o))
            store.reset();
    }
};

Meet& meet() {
    static Meet m;
    return m;
}

// The export measured: results as plain Lenex 3.0.
exchange::LenexExportOptions resultsExport() {
    exchange::LenexExportOptions o;
    o.kind = exchange::LenexExportKind::Results;
    o.zip = false;
    return o;
}

void BM_ExportLenex3(benchmark::State& state) {
    Meet& m = meet();
    if (!m.store) {
        state.SkipWithError("no synthetic meet");
        return;
    }
    const exchange::LenexExportOptions o = resultsExport();
    const std::string path = (m.dir.path() + "/export.lef").toStdString();
    for (auto _ : state) {
        auto r = exchange::exportLenex(*m.store, o, path);
        if (!r) {
            state.SkipWithError(r.error().message.c_str());
            return;
        }
        state.counters["results"] = r->results;
        state.counters["entries"] = r->entries;
    }
}

// The same document: our output parsed once, then serialised by pugixml to a file each round.
void BM_PugixmlSerialise(benchmark::State& state) {
    Meet& m = meet();
    if (!m.store) {
        state.SkipWithError("no synthetic meet");
        return;
    }
    const exchange::LenexExportOptions o = resultsExport();
    const std::string path = (m.dir.path() + "/peer.lef").toStdString();
    auto r = exchange::exportLenex(*m.store, o, path);
    pugi::xml_document doc;
    if (!r || !doc.load_file(r->path.c_str())) {
        state.SkipWithError("no document");
        return;
    }
    for (auto _ : state) {
        bool ok = doc.save_file(path.c_str(), "  ");
        benchmark::DoNotOptimize(ok);
    }
}

// The floor under any export from the store: the rows it needs, read once, nothing built.
void BM_BareReadFloor(benchmark::State& state) {
    Meet& m = meet();
    if (!m.store) {
        state.SkipWithError("no synthetic meet");
        return;
    }
    store::Database& db = *m.store->meet().dbMeeting();
    for (auto _ : state) {
        std::size_t n = 0;
        for (const char* sql : {"SELECT * FROM schwimmer", "SELECT * FROM meldung", "SELECT * FROM resultate"})
            if (auto r = db.select(sql))
                n += r->rows.size();
        benchmark::DoNotOptimize(n);
    }
}

} // namespace

BENCHMARK(BM_BareReadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlSerialise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportLenex3)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
