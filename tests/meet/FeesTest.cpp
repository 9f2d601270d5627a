// Club figures: counts, entry fees, penalty fees and licence stamps per club.

#include "ResultsFixture.h"

#include "core/values/SwimCodes.h"
#include "meet/Fees.h"

namespace wavelo::meet::test {
namespace {

// Whole currency units scaled to Money's fixed-point units. money(8).units is the raw integer
// written to the database.
core::Money money(int whole) { return core::Money{whole * core::Money::kScale}; }

// Empty text and "0" do not count as a licence. Padded digits, a negative number and text with
// letters do.
TEST(LicenceTest, WhatCountsAsALicenceNumber) {
    const struct {
        const char* text;
        bool counts;
    } cases[] = {{"12345", true}, {" 77 ", true}, {"", false}, {"0", false}, {"-3", true}, {"CH-12", true}};
    for (const auto& c : cases)
        EXPECT_EQ(hasLicence(c.text), c.counts) << "'" << c.text << "'";
}

// Level 1 pays fee 1. Levels 2 and 3 pay their own fee when it is nonzero, otherwise fee 1 times
// the level (10 → 20 or 30). Level 3 with fee 3 at zero falls back to 3×10, not to fee 2. Levels 0
// and 4 pay nothing.
TEST(PenaltyFeeTest, LevelsFallBackToTheFirstFeeTimesTheLevel) {
    const struct {
        int level, fee1, fee2, fee3, expected;
    } cases[] = {{1, 10, 0, 0, 10},   {2, 10, 0, 0, 20},  {2, 10, 15, 0, 15}, {3, 10, 15, 0, 30},
                 {3, 10, 15, 40, 40}, {0, 10, 15, 40, 0}, {4, 10, 15, 40, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(penaltyFee(c.level, money(c.fee1), money(c.fee2), money(c.fee3)), money(c.expected))
            << "level " << c.level;
}

// Club fee 50, swimmer fee 10, relay fee 30. There are three individual events and two relays,
// every one with an entry fee of 8.
class FeesTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        setMain("EClubFee", "50");
        setMain("ESwimmerFee", "10");
        setMain("ERelayFee", "30");
        addEvent(1, k100Free, {}, 0, 1);
        addEvent(2, k200Free, {}, 0, 1);
        addEvent(3, k400Free, {}, 0, 1);
        addEvent(4, k4x100FreeRelay, {}, 0, 1);
        addEvent(5, k4x100FreeRelay, {}, 0, 1);
        exec("UPDATE rennen SET Startgeld = ?1", {{"", money(8).units}});
    }
    void licence(int swId, const std::string& liz) {
        exec("UPDATE schwimmer SET LizNum = ?1 WHERE \"SW-ID\" = ?2", {{"", liz}, {"", swId}});
    }
    // Reads the figures back through readClubFigures, not from the ClubFigures object. The checks
    // therefore cover what compute stored. A missing club fails the test and yields an empty row.
    ClubFigureRow figures(const std::string& club) {
        auto all = readClubFigures(store());
        EXPECT_TRUE(all.ok());
        if (all)
            for (const auto& c : *all)
                if (c.club == club)
                    return c;
        ADD_FAILURE() << "no figures of " << club;
        return {};
    }
};

TEST_F(FeesTest, TwoWomenInThreeEventsOneWithoutLicence) {
    addSwimmer(1, "Alder", 1, "2008-03-01", false, "SCA");
    addSwimmer(2, "Brun", 1, "2009-04-01", false, "SCA");
    licence(1, "1001");
    for (int sw : {1, 2})
        for (int ev : {1, 2, 3})
            entry(sw, ev, -1, 0);
    ClubFigures calc(store());
    ASSERT_TRUE(calc.compute().ok());
    EXPECT_TRUE(calc.upToDate());
    const auto c = figures("SCA");
    // Index 1 of the per-gender arrays holds the women.
    EXPECT_EQ(c.swimmers[1], 2);
    EXPECT_EQ(c.individual[1], 6);
    EXPECT_EQ(c.individual[0], 0);
    // Brun has no licence, so each of her three starts needs a stamp.
    EXPECT_EQ(c.individualStamps, 3);
    EXPECT_EQ(c.entryFees, money(118)); // 50 + 2 x 10 + 6 x 8
    EXPECT_TRUE(c.hasEntries);
    // The computed fee is also stored in statistik, in raw Money units.
    EXPECT_EQ(sqlInt("SELECT Startgeld FROM statistik WHERE KlubAbk = 'SCA'"), money(118).units);
}

// The club has a swimmer but no entries. No swimmer fee is charged, only the club fee.
TEST_F(FeesTest, ClubWithoutEntriesPaysTheClubFeeOnly) {
    addSwimmer(1, "Alder", 1, "2008-03-01", false, "SCB");
    ClubFigures calc(store());
    ASSERT_TRUE(calc.compute().ok());
    const auto c = figures("SCB");
    EXPECT_EQ(c.swimmers[1], 1);
    EXPECT_EQ(c.entryFees, money(50));
    EXPECT_FALSE(c.hasEntries);
}

TEST_F(FeesTest, WithdrawnEntriesPayTheirPenaltyFeeButNoEntryFeeUnlessCounted) {
    addSwimmer(1, "Alder", 1, "2008-03-01", false, "SCA");
    licence(1, "1001");
    exec("UPDATE rennen SET Reuegeld = ?1, Reuegeld2 = 0 WHERE Nummer = 1", {{"", money(10).units}});
    // The event 1 entry carries penalty level 2. With Reuegeld2 at 0, its penalty is 2 × 10 = 20,
    // and at first it earns no entry fee.
    const auto row = entry(1, 1, 1, 3, 0, 3);
    exec("UPDATE meldung SET Reuegeld = 2 WHERE rowid = ?1", {{"", row}});
    entry(1, 2, 1, 4);
    ClubFigures calc(store());
    ASSERT_TRUE(calc.compute().ok());
    auto c = figures("SCA");
    EXPECT_EQ(c.individual[1], 1);
    EXPECT_EQ(c.entryFees, money(50 + 10 + 8));
    EXPECT_EQ(c.penaltyFees, money(20)); // level 2, no second-level fee: twice the first
    EXPECT_EQ(c.total(), money(88));

    // Changing the option marks the figures stale until the next compute. After it, the withdrawn
    // start also pays its entry fee: 16 instead of 8.
    calc.setCountWithdrawn(true);
    EXPECT_FALSE(calc.upToDate());
    ASSERT_TRUE(calc.compute().ok());
    c = figures("SCA");
    EXPECT_EQ(c.individual[1], 2);
    EXPECT_EQ(c.entryFees, money(50 + 10 + 16));
    EXPECT_EQ(c.penaltyFees, money(20));
}

TEST_F(FeesTest, OnlyHeatRowsOfSelectedEventsCount) {
    addSwimmer(1, "Alder", 1, "2008-03-01", false, "SCA");
    licence(1, "7");
    entry(1, 1, 1, 3);
    // The final row of event 1 and the age-group copy in event 2 are not heat rows of their own.
    // Event 3 lies outside "1-2", so one start remains.
    entry(1, 1, 1, 3, 0, 0, core::stage::FinalA);
    entry(1, 2, -2, 0, 0, 0, 99, 5); // a copy for a further age group
    entry(1, 3, 1, 1);
    ClubFigures calc(store());
    calc.setEvents("1-2");
    ASSERT_TRUE(calc.compute().ok());
    const auto c = figures("SCA");
    EXPECT_EQ(c.individual[1], 1);
    EXPECT_EQ(c.entryFees, money(50 + 10 + 8));
}

// The team, swimmer 10, enters both relays with Alder and Brun as legs. The relay fee of 30 is
// charged once plus two entry fees of 8, and no swimmer fee, since neither swimmer starts
// individually.
TEST_F(FeesTest, RelayTeamPaysOnceAndItsUnlicensedLegCountsPerEntry) {
    addSwimmer(1, "Alder", 1, "2008-03-01", false, "SCA");
    addSwimmer(2, "Brun", 1, "2008-03-01", false, "SCA");
    addSwimmer(10, "SCA 1", 1, "", true, "SCA");
    licence(1, "1001");
    for (int ev : {4, 5}) {
        entry(10, ev, -1, 0);
        exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, SwID01, SwID02) VALUES (10, ?1, 99, 0, 1, 2)",
             {{"", ev}});
    }
    ClubFigures calc(store());
    ASSERT_TRUE(calc.compute().ok());
    const auto c = figures("SCA");
    EXPECT_EQ(c.relays[1], 2);
    EXPECT_EQ(c.swimmers[1], 2); // the team is no swimmer
    // Brun is unlicensed and swims in each of the two relay entries, giving two stamps.
    EXPECT_EQ(c.relayStamps, 2);
    EXPECT_EQ(c.individualStamps, 0);
    EXPECT_EQ(c.entryFees, money(50 + 30 + 16));
}

