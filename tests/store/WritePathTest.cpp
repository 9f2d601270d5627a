// The rules that need only the rows run for every writer of the meet connection: a statement of a
// calculation and a cursor post or delete get the same cascades, defaults and normalisation.

#include "MeetFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace wavelo::store::test {

namespace {

// A small meet: event 1 (relay discipline 90) and event 2 (individual), two age groups on event 1
// with a record each (one with splits), an entry of swimmer 7 in event 1 with its heat and final
// rows and their result details, and a copy of the heat row in a further age group (heat -2).
const char* kFixture[] = {
    "INSERT INTO rennen (Nummer, \"RN-ID\", DiszipID, Geschlecht) VALUES (1, 1, 90, 1), (2, 2, 1, 0)",
    "INSERT INTO kategorie (\"RN-ID\", Code, MinJahr, MaxJahr, Finals) VALUES (1, 1, 0, 12, 0), (1, 2, 13, 99, 0), "
    "(2, 1, 0, 99, 0)",
    "INSERT INTO rekord (\"RN-ID\", Code, Sort, ID, Jahrgang) VALUES (1, 1, 1, 11, 0), (1, 2, 1, 12, 0), (2, 1, 1, 21, "
    "2001)",
    "INSERT INTO rsplit (\"REK-ID\", Split01) VALUES (11, 300000), (12, 310000), (21, 320000)",
    "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, Bahn) VALUES (7, 1, 99, 1, 1, 4), "
    "(7, 1, 99, 2, -2, 0), (7, 1, 10, 1, 1, 4), (8, 1, 99, 0, 1, 5)",
    "INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Kommentar) VALUES (7, 1, 99, 0, 'heat'), "
    "(7, 1, 10, 1, 'final'), (8, 1, 99, 0, 'other')",
};

class WritePathTest : public MeetFixture {
protected:
    void SetUp() override {
        MeetFixture::SetUp();
        ASSERT_TRUE(base()
                        .dbStamm()
                        ->exec("INSERT OR REPLACE INTO disziplin (ID, Faktor, Distanz, Lage) VALUES (90, 1, 2, 4), "
                               "(1, 0, 2, 0)")
                        .ok());
        for (const char* sql : kFixture) {
            auto st = db().exec(sql);
            ASSERT_TRUE(st.ok()) << st.error().text() << " in " << sql;
        }
    }

public:
    // For the cases below, which are written outside the fixture.
    DmoMeet& m() { return meet(); }
    std::int64_t rowid(const std::string& table, const std::string& where) {
        return sqlInt("SELECT rowid FROM " + table + " WHERE " + where);
    }
    Database& db() { return *meet().dbMeeting(); }
    void run(const std::string& sql) {
        auto st = db().exec(sql);
        ASSERT_TRUE(st.ok()) << st.error().text() << " in " << sql;
    }
    // Moves `t` to the first row where `where` holds (the rowid found by SQL).
    void goTo(Table& t, const std::string& where) {
        const auto id = rowid(t.name(), where);
        ASSERT_GT(id, 0) << where;
        t.cancelRange();
        ASSERT_TRUE(t.gotoBookmark(id)) << where;
    }
    std::string text(const std::string& sql) {
        auto r = db().select(sql);
        return r && !r->rows.empty() ? r->rows[0][0].toText() : "<none>";
    }
};

// One rule, written once as a statement and once through the cursor, and what must hold after.
struct RuleCase {
    const char* rule;
    std::string sql;
    std::function<void(WritePathTest&)> cursor;
    std::vector<std::pair<std::string, std::string>> expect; // query -> first value as text
};

std::vector<RuleCase> cases() {
    auto standalone = [](const char* table, const char* where) {
        return [=](WritePathTest& t) {
            Table cur(t.db(), table);
            ASSERT_TRUE(cur.open().ok());
            const auto id = t.rowid(table, where);
            ASSERT_TRUE(cur.gotoBookmark(id));
            auto st = cur.remove();
            ASSERT_TRUE(st.ok()) << st.error().text();
        };
    };
    return {
        {"deleting an event deletes its age groups, their records and splits",
         "DELETE FROM rennen WHERE \"RN-ID\" = 1",
         standalone("rennen", "\"RN-ID\" = 1"),
         {{"SELECT count(*) FROM kategorie WHERE \"RN-ID\" = 1", "0"},
          {"SELECT count(*) FROM rekord WHERE \"RN-ID\" = 1", "0"},
          {"SELECT group_concat(\"REK-ID\") FROM rsplit", "21"},
          {"SELECT count(*) FROM kategorie", "1"}}},
        {"deleting an age group deletes its records and their splits",
         "DELETE FROM kategorie WHERE \"RN-ID\" = 1 AND Code = 2",
         standalone("kategorie", "\"RN-ID\" = 1 AND Code = 2"),
         {{"SELECT group_concat(ID) FROM rekord", "11,21"}, {"SELECT group_concat(\"REK-ID\") FROM rsplit", "11,21"}}},
        {"deleting a record deletes its splits",
         "DELETE FROM rekord WHERE ID = 12",
         standalone("rekord", "ID = 12"),
         {{"SELECT group_concat(\"REK-ID\") FROM rsplit", "11,21"}}},
        {"deleting a heats entry deletes its result details, found without the age group",
         "DELETE FROM meldung WHERE \"SW-ID\" = 7 AND RecType = 99 AND KatCode = 1",
         standalone("meldung", "\"SW-ID\" = 7 AND RecType = 99 AND KatCode = 1"),
         {{"SELECT group_concat(Kommentar) FROM resultate", "final,other"}}},
        {"deleting a final row deletes the result details of that row only",
         "DELETE FROM meldung WHERE \"SW-ID\" = 7 AND RecType = 10",
         standalone("meldung", "\"SW-ID\" = 7 AND RecType = 10"),
         {{"SELECT group_concat(Kommentar) FROM resultate", "heat,other"}}},
        {"deleting the copy in a further age group leaves the entry's result details",
         "DELETE FROM meldung WHERE Lauf = -2",
         standalone("meldung", "Lauf = -2"),
         {{"SELECT count(*) FROM resultate", "3"}}},
        {"a new entry gets the values of an unseeded entry where it has none",
         "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, RiZeit) VALUES (9, 2, 99, 0, 123450)",
         [](WritePathTest& t) {
             Table& m = t.m().tblMeld();
             ASSERT_TRUE(m.insert().ok());
             m.setInt("SW-ID", 9);
             m.setInt("Nummer", 2);
             m.setInt("RiZeit", 123450);
             auto st = m.post();
             ASSERT_TRUE(st.ok()) << st.error().text();
             // The cursor shows what the trigger wrote.
             EXPECT_EQ(m.asInt("Lauf"), -1);
             EXPECT_FALSE(m.isNull("IstVM"));
         },
         {{"SELECT Lauf || ',' || Bahn || ',' || Zeit || ',' || SortCode || ',' || MReuegeld || ',' || IstVM || ',' || "
           "RecType || ',' || RiZeit FROM meldung WHERE \"SW-ID\" = 9",
           "-1,0,0,0,0,0,99,123450"}}},
        {"values given to a new entry stay",
         "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, Bahn, Zeit, SortCode, MReuegeld, IstVM) "
         "VALUES (9, 2, 99, 0, 3, 2, 100, 1, 2, 1)",
         [](WritePathTest& t) {
             Table& m = t.m().tblMeld();
             ASSERT_TRUE(m.insert().ok());
             m.setInt("SW-ID", 9);
             m.setInt("Nummer", 2);
             for (auto [f, v] :
                  {std::pair{"Lauf", 3}, {"Bahn", 2}, {"Zeit", 100}, {"SortCode", 1}, {"MReuegeld", 2}, {"IstVM", 1}})
                 m.setInt(f, v);
             ASSERT_TRUE(m.post().ok());
         },
         {{"SELECT Lauf || ',' || Bahn || ',' || Zeit || ',' || SortCode || ',' || MReuegeld || ',' || IstVM FROM "
           "meldung WHERE \"SW-ID\" = 9",
           "3,2,100,1,2,1"}}},
        {"an age group whose upper age is below the lower one ends at the lower one",
         "UPDATE kategorie SET MinJahr = 14, MaxJahr = 12 WHERE \"RN-ID\" = 2",
         [](WritePathTest& t) {
             Table& k = t.m().tblKat();
             t.goTo(t.m().tblRenn(), "\"RN-ID\" = 2");
             ASSERT_TRUE(k.first());
             ASSERT_TRUE(k.edit().ok());
             k.setInt("MinJahr", 14);
             k.setInt("MaxJahr", 12);
             ASSERT_TRUE(k.post().ok());
             EXPECT_EQ(k.asInt("MaxJahr"), 14);
         },
         {{"SELECT MinJahr || '-' || MaxJahr FROM kategorie WHERE \"RN-ID\" = 2", "14-14"}}},
        {"finals below 4 clear the ranking count, no finals clear the forced final, empty finals are 0",
         "UPDATE kategorie SET Finals = NULL, ByRgCount = 3, ForceFinal = 1 WHERE \"RN-ID\" = 2",
         [](WritePathTest& t) {
             Table& k = t.m().tblKat();
             t.goTo(t.m().tblRenn(), "\"RN-ID\" = 2");
             ASSERT_TRUE(k.first());
             ASSERT_TRUE(k.edit().ok());
             k.setNull("Finals");
             k.setInt("ByRgCount", 3);
             k.setBool("ForceFinal", true);
             ASSERT_TRUE(k.post().ok());
         },
         {{"SELECT Finals || ',' || ByRgCount || ',' || ForceFinal FROM kategorie WHERE \"RN-ID\" = 2", "0,0,0"}}},
        {"semi-finals keep the ranking count and the forced final",
         "UPDATE kategorie SET Finals = 4, ByRgCount = 3, ForceFinal = 1 WHERE \"RN-ID\" = 2",
         [](WritePathTest& t) {
             Table& k = t.m().tblKat();
             t.goTo(t.m().tblRenn(), "\"RN-ID\" = 2");
             ASSERT_TRUE(k.first());
             ASSERT_TRUE(k.edit().ok());
             k.setInt("Finals", 4);
             k.setInt("ByRgCount", 3);
             k.setBool("ForceFinal", true);
             ASSERT_TRUE(k.post().ok());
         },
         {{"SELECT Finals || ',' || ByRgCount || ',' || ForceFinal FROM kategorie WHERE \"RN-ID\" = 2", "4,3,1"}}},
        {"a new age group without gender takes the event's",
         "INSERT INTO kategorie (\"RN-ID\", Code, MinJahr, MaxJahr) VALUES (1, 3, 20, 29)",
         [](WritePathTest& t) {
             Table& k = t.m().tblKat();
             t.goTo(t.m().tblRenn(), "\"RN-ID\" = 1");
             ASSERT_TRUE(k.last());
             ASSERT_TRUE(k.insert().ok());
             k.setNull("Geschlecht");
             k.setInt("MinJahr", 20);
             k.setInt("MaxJahr", 29);
             auto st = k.post();
             ASSERT_TRUE(st.ok()) << st.error().text();
         },
         {{"SELECT Geschlecht || ',' || Finals FROM kategorie WHERE \"RN-ID\" = 1 AND Code = 3", "1,0"}}},
        {"a record of a relay event has no year of birth",
         "INSERT INTO rekord (\"RN-ID\", Code, Sort, ID, Jahrgang) VALUES (1, 1, 2, 13, 1999)",
         [](WritePathTest& t) {
             Table& r = t.m().tblRekord();
             t.goTo(t.m().tblRenn(), "\"RN-ID\" = 1");
             ASSERT_TRUE(t.m().tblKat().first());
             ASSERT_TRUE(r.insert().ok());
             r.setInt("Sort", 2);
             r.setInt("ID", 13);
             r.setInt("Jahrgang", 1999);
             auto st = r.post();
             ASSERT_TRUE(st.ok()) << st.error().text();
             EXPECT_EQ(r.asInt("Jahrgang"), 0);
         },
         {{"SELECT Jahrgang FROM rekord WHERE ID = 13", "0"}}},
        {"a record of an individual event keeps its year of birth",
         "UPDATE rekord SET Jahrgang = 1998 WHERE ID = 21",
         [](WritePathTest& t) {
             Table& r = t.m().tblRekord();
             t.goTo(t.m().tblRenn(), "\"RN-ID\" = 2");
             ASSERT_TRUE(t.m().tblKat().first());
             ASSERT_TRUE(r.first());
             ASSERT_TRUE(r.edit().ok());
             r.setInt("Jahrgang", 1998);
             ASSERT_TRUE(r.post().ok());
         },
         {{"SELECT Jahrgang FROM rekord WHERE ID = 21", "1998"}}},
        {"a new swimmer is an individual unless said otherwise",
         "INSERT INTO schwimmer (\"SW-ID\", Name) VALUES (50, 'Muster')",
         [](WritePathTest& t) {
             Table& s = t.m().tblSwim();
             ASSERT_TRUE(s.insert().ok());
             s.setInt("SW-ID", 50);
             s.setString("Name", "Muster");
             s.setNull("IstStaffel");
             ASSERT_TRUE(s.post().ok());
         },
         {{"SELECT IstStaffel FROM schwimmer WHERE \"SW-ID\" = 50", "0"}}},
    };
}

} // namespace

