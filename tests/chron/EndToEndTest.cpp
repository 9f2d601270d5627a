// The simulator sends whole heats over a real carrier and the driver reads them back: a
// pseudo-terminal pair at 9600 baud, UDP on the loopback address, and the local datagram socket.
// Every wait is bounded.

#include "ChronTestSupport.h"
#include "chron/Drivers.h"
#include "chron/NetDevices.h"
#include "chron/Simulator.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace wavelo::chron;
using namespace wavelo::chron::test;

namespace {

constexpr int kWaitMs = 10000;

struct Transfer {
    std::vector<TLineRec> sent;
    std::vector<TLineRec> received;
};

std::vector<TLineRec> heats(int count) {
    std::vector<TLineRec> all;
    for (int h = 1; h <= count; ++h) {
        HeatScript s;
        s.event = 4;
        s.heat = h;
        s.lanes = 8;
        s.laps = 2;
        s.seed = static_cast<unsigned>(h);
        auto recs = simulateHeat(s);
        all.insert(all.end(), recs.begin(), recs.end());
    }
    return all;
}

// Activates `system` on `portName` in test mode, calls `send` with the encoded bytes, and polls
// until as many records as were sent arrived or the wait runs out.
Transfer runThrough(const std::string& system, const std::string& portName,
                    const std::function<void(TVelComPort&, const std::string&)>& send, TimingOptions options = {}) {
    ensureApp();
    Transfer run;
    run.sent = heats(3);
    auto bytes = encodeRecords(system, run.sent);
    EXPECT_TRUE(bytes.ok());
    TestHost host;
    host.laneZero = true;
    RecordingPrompter prompter;
    TVelComPort port;
    port.setPortName(portName);
    auto driver = createDriver(*findDriver(system), host, port, prompter, options);
    driver->Subscribe([&](const TLineRec& r) { run.received.push_back(r); });
    if (!driver->SetMode(ModeTest)) {
        ADD_FAILURE() << "cannot activate " << portName << ": "
                      << (prompter.notices.empty() ? "" : prompter.notices[0]);
        return run;
    }
    send(port, *bytes);
    // As many records as the decoder finds in the same bytes at rest.
    size_t expected = decodeBytes(system, *bytes)->size();
    QElapsedTimer t;
    t.start();
    while (run.received.size() < expected && t.elapsed() < kWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        driver->poll();
        port.waitForInput(20);
    }
    driver->SetMode(ModeOff);
    return run;
}

void expectSame(const Transfer& run) {
    ASSERT_EQ(run.received.size(), run.sent.size());
    for (size_t i = 0; i < run.sent.size(); ++i) {
        const TLineRec& a = run.sent[i];
        const TLineRec& b = run.received[i];
        EXPECT_EQ(b.Kind, a.Kind) << i;
        EXPECT_EQ(b.EventNo, a.EventNo) << i;
        EXPECT_EQ(b.HeatText, a.HeatText) << i;
        EXPECT_EQ(b.Lane, a.Lane) << i;
        EXPECT_EQ(b.Place, a.Place) << i;
        EXPECT_EQ(b.Time, a.Time) << i;
        EXPECT_EQ(b.Remark, a.Remark) << i;
    }
}

} // namespace

// A pseudo-terminal has no 7-bit character framing (it refuses 7 data bits), so the OSM 6 line
// is set to 8 bits through the "Ports" section here; PowerTime runs on its own 8N1 defaults.
TEST(EndToEnd, PseudoTerminalAt9600Baud) {
    struct Case {
        const char* system;
        const char* override;
        const char* expectLine;
    } cases[] = {{"osm6", "9600,8,None,1", "9600,8,None,1"}, {"powertime", nullptr, "9600,8,None,1"}};
    for (const auto& c : cases) {
        int master = -1, slave = -1;
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        termios tio{};
        ::tcgetattr(master, &tio);
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B9600);
        ::tcsetattr(master, TCSANOW, &tio);
        TimingOptions options;
        if (c.override)
            options.ports[name] = c.override;
        Transfer run = runThrough(
            c.system, name,
            [&](TVelComPort& port, const std::string& bytes) {
                EXPECT_EQ(port.SettingsText(), c.expectLine);
                // In pieces, as a slow line delivers them.
                for (size_t at = 0; at < bytes.size(); at += 64) {
                    std::string piece = bytes.substr(at, 64);
                    ASSERT_EQ(::write(master, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
                }
            },
            options);
        ::close(slave);
        ::close(master);
        if (std::string(c.system) == "osm6") {
            expectSame(run);
        } else {
            // PowerTime knows starts and finishes only.
            std::vector<std::pair<int, int>> want, got;
            for (const auto& r : run.sent)
                if (r.Kind == kind::Arrival || r.Kind == kind::Split)
                    want.emplace_back(r.Lane, r.Time);
            for (const auto& r : run.received)
                if (r.Kind == kind::Arrival)
                    got.emplace_back(r.Lane, r.Time);
            EXPECT_EQ(got, want);
        }
    }
}

TEST(EndToEnd, UdpOnLoopback) {
    QUdpSocket sender;
    Transfer run = runThrough("osm6", "udp:127.0.0.1:0", [&](TVelComPort& port, const std::string& bytes) {
        auto* dev = dynamic_cast<UdpDevice*>(port.device());
        ASSERT_NE(dev, nullptr);
        for (size_t at = 0; at < bytes.size(); at += 100)
            sender.writeDatagram(QByteArray::fromStdString(bytes.substr(at, 100)), QHostAddress::LocalHost,
                                 dev->boundPort());
    });
    expectSame(run);
}

TEST(EndToEnd, LocalSocket) {
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    Transfer run = runThrough("osm6", "local:Wavelo Timing#5", [&](TVelComPort&, const std::string& bytes) {
        LocalDatagramSocket::sendTo("Wavelo Timing", 6, "not for this channel");
        // The receiver reads only after this returns, and a socket queues a few datagrams only.
        for (size_t at = 0; at < bytes.size(); at += 1024)
            ASSERT_TRUE(LocalDatagramSocket::sendTo("Wavelo Timing", 5, bytes.substr(at, 1024)));
    });
    qunsetenv("XDG_RUNTIME_DIR");
    expectSame(run);
}
