// Lenex 3.0 entries import of a synthetic 20,000-entry meet next to pugixml parsing the same
// bytes in the same run. Target: the import within 15 times the bare parse.
#include "exchange/Lenex.h"
#include "exchange/LenexImport.h"
#include "store/lifecycle/MeetStore.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QTemporaryDir>

#include <string>

using namespace wavelo;

namespace {

// 40 events, 100 clubs of 20 athletes, each athlete entered in 10 events: 20,000 entries.
const std::string& syntheticEntries() {
    static const std::string text = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LENEX version=\"3.0\">\n <MEETS>\n"
                        "  <MEET name=\"Synthetic\" city=\"Town\" course=\"LCM\" nation=\"GER\">\n"
                        "   <AGEDATE value=\"2025-12-31\" type=\"YEAR\" />\n   <SESSIONS>\n";
        const char* strokes[] = {"FREE", "BACK", "BREAST", "FLY", "MEDLEY"};
        const int dists[] = {50, 100, 200, 400};
        for (int session = 1; session <= 4; ++session) {
            s += "    <SESSION number=\"" + std::to_string(session) + "\" date=\"2025-12-1" + std::to_string(session) +
                 "\">\n     <EVENTS>\n";
            for (int k = 0; k < 10; ++k) {
                int n = (session - 1) * 10 + k + 1;
                s += "      <EVENT eventid=\"" + std::to_string(100 + n) + "\" number=\"" + std::to_string(n) +
                     "\" gender=\"" + (n % 2 ? "F" : "M") + "\" round=\"TIM\"><SWIMSTYLE distance=\"" +
                     std::to_string(dists[n % 4]) + "\" stroke=\"" + strokes[n % 5] + "\" relaycount=\"1\" /></EVENT>\n";
            }
            s += "     </EVENTS>\n    </SESSION>\n";
        }
        s += "   </SESSIONS>\n   <CLUBS>\n";
        int athlete = 0;
        for (int c = 1; c <= 100; ++c) {
            s += "    <CLUB name=\"Club " + std::to_string(c) + "\" code=\"C" + std::to_string(c) +
                 "\" nation=\"GER\">\n     <ATHLETES>\n";
            for (int a = 0; a < 20; ++a) {
                ++athlete;
                bool female = athlete % 2;
                s += "      <ATHLETE athleteid=\"" + std::to_string(athlete) + "\" lastname=\"Name" +
                     std::to_string(athlete) + "\" firstname=\"First" + std::to_string(a) + "\" gender=\"" +
                     (female ? "F" : "M") + "\" birthdate=\"20" + std::to_string(10 + a % 5) + "-05-01\">\n       <ENTRIES>\n";
                for (int e = 0; e < 10; ++e) {
                    int n = 2 * e + (female ? 1 : 2) + (athlete % 2 ? 0 : 0) + (a % 2) * 20;
                    if (n > 40) n -= 40;
                    s += "        <ENTRY eventid=\"" + std::to_string(100 + n) + "\" entrytime=\"00:01:" +
                         std::to_string(10 + e) + "." + std::to_string(10 + a) + "\" />\n";
                }
                s += "       </ENTRIES>\n      </ATHLETE>\n";
            }
            s += "     </ATHLETES>\n    </CLUB>\n";
        }
        s += "   </CLUBS>\n  </MEET>\n </MEETS>\n</LENEX>\n";
        return s;
    }();
    return text;
}

void BM_PugixmlParse(benchmark::State& state) {
    const std::string& bytes = syntheticEntries();
    for (auto _ : state) {
        pugi::xml_document doc;
        auto r = doc.load_buffer(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(r.status);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Reading the document into the element tree, without the tables.
void BM_LenexLoad(benchmark::State& state) {
    const std::string& bytes = syntheticEntries();
    for (auto _ : state) {
        exchange::TLenex doc;
        doc.loadFromBytes(bytes, "synthetic.lef");
        benchmark::DoNotOptimize(doc.root());
    }
}

void BM_LenexImport(benchmark::State& state) {
    const std::string& bytes = syntheticEntries();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        store::TMeetStore store(dir.path().toStdString());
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
        exchange::TLenexImport imp(store);
        auto r = imp.run(doc, o);
        if (!r || r->entriesNew != 20000) {
            state.SkipWithError(r ? "wrong entry count" : r.error().message.c_str());
            return;
        }
        state.PauseTiming();
        store.closeMeet();
        state.ResumeTiming();
    }
}

// The floor under any import into the store: the same 2,000 swimmers and 20,000 entry rows
// written with bare prepared inserts in one transaction, nothing looked up or checked.
void BM_BareInsertFloor(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        store::TMeetStore store(dir.path().toStdString());
        if (!store.startUp() || !store.openMeet(-1)) {
            state.SkipWithError("no meet");
            return;
        }
        store::Database& db = *store.meet().dbMeeting();
        state.ResumeTiming();
        store::Transaction tx(db);
        for (int a = 1; a <= 2000; ++a) {
            db.exec("INSERT INTO schwimmer (\"SW-ID\", Name, Vorname, Geschlecht, Birthdate, KlubAbk, IstStaffel) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0)",
                    {{"", store::Value(a)}, {"", store::Value("Name" + std::to_string(a))},
                     {"", store::Value("First" + std::to_string(a % 20))}, {"", store::Value(a % 2)},
                     {"", store::Value("2012-05-01")}, {"", store::Value("C" + std::to_string(1 + a / 20))}});
            for (int e = 0; e < 10; ++e)
                db.exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, RiZeit) VALUES (?1, ?2, 99, 0, ?3)",
                        {{"", store::Value(a)}, {"", store::Value(1 + (a + 2 * e) % 40)}, {"", store::Value(700000 + e)}});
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
