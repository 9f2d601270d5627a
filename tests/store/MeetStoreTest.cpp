/*
 * Drives a MeetStore through a meet's life: start-up, numbering and listing meets, and the
 * last-meet entry that programs share in the settings. It also covers the upgrades run on an old
 * meet, consistency repair, partial deletion, moving the age date and the MainData field rules.
 * The fixture starts a store over a temporary data folder, so every test begins with the
 * disciplines loaded and no meet open. openMeet(-1) creates the next numbered meet and opens it.
 */
#include "store/lifecycle/MeetStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace wavelo::store::test {

namespace {
class MeetStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        m_settings = std::make_unique<core::TVelIniFile>(m_tmp.filePath("wavelo.ini").toStdString());
        m_store = std::make_unique<MeetStore>(dataDir(), m_settings.get());
        auto st = m_store->startUp(m_tmp.filePath("defs").toStdString());
        ASSERT_TRUE(st.ok()) << st.error().text();
    }
    std::string dataDir() const { return m_tmp.filePath("data").toStdString(); }
    Database& db() { return *m_store->meet().dbMeeting(); }
    // Returns -999 when the query fails or has no row, so a failure cannot pass for a count of
    // zero.
    std::int64_t sqlInt(const std::string& sql) {
        auto r = db().select(sql);
        return r.ok() && !r->rows.empty() ? r->rows[0][0].toInt() : -999;
    }
    void exec(const std::string& sql) { ASSERT_TRUE(db().exec(sql).ok()) << sql; }

    QTemporaryDir m_tmp;
    std::unique_ptr<core::TVelIniFile> m_settings;
    std::unique_ptr<MeetStore> m_store;
};
} // namespace

TEST_F(MeetStoreTest, StartUpFillsTheDisciplinesAndWritesTheDataVersion) {
    // Start-up loads the 47 standard disciplines into the base and records the current data
    // version in the settings.
    EXPECT_EQ(*m_store->base().dbStamm()->recordCount("disziplin"), 47);
    EXPECT_EQ(m_settings->readString("Grunddaten", "AppVersion", ""), "A0002");
}

TEST_F(MeetStoreTest, NumbersListAndCleanup) {
    ASSERT_EQ(*m_store->openMeet(-1), 1);
    ASSERT_EQ(*m_store->openMeet(-1), 2);
    ASSERT_EQ(*m_store->openMeet(-1), 3);
    // Deleting meet 2 frees its number, and the next new meet takes the lowest free number rather
    // than 4.
    ASSERT_TRUE(m_store->deleteMeet(2).ok());
    EXPECT_EQ(firstFreeMeetNumber(dataDir()), 2);
    EXPECT_EQ(*m_store->openMeet(-1), 2);
    m_store->closeMeet();
    EXPECT_EQ(m_settings->readInteger("Meeting", "LastMT-ID", 0), 2);
    m_store->closeMeet();
    EXPECT_EQ(m_settings->readInteger("Meeting", "LastMT-ID", 0), 2);

    // M0007 is an empty folder and M0008 holds a stray file. Neither counts as a meet in the list,
    // and only the empty one is removed.
    QDir(QString::fromStdString(dataDir())).mkdir("M0007");
    QDir(QString::fromStdString(dataDir())).mkdir("M0008");
    QFile keep(QString::fromStdString(dataDir() + "/M0008/notes.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    auto list = meetList(dataDir());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(removeEmptyMeetCandidates(dataDir()), 1);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dataDir() + "/M0007")));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dataDir() + "/M0008/notes.txt")));
}

// Several programs share the settings: the last meet is what was opened last, whoever closes.
TEST_F(MeetStoreTest, TheLastMeetIsWrittenAtOpenAndOnlyForgottenByItsOwnClose) {
    ASSERT_EQ(*m_store->openMeet(-1), 1);
    ASSERT_EQ(*m_store->openMeet(-1), 2);
    // Written while the meet is open, so another program finds it, and a killed one leaves it.
    EXPECT_EQ(m_settings->readInteger("Meeting", "LastMT-ID", 0), 2);

    // A second program works over the same settings file. After its openMeet(1), the first
    // program's settings object also reads 1.
    core::TVelIniFile other(m_tmp.filePath("wavelo.ini").toStdString());
    MeetStore second(dataDir(), &other);
    ASSERT_TRUE(second.startUp(m_tmp.filePath("defs").toStdString()).ok());
    ASSERT_EQ(*second.openMeet(1), 1);
    EXPECT_EQ(m_settings->readInteger("Meeting", "LastMT-ID", 0), 1);
    // The first program closing (or ending) does not take the other's choice back.
    m_store->closeMeet();
    EXPECT_EQ(m_settings->readInteger("Meeting", "LastMT-ID", 0), 1);
    // Reopening writes the number at open time, so the entry now names meet 2 while the second
    // store still holds meet 1.
    ASSERT_EQ(*m_store->openMeet(2), 2);
    second.forgetMeet(); // meet 1 is no longer the last meet: nothing to withdraw
    EXPECT_EQ(m_settings->readInteger("Meeting", "LastMT-ID", 0), 2);
    m_store->forgetMeet(); // the user closes it: the next start opens nothing
    EXPECT_EQ(m_settings->readInteger("Meeting", "LastMT-ID", 0), -1);
}

TEST_F(MeetStoreTest, MeetListSortsNewestFirst) {
    // Two meets share a date. The list orders by date, newest first, and puts the lower number
    // first on equal dates, which gives 2, 3, 1.
    for (const char* date : {"2023-01-05", "2024-06-01", "2024-06-01"}) {
        ASSERT_TRUE(m_store->openMeet(-1).ok());
        MainData d = m_store->mainData();
        ASSERT_TRUE(d.set("edtDatum", date).ok());
        ASSERT_TRUE(d.set("ENation", "GER").ok());
        ASSERT_TRUE(d.set("edtCurrency", "EUR").ok());
        ASSERT_TRUE(m_store->saveMainData(d).ok());
    }
    auto list = meetList(dataDir());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].number, 2);
    EXPECT_EQ(list[1].number, 3);
    EXPECT_EQ(list[2].number, 1);
    EXPECT_EQ(list[0].name, "New Meeting");
}

