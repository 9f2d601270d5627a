/*
 * Covers team competitions: switching the competition type asks for confirmation through a
 * prompter, replaces the events with the type's programme and locks the event structure. A team's
 * members are checked before anything is stored, and saving moves entries between the members a
 * slot gets and loses. The clean-up removes entries that no team names any more, and result mode
 * writes times into the members' entries. The fixture adds the clubs SCA and SCB and offers
 * helpers that switch the type with every question answered Yes and that save a team with chosen
 * slots.
 */
#include "MeetTestFixture.h"

#include "core/Prompter.h"
#include "core/values/SwimTime.h"
#include "core/values/Texts.h"
#include "meet/TRennTable.h"
#include "meet/Teams.h"
#include "store/rules/Lookups.h"

namespace wavelo::meet::test {
namespace {

using store::Value;

class TeamsTest : public MeetTest {
protected:
    void SetUp() override {
        MeetTest::SetUp();
        // Name30 is set to the key itself; the member checks compare swimmers of SCB against a
        // team of SCA.
        for (const char* c : {"SCA", "SCB"})
            ASSERT_TRUE(store().base().dbStamm()->exec("INSERT INTO klub (KlubAbk, Name30) VALUES (?1, ?1)",
                                                       {{"", Value(std::string(c))}}));
    }
    // Three Yes answers are queued so that every confirmation the type change asks for is
    // accepted; a refused change stops the test.
    void makeType(int type) {
        core::ScriptedPrompter yes;
        for (int i = 0; i < 3; ++i)
            yes.answer(core::Answer::Yes);
        Teams teams(store(), &yes);
        auto st = teams.setCompetitionType(type);
        ASSERT_TRUE(st.ok()) << st.error().text();
    }
    // Entries of `swId` in `event` (stage 99).
    std::int64_t entries(int swId, int event) {
        return sqlInt("SELECT count(*) FROM meldung WHERE \"SW-ID\" = " + std::to_string(swId) +
                      " AND Nummer = " + std::to_string(event));
    }
    // Every slot starts from the team's stored member, and then the listed (slot, id) pairs
    // overwrite slots counted from 1 with id, time and status; id 0 empties a slot. Teams is built
    // without a prompter here.
    Outcome<std::int64_t> save(Team team, std::vector<std::pair<int, std::int64_t>> members, core::SwimTime time = 0,
                               int status = 0) {
        TeamSlots slots{};
        for (int s = 1; s <= kTeamSlots; ++s)
            slots[static_cast<size_t>(s - 1)].member = team.members[static_cast<size_t>(s - 1)];
        for (auto [slot, id] : members)
            slots[static_cast<size_t>(slot - 1)] = TeamSlot{id, time, status};
        return Teams(store()).saveEntries(team, slots);
    }
};

TEST_F(TeamsTest, ProgrammesOfTheThreeTypes) {
    addSwimmer(1, "Muster", 0, "2010-01-01");
    exec("INSERT INTO abschnitte (Nummer) VALUES (1)");
    exec("INSERT INTO rennen (Nummer, \"RN-ID\", DiszipID, Geschlecht) VALUES (5, 1, 2, 0)");
    // The one existing entry in event 5 lets the test see whether a type change keeps or deletes
    // entries.
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode) VALUES (1, 5, 99, 0)");

    // Declining either question keeps the type and the data.
    for (int declined = 0; declined < 2; ++declined) {
        // With declined = 0 the first question is answered No and M328 is the last text shown;
        // with declined = 1 the first is answered Yes and the second No, ending at M227.
        core::ScriptedPrompter ask;
        for (int i = 0; i < declined; ++i)
            ask.answer(core::Answer::Yes);
        ask.answer(core::Answer::No);
        Teams teams(store(), &ask);
        EXPECT_FALSE(teams.setCompetitionType(2).ok());
        EXPECT_EQ(ask.shown.back().text, core::text(declined == 0 ? "M328" : "M227"));
        EXPECT_EQ(teams.competitionType(), 0);
        EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung"), 1);
    }

    makeType(2);
    EXPECT_EQ(store().mainData().teamCompetitionType(), 2);
    EXPECT_EQ(store().meetingIni()->readInteger("Grunddaten", "cbxMeetingType", 0), 2);
    // Switching to type 2 deletes the old entries and builds 26 events in each of the ranges 1-26
    // and 101-126; RN-ID runs up to 52, which is the value of event 126.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung"), 0);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM rennen"), 52);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM rennen WHERE Nummer BETWEEN 1 AND 26 OR Nummer BETWEEN 101 AND 126"), 52);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM kategorie WHERE MinJahr = 0 AND MaxJahr = 99 AND Code = 1"), 52);
    // The first section ends at event 13 and the second starts at event 14, giving two sections in
    // all.
    EXPECT_EQ(sqlInt("SELECT max(Nummer) FROM rennen WHERE ANummer = 1 AND Nummer < 100"), 13);
    EXPECT_EQ(sqlInt("SELECT min(Nummer) FROM rennen WHERE ANummer = 2 AND Nummer < 100"), 14);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM abschnitte"), 2);
    EXPECT_EQ(sqlInt("SELECT \"RN-ID\" FROM rennen WHERE Nummer = 126"), 52);
    // The structure is locked while the meet is a team competition.
    EXPECT_TRUE(store().mainData().isLocked(store::MeetLock::RnStruct));