TEST_F(WritePathTest, EveryRuleRunsForStatementsAndCursorsAlike) {
    for (const auto& c : cases()) {
        for (const bool viaCursor : {false, true}) {
            SCOPED_TRACE(std::string(c.rule) + (viaCursor ? " (cursor)" : " (statement)"));
            ASSERT_TRUE(db().begin().ok());
            if (viaCursor)
                c.cursor(*this);
            else
                run(c.sql);
            for (const auto& [query, expected] : c.expect)
                EXPECT_EQ(text(query), expected) << query;
            ASSERT_TRUE(db().rollback().ok());
        }
    }
}

TEST_F(WritePathTest, ClubTeamDefaultsOnceTheTableExists) {
    ASSERT_TRUE(meet().openOptional("vmteam").ok());
    run("INSERT INTO vmteam (KlubAbk) VALUES ('SCB')");
    EXPECT_EQ(text("SELECT TeamNr || ',' || Geschlecht || ',' || Lauf FROM vmteam"), "1,0,0");
}

// A cascade is part of the delete: when the delete fails after the cascade began, the age groups,
// records and splits are all still there (the old order lost them).
TEST_F(WritePathTest, AFailingDeleteLeavesItsCascadeUndone) {
    run("CREATE TEMP TRIGGER refuse_second_group AFTER DELETE ON main.kategorie WHEN OLD.Code = 2 BEGIN "
        "SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(db().exec("DELETE FROM rennen WHERE \"RN-ID\" = 1").ok());
    Table& renn = meet().tblRenn();
    goTo(renn, "\"RN-ID\" = 1");
    EXPECT_FALSE(renn.remove().ok());
    EXPECT_EQ(sqlInt("SELECT count(*) FROM rennen"), 2);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM kategorie"), 3);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM rekord"), 3);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM rsplit"), 3);
}

