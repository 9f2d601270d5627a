/*
 * Tests the timing driver base class through ScriptClock, which hands out prepared records without
 * a port, and shows how each mode filters, places and buffers them. It also drives the OSM 6
 * driver over a port to check open failure, line settings taken from the "Ports" section, the
 * end-byte timeout on a manual clock, and idle lanes at heat end. A test calls init after the Qt
 * application exists, then SetMode, then feeds or polls.
 */
#include "chron/Clock.h"
#include "ChronTestSupport.h"
#include "chron/OmegaClocks.h"
#include "core/settings/TVelIniFile.h"

#include <gtest/gtest.h>

using namespace wavelo::chron;
using namespace wavelo::chron::test;

namespace {

// A driver that hands out prepared records, one per call, with no port bytes needed.
class ScriptClock : public TClock {
public:
    using TClock::TClock;
    // Without a port in use, activating a mode does not try to open the port, so ScriptClock runs
    // with an empty TVelComPort.
    void SetDefaults() override {
        TClock::SetDefaults();
        m_caps.UsesPort = false;
    }
    // m_dataWithoutPort stays true while the script still holds records and turns false once it
    // runs dry.
    std::optional<TLineRec> ReadRecord() override {
        if (script.empty()) {
            m_dataWithoutPort = false;
            return std::nullopt;
        }
        TLineRec r = script.front();
        script.erase(script.begin());
        m_dataWithoutPort = !script.empty();
        return r;
    }
    // A single poll is expected to consume the whole script, since each test checks the buffer
    // straight after feed.
    void feed(std::vector<TLineRec> recs) {
        script = std::move(recs);
        m_dataWithoutPort = !script.empty();
        poll();
    }
    std::vector<TLineRec> script;
};

// Every record belongs to event 3, heat "2", unless a host translation changes that.
TLineRec rec(char k, int lane = 0, int time = 0, char flag = ' ') {
    TLineRec r;
    r.Kind = k;
    r.Lane = lane;
    r.Time = time;
    r.Flag = flag;
    r.EventNo = 3;
    r.HeatText = "2";
    return r;
}

// Members are built before the constructor body runs, so the Qt application exists only by the
// time init is called.
struct Fixture {
    Fixture() {
        ensureApp();
        clock.init();
    }
    TestHost host;
    RecordingPrompter prompter;
    TVelComPort port;
    // Declared last so that host, port and prompter exist before the clock takes references to
    // them.
    ScriptClock clock{host, port, prompter};
};

} // namespace

TEST(Clock, HeatModeCollectsArrivalsPerHeat) {
    Fixture f;
    ASSERT_TRUE(f.clock.SetMode(ModeHeat));
    // The second blank adds no heat because the current heat is still empty; the 'R' record and
    // the 'I' split leave no time behind.
    f.clock.feed({rec(' '), rec(' '), rec('R', 4), rec('A', 4, 300000), rec('A', 4, 310000), rec('I', 5, 150000)});
    EXPECT_EQ(f.clock.buffer().count(), 1) << "two blank records, one heat";
    EXPECT_FALSE(f.clock.HeatEmpty());
    EXPECT_EQ(f.clock.buffer().lastHeat().Lanes[4].Time, 310000) << "a second arrival replaces the first";
    EXPECT_EQ(f.clock.buffer().lastHeat().Lanes[5].Time, 0) << "splits are not kept";
    // After 'Z' the buffer holds two heats, and only one of them counts as pending.
    f.clock.feed({rec('A', 0, 290000), rec('Z')});
    EXPECT_EQ(f.clock.buffer().count(), 2);
    EXPECT_TRUE(f.clock.HasData());
    EXPECT_EQ(f.clock.PendingCount(), 1);
    // Without a lane 0 in the pool, an arrival reported on lane 0 is stored as lane 10.
    EXPECT_EQ(f.clock.LaneRecord(10)->Time, 290000) << "lane 0 is lane 10 when the pool has no lane 0";
    EXPECT_EQ(f.clock.currentEvent(), 3);
    f.clock.ConsumeFirst();
    // ConsumeFirst removes the pending heat, so nothing pending is left.
    EXPECT_FALSE(f.clock.HasData());
}

TEST(Clock, LaneOnlyTenClosesTheHeat) {
    Fixture f;
    f.host.laneZero = true;
    ASSERT_TRUE(f.clock.SetMode(ModeHeat));
    // With a lane 0 pool, a blank after a lane-10 arrival still opens a new heat (count 2).
    f.clock.feed({rec('A', 10, 290000), rec(' ')});
    EXPECT_EQ(f.clock.buffer().count(), 2);
    f.clock.feed({rec('A', 0, 280000)});
    EXPECT_EQ(f.clock.buffer().lastHeat().Lanes[0].Time, 280000) << "lane 0 kept where the pool has one";
}

