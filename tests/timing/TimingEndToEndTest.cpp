// A seeded meet and a timing system on a pseudo-terminal at 9600 baud: the simulator sends every
// heat of two events, one byte in a hundred damaged, and the console in automatic mode writes the
// heats. Every heat whose bytes arrived intact is written with the simulated times; no lane ever
// gets a time that was not sent. Every wait is bounded.

#include "meet/ResultsFixture.h"

#include "chron/Drivers.h"
#include "chron/Simulator.h"
#include "timing/TimingConsole.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>

namespace wavelo::timing {
namespace {

using meet::test::k100Free;

void ensureApp() {
    static int argc = 1;
    static char name[] = "test_timing";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

struct SentHeat {
    int event = 0, heat = 0;
    size_t from = 0, to = 0;              // byte range in the stream
    std::map<int, core::SwimTime> finish; // lane -> time of the last arrival
};

class TimingEndToEnd : public meet::test::ResultsTest {};

TEST_F(TimingEndToEnd, DamagedLineWritesOnlyIntactHeats) {
    ensureApp();
    setMain("edtBahnVon", "1");
    setMain("edtBahnBis", "8");
    setMain("grpPadDist", "0");
    swimmers(32);
    int sw = 1;
    for (int event : {1, 2}) {
        addEvent(event, k100Free);
        for (int heat = 1; heat <= 2; ++heat)
            for (int lane = 1; lane <= 8; ++lane)
                entry(sw++, event, heat, lane);
    }

    std::string stream;
    std::vector<SentHeat> sent;
    for (int event : {1, 2})
        for (int heat = 1; heat <= 2; ++heat) {
            chron::HeatScript script;
            script.event = event;
            script.heat = heat;
            script.lanes = 8;
            script.laps = 2;
            script.seed = static_cast<unsigned>(event * 10 + heat);
            const auto recs = chron::simulateHeat(script);
            auto bytes = chron::encodeRecords("ares21", recs);
            ASSERT_TRUE(bytes.ok());
            SentHeat h{event, heat, stream.size(), stream.size() + bytes->size(), {}};
            for (const auto& r : recs)
                if (r.Kind == chron::kind::Arrival)
                    h.finish[r.Lane] = r.Time;
            stream += *bytes;
            sent.push_back(h);
        }
    // One byte in a hundred damaged; the first heat stays whole, so at least one heat is written.
    std::mt19937 rng(7);
    std::vector<bool> damagedHeat(sent.size(), false);
    int damaged = 0;
    for (size_t i = sent[0].to; i < stream.size(); ++i)
        if (rng() % 100 == 0) {
            stream[i] = static_cast<char>(stream[i] ^ 0x55);
            ++damaged;
            for (size_t h = 0; h < sent.size(); ++h)
                if (i >= sent[h].from && i < sent[h].to)
                    damagedHeat[h] = true;
        }
    ASSERT_GT(damaged, 0);

    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios tio{};
    ::tcgetattr(master, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B9600);
    ::tcsetattr(master, TCSANOW, &tio);

    ConsoleOptions options;
    options.autoWrite = true;
    TimingConsole console(store(), options);
    chron::TimingOptions driverOptions;
    driverOptions.chkConfDelClock = false;
    driverOptions.ports[name] = "9600,8,None,1"; // a pseudo-terminal has no 7-bit framing
    chron::TVelComPort port;
    port.setPortName(name);
    chron::RecordingPrompter prompter;
    auto driver = chron::createDriver(*chron::findDriver("ares21"), console, port, prompter, driverOptions);
    ASSERT_TRUE(driver);
    std::vector<std::pair<int, std::string>> written;
    console.onHeat = [&](const chron::TLineRec& r, const HeatWrite& w) {
        if (w.written)
            written.emplace_back(r.EventNo, r.HeatText);
    };
    console.attach(*driver);
    ASSERT_TRUE(driver->SetMode(chron::ModeSplit));
    for (size_t at = 0; at < stream.size(); at += 64) {
        const std::string piece = stream.substr(at, 64);
        ASSERT_EQ(::write(master, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    }
    QElapsedTimer t;
    t.start();
    QElapsedTimer quiet;
    quiet.start();
    while (t.elapsed() < 10000 && quiet.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (port.InputCount() > 0)
            quiet.restart();
        driver->poll();
        port.waitForInput(20);
    }
    driver->SetMode(chron::ModeOff);
    ::close(slave);
    ::close(master);

    for (size_t h = 0; h < sent.size(); ++h) {
        const SentHeat& s = sent[h];
        for (const auto& [lane, time] : s.finish) {
            const auto got = static_cast<core::SwimTime>(
                sqlInt("SELECT Zeit FROM meldung WHERE Nummer = " + std::to_string(s.event) +
                       " AND Lauf = " + std::to_string(s.heat) + " AND Bahn = " + std::to_string(lane)));
            if (!damagedHeat[h])
                EXPECT_EQ(got, time) << "event " << s.event << " heat " << s.heat << " lane " << lane;
            else
                EXPECT_TRUE(got == 0 || got == time)
                    << "damaged event " << s.event << " heat " << s.heat << " lane " << lane << ": " << got;
        }
    }
    EXPECT_GE(written.size(), static_cast<size_t>(std::count(damagedHeat.begin(), damagedHeat.end(), false)));
}

} // namespace
} // namespace wavelo::timing
