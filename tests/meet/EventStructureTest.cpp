/*
 * Tests how EventStructure edits a meet's events, age groups, periods and further stages. Each
 * test reads the outcome back with raw SQL on the meet tables (rennen, kategorie, rennenX, rekord,
 * meldung, abschnitte). Events are created through EventStructure::addEvent itself. Finals counts,
 * stage rows and records are written directly to set up each case. Refusals are checked by their
 * error textId, often along with proof that the tables were left as they were. TRennTable, a read
 * cursor over events, is used to check event order and derived facts.
 */
#include "MeetTestFixture.h"

#include "core/Prompter.h"
#include "core/values/SwimCodes.h"
#include "meet/EventStructure.h"
#include "meet/TRennTable.h"
#include "store/rules/Lookups.h"

#include <QCryptographicHash>
#include <QFile>

namespace wavelo::meet::test {
namespace {

using store::Value;

// Fixture with helpers on top of MeetTest's meet database. Each helper either writes through
// EventStructure or writes the tables directly.
class EventStructureTest : public MeetTest {
protected:
    // Adds an event and returns its RN-ID, or -1 when addEvent refuses. A refusal is reported with
    // EXPECT, so the test goes on, and its later SQL on -1 matches no rows. Each (min, max) pair
    // becomes one age group, coded 1, 2, 3… in the order given. The deletion test relies on this:
    // MinJahr by code reads {9, 13} after code 2 of 9/11/13 is removed.
    int addEvent(int number, std::vector<std::pair<int, int>> ages = {}, int gender = 0, int period = 1) {
        // A fresh EventStructure per call, so nothing but the database carries over between added
        // events.
        EventStructure es(store());
        NewEvent e;
        e.number = number;
        e.disciplineId = 2; // 100 m freestyle
        e.gender = gender;
        e.period = period;
        e.ages = std::move(ages);
        auto r = es.addEvent(e);
        EXPECT_TRUE(r.ok()) << r.error().text();
        return r.ok() ? *r : -1;
    }
    // Sets one age group's Finals behind EventStructure's back, so that saveEvent or
    // addFurtherStage must derive the event's stages from it.
    void setFinals(int rnId, int code, int finals) {
        exec("UPDATE kategorie SET Finals = ?1 WHERE \"RN-ID\" = ?2 AND Code = ?3",
             {{"", Value(finals)}, {"", Value(rnId)}, {"", Value(code)}});
    }
    // Sorted by RecType, so the result can be compared with a fixed vector whatever order the rows
    // were written in.
    std::vector<std::int64_t> stages(int rnId) {
        return sqlInts("SELECT RecType FROM rennenX WHERE \"RN-ID\" = " + std::to_string(rnId) + " ORDER BY RecType");
    }
};

// Two age groups, 11–12 and 13–14, with two finals on code 2. saveEvent derives CheckFinal 1
// because a group has finals. The event's age range becomes 11..14, from the lowest and highest
// bounds.
TEST_F(EventStructureTest, AgeGroupsDecideFinalsAndAgeRangeOfTheEvent) {
    const int rn = addEvent(1, {{11, 12}, {13, 14}});
    setFinals(rn, 2, 2);
    // A stray further-stage row with RecType 99, which saveEvent is expected to remove.
    exec("INSERT INTO rennenX (\"RN-ID\", RecType, ANummer, Sort) VALUES (?1, 99, 1, 5)", {{"", Value(rn)}});
    EventStructure es(store());
    ASSERT_TRUE(es.saveEvent(rn).ok());
    EXPECT_EQ(sqlInt("SELECT CheckFinal FROM rennen WHERE Nummer = 1"), 1);
    EXPECT_EQ(sqlInt("SELECT MinAlter FROM rennen WHERE Nummer = 1"), 11);
    EXPECT_EQ(sqlInt("SELECT MaxAlter FROM rennen WHERE Nummer = 1"), 14);
    EXPECT_TRUE(stages(rn).empty()); // the main-heat stage no longer fits
    // With Finals 2, the first further stage is a final straight away. In the semi-final test,
    // Finals 4 gives a semi first.
    auto added = es.addFurtherStage(rn, false, 1);
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(*added, core::stage::Final);
}

// One open group with Finals 4. The test expects semi, then final, then refusal M342, leaving
// stage rows 9 and 50. Setting Finals back to 0 and saving removes both rows.
TEST_F(EventStructureTest, SemiFinalSchemeAddsSemiThenFinalThenRefuses) {
    const int rn = addEvent(1, {{0, 99}});
    setFinals(rn, 1, 4);
    EventStructure es(store());
    EXPECT_EQ(*es.addFurtherStage(rn, false, 1), core::stage::Semi);
    EXPECT_EQ(*es.addFurtherStage(rn, true, 1), core::stage::Final);
    auto again = es.addFurtherStage(rn, true, 1);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().textId, "M342");
    EXPECT_EQ(stages(rn), (std::vector<std::int64_t>{9, 50}));
    setFinals(rn, 1, 0);
    ASSERT_TRUE(es.saveEvent(rn).ok());
    EXPECT_TRUE(stages(rn).empty());
}

// Groups 0–99 (code 1) and 10–12 (code 2). After code 1 is deleted and every gender set to 2,
// checkAgeGroups renumbers the leftover group to code 1. It also sets that group's gender back to
// the event's gender 0.
TEST_F(EventStructureTest, CheckWithoutAgeGroupsAndGenderOfAgeGroups) {
    const int rn = addEvent(1, {{0, 99}, {10, 12}});
    exec("UPDATE kategorie SET Geschlecht = 2");
    exec("DELETE FROM kategorie WHERE Code = 1");
    ASSERT_TRUE(checkAgeGroups(db(), rn).ok());
    EXPECT_EQ(sqlInt("SELECT Code FROM kategorie"), 1);
    EXPECT_EQ(sqlInt("SELECT Geschlecht FROM kategorie"), 0); // a men's event
    // With no age groups left, checkAgeGroups still succeeds. It zeroes the event's age range and
    // CheckFinal.
    exec("DELETE FROM kategorie");
    auto s = checkAgeGroups(db(), rn);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(sqlInt("SELECT MinAlter FROM rennen"), 0);
    EXPECT_EQ(sqlInt("SELECT MaxAlter FROM rennen"), 0);
    EXPECT_EQ(sqlInt("SELECT CheckFinal FROM rennen"), 0);
}

// Record 7 is on code 3 and record 8 on code 2. Deleting code 2 drops record 8 and moves record 7
// down to code 2, following its group's new code. The call returns code 2 as the selection.
TEST_F(EventStructureTest, DeletingAnAgeGroupRenumbersAndCarriesRecords) {
    const int rn = addEvent(1, {{9, 10}, {11, 12}, {13, 14}});
    exec("INSERT INTO rekord (\"RN-ID\", Code, Sort, ID, RTyp, Zeit) VALUES (?1, 3, 1, 7, 'CR', 600000)",
         {{"", Value(rn)}});
    exec("INSERT INTO rekord (\"RN-ID\", Code, Sort, ID, RTyp, Zeit) VALUES (?1, 2, 1, 8, 'CR', 600000)",
         {{"", Value(rn)}});
    EventStructure es(store());
    auto sel = es.deleteAgeGroup(rn, 2);
    ASSERT_TRUE(sel.ok()) << sel.error().text();
    EXPECT_EQ(*sel, 2);
    EXPECT_EQ(sqlInts("SELECT MinJahr FROM kategorie ORDER BY Code"), (std::vector<std::int64_t>{9, 13}));
    EXPECT_EQ(sqlInts("SELECT ID FROM rekord"), (std::vector<std::int64_t>{7}));
    EXPECT_EQ(sqlInt("SELECT Code FROM rekord"), 2);
    EXPECT_EQ(*es.deleteAgeGroup(rn, 2), 1);     // the last one deleted: the new last is selected
    EXPECT_FALSE(es.deleteAgeGroup(rn, 1).ok()); // an event keeps one
}

// A gender 1 event with two groups, code 1 having Finals 2. standardAgeGroup leaves one group with
// MaxJahr 99. It keeps the event's gender and code 1's finals count.
TEST_F(EventStructureTest, StandardAgeGroupKeepsOneOpenGroup) {
    const int rn = addEvent(1, {{9, 10}, {11, 12}}, 1);
    exec("UPDATE kategorie SET Finals = 2 WHERE Code = 1");
    EventStructure es(store());
    ASSERT_TRUE(es.standardAgeGroup(rn).ok());
    EXPECT_EQ(sqlInt("SELECT count(*) FROM kategorie"), 1);
    EXPECT_EQ(sqlInt("SELECT MaxJahr FROM kategorie"), 99);
    EXPECT_EQ(sqlInt("SELECT Geschlecht FROM kategorie"), 1);
    EXPECT_EQ(sqlInt("SELECT Finals FROM kategorie"), 2);
}

// Event 5 has an entry, so deleteEvent refuses with M154 before any prompt is shown. Event 6 has
// none: one prompt containing M155 appears, the scripted Yes confirms it, and only event 5 and its
// age groups remain.
TEST_F(EventStructureTest, EventWithEntriesIsNotDeleted) {
    const int rn = addEvent(5);
    addEvent(6);
    addSwimmer(1, "Muster", 0, "2010-01-01");
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode) VALUES (1, 5, 99, 0)");
    core::ScriptedPrompter ask;
    ask.answer(core::Answer::Yes);
    EventStructure es(store(), &ask, true);
    auto st = es.deleteEvent(5);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().textId, "M154");
    EXPECT_TRUE(ask.shown.empty());
    ASSERT_TRUE(es.deleteEvent(6).ok());
    ASSERT_EQ(ask.shown.size(), 1u);
    EXPECT_NE(ask.shown[0].text.find("M155"), std::string::npos);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM rennen"), 1);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM kategorie WHERE \"RN-ID\" <> " + std::to_string(rn)), 0);
}