TEST(Clock, ImpossibleLanesAreRefused) {
    Fixture f;
    ASSERT_TRUE(f.clock.SetMode(ModeHeat));
    std::vector<TLineRec> seen;
    f.clock.Subscribe([&](const TLineRec& r) { seen.push_back(r); });
    // Lanes 11, -1 and 99 are refused and counted before subscribers are told, so only lane 3 is
    // seen.
    f.clock.feed({rec('A', 11, 300000), rec('A', -1, 300000), rec('R', 99), rec('A', 3, 300000)});
    EXPECT_EQ(f.clock.rejectedLanes(), 3);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Lane, 3);
}

TEST(Clock, ManualTimesOnlyWhenTakenOrInTestMode) {
    Fixture f;
    ASSERT_TRUE(f.clock.SetMode(ModeSplit));
    // The 'M' flag marks a manual time, which is dropped unless the host takes manual times, so
    // only lane 2 is kept.
    f.clock.feed({rec('A', 1, 300000, 'M'), rec('A', 2, 300000)});
    EXPECT_EQ(f.clock.buffer().count(), 1);
    f.host.takeManual = true;
    f.clock.feed({rec('A', 1, 300000, 'M')});
    EXPECT_EQ(f.clock.buffer().count(), 2);
    f.host.takeManual = false;
    // The buffer holds data, so the switch to test mode needs a yes from the prompter.
    f.prompter.setAnswer(true);
    ASSERT_TRUE(f.clock.SetMode(ModeTest));
    f.clock.feed({rec('A', 1, 300000, 'M'), rec('X')});
    EXPECT_EQ(f.clock.buffer().count(), 2);
}

TEST(Clock, SplitModeKeepsAllButKeepAliveAndSummary) {
    Fixture f;
    ASSERT_TRUE(f.clock.SetMode(ModeSplit));
    // Of these eight records, 'X' and 'Z' are dropped; PendingCount counts only the 'I' and 'A'
    // times.
    f.clock.feed({rec(' '), rec('S'), rec('R', 1), rec('I', 1, 1), rec('D', 1), rec('A', 2, 2), rec('X'), rec('Z')});
    EXPECT_EQ(f.clock.buffer().count(), 6);
    EXPECT_EQ(f.clock.PendingCount(), 2);
    // Split mode answers every lane with the first buffered record, here the blank one.
    EXPECT_EQ(f.clock.LaneRecord(7)->Kind, ' ') << "split mode: the first record for every lane";
    EXPECT_EQ(f.clock.LaneRecord(2)->Kind, ' ');
    // Translation is applied as records come in, so event 3, heat "2" is stored as 103, "A".
    f.host.translate = [](std::int32_t& e, std::string& h) {
        e += 100;
        h = "A";
    };
    f.clock.feed({rec('A', 5, 3)});
    EXPECT_TRUE(f.clock.Contains(103, "A"));
    ASSERT_TRUE(f.clock.Select(103, "A"));
    auto r = f.clock.NextSelected(true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Lane, 5);
    // Taking with removal leaves no record for that event and heat.
    EXPECT_FALSE(f.clock.Contains(103, "A"));
}

TEST(Clock, ModeChangeWithDataAsksAndNoKeepsEverything) {
    Fixture f;
    ASSERT_TRUE(f.clock.SetMode(ModeSplit));
    f.clock.feed({rec('A', 1, 300000)});
    f.prompter.setAnswer(false);
    // A no answer keeps the old mode and every record; the question is asked under the key "M105".
    EXPECT_FALSE(f.clock.SetMode(ModeHeat));
    EXPECT_EQ(f.prompter.asked, std::vector<std::string>{"M105"});
    EXPECT_EQ(f.clock.mode(), ModeSplit);
    EXPECT_EQ(f.clock.buffer().count(), 1);
    f.prompter.setAnswer(true);
    // A yes empties the buffer, and heat mode then starts one new empty heat.
    EXPECT_TRUE(f.clock.SetMode(ModeHeat));
    EXPECT_EQ(f.clock.buffer().count(), 1) << "emptied, then one new heat";
    EXPECT_FALSE(f.clock.HasData());
    // Nothing to lose: no question.
    EXPECT_TRUE(f.clock.SetMode(ModeOff));
    // Still two questions: switching off with nothing to lose asks nothing, and the poll timer
    // stops.
    EXPECT_EQ(f.prompter.asked.size(), 2u);
    EXPECT_FALSE(f.clock.pollTimerActive());
}

