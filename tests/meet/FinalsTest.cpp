// Qualification into semi-finals and finals, withdrawals with reserves, and swim-off heats. The
// ranks, `FinalsEff` and times that the ranking would write are set directly.

#include "meet/Finals.h"
#include "MeetTestFixture.h"

#include "core/values/SwimTime.h"

#include <set>

namespace wavelo::meet::test {

namespace {

using Ids = std::vector<std::int64_t>;

// One event, RN-ID 1, with CheckFinal set, held in lanes 1 to 8.
class FinalsTest : public MeetTest {
protected:
    void SetUp() override {
        MeetTest::SetUp();
        setMain("edtBahnVon", "1");
        setMain("edtBahnBis", "8");
        exec("INSERT INTO rennen (Nummer, \"RN-ID\", ANummer, Sort, DiszipID, Geschlecht, CheckFinal) VALUES "
             "(1, 1, 1, 0, 2, 0, 1)");
    }
    // One open age group (code 1, 0–99). Each test sets how many finals are planned, how many are
    // held, and ByRgCount.
    void ageGroup(int finals, int finalsEff, int byRgCount = 0) {
        exec("INSERT INTO kategorie (\"RN-ID\", Code, MinJahr, MaxJahr, Finals, FinalsEff, ByRgCount) VALUES "
             "(1, 1, 0, 99, ?1, ?2, ?3)",
             {{"", store::Value(finals)}, {"", store::Value(finalsEff)}, {"", store::Value(byRgCount)}});
    }
    // Times rise with rank by 10 units from one hour, so sorting by time matches rank.
    static int timeOfRank(int rank) { return core::makeTime(1, 0, 0, 0) + rank * 10; }
    // Swimmer i ranked i in round `round` (heat `heat`), with a time unless it has a status (or
    // `statusTime`: a status and a time, as a disqualified swim has).
    void ranked(int count, int round = 99, int sortCode = 0, int firstRank = 1, int heat = 1, bool statusTime = false) {
        for (int i = firstRank; i < firstRank + count; ++i) {
            // Swimmers are created only once. The case loop clears meldung but not schwimmer, then
            // ranks the same ids again.
            if (sqlInt("SELECT COUNT(*) FROM schwimmer WHERE \"SW-ID\" = " + std::to_string(i)) == 0)
                addSwimmer(i, "S" + std::to_string(i), 0, "2000-01-01");
            exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, Bahn, RiZeit, Zeit, SortCode, Rang, "
                 "DispRang, Reuegeld, MReuegeld) VALUES (?1, 1, ?2, 1, ?3, 1, 700000, ?4, ?5, ?6, 0, 2, 0)",
                 {{"", store::Value(i)},
                  {"", store::Value(round)},
                  {"", store::Value(heat)},
                  {"", store::Value(sortCode && !statusTime ? 0 : timeOfRank(i))},
                  {"", store::Value(sortCode)},
                  {"", store::Value(sortCode ? 0 : i)}});
        }
    }
    // Sorted by id, so comparisons do not depend on lane order.
    Ids ids(int round, int heat = 1) {
        return sqlInts("SELECT \"SW-ID\" FROM meldung WHERE Nummer = 1 AND RecType = " + std::to_string(round) +
                       " AND Lauf = " + std::to_string(heat) + " ORDER BY \"SW-ID\"");
    }
    int lane(int id, int round) {
        return static_cast<int>(sqlInt("SELECT Bahn FROM meldung WHERE \"SW-ID\" = " + std::to_string(id) +
                                       " AND RecType = " + std::to_string(round)));
    }
    // Inclusive at both ends: range(1, 15, 2) gives the eight odd ids 1..15.
    static Ids range(int from, int to, int step = 1) {
        Ids out;
        for (int i = from; i <= to; i += step)
            out.push_back(i);
        return out;
    }
};

TEST_F(FinalsTest, HeatsIntoAAndBFinals) {
    ageGroup(2, 2);
    ranked(20);
    ASSERT_TRUE(qualifyFromHeats(store(), 1, 1).ok());
    EXPECT_EQ(ids(10), range(1, 8));
    EXPECT_EQ(ids(20), range(9, 16));
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM meldung WHERE RecType = 30"), 0);
    // Seed order by rank: best in lane 4, then 5, 3, 6, 2, 7, 1, 8. The same applies in both
    // finals.
    const int lanes[] = {4, 5, 3, 6, 2, 7, 1, 8};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(lane(i + 1, 10), lanes[i]);
        EXPECT_EQ(lane(i + 9, 20), lanes[i]);
    }
    // The qualifying time becomes the entry time; the result is empty; the rank is copied.
    EXPECT_EQ(sqlInt("SELECT RiZeit FROM meldung WHERE \"SW-ID\" = 3 AND RecType = 10"), timeOfRank(3));
    // The heat row had penalty level 2, but the final row starts with time, status and penalty all
    // zero.
    EXPECT_EQ(sqlInt("SELECT Zeit + SortCode + Reuegeld FROM meldung WHERE \"SW-ID\" = 3 AND RecType = 10"), 0);
    EXPECT_EQ(sqlInt("SELECT Rang FROM meldung WHERE \"SW-ID\" = 3 AND RecType = 10"), 3);
}

