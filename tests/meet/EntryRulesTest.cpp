/*
 * Tests the rules for entering swimmers into events. A pure table check of checkEntryFacts and of
 * entry time formatting comes first, then the Entries class working on a store that the fixture
 * fills with events and swimmers. Entries asks questions through a ScriptedPrompter whose queued
 * answers are consumed in order, so each test queues its answers just before the call that asks.
 * It covers entering and duplicates, events named by text, statuses, forfeits and deletes, moving
 * an entry to another event, and entry times. Locks are switched on through setMain and must turn
 * the next change into a LOCK error.
 */
#include "MeetTestFixture.h"

#include "core/Prompter.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "meet/EntryRules.h"
#include "meet/EventStructure.h"

namespace wavelo::meet::test {
namespace {

using store::Value;

TEST(EntryChecks, Facts) {
    // The base case fits: a women's event (gender 1) for ages 10 to 12 and an 11-year-old woman.
    // Each case changes a copy of it.
    EntryFacts base;
    base.nummer = 5;
    base.eventExists = true;
    base.eventGender = 1;
    base.minAge = 10;
    base.maxAge = 12;
    base.swimmerGender = 1;
    base.swimmerAge = 11;
    struct Case {
        const char* what;
        void (*change)(EntryFacts&);
        const char* textId; // "" passes
    } cases[] = {
        {"fits", [](EntryFacts&) {}, ""},
        {"number 0", [](EntryFacts& f) { f.nummer = 0; }, "M113"},
        {"no such event", [](EntryFacts& f) { f.eventExists = false; }, "M113"},
        {"relay in individual event", [](EntryFacts& f) { f.swimmerRelay = true; }, "M114"},
        {"swimmer in relay event", [](EntryFacts& f) { f.eventRelay = true; }, "M114"},
        {"man in women's event", [](EntryFacts& f) { f.swimmerGender = 0; }, kErrRnNrMustBeHC},
        {"too old", [](EntryFacts& f) { f.swimmerAge = 13; }, kErrRnNrMustBeHC},
        {"too young", [](EntryFacts& f) { f.swimmerAge = 9; }, kErrRnNrMustBeHC},
        {"exactly the minimum age", [](EntryFacts& f) { f.swimmerAge = 10; }, ""},
        {"exactly the maximum age", [](EntryFacts& f) { f.swimmerAge = 12; }, ""},
        {"man out of competition",
         [](EntryFacts& f) {
             f.swimmerGender = 0;
             f.sortCode = 1;
         },
         ""},
        {"man in mixed event",
         [](EntryFacts& f) {
             f.swimmerGender = 0;
             f.eventGender = 2;
         },
         ""},
    };
    for (const auto& c : cases) {
        EntryFacts f = base;
        c.change(f);
        const Status st = checkEntryFacts(f);
        // When a case that should fail passes, an empty textId is compared instead, so the failure
        // names the case.
        if (std::string(c.textId).empty())
            EXPECT_TRUE(st.ok()) << c.what;
        else
            EXPECT_EQ(st.ok() ? std::string() : st.error().textId, c.textId) << c.what;
    }
}

TEST(EntryChecks, EntryTimeText) {
    // Both kMaxTime and 0 mean no entry time and print as blank.
    EXPECT_EQ(entryTimeText(core::kMaxTime), "");
    EXPECT_EQ(entryTimeText(0), "");
    EXPECT_EQ(entryTimeText(core::makeTime(1, 2, 3, 4)), "1:02.34");
}

class EntryTest : public MeetTest {
protected:
    void SetUp() override {
        MeetTest::SetUp();
        EventStructure es(store());
        // Asserts inside the lambda only leave the lambda, not SetUp.
        auto add = [&](int number, int discipline, int gender, std::vector<std::pair<int, int>> ages) {
            NewEvent e;
            e.number = number;
            e.disciplineId = discipline;
            e.gender = gender;
            e.ages = std::move(ages);
            auto r = es.addEvent(e);
            ASSERT_TRUE(r.ok()) << r.error().text();
        };
        add(5, 2, 0, {});          // 100 free men
        add(6, 13, 1, {{0, 10}});  // 100 breast women up to 10
        add(7, 13, 2, {{11, 14}}); // 100 breast mixed 11-14
        add(8, 13, 1, {{11, 12}}); // 100 breast women 11-12 (after 7 by number)
        add(9, 21, 0, {});         // 4x50 free relay
        addSwimmer(1, "Muster", 0, "2000-03-01");
        addSwimmer(2, "Meier", 1, "2012-05-05"); // 12 on 2024-06-01
        addSwimmer(3, "SC Team", 0, "2000-01-01", true);
    }
};

TEST_F(EntryTest, DuplicateRelayAndOutOfCompetition) {
    core::ScriptedPrompter ask;
    Entries entries(store(), &ask);
    // The same swimmer entered again in event 5 gives M112, which maps to
    // EntryFault::RnNrNotValid.
    ASSERT_TRUE(entries.enter(1, "5", core::makeTime(1, 0, 0, 0)).ok());
    auto twice = entries.enter(1, "5");
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error().textId, "M112");
    EXPECT_EQ(entryFault(twice.error()), EntryFault::RnNrNotValid);

