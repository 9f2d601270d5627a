// Heat seeding over a real meet: heats and lanes written to the entries, the short-heat rule,
// circle seeding, main heats per age group, grouping, seeding by results, removal and the lock.

#include "meet/Seeding.h"
#include "MeetTestFixture.h"

#include "core/values/SwimTime.h"

#include <map>
#include <utility>

namespace wavelo::meet::test {

namespace {

class SeedingTest : public MeetTest {
protected:
    void SetUp() override {
        MeetTest::SetUp();
        lanes(1, 8);
        exec("INSERT INTO abschnitte (Nummer, Datum) VALUES (1, '2024-06-01')");
    }
    void lanes(int first, int last) {
        setMain("edtBahnVon", std::to_string(first));
        setMain("edtBahnBis", std::to_string(last));
    }
    // An event with RN-ID = number; age groups (MinJahr, MaxJahr) get codes 1, 2, ...
    void event(int number, bool finals = false, std::vector<std::pair<int, int>> ages = {{0, 99}}) {
        exec("INSERT INTO rennen (Nummer, \"RN-ID\", ANummer, Sort, DiszipID, Geschlecht, CheckFinal, Lauefe) "
             "VALUES (?1, ?1, 1, ?1, 2, 0, ?2, 0)",
             {{"", store::Value(number)}, {"", store::Value(finals)}});
        int code = 0;
        for (auto [lo, hi] : ages)
            exec("INSERT INTO kategorie (\"RN-ID\", Code, Geschlecht, MinJahr, MaxJahr, Finals, HauptLaufNr) VALUES "
                 "(?1, ?2, 0, ?3, ?4, ?5, 7)",
                 {{"", store::Value(number)},
                  {"", store::Value(++code)},
                  {"", store::Value(lo)},
                  {"", store::Value(hi)},
                  {"", store::Value(finals ? 1 : 0)}});
    }
    // Swimmer `id` (created once, born in `year`) entered with the entry time.
    void entry(int id, int number, int riZeit, int year = 2000, int sortCode = 0) {
        if (sqlInt("SELECT COUNT(*) FROM schwimmer WHERE \"SW-ID\" = " + std::to_string(id)) == 0)
            addSwimmer(id, "S" + std::to_string(id), 0, std::to_string(year) + "-01-01");
        exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, RiZeit, Bahn, SortCode) VALUES "
             "(?1, ?2, 99, 1, -1, ?3, 0, ?4)",
             {{"", store::Value(id)},
              {"", store::Value(number)},
              {"", store::Value(riZeit)},
              {"", store::Value(sortCode)}});
    }
    // Entries ranked by id: swimmer i swims 1:00.00 + i hundredths.
    void ranked(int number, int count, int firstId = 1) {
        for (int i = 0; i < count; ++i)
            entry(firstId + i, number, core::makeTime(1, 0, 0, 0) + (i + 1) * 10);
    }
    Outcome<SeedReport> seed(const std::string& sel, SeedOptions o = {}) {
        Seeding calc(store());
        return calc.run(sel, o);
    }
    std::pair<int, int> heatLane(int id, int number = 1) {
        auto r = db().select("SELECT Lauf, Bahn FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType = 99",
                             {{"", store::Value(id)}, {"", store::Value(number)}});
        if (!r || r->rows.empty())
            return {-99, -99};
        return {static_cast<int>(r->rows[0][0].toInt()), static_cast<int>(r->rows[0][1].toInt())};
    }
    // Swimmer ids of a heat in lane-order position (seed position 1 first), by the rule order.
    std::vector<std::int64_t> heat(int lauf, int number = 1) {
        return sqlInts("SELECT \"SW-ID\" FROM meldung WHERE Nummer = " + std::to_string(number) +
                       " AND RecType = 99 AND Lauf = " + std::to_string(lauf) + " ORDER BY \"SW-ID\"");
    }
    std::vector<std::int64_t> heatSizes(int number = 1) {
        return sqlInts("SELECT COUNT(*) FROM meldung WHERE Nummer = " + std::to_string(number) +
                       " AND RecType = 99 AND Lauf > 0 GROUP BY Lauf ORDER BY Lauf");
    }
};