TEST_F(FeesTest, SumsTooLargeAreRefusedAndLeaveTheStoredFiguresAlone) {
    addSwimmer(1, "Alder", 1, "2008-03-01", false, "SCA");
    entry(1, 1, 1, 1);
    ClubFigures first(store());
    ASSERT_TRUE(first.compute().ok());
    const auto before = sqlInt("SELECT Startgeld FROM statistik WHERE KlubAbk = 'SCA'");
    entry(1, 2, 1, 1);
    // Each fee is 2^62, so the two sum to 2^63, one past the largest int64. The compute is refused
    // with the club named in the message, and the earlier stored fee is kept.
    exec("UPDATE rennen SET Startgeld = ?1 WHERE Nummer IN (1, 2)",
         {{"", std::numeric_limits<std::int64_t>::max() / 2 + 1}});
    ClubFigures calc(store());
    const auto st = calc.compute();
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().text().find("SCA"), std::string::npos) << st.error().text();
    EXPECT_FALSE(calc.upToDate());
    EXPECT_EQ(sqlInt("SELECT Startgeld FROM statistik WHERE KlubAbk = 'SCA'"), before);
}

TEST_F(FeesTest, CancelledRunLeavesTheClubsNotReachedAtZero) {
    addSwimmer(1, "Alder", 1, "2008-03-01", false, "SCA");
    addSwimmer(2, "Brun", 1, "2008-03-01", false, "SCB");
    entry(1, 1, 1, 1);
    entry(2, 1, 1, 2);
    ClubFigures full(store());
    ASSERT_TRUE(full.compute().ok());
    ClubFigures calc(store());
    int calls = 0;
    // The callback gets each club's name and allows only the first call, so the run stops at the
    // second club. SCA keeps its start. SCB reads zero, even though the full run before had stored
    // its start.
    const auto st = calc.compute([&](const std::string&) { return ++calls < 2; });
    EXPECT_FALSE(st.ok());
    EXPECT_FALSE(calc.upToDate());
    EXPECT_EQ(figures("SCA").individual[1], 1);
    EXPECT_EQ(figures("SCB").individual[1], 0);
    EXPECT_TRUE(figures("SCB").entryFees.isZero());
}

} // namespace
} // namespace wavelo::meet::test
