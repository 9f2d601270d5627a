/*
 * Tests the record buffer: selecting by event and heat, then taking or deleting what matches,
 * counting pending times, and refusing access as the other element kind. It also checks the
 * default lanes of a new heat record and the order of the record queue.
 */
#include "chron/ChronDataBuf.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace wavelo::chron;

namespace {
// Sets only kind, event, heat text and lane, so each check depends on just these fields.
TLineRec rec(char k, int event, const std::string& heat, int lane) {
    TLineRec r;
    r.Kind = k;
    r.EventNo = event;
    r.HeatText = heat;
    r.Lane = lane;
    return r;
}
} // namespace

TEST(ChronDataBuf, NextSelectedWithRemoveTakesOnlyTheFoundRecord) {
    TChronDataBuf buf;
    buf.appendRecord(rec('A', 1, "1", 1));
    buf.appendRecord(rec('A', 1, "2", 2));
    buf.appendRecord(rec('I', 1, "1", 3));
    buf.appendRecord(rec('A', 1, "1", 4));
    // The selection covers every kind with event 1 and heat "1", including the 'I' record for lane
    // 3.
    buf.Select(1, "1");
    // With true the found record is removed (count 4 to 3); with false it stays, yet the next call
    // still moves on past it to lane 4.
    auto a = buf.NextSelected(true);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Lane, 1);
    EXPECT_EQ(buf.count(), 3);
    auto b = buf.NextSelected(false);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Lane, 3);
    auto c = buf.NextSelected(true);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Lane, 4);
    EXPECT_FALSE(buf.NextSelected(false));
    // The two records left are lane 2 (another heat) and lane 3, which was read without removal.
    EXPECT_EQ(buf.count(), 2);
    EXPECT_TRUE(buf.Contains(1, "2"));
    EXPECT_FALSE(buf.Contains(1, "3"));
}

TEST(ChronDataBuf, DeleteSelectedLeavesOtherHeats) {
    TChronDataBuf buf;
    buf.appendRecord(rec('A', 1, "1", 1));
    // Heat texts must match exactly: "1 " with a trailing space is not heat "1", so lane 2
    // survives the delete.
    buf.appendRecord(rec('A', 1, "1 ", 2));
    buf.appendRecord(rec('A', 2, "1", 3));
    buf.appendRecord(rec('A', 1, "1", 4));
    buf.Select(1, "1");
    buf.DeleteSelected();
    ASSERT_EQ(buf.count(), 2);
    EXPECT_EQ(buf.recordAt(0).Lane, 2);
    EXPECT_EQ(buf.recordAt(1).Lane, 3);
}

TEST(ChronDataBuf, PendingTimesCountsArrivalsAndSplits) {
    TChronDataBuf buf;
    // Of these nine kinds only 'A' (twice) and 'I' are counted, which gives 3.
    for (char k : std::string(" ZSAIRDXA"))
        buf.appendRecord(rec(k, 1, "1", 1));
    EXPECT_EQ(buf.PendingTimes(), 3);
}

TEST(ChronDataBuf, WrongDatatype) {
    TChronDataBuf records;
    // A buffer holding line records refuses every heat accessor with logic_error, including
    // appending a heat.
    records.appendRecord(TLineRec{});
    EXPECT_THROW(records.firstHeat(), std::logic_error);
    EXPECT_THROW(records.lastHeat(), std::logic_error);
    EXPECT_THROW(records.appendHeat(), std::logic_error);
    TChronDataBuf heats;
    heats.appendHeat();
    try {
        heats.firstRecord();
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Wrong datatype!");
    }
    // Contains on a heat buffer answers false instead of throwing.
    EXPECT_FALSE(heats.Contains(0, ""));
    TChronDataBuf empty;
    // An empty buffer still refuses firstHeat.
    EXPECT_THROW(empty.firstHeat(), std::logic_error);
}

TEST(ChronDataBuf, NewHeatHasElevenDefaultLanes) {
    THeatRec h;
    // Lane i sits at index i, so index 0 is lane 0 and index 10 is lane 10.
    for (int i = 0; i < kLaneCount; ++i) {
        EXPECT_EQ(h.Lanes[i].Kind, 'A');
        EXPECT_EQ(h.Lanes[i].Time, 0);
        EXPECT_EQ(h.Lanes[i].Lane, i);
    }
    EXPECT_FALSE(h.hasTime());
    // A nonzero time on any lane, even the last, makes hasTime true.
    h.Lanes[10].Time = 10;
    EXPECT_TRUE(h.hasTime());
}

TEST(LineRecQueue, FirstInFirstOut) {
    TLineRecQueue q;
    // Taking from an empty queue gives an empty result rather than throwing.
    EXPECT_FALSE(q.take());
    q.add(rec('S', 1, "1", 0));
    q.add(rec('A', 1, "1", 3));
    EXPECT_EQ(q.take()->Kind, 'S');
    EXPECT_EQ(q.take()->Lane, 3);
    EXPECT_FALSE(q.take());
}
