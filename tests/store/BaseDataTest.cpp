/*
 * Tests the base database against the meet database: the discipline catalogue and user ids, clubs
 * with their addresses and designations, licence and club rules when saving swimmers, deleting a
 * swimmer used in a relay, copying and updating swimmers in both directions, matching by the club
 * index, and tab-separated imports. The fixture helpers add clubs and swimmers through findClub
 * and saveSwimmer, so each test starts from data that has been through the checked paths. Tests
 * that need the user's answers pass SwimmerQuestions callbacks, and they count the calls or record
 * the questions.
 */
#include "MeetFixture.h"

#include "store/base/BaseData.h"
#include "store/base/BaseImport.h"
#include "store/base/SwimmerRegister.h"

#include <QFile>

namespace wavelo::store::test {

namespace {
class BaseDataTest : public MeetFixture {
protected:
    // findClub with true must succeed; the edit then works on the club table's current record,
    // which the tests expect to be that club.
    void addClub(const std::string& code, const std::string& nation) {
        ASSERT_TRUE(findClub(base(), code, true).ok());
        Table& k = base().tblKlub();
        ASSERT_TRUE(k.edit().ok());
        k.setString("Nation", nation);
        k.setString("Name30", code + " short");
        ASSERT_TRUE(k.post().ok());
    }
    // Saves through saveSwimmer with a fixed date, so licence and club checks apply to test data
    // as well.
    void addSwimmer(Table& sw, const std::string& name, const std::string& lic, const std::string& club = "ABC") {
        ASSERT_TRUE(findClub(base(), club, true).ok());
        ASSERT_TRUE(sw.insert().ok());
        sw.setString("Name", name);
        sw.setString("Vorname", "Eva");
        sw.setString("LizNum", lic);
        sw.setString("KlubAbk", club);
        sw.setInt("Geschlecht", 1);
        sw.setDate("Birthdate", QDate(2008, 3, 4));
        sw.setBool("IstStaffel", false);
        auto st = saveSwimmer(sw, base().dbStamm(), QDate(2024, 5, 10));
        ASSERT_TRUE(st.ok()) << st.error().text();
    }
    // A failed open is only recorded by the EXPECT; the path is returned either way.
    std::string writeFile(const char* name, const std::string& content) {
        const std::string path = dataDir() + "/" + name;
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content.data(), static_cast<qint64>(content.size()));
        return path;
    }
};
} // namespace

TEST_F(BaseDataTest, StandardCatalogueAndUserIds) {
    auto filled = fillEmptyDisciplineTable(*base().dbStamm());
    ASSERT_TRUE(filled.ok());
    // Returns true only when it filled the table.
    EXPECT_TRUE(*filled);
    EXPECT_EQ(*base().dbStamm()->recordCount("disziplin"), 47);
    for (int id : {38, 39, 40})
        EXPECT_FALSE(base().tblDiszip().locate("ID", {Value(id)})) << id;
    // The table is no longer empty, so a second call adds nothing and returns false.
    EXPECT_FALSE(*fillEmptyDisciplineTable(*base().dbStamm())); // not twice
    auto id = addUserDiscipline(base(), 0, 2, 0, "Flossen");
    ASSERT_TRUE(id.ok()) << id.error().text();
    // User disciplines start at 101 and take the next free id, so the next one is 102.
    EXPECT_EQ(*id, 101);
    EXPECT_EQ(*addUserDiscipline(base(), 0, 3, 0), 102);
    // Standard discipline 5 cannot be deleted; the user discipline 102 can.
    EXPECT_FALSE(deleteDiscipline(base(), 5).ok());
    EXPECT_TRUE(deleteDiscipline(base(), 102).ok());
}

TEST_F(BaseDataTest, ClubsGetTheirOwnAddressesAndDesignations) {
    // The code is expected stored in upper case, since "ABC" finds it below.
    addClub("abc", "GER");
    addClub("XYZ", "USA");
    // Each club gets its own address row.
    EXPECT_EQ(*base().dbStamm()->recordCount("adressen"), 2);
    // Designation form 6 combines the nation and the club code; an unknown club gives an empty
    // string.
    EXPECT_EQ(clubDesignation(base().dbStamm(), "ABC", 6), "GER, ABC");
    EXPECT_EQ(clubDesignation(base().dbStamm(), "NOPE", 3), "");
    ASSERT_TRUE(base().tblKlub().locate("KlubAbk", {Value("XYZ")}));
    ASSERT_TRUE(base().tblKlub().remove().ok());
    // Removing a club also removes its address.
    EXPECT_EQ(*base().dbStamm()->recordCount("adressen"), 1);
    ASSERT_TRUE(ensureClubFigures(meet(), "ABC").ok());
    // A second call must not add a second statistics row.
    ASSERT_TRUE(ensureClubFigures(meet(), "ABC").ok());
    EXPECT_EQ(count("statistik"), 1);
    EXPECT_EQ(count("adressen"), 2);
}

