// Combined events: definitions, membership, sums with surcharges and statuses, ranking.

#include "ResultsFixture.h"

#include "core/values/SwimCodes.h"
#include "meet/Combined.h"

namespace wavelo::meet::test {
namespace {

// Each test starts with three events, numbered 1 to 3, over 100, 200 and 400 free. The helpers
// below save definitions, compute and rank, and read back the mkref rows of a swimmer.
class CombinedTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        addEvent(1, k100Free);
        addEvent(2, k200Free);
        addEvent(3, k400Free);
    }
    // Fills every slot that is not named with 0, as all the tests do. minResults defaults to 3, so
    // callers with fewer events must lower it.
    CombinedDefinition define(std::array<int, 8> events, int minResults = 3) {
        CombinedDefinition d;
        d.name = "Freestyle";
        d.events = events;
        d.minResults = minResults;
        return d;
    }
    void save(CombinedDefinition& d) {
        auto st = saveCombinedDefinition(store(), d);
        ASSERT_TRUE(st.ok()) << st.error().text();
    }
    // detail is the inverse of onlyRated, so passing false also lists the members who miss
    // results. Failures only EXPECT here, so the test goes on. Only the lines of the first block
    // are returned, and an empty vector when the ranking failed or has no block.
    std::vector<CombinedLine> ranked(int considered = 3, bool onlyRated = true) {
        CombinedOptions o;
        o.eventCount = considered;
        o.detail = !onlyRated;
        o.onlyRated = onlyRated;
        auto st = computeCombined(store(), o);
        EXPECT_TRUE(st.ok()) << st.error().text();
        auto blocks = combinedRanking(store(), o);
        EXPECT_TRUE(blocks.ok());
        return blocks && !blocks->empty() ? blocks->front().lines : std::vector<CombinedLine>{};
    }
    std::int64_t summe(int swId) { return sqlInt("SELECT Summe FROM mkref WHERE \"SW-ID\" = " + std::to_string(swId)); }
    // The column name is pasted into the SQL as it stands, so callers pass only fixed column
    // names.
    std::int64_t field(const std::string& name, int swId) {
        return sqlInt("SELECT " + name + " FROM mkref WHERE \"SW-ID\" = " + std::to_string(swId));
    }
};

// Swimmers 1 and 2 both sum 1:00 + 2:00 + 4:00 = 7:00.00, stored as 42000 in Summe. Swimmer 3 is
// 0.50 slower in event 2. The tie shows a blank rank text on the second line but stores Rang 1 for
// both, and the third line gets rank 3 from its position.
TEST_F(CombinedTest, TiedSumsShareTheRankAndTheNextGetsItsLineNumber) {
    auto d = define({1, 2, 3, 0, 0, 0, 0, 0});
    save(d);
    swimmers(3);
    for (int sw = 1; sw <= 3; ++sw) {
        entry(sw, 1, 1, sw, t(1, 0, 0));
        entry(sw, 2, 1, sw, t(2, 0, sw == 3 ? 50 : 0));
        entry(sw, 3, 1, sw, t(4, 0, 0));
    }
    const auto lines = ranked();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rankText, "1.");
    EXPECT_EQ(lines[1].rankText, "");
    EXPECT_EQ(lines[2].rankText, "3.");
    EXPECT_EQ(lines[0].sumText, "7:00.00");
    EXPECT_EQ(summe(1), 42000);
    EXPECT_EQ(field("Rang", 2), 1);
    EXPECT_EQ(field("Rang", 3), 3);
    EXPECT_EQ(sqlInt("SELECT LastCalc FROM mkstruc"), 3);
}

// The loop runs once for a time sum (0) and once for a points sum (1). The tables are cleared at
// the start of each pass so that each pass starts from an empty store.
TEST_F(CombinedTest, FixedSurchargeOfADisqualifiedSwim) {
    // Times: +5 seconds. Points: -5 points (the same swim without status is the reference).
    for (int sumType : {0, 1}) {
        exec("DELETE FROM mkstruc");
        exec("DELETE FROM meldung");
        exec("DELETE FROM schwimmer");
        auto d = define({1, 0, 0, 0, 0, 0, 0, 0}, 1);
        d.sumType = sumType;
        d.surchargeFixed = 5;
        save(d);
        swimmers(2);
        entry(1, 1, 1, 1, t(1, 0, 0));
        // Same time as swimmer 1 but with status 2, so only the surcharge separates them: 500 in
        // Summe for times, 5 for points.
        entry(2, 1, 1, 2, t(1, 0, 0), 2);
        ranked(1);
        if (sumType == 0)
            EXPECT_EQ(summe(2) - summe(1), 500);
        else
            EXPECT_EQ(summe(2) - summe(1), 5); // 10000 - points
        // The surcharge takes the place of disqualification, so swimmer 2 keeps SortCode 0.
        EXPECT_EQ(field("SortCode", 2), 0);
    }
}

