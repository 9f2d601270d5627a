/*
 * Checks the result-entry layer in two parts: table-driven cases test the free helpers for result
 * values, status points, display rules, heat designations and screen places, and ResultScreenTest
 * drives Results against a seeded 100 m event for saving lanes, moving swimmers, stepping through
 * heats and late entries. Every Results call works on the fixture's store, and each test reads the
 * effects back with SQL on meldung, resultate and rennen. Prompts are answered in advance through
 * a ScriptedPrompter, whose choose or answer must be set before the call that asks, and whose
 * shown list records what was asked.
 */
#include "ResultsFixture.h"

#include "core/Prompter.h"
#include "core/values/SwimCodes.h"
#include "meet/Results.h"
#include "meet/Splits.h"

namespace wavelo::meet::test {
namespace {

// The last digit of a stored time holds a judge place: 623043 and 623040 both print " 1:02.34",
// with judge places 3 and 0. The values 7 and 10 are not valid results and print empty, though
// judgePlace still reads 7 from the first.
TEST(ResultValues, TimeWithJudgeDigit) {
    struct Case {
        core::SwimTime zeit;
        bool valid;
        int judge;
        const char* text;
    } cases[] = {
        {623043, true, 3, " 1:02.34"},
        {623040, true, 0, " 1:02.34"},
        {7, false, 7, ""}, // a judge place alone
        {10, false, 0, ""},
        {0, false, 0, ""},
        {35999090, true, 0, "59:59.99"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidResult(c.zeit), c.valid) << c.zeit;
        EXPECT_EQ(judgePlace(c.zeit), c.judge) << c.zeit;
        EXPECT_EQ(resultTimeText(c.zeit), c.text) << c.zeit;
    }
    // composeResult overwrites the last digit. 623049 with judge 3 gives 623043, and with 12 the
    // digit becomes 0.
    EXPECT_EQ(composeResult(623049, 3), 623043); // a typed judge digit is replaced
    EXPECT_EQ(composeResult(623040, 12), 623040);
}

// Statuses 0, 1 and 2 keep all 517 points, 5 gives 0, and 7 and 8 give 466 and 414, about 90% and
// 80%. The status words are matched in mixed case ("DQFULL", "Dq20"), and an unknown word such as
// "other" keeps the points.
TEST(ResultValues, PointsAfterStatus) {
    struct Case {
        int status;
        const char* word;
        int points;
    } cases[] = {{0, "", 517}, {1, "other", 517}, {2, "dq", 517}, {5, "DQFULL", 0}, {7, "dq10", 466}, {8, "Dq20", 414}};
    for (const auto& c : cases) {
        EXPECT_EQ(pointsForStatus(517, c.status), c.points) << c.status;
        EXPECT_EQ(pointsForStatusWord(517, c.word), c.points) << c.word;
    }
}

// Whether a time is shown depends on the status, the fee marker and the options; rankText is then
// given that flag. Statuses 3, 4 and 6 never show a time. Status 2 keeps "disq." whether or not
// its time is hidden. The fee marker hides a time only when limitMissTimes is off.
TEST(DisplayRules, TimeAndRankText) {
    DisplayOptions all;
    DisplayOptions noDq;
    noDq.disqualifiedTimes = false;
    DisplayOptions noLimitMiss;
    noLimitMiss.limitMissTimes = false;
    struct Case {
        int status;
        bool feeMarker;
        const DisplayOptions* options;
        bool shown;
        const char* rank; // rank 3
    } cases[] = {
        {0, false, &all, true, "3."},
        {1, false, &all, true, "hc."},
        {2, false, &all, true, "disq."},
        {2, false, &noDq, false, "disq."},
        {7, false, &noDq, false, "dq.10%"},
        {3, false, &all, false, "forf."},
        {4, false, &all, false, "aufg."},
        {6, false, &all, false, "forf. unent."},
        {0, true, &all, true, "3."},
        {0, true, &noLimitMiss, false, ""},
        {5, true, &noLimitMiss, false, "disq. sport."},
    };
    for (const auto& c : cases) {
        // The computed flag is passed on to rankText, so a status-0 row hidden by the fee marker
        // also loses its "3.".
        const bool shown = timeShown(c.status, c.feeMarker, *c.options);
        EXPECT_EQ(shown, c.shown) << c.status << " " << c.feeMarker;
        EXPECT_EQ(rankText(c.status, shown, 3), c.rank) << c.status;
    }
    EXPECT_EQ(rankText(0, true, 3, 3), ""); // shared with the line before
    EXPECT_EQ(rankText(0, true, 0), "");    // never ranked
    EXPECT_EQ(shownRank(5, 9), 9);
    // A round-99 row with a nonzero second argument sorts last at 9999. The same values under
    // round 10, or with a zero second argument, keep the rank 5.
    EXPECT_EQ(sortRank(99, 3, 5, 0), 9999);
    EXPECT_EQ(sortRank(10, 3, 5, 0), 5);
    EXPECT_EQ(sortRank(99, 0, 5, 0), 5);
}

TEST(DisplayRules, FeeMarker) {
    // Without the option the highest level of the row and its earlier rounds counts.
    EXPECT_EQ(feeLevel(false, 10, 0, 0, {0, 2}), 2);
    EXPECT_EQ(feeLevel(true, 10, 1, 0, {1, 2}), 0); // a finalist pays only what was set by hand
    EXPECT_EQ(feeLevel(true, 99, 2, 1, {2}), 2);
    // Level 2 gives the default "**", a given text replaces it, and level 0 prints nothing even
    // when a text is given.
    EXPECT_EQ(feeMarker(2), "**");
    EXPECT_EQ(feeMarker(2, "LM"), "LM");
    EXPECT_EQ(feeMarker(0, "LM"), "");
}

TEST(DisplayRules, QualificationMark) {
    // Position 9 with a count of 8 gets a lowercase "q", and position 8 of 8 gets "Q". Either flag
    // false, or a first argument of 10, gives no mark.
    EXPECT_EQ(qualificationMark(9, true, true, 9, 8), "q");
    EXPECT_EQ(qualificationMark(9, true, true, 8, 8), "Q");
    EXPECT_EQ(qualificationMark(9, true, false, 1, 8), "");
    EXPECT_EQ(qualificationMark(10, true, true, 1, 8), "");
    EXPECT_EQ(qualificationMark(9, false, true, 1, 8), "");
}

// The walk starts at the given round and looks through the map. For round 9 with no time, the
// semi's 690000 is returned ahead of the heat's 700000. When the semi holds only 7, which
// isValidResult rejects, the heat time is returned instead.
TEST(DisplayRules, BestValidTimeAcrossRounds) {
    using Rounds = std::map<int, std::pair<core::SwimTime, int>>;
    const core::SwimTime heat = 700000, semi = 690000;
    EXPECT_EQ(bestValidTime(9, Rounds{{9, {0, 0}}, {50, {semi, 0}}, {99, {heat, 0}}}), semi);
    EXPECT_EQ(bestValidTime(9, Rounds{{9, {0, 0}}, {50, {7, 0}}, {99, {heat, 0}}}), heat);
    EXPECT_EQ(bestValidTime(10, Rounds{{10, {0, 3}}, {99, {heat, 0}}}), 0); // a status stops the walk
    EXPECT_EQ(bestValidTime(10, Rounds{{10, {0, 0}}}), 0);
    EXPECT_EQ(bestValidTime(99, Rounds{{99, {heat, 0}}}), heat);
}

// Lanes are placed by time, and the judge digit breaks ties. Equal keys share a place, and the
// next place skips past all of them: 1, 1, 3. Lanes with a status, a zero time or a default
// ScreenLane get 0 and take no place from the rest, so minute + 10 is second in the last case.
TEST(DisplayRules, PlacesOnTheScreen) {
    const auto lane = [](int status, core::SwimTime time, int judge) { return ScreenLane{true, status, time, judge}; };
    const core::SwimTime minute = core::makeTime(1, 0, 0, 0);
    struct Case {
        const char* what;
        std::vector<ScreenLane> lanes;
        std::vector<int> places;
    } cases[] = {
        {"judge splits equal times", {lane(0, minute, 2), lane(0, minute, 1)}, {2, 1}},
        {"equal keys share, next after both",
         {lane(0, minute, 0), lane(0, minute, 0), lane(0, minute + 10, 0)},
         {1, 1, 3}},
        {"lanes without a valid time get none",
         {lane(0, 0, 0), ScreenLane{}, lane(0, minute, 0), lane(3, 0, 0), lane(0, 0, 4)},
         {0, 0, 1, 0, 0}},
        {"a status gets no place, with or without a time",
         {lane(2, minute - 10000, 0), lane(0, minute, 0), lane(1, minute - 20000, 0), lane(1, 0, 0), lane(6, 0, 0),
          lane(0, minute + 10, 0)},
         {0, 1, 0, 0, 0, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(screenPlaces(c.lanes), c.places) << c.what;
}

// Empty or non-numeric text gives heat 1 of round 99, and "-2" gives heat 0 while "Y0" gives heat
// 1. The letters select rounds: F 9, A 10, B 20, H and s 50, X 8, Y 49. A second number 2 picks
// 12, the second entry of the list passed, in place of 11. A letter whose finals or semis flag is
// off falls back to round 99, heat 1.
TEST(HeatDesignation, Parse) {
    struct Case {
        const char* text;
        bool finals, semis;
        HeatRef expected;
    } cases[] = {
        {"", true, true, {1, 99, 1, 0}},    {"3", true, true, {1, 99, 3, 0}},
        {"-2", true, true, {1, 99, 0, 0}},  {"abc", true, true, {1, 99, 1, 0}},
        {"A", true, true, {1, 10, 1, 11}},  {"b 2", true, true, {1, 20, 1, 12}},
        {"F", true, true, {1, 9, 1, 11}},   {"H2", true, true, {1, 50, 2, 11}},
        {"s", true, true, {1, 50, 1, 11}},  {"X3,2", true, true, {1, 8, 3, 12}},
        {"Y0", true, true, {1, 49, 1, 11}}, {"A", false, true, {1, 99, 1, 0}}, // no finals: falls back to the heats
        {"H2", true, false, {1, 99, 1, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseHeatDesignation(c.text, 1, c.finals, c.semis, {11, 12}), c.expected) << c.text;
}

class ResultScreenTest : public ResultsTest {
protected:
    // The tests below rely on this layout: swimmers 1 and 2 in heat 1, lanes 4 and 5, swimmer 3 in
    // heat 2, lane 4, and swimmer 4 unseeded. All four are in round 99 under KatCode 0, so Lauf *
    // 10 + Bahn reads 14, 15 and 24.
    void SetUp() override {
        ResultsTest::SetUp();
        addEvent(1, k100Free, {}, 1);
        swimmers(4);
        entry(1, 1, 1, 4);
        entry(2, 1, 1, 5);
        entry(3, 1, 2, 4);
        entry(4, 1, -1, 0); // not seeded
    }
};

TEST_F(ResultScreenTest, SaveLanesWritesTimeStatusFeeAndFinishSplit) {
    // This details row is filed under KatCode 1 while the entry row has KatCode 0. It is the
    // "other age group" that the split check below relies on.
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Split01) VALUES (1, 1, 99, 1, 300000)");
    Results results(store());
    std::vector<int> notified;
    results.onStatusChanged = [&](const HeatRef&, int lane) { notified.push_back(lane); };
    const HeatRef heat{1, 99, 1, 0};
    ASSERT_TRUE(results.heatExists(heat));
    EXPECT_FALSE(results.heatExists({1, 99, 7, 0}));
    // Each LaneResult gives lane, time, status, judge digit and a fifth value that lands in
    // MReuegeld. Lane 4 gets 1:02.34 with judge 3, which is stored as 623043. Lane 5 gets status 2
    // and MReuegeld 1 with no time.
    auto st = results.saveLanes(heat, {{4, t(1, 2, 34), 0, 3, 0}, {5, 0, 2, 0, 1}});
    ASSERT_TRUE(st.ok()) << st.error().text();
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung WHERE \"SW-ID\" = 1"), 623043);
    EXPECT_EQ(sqlInt("SELECT SortCode FROM meldung WHERE \"SW-ID\" = 2"), 2);
    EXPECT_EQ(sqlInt("SELECT MReuegeld FROM meldung WHERE \"SW-ID\" = 2"), 1);
    // 100 m: two split positions; the second follows the time, even under another age group.
    EXPECT_EQ(sqlInt("SELECT Split02 FROM resultate WHERE \"SW-ID\" = 1"), 623043);
    EXPECT_EQ(sqlInt("SELECT Split01 FROM resultate WHERE \"SW-ID\" = 1"), 300000);
    // Only lane 5, the lane given a status, is reported through onStatusChanged.
    EXPECT_EQ(notified, std::vector<int>{5});
    // A save in the heats round leaves FinalsChanged unset, unlike the round-10 save in
    // LaterRoundMarksFinalsChanged.
    EXPECT_EQ(sqlInt("SELECT IFNULL(FinalsChanged, 0) FROM rennen WHERE Nummer = 1"), 0);

    const auto lanes = results.laneRows(heat);
    // laneRows returns one row per lane, 1 to 8, so lanes[3] is lane 4. A lane nobody holds has
    // rowid 0.
    ASSERT_EQ(lanes.size(), 8u);
    EXPECT_EQ(lanes[3].swId, 1);
    EXPECT_EQ(lanes[3].birthYear, 2010);
    EXPECT_EQ(lanes[0].rowid, 0);
    // The heats row finds its details row under any age group; lane 5 has none.
    EXPECT_TRUE(lanes[3].hasSplits);
    EXPECT_FALSE(lanes[3].hasComment);
    EXPECT_FALSE(lanes[4].hasSplits);
    // hasComment is read again on each laneRows call, so the update shows on the next call.
    exec("UPDATE resultate SET Kommentar = 'false start judged late' WHERE \"SW-ID\" = 1");
    EXPECT_TRUE(results.laneRows(heat)[3].hasComment);
}

TEST_F(ResultScreenTest, SaveLanesIsOneTransaction) {
    Results results(store());
    // Lane 6 holds nobody: nothing of the heat is written, and the error names heat and lane.
    auto st = results.saveLanes({1, 99, 1, 0}, {{4, t(1, 0, 0), 0, 0, 0}, {6, t(1, 1, 0), 0, 0, 0}});
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().where.find("heat 1, lane 6"), std::string::npos);
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung WHERE \"SW-ID\" = 1"), 0);
    // Each of these is rejected on its own: status 9, judge digit 10 and a negative time.
    for (const LaneResult& bad : {LaneResult{4, 0, 9, 0, 0}, LaneResult{4, 0, 0, 10, 0}, LaneResult{4, -5, 0, 0, 0}})
        EXPECT_FALSE(results.saveLanes({1, 99, 1, 0}, {bad}).ok());
}

TEST_F(ResultScreenTest, LaterRoundMarksFinalsChanged) {
    // This row is swimmer 1's round-10 row in heat 1, lane 4, under KatCode 1. The save below
    // targets only that row.
    entry(1, 1, 1, 4, 0, 0, 10, 1);
    Results results(store());
    ASSERT_TRUE(results.saveLanes({1, 10, 1, 1}, {{4, t(0, 59, 0), 0, 0, 0}}).ok());
    EXPECT_EQ(sqlInt("SELECT FinalsChanged FROM rennen WHERE Nummer = 1"), 1);
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung WHERE RecType = 10"), t(0, 59, 0));
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung WHERE RecType = 99 AND \"SW-ID\" = 1"), 0);
}

