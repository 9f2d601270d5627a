/*
 * Checks the ranking of swim results at two levels: the pure helpers rankGroup, finalsEffective
 * and feeLevelFromLimits against tables of cases, and database runs of Ranking's heats, semi-final
 * and finals rankings plus rankedReading over rows seeded by the ResultsFixture helpers. Each
 * database test builds its own event, swimmers and meldung rows, runs a ranking, then reads back
 * Rang, KatCode, SortCode, kategorie totals and age-group copies with plain SQL. A
 * ScriptedPrompter, when given, answers the run's questions in the order they were queued. Running
 * the same Ranking object again shows what a second pass changes.
 */
#include "ResultsFixture.h"

#include "core/Prompter.h"
#include "core/values/Texts.h"
#include "meet/RankedList.h"
#include "meet/Ranking.h"
#include "meet/Results.h"

#include <sqlite3.h>

namespace wavelo::meet::test {
namespace {

// One second is 10000 units here: kMinute + 10000 prints as " 1:01.00" in the ranked reading
// below. So kMinuteOne is 1:01.00, and small offsets such as +1 or +2 stay below the hundredths.
constexpr core::SwimTime kMinute = core::makeTime(1, 0, 0, 0);
constexpr core::SwimTime kMinuteOne = core::makeTime(1, 1, 0, 0);

// The questions a run asked, without its status lines.
std::vector<std::string> questions(const core::ScriptedPrompter& ask) {
    std::vector<std::string> out;
    // Status entries are dropped, so the size of the result counts only the questions.
    for (const auto& s : ask.shown)
        if (s.kind != "status")
            out.push_back(s.text);
    return out;
}

TEST(RankGroup, TiesAndJudges) {
    // Going by how the cases vary them, rows read as round, status, time and heat. The +1 and +2
    // on kMinute act as judge places, which decide only inside one heat: the same offsets in heats
    // 1 and 2 tie at 1 and 1.
    struct Case {
        const char* what;
        std::vector<RankInput> rows;
        std::vector<int> ranks;
        bool judged;
        int count;
    } cases[] = {
        {"equal times in different heats",
         {{99, 0, kMinute, 1}, {99, 0, kMinute, 2}, {99, 0, kMinuteOne, 1}},
         {1, 1, 3},
         false,
         3},
        {"judge places 2 and 1 in one heat", {{99, 0, kMinute + 1, 1}, {99, 0, kMinute + 2, 1}}, {1, 2}, true, 2},
        {"one without judge place", {{99, 0, kMinute + 2, 1}, {99, 0, kMinute, 1}}, {1, 1}, false, 2},
        {"judge places 1, 1, 2",
         {{99, 0, kMinute + 1, 3}, {99, 0, kMinute + 1, 3}, {99, 0, kMinute + 2, 3}},
         {1, 1, 3},
         true,
         3},
        {"judged ties in two heats", {{99, 0, kMinute + 1, 1}, {99, 0, kMinute + 2, 2}}, {1, 1}, false, 2},
        {"statuses rank after all results, in status order",
         {{99, 0, kMinuteOne, 1}, {99, 1, kMinute, 1}, {99, 2, kMinute - 10000, 1}, {99, 3, 0, 1}, {99, 3, 0, 2}},
         {1, 2, 3, 4, 4},
         false,
         5},
        {"first row without time or status", {{99, 0, 0, 1}, {99, 0, kMinute, 1}}, {0, 0}, false, 0},
        {"judge digit alone is no time", {{99, 0, 7, 1}, {99, 0, kMinute, 1}}, {0, 0}, false, 0},
        {"only out of competition without time", {{99, 1, 0, 1}}, {0}, false, 0},
        {"only withdrawn swimmers", {{99, 3, 0, 1}, {99, 3, 0, 1}}, {1, 1}, false, 2},
    };
    for (const auto& c : cases) {
        // count starts at -1, so a case where rankGroup left it unwritten would fail. An
        // unrankable group must set it to 0, as the cases with no time in the first row and with a
        // lone judge digit of 7 show.
        int count = -1;
        const auto out = rankGroup(c.rows, count);
        std::vector<int> ranks;
        for (const auto& o : out) {
            ranks.push_back(o.rang);
            // judgeDecided is checked on every row of a case, so in "judge places 1, 1, 2" all
            // three rows are marked even though the first two tie.
            EXPECT_EQ(o.judgeDecided, c.judged) << c.what;
        }
        // In the status case the timed status-0 row ranks 1 and the status-1 row ranks 2. The
        // status-2 row ranks 3 despite its faster time, and both status-3 rows tie at 4. count
        // includes them all, giving 5.
        EXPECT_EQ(ranks, c.ranks) << c.what;
        EXPECT_EQ(count, c.count) << c.what;
    }
}

// The cases fit the requested count capped by the ranked total over the lanes, rounded up: 20 on 8
// lanes allows 3 but 2 were asked, 15 allows 2, and 8 or 7 allow 1. Force lifts that cap (7 forced
// gives 2). A request of 0 or 5, or nobody ranked, gives 0.
TEST(RankGroup, FinalsEffective) {
    struct Case {
        int finals, total, lanes;
        bool force;
        int eff;
    } cases[] = {
        {2, 20, 8, false, 2},
        {2, 11, 8, false, 2},
        {2, 7, 8, false, 1},
        {2, 7, 8, true, 2},
        {3, 12, 8, false, 2},
        {4, 15, 8, false, 2},
        {4, 8, 8, false, 1},
        {1, 3, 8, false, 1},
        {0, 30, 8, true, 0},
        {5, 30, 8, false, 0},
        // Nobody ranked: no final, even when forced.
        {1, 0, 8, false, 0},
        {2, 0, 8, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(finalsEffective(c.finals, c.total, c.lanes, c.force), c.eff)
            << c.finals << " " << c.total << " " << c.force;
}

TEST(RankGroup, FeeLevelFromLimits) {
    // The third limit is 0, which per the last assertion ends the count. So at most two levels
    // come from a time, one for each limit it is slower than.
    const std::array<int, 3> limits{core::makeTime(1, 10, 0, 0), core::makeTime(1, 20, 0, 0), 0};
    EXPECT_EQ(feeLevelFromLimits(core::makeTime(1, 25, 0, 0), 0, limits), 2);
    EXPECT_EQ(feeLevelFromLimits(core::makeTime(1, 15, 0, 0), 0, limits), 1);
    EXPECT_EQ(feeLevelFromLimits(core::makeTime(1, 5, 0, 0), 1, limits), 1); // the manual level
    EXPECT_EQ(feeLevelFromLimits(0, 0, limits), 0);
    // A manual level of 3, above the computed 2, is what comes back. A time of 0 with no manual
    // level gives 0.
    EXPECT_EQ(feeLevelFromLimits(core::makeTime(1, 25, 0, 0), 3, limits), 3);
    // A missing first limit stops the count.
    EXPECT_EQ(feeLevelFromLimits(core::makeTime(1, 25, 0, 0), 0, {0, 1, 1}), 0);
}

class RankingDbTest : public ResultsTest {
protected:
    // Reads the Rang of one row chosen by swimmer, event and RecType. 99 is the heats round in
    // these tests; 10, 20 and 50 are the finals and semi-finals. A katCode below 0 leaves the age
    // group out of the filter, so pass it when the swimmer also has an age-group copy.
    int rank(int sw, int event = 1, int katCode = -1, int round = 99) {
        std::string sql = "SELECT Rang FROM meldung WHERE \"SW-ID\" = " + std::to_string(sw) +
                          " AND Nummer = " + std::to_string(event) + " AND RecType = " + std::to_string(round);
        if (katCode >= 0)
            sql += " AND KatCode = " + std::to_string(katCode);
        return static_cast<int>(sqlInt(sql));
    }
};

TEST_F(RankingDbTest, AgeGroupsCopiesAndSwimmersWithoutGroup) {
    // Age groups 11-12 and 11-14: a 12-year-old counts in both.
    addEvent(1, k100Free, {{11, 12}, {11, 14}});
    // The birth dates put swimmer 1 in both groups and swimmer 2 only in 11-14. Swimmers 3 and 4
    // are too young for either. Swimmer 5, the only one with gender 1, ends in no group, as the
    // KatCode 99 checks show.
    addSwimmer(1, "Twelve", 0, "2012-01-01");
    addSwimmer(2, "Fourteen", 0, "2010-01-01");
    addSwimmer(3, "Nine", 0, "2015-01-01");
    addSwimmer(4, "Eight", 0, "2016-01-01");
    addSwimmer(5, "Woman", 1, "2011-01-01");
    entry(1, 1, 1, 3, kMinuteOne);
    entry(2, 1, 1, 4, kMinute);
    entry(3, 1, 1, 5, kMinute + 10000);
    entry(4, 1, 1, 6, kMinute - 10000, 2);
    entry(5, 1, 1, 2, kMinute);
    Ranking ranking(store());
    auto r = ranking.heatsRanking("1");
    ASSERT_TRUE(r.ok()) << r.error().text();
    // true means the run finished; a cancelled run returns ok with false.
    EXPECT_TRUE(*r);
    // The 12-year-old's own row takes code 1. Its copy for code 2 is a new row with Lauf -2 that
    // carries the same time.
    EXPECT_EQ(sqlInt("SELECT KatCode FROM meldung WHERE \"SW-ID\" = 1 AND Lauf = 1"), 1);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung WHERE \"SW-ID\" = 1 AND Lauf = -2 AND KatCode = 2 AND Zeit = " +
                     std::to_string(kMinuteOne)),
              1);
    // Swimmer 1 is alone in 11-12. In 11-14 swimmer 2's kMinute beats its kMinuteOne, hence totals
    // of 1 and 2.
    EXPECT_EQ(rank(1, 1, 1), 1);
    EXPECT_EQ(rank(1, 1, 2), 2);
    EXPECT_EQ(rank(2, 1, 2), 1);
    EXPECT_EQ(sqlInts("SELECT Total FROM kategorie ORDER BY Code"), (std::vector<std::int64_t>{1, 2}));
    // What the run reports to the user: one event, the places of both age groups.
    EXPECT_EQ(ranking.summary().events, 1);
    // 3 places: one in the first age group plus two in the second.
    EXPECT_EQ(ranking.summary().places, 3);
    // No age group: code 99, out of competition, numbered in time order without ties; a status
    // stays and comes last.
    EXPECT_EQ(sqlInts("SELECT \"SW-ID\" FROM meldung WHERE KatCode = 99 ORDER BY Rang"),
              (std::vector<std::int64_t>{5, 3, 4}));
    // Swimmers 5 (kMinute) and 3 (one second slower) get SortCode 1. Swimmer 4 keeps its status 2
    // and ranks last despite the fastest time.
    EXPECT_EQ(sqlInts("SELECT SortCode FROM meldung WHERE KatCode = 99 ORDER BY Rang"),
              (std::vector<std::int64_t>{1, 1, 2}));

    // Ranking again replaces the copies instead of adding more.
    ASSERT_TRUE(ranking.heatsRanking("1").ok());
    // Only swimmer 1 needs a copy, so a single Lauf -2 row after the second run means the first
    // copy was replaced.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung WHERE Lauf = -2"), 1);
}

TEST_F(RankingDbTest, StatusesRankLastAndFeesFollowLimits) {
    addEvent(1, k100Free);
    // ?1 and ?2 bind the limits 1:10 and 1:20 to every kategorie row.
    exec("UPDATE kategorie SET Limite1 = ?1, Limite2 = ?2",
         {{"", core::makeTime(1, 10, 0, 0)}, {"", core::makeTime(1, 20, 0, 0)}});
    swimmers(5);
    entry(1, 1, 1, 1, core::makeTime(1, 25, 0, 0));
    entry(2, 1, 1, 2, core::makeTime(0, 50, 0, 0), 2); // fast but disqualified
    entry(3, 1, 1, 3, core::makeTime(1, 5, 0, 0), 1);
    entry(4, 1, 2, 4, core::makeTime(1, 5, 0, 0));
    entry(5, 1, 2, 5, 0, 3);
    exec("UPDATE meldung SET MReuegeld = 1 WHERE \"SW-ID\" = 4");
    Ranking ranking(store());
    ASSERT_TRUE(ranking.heatsRanking("1").ok());
    // Swimmer 4 (1:05) ranks before swimmer 1 (1:25) though it swam in heat 2. Swimmer 3 has the
    // same 1:05 but status 1, so it follows every plain result, then come status 2 and status 3.
    EXPECT_EQ(sqlInts("SELECT \"SW-ID\" FROM meldung ORDER BY Rang"), (std::vector<std::int64_t>{4, 1, 3, 2, 5}));
    // Swimmer 1 at 1:25 is slower than both limits, giving level 2. Swimmer 4 at 1:05 passes
    // neither limit but takes its manual level 1 from MReuegeld. The rest stay 0.
    EXPECT_EQ(sqlInts("SELECT Reuegeld FROM meldung ORDER BY \"SW-ID\""), (std::vector<std::int64_t>{2, 0, 0, 1, 0}));
    EXPECT_EQ(sqlInt("SELECT Total FROM kategorie"), 5);
    EXPECT_EQ(ranking.statusLines().front().rfind(core::text("S18") + "1  ", 0), 0u);
}

TEST_F(RankingDbTest, SwimmerWithoutTimeIsAskedAbout) {
    addEvent(1, k100Free);
    swimmers(3);
    entry(1, 1, 1, 1, kMinute);
    entry(2, 1, 1, 2);
    entry(3, 1, 1, 3);
    {
        core::ScriptedPrompter ask;
        ask.choose(4); // cancel: the event stays as it was
        Ranking ranking(store(), &ask);
        auto r = ranking.heatsRanking("1");
        ASSERT_TRUE(r.ok());
        EXPECT_FALSE(*r);
        // KatCode is still 0 on all three rows: a cancelled run writes nothing.
        EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung WHERE KatCode = 0"), 3);
    }
    {
        core::ScriptedPrompter ask;
        ask.choose(2); // leave this one
        ask.choose(2); // and this one: the group cannot be ranked
        // A stale Rang of 7 on every row, which the run must clear.
        exec("UPDATE meldung SET Rang = 7");
        Ranking ranking(store(), &ask);
        ASSERT_TRUE(ranking.heatsRanking("1").ok());
        EXPECT_EQ(sqlInt("SELECT Total FROM kategorie"), 0);
        EXPECT_EQ(sqlInt("SELECT FinalsEff FROM kategorie"), 0);
        EXPECT_EQ(sqlInt("SELECT max(Rang) FROM meldung"), 0); // old ranks do not stay
        // One question for each untimed row; the first carries the message key M89.
        ASSERT_EQ(questions(ask).size(), 2u);
        EXPECT_NE(questions(ask)[0].find("M89"), std::string::npos);
    }
    {
        // The rows carry over from the block above, whose run reset every Rang to 0.
        core::ScriptedPrompter ask;
        ask.choose(1); // mark this one and every later one
        Ranking ranking(store(), &ask);
        ASSERT_TRUE(ranking.heatsRanking("1").ok());
        EXPECT_EQ(questions(ask).size(), 1u);
        // One answer covers both untimed rows. They become SortCode 3 and tie at rank 2 behind the
        // timed swimmer, as withdrawn rows tie in rankGroup.
        EXPECT_EQ(sqlInts("SELECT SortCode FROM meldung ORDER BY \"SW-ID\""), (std::vector<std::int64_t>{0, 3, 3}));
        EXPECT_EQ(sqlInts("SELECT Rang FROM meldung ORDER BY \"SW-ID\""), (std::vector<std::int64_t>{1, 2, 2}));
    }
}

TEST_F(RankingDbTest, FinalsEffAndTotalPerAgeGroup) {
    addEvent(1, k100Free, {}, 2);
    swimmers(11);
    // Swimmers 1 to 8 fill heat 1, lanes 1 to 8; swimmers 9 to 11 fill heat 2, lanes 1 to 3. Each
    // is 1000 units, a tenth of a second, slower than the one before.
    for (int i = 1; i <= 11; ++i)
        entry(i, 1, (i - 1) / 8 + 1, (i - 1) % 8 + 1, kMinute + i * 1000);
    Ranking ranking(store());
    // An empty event list still ranks the only event here.
    ASSERT_TRUE(ranking.heatsRanking("").ok());
    EXPECT_EQ(sqlInt("SELECT Total FROM kategorie"), 11);
    // FinalsEff 2 matches finalsEffective(2, 11, 8, false) above, and FinalsChanged stays 0.
    EXPECT_EQ(sqlInt("SELECT FinalsEff FROM kategorie"), 2);
    EXPECT_EQ(sqlInt("SELECT FinalsChanged FROM rennen"), 0);
}

TEST_F(RankingDbTest, LaterRoundsReplacedOnlyWhenAllowed) {
    addEvent(1, k100Free, {}, 1);
    swimmers(2);
    entry(1, 1, 1, 4, kMinute);
    entry(2, 1, 1, 5, kMinuteOne);
    // A final with a result further down than the first row, and its details.
    entry(1, 1, 1, 4, 0, 0, 10, 1);
    entry(2, 1, 1, 5, kMinute, 0, 10, 1);
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Kommentar) VALUES (2, 1, 10, 1, 'final')");
    core::ScriptedPrompter ask;
    Ranking ranking(store(), &ask);
    // Answers are queued before each run: the first run of this Ranking takes No, the second takes
    // Yes.
    ask.answer(core::Answer::No);
    auto r = ranking.heatsRanking("1");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(*r); // declined: the event is skipped, the run goes on
    ASSERT_EQ(questions(ask).size(), 1u);
    EXPECT_NE(questions(ask)[0].find("M193"), std::string::npos);
    // Declining leaves both final rows in place and writes no rank at all, not even in the heats.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung WHERE RecType = 10"), 2);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung WHERE Rang > 0"), 0);

