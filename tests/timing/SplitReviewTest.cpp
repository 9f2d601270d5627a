// The operator's split-by-split review: records taken by themselves (start, new heat, reaction,
// lanes outside the pool), times waiting for the operator, the questions about another heat and a
// lane without entry, and the did-not-start check when the next heat begins. No language file is
// loaded, so texts show as their ids with the values.

#include "meet/ResultsFixture.h"

#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "meet/Splits.h"
#include "timing/SplitReview.h"

#include <deque>

namespace wavelo::timing {
namespace {

using meet::test::k100Free;
using Step = SplitReview::Step;

// The result screen and the operator, answering from queues.
class FakeHost : public ReviewHost {
public:
    std::optional<meet::HeatRef> shownHeat() override { return shown; }
    // Counts heat switches, and showing a heat always succeeds.
    bool showHeat(const meet::HeatRef& heat) override {
        shown = heat;
        ++switches;
        return true;
    }
    void status(const std::string& text) override { statuses.push_back(text); }
    bool askYesNo(const std::string& question) override {
        asked.push_back(question);
        // An empty queue answers no, so a question the test did not plan for declines by default.
        const bool a = yes.empty() ? false : yes.front();
        if (!yes.empty())
            yes.pop_front();
        return a;
    }
    int askChoice(const std::string& question, const std::vector<std::string>& buttons) override {
        asked.push_back(question);
        lastButtons = buttons;
        // An empty queue picks button 0.
        const int c = choices.empty() ? 0 : choices.front();
        if (!choices.empty())
            choices.pop_front();
        return c;
    }
    std::optional<meet::HeatRef> shown;
    std::vector<std::string> statuses, asked, lastButtons;
    std::deque<bool> yes;
    std::deque<int> choices;
    int switches = 0;
};

class SplitReviewTest : public meet::test::ResultsTest {
protected:
    void SetUp() override {
        // Lanes 1..5 are swum. Swimmers 1..4 are entered in heat 1, lanes 1..4, and swimmer 5 in
        // heat 2, lane 1, which gives the review a second heat of the same event.
        ResultsTest::SetUp();
        setMain("edtBahnVon", "1");
        setMain("edtBahnBis", "5");
        setMain("grpPadDist", "0"); // 50 m splits
        addEvent(1, k100Free);
        swimmers(8);
        for (int lane = 1; lane <= 4; ++lane)
            rowids[lane] = entry(lane, 1, 1, lane);
        entry(5, 1, 2, 1);
        // The result screen starts on heat 1 of event 1, round 99.
        host.shown = meet::HeatRef{1, 99, 1, 0};
    }
    static chron::TLineRec rec(char kind, int lane, int lap = 1, core::SwimTime time = 0, const std::string& heat = "1",
                               int event = 1) {
        chron::TLineRec r;
        r.Kind = kind;
        r.EventNo = event;
        r.HeatText = heat;
        r.Lane = lane;
        r.LapCount = lap;
        r.Time = time;
        return r;
    }
    std::int64_t col(const char* field, int lane) {
        return sqlInt(std::string("SELECT ") + field + " FROM meldung WHERE rowid = " + std::to_string(rowids[lane]));
    }
    // Each call builds a new review over the same buffer and host. With follow false, records go
    // to the shown heat without asking.
    SplitReview review(bool follow = true) { return SplitReview(store(), buffer, host, follow); }