TEST_F(ResultScreenTest, MoveToFreeLaneAndOutside) {
    Results results(store());
    // Heat 2, lane 6 is free, so the move needs no prompt. Heat -1, lane 9 and lane 0 are then
    // each refused with G45.
    ASSERT_TRUE(results.move(sqlInt("SELECT rowid FROM meldung WHERE \"SW-ID\" = 1"), 2, 6).ok());
    EXPECT_EQ(sqlInt("SELECT Lauf * 10 + Bahn FROM meldung WHERE \"SW-ID\" = 1"), 26);
    for (auto [heat, lane] : {std::pair{-1, 3}, std::pair{1, 9}, std::pair{1, 0}}) {
        auto st = results.move(sqlInt("SELECT rowid FROM meldung WHERE \"SW-ID\" = 1"), heat, lane);
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error().textId, "G45");
    }
}

TEST_F(ResultScreenTest, MoveOntoOccupantOffersFourWays) {
    // With a time on the occupant, swimmer 3, the prompt below is shown.
    exec("UPDATE meldung SET Zeit = 600000 WHERE \"SW-ID\" = 3");
    core::ScriptedPrompter ask;
    Results results(store(), &ask);
    const std::int64_t one = sqlInt("SELECT rowid FROM meldung WHERE \"SW-ID\" = 1");
    // Choice 0 cancels. The move fails with M163, the prompt text contains M368, and swimmer 1
    // stays in heat 1.
    ask.choose(0); // cancel
    auto st = results.move(one, 2, 4);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().textId, "M163");
    EXPECT_NE(ask.shown.back().text.find("M368"), std::string::npos);
    EXPECT_EQ(sqlInt("SELECT Lauf FROM meldung WHERE \"SW-ID\" = 1"), 1);

    ask.choose(2); // swap
    ASSERT_TRUE(results.move(one, 2, 4).ok());
    EXPECT_EQ(sqlInt("SELECT Lauf * 10 + Bahn FROM meldung WHERE \"SW-ID\" = 1"), 24);
    EXPECT_EQ(sqlInt("SELECT Lauf * 10 + Bahn FROM meldung WHERE \"SW-ID\" = 3"), 14);
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung WHERE \"SW-ID\" = 3"), 600000); // results stay with the swimmer

    // Swimmer 1 now sits in lane 2/4, and lane 1/5 is swimmer 2's. The occupant is withdrawn: 300
    // - 10 reads as SortCode 3, heat -1, lane 0.
    ask.choose(1); // withdraw the occupant (swimmer 2 in lane 5)
    ASSERT_TRUE(results.move(one, 1, 5).ok());
    EXPECT_EQ(sqlInt("SELECT SortCode * 100 + Lauf * 10 + Bahn FROM meldung WHERE \"SW-ID\" = 2"), 300 - 10);
}