TEST_F(BaseDataTest, LicencesAreUniqueButEmptyOnesAreNot) {
    addClub("ABC", "GER");
    Table& sw = meet().tblSwim();
    addSwimmer(sw, "Eins", "L1");
    addSwimmer(sw, "Zwei", "");
    addSwimmer(sw, "Drei", "");
    // Same licence "L1" as Eins; the two empty licences above did not clash.
    ASSERT_TRUE(sw.insert().ok());
    sw.setString("Name", "Vier");
    sw.setString("LizNum", "L1");
    auto st = saveSwimmer(sw, base().dbStamm(), QDate(2024, 5, 10));
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().textId, "M137");
    // The refused record stays in insert mode, so it can be corrected and saved again.
    EXPECT_EQ(sw.state(), Table::State::Insert);
    sw.setString("LizNum", "L4");
    // The licence is now unique, but club QQQ does not exist, which gives a different error id.
    sw.setString("KlubAbk", "QQQ");
    st = saveSwimmer(sw, base().dbStamm(), QDate(2024, 5, 10));
    EXPECT_EQ(st.error().textId, "M138");
    sw.cancel();
    // Only the three first swimmers were saved.
    EXPECT_EQ(count("schwimmer"), 3);
    // Nation comes from the club.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM schwimmer WHERE Nation = 'GER'"), 3);
}

TEST_F(BaseDataTest, RelayLegBlocksDeleteWhileItsEntryExists) {
    Table& sw = meet().tblSwim();
    addSwimmer(sw, "Leg", "");
    const Value legId = sw.value("SW-ID");
    Database& db = *meet().dbMeeting();
    // A relay entry whose leg columns include the swimmer; direct SQL bypasses the table buffer,
    // hence the refresh below.
    ASSERT_TRUE(db.exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode) VALUES (50, 4, 99, 0)").ok());
    ASSERT_TRUE(db.exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, SwID03) VALUES (50, 4, 99, 0, ?1)",
                        {{"", legId}})
                    .ok());
    sw.refresh();
    ASSERT_TRUE(sw.locate("SW-ID", {legId}));
    auto st = deleteMeetSwimmer(meet(), sw);
    ASSERT_FALSE(st.ok());
    // The swimmer cannot be deleted while the relay entry exists.
    EXPECT_EQ(st.error().textId, "G17");
    ASSERT_TRUE(db.exec("DELETE FROM meldung").ok());
    sw.refresh();
    st = deleteMeetSwimmer(meet(), sw);
    ASSERT_TRUE(st.ok()) << st.error().text();
    // Once the entry is gone, the delete goes ahead and also removes the relay result.
    EXPECT_EQ(count("resultate"), 0);
    EXPECT_EQ(count("schwimmer"), 0);
}

TEST_F(BaseDataTest, CopyFromBaseMatchesByLicenceThenByIdentity) {
    Table& ms = meet().tblSwim();
    Table& bs = base().tblOrgSwim();
    addSwimmer(ms, "Same", "");
    addSwimmer(bs, "Same", "B7");
    // The meet swimmer has no licence and is matched by identity; it takes the licence B7 instead
    // of a second row being added.
    ASSERT_TRUE(*copyBaseSwimmerToMeet(bs, ms));
    EXPECT_EQ(count("schwimmer"), 1);
    EXPECT_EQ(ms.asString("LizNum"), "B7");
    // A licence match with another identity is overwritten only when the user agrees.
    ASSERT_TRUE(bs.edit().ok());
    bs.setString("Name", "Other");
    ASSERT_TRUE(bs.post().ok());
    int asked = 0;
    // Only the first callback is set; it counts its calls and refuses.
    SwimmerQuestions no{[&](const std::string&) { return ++asked, false; }, {}, {}};
    EXPECT_FALSE(*copyBaseSwimmerToMeet(bs, ms, no));
    EXPECT_EQ(asked, 1);
    // The dot and the blanks are expected to be stripped, so B7 finds meet swimmer 1.
    auto taken = takeSwimmerByLicence(". B7 ", ms, bs);
    ASSERT_TRUE(taken.ok());
    EXPECT_EQ(taken->value_or(-1), 1);
    // An unknown licence gives an empty optional, not an error.
    EXPECT_FALSE(takeSwimmerByLicence(".NONE", ms, bs)->has_value());
}

TEST_F(BaseDataTest, UpdateBaseAsksOnDifferences) {
    Table& ms = meet().tblSwim();
    Table& bs = base().tblOrgSwim();
    addSwimmer(bs, "Alt", "L1");
    addSwimmer(ms, "Neu", "L1");
    addSwimmer(ms, "Frisch", "L2");
    addSwimmer(ms, "Ohne", "");
    std::vector<std::string> asked;
    // Only the second callback is set; it records each question and answers No.
    SwimmerQuestions ask{{}, [&](const std::string& q) { return asked.push_back(q), Reply::No; }, {}};
    auto rep = updateBaseFromMeet(ms, bs, base().dbStamm(), ask);
    ASSERT_TRUE(rep.ok());
    // "Frisch" (L2) is added; "Neu" differs from base "Alt" under L1, so the user is asked, says
    // No, and the row is skipped.
    EXPECT_EQ(rep->added, 1);
    EXPECT_EQ(rep->skipped, 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("M218"), std::string::npos);
    // Alt plus Frisch; "Ohne" has no licence and is not added.
    EXPECT_EQ(*base().dbStamm()->recordCount("schwimmer"), 2);
}