    chron::TChronDataBuf buffer;
    FakeHost host;
    std::map<int, std::int64_t> rowids;
};

TEST_F(SplitReviewTest, SplitsAreSavedOneByOneAndTheFinishIsTheTime) {
    auto r = review();
    r.open();
    chron::TLineRec reaction = rec('R', 2, 0);
    reaction.Remark = "+071";
    buffer.appendRecord(rec('S', 0, 0));
    buffer.appendRecord(reaction);
    buffer.appendRecord(rec('I', 2, 1, t(0, 31, 20)));
    buffer.appendRecord(rec('A', 2, 2, t(1, 4, 50)));
    // Each step handles the oldest record in the buffer.
    EXPECT_EQ(r.step(), Step::Taken); // start
    EXPECT_TRUE(r.startSeen());
    EXPECT_EQ(host.statuses.back(), "M172");
    EXPECT_EQ(r.step(), Step::Taken); // reaction, kept for the lane's first save
    EXPECT_EQ(r.reactionText(2), "+071");
    EXPECT_EQ(r.step(), Step::Waiting);
    // The first lane time clears the start flag.
    EXPECT_FALSE(r.startSeen());
    ASSERT_TRUE(r.waiting());
    EXPECT_EQ(r.waiting()->Lane, 2);
    // A waiting record is not consumed by further steps, only by a save or a drop.
    EXPECT_EQ(r.step(), Step::Waiting); // waits until the operator acts

    // The operator corrected the clock time before saving.
    auto saved = r.saveSplit(t(0, 31, 10), 1);
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    // The returned message carries lane 2 and the split distance 50 among its values.
    EXPECT_EQ(*saved, "M180 (2, 50, m)");
    // After the first save, the review owes a did-not-start check for the next heat.
    EXPECT_TRUE(r.idleCheckPending());
    EXPECT_EQ(col("Zeit", 2), 0); // not the finish yet
    ASSERT_EQ(r.step(), Step::Waiting);
    // Lap 2 is the finish, so this save also writes the entry's final time.
    ASSERT_TRUE(r.saveSplit(t(1, 4, 50), 2).ok());
    EXPECT_EQ(col("Zeit", 2), t(1, 4, 50));
    meet::Splits splits(store());
    auto d = splits.findForEntry(rowids[2], false);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->splits[0], t(0, 31, 10));
    EXPECT_EQ(d->splits[1], t(1, 4, 50));
    // The reaction remark held since the second step is stored as the lane's first take-over.
    EXPECT_EQ(d->takeOvers[0], "+071");
    EXPECT_EQ(r.step(), Step::Empty);
}

TEST_F(SplitReviewTest, ALapWithoutSplitIsRefusedAndKeepsWaiting) {
    auto r = review();
    r.open();
    buffer.appendRecord(rec('I', 1, 1, t(0, 30, 0)));
    ASSERT_EQ(r.step(), Step::Waiting);
    // Lap 7 has no split in a 100 m race with 50 m splits, so the save is refused with M179.
    auto refused = r.saveSplit(t(0, 30, 0), 7); // 100 m has two 50 m splits
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text().substr(0, 4), "M179");
    EXPECT_TRUE(r.waiting());
    // The refused record stays in the buffer until dropCurrent removes it.
    EXPECT_EQ(buffer.count(), 1);
    r.dropCurrent();
    EXPECT_EQ(host.statuses.back(), "M182");
    EXPECT_EQ(r.step(), Step::Empty);
}

TEST_F(SplitReviewTest, RecordsOfOtherLanesAndOddQuarterLengthsPassWithoutAQuestion) {
    auto r = review();
    r.open();
    buffer.appendRecord(rec('A', 7, 2, t(1, 0, 0))); // the meet swims lanes 1..5
    buffer.appendRecord(rec('A', 0, 2, t(1, 0, 0)));
    // Records for lanes outside the pool, 7 and 0, are taken silently.
    EXPECT_EQ(r.step(), Step::Taken);
    EXPECT_EQ(r.step(), Step::Taken);
    EXPECT_EQ(r.step(), Step::Empty);
    EXPECT_TRUE(host.asked.empty());

    setMain("RgrBahnLaenge", "0"); // 25 m pool
    setMain("grpPadDist", "2");    // 25 m splits: lap 3 ends at 75 m, no 50 m split
    buffer.appendRecord(rec('I', 1, 3, t(0, 50, 0)));
    buffer.appendRecord(rec('I', 1, 4, t(1, 5, 0)));
    // The settings changed above are read when a step runs, so lap 3 at 75 m is taken and lap 4 at
    // 100 m waits.
    EXPECT_EQ(r.step(), Step::Taken);
    EXPECT_EQ(r.step(), Step::Waiting);
    EXPECT_EQ(r.waiting()->LapCount, 4);
}

