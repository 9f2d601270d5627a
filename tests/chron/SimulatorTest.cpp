/*
 * Drives the timing simulator by hand with a manual tick clock and checks the records it queues:
 * the start, a reaction remark, laps as splits and then an arrival, places in order of completion,
 * and the summary text per lane. drain empties the simulator's queue in order, so each test
 * asserts on the whole sequence queued since the last take. The last test wraps the simulator in
 * the test driver, whose buffer grows by one record for each releaseNext followed by poll. It also
 * checks that switching that driver's mode on and off shows and hides the simulator through
 * onShowSimulator.
 */
#include "chron/Simulator.h"
#include "ChronTestSupport.h"

#include <gtest/gtest.h>

using namespace wavelo::chron;
using namespace wavelo::chron::test;

namespace {
// Takes records until the queue gives none, keeping queue order, so the indexes the tests check
// follow the order the simulator produced them in.
std::vector<TLineRec> drain(TimingSimulator& sim) {
    std::vector<TLineRec> out;
    while (auto r = sim.queue().take())
        out.push_back(*r);
    return out;
}
} // namespace

TEST(Simulator, LapsPlacesAndLaneButtons) {
    // The clock starts at 5000, and the simulator's times count from the start, not from this
    // value: 31234 ticks after the start give the lap time checked below.
    ManualTickClock clock(5000);
    // The callback's value 72 comes back as the reaction remark "+072" on the 'R' record.
    TimingSimulator sim(clock, [](int, int) { return 72; });
    sim.laps = 2;
    // Before start() a lane press is refused, and a second start() is refused too.
    EXPECT_FALSE(sim.lane(3, false)) << "lanes wait for the start";
    ASSERT_TRUE(sim.start());
    EXPECT_FALSE(sim.start());
    // Lane 3 pressed with true before any lap yields the 'R' record with lap count 0.
    sim.lane(3, true);
    clock.advance(31234);
    sim.lane(3, false);
    // Lanes 3, 4 and 5 finish lap 1 in that order, so lane 5 gets place 3 on its split.
    sim.lane(4, false);
    sim.lane(5, false);
    clock.advance(30000);
    // With laps = 2 this second touch is lane 3's arrival; the lane is then disabled and further
    // presses return false.
    sim.lane(3, false);
    EXPECT_FALSE(sim.laneEnabled(3));
    EXPECT_FALSE(sim.lane(3, false));
    // Lane 4 pressed with true after one lap yields a 'D' record that keeps lap count 1 and place
    // 3.
    sim.lane(4, true);
    auto recs = drain(sim);
    // Seven records: start, reaction, three lap-1 splits, lane 3's arrival and lane 4's 'D'.
    ASSERT_EQ(recs.size(), 7u);
    EXPECT_EQ(recs[0].Kind, 'S');
    EXPECT_EQ(recs[1].Kind, 'R');
    EXPECT_EQ(recs[1].Remark, "+072");
    EXPECT_EQ(recs[1].LapCount, 0);
    EXPECT_EQ(recs[2].Kind, 'I');
    EXPECT_EQ(recs[2].LapCount, 1);
    EXPECT_EQ(recs[2].Time, 312030);
    EXPECT_EQ(recs[4].Place, 3) << "third lane to complete lap 1";
    EXPECT_EQ(recs[5].Kind, 'A');
    EXPECT_EQ(recs[5].LapCount, 2);
    EXPECT_EQ(recs[5].Time, 612030);
    EXPECT_EQ(recs[6].Kind, 'D');
    EXPECT_EQ(recs[6].LapCount, 1);
    EXPECT_EQ(recs[6].Place, 3);
    for (const auto& r : recs) {
        EXPECT_EQ(r.EventNo, 1);
        EXPECT_EQ(r.HeatText, "3");
    }
    // Lane 3's total is 31234 + 30000 = 61234 ticks, shown as 1:01.23; index 0 of the summary
    // lines holds only "0:".
    EXPECT_EQ(sim.summaryLines()[3], "3:01. (02)  1:01.23");
    EXPECT_EQ(sim.summaryLines()[0], "0:");
}

TEST(Simulator, NewRaceAfterAStartIncreasesTheHeat) {
    ManualTickClock clock;
    TimingSimulator sim(clock);
    // Before any start the new-heat record keeps heat text "3"; only a new race after a start
    // moves the heat on.
    sim.newRace();
    EXPECT_EQ(sim.queue().take()->HeatText, "3");
    sim.start();
    sim.summary();
    // After the summary the lanes stay disabled until the next new race.
    EXPECT_FALSE(sim.laneEnabled(1));
    sim.keepAlive();
    sim.newRace();
    auto recs = drain(sim);
    // The start, the summary, the keep-alive 'X' with event 0 and the new heat ' ' with heat text
    // "4"; the first new-heat record was already taken above.
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[2].Kind, 'X');
    EXPECT_EQ(recs[2].EventNo, 0);
    EXPECT_EQ(recs[3].Kind, ' ');
    EXPECT_EQ(recs[3].HeatText, "4");
    EXPECT_TRUE(sim.startEnabled());
    // The new race enables the start again and resets the clock text.
    EXPECT_EQ(sim.clockText(), "0:00");
}

TEST(Simulator, TestDriverDeliversOneRecordPerRelease) {
    ensureApp();
    TestHost host;
    RecordingPrompter prompter;
    TVelComPort port;
    ManualTickClock clock;
    // The test driver runs on the manual clock, so nothing moves unless the test advances it.
    TClockTesten testen(host, port, prompter, {}, clock);
    testen.init();
    bool shown = false;
    testen.onShowSimulator = [&](bool s) { shown = s; };
    ASSERT_TRUE(testen.SetMode(ModeTest));
    EXPECT_TRUE(shown);
    testen.simulator().start();
    testen.simulator().lane(1, false);
    testen.simulator().lane(2, false);
    // The start and both lane touches are queued, but poll alone delivers nothing until a record
    // is released.
    testen.poll();
    EXPECT_EQ(testen.buffer().count(), 0);
    // Each release lets one record through; three exist, so the fourth release leaves the count at
    // 3.
    for (int i = 1; i <= 4; ++i) {
        testen.releaseNext();
        testen.poll();
        EXPECT_EQ(testen.buffer().count(), std::min(i, 3));
    }
    EXPECT_EQ(testen.buffer().recordAt(0).Kind, 'S');
    EXPECT_EQ(testen.buffer().recordAt(2).Lane, 2);
    ASSERT_TRUE(testen.SetMode(ModeOff));
    EXPECT_FALSE(shown);
}