TEST_F(FinalsTest, QualificationStopsAtFinalsEffAndAtTheFirstStatus) {
    struct Case {
        int finals, finalsEff, timed, withStatus;
        Ids a, b, c;
        int sortCode = 3;        // of the rows with a status
        bool statusTime = false; // those rows have a time too
    } cases[] = {
        {3, 2, 12, 0, range(1, 8), range(9, 12), {}},
        {1, 1, 5, 3, range(1, 5), {}, {}},
        {2, 0, 20, 0, {}, {}, {}},
        {3, 3, 30, 0, range(1, 8), range(9, 16), range(17, 24)},
        {1, 1, 5, 3, range(1, 5), {}, {}, 2, true}, // disqualified with a time: not a finalist
    };
    for (const auto& c : cases) {
        exec("DELETE FROM meldung");
        exec("DELETE FROM kategorie");
        ageGroup(c.finals, c.finalsEff);
        ranked(c.timed);
        ranked(c.withStatus, 99, c.sortCode, c.timed + 1, 1, c.statusTime);
        ASSERT_TRUE(qualifyFromHeats(store(), 1, 1).ok());
        EXPECT_EQ(ids(10), c.a) << c.finals << "/" << c.timed;
        EXPECT_EQ(ids(20), c.b) << c.finals << "/" << c.timed;
        EXPECT_EQ(ids(30), c.c) << c.finals << "/" << c.timed;
    }
    // The last case's tables are still in place. With five finalists, seed position 5 gets lane 2,
    // as in the full seed order.
    EXPECT_EQ(lane(5, 10), 2); // seed position 5 with 5 finalists
}

TEST_F(FinalsTest, SemiFinalsAlternateFromTheBestQualifier) {
    ageGroup(4, 2);
    ranked(20);
    ASSERT_TRUE(qualifyFromHeats(store(), 1, 1).ok());
    // Of 16 semi-finalists, heat 2 gets ranks 1, 3, …, 15 and heat 1 gets ranks 2, 4, …, 16. Ranks
    // 1 and 2 each take lane 4 in their heat, and rank 3 takes lane 5 beside rank 1.
    EXPECT_EQ(ids(50, 2), range(1, 15, 2));
    EXPECT_EQ(ids(50, 1), range(2, 16, 2));
    EXPECT_EQ(lane(1, 50), 4);
    EXPECT_EQ(lane(2, 50), 4);
    EXPECT_EQ(lane(3, 50), 5);
}

TEST_F(FinalsTest, DirectFinalWhenOnlyOneRoundIsHeld) {
    ageGroup(4, 1);
    ranked(10);
    ASSERT_TRUE(qualifyFromHeats(store(), 1, 1).ok());
    // Two held rounds out of Finals 4: the heats lead to a direct final, RecType 9, of ranks 1–8.
    EXPECT_EQ(ids(9), range(1, 8));
}

TEST_F(FinalsTest, FinalFromSemisGuaranteesPlacesToEachSemi) {
    ageGroup(4, 2, 4);
    // Semi 1 holds the 8 fastest (ranks 1-8), semi 2 ranks 9-16.
    ranked(8, 50, 0, 1, 1);
    ranked(8, 50, 0, 9, 2);
    ASSERT_TRUE(qualifyFromSemis(store(), 1, 1).ok());
    // With ByRgCount 4, each semi sends its four best, so 9–12 reach the final ahead of 5–8.
    // Swimmers 5–8 are re-ranked 9–12 in their semi, after the eight finalists.
    EXPECT_EQ(ids(9), (Ids{1, 2, 3, 4, 9, 10, 11, 12}));
    EXPECT_EQ(sqlInts("SELECT Rang FROM meldung WHERE RecType = 50 AND \"SW-ID\" BETWEEN 5 AND 8 ORDER BY \"SW-ID\""),
              (Ids{9, 10, 11, 12}));
    // Ranks above the lanes become the qualifier's position in the final.
    EXPECT_EQ(sqlInt("SELECT Rang FROM meldung WHERE RecType = 9 AND \"SW-ID\" = 9"), 5);
    // Swimmer 9 is fifth in the final, so seed position 5 gives lane 2.
    EXPECT_EQ(lane(9, 9), 2);
}