TEST_F(SplitReviewTest, ATimeInALaneWithoutEntryAsksWhetherToDropItOrStop) {
    auto r = review();
    r.open();
    buffer.appendRecord(rec('A', 5, 2, t(1, 0, 0)));
    host.choices = {0}; // accept: the record is dropped
    EXPECT_EQ(r.step(), Step::Taken);
    EXPECT_EQ(host.asked.back(), "M178 (5)");
    // Button 0 drops the record and button 1 closes the panel.
    EXPECT_EQ(host.lastButtons, (std::vector<std::string>{"M188", "G94"}));
    EXPECT_TRUE(buffer.empty());

    buffer.appendRecord(rec('A', 5, 2, t(1, 0, 0)));
    host.choices = {1}; // cancel: the panel closes, the record stays
    EXPECT_EQ(r.step(), Step::Close);
    EXPECT_EQ(buffer.count(), 1);
}

TEST_F(SplitReviewTest, ARecordOfAnotherHeatAsksWhichHeatApplies) {
    struct Case {
        int choice;
        Step step;
        int shownHeat; // afterwards
    };
    // Choice 0 switches to heat 2 and waits, choice 1 stays on heat 1 and waits, and choice 2
    // closes the panel.
    for (const Case c : {Case{0, Step::Waiting, 2}, Case{1, Step::Waiting, 1}, Case{2, Step::Close, 1}}) {
        SCOPED_TRACE(c.choice);
        buffer.clear();
        host.shown = meet::HeatRef{1, 99, 1, 0};
        host.choices = {c.choice};
        host.asked.clear();
        auto r = review();
        r.open();
        buffer.appendRecord(rec('I', 1, 1, t(0, 33, 0), "2"));
        EXPECT_EQ(r.step(), c.step);
        ASSERT_EQ(host.asked.size(), 1u);
        EXPECT_EQ(host.asked[0], "M176 (1, 2)");
        EXPECT_EQ(host.lastButtons, (std::vector<std::string>{"M187", "M188", "G94"}));
        EXPECT_EQ(host.shown->heat, c.shownHeat);
        // Once answered, the next record of that heat is not asked about again.
        if (c.step == Step::Waiting) {
            r.dropCurrent();
            buffer.appendRecord(rec('A', 1, 2, t(1, 3, 0), "2"));
            EXPECT_EQ(r.step(), Step::Waiting);
            EXPECT_EQ(host.asked.size(), 1u);
        }
    }
    // Without following, records are taken for the shown heat without a question.
    buffer.clear();
    host.asked.clear();
    auto r = review(false);
    r.open();
    buffer.appendRecord(rec('I', 1, 1, t(0, 33, 0), "2"));
    EXPECT_EQ(r.step(), Step::Waiting);
    EXPECT_TRUE(host.asked.empty());
}

TEST_F(SplitReviewTest, AStartFollowsItsHeatAndAnUnknownHeatIsOnlyReported) {
    auto r = review();
    r.open();
    // A start of another heat switches the shown heat without asking.
    buffer.appendRecord(rec('S', 0, 0, 0, "2"));
    EXPECT_EQ(r.step(), Step::Taken);
    EXPECT_EQ(host.shown->heat, 2);
    buffer.appendRecord(rec('S', 0, 0, 0, "9"));
    EXPECT_EQ(r.step(), Step::Taken);
    EXPECT_EQ(host.shown->heat, 2);
    // Heat 9 does not exist, so it is only reported in the status and the shown heat stays at 2.
    EXPECT_EQ(host.statuses.back(), "M171 (1),  9");
    buffer.appendRecord(rec('S', 0, 0, 0, "1", 44));
    EXPECT_EQ(r.step(), Step::Taken);
    EXPECT_EQ(host.statuses.back(), "M171 (44)");
}