TEST_F(CombinedTest, StatusesOverallDisqualifiedMissingAndNotListed) {
    auto d = define({1, 2, 0, 0, 0, 0, 0, 0}, 2);
    d.surchargeFixed = 5;
    save(d);
    swimmers(4);
    // 1: swims both. 2: status 5 in event 2 -> overall disqualified, listed last.
    // 3: disqualified in event 2 without any time -> a missing result, not the surcharge alone.
    // 4: did not start in both -> no counted result.
    for (int sw = 1; sw <= 3; ++sw)
        entry(sw, 1, 1, sw, t(1, 10, 0));
    entry(1, 2, 1, 1, t(2, 30, 0));
    entry(2, 2, 1, 2, t(2, 0, 0), 5);
    // Status 2 with time 0: there is no time to add the surcharge to, so event 2 counts as
    // missing.
    entry(3, 2, 1, 3, 0, 2);
    entry(4, 1, 1, 4, 0, 3);
    entry(4, 2, 1, 4, 0, 3);
    auto lines = ranked(2);
    ASSERT_EQ(lines.size(), 1u); // 2 and 3 miss a result, 4 has none at all
    EXPECT_EQ(lines[0].swId, 1);
    // Status 5 in one event makes the whole combined result disqualified (SortCode 2). Swimmer 4
    // with status 3 in both events gets SortCode 3.
    EXPECT_EQ(field("SortCode", 2), 2);
    // ResCount counts missing results: swimmer 3 lacks one of two, and the Summe of 7000 holds
    // only the 1:10.00 from event 1.
    EXPECT_EQ(field("ResCount", 3), 1);
    EXPECT_EQ(summe(3), 7000);
    EXPECT_EQ(field("SortCode", 4), 3);

    // With the members who miss results: 3 without rank and sum, 2 last as disqualified.
    lines = ranked(2, false);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].swId, 1);
    EXPECT_EQ(lines[1].swId, 3);
    EXPECT_EQ(lines[1].rankText, "");
    EXPECT_EQ(lines[1].sumText, "");
    EXPECT_EQ(lines[2].swId, 2);
    // The disqualified member comes after the incomplete one and shows the status label in place
    // of a rank.
    EXPECT_EQ(lines[2].rankText, core::statusLabel(2));
}

TEST_F(CombinedTest, MissingResultsWithRankAllAndFewerEventsConsidered) {
    auto d = define({1, 2, 3, 0, 0, 0, 0, 0});
    d.rankAll = true;
    save(d);
    // With rankAll set, saving raises minResults to 99.
    EXPECT_EQ(d.minResults, 99);
    swimmers(2);
    entry(1, 1, 1, 1, t(1, 30, 0));
    entry(1, 2, 1, 1, t(3, 0, 0)); // a faster sum, but only two events
    entry(2, 1, 1, 2, t(1, 0, 0));
    entry(2, 2, 1, 2, t(2, 0, 0));
    entry(2, 3, 1, 2, t(4, 0, 0));
    auto lines = ranked(3);
    ASSERT_EQ(lines.size(), 2u);
    // Swimmer 1's 4:30 beats 7:00, but with two of three results it ranks behind the complete
    // swimmer.
    EXPECT_EQ(lines[0].swId, 2);
    EXPECT_EQ(lines[1].rankText, "2.");

    // Three results asked, events 1 and 2 considered: both members are complete.
    auto e = define({1, 2, 3, 0, 0, 0, 0, 0}, 3);
    // Ids are given from A onward, so this save replaces the definition saved above.
    e.id = "A";
    save(e);
    ranked(2);
    EXPECT_EQ(field("ResCount", 1), 0);
    // Counting two events: 1:30 + 3:00 = 4:30 gives 27000 and no missing result. Deleting the
    // event 2 entry leaves one missing.
    EXPECT_EQ(summe(1), 27000);
    exec("DELETE FROM meldung WHERE \"SW-ID\" = 1 AND Nummer = 2");
    ranked(2);
    EXPECT_EQ(field("ResCount", 1), 1);
}

TEST_F(CombinedTest, MembershipCountsEveryEventField) {
    addEvent(8, k100Free);
    // Event 8 sits in the last of the eight slots. Swimmer 2, entered only there, must still
    // become a member.
    auto d = define({1, 2, 3, 0, 0, 0, 0, 8});
    save(d);
    swimmers(2);
    entry(2, 8, 1, 1, t(1, 0, 0));
    ranked(1);
    EXPECT_EQ(sqlInts("SELECT \"SW-ID\" FROM mkref"), (std::vector<std::int64_t>{2}));
}

TEST_F(CombinedTest, SavingChecksTheDefinition) {
    addEvent(4, k4x100FreeRelay);
    // Event 5 is set up to differ from event 1 in gender, as the M205 case below needs.
    addEvent(5, k100Free, {}, 0, 1);
    const struct {
        std::array<int, 8> events;
        int percent, fixed;
        const char* textId;
    } refused[] = {
        {{1, 2}, 10, 5, "M204"}, // two kinds of surcharge
        {{1, 4}, 0, 0, "M205"},  // individual and relay
        {{1, 5}, 0, 0, "M205"},  // men and women
        {{1, 77}, 0, 0, "M230"}, // no such event
    };
    for (const auto& c : refused) {
        auto d = define(c.events);
        d.surchargePercent = c.percent;
        d.surchargeFixed = c.fixed;
        const auto st = saveCombinedDefinition(store(), d);
        ASSERT_FALSE(st.ok()) << c.textId;
        EXPECT_EQ(st.error().textId, c.textId);
    }
    // A refused definition stores nothing.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM mkstruc"), 0);

    auto relay = define({4, 0, 0, 0, 0, 0, 0, 0}, 1);
    relay.sumType = 1;
    save(relay);
    // Saving a relay definition resets the points sum type to 0.
    EXPECT_EQ(relay.sumType, 0);
    EXPECT_EQ(relay.id, "A");
    auto next = define({1, 0, 0, 0, 0, 0, 0, 0}, 1);
    save(next);
    EXPECT_EQ(next.id, "B");
    ASSERT_TRUE(deleteCombinedDefinition(store(), "A").ok());
    EXPECT_EQ(sqlInt("SELECT count(*) FROM mkstruc"), 1);
}

} // namespace
} // namespace wavelo::meet::test