    struct Slot {
        int type, event, distance, stroke;
    };
    // Each case gives the type, the event number, the expected leg distance and the expected
    // stroke code read through the discipline of that event.
    const Slot cases[] = {
        {3, 27, 1500, 0}, {3, 127, 800, 0}, {3, 103, 200, 2}, {3, 3, 200, 2}, {1, 120, 100, 0}, {1, 1, 200, 0},
    };
    for (const auto& c : cases) {
        // The meet goes through type 0 before each case, so every programme is built by a fresh
        // switch from type 0.
        makeType(0);
        makeType(c.type);
        TRennTable rt(db(), store().base().dbStamm());
        rt.select(std::to_string(c.event));
        ASSERT_TRUE(rt.next()) << c.event;
        EXPECT_EQ(rt.legDistance(), c.distance) << c.type << "/" << c.event;
        const auto codes = store::disciplineCodes(
            store().base().dbStamm(),
            static_cast<int>(sqlInt("SELECT DiszipID FROM rennen WHERE Nummer = " + std::to_string(c.event))));
        EXPECT_EQ(codes.stroke, c.stroke) << c.type << "/" << c.event;
    }
    // The loop ends on type 1, whose programme leaves 40 events.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM rennen"), 40); // type 1: 20 slots
    // Type 0 has no programme, and type 4 is refused.
    EXPECT_EQ(teamProgramme(0), nullptr);
    EXPECT_FALSE(Teams(store()).setCompetitionType(4).ok());
}

TEST_F(TeamsTest, TeamChecksRefuseWithSlotOrMember) {
    makeType(3);
    addSwimmer(1, "Alpha", 0, "2000-01-01");
    addSwimmer(2, "Beta", 1, "2000-01-01"); // a woman in a men's team
    addSwimmer(3, "Gamma", 0, "2000-01-01", false, "SCB");
    addSwimmer(4, "Relay", 0, "2000-01-01", true);
    addSwimmer(5, "Young", 0, "2008-03-01"); // 16 in 2024

    struct Case {
        const char* what;
        int type;
        std::vector<std::pair<int, std::int64_t>> members;
        const char* textId;
        const char* where;
    };
    // A swimmer in slots 3 and 18, or in six slots, is refused with M237 naming the swimmer, while
    // five slots pass. Wrong gender or club is M234 naming the slot, and a relay team or an
    // unknown id is M136. Swimmer 5 is refused in type 1 but accepted in type 3.
    const std::vector<Case> cases = {
        {"same federation number in slots 3 and 18", 3, {{3, 1}, {18, 1}}, "M237", "swimmer 1"},
        {"six slots, six disciplines", 3, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}, "M237", "swimmer 1"},
        {"five slots are fine", 3, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, "", ""},
        {"wrong gender", 3, {{1, 1}, {2, 2}}, "M234", "slot 2"},
        {"wrong club", 3, {{7, 3}}, "M234", "slot 7"},
        {"a relay team", 3, {{4, 4}}, "M136", "slot 4"},
        {"no such swimmer", 3, {{4, 99}}, "M136", "slot 4"},
        {"16 years in youth", 1, {{2, 5}}, "M234", "slot 2"},
        {"16 years in national league", 3, {{2, 5}}, "", ""},
    };
    for (const auto& c : cases) {
        // The type is switched only when a case needs a different one, because a switch rebuilds
        // the programme.
        if (Teams(store()).competitionType() != c.type)
            makeType(c.type);
        Team t;
        t.club = "SCA";
        for (auto [slot, id] : c.members)
            t.members[static_cast<size_t>(slot - 1)] = id;
        const Status st = Teams(store()).check(t);
        // An empty textId marks a case that must pass the check.
        if (*c.textId == 0) {
            EXPECT_TRUE(st.ok()) << c.what << ": " << st.error().text();
            continue;
        }
        ASSERT_FALSE(st.ok()) << c.what;
        EXPECT_EQ(st.error().textId, c.textId) << c.what;
        EXPECT_NE(st.error().where.find(c.where), std::string::npos) << c.what << ": " << st.error().where;
        // Saving runs the same check and stores nothing.
        EXPECT_FALSE(save(t, {}).ok()) << c.what;
        EXPECT_EQ(sqlInt("SELECT count(*) FROM vmteam"), 0) << c.what;
        EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung"), 0) << c.what;
    }
}