TEST_F(SeedingTest, PlainSlowHeatsFirstPutsTheFastestInTheLastHeatByLaneOrder) {
    event(1);
    ranked(1, 20);
    auto r = seed("1");
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->entries, 20);
    const int expectLanes[] = {4, 5, 3, 6, 2, 7, 1, 8};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(heatLane(i + 1), std::make_pair(3, expectLanes[i])) << "rank " << i + 1;
        EXPECT_EQ(heatLane(i + 9), std::make_pair(2, expectLanes[i])) << "rank " << i + 9;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(heatLane(i + 17), std::make_pair(1, expectLanes[i])) << "rank " << i + 17;
    EXPECT_EQ(sqlInt("SELECT Lauefe FROM rennen WHERE Nummer = 1"), 3);
}

struct SizeCase {
    int first, last, entries;
    bool finals, fastFirst;
    std::vector<std::int64_t> sizes; // heat 1, 2, ...
};

TEST_F(SeedingTest, HeatSizesFollowTheShortHeatRule) {
    const SizeCase cases[] = {
        {1, 8, 20, false, false, {4, 8, 8}},      {1, 8, 17, false, false, {3, 6, 8}},
        {1, 8, 9, false, false, {3, 6}},          {1, 8, 8, false, false, {8}},
        {1, 4, 5, false, false, {2, 3}},          {1, 3, 4, false, false, {2, 2}}, // 3 lanes: only one swimmer moves
        {1, 2, 3, false, false, {1, 2}},                                           // 2 lanes: no rule
        {1, 8, 17, false, true, {8, 6, 3}}, // fast heats first: the short heat is swum last
        {1, 8, 40, true, false, {8, 8, 8, 8, 8}}, {1, 8, 33, true, false, {3, 6, 8, 8, 8}},
    };
    int number = 0;
    for (const auto& c : cases) {
        ++number;
        lanes(c.first, c.last);
        event(number, c.finals);
        ranked(number, c.entries, number * 100);
        SeedOptions o;
        o.fastHeatsFirst = c.fastFirst;
        auto r = seed(std::to_string(number), o);
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(heatSizes(number), c.sizes) << "case " << number;
    }
}

TEST_F(SeedingTest, CircleSeedingOfAllThreeHeatsWithAFinal) {
    event(1, true);
    ranked(1, 20);
    ASSERT_TRUE(seed("1").ok());
    EXPECT_EQ(heat(3), (std::vector<std::int64_t>{1, 4, 7, 10, 13, 16, 19}));
    EXPECT_EQ(heat(2), (std::vector<std::int64_t>{2, 5, 8, 11, 14, 17, 20}));
    EXPECT_EQ(heat(1), (std::vector<std::int64_t>{3, 6, 9, 12, 15, 18}));
    // Rank 1 and 4 take seed positions 1 and 2 of the last heat.
    EXPECT_EQ(heatLane(1), std::make_pair(3, 4));
    EXPECT_EQ(heatLane(4), std::make_pair(3, 5));
}

TEST_F(SeedingTest, CircleSeedingWithFastHeatsFirst) {
    event(1, true);
    ranked(1, 20);
    SeedOptions o;
    o.fastHeatsFirst = true;
    ASSERT_TRUE(seed("1", o).ok());
    EXPECT_EQ(heat(1), (std::vector<std::int64_t>{1, 4, 7, 10, 13, 16, 19}));
    EXPECT_EQ(heat(3), (std::vector<std::int64_t>{3, 6, 9, 12, 15, 18}));
}

TEST_F(SeedingTest, FortyEntriesWithAFinalCircleSeedOnlyTheThreeFastestHeats) {
    event(1, true);
    ranked(1, 40);
    ASSERT_TRUE(seed("1").ok());
    EXPECT_EQ(heat(5), (std::vector<std::int64_t>{1, 4, 7, 10, 13, 16, 19, 22}));
    EXPECT_EQ(heat(2), (std::vector<std::int64_t>{25, 26, 27, 28, 29, 30, 31, 32}));
    EXPECT_EQ(heat(1), (std::vector<std::int64_t>{33, 34, 35, 36, 37, 38, 39, 40}));
}

TEST_F(SeedingTest, UntimedEntriesGoAfterEveryTimedOneEvenAfterTheLongestTime) {
    event(1);
    for (int i = 1; i <= 8; ++i)
        entry(i, 1, core::makeTime(1, 0, 0, i));
    entry(9, 1, core::kMaxTime); // 59:59.99 counts as a time
    entry(10, 1, 0);
    entry(11, 1, 0);
    ASSERT_TRUE(seed("1").ok());
    // 11 entries: heats of 8 and 3; the untimed pair is slowest of all, behind 59:59.99.
    EXPECT_EQ(heat(1), (std::vector<std::int64_t>{9, 10, 11}));
    // Seed order inside the heat: 59:59.99 before the two untimed ones.
    EXPECT_EQ(heatLane(9).second, 4);
    EXPECT_EQ(heatLane(10).second, 5);
    EXPECT_EQ(heatLane(11).second, 3);
}

