// Points stored with the results: written by every writer of a time or status, recomputed when the
// meet's table or its "times for points" setting changes.

#include "ResultsFixture.h"

#include "meet/EntryRules.h"
#include "meet/PointTable.h"
#include "meet/Points.h"
#include "meet/Ranking.h"
#include "meet/Results.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace wavelo::meet::test {
namespace {

class PointsTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        store().setDefinitionsDir(m_defs.path().toStdString());
        addEvent(1, k100Free);
        swimmers(3);
        entry(1, 1, 1, 4);
        entry(2, 1, 1, 5);
        entry(3, 1, 1, 6);
    }
    int points(int swId) {
        return static_cast<int>(
            sqlInt("SELECT IFNULL(Punkte, -1) FROM meldung WHERE \"SW-ID\" = " + std::to_string(swId)));
    }
    void save(std::vector<LaneResult> lanes) {
        Results results(store());
        auto st = results.saveLanes({1, 99, 1, 0}, lanes);
        ASSERT_TRUE(st.ok()) << st.error().text();
    }
    void mainData(const std::string& key, const std::string& value) {
        store::MainData d = store().mainData();
        ASSERT_TRUE(d.set(key, value).ok()) << key << "=" << value;
        auto st = meet::saveMainData(store(), d);
        ASSERT_TRUE(st.ok()) << st.error().text();
    }
    QTemporaryDir m_defs;
};

// Men's 100 m freestyle of the default table: 48.21.
constexpr std::int64_t kBase100 = 4821;

TEST_F(PointsTest, StatusRuleOnSavedResults) {
    const struct {
        int status;
        int expected;
    } cases[] = {
        {0, dsvPoints(kBase100, 6000)},
        {1, dsvPoints(kBase100, 6000)},
        {2, dsvPoints(kBase100, 6000)},
        {5, 0},
        {7, dsvPoints(kBase100, 6000) - dsvPoints(kBase100, 6000) / 10},
        {8, dsvPoints(kBase100, 6000) - dsvPoints(kBase100, 6000) / 5},
    };
    for (const auto& c : cases) {
        save({{4, t(1, 0, 0), c.status, 0, 0}});
        EXPECT_EQ(points(1), c.expected) << "status " << c.status;
    }
    // A time taken away takes the points with it.
    save({{4, 0, 0, 0, 0}});
    EXPECT_EQ(points(1), 0);
}

TEST_F(PointsTest, TableAndTenthsSettingRecomputeTheMeet) {
    save({{4, t(0, 48, 21), 0, 0, 0}, {5, t(1, 0, 7), 0, 0, 0}});
    EXPECT_EQ(points(1), 1000);
    EXPECT_EQ(points(2), dsvPoints(kBase100, 6007));
    mainData("grpLenPkt", "1"); // 1:00.07 counts as 1:00.0
    EXPECT_EQ(points(2), dsvPoints(kBase100, 6000));
    mainData("grpLenPkt", "0");
    mainData("PointFile", "worldaquatics-2025-lcm.len");
    EXPECT_EQ(points(1), worldAquaticsPoints(4640, 4821));
    EXPECT_EQ(points(2), worldAquaticsPoints(4640, 6007));
    EXPECT_EQ(points(3), 0); // no time yet
}

TEST_F(PointsTest, AFileThatFailsGivesNoPointsAndNamesItsLines) {
    {
        QFile f(QDir(m_defs.path()).filePath("club.len"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Header]\nFormula=WORLDAQUATICS\n[MEN]\n100_fr=1:00.00\n100_br=0\n");
    }
    save({{4, t(1, 0, 0), 0, 0, 0}});
    mainData("PointFile", "club.len");
    EXPECT_EQ(points(1), 1000);
    Points p(store());
    const auto* file = dynamic_cast<const TRBFPointTable*>(&p.table());
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->warnings.size(), 1u);
    EXPECT_NE(file->warnings[0].where.find("club.len, line 5"), std::string::npos);
    // A name with a path is refused by the main data; nothing of the meet changes.
    store::MainData d = store().mainData();
    EXPECT_FALSE(d.set("PointFile", "../../etc/club.len").ok());
    EXPECT_EQ(store().mainData().pointFile(), "club.len");
    // A restored meet that names a path anyway reads no file and gives 0 points.
    exec("UPDATE meldung SET Punkte = NULL");
    store().meetingIni()->writeString("Grunddaten", "PointFile", "../club.len");
    store().mainData() = store::MainData::load(*store().meetingIni());
    Points q(store());
    EXPECT_TRUE(q.loadError());
    ASSERT_TRUE(q.recompute().ok());
    EXPECT_EQ(points(1), 0);
}