TEST_F(FinalsTest, RebuildRefusesWhenTheFinalHasResults) {
    ageGroup(1, 1);
    ranked(10);
    ASSERT_TRUE(rebuildNextRound(store(), 1, 1, false).ok());
    // A second rebuild before any result writes the same rows again. Once a final row has a time,
    // rebuild refuses and keeps it.
    ASSERT_TRUE(rebuildNextRound(store(), 1, 1, false).ok()); // again: same rows
    EXPECT_EQ(ids(10), range(1, 8));
    exec("UPDATE meldung SET Zeit = 600000 WHERE RecType = 10 AND \"SW-ID\" = 1");
    auto st = rebuildNextRound(store(), 1, 1, false);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung WHERE RecType = 10 AND \"SW-ID\" = 1"), 600000);
}

TEST_F(FinalsTest, WithdrawalBringsInTheReserveAndMovesTheBFinalUp) {
    ageGroup(2, 2);
    ranked(20);
    ASSERT_TRUE(qualifyFromHeats(store(), 1, 1).ok());
    FinalWithdrawals d(store());
    ASSERT_TRUE(d.load(1, 1, false).ok());
    // Ranks 1–16 are finalists, with index 8 the first of B. Ranks 17–20 are reserves.
    ASSERT_EQ(d.finalists().size(), 16u);
    ASSERT_EQ(d.reserves().size(), 4u);
    EXPECT_EQ(d.finalists()[8].final, 2);
    ASSERT_TRUE(d.withdraw(0)); // rank 1
    EXPECT_EQ(d.withdrawn().size(), 1u);
    EXPECT_EQ(d.reserves().size(), 3u);
    // Withdrawing rank 1 moves everyone up one place. Rank 9 becomes A's last and reserve 17
    // becomes B's last.
    EXPECT_EQ(d.finalists()[7].swId, 9); // best of B moved into A
    EXPECT_EQ(d.finalists()[15].swId, 17);
    ASSERT_TRUE(d.save().ok());
    // Saving writes the new finals, with swimmer 2 now top seed in lane 4, and sets the event's
    // FinalsChanged flag.
    EXPECT_EQ(sqlInt("SELECT DispRang FROM meldung WHERE \"SW-ID\" = 1 AND RecType = 99"), 17);
    EXPECT_EQ(ids(10), range(2, 9));
    EXPECT_EQ(ids(20), range(10, 17));
    EXPECT_EQ(lane(2, 10), 4);
    EXPECT_EQ(sqlInt("SELECT FinalsChanged FROM rennen WHERE Nummer = 1"), 1);

    // Loaded again, the withdrawn swimmer is listed as such; reinstating restores the finals and
    // the swimmer pushed out returns to the reserves.
    FinalWithdrawals again(store());
    ASSERT_TRUE(again.load(1, 1, false).ok());
    ASSERT_EQ(again.withdrawn().size(), 1u);
    EXPECT_EQ(again.withdrawn()[0].swId, 1);
    ASSERT_TRUE(again.reinstateWithdrawn(0));
    EXPECT_EQ(again.finalists()[0].swId, 1);
    EXPECT_EQ(again.finalists()[8].swId, 9);
    EXPECT_TRUE(again.withdrawn().empty());
    // Reinstating pushes swimmer 17 out of B and back to the front of the reserves. Saving then
    // clears every DispRang.
    EXPECT_EQ(again.reserves().front().swId, 17);
    ASSERT_TRUE(again.save().ok());
    EXPECT_EQ(ids(10), range(1, 8));
    EXPECT_EQ(ids(20), range(9, 16));
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM meldung WHERE DispRang > 0"), 0);
}