TEST_F(SeedingTest, AHeatOfUntimedEntriesIsNeverTakenForAFasterOne) {
    // 8 timed entries at 59:59.99 and 8 untimed: the untimed heat must be swum first.
    event(1);
    for (int i = 1; i <= 8; ++i)
        entry(i, 1, core::kMaxTime);
    for (int i = 9; i <= 16; ++i)
        entry(i, 1, 0);
    ASSERT_TRUE(seed("1").ok());
    EXPECT_EQ(heatLane(1).first, 2);
    EXPECT_EQ(heatLane(9).first, 1);
}

TEST_F(SeedingTest, WithdrawnEntriesLeaveTheStartList) {
    event(1);
    ranked(1, 5);
    exec("UPDATE meldung SET SortCode = 3, Lauf = 4, Bahn = 2 WHERE \"SW-ID\" = 2");
    ASSERT_TRUE(seed("1").ok());
    EXPECT_EQ(heatLane(2), std::make_pair(-1, 0));
    EXPECT_EQ(heatSizes(), (std::vector<std::int64_t>{4}));
}

TEST_F(SeedingTest, ExtraAgeGroupRowsAreNeverSeeded) {
    event(1);
    ranked(1, 3);
    exec(
        "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, RiZeit, Bahn) VALUES (1, 1, 99, 2, -2, 600000, 0)");
    ASSERT_TRUE(seed("1").ok());
    EXPECT_EQ(sqlInt("SELECT Lauf FROM meldung WHERE \"SW-ID\" = 1 AND KatCode = 2"), -2);
    EXPECT_EQ(sqlInt("SELECT Bahn FROM meldung WHERE \"SW-ID\" = 1 AND KatCode = 1 AND Lauf = 1"), 4);
}

TEST_F(SeedingTest, LanesZeroToNineByTheRules) {
    lanes(0, 9);
    event(1);
    ranked(1, 10);
    ASSERT_TRUE(seed("1").ok());
    EXPECT_EQ(heatLane(1).second, 4);
    EXPECT_EQ(heatLane(10).second, 9);
    EXPECT_EQ(heatLane(9).second, 0);
}

TEST_F(SeedingTest, UserDefinedLaneOrder) {
    lanes(1, 4);
    setMain("rboUserSpec", "1");
    for (int i = 1; i <= 4; ++i)
        setMain("edtBahn" + std::to_string(i), std::to_string(5 - i));
    event(1);
    ranked(1, 4);
    ASSERT_TRUE(seed("1").ok());
    EXPECT_EQ(heatLane(1).second, 4);
    EXPECT_EQ(heatLane(4).second, 1);
}