// Marking the meet as written by 7.05 makes the reopen run each upgrade step in the order the log
// shows. Traced: RecType 5 becomes 50. With grpPadDist 1 each split moves to the column of twice
// its index, so 300000 goes from Split01 to Split02 and 600000 from Split02 to Split04. A first
// period is created and holds the event. The relay's name grows to 21 characters. Birth year 2001
// becomes 2001-01-01.
TEST_F(MeetStoreTest, OldMeetRunsEveryUpgradeInOrder) {
    ASSERT_TRUE(m_store->openMeet(-1).ok());
    exec("INSERT INTO rennen (Nummer, \"RN-ID\", Datum, DiszipID) VALUES (1, 1, '2024-05-10', 1)");
    exec("INSERT INTO schwimmer (\"SW-ID\", Name, Vorname, IstStaffel, Jahrgang) VALUES (1, 'Team', 'A', 1, 0)");
    exec("INSERT INTO schwimmer (\"SW-ID\", Name, Jahrgang, IstStaffel) VALUES (2, 'Solo', 2001, 0)");
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode) VALUES (2, 1, 5, 0)");
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Split01, Split02) VALUES (2, 1, 5, 0, 300000, "
         "600000)");
    ASSERT_TRUE(m_store->meetingIni()->writeString("Grunddaten", "AppVersion", "7.05").ok());
    ASSERT_TRUE(m_store->meetingIni()->writeInteger("Grunddaten", "grpPadDist", 1).ok());
    m_store->closeMeet();
    ASSERT_TRUE(m_store->openMeet(1).ok());
    EXPECT_EQ(m_store->upgradeLog(),
              (std::vector<std::string>{"repair", "splits", "periods", "stages", "swimmers", "relaynames"}));
    EXPECT_EQ(m_store->meetingIni()->readString("Grunddaten", "AppVersion", ""), "A0002");
    EXPECT_EQ(sqlInt("SELECT RecType FROM meldung"), 50);
    EXPECT_EQ(sqlInt("SELECT Split02 FROM resultate"), 300000);
    EXPECT_EQ(sqlInt("SELECT Split04 FROM resultate"), 600000);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM abschnitte"), 1);
    EXPECT_EQ(sqlInt("SELECT ANummer FROM rennen"), 1);
    EXPECT_EQ(sqlInt("SELECT length(Name) FROM schwimmer WHERE \"SW-ID\" = 1"), 21);
    auto birth = db().select("SELECT Birthdate FROM schwimmer WHERE \"SW-ID\" = 2");
    EXPECT_EQ(birth->rows[0][0].toText(), "2001-01-01");
}