TEST_F(ResultScreenTest, SwapWithResultsExchangesResultsAndDetails) {
    exec("UPDATE meldung SET Zeit = 600000, SortCode = 0, MReuegeld = 1 WHERE \"SW-ID\" = 1");
    exec("UPDATE meldung SET Zeit = 610000, SortCode = 2, MReuegeld = 0 WHERE \"SW-ID\" = 3");
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Kommentar) VALUES (1, 1, 99, 0, 'lane 1/4')");
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Kommentar) VALUES (3, 1, 99, 0, 'lane 2/4')");
    core::ScriptedPrompter ask;
    Results results(store(), &ask);
    // Choice 3 exchanges Zeit, SortCode and MReuegeld between the two rows and moves each
    // resultate row to the other swimmer. No row is left under a negative SW-ID.
    ask.choose(3);
    ASSERT_TRUE(results.move(sqlInt("SELECT rowid FROM meldung WHERE \"SW-ID\" = 1"), 2, 4).ok());
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung WHERE \"SW-ID\" = 1"), 610000);
    EXPECT_EQ(sqlInt("SELECT SortCode FROM meldung WHERE \"SW-ID\" = 1"), 2);
    EXPECT_EQ(sqlInt("SELECT MReuegeld FROM meldung WHERE \"SW-ID\" = 3"), 1);
    EXPECT_EQ(sqlInt("SELECT \"SW-ID\" FROM resultate WHERE Kommentar = 'lane 1/4'"), 3);
    EXPECT_EQ(sqlInt("SELECT \"SW-ID\" FROM resultate WHERE Kommentar = 'lane 2/4'"), 1);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM resultate WHERE \"SW-ID\" < 0"), 0);
    // The default button follows the occupant: it had a result.
    EXPECT_EQ(ask.shown.back().kind, "choice");
}

