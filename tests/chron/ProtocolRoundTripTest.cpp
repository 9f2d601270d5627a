// The simulator's heats go out in each new protocol's bytes and come back through its decoder, as
// far as the protocol can carry them; and each driver runs live over a pseudo-terminal pair.
#include "ChronTestSupport.h"
#include "FakeSystem5.h"
#include "chron/ColoradoS5Clock.h"
#include "chron/DolphinClock.h"
#include "chron/Drivers.h"
#include "chron/Simulator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace wavelo::chron;
using namespace wavelo::chron::test;

namespace {

std::vector<TLineRec> heats(int count, int laps) {
    std::vector<TLineRec> all;
    for (int h = 1; h <= count; ++h) {
        HeatScript s;
        s.event = 17;
        s.heat = h;
        s.lanes = 8;
        s.laps = laps;
        s.seed = static_cast<unsigned>(h);
        auto recs = simulateHeat(s);
        all.insert(all.end(), recs.begin(), recs.end());
    }
    return all;
}

// What a protocol carries of a record, as text: the parts each one can express.
struct Projection {
    const char* system;
    std::function<bool(const TLineRec&)> sentKeeps;
    std::function<std::string(const TLineRec&)> text;
};

// Renders kind, lane and time, e.g. "A 3 312030", the part every projection below shares.
std::string laneTime(const TLineRec& r) {
    return std::string(1, r.Kind) + " " + std::to_string(r.Lane) + " " + std::to_string(r.Time);
}
// Arrivals and splits, the kinds that most of the projections compare.
bool timeKind(const TLineRec& r) { return r.Kind == kind::Arrival || r.Kind == kind::Split; }

// Filters and renders in the order given, so the comparison in the test is order-sensitive unless
// sortedIf sorts both sides.
std::vector<std::string> project(const std::vector<TLineRec>& recs, const std::function<bool(const TLineRec&)>& keep,
                                 const std::function<std::string(const TLineRec&)>& text) {
    std::vector<std::string> out;
    for (const auto& r : recs)
        if (keep(r))
            out.push_back(text(r));
    return out;
}

// One entry per line protocol, each rendering only the fields that protocol gives back; a field
// left out of a lambda is not compared for that protocol.
std::vector<Projection> projections() {
    // Writes "A" whatever the kind, so for protocols using it a split and an arrival read the same
    // and the kind is not compared.
    auto arrivalsAsA = [](const TLineRec& r) {
        return std::string("A ") + std::to_string(r.Lane) + " " + std::to_string(r.Time);
    };
    return {
        {"tl6000", timeKind,
         [](const TLineRec& r) {
             // Splits count back from the finish; the place is carried.
             return laneTime(r) + " p" + std::to_string(r.Place);
         }},
        {"alges4", timeKind,
         [](const TLineRec& r) {
             // As with arrivalsAsA, the kind is written as "A"; lap count, event and heat text are
             // compared as well.
             return "A " + std::to_string(r.Lane) + " " + std::to_string(r.Time) + " lap" + std::to_string(r.LapCount) +
                    " e" + std::to_string(r.EventNo) + "/" + r.HeatText;
         }},
        {"algeswim2000",
         [](const TLineRec& r) {
             // Keeps every kind except summary, keep-alive and new heat, so starts and the other
             // kinds come back too, and their remarks are compared.
             return r.Kind != kind::Summary && r.Kind != kind::KeepAlive && r.Kind != kind::NewHeat;
         },
         [](const TLineRec& r) {
             return laneTime(r) + " lap" + std::to_string(r.LapCount) + " " + r.Remark + " e" +
                    std::to_string(r.EventNo) + "/" + r.HeatText;
         }},
        {"coloradoscb", timeKind,
         [](const TLineRec& r) { return laneTime(r) + " p" + std::to_string(r.Kind == 'A' ? r.Place : 0); }},
        {"coloradoS5", timeKind, [](const TLineRec& r) { return laneTime(r) + " lap" + std::to_string(r.LapCount); }},
        {"daktronics1000", timeKind, arrivalsAsA},
        {"coloradocts", [](const TLineRec& r) { return timeKind(r) || r.Kind == kind::Start; },
         [](const TLineRec& r) {
             return laneTime(r) + " p" + std::to_string(r.Kind == 'A' ? r.Place : 0) + " e" +
                    std::to_string(r.EventNo) + "/" + r.HeatText;
         }},
    };
}

// Takes the vector by value, so sorting leaves the caller's copy untouched.
std::vector<std::string> sortedIf(bool sort, std::vector<std::string> v) {
    if (sort)
        std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(ProtocolRoundTrip, SimulatedHeatsComeBack) {
    // Three heats of two laps each, so the decoder has to find heat boundaries and both splits and
    // arrivals appear.
    auto sent = heats(3, 2);
    for (const auto& p : projections()) {
        auto bytes = encodeRecords(p.system, sent);
        ASSERT_TRUE(bytes.ok()) << p.system;
        auto back = decodeCapture(p.system, *bytes);
        ASSERT_TRUE(back.ok()) << p.system;
        // Shows the first warning, if any, so a failure names what the decoder complained about.
        EXPECT_EQ(back->warningCount, 0) << p.system << ": " << (back->warnings.empty() ? "" : back->warnings[0]);
        // S5 answers hold the lanes in lane order, not in touch order.
        bool byLane = std::string(p.system) == "coloradoS5";
        // The same filter and rendering apply to sent and decoded records, so only the fields the
        // protocol carries are compared.
        std::vector<std::string> w = project(sent, p.sentKeeps, p.text);
        std::vector<std::string> g = project(back->records, p.sentKeeps, p.text);
        EXPECT_EQ(sortedIf(byLane, g), sortedIf(byLane, w)) << p.system;
        // Each protocol marks the heats: as many new-heat records as heats after the first.
        int newHeats = 0;
        for (const auto& r : back->records)
            newHeats += r.Kind == kind::NewHeat;
        // Three heats mean at least two new-heat records; more are allowed, for protocols that
        // also mark the first heat.
        EXPECT_GE(newHeats, 2) << p.system;
    }
}

TEST(ProtocolRoundTrip, PlaceFirstScoreboardLine) {
    auto sent = heats(1, 1);
    LineOptions placeFirst;
    // The scoreboard line is written with the place before the lane; the encoder and the matching
    // decode below get the same options.
    placeFirst.laneFirst = false;
    auto bytes = encodeRecords("coloradoscb", sent, placeFirst);
    auto back = decodeCapture("coloradoscb", *bytes, placeFirst);
    // The same bytes read with default, lane-first options.
    auto wrongOrder = decodeCapture("coloradoscb", *bytes);
    auto lanes = [](const std::vector<TLineRec>& recs) {
        std::vector<int> v;
        for (const auto& r : recs)
            if (r.Kind == kind::Arrival)
                v.push_back(r.Lane);
        return v;
    };
    std::vector<int> want;
    for (const auto& r : sent)
        if (r.Kind == kind::Arrival)
            want.push_back(r.Lane);
    // The arrival lanes, in order, must match the sent ones only when the options match.
    EXPECT_EQ(lanes(back->records), want);
    // Reading place-first bytes as lane-first must give a different lane list, showing the option
    // actually changes the reading.
    EXPECT_NE(lanes(wrongOrder->records), want);
}

TEST(ProtocolRoundTrip, DolphinRaceFile) {
    auto sent = heats(1, 2);
    // A Dolphin race file holds one heat; two laps give each lane a split and an arrival.
    auto text = encodeRecords("dolphin", sent);
    ASSERT_TRUE(text.ok());
    auto back = decodeCapture("dolphin", *text);
    ASSERT_TRUE(back.ok());
    std::vector<std::string> w, g;
    for (const auto& r : sent)
        if (timeKind(r))
            w.push_back(laneTime(r) + " lap" + std::to_string(r.LapCount));
    for (const auto& r : back->records)
        if (timeKind(r))
            g.push_back(laneTime(r) + " lap" + std::to_string(r.LapCount));
    // Both sides are sorted, so only the set of lane, time and lap lines is compared, not their
    // order; places are not compared.
    std::sort(w.begin(), w.end());
    std::sort(g.begin(), g.end());
    EXPECT_EQ(g, w);
    // Encoding two heats into one race file is refused.
    EXPECT_FALSE(encodeRecords("dolphin", heats(2, 1)).ok()) << "one heat per file";
}

namespace {

// A pseudo-terminal pair: the test writes to master, and the driver opens the slave through its
// name.
struct Pty {
    Pty() {
        char buf[256] = {};
        // openpty writes the slave's path into buf, which becomes name.
        ok = ::openpty(&master, &slave, buf, nullptr, nullptr) == 0;
        name = buf;
        termios tio{};
        ::tcgetattr(master, &tio);
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B9600);
        ::tcsetattr(master, TCSANOW, &tio);
    }
    ~Pty() {
        ::close(slave);
        ::close(master);
    }
    // Both descriptors start at -1; ok tells whether openpty succeeded.
    int master = -1, slave = -1;
    bool ok = false;
    std::string name;
};

} // namespace

// Each line driver activated on a pseudo-terminal reads the simulator's bytes as they arrive in
// pieces; the records equal those decoded from the same bytes at rest. The lines with 7 data bits
// run at 8 bits here (a pseudo-terminal refuses 7) through the "Ports" section.
TEST(ProtocolRoundTrip, DriversOverAPseudoTerminal) {
    ensureApp();
    // Every line protocol from the round-trip test; the Dolphin driver reads files, not a line,
    // and is not in this list.
    for (const char* system :
         {"tl6000", "alges4", "algeswim2000", "coloradoscb", "coloradoS5", "daktronics1000", "coloradocts"}) {
        Pty pty;
        ASSERT_TRUE(pty.ok);
        auto bytes = encodeRecords(system, heats(2, 2));
        ASSERT_TRUE(bytes.ok());
        // The records decoded from the whole byte string at once are the reference the live driver
        // must match.
        auto atRest = decodeBytes(system, *bytes);
        TimingOptions options;
        // The port setting for the slave's name takes the place of the protocol's own setting.
        options.ports[pty.name] = "9600,8,None,1";
        TestHost host;
        host.laneZero = true;
        RecordingPrompter prompter;
        TVelComPort port;
        port.setPortName(pty.name);
        auto driver = createDriver(*findDriver(system), host, port, prompter, options);
        std::vector<TLineRec> got;
        // Subscribed records are collected as the driver delivers them during the loop below.
        driver->Subscribe([&](const TLineRec& r) { got.push_back(r); });
        ASSERT_TRUE(driver->SetMode(ModeTest)) << system;
        // Writes in pieces of 50 bytes, so records arrive split across reads; e.g. 120 bytes go as
        // 50, 50 and 20, since substr stops at the end.
        for (std::size_t at = 0; at < bytes->size(); at += 50) {
            std::string piece = bytes->substr(at, 50);
            ASSERT_EQ(::write(pty.master, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
        }
        QElapsedTimer t;
        t.start();
        // Runs until as many records arrived as at rest, or 10 seconds passed, so a stalled driver
        // fails the comparison instead of hanging.
        while (got.size() < atRest->size() && t.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // The System 5 driver is not polled; its answers are read as a capture would be.
            driver->poll();
            // A driver that is not polled delivers through ReadRecord, so its records are pulled
            // here into the same list.
            if (!driver->caps().Polled) {
                while (auto r = driver->ReadRecord())
                    got.push_back(*r);
            }
            // Waits up to 20 ms for more input before the next round.
            port.waitForInput(20);
        }
        driver->SetMode(ModeOff);
        // The whole records, in order, must equal the ones decoded at rest.
        EXPECT_EQ(got, *atRest) << system;
        EXPECT_EQ(driver->warningCount(), 0) << system;
    }
}

TEST(ColoradoS5Driver, ReadsResultsAndUploadsEvents) {
    ensureApp();
    IChronHost host;
    RecordingPrompter prompter;
    TVelComPort port;
    // The port takes ownership of the fake through the unique_ptr; the raw pointer stays only to
    // steer the fake and read its requests while the port lives.
    auto* fake = new FakeSystem5;
    port.setDevice(std::unique_ptr<ByteDevice>(fake));
    TClockColoradoS5 clock(host, port, prompter);
    clock.init();
    // Split mode must activate the clock; it then reports results while active, without a poll
    // timer, and sets its port to 9600, 8 data bits, odd parity.
    ASSERT_TRUE(clock.SetMode(ModeSplit));
    EXPECT_TRUE(clock.HasResults()) << "whenever active";
    EXPECT_FALSE(clock.pollTimerActive());
    EXPECT_EQ(port.SettingsText(), "9600,8,Odd,1");

    EXPECT_EQ(clock.version(), "CTS 5.1");
    auto seqs = clock.sequences();
    ASSERT_TRUE(seqs.ok());
    EXPECT_EQ(seqs->size(), 8u);
    EXPECT_EQ((*seqs)[0], "1: Seq");

    // One split per lane: lane 0 with a time, lane 1 disqualified; the fake answers the next read
    // with this payload.
    colorado::RaceHeader h;
    h.splits = 1;
    std::vector<colorado::LaneResult> lanes(2);
    lanes[0].splits = {623040};
    lanes[1].disqualified = true;
    lanes[1].splits = {640000};
    fake->race = colorado::racePayload(h, lanes);
    // Asking for heat 3 of 12 sends exactly the read-heat command built for those numbers.
    auto race = clock.readResults(0, 3, 12);
    ASSERT_TRUE(race.ok()) << race.error().text();
    EXPECT_EQ(fake->requests.back(), colorado::cmdReadHeat(3, 12));
    EXPECT_EQ(race->lanes[0].splits[0], 623040);
    EXPECT_TRUE(race->lanes[1].disqualified);
    // Heat 9 is not in the fake, and the error carries the user message.
    auto missing = clock.readResults(0, 9, 12);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "Heat not found in timing system !");

    TClockColoradoS5::Upload up;
    up.sequenceName = "Spring Meet";
    up.pool.lanes = 8;
    up.names = colorado::nameRecords({"M", "W", "X"}, "Ages", {"all"}, {"Free"});
    colorado::EventDef e;
    e.number = 1;
    e.distance = 100;
    // Two events that are the same, which the progress check below counts as "2. event...".
    up.events = {e, e};
    std::vector<std::string> said;
    fake->requests.clear();
    // The callback collects each progress text the upload reports.
    ASSERT_TRUE(clock.uploadEvents(up, [&](const std::string& s) { said.push_back(s); }).ok());
    // The upload starts by setting the sequence with the given name and ends with the
    // end-of-upload command for that sequence.
    EXPECT_EQ(fake->requests.front(), colorado::cmdSetSequence(6, "Spring Meet"));
    EXPECT_EQ(fake->requests.back(), colorado::cmdEndUpload(6));
    // The test fixes 49 requests that begin with "It".
    EXPECT_EQ(std::count_if(fake->requests.begin(), fake->requests.end(),
                            [](const std::string& r) { return r.rfind("It", 0) == 0; }),
              49);
    // The settings write with these exact five bytes must be among the requests.
    EXPECT_NE(std::find(fake->requests.begin(), fake->requests.end(),
                        colorado::cmdWriteSettings(std::string("\x01\x08\x00\x00\x01", 5))),
              fake->requests.end());
    EXPECT_EQ(said.back(), "2. event...");

    // A name the system does not keep ends the upload; a bad checksum fails the exchange.
    fake->sequence = 7;
    auto refused = clock.uploadEvents(up);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "Can not change setup of timing system !");
    fake->breakChecksum = true;
    auto broken = clock.Exchange("W");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().textId, "M351");
    EXPECT_EQ(clock.version(), "???");
}