    ask.answer(core::Answer::Yes);
    ASSERT_TRUE(ranking.heatsRanking("1").ok());
    // Accepting replaces the final, its resultate comment goes with it, and the heats are ranked.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM resultate WHERE Kommentar = 'final'"), 0);
    EXPECT_EQ(rank(1), 1);
}

TEST_F(RankingDbTest, RankingAgainChangesOnlyWhatTheResultsChanged) {
    // 12-year-olds count in both age groups (an extra row each); both groups have an A final.
    addEvent(1, k100Free, {{11, 12}, {11, 14}}, 1);
    // Ids 1 to 3 are 12-year-olds and ids 4 to 6 are 14. Times rise by one second per id, so id 1
    // is fastest.
    swimmers(3, 1, "2012-01-01");
    swimmers(3, 4, "2010-01-01");
    for (int i = 1; i <= 6; ++i)
        entry(i, 1, 1, i, kMinute + i * 10000);
    Ranking ranking(store());
    ASSERT_TRUE(ranking.heatsRanking("1").ok());
    const auto finalOf = [&](int kat) {
        return sqlInts("SELECT \"SW-ID\" FROM meldung WHERE RecType = 10 AND KatCode = " + std::to_string(kat) +
                       " ORDER BY Rang, \"SW-ID\"");
    };
    EXPECT_EQ(finalOf(2), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
    // sqlite3_total_changes counts the rows changed on the connection. An unchanged count proves
    // the second run wrote nothing.
    const auto changes = [&] { return sqlite3_total_changes(db().handle()); };

    const int before = changes();
    ASSERT_TRUE(ranking.heatsRanking("1").ok());
    EXPECT_EQ(changes(), before) << "a second heats ranking rewrote rows";
    // Still three copies, one for each 12-year-old.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung WHERE Lauf = -2"), 3);

    // The slowest swims fastest: ranks, extra rows and the final follow.
    exec("UPDATE meldung SET Zeit = ?1 WHERE \"SW-ID\" = 6 AND RecType = 99", {{"", kMinute}});
    exec("UPDATE meldung SET Zeit = ?1 WHERE \"SW-ID\" = 1 AND RecType = 99", {{"", kMinute + 90000}});
    ASSERT_TRUE(ranking.heatsRanking("1").ok());
    // Group 11-14 now runs 6, 2, 3, 4, 5, 1 and group 11-12 runs 2, 3, 1, so swimmer 1 drops to 3
    // and to 6 in its two groups.
    EXPECT_EQ(finalOf(2), (std::vector<std::int64_t>{6, 2, 3, 4, 5, 1}));
    EXPECT_EQ(finalOf(1), (std::vector<std::int64_t>{2, 3, 1}));
    EXPECT_EQ(rank(1, 1, 1), 3);
    EXPECT_EQ(rank(1, 1, 2), 6);
    // The copy follows the changed heat time, and swimmer 6's final row takes its new heat time as
    // RiZeit.
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung WHERE \"SW-ID\" = 1 AND Lauf = -2"), kMinute + 90000);
    EXPECT_EQ(sqlInt("SELECT RiZeit FROM meldung WHERE \"SW-ID\" = 6 AND RecType = 10"), kMinute);
    // Nine final rows: three for 11-12 and six for 11-14.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung WHERE RecType = 10"), 9);
    // The fastest of the open group swims in the lane of the first seeding place, as a fresh final would.
    const std::int64_t centre = sqlInt("SELECT Bahn FROM meldung WHERE RecType = 10 AND KatCode = 1 AND Rang = 1");
    EXPECT_EQ(sqlInt("SELECT Bahn FROM meldung WHERE RecType = 10 AND KatCode = 2 AND \"SW-ID\" = 6"), centre);