TEST_F(PointsTest, OtherWritersOfTimesAndStatuses) {
    save({{4, t(1, 0, 0), 0, 0, 0}, {5, t(0, 59, 0), 0, 0, 0}});
    const int p1 = points(1), p2 = points(2);
    Entries entries(store());
    const auto row1 = sqlInt("SELECT rowid FROM meldung WHERE \"SW-ID\" = 1");
    ASSERT_TRUE(entries.setStatus(row1, 5).ok());
    EXPECT_EQ(points(1), 0);
    ASSERT_TRUE(entries.setStatus(row1, 0).ok());
    EXPECT_EQ(points(1), p1);
    ASSERT_TRUE(entries.setEntryTime(row1, t(0, 59, 0), true).ok());
    EXPECT_EQ(points(1), p2);
    // Swapping lanes with their results swaps the points.
    ASSERT_TRUE(entries.setEntryTime(row1, t(1, 0, 0), true).ok());
    Results results(store());
    ASSERT_TRUE(results.move(row1, 1, 5, Results::Conflict::SwapWithResults).ok());
    EXPECT_EQ(points(1), p2);
    EXPECT_EQ(points(2), p1);
}

TEST_F(PointsTest, AChangedGenderOrBirthDateRecomputesTheSwimmersRows) {
    save({{4, t(1, 0, 0), 0, 0, 0}, {5, t(1, 0, 0), 0, 0, 0}});
    const int men = points(1);
    const auto before = swimmerFacts(store());
    exec("UPDATE schwimmer SET Geschlecht = 1 WHERE \"SW-ID\" = 1");
    exec("UPDATE schwimmer SET Name = 'Renamed' WHERE \"SW-ID\" = 2");
    exec("UPDATE meldung SET Punkte = -7 WHERE \"SW-ID\" = 2"); // untouched: its gender and birth stayed
    ASSERT_TRUE(refreshPointsAfterSwimmerEdits(store(), before).ok());
    EXPECT_EQ(points(1), dsvPoints(5401, 6000)); // the women's base 54.01
    EXPECT_NE(points(1), men);
    EXPECT_EQ(points(2), -7);
}

// The heats ranking writes the points with the ranks: the rows it copies into a second age group
// and the rows it changes get what a full recompute would give, and stale points are mended.
TEST_F(PointsTest, HeatsRankingLeavesNothingForARecompute) {
    addEvent(2, k100Free, {{11, 12}, {11, 14}});
    addSwimmer(11, "Twelve", 0, "2012-01-01");
    addSwimmer(12, "Fourteen", 0, "2010-01-01");
    addSwimmer(13, "Nine", 0, "2015-01-01");
    entry(11, 2, 1, 3, t(1, 1, 0));
    entry(12, 2, 1, 4, t(1, 0, 0));
    entry(13, 2, 1, 5, t(1, 2, 0), 5);
    exec("UPDATE meldung SET Punkte = 999 WHERE Nummer = 2");
    Ranking ranking(store());
    auto r = ranking.heatsRanking("2");
    ASSERT_TRUE(r.ok()) << r.error().text();
    const auto copyPoints = sqlInt("SELECT Punkte FROM meldung WHERE \"SW-ID\" = 11 AND Lauf = -2");
    EXPECT_GT(copyPoints, 0);
    EXPECT_EQ(copyPoints, sqlInt("SELECT Punkte FROM meldung WHERE \"SW-ID\" = 11 AND Lauf = 1"));
    EXPECT_EQ(sqlInt("SELECT Punkte FROM meldung WHERE \"SW-ID\" = 13"), 0); // status 5 loses its points
    Points p(store());
    auto written = p.recompute("m.Nummer = 2");
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(*written, 0);
}

TEST(PointsOverRounds, Modes) {
    const RoundPoints r{500, 600, 0, 450};
    EXPECT_EQ(pointsOverRounds(0, r), 600);
    EXPECT_EQ(pointsOverRounds(1, r), 500);
    EXPECT_EQ(pointsOverRounds(2, r), 600);
    EXPECT_EQ(pointsOverRounds(2, {500, 0, 700, 0}), 500);
    EXPECT_EQ(pointsOverRounds(3, r), 600);
    EXPECT_EQ(pointsOverRounds(3, {500, 600, 550, 0}), 550);
    EXPECT_EQ(pointsOverRounds(4, r), 450);
}

} // namespace
} // namespace wavelo::meet::test