// Builds 4 swimmers by 3 events, so n ends at 12 valid entries. It then adds one entry without a
// swimmer, one without an event, and a category for the missing event 9.
TEST_F(MeetStoreTest, RepairKeepsEveryValidEntryAndDropsOrphans) {
    ASSERT_TRUE(m_store->openMeet(-1).ok());
    exec("INSERT INTO abschnitte (Nummer, Datum) VALUES (1, '2024-05-10')");
    for (int e = 1; e <= 3; ++e)
        exec("INSERT INTO rennen (Nummer, \"RN-ID\", ANummer, Datum, DiszipID) VALUES (" + std::to_string(e) + ", " +
             std::to_string(e) + ", 1, '2024-05-10', 1)");
    for (int s = 1; s <= 4; ++s)
        exec("INSERT INTO schwimmer (\"SW-ID\", Name, KlubAbk) VALUES (" + std::to_string(s) + ", 'S', 'abc')");
    int n = 0;
    for (int s = 1; s <= 4; ++s)
        for (int e = 1; e <= 3; ++e, ++n)
            exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, RiZeit) VALUES (" + std::to_string(s) +
                 ", " + std::to_string(e) + ", 99, 1, 300000)");
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, SwID02) VALUES (1, 1, 99, 0, 77)");
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode) VALUES (99, 1, 99, 0)"); // no swimmer
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode) VALUES (1, 42, 99, 0)"); // no event
    exec("INSERT INTO kategorie (\"RN-ID\", Code) VALUES (9, 1)");
    // After the repair only the orphans are gone. All 12 entries stay, the category of event 9 is
    // removed, the result stays because its entry exists, its SwID02 of the unknown swimmer 77 is
    // reset to 0, and the club abbreviations become upper case.
    ASSERT_TRUE(m_store->repairConsistency().ok());
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung"), n);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM kategorie WHERE \"RN-ID\" = 9"), 0);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM resultate"),
              1); // its entry exists (preliminaries: by SW-ID, Nummer, RecType)
    EXPECT_EQ(sqlInt("SELECT SwID02 FROM resultate"), 0);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM schwimmer WHERE KlubAbk = 'ABC'"), 4);
}

TEST_F(MeetStoreTest, RepairIsRefusedWhenATableDidNotOpen) {
    ASSERT_TRUE(m_store->openMeet(-1).ok());
    exec("INSERT INTO rennen (Nummer, \"RN-ID\") VALUES (1, 1)");
    exec("INSERT INTO schwimmer (\"SW-ID\", Name) VALUES (1, 'S')");
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode) VALUES (1, 1, 99, 0)");
    m_store->closeMeet();
    {
        // A view in the place of the events table cannot be opened or rebuilt.
        auto raw = Database::open(meetDirectoryPath(dataDir(), 1), kMeetDbFile);
        ASSERT_TRUE(raw.ok());
        // The original table is kept under another name and a view takes its place, so the store
        // opens the meet with one table it cannot use.
        ASSERT_TRUE((*raw)->exec("ALTER TABLE rennen RENAME TO rennen_old").ok());
        ASSERT_TRUE((*raw)->exec("CREATE VIEW rennen AS SELECT 1 AS x").ok());
    }
    ASSERT_TRUE(m_store->openMeet(1).ok());
    // Skipped rather than failed when the store rebuilt the table, since then nothing is left to
    // refuse.
    if (m_store->allTablesOpen())
        GTEST_SKIP() << "the engine rebuilt the table";
    auto st = m_store->repairConsistency();
    // A repair with a table missing is refused and changes nothing. The one entry, whose event
    // lives only in the unopened table, survives.
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().message.find("refused"), std::string::npos);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung"), 1);
}

TEST_F(MeetStoreTest, DeleteWithAnExclusionMask) {
    ASSERT_TRUE(m_store->openMeet(-1).ok());
    exec("INSERT INTO schwimmer (\"SW-ID\", Name, KlubAbk) VALUES (1, 'A', 'ABC'), (2, 'B', 'XYZ'), (3, 'C', 'QQ')");
    exec(
        "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode) VALUES (1, 1, 99, 0), (2, 1, 99, 0), (3, 1, 99, 0)");
    DeleteParts p;
    p.swimmers = true;
    // '!ABC' selects every club but ABC, so swimmers 2 and 3 are deleted along with their entries,
    // and swimmer 1 and its entry remain.
    p.clubMask = core::TVelMask("!ABC");
    ASSERT_TRUE(m_store->deleteParts(p).ok());
    EXPECT_EQ(sqlInt("SELECT count(*) FROM schwimmer"), 1);
    EXPECT_EQ(sqlInt("SELECT \"SW-ID\" FROM meldung"), 1);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung"), 1);
}

