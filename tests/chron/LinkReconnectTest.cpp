// A serial device that goes away under a running driver (a USB adapter pulled out) and comes back
// under the same name: the link says what and where, the records taken before stay in the buffer,
// a message cut by the loss is not taken, and the driver reads on once the device returns. The
// device is a pseudo-terminal reached through a link by name, as a by-id name reaches an adapter.

#include "ChronTestSupport.h"
#include "chron/Drivers.h"
#include "chron/Simulator.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace wavelo::chron;
using namespace wavelo::chron::test;

namespace {

struct Pty {
    Pty() {
        char buf[256] = {};
        ok = ::openpty(&master, &slave, buf, nullptr, nullptr) == 0;
        name = buf;
        termios tio{};
        ::tcgetattr(master, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(master, TCSANOW, &tio);
    }
    ~Pty() { unplug(); }
    void unplug() {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
        slave = master = -1;
    }
    bool send(const std::string& bytes) const {
        return ::write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    int master = -1, slave = -1;
    bool ok = false;
    std::string name;
};

// Polls until `done` or two and a half seconds pass.
template <typename F> bool pollUntil(TClock& driver, F done) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2500) {
        driver.poll();
        if (done())
            return true;
        QThread::msleep(20);
    }
    return false;
}

} // namespace

TEST(LinkReconnect, AnUnpluggedDeviceIsTakenBackByItsName) {
    ensureApp();
    QTemporaryDir dir;
    const std::string link = dir.filePath(QStringLiteral("ttyTiming")).toStdString();
    auto pty = std::make_unique<Pty>();
    ASSERT_TRUE(pty->ok);
    ASSERT_EQ(::symlink(pty->name.c_str(), link.c_str()), 0);

    HeatScript first;
    first.event = 1;
    first.heat = 1;
    first.lanes = 2;
    first.laps = 1;
    HeatScript second = first;
    second.heat = 2;
    auto heat1 = encodeRecords("ares21", simulateHeat(first));
    auto heat2 = encodeRecords("ares21", simulateHeat(second));
    ASSERT_TRUE(heat1.ok() && heat2.ok());

    IChronHost host;
    RecordingPrompter prompter;
    TVelComPort port;
    port.setPortName(link);
    std::vector<std::string> events;
    port.onLinkEvent = [&](const std::string& e) { events.push_back(e); };
    TimingOptions options;
    options.ports[link] = "9600,8,None,1"; // a pseudo-terminal has no 7-bit line
    auto driver = createDriver(*findDriver("ares21"), host, port, prompter, options);
    ASSERT_TRUE(driver->SetMode(ModeSplit));
    ASSERT_TRUE(pty->send(*heat1));
    const int records = static_cast<int>(simulateHeat(first).size());
    ASSERT_TRUE(pollUntil(*driver, [&] { return driver->buffer().count() > 0 && port.InputCount() == 0; }));
    const int kept = driver->buffer().count();
    EXPECT_GT(kept, 0);
    EXPECT_LE(kept, records);

    // Half a message, then the adapter is pulled out.
    ASSERT_TRUE(pty->send(heat2->substr(0, 7)));
    QThread::msleep(50);
    pty->unplug();
    ::unlink(link.c_str());
    ASSERT_TRUE(pollUntil(*driver, [&] { return !events.empty(); }));
    EXPECT_EQ(events[0].rfind(link + ": the device is gone", 0), 0u) << events[0];
    EXPECT_TRUE(port.reconnecting());
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(driver->mode(), ModeSplit);
    EXPECT_EQ(driver->buffer().count(), kept) << "records taken before the loss stay";

    // Plugged in again: a new device under the same name.
    pty = std::make_unique<Pty>();
    ASSERT_TRUE(pty->ok);
    ASSERT_EQ(::symlink(pty->name.c_str(), link.c_str()), 0);
    ASSERT_TRUE(pollUntil(*driver, [&] { return events.size() >= 2; }));
    EXPECT_EQ(events[1], link + ": the device is back");
    EXPECT_TRUE(port.Connected());
    ASSERT_TRUE(pty->send(*heat2));
    // What heat 2 gives read whole, as split mode keeps it.
    auto atRest = decodeCapture("ares21", *heat2, {});
    ASSERT_TRUE(atRest.ok());
    std::vector<TLineRec> expected;
    for (auto r : atRest->records) {
        if (r.Kind == kind::KeepAlive || r.Kind == kind::Summary)
            continue;
        if (r.Lane == 0)
            r.Lane = 10; // the pool has no lane 0
        expected.push_back(r);
    }
    ASSERT_TRUE(
        pollUntil(*driver, [&] { return driver->buffer().count() >= kept + static_cast<int>(expected.size()); }));
    // The message cut by the loss is not taken; heat 2 arrives whole after it.
    std::vector<TLineRec> got;
    for (int i = kept; i < driver->buffer().count(); ++i)
        got.push_back(driver->buffer().recordAt(i));
    EXPECT_EQ(got, expected);
    driver->SetMode(ModeOff);
}