    // The finals ranking likewise writes nothing the second time.
    exec("UPDATE meldung SET Zeit = ?1 + 10000 * \"SW-ID\" WHERE RecType = 10", {{"", kMinute}});
    ASSERT_TRUE(ranking.finalsRanking("1").ok());
    EXPECT_EQ(rank(1, 1, 2, 10), 1); // the last qualifier won the final
    const int ranked = changes();
    ASSERT_TRUE(ranking.finalsRanking("1").ok());
    EXPECT_EQ(changes(), ranked);
}

TEST_F(RankingDbTest, SemiFinalSwimOffOrdersTiedSwimmers) {
    // The heat rows rank 1 to 4 by time; the semi-final rows at RecType 50 and the swim-off rows
    // at 49 decide the order.
    addEvent(1, k100Free, {}, 4);
    swimmers(4);
    for (int i = 1; i <= 4; ++i)
        entry(i, 1, 1, i, kMinute + i * 10000, 0, 99, 1);
    entry(1, 1, 1, 4, kMinute, 0, 50, 1);
    entry(2, 1, 2, 4, kMinuteOne + 2, 0, 50, 1); // tie with 3 across two semi-finals
    // kMinuteOne + 2 and + 1 differ only in the judge digit, which counts only inside one heat, so
    // swimmers 2 and 3 tie. The swim-off breaks the tie: 3 swims kMinute against 2's kMinuteOne.
    entry(3, 1, 1, 5, kMinuteOne + 1, 0, 50, 1);
    entry(4, 1, 2, 5, kMinuteOne + 10000, 0, 50, 1);
    // Swim-off: 3 wins against 2.
    entry(3, 1, 1, 4, kMinute, 0, 49, 1);
    entry(2, 1, 1, 5, kMinuteOne, 0, 49, 1);
    Ranking ranking(store());
    ASSERT_TRUE(ranking.semiFinalRanking("1").ok());
    // Swimmer 1 is fastest, the swim-off puts 3 before 2, and 4, a full second behind, is last.
    EXPECT_EQ(rank(1, 1, 1, 50), 1);
    EXPECT_EQ(rank(3, 1, 1, 50), 2);
    EXPECT_EQ(rank(2, 1, 1, 50), 3);
    EXPECT_EQ(rank(4, 1, 1, 50), 4);
}