    // Swimmer 3 is a relay team: it is refused in individual event 5 and accepted in relay event
    // 9.
    auto relay = entries.enter(3, "5");
    ASSERT_FALSE(relay.ok());
    EXPECT_EQ(relay.error().textId, "M114");
    EXPECT_TRUE(entries.enter(3, "9").ok());

    // A man in a women's event: asked; no refuses, yes enters out of competition.
    ask.answer(core::Answer::No);
    auto refused = entries.enter(1, "6");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(entryFault(refused.error()), EntryFault::RnNrMustBeHC);
    ask.answer(core::Answer::Yes);
    auto hc = entries.enter(1, "6");
    ASSERT_TRUE(hc.ok());
    // Both attempts asked. The second question's text carries M162, and the accepted entry stores
    // SortCode 1.
    ASSERT_EQ(ask.shown.size(), 2u);
    EXPECT_NE(ask.shown[1].text.find("M162"), std::string::npos);
    EXPECT_EQ(sqlInt("SELECT SortCode FROM meldung WHERE \"SW-ID\" = 1 AND Nummer = 6"), 1);
    // Three rows: 1 in 5, 3 in 9, 1 in 6.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung"), 3);

    EXPECT_EQ(entries.enter(1, "0").error().textId, "M113");
    // Event 44 does not exist and gets the same M113 as number 0.
    EXPECT_EQ(entries.enter(1, "44").error().textId, "M113");
}

TEST_F(EntryTest, EventGivenAsText) {
    Entries entries(store());
    // Text matching ignores case. For a 12-year-old, both 7 and 8 fit, and 7 is taken.
    EXPECT_EQ(entries.eventFromText("100 br", 1, 12), 7); // mixed 11-14 comes first (MinAlter 11, number 7)
    EXPECT_EQ(entries.eventFromText("100 BR", 2), 7);
    EXPECT_EQ(entries.eventFromText("100 BR", 1, 9), 6);
    EXPECT_EQ(entries.eventFromText("100 BR", 0, 9), -1);
    EXPECT_EQ(entries.eventFromText("200 BR", 1, 12), -1);
    // Plain digits are taken as the event number without a lookup. 99999 is capped at 32000.
    EXPECT_EQ(entries.eventFromText("5", 1, 12), 5);
    EXPECT_EQ(entries.eventFromText("99999", 1, 12), 32000);
    EXPECT_EQ(entries.eventFromText("abc", 1, 12), -1);
    EXPECT_EQ(entries.eventFieldText("5", 5).substr(0, 3), "S18");
}

TEST_F(EntryTest, StatusesForfeitAndDeletes) {
    core::ScriptedPrompter ask;
    Entries entries(store(), &ask);
    std::vector<std::int64_t> rows;
    ask.answer(core::Answer::Yes); // event 6 is for girls up to 10: out of competition
    // Swimmer 2 is 12, so events 7 and 8 fit. Event 6 asks, and the queued yes enters it out of
    // competition.
    for (const char* ev : {"7", "8", "6"}) {
        auto r = entries.enter(2, ev);
        ASSERT_TRUE(r.ok()) << ev;
        rows.push_back(*r);
    }
    exec("UPDATE meldung SET Zeit = 700000");
    ask.answer(core::Answer::Yes);
    // The forfeit sets all three entries to status 3 and clears their times.
    ASSERT_TRUE(entries.forfeitAll(2).ok());
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung WHERE SortCode = 3 AND Zeit = 0"), 3);

    exec("UPDATE meldung SET Zeit = 700000, SortCode = 0 WHERE Nummer = 7");
    ask.answer(core::Answer::No);
    // Status 6 on the restored event 7 entry is refused after the no answer, with M197.
    EXPECT_EQ(entries.setStatus(rows[0], 6).error().textId, "M197");
    EXPECT_EQ(entries.setStatus(rows[1], 2).ok(), true);

    exec("UPDATE meldung SET IstVM = 1 WHERE Nummer = 8");
    // An entry marked IstVM cannot be deleted (M338).
    EXPECT_EQ(entries.deleteEntry(rows[1]).error().textId, "M338");
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode) VALUES (2, 6, 99, 0)");
    ASSERT_TRUE(entries.deleteEntry(rows[2]).ok());
    // Deleting an entry also removes its resultate row.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM resultate"), 0);