// Both adding an event and building the standard structure return LOCK.
TEST_F(EventStructureTest, LockedStructureRefusesChanges) {
    addEvent(1);
    setMain("chkLockMeld", "1"); // implies the structure lock
    EventStructure es(store());
    NewEvent e;
    e.number = 2;
    e.disciplineId = 1;
    auto r = es.addEvent(e);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().textId, "LOCK");
    EXPECT_EQ(es.createStandardStructure().error().textId, "LOCK");
}

// With the prompt answered Yes, the standard structure replaces the meet. The test expects entries
// removed, 36 events with one age group each, and RN-IDs 1..36.
TEST_F(EventStructureTest, StandardStructure) {
    addEvent(77);
    addSwimmer(1, "Muster", 0, "2010-01-01");
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode) VALUES (1, 77, 99, 0)");
    core::ScriptedPrompter ask;
    ask.answer(core::Answer::Yes);
    EventStructure es(store(), &ask);
    ASSERT_TRUE(es.createStandardStructure().ok());
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung"), 0);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM rennen"), 36);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM kategorie"), 36);
    // The || operator joins min and max as text, so 1 and 36 read back as 136.
    EXPECT_EQ(sqlInt("SELECT min(\"RN-ID\") || max(\"RN-ID\") FROM rennen"), 136);
    EXPECT_EQ(sqlInt("SELECT \"RN-ID\" FROM rennen WHERE Nummer = 118"), 36);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM rennen WHERE Nummer BETWEEN 1 AND 18 AND Geschlecht = 0"), 18);

    // Events 1 to 18: 50..1500 free, 50/100/200 back, breast, fly, then 100/200/400 medley.
    struct Expect {
        int distance;
        int stroke;
    };
    const Expect expected[18] = {{50, 0}, {100, 0}, {200, 0}, {400, 0}, {800, 0}, {1500, 0},
                                 {50, 2}, {100, 2}, {200, 2}, {50, 3},  {100, 3}, {200, 3},
                                 {50, 1}, {100, 1}, {200, 1}, {100, 4}, {200, 4}, {400, 4}};
    // The cursor walks events in its own order. The test expects 1, then 101, first and 118 last,
    // and checks distance and stroke for events 1–18 against the table above.
    TRennTable rt(db(), store().base().dbStamm());
    rt.select("@1");
    std::vector<int> order;
    while (rt.next()) {
        order.push_back(rt.number());
        if (rt.number() <= 18) {
            EXPECT_EQ(rt.legDistance(), expected[rt.number() - 1].distance) << rt.number();
            // Stroke comes from the discipline's codes in the base database, looked up by the
            // event's DiszipID.
            auto codes = store::disciplineCodes(
                store().base().dbStamm(),
                static_cast<int>(sqlInt("SELECT DiszipID FROM rennen WHERE Nummer = " + std::to_string(rt.number()))));
            EXPECT_EQ(codes.stroke, expected[rt.number() - 1].stroke) << rt.number();
        }
    }
    ASSERT_EQ(order.size(), 36u);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 101);
    EXPECT_EQ(order[35], 118);
}

