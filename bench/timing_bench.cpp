// Meet day at the pool: the timing system sends 200 heats over a pseudo-terminal and the console in
// automatic mode writes each into the results. Measured per heat: from the moment the last byte of
// the heat's last finish message is on the line to the committed result rows, and beside it the
// time the decoder alone needs for the heat's bytes. Reported as the 95th percentile (manual time).

#include "chron/Drivers.h"
#include "chron/Simulator.h"
#include "meet/EventStructure.h"
#include "store/lifecycle/MeetStore.h"
#include "timing/TimingConsole.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace wavelo;
// The two counts give 4 × 50 = 200 heats. heats() and seededMeet() derive event and heat numbers
// from the same index, so each heat sent on the line finds its entries in the meet.
constexpr int kEvents = 4;
constexpr int kHeatsPerEvent = 50; // the line carries heat numbers of two digits
constexpr int kLanes = 8;

// Sending the two parts separately lets the clock start once the last finish is on the line. The
// summary arrives only after the measurement, so it cannot lengthen the timed window.
struct Heat {
    std::string untilLastFinish; // bytes up to and including the last arrival
    std::string rest;            // the summary after it
};

// Each heat gets seed h + 1, so every run sends the same bytes. For h = 57 the script is event 2
// (57 / 50 + 1), heat 8 (57 % 50 + 1).
std::vector<Heat> heats() {
    std::vector<Heat> out;
    for (int h = 0; h < kEvents * kHeatsPerEvent; ++h) {
        chron::HeatScript s;
        s.event = h / kHeatsPerEvent + 1;
        s.heat = h % kHeatsPerEvent + 1;
        s.lanes = kLanes;
        s.laps = 2;
        s.seed = static_cast<unsigned>(h + 1);
        const auto recs = chron::simulateHeat(s);
        // The index of the last Arrival record splits the records. If a heat had no arrival, last
        // stays 0 and only the first record goes into the first part.
        size_t last = 0;
        for (size_t i = 0; i < recs.size(); ++i)
            if (recs[i].Kind == chron::kind::Arrival)
                last = i;
        Heat heat;
        heat.untilLastFinish =
            *chron::encodeRecords("ares21", {recs.begin(), recs.begin() + static_cast<long>(last) + 1});
        heat.rest = *chron::encodeRecords("ares21", {recs.begin() + static_cast<long>(last) + 1, recs.end()});
        out.push_back(std::move(heat));
    }
    return out;
}

// The vector is taken by value so the caller's order is untouched. With 200 samples, (200 − 1) ×
// 0.95 = 189.05 truncates to index 189, the 190th smallest value.
double p95(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(static_cast<double>(v.size() - 1) * 0.95)];
}