    ask.answer(core::Answer::Yes);
    auto notices = entries.deleteAllEntries(2);
    ASSERT_TRUE(notices.ok());
    // The bulk delete goes on past the protected entry and reports it as a notice.
    ASSERT_EQ(notices->size(), 1u); // the team-scoring entry stays
    EXPECT_NE((*notices)[0].find("M338"), std::string::npos);
    EXPECT_EQ(sqlInts("SELECT Nummer FROM meldung"), (std::vector<std::int64_t>{8}));
}

TEST_F(EntryTest, LockedEntriesAndListing) {
    Entries entries(store());
    ASSERT_TRUE(entries.enter(1, "5", core::makeTime(0, 59, 1, 2)).ok());
    ASSERT_TRUE(entries.enter(2, "8").ok());
    // This row, inserted directly with Lauf -2 and KatCode 2, is not among the two listed entries.
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf) VALUES (2, 8, 99, 2, -2)");
    const auto all = entries.entries();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].event, 5);
    // 0:59.12 prints without minutes. The entry made without a time prints blank.
    EXPECT_EQ(entryTimeText(all[0].riZeit), "59.12");
    EXPECT_EQ(entryTimeText(all[1].riZeit), "");
    EXPECT_EQ(entries.entries(std::nullopt, 8).size(), 1u);
    setMain("chkLockStartlist", "1");
    // chkLockStartlist blocks new entries with LOCK.
    EXPECT_EQ(entries.enter(1, "8").error().textId, "LOCK");
}