TEST_F(TeamsTest, SavingMovesEntriesAndCleanUpRemovesOrphans) {
    makeType(3);
    addSwimmer(1, "Alpha", 0, "2000-01-01");
    addSwimmer(2, "Beta", 0, "2000-01-01");
    addSwimmer(3, "Gamma", 0, "2000-01-01");
    Teams teams(store());

    Team t;
    t.club = "SCA";
    t.teamNr = 0;                                  // the next free number
    // teamNr 0 is given the next free number, 1 here. Slot 4 gets swimmer 1 and slot 27 swimmer 2,
    // both with the time 1234500, and the entries land in the events with the same numbers as the
    // slots.
    auto id = save(t, {{4, 1}, {27, 2}}, 1234500); // slot 27 takes two-digit minutes
    ASSERT_TRUE(id.ok()) << id.error().text();
    auto stored = teams.find(*id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->teamNr, 1);
    EXPECT_EQ(stored->members[3], 1);
    EXPECT_EQ(sqlInt("SELECT RiZeit FROM meldung WHERE \"SW-ID\" = 2 AND Nummer = 27 AND IstVM = 1"), 1234500);
    // Ten minutes are refused outside the long-distance slot.
    auto longTime = save(*stored, {{5, 3}}, 6000000);
    ASSERT_FALSE(longTime.ok());
    EXPECT_NE(longTime.error().where.find("slot 5"), std::string::npos);

    // A replaces B in slot 4: A's entry goes to B with the slot's time and status; A's details stay A's.
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Kommentar) VALUES (1, 4, 99, 0, 'x')");
    ASSERT_TRUE(save(*stored, {{4, 2}}, 620000, 1).ok());
    EXPECT_EQ(entries(1, 4), 0);
    // RiZeit * 10 + SortCode = 6200001 means RiZeit is 620000 and SortCode is 1, the status passed
    // in.
    EXPECT_EQ(sqlInt("SELECT RiZeit * 10 + SortCode FROM meldung WHERE \"SW-ID\" = 2 AND Nummer = 4 AND IstVM = 1"),
              6200001);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM resultate WHERE Nummer = 4"), 0);

    // C had an entry of its own in event 4: B's is deleted and C's taken.
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, RiZeit, IstVM) VALUES (3, 4, 99, 0, 700000, 0)");
    // The team is read again because save starts from team.members; the old copy would still name
    // swimmer 1 in slot 4.
    stored = teams.find(*id);
    ASSERT_TRUE(save(*stored, {{4, 3}}, 650000).ok());
    EXPECT_EQ(entries(2, 4), 0);
    EXPECT_EQ(sqlInt("SELECT RiZeit FROM meldung WHERE \"SW-ID\" = 3 AND Nummer = 4 AND IstVM = 1"), 650000);

    // A second team of the club names C in slot 4 too; clearing the first team's slot keeps C's
    // entry, deleting the second team as well lets the clean-up remove it.
    Team second;
    second.club = "SCA";
    second.teamNr = 2;
    auto id2 = save(second, {{4, 3}});
    ASSERT_TRUE(id2.ok()) << id2.error().text();
    EXPECT_FALSE(save(second, {{4, 3}}).ok()); // team 2 of SCA exists already (M232)
    stored = teams.find(*id);
    // Emptying slot 4 of team 1 keeps C's entry, because team 2 still names C, so the first
    // clean-up removes nothing.
    ASSERT_TRUE(save(*stored, {{4, 0}}).ok());
    EXPECT_EQ(entries(3, 4), 1);
    auto removed = teams.cleanup();
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(*removed, 0);
    ASSERT_TRUE(teams.remove(*id2).ok());
    // Once team 2 is removed, C's entry in event 4 belongs to no team and is the one entry
    // removed, while B's entry in event 27 stays because team 1 still names B.
    removed = teams.cleanup();
    ASSERT_TRUE(removed.ok());
    EXPECT_EQ(*removed, 1);
    EXPECT_EQ(entries(3, 4), 0);
    EXPECT_EQ(entries(2, 27), 1);

    // Result mode: times and statuses reach the members' entries.
    stored = teams.find(*id);
    TeamSlots results{};
    // Index 26 is slot 27, which holds member 2 with the time 1201000 and status 0.
    results[26] = TeamSlot{2, 1201000, 0};
    ASSERT_TRUE(teams.saveResults(*stored, results).ok());
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung WHERE \"SW-ID\" = 2 AND Nummer = 27"), 1201000);
    // Slot 27 shows B's entry with its new time; slot 4 (index 3) was emptied and shows no entry.
    const auto shown = teams.memberEntries(*stored);
    EXPECT_TRUE(shown[26].hasEntry);
    EXPECT_EQ(shown[26].time, 1201000);
    EXPECT_FALSE(shown[3].hasEntry);
    EXPECT_EQ(teams.list().size(), 1u);
}

} // namespace
} // namespace wavelo::meet::test