TEST_F(ResultScreenTest, FailedSwapLeavesNothingBehind) {
    exec("UPDATE meldung SET Zeit = 600000 WHERE \"SW-ID\" = 1");
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Kommentar) VALUES (1, 1, 99, 0, 'one')");
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Kommentar) VALUES (3, 1, 99, 0, 'three')");
    // The last step of the owner change fails after the ids went negative.
    exec("CREATE TEMP TRIGGER fail_last BEFORE UPDATE ON main.resultate WHEN NEW.\"SW-ID\" = 1 BEGIN "
         "SELECT RAISE(ABORT, 'disk full'); END");
    Results results(store());
    auto st =
        results.move(sqlInt("SELECT rowid FROM meldung WHERE \"SW-ID\" = 1"), 2, 4, Results::Conflict::SwapWithResults);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().textId, "M163");
    // After the failure, every change is undone: no negative ids remain, the comments keep their
    // owners, and both swimmers are back in their old lanes with their old times.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM resultate WHERE \"SW-ID\" < 0"), 0);
    EXPECT_EQ(sqlInt("SELECT \"SW-ID\" FROM resultate WHERE Kommentar = 'one'"), 1);
    EXPECT_EQ(sqlInt("SELECT Lauf * 10 + Bahn FROM meldung WHERE \"SW-ID\" = 1"), 14);
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung WHERE \"SW-ID\" = 1"), 600000);
    EXPECT_EQ(sqlInt("SELECT Lauf * 10 + Bahn FROM meldung WHERE \"SW-ID\" = 3"), 24);
}