TEST_F(SeedingTest, OneMainHeatPerAgeGroup) {
    // Age group 1: 20-29 with 11 entrants (fastest), age group 2: 30-39 with 5.
    event(1, false, {{20, 29}, {30, 39}});
    for (int i = 1; i <= 11; ++i)
        entry(i, 1, core::makeTime(1, 0, 0, 0) + i * 10, 2000); // aged 24
    for (int i = 12; i <= 16; ++i)
        entry(i, 1, core::makeTime(1, 0, 0, 0) + i * 10, 1990); // aged 34
    SeedOptions o;
    o.mode = SeedMode::MainHeatPerAgeGroup;
    ASSERT_TRUE(seed("1", o).ok());
    const int main1 = static_cast<int>(sqlInt("SELECT HauptLaufNr FROM kategorie WHERE \"RN-ID\" = 1 AND Code = 1"));
    const int main2 = static_cast<int>(sqlInt("SELECT HauptLaufNr FROM kategorie WHERE \"RN-ID\" = 1 AND Code = 2"));
    EXPECT_GT(main1, 0);
    EXPECT_GT(main2, 0);
    EXPECT_NE(main1, main2);
    EXPECT_EQ(heat(main1), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The other 3 of age group 1 swim with the rest of the field, not in a main heat.
    for (int id : {9, 10, 11}) {
        EXPECT_NE(heatLane(id).first, main1);
        EXPECT_NE(heatLane(id).first, main2);
    }
    for (int id = 12; id <= 16; ++id)
        EXPECT_EQ(heatLane(id).first, main2) << id;
    // Every entry is seeded exactly once.
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM meldung WHERE Lauf > 0"), 16);
}

// Main heats per age group on 6 lanes: the younger group's three swimmers get a heat of their own,
// the older group's six fastest the main heat, and its two slowest the short heat swum first (a
// field of two is a heat, not a reason to move a main-heat swimmer down).
TEST_F(SeedingTest, MainHeatPerAgeGroupWithAShortHeat) {
    lanes(1, 6);
    event(1, false, {{10, 11}, {12, 13}});
    for (int i = 1; i <= 8; ++i)
        entry(i, 1, core::makeTime(1, i - 1, 0, 0), 2011); // 13: 1:00.00 ... 1:07.00
    const int young[] = {core::makeTime(1, 5, 5, 0), core::makeTime(1, 6, 5, 0), core::makeTime(1, 7, 5, 0)};
    for (int i = 0; i < 3; ++i)
        entry(11 + i, 1, young[i], 2013); // 11
    SeedOptions o;
    o.mode = SeedMode::MainHeatPerAgeGroup;
    ASSERT_TRUE(seed("1", o).ok());
    EXPECT_EQ(heat(1), (std::vector<std::int64_t>{7, 8}));
    EXPECT_EQ(heat(2), (std::vector<std::int64_t>{11, 12, 13}));
    EXPECT_EQ(heat(3), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(SeedingTest, GroupedByAgeGroupSwimsTheYoungestFirst) {
    event(1, false, {{20, 29}, {30, 39}});
    for (int i = 1; i <= 10; ++i)
        entry(i, 1, core::makeTime(1, 0, 0, 0) + i * 10, 1990); // older, faster
    for (int i = 11; i <= 20; ++i)
        entry(i, 1, core::makeTime(1, 0, 0, 0) + i * 10, 2000); // younger
    for (bool fastFirst : {false, true}) {
        SeedOptions o;
        o.mode = SeedMode::GroupedByAgeGroup;
        o.fastHeatsFirst = fastFirst;
        ASSERT_TRUE(seed("1", o).ok());
        EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM meldung WHERE Lauf > 0"), 20);
        // The young age group's full heat is swum before the older one's.
        EXPECT_LT(heatLane(11).first, heatLane(1).first) << fastFirst;
        // Each full heat holds one age group only.
        EXPECT_EQ(sqlInt("SELECT COUNT(DISTINCT Lauf) FROM meldung WHERE \"SW-ID\" BETWEEN 1 AND 8"), 1);
        EXPECT_EQ(sqlInt("SELECT COUNT(DISTINCT Lauf) FROM meldung WHERE \"SW-ID\" BETWEEN 11 AND 18"), 1);
    }
}

TEST_F(SeedingTest, ByResultsOfAnotherEventFallsBackToTheHeatRow) {
    event(1);
    event(2);
    // Source event 2: swimmer 3 fastest, then 1; swimmer 2 has a final row without time whose
    // heat row carries the time; swimmer 4 has no result at all.
    ranked(1, 4);
    exec(
        "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, Zeit, SortCode) VALUES "
        "(3, 2, 99, 1, 1, 300000, 0), (1, 2, 99, 1, 1, 310000, 0), (2, 2, 10, 1, 1, 0, 0), (2, 2, 99, 1, 1, 305000, 0)");
    SeedOptions o;
    o.mode = SeedMode::ByResults;
    o.sourceEvent = 2;
    ASSERT_TRUE(seed("1", o).ok());
    EXPECT_EQ(heatLane(3), std::make_pair(1, 4));
    EXPECT_EQ(heatLane(2), std::make_pair(1, 5));
    EXPECT_EQ(heatLane(1), std::make_pair(1, 3));
    EXPECT_EQ(heatLane(4), std::make_pair(1, 6));
    EXPECT_EQ(sqlInt("SELECT RiZeit FROM meldung WHERE \"SW-ID\" = 3 AND Nummer = 1"), core::makeTime(1, 0, 0, 3));
}

TEST_F(SeedingTest, RemoveClearsLanesAndMainHeats) {
    event(1);
    ranked(1, 10);
    ASSERT_TRUE(seed("1").ok());
    SeedOptions o;
    o.remove = true;
    ASSERT_TRUE(seed("1", o).ok());
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM meldung WHERE Lauf = -1 AND Bahn = 0"), 10);
    EXPECT_EQ(sqlInt("SELECT HauptLaufNr FROM kategorie WHERE \"RN-ID\" = 1"), 0);
}

TEST_F(SeedingTest, LockedStartListsAreRefusedAndNothingChanges) {
    event(1);
    ranked(1, 3);
    setMain("chkLockStartlist", "1");
    auto r = seed("1");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().textId, "LOCK");
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM meldung WHERE Lauf = -1"), 3);
}

TEST_F(SeedingTest, CancelKeepsTheEventsDoneAndSkipsTheRest) {
    event(1);
    event(2);
    ranked(1, 3);
    ranked(2, 3, 10);
    Seeding calc(store());
    auto r = calc.run("1,2", {}, [](int number) { return number == 1; });
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->cancelled);
    EXPECT_EQ(heatLane(1, 1).first, 1);
    EXPECT_EQ(heatLane(10, 2).first, -1);
}

TEST_F(SeedingTest, CyclicLaneRotationMovesEachTeamOneLaneOnPerEvent) {
    event(1);
    event(2);
    // Event 1: the swimmers of clubs C1..C8, ranked by club number; event 2: one more swimmer of
    // each club and one of club C9, which has no team.
    for (int c = 1; c <= 8; ++c) {
        addSwimmer(c, "A" + std::to_string(c), 0, "2000-01-01", false, "C" + std::to_string(c));
        exec(
            "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, RiZeit, Bahn) VALUES (?1, 1, 99, 1, -1, ?2, 0)",
            {{"", store::Value(c)}, {"", store::Value(600000 + c * 10)}});
    }
    for (int c = 1; c <= 9; ++c) {
        addSwimmer(100 + c, "B" + std::to_string(c), 0, "2000-01-01", false, "C" + std::to_string(c));
        exec(
            "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, RiZeit, Bahn) VALUES (?1, 2, 99, 1, -1, ?2, 0)",
            {{"", store::Value(100 + c)}, {"", store::Value(600000 + c * 10)}});
    }
    ASSERT_TRUE(seed("1").ok());
    SeedOptions o;
    o.mode = SeedMode::Cyclic;
    auto r = seed("1,2", o);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM vmteam"), 8);
    EXPECT_EQ(heatLane(1, 1), std::make_pair(1, 4));
    EXPECT_EQ(heatLane(101, 2), std::make_pair(1, 5)); // lane 4 + 1
    EXPECT_EQ(heatLane(106, 2), std::make_pair(1, 8)); // lane 7 + 1
    EXPECT_EQ(heatLane(108, 2), std::make_pair(1, 1)); // lane 8 + 1 wraps round
    ASSERT_EQ(r->unplaced.size(), 1u);
    EXPECT_EQ(r->unplaced[0].swId, 109);
    EXPECT_EQ(r->unplaced[0].event, 2);
    EXPECT_EQ(r->unplaced[0].club, "C9");
}

TEST_F(SeedingTest, CyclicLaneRotationRefusesEventsBeyondTheTeamsMembers) {
    for (int e : {1, 2, 29, 30, 129})
        event(e);
    addSwimmer(1, "A", 0, "2000-01-01", false, "C1");
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, RiZeit, Bahn) VALUES (1, 1, 99, 1, 1, "
         "600000, 4)");
    for (int e = 3; e <= 28; ++e)
        event(e);
    struct Case {
        const char* selection;
        SeedMode mode;
        bool refused;
    } cases[] = {
        {"1-28", SeedMode::Cyclic, false},
        {"1-29", SeedMode::Cyclic, true},
        {"1,2", SeedMode::CyclicGenderNumbered, false},
        {"1,29", SeedMode::CyclicGenderNumbered, true},
        {"129", SeedMode::CyclicGenderNumbered, true},
    };
    for (const auto& c : cases) {
        SeedOptions o;
        o.mode = c.mode;
        auto r = seed(c.selection, o);
        EXPECT_EQ(!r.ok(), c.refused) << c.selection;
        if (!r.ok()) {
            EXPECT_EQ(r.error().where, "lane rotation") << c.selection;
        }
    }
    EXPECT_EQ(heatLane(1, 1), std::make_pair(1, 4)); // a refusal moves nobody
}

TEST(SeedingSteps, HeatOrderTiesPutTheFullerHeatFirst) {
    THeatList l;
    l.lanes = 3;
    l.pending = {{100, 0}, {200, 1}, {300, 2}, {100, 3}};
    fillHeats(l);
    ASSERT_EQ(l.heats.size(), 2u);
    EXPECT_EQ(l.heats[0].count(), 3);
    EXPECT_EQ(l.heats[0].ageCode, 0);
}

} // namespace

} // namespace wavelo::meet::test