TEST_F(SplitReviewTest, TheNextHeatMarksLanesWithoutTimeAsNotStarted) {
    auto r = review();
    r.open();
    // Lane 1 brought its time, lane 4 is idle by the mask, lanes 2 and 3 were active without time.
    chron::TLineRec first = rec('A', 1, 2, t(1, 1, 0));
    first.LaneMask = std::string(1, static_cast<char>(0x1C)) + std::string(1, '\0'); // lanes 1..3 active
    buffer.appendRecord(first);
    ASSERT_EQ(r.step(), Step::Waiting);
    ASSERT_TRUE(r.saveSplit(t(1, 1, 0), 2).ok());
    // Lane 3 gets a status before the check, so it counts as already judged.
    exec("UPDATE meldung SET SortCode = 2 WHERE rowid = ?1", {{"", store::Value(rowids[3])}});
    // A record of kind ' ' with no lane marks the next heat and runs the pending did-not-start
    // check.
    buffer.appendRecord(rec(' ', 0, 0));
    // One yes answers the question about lane 2, the only lane asked.
    host.yes = {true};
    EXPECT_EQ(r.step(), Step::Taken);
    // Only lane 2 is asked: lane 3 already has a status (disqualified), lane 4 was idle.
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0], "Swimmer2, Anna\nM174");
    EXPECT_EQ(col("SortCode", 1), 0);
    // Each lane marked as not started gets SortCode 3, the lane asked about as well as the idle
    // lane.
    EXPECT_EQ(col("SortCode", 2), 3);
    EXPECT_EQ(col("SortCode", 3), 2);
    EXPECT_EQ(col("SortCode", 4), 3);
    EXPECT_FALSE(r.idleCheckPending());
    EXPECT_EQ(host.statuses.back(), "M175");
}

TEST_F(SplitReviewTest, ANewHeatRecordAfterAStartChangesNothing) {
    auto r = review();
    r.open();
    chron::TLineRec first = rec('A', 1, 2, t(1, 1, 0));
    buffer.appendRecord(first);
    ASSERT_EQ(r.step(), Step::Waiting);
    ASSERT_TRUE(r.saveSplit(t(1, 1, 0), 2).ok());
    // A start before the new-heat record means the check does not run: status M173, no question,
    // no lane marked.
    buffer.appendRecord(rec('S', 0, 0));
    buffer.appendRecord(rec(' ', 0, 0));
    EXPECT_EQ(r.step(), Step::Taken);
    EXPECT_EQ(r.step(), Step::Taken);
    EXPECT_EQ(host.statuses.back(), "M173");
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(col("SortCode", 2), 0);
    EXPECT_TRUE(buffer.empty()); // taken, not left to block the review
}

TEST_F(SplitReviewTest, SaveHeatWritesTheWholeHeatOverExistingTimes) {
    auto r = review();
    r.open();
    // A time typed for lane 3 beforehand, which saveHeat has to overwrite.
    exec("UPDATE meldung SET Zeit = ?1 WHERE rowid = ?2",
         {{"", store::Value(t(1, 9, 0))}, {"", store::Value(rowids[3])}});
    for (int lane = 1; lane <= 4; ++lane) {
        buffer.appendRecord(rec('I', lane, 1, t(0, 30, lane)));
        buffer.appendRecord(rec('A', lane, 2, t(1, 2, lane)));
    }
    // The review waits on the first split. saveHeat writes the whole buffer at once instead of
    // saving split by split.
    ASSERT_EQ(r.step(), Step::Waiting);
    auto written = r.saveHeat();
    ASSERT_TRUE(written.ok()) << written.error().text();
    EXPECT_TRUE(written->written);
    EXPECT_EQ(host.statuses.back(), "M181S181 - " + core::trim(core::stageLongText(99, 1)));
    for (int lane = 1; lane <= 4; ++lane)
        EXPECT_EQ(col("Zeit", lane), t(1, 2, lane)) << lane;
    // After the heat is written, nothing is waiting and the buffer is empty.
    EXPECT_FALSE(r.waiting());
    EXPECT_EQ(r.step(), Step::Empty);
}

} // namespace
} // namespace wavelo::timing
