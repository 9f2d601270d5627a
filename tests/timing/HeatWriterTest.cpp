// Writing a heat from the timing buffer into the results: completeness, existing results, idle
// lanes, lanes without entry, and what a forced write keeps. No language file is loaded here, so
// messages show as their text ids with the values.

#include "meet/ResultsFixture.h"

#include "chron/ChronDataBuf.h"
#include "meet/Splits.h"
#include "timing/HeatWriter.h"

namespace wavelo::timing {
namespace {

using meet::test::k100Free;

class HeatWriterTest : public meet::test::ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        // Lanes 1..5 are swum but only lanes 1..4 get entries, so lane 5 is a pool lane without
        // entry, which the tests use for times that have nowhere to go.
        setMain("edtBahnVon", "1");
        setMain("edtBahnBis", "5");
        setMain("grpPadDist", "0"); // 50 m splits
        addEvent(1, k100Free);
        swimmers(4);
        // Swimmer n is entered in event 1, heat 1, lane n. The row ids are kept by lane so later
        // queries read exactly these entries.
        for (int lane = 1; lane <= 4; ++lane)
            rowids[lane] = entry(lane, 1, 1, lane);
    }
    // Every record belongs to event 1 and heat text "1", which heat() and heatOf place in heat 1.
    // An empty LaneMask tells the writer nothing about idle lanes, so only lanes with both splits
    // count as complete.
    static chron::TLineRec rec(char kind, int lane, int lap, core::SwimTime time, const std::string& mask = "") {
        chron::TLineRec r;
        r.Kind = kind;
        r.EventNo = 1;
        r.HeatText = "1";
        r.Lane = lane;
        r.LapCount = lap;
        r.Time = time;
        r.LaneMask = mask;
        return r;
    }
    // Both splits of lanes 1..4.
    void fullHeat() {
        // With 50 m splits on 100 m, lap 1 is the only intermediate split and lap 2 is the finish,
        // so this gives every entered lane both of its splits.
        for (int lane = 1; lane <= 4; ++lane) {
            buffer.appendRecord(rec('I', lane, 1, t(0, 30, lane)));
            buffer.appendRecord(rec('A', lane, 2, t(1, 2, lane)));
        }
    }
    // Reads the stored final time of a lane's entry row. It stays as typed until a write replaces
    // it.
    core::SwimTime zeit(int lane) {
        return static_cast<core::SwimTime>(
            sqlInt("SELECT Zeit FROM meldung WHERE rowid = " + std::to_string(rowids[lane])));
    }
    // Heat 1 of event 1 in round 99, the same place heatOf gives for HeatText "1".
    meet::HeatRef heat() { return meet::HeatRef{1, 99, 1, 0}; }

    // The writer reads the records from this buffer, and a successful write empties it. A skipped
    // write leaves it full for a later forced write.
    chron::TChronDataBuf buffer;
    std::map<int, std::int64_t> rowids;
};

TEST_F(HeatWriterTest, CompleteWhenEveryEnteredLaneHasBothSplits) {
    HeatWriter w(store());
    fullHeat();
    // The record passed in is the one that triggers the check. Its own time is not needed, so 0 is
    // passed.
    EXPECT_TRUE(w.heatComplete(buffer, rec('A', 4, 2, 0), heat()));
    // A time in lane 5, which has no entry, keeps the heat incomplete.
    buffer.appendRecord(rec('A', 5, 2, t(1, 5, 0)));
    EXPECT_FALSE(w.heatComplete(buffer, rec('A', 5, 2, 0), heat()));
}