TEST_F(ResultScreenTest, DesignationsAndStepping) {
    // These two lines add swimmer 1 to round 10 and swimmer 2 to round 20, both in heat 1.
    // Together they give the event an A final and a B final to step between.
    entry(1, 1, 1, 4, 0, 0, 10, 1);
    entry(2, 1, 1, 4, 0, 0, 20, 1);
    Results results(store());
    // Only heats 1 and 2 are seeded, so designation "7" is refused with M166.
    EXPECT_EQ(results.heatFromDesignation(1, "7").error().textId, "M166");
    auto h = results.heatFromDesignation(1, "1");
    ASSERT_TRUE(h.ok());
    struct Step {
        HeatRef from;
        bool forward;
        HeatRef to; // when `refused` is empty
        const char* refused;
    } steps[] = {
        {{1, 99, 1, 0}, true, {1, 99, 2, 0}, ""},  {{1, 99, 2, 0}, true, {}, "M167"},
        {{1, 99, 1, 0}, false, {}, "M168"},        {{1, 10, 1, 1}, true, {1, 20, 1, 1}, ""},
        {{1, 20, 1, 1}, true, {1, 10, 1, 1}, ""}, // two finals held: A and B cycle
        {{1, 10, 1, 1}, false, {1, 20, 1, 1}, ""}, {{1, 50, 1, 1}, true, {1, 50, 2, 1}, ""},
        {{1, 8, 1, 1}, false, {}, "M168"},
    };
    for (const auto& s : steps) {
        // Stepping forward past the last heats heat is refused with M167, and stepping back from
        // heat 1 with M168. The A and B finals step into each other in both directions. Round 50
        // steps from heat 1 to heat 2 even though it has no rows.
        auto r = results.stepHeat(s.from, s.forward);
        if (std::string(s.refused).empty()) {
            ASSERT_TRUE(r.ok()) << s.from.round << "/" << s.from.heat;
            EXPECT_EQ(*r, s.to) << s.from.round << "/" << s.from.heat;
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().textId, s.refused);
        }
    }
    EXPECT_EQ(results.heatFromDesignation(1, "b")->round, 20);
}

