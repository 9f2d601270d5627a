// A federation's large entry list into the meet: a DSV format 4 club entry list of about 40 MB
// (1,900 clubs, 380,000 swimmers, 1.9 million entries). Memory is the point: the run reports the
// process's peak RSS next to the file's size (target: under four times the file); the time is shown
// for scale. The events come first from a definitions list, outside the timing.
#include "exchange/DsvImport.h"
#include "exchange/DsvReader.h"
#include "store/lifecycle/MeetStore.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace wavelo;

namespace {

constexpr const char* kStrokes = "FRBSL";

double peakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// Distance of event k's stroke and place (0..2): the medley from 100 m, the others from 50 m.
int distance(int stroke, int k) { return (stroke == 4 ? 100 : 50) << k; }

// Events 1..30 individual (15 men's, then 15 women's), 31..33 medley relays M, W, X.
std::string definitions() {
    std::string s = "FORMAT:Wettkampfdefinitionsliste;7;\n"
                    "VERANSTALTUNG:Grosses Meeting;Adorf;25;AUTOMATISCH;\n"
                    "ABSCHNITT:1;12.06.2025;;;09:00;N;\n";
    int n = 0;
    for (const char g : {'M', 'W'})
        for (int st = 0; st < 5; ++st)
            for (int k = 0; k < 3; ++k)
                s += "WETTKAMPF:" + std::to_string(++n) + ";E;1;;" + std::to_string(distance(st, k)) + ";" +
                     kStrokes[st] + ";GL;" + g + ";SW;;;\n";
    for (const char g : {'M', 'W', 'X'})
        s += "WETTKAMPF:" + std::to_string(++n) + ";E;1;4;100;L;GL;" + g + ";SW;;;\n";
    return s + "DATEIENDE\n";
}

std::string twoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The entry list, as club programs write format 4: ISO-8859-1, one swimmer with five starts after
// another, three relays per club.
const std::string& entryList() {
    static const std::string text = [] {
        std::mt19937 rng(7);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        std::string s = "VEREINSMELDELISTE:\nFORMAT:4;ANSI;\nVERANSTALTUNG: Grosses Meeting;Adorf;\n"
                        "25;AUTOMATISCH;\nABSCHNITT:1;12.06.2025;09:00;\n";
        int n = 0;
        for (const char g : {'M', 'W'})
            for (int st = 0; st < 5; ++st)
                for (int k = 0; k < 3; ++k)
                    s += "WETTKAMPF:" + std::to_string(++n) + ";1;" + std::to_string(distance(st, k)) + " " +
                         kStrokes[st] + " " + g + ";\n";
        for (const char g : {'M', 'W', 'X'})
            s += "WETTKAMPF:" + std::to_string(++n) + ";1;4*100 L " + g + ";\n";
        const char* const last[] = {"Keller", "Schmidt",
                                    "B\xE4"
                                    "cker",
                                    "Gro\xDF", "Meier"};
        const char* const first[] = {"Anna", "J\xF6rg", "S\xF6ren", "Lena", "Paul"};
        for (int club = 1; s.size() < 40'000'000; ++club) {
            const std::string c = std::to_string(club);
            s += "VEREIN:SV Adorf " + c + ";LSV:" + std::to_string(club % 18) + ";NATION:GER;\n";
            s += "ANSPRECHPARTNER:M\xFC"
                 "cke, Heinz;Stra\xDF"
                 "e " +
                 c + ";12345;Adorf;;0999;;h" + c + "@example.org;\n";
            for (int p = 0; p < 200; ++p) {
                const bool man = pick(0, 1) == 0;
                s += std::string("PNMELDUNG:") + last[pick(0, 4)] + std::to_string(p) + ", " + first[pick(0, 4)] + ";" +
                     std::to_string(100000 + club * 1000 + p) + ";" + (man ? "M" : "W") + ";" +
                     std::to_string(pick(1990, 2015)) + ";;\nSTARTS:";
                for (int e = 0, start = pick(0, 10); e < 5; ++e)
                    s += std::to_string(start + e + 1 + (man ? 0 : 15)) + ";" + std::to_string(pick(0, 4)) + ":" +
                         twoDigits(pick(10, 59)) + "," + twoDigits(pick(0, 99)) + ";";
                s += "\n";
            }
            for (int r = 0; r < 3; ++r)
                s += "STMELDUNG:" + std::to_string(r + 1) + ";JG:1990-2005;\nSTARTS:" + std::to_string(31 + r) +
                     ";4:" + twoDigits(pick(10, 59)) + ",00;\n";
        }
        return s + "DATEIENDE\n";
    }();
    return text;
}

void BM_DsvFormat4EntriesImport(benchmark::State& state) {
    const std::string& bytes = entryList();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        store::MeetStore store(dir.path().toStdString());
        if (!store.startUp() || !store.openMeet(-1)) {
            state.SkipWithError("no meet");
            return;
        }
        {
            exchange::TVelDsvReader def;
            if (!def.loadFromBytes(definitions(), "definitions.dsv7")) {
                state.SkipWithError("the definitions list does not read");
                return;
            }
            exchange::DsvSource source(def);
            exchange::LenexImportOptions o;
            o.createEvents = true;
            o.createAgeGroups = true;
            if (auto r = exchange::importEntries(store, source, o); !r || r->eventsCreated != 33) {
                state.SkipWithError(r ? "wrong event count" : r.error().message.c_str());
                return;
            }
        }
        state.ResumeTiming();
        exchange::TVelDsvReader reader;
        if (!reader.loadFromBytes(bytes, "entries.dsv")) {
            state.SkipWithError("the entry list does not read");
            return;
        }
        exchange::DsvSource source(reader);
        exchange::LenexImportOptions o;
        o.assignMissingCodes = true; // format 4 clubs carry no number, as the command line takes them
        auto r = exchange::importEntries(store, source, o);
        if (!r || r->entriesNew < 1'000'000) {
            state.SkipWithError(r ? "too few entries" : r.error().message.c_str());
            return;
        }
        state.PauseTiming();
        state.counters["entries"] = r->entriesNew;
        store.closeMeet();
        state.ResumeTiming();
    }
    state.counters["file_mb"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    // The file's text stays alive through the run: the import's own share is the peak less it.
    state.counters["peak_rss_mb"] = peakRssMb();
}

} // namespace

BENCHMARK(BM_DsvFormat4EntriesImport)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