// The triggers live on the connection only: a second connection to the same file writes without
// them, and the file holds no trigger of ours.
TEST_F(WritePathTest, TheStoredFileIsUnchanged) {
    EXPECT_EQ(sqlInt("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), 0);
    auto other = Database::open(meet().directory(), kMeetDbFile);
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE((*other)->exec("DELETE FROM rennen WHERE \"RN-ID\" = 2").ok());
    EXPECT_EQ(sqlInt("SELECT count(*) FROM kategorie WHERE \"RN-ID\" = 2"), 1);
}

// A cursor notices what other writers did to its table without being told: the current record is
// read again, a deleted one gives way to the first, an empty view fills, and the next find sees
// new rows. A walk under way keeps its order.
TEST_F(WritePathTest, CursorsCatchUpWithOtherWriters) {
    Table& renn = meet().tblRenn();
    goTo(renn, "\"RN-ID\" = 2");
    run("UPDATE rennen SET Geschlecht = 1 WHERE \"RN-ID\" = 2");
    EXPECT_EQ(renn.asInt("Geschlecht"), 1);

    run("INSERT INTO rennen (Nummer, \"RN-ID\", DiszipID) VALUES (3, 3, 1)");
    EXPECT_TRUE(renn.locate("Nummer", {Value(3)}));

    run("DELETE FROM rennen WHERE \"RN-ID\" = 3");
    EXPECT_EQ(renn.asInt("Nummer"), 1); // back at the first event
    EXPECT_EQ(renn.recordCount(), 2);

    Table other(db(), "abschnitte");
    ASSERT_TRUE(other.open().ok());
    EXPECT_TRUE(other.isEmpty());
    run("INSERT INTO abschnitte (Nummer) VALUES (1)");
    EXPECT_FALSE(other.isEmpty());
    EXPECT_EQ(other.asInt("Nummer"), 1);

    // Walking events 1 and 2 while a statement appends event 4: the walk ends where it would have.
    ASSERT_TRUE(renn.first());
    run("INSERT INTO rennen (Nummer, \"RN-ID\", DiszipID) VALUES (4, 4, 1)");
    int walked = 1;
    while (renn.next())
        ++walked;
    EXPECT_EQ(walked, 2);
    EXPECT_TRUE(renn.first());
    EXPECT_EQ(renn.recordCount(), 3);
}

// Counters move with the rows each table gets, by any path, and a rolled-back change counts too.
TEST_F(WritePathTest, ChangeCountersFollowEveryWriter) {
    const auto before = db().tableSerial("kategorie");
    const auto entries = db().tableSerial("meldung");
    run("DELETE FROM rennen WHERE \"RN-ID\" = 2"); // the trigger deletes its age group
    EXPECT_NE(db().tableSerial("kategorie"), before);
    EXPECT_EQ(db().tableSerial("meldung"), entries);

    const auto results = db().tableSerial("resultate");
    run("DELETE FROM resultate"); // emptied at once: no row is reported
    EXPECT_NE(db().tableSerial("resultate"), results);

    const auto splits = db().tableSerial("rsplit");
    ASSERT_TRUE(db().begin().ok());
    run("UPDATE rsplit SET Split01 = 1");
    const auto inside = db().tableSerial("rsplit");
    EXPECT_NE(inside, splits);
    ASSERT_TRUE(db().rollback().ok());
    EXPECT_NE(db().tableSerial("rsplit"), inside);
}

} // namespace wavelo::store::test