TEST_F(ResultScreenTest, LateEntry) {
    addSwimmer(10, "Late", 0, "2010-01-01");
    addSwimmer(11, "Later", 1, "2010-01-01"); // a woman in a men's event
    core::ScriptedPrompter ask;
    Results results(store(), &ask);

    // Into a taken lane: asked M186; no removes the new row again.
    ask.answer(core::Answer::No);
    // Lane 1/4 holds swimmer 1, so M186 is asked. The answer No leaves swimmer 10 with no meldung
    // row.
    auto refused = results.lateEntry(1, 10, 1, 4, false);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(ask.shown.back().text.find("M186"), std::string::npos);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung WHERE \"SW-ID\" = 10"), 0);

    ask.answer(core::Answer::Yes);
    auto r = results.lateEntry(1, 10, 1, 4, false);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(sqlInt("SELECT Lauf * 10 + Bahn FROM meldung WHERE \"SW-ID\" = 10"), 14);
    // Answering Yes withdraws the occupant: 299 reads as SortCode 3 and heat -1.
    EXPECT_EQ(sqlInt("SELECT SortCode * 100 + Lauf FROM meldung WHERE \"SW-ID\" = 1"), 299); // withdrawn: 3, heat -1

    // A swimmer who does not fit: asked with the name (M162); no enters nothing, yes enters her
    // out of competition, here in a new heat above the highest.
    ask.answer(core::Answer::No);
    // Swimmer 11 is a woman in a men's event, so M162 is asked with her name. With Yes she is
    // entered in heat 3, above the highest seeded heat 2: 133 reads as SortCode 1, heat 3, lane 3.
    ASSERT_FALSE(results.lateEntry(1, 11, 1, 3, true).ok());
    EXPECT_NE(ask.shown.back().text.find("Later"), std::string::npos);
    EXPECT_NE(ask.shown.back().text.find("M162"), std::string::npos);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung WHERE \"SW-ID\" = 11"), 0);
    ask.answer(core::Answer::Yes);
    auto hc = results.lateEntry(1, 11, 1, 3, true);
    ASSERT_TRUE(hc.ok()) << hc.error().text();
    EXPECT_EQ(sqlInt("SELECT SortCode * 100 + Lauf * 10 + Bahn FROM meldung WHERE \"SW-ID\" = 11"), 133);

    // Twice the same swimmer: refused with the name.
    auto twice = results.lateEntry(1, 10, 2, 1, false);
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error().textId, "M112");
    EXPECT_NE(twice.error().message.find("Late"), std::string::npos);
}

} // namespace
} // namespace wavelo::meet::test