// QCoreApplication keeps references to argc and argv, so they are statics that outlive it. The
// application is created once and reused by every later iteration.
void ensureApp() {
    static int argc = 1;
    static char name[] = "timing_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// A meet of four events with 50 seeded heats of eight swimmers each.
std::unique_ptr<store::MeetStore> seededMeet(const QTemporaryDir& dir) {
    // Every failure in start-up or opening comes back as nullptr, which the benchmark reports as a
    // skipped run.
    auto store = std::make_unique<store::MeetStore>(dir.path().toStdString());
    if (!store->startUp().ok() || !store->openMeet(-1).ok())
        return nullptr;
    store::MainData d = store->mainData();
    (void)d.set("edtBahnVon", "1");
    (void)d.set("edtBahnBis", std::to_string(kLanes));
    (void)d.set("grpPadDist", "0");
    (void)store->saveMainData(d);
    meet::EventStructure es(*store);
    for (int event = 1; event <= kEvents; ++event) {
        meet::NewEvent e;
        e.number = event;
        e.disciplineId = 2; // 100 m freestyle
        (void)es.addEvent(e);
    }
    // All 1,600 swimmer and entry rows (200 heats × 8 lanes) go in under one transaction. Swimmer
    // ids run 1..1600, and event and heat come from h exactly as in heats().
    store::Database& db = *store->meet().dbMeeting();
    store::Transaction tx(db);
    int sw = 1;
    for (int h = 0; h < kEvents * kHeatsPerEvent; ++h)
        for (int lane = 1; lane <= kLanes; ++lane, ++sw) {
            (void)db.exec(
                "INSERT INTO schwimmer (\"SW-ID\", Name, Vorname, Geschlecht, Birthdate, KlubAbk, IstStaffel) "
                "VALUES (?1, 'Swimmer', 'A', 0, '2000-01-01', 'SCA', 0)",
                {{"", store::Value(sw)}});
            (void)db.exec(
                "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, Bahn, Zeit, SortCode, RiZeit, "
                "MReuegeld, IstVM) VALUES (?1, ?2, 99, 0, ?3, ?4, 0, 0, 35999090, 0, 0)",
                {{"", store::Value(sw)},
                 {"", store::Value(h / kHeatsPerEvent + 1)},
                 {"", store::Value(h % kHeatsPerEvent + 1)},
                 {"", store::Value(lane)}});
        }
    (void)tx.commit();
    return store;
}

// Each iteration builds a fresh meet, pseudo-terminal, console in automatic mode and driver. It
// then feeds all 200 heats and reports their 95th-percentile latency.
void BM_FinishToResultP95(benchmark::State& state) {
    ensureApp();
    const auto all = heats();
    for (auto _ : state) {
        QTemporaryDir dir;
        auto store = seededMeet(dir);
        if (!store) {
            state.SkipWithError("no meet");
            return;
        }
        int master = -1, slave = -1;
        char name[256] = {};
        // The driver opens the slave side by the returned name, while the benchmark writes into
        // the master side.
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        // The master is put in raw mode at 9600 baud to match the port settings handed to the
        // driver.
        termios tio{};
        ::tcgetattr(master, &tio);
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B9600);
        ::tcsetattr(master, TCSANOW, &tio);
        timing::ConsoleOptions options;
        options.autoWrite = true;
        timing::TimingConsole console(*store, options);
        chron::TimingOptions driverOptions;
        driverOptions.chkConfDelClock = false;
        driverOptions.ports[name] = "9600,8,None,1";
        chron::TVelComPort port;
        port.setPortName(name);
        chron::RecordingPrompter prompter;
        auto driver = chron::createDriver(*chron::findDriver("ares21"), console, port, prompter, driverOptions);
        console.attach(*driver);
        driver->SetMode(chron::ModeSplit);
        std::vector<double> latency;
        for (const Heat& h : all) {
            // The wait ends when the console's written-heat count moves or after 2000 ms. A heat
            // that times out still adds about 2 s to the latency list.
            const int before = console.heatsWritten();
            (void)::write(master, h.untilLastFinish.data(), h.untilLastFinish.size());
            // The clock starts after write() has returned, so the measured span begins with the
            // bytes already in the terminal buffer.
            const auto t0 = std::chrono::steady_clock::now();
            QElapsedTimer guard;
            guard.start();
            while (console.heatsWritten() == before && guard.elapsed() < 2000) {
                driver->poll();
                port.waitForInput(1);
            }
            latency.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            (void)::write(master, h.rest.data(), h.rest.size());
            for (int i = 0; i < 5; ++i) {
                driver->poll();
                port.waitForInput(1);
            }
        }
        driver->SetMode(chron::ModeOff);
        ::close(slave);
        ::close(master);
        // A count below 200 shows that some heats ran into the 2000 ms guard.
        state.counters["heats_written"] = console.heatsWritten();
        // With manual time, this 95th percentile in seconds is what gets reported, not the
        // iteration's wall time.
        state.SetIterationTime(p95(latency));
    }
}

// The same first-part bytes are decoded without port, console or store. Each of the 5 iterations
// reports the 95th percentile of 200 decode times.
void BM_DecodeOnlyP95(benchmark::State& state) {
    const auto all = heats();
    for (auto _ : state) {
        std::vector<double> took;
        for (const Heat& h : all) {
            const auto t0 = std::chrono::steady_clock::now();
            auto recs = chron::decodeBytes("ares21", h.untilLastFinish);
            benchmark::DoNotOptimize(recs);
            took.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        state.SetIterationTime(p95(took));
    }
}

} // namespace

// UseManualTime makes both benchmarks report the values passed to SetIterationTime, shown in
// milliseconds.
BENCHMARK(BM_FinishToResultP95)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOnlyP95)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