TEST(Clock, PortThatCannotOpenWarnsAndStaysOff) {
    ensureApp();
    TestHost host;
    RecordingPrompter prompter;
    TVelComPort port;
    // The device path does not exist, so opening fails when the mode is set.
    port.setPortName("/dev/ttyWAVELO-none");
    TClockOsm6 osm(host, port, prompter);
    osm.init();
    EXPECT_FALSE(osm.SetMode(ModeHeat));
    EXPECT_EQ(osm.mode(), ModeOff);
    // The notice is the key "M106" followed by the port name in parentheses.
    EXPECT_EQ(prompter.notices, std::vector<std::string>{"M106  (/dev/ttyWAVELO-none)"});
}

TEST(Clock, PortsSectionOverridesDriverDefaults) {
    ensureApp();
    TestHost host;
    RecordingPrompter prompter;
    TVelComPort port;
    port.setPortName("/dev/ttyX");
    port.setDevice(std::make_unique<MemoryDevice>());
    // As the site keeps them: by hand in the program settings, read by whoever opens the link.
    wavelo::core::TVelMemIniFile settings("[Ports]\n/dev/ttyX=19200,8,Odd,2\nIP_BOARD=10.0.0.5\n");
    TimingOptions opts;
    opts.ports = portOverrides(settings);
    TClockOsm6 osm(host, port, prompter, opts);
    osm.init();
    // Before activation the port carries the driver's own defaults; the override is applied only
    // when the mode opens the link.
    EXPECT_EQ(port.SettingsText(), "9600,7,Even,1");
    ASSERT_TRUE(osm.SetMode(ModeHeat));
    EXPECT_EQ(port.SettingsText(), "19200,8,Odd,2");
    EXPECT_TRUE(osm.pollTimerActive());
}

TEST(Clock, ReadFramedWaitsTenTicksForTheEndByte) {
    ensureApp();
    struct Case {
        std::uint32_t restAtMs;
        bool complete;
    } cases[] = {{300, true}, {540, true}, {600, false}};
    for (const auto& c : cases) {
        ManualTickClock mclock(1000);
        TestHost host;
        RecordingPrompter prompter;
        TVelComPort port(mclock);
        std::string h = "000A \x5f\x5f   12 3   2";
        // The literal is split after "\x01" because a hex escape swallows every following hex
        // digit, which would merge "00" into the escape.
        port.setDevice(std::make_unique<ScriptedDevice>(
            mclock, std::vector<std::pair<std::uint32_t, std::string>>{{1000, frame(h)},
                                                                       {1000, "\x01"
                                                                              "00\n402    "},
                                                                       {1000 + c.restAtMs, " 1:02.34 \x04"}}));
        TClockOsm6 osm(host, port, prompter);
        osm.init();
        ASSERT_TRUE(osm.SetMode(ModeSplit));
        // The manual clock starts at 1000, so the first two chunks are readable at once, and this
        // single poll has to wait through the device for the rest.
        osm.poll();
        EXPECT_EQ(osm.buffer().count(), c.complete ? 1 : 0) << c.restAtMs;
        if (c.complete) {
            // The time is read from " 1:02.34" in the frame's rest.
            EXPECT_EQ(osm.buffer().firstRecord().Time, 623040);
        }
    }
}

TEST(Clock, HeatCompletedMarksIdleLanesFromTheWinnersMask) {
    ensureApp();
    TestHost host;
    RecordingPrompter prompter;
    TVelComPort port;
    // Each call builds a heading frame and a lane frame: the lane number, "01", then the time
    // field.
    auto h = [](int lane, const char* t) {
        char b[64];
        // snprintf gets no arguments, so both lanes share the same heading bytes.
        std::snprintf(b, sizeof b, "000A \x1e\x1f   12 3   1");
        return frame(b) + frame(std::string("00\n") + std::to_string(lane) + "01    " + t + " ");
    };
    // After two lane results, a heading with other mask bytes and an all-blank lane frame complete
    // the heat.
    port.setDevice(std::make_unique<MemoryDevice>(h(4, " 1:02.34") + h(3, " 1:01.00") +
                                                  frame("001A \x1f\x1f   12 3   0") +
                                                  frame("00\n000" + std::string(13, ' '))));
    TClockOsm6 osm(host, port, prompter);
    osm.init();
    ASSERT_TRUE(osm.SetMode(ModeHeat));
    osm.poll();
    ASSERT_EQ(osm.buffer().count(), 2);
    const THeatRec& done = osm.buffer().firstHeat();
    for (int lane = 0; lane <= 10; ++lane)
        EXPECT_EQ(done.Lanes[lane].LaneIdle, lane == 5) << lane;
    EXPECT_TRUE(osm.FinishHeat() == false) << "the new heat holds no time";
}