TEST_F(HeatWriterTest, IdleLaneCountsAsCompleteAndIsMarkedNotStarted) {
    HeatWriter w(store());
    // The fee set here is the value that the idle lane's MReuegeld column must hold after the
    // write.
    w.setPenaltyFee(1);
    for (int lane = 1; lane <= 3; ++lane) {
        buffer.appendRecord(rec('I', lane, 1, t(0, 30, lane)));
        buffer.appendRecord(rec('A', lane, 2, t(1, 2, lane)));
    }
    // Without a mask, lane 4 looks like an entered lane still missing its splits, so the heat is
    // not complete yet.
    EXPECT_FALSE(w.heatComplete(buffer, rec('A', 3, 2, 0), heat()));
    // Lanes 1..3 active, lane 4 idle: bits 4..2 of the first character.
    const std::string mask = std::string(1, static_cast<char>(0x1C)) + std::string(1, '\0');
    EXPECT_TRUE(w.heatComplete(buffer, rec('A', 3, 2, 0, mask), heat()));
    // An automatic write (force false) goes through because nothing has been typed into this heat.
    auto out = w.writeHeat(buffer, rec('A', 3, 2, 0, mask), heat(), false);
    ASSERT_TRUE(out.ok()) << out.error().text();
    EXPECT_TRUE(out->written);
    EXPECT_EQ(zeit(1), t(1, 2, 1));
    // The idle lane gets SortCode 3, the same code the split review gives a lane marked as not
    // started.
    EXPECT_EQ(sqlInt("SELECT SortCode FROM meldung WHERE rowid = " + std::to_string(rowids[4])), 3);
    EXPECT_EQ(sqlInt("SELECT MReuegeld FROM meldung WHERE rowid = " + std::to_string(rowids[4])), 1);
    EXPECT_TRUE(buffer.empty());
}

TEST_F(HeatWriterTest, WritesTimesAndSplitsAndEmptiesTheBuffer) {
    HeatWriter w(store());
    fullHeat();
    // Lane 2 gets two reaction records and only the second one has a remark. The take-over stored
    // below is that remark.
    buffer.appendRecord(rec('R', 2, 0, 0));
    chron::TLineRec reaction = rec('R', 2, 0, 0);
    reaction.Remark = "+065";
    buffer.appendRecord(reaction);
    auto out = w.writeHeat(buffer, rec('A', 4, 2, 0), heat(), false);
    ASSERT_TRUE(out.ok()) << out.error().text();
    EXPECT_TRUE(out->written);
    // An empty problems text means no lane was left without a time and no time was left without an
    // entry.
    EXPECT_EQ(out->problems, "");
    for (int lane = 1; lane <= 4; ++lane)
        EXPECT_EQ(zeit(lane), t(1, 2, lane)) << lane;
    // Reads the split list back by the entry's row id, so the check covers what was stored and not
    // what was in the buffer.
    meet::Splits splits(store());
    auto d = splits.findForEntry(rowids[2], false);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->splits[0], t(0, 30, 2));
    EXPECT_EQ(d->splits[1], t(1, 2, 2));
    EXPECT_EQ(d->takeOvers[0], "+065");
    EXPECT_TRUE(buffer.empty());
}

TEST_F(HeatWriterTest, ExistingResultsStopAnAutomaticWriteButNotAForcedOne) {
    HeatWriter w(store());
    // A time typed by hand for lane 3 before any timing arrives. It counts as an existing result.
    exec("UPDATE meldung SET Zeit = ?1 WHERE rowid = ?2",
         {{"", store::Value(t(1, 9, 0))}, {"", store::Value(rowids[3])}});
    fullHeat();
    // The automatic write refuses the heat and reports M366 in its log. It leaves both the buffer
    // and the typed time untouched.
    auto skipped = w.writeHeat(buffer, rec('A', 4, 2, 0), heat(), false);
    ASSERT_TRUE(skipped.ok());
    EXPECT_FALSE(skipped->written);
    EXPECT_NE(skipped->log.find("M366"), std::string::npos) << skipped->log;
    EXPECT_FALSE(buffer.empty());
    EXPECT_EQ(zeit(3), t(1, 9, 0));
    // The forced write needs no lane time in its triggering record. It overwrites the typed time
    // because lane 3 has a finish touch in the buffer.
    auto forced = w.writeHeat(buffer, rec('Z', 0, 0, 0), heat(), true);
    ASSERT_TRUE(forced.ok());
    EXPECT_TRUE(forced->written);
    EXPECT_EQ(zeit(3), t(1, 2, 3));
}