TEST(DolphinDriver, TakesEachNewRaceFileOnce) {
    ensureApp();
    QTemporaryDir dir;
    // Writes a file into the watched folder; a failed open fails the test at once.
    auto write = [&](const QString& name, const std::string& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    };
    write("001-001-001A-0001.do4", "1;1;1;All\nLane1;30.00;30.00;30.00\n");
    TestHost host;
    // The host accepts manual times, so the file's lane times are delivered.
    host.takeManual = true;
    RecordingPrompter prompter;
    TVelComPort port;
    TimingOptions options;
    options.watchFolder = dir.path().toStdString();
    auto driver = createDriver(*findDriver("dolphin"), host, port, prompter, options);
    std::vector<TLineRec> got;
    driver->Subscribe([&](const TLineRec& r) { got.push_back(r); });
    ASSERT_TRUE(driver->SetMode(ModeHeat));
    auto& dolphin = dynamic_cast<DolphinClock&>(*driver);
    // The file written before the driver was switched on is never taken.
    EXPECT_EQ(dolphin.scanFolder(), 0) << "a file there before switching on is not taken";

    write("001-002-001A-0002.do4", "2;3;1;All\nLane4;25.88;25.88;25.88\nLane5;x;;\nLane6;31.10;31.20;\n");
    write("notes.txt", "not a race");
    // A new file is taken only on a second look with the same size; notes.txt is not a race file,
    // so the second scan takes one file.
    EXPECT_EQ(dolphin.scanFolder(), 0) << "first look: the size may still change";
    EXPECT_EQ(dolphin.scanFolder(), 1);
    // Poll delivers the taken file's records to the subscriber.
    driver->poll();
    EXPECT_EQ(dolphin.scanFolder(), 0) << "taken once";
    // New heat, lane 4, lane 6 and the summary; lane 5's unreadable watch drops its line and gives
    // the one warning.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].Kind, kind::NewHeat);
    EXPECT_EQ(got[0].EventNo, 2);
    EXPECT_EQ(got[0].HeatText, "3");
    EXPECT_EQ(got[1].Lane, 4);
    EXPECT_EQ(got[1].Time, 258080);
    // Lane 6's two watches, 31.10 and 31.20, give 311050.
    EXPECT_EQ(got[2].Time, 311050);
    EXPECT_EQ(got[3].Kind, kind::Summary);
    EXPECT_EQ(driver->warningCount(), 1);
    EXPECT_EQ(driver->warnings()[0], "001-002-001A-0002.do4: line 3: watch time 'x' does not read");
    // The file is a complete heat, so one heat is pending, and lane 4's record can be looked up.
    EXPECT_EQ(driver->PendingCount(), 1) << "the file is a complete heat";
    EXPECT_EQ(driver->LaneRecord(4)->Time, 258080);

    // Without the option to take manual times, the framework drops them.
    host.takeManual = false;
    // Two scans again, so the new file passes the same-size rule.
    write("001-003-001A-0003.do4", "3;1;1;All\nLane2;40.00;;\n");
    dolphin.scanFolder();
    dolphin.scanFolder();
    got.clear();
    driver->poll();
    // Only the new heat and the summary arrive; the lane time is dropped.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Kind, kind::NewHeat);
    EXPECT_EQ(got[1].Kind, kind::Summary);
}