TEST_F(RankingDbTest, FinalsRankedTogether) {
    addEvent(1, k100Free, {}, 2);
    swimmers(4);
    entry(1, 1, 1, 4, kMinuteOne, 0, 10, 1);
    entry(2, 1, 1, 5, kMinuteOne, 3, 10, 1);
    entry(3, 1, 1, 4, kMinute, 0, 20, 1); // faster in the B final, still ranks after the A final
    entry(4, 1, 1, 5, 0, 0, 20, 1);
    Ranking ranking(store());
    ASSERT_TRUE(ranking.finalsRanking("1").ok());
    // Swimmer 1 ranks 1 in the A final, and swimmer 2, with the same time but status 3, ranks 2. B
    // final ranks continue from 3.
    EXPECT_EQ(rank(1, 1, 1, 10), 1);
    EXPECT_EQ(rank(2, 1, 1, 10), 2);
    // The B final's swimmer without time sorts before its timed one, as the index orders them.
    EXPECT_EQ(rank(4, 1, 1, 20), 3);
    EXPECT_EQ(rank(3, 1, 1, 20), 4);
}

// ---- ranked reading ----

class RankedReadingTest : public RankingDbTest {
protected:
    void SetUp() override {
        RankingDbTest::SetUp();
        addEvent(1, k100Free, {}, 4);
        swimmers(6);
        // Heats: 1..6; semi-final 1 and 2 (ranks), final of four, a final swim-off.
        for (int i = 1; i <= 6; ++i)
            entry(i, 1, 1, i, kMinute + i * 10000, i == 6 ? 3 : 0, 99, 1);
        // Heat ranks equal the swimmer ids; swimmer 6 has status 3.
        exec("UPDATE meldung SET Rang = \"SW-ID\" WHERE RecType = 99");
        // Each triple is swimmer, semi-final heat and semi-final rank. Swimmer 4's rank 9 lies
        // past the 8 lanes.
        const int semi[][3] = {{1, 1, 1}, {2, 2, 2}, {3, 1, 3}, {4, 2, 9}, {5, 1, 5}};
        for (const auto& s : semi) {
            entry(s[0], 1, s[1], s[0], kMinute + s[0] * 10000, 0, 50, 1);
            exec("UPDATE meldung SET Rang = ?1 WHERE RecType = 50 AND \"SW-ID\" = ?2", {{"", s[2]}, {"", s[0]}});
        }
        for (int i : {1, 2, 3, 4}) {
            entry(i, 1, 1, i, kMinute + i * 10000, 0, 9, 1);
            // ?1 binds both the rank and the swimmer id, so final ranks 1 to 4 follow the ids.
            exec("UPDATE meldung SET Rang = ?1 WHERE RecType = 9 AND \"SW-ID\" = ?1", {{"", i}});
        }
        exec("UPDATE meldung SET Rang = 1 WHERE RecType = 9 AND \"SW-ID\" = 2"); // a tie for first
        // Swimmer 5's untimed row at RecType 8 is the final swim-off.
        entry(5, 1, 1, 1, 0, 0, 8, 1);
    }
};