TEST_F(FinalsTest, MovesBetweenFinalsAndReset) {
    ageGroup(2, 2);
    ranked(20);
    ASSERT_TRUE(qualifyFromHeats(store(), 1, 1).ok());
    FinalWithdrawals d(store());
    ASSERT_TRUE(d.load(1, 1, false).ok());
    // Index 7 (rank 8) and index 8 (rank 9) swap places. Index 15 is B's last and has no later
    // final.
    ASSERT_TRUE(d.moveToNextFinal(7)); // rank 8 swaps with rank 9
    EXPECT_EQ(d.finalists()[7].swId, 9);
    EXPECT_EQ(d.finalists()[8].swId, 8);
    EXPECT_FALSE(d.moveToNextFinal(8 + 7)); // no final after B
    ASSERT_TRUE(d.moveToPreviousFinal(8));  // rank 8 back, swapping with A's last (rank 9)
    EXPECT_EQ(d.finalists()[7].swId, 8);
    ASSERT_TRUE(d.withdraw(3));
    // Reset undoes the withdrawal and the moves together, back to the order as loaded.
    ASSERT_TRUE(d.reset());
    EXPECT_TRUE(d.withdrawn().empty());
    EXPECT_EQ(d.finalists()[3].swId, 4);
    EXPECT_EQ(d.finalists()[8].final, 2);
}

TEST_F(FinalsTest, SwimOffHeats) {
    ageGroup(1, 1);
    ranked(10);
    SwimOffs s(store());
    ASSERT_TRUE(s.load(1, 1, false).ok());
    // With one final, all ten ranked swimmers are offered, not only those near the cut.
    ASSERT_EQ(s.remaining().size(), 10u);
    const size_t h = s.newHeat();
    ASSERT_TRUE(s.addSwimmer(8, h)); // rank 9
    ASSERT_TRUE(s.addSwimmer(7, h)); // rank 8
    ASSERT_TRUE(s.save().ok());
    // Rank 9 was added before rank 8, yet swimmer 8 (rank 8) gets lane 4 and swimmer 9 gets lane
    // 5. Lanes follow rank, not the order of adding.
    EXPECT_EQ(ids(8), (Ids{8, 9}));
    EXPECT_EQ(lane(8, 8), 4);
    EXPECT_EQ(lane(9, 8), 5);

    SwimOffs again(store());
    ASSERT_TRUE(again.load(1, 1, false).ok());
    ASSERT_EQ(again.heats().size(), 1u);
    EXPECT_EQ(again.remaining().size(), 8u);
    // Position 0 of heat 0 is swimmer 8. Removing it leaves swimmer 9, who moves up to lane 4.
    ASSERT_TRUE(again.removeSwimmer(0, 0));
    ASSERT_TRUE(again.save().ok());
    EXPECT_EQ(ids(8), (Ids{9}));
    EXPECT_EQ(lane(9, 8), 4);
    ASSERT_TRUE(again.deleteHeat(0));
    ASSERT_TRUE(again.save().ok());
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM meldung WHERE RecType = 8"), 0);
    // A withdrawals view passes swim-off rows over.
    FinalWithdrawals d(store());
    ASSERT_TRUE(d.load(1, 1, false).ok());
    EXPECT_TRUE(d.finalists().empty());
}

TEST_F(FinalsTest, SwimOffLinesShowTheSourceRoundAfterTheFinalIsBuilt) {
    ageGroup(1, 1);
    ranked(10);
    ASSERT_TRUE(qualifyFromHeats(store(), 1, 1).ok());
    // The A final swum and ranked: its rows hold other times and ranks now.
    exec("UPDATE meldung SET Zeit = 590000, Rang = 9 - Bahn WHERE RecType = 10");
    // The A final now holds times of 590000 and ranks set from lanes. The offered lines still show
    // the heat ranks 1–10 and times from the heats.
    SwimOffs s(store());
    ASSERT_TRUE(s.load(1, 1, false).ok());
    ASSERT_EQ(s.remaining().size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(s.remaining()[i].rank, static_cast<int>(i) + 1) << i;
        EXPECT_EQ(s.remaining()[i].time, timeOfRank(static_cast<int>(i) + 1)) << i;
    }
}

// Event 9 does not exist, so load refuses with M62.
TEST_F(FinalsTest, UnknownEventIsRefused) {
    FinalWithdrawals d(store());
    auto st = d.load(9, 1, false);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().textId, "M62");
}

} // namespace

} // namespace wavelo::meet::test
