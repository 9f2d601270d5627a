// Club-team scores: slots, points, stored totals and ranks.

#include "ResultsFixture.h"

#include "meet/TeamScores.h"
#include "store/schema/Schema.h"

#include <map>

namespace wavelo::meet::test {
namespace {

// The cases show total = 32000 - points, kept within the signed 16-bit range: 1000 gives 31000,
// 64768 lands exactly on -32768, 90000 is held at -32768, and -800 would give 32800 and is held at
// 32767. More points therefore give a smaller total.
TEST(TeamTotalTest, TotalsStayWithinTheFieldAndKeepTheirOrderInside) {
    const struct {
        std::int64_t points;
        int total;
    } cases[] = {{0, 32000}, {1000, 31000}, {32000, 0}, {64768, -32768}, {90000, -32768}, {-800, 32767}};
    for (const auto& c : cases)
        EXPECT_EQ(teamTotalField(c.points), c.total) << c.points;
    EXPECT_EQ(teamSlotCount(3), 28);
    EXPECT_EQ(teamSecondPeriodSlot(1), 12);
}

class TeamScoresTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        // Creates vmteam from the schema's definition, so every test starts with an empty team
        // table.
        ASSERT_TRUE(db().createTable("vmteam", store::schema::meetDefinition("vmteam")).ok());
    }
    // A team with members for the slots given (slot -> SW-ID).
    void team(const std::string& club, int gender, int number, const std::map<int, int>& members) {
        // Member columns are named Id01 to Id09 below slot 10 and Id10 upward from there. The map
        // iterates in slot order, so {{3, 1}, {1, 2}} adds Id01 as ?5 and then Id03 as ?6 after
        // the four fixed parameters.
        std::string cols = "KlubAbk, Geschlecht, TeamNr, \"VM-ID\"", values = "?1, ?2, ?3, ?4";
        // ++m_vmId gives each team of a test its own VM-ID, starting at 1.
        std::vector<store::Param> params = {{"", club}, {"", gender}, {"", number}, {"", ++m_vmId}};
        for (const auto& [slot, sw] : members) {
            cols += std::string(", ") + (slot < 10 ? "Id0" : "Id") + std::to_string(slot);
            params.push_back({"", sw});
            values += ", ?" + std::to_string(params.size());
        }
        exec("INSERT INTO vmteam (" + cols + ") VALUES (" + values + ")", params);
    }
    // entry returns the rowid of the new row, which is used to overwrite Punkte with the given
    // points.
    void swim(int sw, int event, int points) {
        const auto row = entry(sw, event, 1, 1, t(1, 0, 0));
        exec("UPDATE meldung SET Punkte = ?1 WHERE rowid = ?2", {{"", points}, {"", row}});
    }
    // Keys combine the club and the gender digit, for example "AAA1"; a failed computation gives
    // an empty map.
    std::map<std::string, TeamScore> byClub(const TeamScoreOptions& o = {}) {
        auto r = computeTeamScores(store(), o);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
        std::map<std::string, TeamScore> out;
        if (r)
            for (const auto& t : *r)
                out[t.club + std::to_string(t.gender)] = t;
        return out;
    }
    int m_vmId = 0;
};

// AAA scores 500 in slot 3 and 300 in slot 1, giving 800 over 2 swims and an average of 400. BBB
// scores 800 from a single swim, CCC's swimmer only swam the men's event, and DDD has no members.
TEST_F(TeamScoresTest, SlotsPointsTotalsAndRanks) {
    swimmers(4, 1, "2008-01-01", 1);
    swim(1, 103, 500); // a women's team: slot 3 is event 103
    swim(2, 101, 300);
    swim(3, 103, 800);
    swim(4, 3, 999); // the men's event of slot 3 does not count for women
    team("AAA", 1, 1, {{3, 1}, {1, 2}});
    team("BBB", 1, 1, {{3, 3}});
    team("CCC", 1, 1, {{3, 4}});
    team("DDD", 1, 1, {});
    auto t = byClub();
    EXPECT_EQ(t["AAA1"].points, 800);
    EXPECT_EQ(t["AAA1"].swims, 2);
    EXPECT_EQ(t["AAA1"].average(), 400);
    EXPECT_EQ(t["CCC1"].points, 0);
    EXPECT_EQ(t["CCC1"].swims, 0);
    // A team without points stores teamTotalField(0) = 32000 and Anzahl 0, while AAA stores 32000
    // - 800 = 31200.
    EXPECT_EQ(sqlInt("SELECT Total FROM vmteam WHERE KlubAbk = 'DDD'"), 32000);
    EXPECT_EQ(sqlInt("SELECT Anzahl FROM vmteam WHERE KlubAbk = 'DDD'"), 0);
    EXPECT_EQ(sqlInt("SELECT Total FROM vmteam WHERE KlubAbk = 'AAA'"), 31200);
    // Equal points share the rank; the next team gets its line number.
    EXPECT_EQ(t["AAA1"].rank, 1);
    EXPECT_EQ(t["BBB1"].rank, 1);
    EXPECT_TRUE(t["BBB1"].tied);
    EXPECT_EQ(t["CCC1"].rank, 3);

    // Slots that do not count add nothing, but their members are still named.
    TeamScoreOptions o;
    // Only slot 3 counts, so AAA keeps the 500 of swimmer 1 and loses the 300 from slot 1.
    o.slots = "3";
    t = byClub(o);
    EXPECT_EQ(t["AAA1"].points, 500);
    EXPECT_EQ(t["AAA1"].memberNames.size(), 2u);
}

TEST_F(TeamScoresTest, NoTeamTableMeansNoTeams) {
    // Without the vmteam table the computation is expected to succeed and return no teams, not an
    // error.
    ASSERT_TRUE(db().deleteTable("vmteam").ok());
    auto r = computeTeamScores(store(), {});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->empty());
}

// AAA gets 40000 twice, 80000 in all, and BBB gets 70000; both totals are held at -32768, yet AAA
// must still come first with BBB ranked 2.
TEST_F(TeamScoresTest, ScoresBeyondTheFieldStillRankByPoints) {
    swimmers(2);
    swim(1, 1, 40000);
    swim(1, 2, 40000);
    swim(2, 1, 70000);
    team("AAA", 0, 1, {{1, 1}, {2, 1}});
    team("BBB", 0, 1, {{1, 2}});
    auto r = computeTeamScores(store(), {});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ((*r)[0].club, "AAA"); // 80000 before 70000, though both totals sit at the field's end
    EXPECT_EQ((*r)[1].rank, 2);
    EXPECT_EQ(sqlInt("SELECT min(Total) FROM vmteam"), -32768);
}

} // namespace
} // namespace wavelo::meet::test