TEST_F(HeatWriterTest, AForcedWriteKeepsATypedTimeWhereTheTouchIsMissing) {
    HeatWriter w(store());
    exec("UPDATE meldung SET Zeit = ?1 WHERE rowid = ?2",
         {{"", store::Value(t(1, 9, 0))}, {"", store::Value(rowids[3])}});
    for (int lane : {1, 2, 4}) {
        buffer.appendRecord(rec('I', lane, 1, t(0, 30, lane)));
        buffer.appendRecord(rec('A', lane, 2, t(1, 2, lane)));
    }
    buffer.appendRecord(rec('I', 3, 1, t(0, 31, 0))); // lane 3 missed the finish pad
    auto out = w.writeHeat(buffer, rec('Z', 0, 0, 0), heat(), true);
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(out->written);
    // Without a finish record for lane 3, the forced write keeps the typed time and lists the lane
    // under M361 in its problems.
    EXPECT_EQ(zeit(3), t(1, 9, 0));
    EXPECT_NE(out->problems.find("M361 (3)"), std::string::npos) << out->problems;
}

TEST_F(HeatWriterTest, TimesWithoutEntryAreReportedNotWritten) {
    HeatWriter w(store());
    fullHeat();
    buffer.appendRecord(rec('A', 5, 2, t(1, 5, 0)));
    auto out = w.writeHeat(buffer, rec('Z', 0, 0, 0), heat(), true);
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(out->written);
    // The time in lane 5 is only listed in the problems, with lane 5 among the values.
    EXPECT_NE(out->problems.find("M364 (5, 1)"), std::string::npos) << out->problems;
    // No entry row is created for the unentered lane.
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM meldung WHERE Bahn = 5"), 0);
}

TEST_F(HeatWriterTest, HeatNotInTheStartList) {
    HeatWriter w(store());
    auto missing = w.heatOf(rec('A', 1, 2, 0));
    EXPECT_TRUE(missing.ok());
    chron::TLineRec other = rec('A', 1, 2, t(1, 0, 0));
    other.HeatText = "7";
    // Heat 7 has no entry in the start list, so heatOf refuses it.
    EXPECT_FALSE(w.heatOf(other).ok());
}

// A system that reports no heat, or a designation of a round the event does not hold, must never
// land in heat 1 (where the results page's forgiving reading would put it): the heat is refused
// with M367 and its records stay in the buffer for the operator.
TEST_F(HeatWriterTest, AHeatTextThatPlacesNoHeatIsRefused) {
    HeatWriter w(store());
    // The refused texts are empty, blank, bare letters, a letter and number, zero, a heat missing
    // from the start list, and an unreadable text.
    for (const char* text : {"", " ", "A", "B", "F", "H1", "S1", "X1", "Y1", "0", "7", "x"}) {
        chron::TLineRec r = rec('Z', 0, 0, 0);
        r.HeatText = text;
        auto placed = w.heatOf(r);
        // The streamed message is only built when placed.ok() is true, so reading placed->heat
        // there is valid.
        ASSERT_FALSE(placed.ok()) << "'" << text << "' placed in heat " << placed->heat;
        EXPECT_EQ(placed.error().textId, "M367") << text;
    }
    // Blanks around the number and a leading zero still place the record in heat 1 of round 99.
    for (const char* text : {"1", " 1 ", "01"}) {
        chron::TLineRec r = rec('Z', 0, 0, 0);
        r.HeatText = text;
        auto placed = w.heatOf(r);
        ASSERT_TRUE(placed.ok()) << text;
        EXPECT_EQ(placed->heat, 1);
        EXPECT_EQ(placed->round, 99);
    }
}

} // namespace
} // namespace wavelo::timing