// Period 1 holds events 1 and 7, period 2 holds events 2 and 3. Moving 7 into period 2 puts it
// first and renumbers Sort to 0, 1, 2.
TEST_F(EventStructureTest, MoveAndRenumberPeriods) {
    EventStructure es(store());
    addEvent(1, {}, 0, 1);
    addEvent(7, {}, 0, 1);
    addEvent(2, {}, 0, 2);
    addEvent(3, {}, 0, 2);
    ASSERT_TRUE(es.moveItem(7, -1, 2).ok());
    EXPECT_EQ(sqlInts("SELECT Nummer FROM rennen WHERE ANummer = 2 ORDER BY Sort"),
              (std::vector<std::int64_t>{7, 2, 3}));
    EXPECT_EQ(sqlInts("SELECT Sort FROM rennen WHERE ANummer = 2 ORDER BY Sort"), (std::vector<std::int64_t>{0, 1, 2}));
    // With the pair {3, -1}, the test expects event 1 to land just before event 3, giving 7, 2, 1,
    // 3.
    ASSERT_TRUE(es.moveItem(1, -1, 2, std::pair{3, -1}).ok());
    EXPECT_EQ(sqlInts("SELECT Nummer FROM rennen WHERE ANummer = 2 ORDER BY Sort"),
              (std::vector<std::int64_t>{7, 2, 1, 3}));

    // Period 2 gets a date and a stage row. Renumbering it to 5 carries all four events, their
    // date and the stage row along.
    exec("UPDATE abschnitte SET Datum = '2024-06-04' WHERE Nummer = 2");
    exec("INSERT INTO rennenX (\"RN-ID\", RecType, ANummer, Sort) VALUES (1, 9, 2, 9)");
    ASSERT_TRUE(es.changePeriodNumber(2, 5).ok());
    EXPECT_EQ(sqlInt("SELECT count(*) FROM rennen WHERE ANummer = 5 AND Datum = '2024-06-04'"), 4);
    EXPECT_EQ(sqlInt("SELECT ANummer FROM rennenX"), 5);
    // Renumbering to 1 is refused with G4, even though period 1 holds no events any more.
    EXPECT_EQ(es.changePeriodNumber(5, 1).error().textId, "G4");
}