TEST_F(MeetStoreTest, MovingTheAgeDateMovesPeriodsAndEvents) {
    ASSERT_TRUE(m_store->openMeet(-1).ok());
    MainData d = m_store->mainData();
    ASSERT_TRUE(d.set("edtDatum", "2024-05-10").ok());
    ASSERT_TRUE(d.set("ENation", "GER").ok());
    ASSERT_TRUE(d.set("edtCurrency", "EUR").ok());
    ASSERT_TRUE(m_store->saveMainData(d).ok());
    exec("INSERT INTO abschnitte (Nummer, Datum) VALUES (1, '2024-05-10'), (2, '2024-05-11')");
    exec(
        "INSERT INTO rennen (Nummer, \"RN-ID\", ANummer, Datum) VALUES (1, 1, 1, '2024-05-10'), (2, 2, 2, '2024-05-11')");
    // The compact form 20240512 is accepted. Moving the age date two days forward asks a question
    // carrying text id M222, and the callback's true lets the store shift each period and event
    // date by the same two days, so 05-11 becomes 05-13.
    ASSERT_TRUE(d.set("edtDatum", "20240512").ok());
    std::string asked;
    ASSERT_TRUE(m_store->saveMainData(d, [&](const std::string& q) { return asked = q, true; }).ok());
    EXPECT_NE(asked.find("M222"), std::string::npos);
    auto r = db().select("SELECT Datum FROM abschnitte ORDER BY Nummer");
    EXPECT_EQ(r->rows[0][0].toText(), "2024-05-12");
    EXPECT_EQ(r->rows[1][0].toText(), "2024-05-13");
    r = db().select("SELECT Datum FROM rennen ORDER BY Nummer");
    EXPECT_EQ(r->rows[1][0].toText(), "2024-05-13");
    EXPECT_EQ(m_store->mainData().ageDate(), QDate(2024, 5, 12));
}

TEST(MainDataTest, LanesSplitsAndLocks) {
    MainData d = MainData::defaults();
    struct Case {
        int first, last;
        std::vector<int> lanes;
    };
    // Lanes set through the field names give the same seed order as LaneSettings. Because 0..10 is
    // held to ten lanes, the last lane afterwards reads 9 and edtBahn10 stores 9.
    for (const Case& c : {Case{1, 8, {4, 5, 3, 6, 2, 7, 1, 8}}, Case{0, 9, {4, 5, 3, 6, 2, 7, 1, 8, 0, 9}},
                          Case{1, 6, {3, 4, 2, 5, 1, 6}}, Case{0, 10, {4, 5, 3, 6, 2, 7, 1, 8, 0, 9}}}) {
        ASSERT_TRUE(d.set("edtBahnVon", std::to_string(c.first)).ok());
        ASSERT_TRUE(d.set("edtBahnBis", std::to_string(c.last)).ok());
        for (size_t i = 0; i < c.lanes.size(); ++i)
            EXPECT_EQ(d.laneOfSeed(static_cast<int>(i) + 1), c.lanes[i]) << c.first << ".." << c.last << " #" << i;
    }
    EXPECT_EQ(d.lastLane(), 9);
    EXPECT_EQ(d.get("edtBahn10"), "9");

    // Length code 2 switches the unit to yards. With code 1, grpPadDist 2 also yields a split
    // length of 50.
    ASSERT_TRUE(d.set("RgrBahnLaenge", "2").ok());
    EXPECT_EQ(d.distanceUnit(), 'y');
    EXPECT_EQ(d.splitLength(), 50); // 100 m splits do not fit a 25 yd pool
    ASSERT_TRUE(d.set("RgrBahnLaenge", "1").ok());
    ASSERT_TRUE(d.set("grpPadDist", "2").ok());
    EXPECT_EQ(d.splitLength(), 50);

    // Locking the heats also locks entries and event structure but not event texts. A lock that
    // another lock implies cannot be lifted on its own, so clearing chkLockMeld fails with LOCK.
    ASSERT_TRUE(d.set("chkLockVorlauf", "1").ok());
    EXPECT_TRUE(d.isLocked(MeetLock::Meld));
    EXPECT_TRUE(d.isLocked(MeetLock::RnStruct));
    EXPECT_FALSE(d.isLocked(MeetLock::RnTexte));
    auto st = d.set("chkLockMeld", "0");
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().textId, "LOCK");
    EXPECT_FALSE(d.set("nope", "1").ok());
    EXPECT_FALSE(d.set("edtBahnBis", "x").ok());
    EXPECT_FALSE(d.set("ENation", "ZZZ").ok());
}

TEST(MainDataTest, HeaderLinesKeepTheirLineBreaks) {
    core::TVelMemIniFile ini;
    MainData m = MainData::defaults();
    // The two-line header is saved with its line count, 2, in memKopfzXX and is read back with its
    // line break.
    ASSERT_TRUE(m.set("memKopfz", "Schwimmclub Aare\nKantonale Meisterschaften").ok());
    ASSERT_TRUE(m.save(ini).ok());
    EXPECT_EQ(ini.readString("Grunddaten", "memKopfzXX", ""), "2");
    EXPECT_EQ(MainData::load(ini).get("memKopfz"), "Schwimmclub Aare\nKantonale Meisterschaften");
}

} // namespace wavelo::store::test
