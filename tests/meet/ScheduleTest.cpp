// The time schedule estimate: heat durations, pauses, rounding of start times, main heats split
// over two periods, and finals counted per round.

#include "meet/Schedule.h"
#include "MeetTestFixture.h"

#include "core/values/SwimTime.h"

namespace wavelo::meet::test {

namespace {

class ScheduleTest : public MeetTest {
protected:
    void SetUp() override {
        MeetTest::SetUp();
        // Period 1 starts at 09:12:00, and every event defaults to it.
        period(1, "09:12:00");
    }
    void period(int number, const std::string& time) {
        exec("INSERT INTO abschnitte (Nummer, Datum, Zeit, Titel) VALUES (?1, '2024-06-01', ?2, 'P')",
             {{"", store::Value(number)}, {"", store::Value(time)}});
    }
    // Event `number` (RN-ID = number) at position `sort` of `period`; discipline 2 is 100 m free.
    void event(int number, int sort, int discipline = 2, int periodNumber = 1, bool finals = false) {
        // Nummer and RN-ID are set equal, so the kategorie and rennenX rows can be keyed by the
        // event number.
        exec("INSERT INTO rennen (Nummer, \"RN-ID\", ANummer, Sort, DiszipID, Geschlecht, CheckFinal) VALUES "
             "(?1, ?1, ?2, ?3, ?4, 0, ?5)",
             {{"", store::Value(number)},
              {"", store::Value(periodNumber)},
              {"", store::Value(sort)},
              {"", store::Value(discipline)},
              {"", store::Value(finals)}});
        // Each event gets one age group, code 1, covering ages 0 to 99. Finals is set to 2 when
        // the event has finals.
        exec("INSERT INTO kategorie (\"RN-ID\", Code, MinJahr, MaxJahr, Finals) VALUES (?1, 1, 0, 99, ?2)",
             {{"", store::Value(number)}, {"", store::Value(finals ? 2 : 0)}});
    }
    void row(int number, int round, int heat, int lane, int riZeit) {
        // Each row gets a new SW-ID from m_ids, so no two rows share a swimmer.
        const int id = ++m_ids;
        exec(
            "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, Bahn, RiZeit) VALUES (?1, ?2, ?3, 1, ?4, ?5, ?6)",
            {{"", store::Value(id)},
             {"", store::Value(number)},
             {"", store::Value(round)},
             {"", store::Value(heat)},
             {"", store::Value(lane)},
             {"", store::Value(riZeit)}});
    }
    // A heat whose slowest entry time is `seconds`.
    void heatOf(int number, int heat, int seconds) {
        // Lane 2 is entered with a smaller time, so lane 1's time, `seconds`, is the heat's
        // slowest.
        row(number, 99, heat, 1, core::makeTime(seconds / 60, seconds % 60, 0, 0));
        row(number, 99, heat, 2, core::makeTime(seconds / 60, seconds % 60, 0, 0) - 10000);
    }
    Outcome<std::vector<SchedulePeriod>> run(const std::string& periods, bool setStart = false) {
        ScheduleOptions o;
        o.periods = periods;
        o.setEventStart = setStart;
        return computeSchedule(store(), o);
    }
    int m_ids = 0;
};

TEST_F(ScheduleTest, HeatDurationIsTheSlowestEntryTimeOfTheHeat) {
    event(1, 0);
    row(1, 99, 1, 4, core::makeTime(1, 5, 2, 0));
    row(1, 99, 1, 5, core::makeTime(1, 7, 0, 0));
    // kMaxTime is left out of the heat duration. The slowest counted time is 1:10.35, which gives
    // 70 seconds.
    row(1, 99, 1, 3, core::kMaxTime);
    row(1, 99, 1, 6, core::makeTime(1, 10, 3, 5));
    EXPECT_EQ(stageTime(db(), 1, 99, 0, false, 45).seconds, 70);
    EXPECT_EQ(stageTime(db(), 1, 99, 0, false, 45).heats, 1);
}

TEST_F(ScheduleTest, AHeatWithoutEntryTimesTakesTheTimePerFiftyMetres) {
    event(1, 0, 3); // 200 m
    // Neither 0 nor kMaxTime counts as an entry time here. The 200 m heat therefore takes 4 × 45 =
    // 180 s, which is 3 minutes.
    row(1, 99, 1, 4, 0);
    row(1, 99, 1, 5, core::kMaxTime);
    auto r = run("1");
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(stageTime(db(), 1, 99, 0, false, 45 * 4).seconds, 180);
    EXPECT_EQ(r->at(0).rows.at(0).minutes, 3);
}

TEST_F(ScheduleTest, PausesBetweenHeatsAndMinutesRoundedUp) {
    event(1, 0);
    heatOf(1, 1, 70);
    heatOf(1, 2, 65);
    heatOf(1, 3, 60);
    auto r = run("1");
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_EQ(r->size(), 1u);
    const auto& row = r->at(0).rows.at(0);
    EXPECT_EQ(row.heats, 3);
    // The three heats give 70 + 65 + 60 = 195 s, and two 30 s pauses make 255 s. That is 4.25
    // minutes, rounded up to 5, and it is written back to rennen as Lauefe 3 and ZeitSumme 5.
    EXPECT_EQ(row.minutes, 5); // 255 s
    EXPECT_EQ(row.durationText, "0:05");
    EXPECT_EQ(sqlInt("SELECT Lauefe FROM rennen WHERE Nummer = 1"), 3);
    EXPECT_EQ(sqlInt("SELECT ZeitSumme FROM rennen WHERE Nummer = 1"), 5);
}

TEST_F(ScheduleTest, StartTimesAreRoundedButTheClockRunsOn) {
    event(1, 0);
    event(2, 1);
    event(3, 2); // no seeded heat
    event(4, 3);
    heatOf(1, 1, 70);
    heatOf(1, 2, 65);
    heatOf(1, 3, 60); // 5 minutes
    heatOf(2, 1, 60);
    heatOf(4, 1, 60);
    auto r = run("1", true);
    ASSERT_TRUE(r.ok()) << r.error().text();
    const auto& rows = r->at(0).rows;
    ASSERT_EQ(rows.size(), 4u);
    // The clock starts at 9:12 (552 minutes), shown rounded to 9:10. Event 1's 5 minutes bring it
    // to 9:17, shown as 9:15. Event 2's single heat brings it to 9:18, which event 3 keeps and
    // event 4 shows as 9:20.
    EXPECT_EQ(rows[0].startText, "09:10"); // 9:12
    EXPECT_EQ(rows[1].startText, "09:15"); // 9:17
    EXPECT_EQ(rows[2].heats, 0);           // 9:18, no heats, the clock stays
    EXPECT_EQ(rows[2].minutes, 0);
    EXPECT_EQ(rows[3].startText, "09:20"); // 9:18
    EXPECT_EQ(r->at(0).totalHeats, 5);
    EXPECT_EQ(r->at(0).totalMinutes, 7);
    // With setEventStart on, the rounded start of each event is written to rennen.Zeit.
    EXPECT_EQ(db().select("SELECT Zeit FROM rennen WHERE Nummer = 1")->rows[0][0].toText(), "09:10:00");
}

TEST_F(ScheduleTest, MainHeatsInALaterPeriodCountOnlyTheLastHeats) {
    period(2, "15:00:00");
    event(1, 0);
    for (int h = 1; h <= 6; ++h)
        heatOf(1, h, 60);
    // This rennenX row moves the last 2 heats of round 99 into period 2. Period 1 keeps 4 heats,
    // and Lauefe of that rennenX row becomes 2.
    exec("INSERT INTO rennenX (\"RN-ID\", RecType, ANummer, Sort, HHeatCount) VALUES (1, 99, 2, 0, 2)");
    auto r = run("1 2");
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ(r->at(0).rows.at(0).heats, 4);
    ASSERT_EQ(r->at(1).rows.size(), 1u);
    EXPECT_EQ(r->at(1).rows[0].stage, 99);
    EXPECT_EQ(r->at(1).rows[0].heats, 2);
    EXPECT_EQ(sqlInt("SELECT Lauefe FROM rennenX WHERE \"RN-ID\" = 1 AND RecType = 99"), 2);
}

TEST_F(ScheduleTest, TheAAndBFinalsAreTwoHeatsThoughBothAreHeatOne) {
    period(2, "15:00:00");
    event(1, 0, 2, 1, true);
    // Stage 9 of the finals event is placed in period 2. Its rows in rounds 10 and 20 are both
    // heat 1, yet they count as two heats: 60 + 30 + 65 = 155 s, which is 3 minutes.
    exec("INSERT INTO rennenX (\"RN-ID\", RecType, ANummer, Sort) VALUES (1, 9, 2, 0)");
    row(1, 10, 1, 4, core::makeTime(1, 0, 0, 0));
    row(1, 20, 1, 4, core::makeTime(1, 5, 0, 0));
    auto r = run("2");
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_EQ(r->at(0).rows.size(), 1u);
    EXPECT_EQ(r->at(0).rows[0].heats, 2);
    EXPECT_EQ(r->at(0).rows[0].minutes, 3); // 60 + 30 + 65 s
}

TEST_F(ScheduleTest, UnknownPeriodsGiveNothing) {
    // A number with no period and a token that is not a number both yield an empty list, not an
    // error.
    auto r = run("7, x");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->empty());
}

TEST(ScheduleValues, RoundingAndPeriodNumbers) {
    struct Case {
        int minutes, r, expect;
    } cases[] = {{552, 5, 550}, {557, 5, 555}, {558, 5, 560}, {5, 10, 0}, {15, 10, 20}, {25, 10, 20}, {7, 1, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(roundToMultiple(c.minutes, c.r), c.expect) << c.minutes << "/" << c.r;
    // Commas, semicolons and spaces all separate period numbers, and a token that is not a number
    // becomes -1.
    EXPECT_EQ(periodNumbers("1, 3;4 x"), (std::vector<int>{1, 3, 4, -1}));
    EXPECT_EQ(hoursMinutes(125), "2:05");
}

} // namespace

} // namespace wavelo::meet::test