TEST_F(EventStructureTest, SavingAPeriodCarriesItsEventsAlong) {
    EventStructure es(store());
    ASSERT_TRUE(es.addPeriod(1, QDate(2024, 6, 1)).ok());
    ASSERT_TRUE(es.addPeriod(3, QDate(2024, 6, 2)).ok());
    addEvent(1, {}, 0, 1);
    addEvent(2, {}, 0, 3);
    addEvent(3, {}, 0, 3);
    exec("INSERT INTO rennenX (\"RN-ID\", RecType, ANummer, Sort) VALUES (2, 9, 3, 2)");

    // Title and time only: the events keep their period and date.
    ASSERT_TRUE(es.savePeriod(3, {3, QDate(2024, 6, 2), QTime(14, 30), "Finals"}).ok());
    // The time is stored as text with seconds, 14:30 becoming '14:30:00'.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM abschnitte WHERE Nummer = 3 AND Titel = 'Finals' AND Zeit = '14:30:00'"), 1);

    // A new number and date: events, their dates and the further stage follow.
    ASSERT_TRUE(es.savePeriod(3, {5, QDate(2024, 6, 4), QTime(14, 30), "Finals"}).ok());
    // Events 2 and 3 follow period 3 to number 5 and the new date. Event 1 stays in period 1.
    EXPECT_EQ(sqlInts("SELECT Nummer FROM rennen WHERE ANummer = 5 AND Datum = '2024-06-04' ORDER BY Nummer"),
              (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(sqlInt("SELECT ANummer FROM rennenX"), 5);
    EXPECT_EQ(sqlInt("SELECT ANummer FROM rennen WHERE Nummer = 1"), 1);

    // A number that is taken or missing: G4, nothing written (the title stays).
    for (int bad : {1, 0}) {
        // Number 1 belongs to another period and 0 is no number. Both are refused before the title
        // "changed" or the 9 June date is written.
        auto st = es.savePeriod(5, {bad, QDate(2024, 6, 9), {}, "changed"});
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error().textId, "G4");
        EXPECT_EQ(sqlInt("SELECT count(*) FROM abschnitte WHERE Nummer = 5 AND Titel = 'Finals' AND "
                         "Datum = '2024-06-04'"),
                  1);
    }

    // Locked structure: the number stays, date and title may still change.
    setMain("chkLockRnStruct", "1");
    // Under the structure lock, changing the number returns LOCK. A save that keeps number 5 still
    // goes through and moves both events of period 5 to 5 June.
    EXPECT_EQ(es.savePeriod(5, {6, QDate(2024, 6, 4), {}, "x"}).error().textId, "LOCK");
    ASSERT_TRUE(es.savePeriod(5, {5, QDate(2024, 6, 5), {}, "Finals B"}).ok());
    EXPECT_EQ(sqlInt("SELECT count(*) FROM rennen WHERE Datum = '2024-06-05'"), 2);
    // A free check of event numbers: 0 is refused with M113 and 32000 is accepted.
    EXPECT_EQ(checkEventNumber(0).error().textId, "M113");
    EXPECT_TRUE(checkEventNumber(32000).ok());
}

// Event 2 has two groups and event 1 has one, and event 1 is moved to a period 9 that does not
// exist. The tree lists period 1 with events 2 and 1 (as added, not by number) and their group
// codes, then an empty period 2. Event 1's period is written back as 1.
TEST_F(EventStructureTest, TreeOrderAndAgeDateHeldWithinPeriods) {
    EventStructure es(store());
    ASSERT_TRUE(es.addPeriod(1, QDate(2024, 6, 3)).ok());
    ASSERT_TRUE(es.addPeriod(2, QDate(2024, 6, 4)).ok());
    addEvent(2, {{0, 10}, {11, 99}}, 0, 1);
    addEvent(1, {}, 0, 1);
    exec("UPDATE rennen SET ANummer = 9 WHERE Nummer = 1"); // a missing period
    auto tree = es.loadTree();
    ASSERT_TRUE(tree.ok());
    std::vector<std::string> keys;
    for (const auto& n : *tree)
        keys.push_back(std::to_string(n.level) + ":" + std::to_string(n.level == 2 ? n.code : n.event));
    EXPECT_EQ(keys, (std::vector<std::string>{"0:0", "1:2", "2:1", "2:2", "1:1", "2:1", "0:0"}));
    EXPECT_EQ(sqlInt("SELECT ANummer FROM rennen WHERE Nummer = 1"), 1);

    // The age date ends on 3 June, the date of period 1, the earlier of the two periods.
    ASSERT_TRUE(es.holdAgeDateWithinPeriods().ok());
    EXPECT_EQ(store().mainData().ageDate(), QDate(2024, 6, 3));
}

// The source meet is closed and its file is hashed with SHA-1 before and after the copy. Matching
// hashes show the copy left the source file byte-for-byte unchanged.
TEST_F(EventStructureTest, CopyFromAnotherMeetLeavesTheSourceAlone) {
    // Meet 1: a period, an event with a record and its splits.
    addEvent(3, {{10, 12}});
    exec("INSERT INTO rekord (\"RN-ID\", Code, Sort, ID, RTyp, Zeit) VALUES (1, 1, 1, 4, 'CR', 600000)");
    exec("INSERT INTO rsplit (\"REK-ID\", Split01) VALUES (4, 300000)");
    const std::string sourceFile = store().meet().dbMeeting()->filePath();
    store().closeMeet();
    auto hash = [&] {
        QFile f(QString::fromStdString(sourceFile));
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
    };
    const QByteArray before = hash();

    // A new meet is opened to receive the copy. It holds its own event 9 and an entry for it.
    ASSERT_TRUE(store().openMeet(-1).ok());
    setMain("edtDatum", "2024-06-11"); // ten days after the source's age date
    addEvent(9);
    addSwimmer(1, "Muster", 0, "2010-01-01");
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode) VALUES (1, 9, 99, 0)");
    EventStructure es(store());
    auto st = es.copyStructureFrom(1);
    ASSERT_TRUE(st.ok()) << st.error().text();
    // Only the source's event 3 remains, with its group, its record and the record's split. The
    // entry row is kept even though its event 9 is gone.
    EXPECT_EQ(sqlInts("SELECT Nummer FROM rennen"), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(sqlInt("SELECT MinJahr FROM kategorie"), 10);
    EXPECT_EQ(sqlInt("SELECT Split01 FROM rsplit WHERE \"REK-ID\" = 4"), 300000);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung"), 1);
    auto d = db().select("SELECT Datum FROM abschnitte");
    // The copied period takes the date of the receiving meet set above, not the source's.
    EXPECT_EQ(d->rows[0][0].toText(), "2024-06-11");
    store().closeMeet();
    EXPECT_EQ(hash(), before);
}

TEST_F(EventStructureTest, FailedCopyLeavesTheOpenMeetAsItWas) {
    store().closeMeet();
    ASSERT_TRUE(store().openMeet(-1).ok()); // meet 2
    addEvent(9);
    {
        // The source handle lives only in this block, so it is released before copyStructureFrom
        // opens the same file. Without the rekord table, the copy fails and the open meet keeps
        // event 9 and its one age group.
        auto src = store::Database::open(store::meetDirectoryPath(store().dataDir(), 1), store::kMeetDbFile);
        ASSERT_TRUE(src.ok());
        ASSERT_TRUE((*src)->deleteTable("rekord").ok());
    }
    EventStructure es(store());
    EXPECT_FALSE(es.copyStructureFrom(1).ok());
    EXPECT_EQ(sqlInts("SELECT Nummer FROM rennen"), (std::vector<std::int64_t>{9}));
    EXPECT_EQ(sqlInt("SELECT count(*) FROM kategorie"), 1);
}

// Event 4 with groups 11–12 and 13–14, starting at 09:05. Code 2 has two finals with FinalOrder 1.
// A stage row 99 has HHeatCount 2, and six entries sit in heats 1–6.
TEST_F(EventStructureTest, EventCursorFacts) {
    const int rn = addEvent(4, {{11, 12}, {13, 14}});
    exec("UPDATE rennen SET Zeit = '09:05:00' WHERE Nummer = 4");
    exec("UPDATE kategorie SET Finals = 2, FinalOrder = 1 WHERE Code = 2");
    exec(
        "INSERT INTO rennenX (\"RN-ID\", RecType, ANummer, Sort, HHeatCount, Zeit) VALUES (?1, 99, 1, 1, 2, '17:30:00')",
        {{"", Value(rn)}});
    addSwimmer(1, "Muster", 0, "2012-01-01");
    for (int heat = 1; heat <= 6; ++heat)
        exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf) VALUES (?1, 4, 99, 0, ?2)",
             {{"", Value(heat + 10)}, {"", Value(heat)}});
    exec("INSERT INTO rekord (\"RN-ID\", Code, Sort, ID, RTyp, Zeit) VALUES (?1, 1, 1, 1, 'LY', 700000), "
         "(?1, 1, 2, 2, 'CR', 650000)",
         {{"", Value(rn)}});
    // In-memory ini naming LY as the record type of last year. The cursor reads it when judging
    // broken records.
    core::TVelMemIniFile ini;
    ASSERT_TRUE(ini.writeString("Rennen", "ERTypVorjahr", "LY").ok());
    TRennTable rt(db(), store().base().dbStamm(), &ini);
    rt.select("4");
    ASSERT_TRUE(rt.next());
    EXPECT_EQ(rt.startTimeText(), "9:05");
    // The last two heats, 5 and 6, count as stage 99 because of HHeatCount 2. Heats 1–4 are left
    // for -1.
    EXPECT_EQ(rt.heatDesignations(99), "5;6");
    EXPECT_EQ(rt.heatDesignations(-1), "1;2;3;4");
    // With FinalOrder 1, the designations come B first, then A.
    EXPECT_EQ(rt.heatDesignations(9), "B;A");
    EXPECT_TRUE(rt.anyFinals());
    EXPECT_EQ(rt.finalsCount(9), 1);
    EXPECT_TRUE(rt.isOpenAgeGroup(7));
    EXPECT_FALSE(rt.isOpenAgeGroup(1));
    // The event's ages span 11..14, so 13 is inside and 15 is not.
    EXPECT_TRUE(rt.containsAge(13));
    EXPECT_FALSE(rt.containsAge(15));
    EXPECT_EQ(rt.legs(), 1);
    EXPECT_EQ(rt.totalDistance(), 100);
    EXPECT_EQ(rt.brokenRecordName(1, 690000), ""); // only last year's time is beaten
    // 650000 equals the CR time and yields a name, so equalling a record counts here. 690000 beats
    // only the LY time.
    EXPECT_NE(rt.brokenRecordName(1, 650000), "");
    EXPECT_FALSE(rt.next());
}

} // namespace
} // namespace wavelo::meet::test