TEST_F(BaseDataTest, FindOrAddNeedsTheClubOrder) {
    Table& sw = meet().tblSwim();
    FindOrAddCounters c;
    SwimmerKey key{"ABC", "Muster", "Max", "GER", "X1", 0, QDate(2009, 1, 1), false};
    auto wrong = findOrAddSwimmer(sw, key, c);
    ASSERT_FALSE(wrong.ok());
    // The method needs the club order, so it refuses before searching.
    EXPECT_EQ(wrong.error().message, "Wrong index for this method!");
    ASSERT_TRUE(sw.setIndex("Vereine").ok());
    auto a = findOrAddSwimmer(sw, key, c);
    // Same name and birth year: the second call finds swimmer a and updates its licence.
    key.birthdate = QDate(2009, 6, 1); // same year: same swimmer
    key.lizNum = "X2";
    auto b = findOrAddSwimmer(sw, key, c);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(c.newIndividuals, 1);
    EXPECT_EQ(c.updatedIndividuals, 1);

    // A name that differs only in case is another swimmer; the index sorts both together (the older
    // row first), and the walk must pass over it to the exact one rather than add a third.
    SwimmerKey upper = key;
    upper.klubAbk = "XYZ";
    upper.name = "MÜLLER";
    SwimmerKey exact = upper;
    exact.name = "Müller";
    // "MÜLLER" is new, and the first "Müller" must not take it over.
    auto u = findOrAddSwimmer(sw, upper, c);
    auto e1 = findOrAddSwimmer(sw, exact, c);
    // The second exact call must find the first instead of adding a third row.
    auto e2 = findOrAddSwimmer(sw, exact, c);
    ASSERT_TRUE(u.ok() && e1.ok() && e2.ok());
    EXPECT_NE(*u, *e1);
    EXPECT_EQ(*e1, *e2);
    // New: a, u and e1 make 3; updated: b and e2 make 2.
    EXPECT_EQ(c.newIndividuals, 3);
    EXPECT_EQ(c.updatedIndividuals, 2);
}

TEST_F(BaseDataTest, ImportsReportBadLinesAndKeepTheRest) {
    const std::string clubs = writeFile("clubs.txt", "CODE\tNAME\tSHORTNAME\tNATION\tPLACE\n"
                                                     "abc\tAlpha Swim Club\t\tger\tBerlin\n"
                                                     "\tno code\t\t\t\n"
                                                     "ABC\tDuplicate\t\tGER\t\n"
                                                     "XY\tXylo\tXy\tUSA\tBoston\n");
    auto rep = importClubsFile(base(), clubs);
    ASSERT_TRUE(rep.ok()) << rep.error().text();
    EXPECT_EQ(rep->imported, 2);
    ASSERT_EQ(rep->problems.size(), 1u);
    // Only the duplicate is reported, with its line number; the line without a code is neither
    // imported nor reported.
    EXPECT_EQ(rep->problems[0].line, 4);
    EXPECT_NE(rep->problems[0].message.find("line 4: code ABC"), std::string::npos);
    EXPECT_EQ(clubDesignation(base().dbStamm(), "ABC", 2), "Alpha Swim Club");
    // Form 2 gives the name and form 8 the place.
    EXPECT_EQ(clubDesignation(base().dbStamm(), "ABC", 8), "Berlin");

    // Upper-case name, lower-case sex and club code, a compact birth date, and an unreadable one.
    const std::string swimmers = writeFile("sw.txt", "REGISTRATIONID\tLASTNAME\tFIRSTNAME\tSEX\tCODE\tBIRTHDATE\n"
                                                     "r1\tMÜLLER\tanna\tw\tabc\t20080304\n"
                                                     "r2\tMeier\tBen\tM\tABC\tgarbage\n");
    auto srep = importSwimmersFile(base(), swimmers);
    ASSERT_TRUE(srep.ok());
    EXPECT_EQ(srep->imported, 2);
    auto r = base().dbStamm()->select("SELECT Name, Geschlecht, Birthdate, LizNum FROM schwimmer ORDER BY LizNum");
    ASSERT_EQ(r->rows.size(), 2u);
    // The name is stored as "Müller", sex w as 1, the date as ISO and the licence in upper case.
    EXPECT_EQ(r->rows[0][0].toText(), "Müller");
    EXPECT_EQ(r->rows[0][1].toInt(), 1);
    EXPECT_EQ(r->rows[0][2].toText(), "2008-03-04");
    EXPECT_EQ(r->rows[0][3].toText(), "R1");
    // The bad birth date becomes NULL; the row is still imported.
    EXPECT_TRUE(r->rows[1][2].isNull());

    auto missing = importClubsFile(base(), dataDir() + "/none.txt");
    ASSERT_FALSE(missing.ok());
    // A missing file fails without touching the clubs already there.
    EXPECT_EQ(*base().dbStamm()->recordCount("klub"), 2); // nothing lost
}

} // namespace wavelo::store::test