TEST_F(EntryTest, ChangingTheEventOfAnEntry) {
    core::ScriptedPrompter ask;
    Entries entries(store(), &ask);
    auto row = entries.enter(2, "7", core::makeTime(1, 20, 0, 0));
    ASSERT_TRUE(row.ok());
    ASSERT_TRUE(entries.enter(2, "8").ok());
    exec("UPDATE meldung SET Lauf = 2, Bahn = 4, Zeit = 812000, SortCode = 2 WHERE Nummer = 7");
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode) VALUES (2, 7, 99, 0)");
    // Packs event, heat and lane into one number, so one comparison shows whether any of them
    // changed.
    const std::string before = "SELECT Nummer * 100000 + (Lauf + 10) * 100 + Bahn FROM meldung WHERE rowid = ";
    const auto unchanged = sqlInt(before + std::to_string(*row));

    // Refused changes leave the row as it was.
    EXPECT_EQ(entries.changeEvent(*row, "8").error().textId, "M112");
    EXPECT_EQ(entries.changeEvent(*row, "9").error().textId, "M114");
    EXPECT_EQ(entries.changeEvent(*row, "44").error().textId, "M113");
    ask.answer(core::Answer::No);
    EXPECT_EQ(entryFault(entries.changeEvent(*row, "5").error()), EntryFault::RnNrMustBeHC);
    EXPECT_EQ(sqlInt(before + std::to_string(*row)), unchanged);
    // The refused changes leave the result row in place.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM resultate"), 1);

    // The same event again changes nothing.
    ASSERT_TRUE(entries.changeEvent(*row, "7").ok());
    EXPECT_EQ(sqlInt(before + std::to_string(*row)), unchanged);

    // The heat, lane, result and status the entry loses are named; declined, nothing changes.
    ask.answer(core::Answer::Yes); // out of competition
    ask.answer(core::Answer::No);  // but keep the seeded entry
    // Declining to lose the seeded entry gives M383 and leaves the row as it was.
    EXPECT_EQ(entries.changeEvent(*row, "5").error().textId, "M383");
    EXPECT_EQ(sqlInt(before + std::to_string(*row)), unchanged);
    const std::string asked = ask.shown.back().text;
    // The question names the lost heat and lane, the time 812000 printed as 1:21.20, and the event
    // numbers 7 and 5.
    for (const char* lost : {"heat 2, lane 4", "1:21.20", "7", "5"})
        EXPECT_NE(asked.find(lost), std::string::npos) << lost << " in " << asked;

    // Out of competition on yes, the loss confirmed; the defaults of a new entry apply, the entry
    // time stays.
    ask.answer(core::Answer::Yes);
    ask.answer(core::Answer::Yes);
    auto moved = entries.changeEvent(*row, "5");
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(*moved, 5);
    EXPECT_EQ(sqlInts("SELECT Nummer FROM meldung WHERE rowid = " + std::to_string(*row)),
              (std::vector<std::int64_t>{5}));
    // Out of competition after the yes. The heat and lane read -10, the result time is 0, and the
    // result row is removed.
    EXPECT_EQ(sqlInt("SELECT SortCode FROM meldung WHERE rowid = " + std::to_string(*row)), 1);
    EXPECT_EQ(sqlInt("SELECT Lauf * 10 + Bahn FROM meldung WHERE rowid = " + std::to_string(*row)), -10);
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung WHERE rowid = " + std::to_string(*row)), 0);
    EXPECT_EQ(sqlInt("SELECT RiZeit FROM meldung WHERE rowid = " + std::to_string(*row)), core::makeTime(1, 20, 0, 0));
    EXPECT_EQ(sqlInt("SELECT count(*) FROM resultate"), 0);

    setMain("chkLockMeld", "1");
    // chkLockMeld blocks event changes as well.
    EXPECT_EQ(entries.changeEvent(*row, "7").error().textId, "LOCK");
}

TEST_F(EntryTest, EntryTimesAndTheirMinutes) {
    struct Case {
        int factor, metres;
        bool allowed;
    } cases[] = {{0, 100, false}, {0, 400, false}, {0, 800, true}, {0, 1500, true},
                 {1, 100, false}, {1, 200, true},  {1, 400, true}, {5, 200, false}};
    // Factor 0 allows two-digit minutes from 800 m up, factor 1 from 200 m up; factor 5 refuses
    // them at 200 m.
    for (const auto& c : cases)
        EXPECT_EQ(twoDigitMinutesAllowed(c.factor, core::distanceIndexOf(c.metres)), c.allowed)
            << c.factor << " " << c.metres;

    Entries entries(store());
    auto row = entries.enter(1, "5");
    ASSERT_TRUE(row.ok());
    const std::string riZeit = "SELECT RiZeit FROM meldung WHERE rowid = " + std::to_string(*row);
    ASSERT_TRUE(entries.setEntryTime(*row, core::makeTime(9, 59, 9, 9)).ok());
    EXPECT_EQ(sqlInt(riZeit), core::makeTime(9, 59, 9, 9));
    // Event 5 is 100 m, so 9:59.99 is accepted and 10:00.00 is refused with MINUTES; the stored
    // value stays.
    EXPECT_EQ(entries.setEntryTime(*row, core::makeTime(10, 0, 0, 0)).error().textId, "MINUTES");
    EXPECT_EQ(sqlInt(riZeit), core::makeTime(9, 59, 9, 9));
    ASSERT_TRUE(entries.setEntryTime(*row, 0).ok()); // no time
    // An entry time of 0 is stored as kMaxTime, meaning no time.
    EXPECT_EQ(sqlInt(riZeit), core::kMaxTime);
    ASSERT_TRUE(entries.setEntryTime(*row, core::makeTime(1, 1, 0, 0), true).ok());
    // With the flag set, the time goes into Zeit, not RiZeit.
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung WHERE rowid = " + std::to_string(*row)), core::makeTime(1, 1, 0, 0));
    setMain("chkLockVorlauf", "1");
    // chkLockVorlauf blocks writing Zeit this way.
    EXPECT_EQ(entries.setEntryTime(*row, core::makeTime(1, 2, 0, 0), true).error().textId, "LOCK");
}

} // namespace
} // namespace wavelo::meet::test