TEST_F(RankedReadingTest, EachSwimmerOnceAtTheLatestRound) {
    auto g = rankedReading(store(), 1, 1);
    ASSERT_TRUE(g.ok()) << g.error().text();
    std::vector<std::pair<std::int64_t, int>> order;
    for (const auto& r : g->rows)
        order.push_back({r.swId, r.round});
    // Finalists 1 to 4 show at RecType 9, and swimmer 6 at its heat. Swimmer 5 shows at its
    // semi-final, and its swim-off row is reported apart in swimOffFinalIds.
    const std::vector<std::pair<std::int64_t, int>> expected{{1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 50}, {6, 99}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(g->swimOffFinalIds, std::vector<std::int64_t>{5});
    const auto& rows = g->rows;
    EXPECT_EQ(rows[0].placeText, "1.");
    EXPECT_EQ(rows[1].placeText, "1.");
    EXPECT_TRUE(rows[1].tiedWithPrevious);
    EXPECT_EQ(rows[3].qualMark, "q"); // semi-final rank 9 on 8 lanes
    EXPECT_EQ(rows[0].qualMark, "Q");
    EXPECT_EQ(rows[5].placeText, "forf.");
    EXPECT_EQ(rows[5].sortRank, 9999);
    EXPECT_EQ(rows[5].timeText, "");
    // Swimmer 1's final time, kMinute + 10000, prints with a leading space.
    EXPECT_EQ(rows[0].timeText, " 1:01.00");
    // The name, birth year and club come from what the fixture's swimmers() writes.
    EXPECT_EQ(rows[0].name, "Swimmer1, Anna");
    EXPECT_EQ(rows[0].birthYear, 2010);
    EXPECT_EQ(rows[0].club, "SCA");
}

TEST_F(RankedReadingTest, SwitchesPassOverRowsWithoutMarkingTheSwimmer) {
    // A finalist who did not start the final shows with the semi-final instead.
    exec("UPDATE meldung SET SortCode = 3, Zeit = 0 WHERE RecType = 9 AND \"SW-ID\" = 4");
    ListOptions o;
    // The option passes over swimmer 4's emptied final row and swimmer 6's untimed heat row.
    o.skipWithoutResult = true;
    auto g = rankedReading(store(), 1, 1, o);
    ASSERT_TRUE(g.ok());
    std::vector<std::pair<std::int64_t, int>> order;
    for (const auto& r : g->rows)
        order.push_back({r.swId, r.round});
    // Swimmer 4 falls back to its semi-final. There it ranks 9th, so it comes after swimmer 5, who
    // ranked 5th; swimmer 6 is left out.
    const std::vector<std::pair<std::int64_t, int>> expected{{1, 9}, {2, 9}, {3, 9}, {5, 50}, {4, 50}};
    EXPECT_EQ(order, expected);

    auto all = rankedEvent(store(), 1);
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->size(), 1u);
    // Without the option all six swimmers are listed.
    EXPECT_EQ(all->front().rows.size(), 6u);
}

} // namespace
} // namespace wavelo::meet::test

namespace wavelo::meet::test {

// The semi-final ranking run over an event without semi-finals leaves the finals the heats built.
TEST_F(RankingDbTest, SemiFinalRankingKeepsFinalsOfEventsWithoutSemis) {
    addEvent(1, k100Free, {}, 1);
    swimmers(10);
    for (int i = 1; i <= 10; ++i)
        entry(i, 1, i <= 5 ? 1 : 2, i <= 5 ? i : i - 5, t(1, 0, i * 10));
    Ranking ranking(store());
    ASSERT_TRUE(ranking.heatsRanking("1").ok());
    const auto finalists = sqlInt("SELECT count(*) FROM meldung WHERE RecType = 10");
    ASSERT_GT(finalists, 0);
    // With no semi-final rows the run must still succeed and leave the final rows that the heats
    // ranking built.
    auto r = ranking.semiFinalRanking("1");
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung WHERE RecType = 10"), finalists);
}

} // namespace wavelo::meet::test
