/*
 * Exercises the rules the meet tables apply on insert, post and delete. These cover numbering new
 * events and their age groups, copying the current record into a new one, correcting age-group
 * values, cascading deletes to dependent tables and filling derived swimmer fields. Each test
 * works through the fixture's meet() data module and checks stored rows with count() and sqlInt().
 */
#include "MeetFixture.h"

#include "store/rules/RuleContext.h"
#include "store/rules/TableRules.h"

namespace wavelo::store::test {

namespace {
class TableRulesTest : public MeetFixture {
protected:
    // Posts an event without setting any field, so every value it holds comes from the insert
    // rules.
    void addEvent() {
        Table& renn = meet().tblRenn();
        ASSERT_TRUE(renn.insert().ok());
        auto st = renn.post();
        ASSERT_TRUE(st.ok()) << st.error().text();
    }
};
} // namespace

// Posting the very first event also creates exactly one age group for it, which covers the full
// year span 0 to 99.
TEST_F(TableRulesTest, FirstEventGetsNumberOneAndAnOpenAgeGroup) {
    addEvent();
    Table& renn = meet().tblRenn();
    EXPECT_EQ(renn.asInt("Nummer"), 1);
    EXPECT_EQ(renn.asInt("RN-ID"), 1);
    EXPECT_EQ(renn.asInt("DiszipID"), 1);
    EXPECT_EQ(renn.asInt("Geschlecht"), 0);
    ASSERT_EQ(count("kategorie"), 1);
    EXPECT_EQ(sqlInt("SELECT MinJahr FROM kategorie WHERE \"RN-ID\" = 1 AND Code = 1"), 0);
    EXPECT_EQ(sqlInt("SELECT MaxJahr FROM kategorie WHERE \"RN-ID\" = 1 AND Code = 1"), 99);
}

TEST_F(TableRulesTest, NewEventCopiesTheCurrentOneWithItsAgeGroupsAndCancelRemovesThem) {
    Table& renn = meet().tblRenn();
    Table& kat = meet().tblKat();
    for (int i = 0; i < 7; ++i)
        addEvent();
    ASSERT_EQ(renn.asInt("Nummer"), 7);
    ASSERT_TRUE(renn.edit().ok());
    renn.setInt("DiszipID", 16);
    renn.setInt("Geschlecht", 1);
    renn.setInt("MinAlter", 10);
    renn.setInt("MaxAlter", 12);
    renn.setBool("CheckFinal", true);
    renn.setDate("Datum", QDate(2024, 5, 10));
    ASSERT_TRUE(renn.post().ok());
    // Three age groups on event 7 (the one copied from event 6 plus two more).
    ASSERT_TRUE(kat.first());
    ASSERT_EQ(kat.recordCount(), 1);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(kat.insert().ok());
        kat.setInt("MinJahr", 10 + i);
        kat.setInt("MaxJahr", 10 + i);
        auto st = kat.post();
        ASSERT_TRUE(st.ok()) << st.error().text();
    }
    ASSERT_EQ(kat.recordCount(), 3);
    const int rn7 = renn.asInt("RN-ID");
    const auto before = count("kategorie");

    // Inserting copies event 7: Nummer becomes 8, the changed fields carry over, a new RN-ID is
    // drawn, and its three age groups are copied at once under that RN-ID. cancel must remove
    // those copies again. A later insert and post keeps them, giving before + 3.
    ASSERT_TRUE(renn.insert().ok());
    EXPECT_EQ(renn.asInt("Nummer"), 8);
    EXPECT_EQ(renn.asInt("DiszipID"), 16);
    EXPECT_EQ(renn.asInt("Geschlecht"), 1);
    EXPECT_EQ(renn.asInt("MinAlter"), 10);
    EXPECT_TRUE(renn.asBool("CheckFinal"));
    EXPECT_EQ(renn.asDate("Datum"), QDate(2024, 5, 10));
    const int rn8 = renn.asInt("RN-ID");
    EXPECT_NE(rn8, rn7);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM kategorie WHERE \"RN-ID\" = " + std::to_string(rn8)), 3);
    renn.cancel();
    EXPECT_EQ(count("kategorie"), before);
    EXPECT_EQ(count("rennen"), 7);

    ASSERT_TRUE(renn.insert().ok());
    ASSERT_TRUE(renn.post().ok());
    EXPECT_EQ(count("kategorie"), before + 3);
}

TEST_F(TableRulesTest, AgeGroupPostRules) {
    addEvent();
    Table& kat = meet().tblKat();
    ASSERT_TRUE(kat.insert().ok());
    // The code is 2 because addEvent already created age group 1 for this event.
    EXPECT_EQ(kat.asInt("Code"), 2);
    kat.setInt("MinJahr", 14);
    kat.setInt("MaxJahr", 12);
    kat.setInt("Finals", 0);
    kat.setBool("ForceFinal", true);
    kat.setInt("ByRgCount", 3);
    kat.setNull("Geschlecht");
    // The post rules raise MaxJahr to MinJahr when it is smaller, so 12 becomes 14. With Finals 0
    // they clear ForceFinal and ByRgCount. They turn a null Geschlecht into 0 and set CodeNrText
    // from Code.
    ASSERT_TRUE(kat.post().ok());
    EXPECT_EQ(kat.asInt("MinJahr"), 14);
    EXPECT_EQ(kat.asInt("MaxJahr"), 14);
    EXPECT_FALSE(kat.asBool("ForceFinal"));
    EXPECT_EQ(kat.asInt("ByRgCount"), 0);
    EXPECT_EQ(kat.asInt("Geschlecht"), 0);
    EXPECT_EQ(kat.asString("CodeNrText"), "2.");

    ASSERT_TRUE(kat.edit().ok());
    // With Finals set to 4, the same ForceFinal and ByRgCount values are kept this time.
    kat.setInt("Finals", 4);
    kat.setBool("ForceFinal", true);
    kat.setInt("ByRgCount", 3);
    ASSERT_TRUE(kat.post().ok());
    EXPECT_TRUE(kat.asBool("ForceFinal"));
    EXPECT_EQ(kat.asInt("ByRgCount"), 3);
}

// Deleting the current event, the second one, must also delete its age group, the record and the
// split that points at the record's ID. One event and one age group remain.
TEST_F(TableRulesTest, DeletingAnEventDeletesAgeGroupsRecordsAndSplits) {
    addEvent();
    addEvent();
    Table& rek = meet().tblRekord();
    ASSERT_TRUE(rek.insert().ok());
    rek.setInt("Sort", 1);
    rek.setString("RTyp", "WR");
    auto rst = rek.post();
    ASSERT_TRUE(rst.ok()) << rst.error().text();
    const auto recId = rek.value("ID");
    Table& split = meet().tblRSplit();
    ASSERT_TRUE(split.insert().ok());
    // The split refers to the record through REK-ID, which is taken from the record's ID after it
    // was posted.
    split.setValue("REK-ID", recId);
    split.setInt("Split01", 300000);
    ASSERT_TRUE(split.post().ok());
    ASSERT_EQ(count("rsplit"), 1);
    ASSERT_EQ(count("kategorie"), 2);

    ASSERT_TRUE(meet().tblRenn().remove().ok());
    EXPECT_EQ(count("rennen"), 1);
    EXPECT_EQ(count("kategorie"), 1);
    EXPECT_EQ(count("rekord"), 0);
    EXPECT_EQ(count("rsplit"), 0);
}

// MK-ID is a letter that advances from the last one, starting at A. Each new row copies Titel from
// the row that was current.
TEST_F(TableRulesTest, CombinedEventIdsFollowTheLastLetter) {
    Table& mk = meet().tblMkStruc();
    ASSERT_TRUE(mk.insert().ok());
    EXPECT_EQ(mk.asString("MK-ID"), "A");
    mk.setString("Titel", "Vierkampf");
    ASSERT_TRUE(mk.post().ok());
    for (const char* expected : {"B", "C", "D"}) {
        ASSERT_TRUE(mk.insert().ok());
        EXPECT_EQ(mk.asString("MK-ID"), expected);
        EXPECT_EQ(mk.asString("Titel"), "Vierkampf"); // copied forward
        ASSERT_TRUE(mk.post().ok());
    }
}

// Once tblSwimShow is refreshed and placed on swimmer 1, a new entry takes SW-ID 1, RecType 99 and
// Lauf -1. A second entry for the same swimmer and event is refused with text id M112. Removing
// the entry removes its result too.
TEST_F(TableRulesTest, EntryDefaultsDuplicateKeyAndResultCascade) {
    Table& sw = meet().tblSwim();
    ASSERT_TRUE(sw.insert().ok());
    EXPECT_EQ(sw.asInt("SW-ID"), 1);
    sw.setString("Name", "Muster");
    sw.setString("Vorname", "Anna");
    sw.setInt("Geschlecht", 1);
    ASSERT_TRUE(sw.post().ok());
    meet().tblSwimShow().refresh();
    ASSERT_TRUE(meet().tblSwimShow().first());

    Table& meld = meet().tblMeld();
    ASSERT_TRUE(meld.insert().ok());
    EXPECT_EQ(meld.asInt("SW-ID"), 1);
    EXPECT_EQ(meld.asInt("RecType"), 99);
    EXPECT_EQ(meld.asInt("Lauf"), -1);
    meld.setInt("Nummer", 3);
    ASSERT_TRUE(meld.post().ok());
    // An entry without a time displays as empty text rather than a zero time.
    EXPECT_EQ(meld.displayText("Zeit"), "");

    ASSERT_TRUE(meld.insert().ok());
    meld.setInt("Nummer", 3);
    auto st = meld.post();
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().textId, "M112");
    meld.cancel();

    Table& res = meet().tblRes();
    ASSERT_TRUE(meld.first());
    ASSERT_TRUE(findResultOfEntry(res, meld, true));
    res.setString("Kommentar", "false start");
    ASSERT_TRUE(res.post().ok());
    ASSERT_EQ(count("resultate"), 1);
    ASSERT_TRUE(meld.remove().ok());
    EXPECT_EQ(count("resultate"), 0);
}

// Posting a club figure creates two address rows, referenced from KontaktAdr and MSChefAdr, and
// all four AD-IDs across both clubs differ. Removing a club deletes only its own two addresses.
TEST_F(TableRulesTest, ClubFiguresGetTwoAddressesAndDeleteThem) {
    Table& stat = meet().tblStat();
    ASSERT_TRUE(stat.insert().ok());
    stat.setString("KlubAbk", "ABC");
    ASSERT_TRUE(stat.post().ok());
    EXPECT_EQ(count("adressen"), 2);
    EXPECT_NE(stat.asInt("KontaktAdr"), stat.asInt("MSChefAdr"));
    ASSERT_TRUE(stat.insert().ok());
    stat.setString("KlubAbk", "XYZ");
    ASSERT_TRUE(stat.post().ok());
    EXPECT_EQ(count("adressen"), 4);
    EXPECT_EQ(sqlInt("SELECT count(DISTINCT \"AD-ID\") FROM adressen"), 4);
    ASSERT_TRUE(stat.remove().ok());
    EXPECT_EQ(count("adressen"), 2);
}

TEST_F(TableRulesTest, SwimmerDerivedFields) {
    // ageDate is the reference date for Alter. The birth date set below gives an age of 14 on that
    // date, and NameJgKlub shows the birth year as two digits, 10.
    ruleContext().ageDate = QDate(2024, 5, 10);
    Table& sw = meet().tblSwim();
    ASSERT_TRUE(sw.insert().ok());
    sw.setString("Name", "Muster");
    sw.setString("Vorname", "Anna");
    sw.setString("KlubAbk", "ABC");
    sw.setInt("Geschlecht", 1);
    sw.setDate("Birthdate", QDate(2010, 1, 1));
    ASSERT_TRUE(sw.post().ok());
    EXPECT_EQ(sw.asString("NameJgKlub"), "Muster, Anna, 10, ABC");
    EXPECT_EQ(sw.asInt("Alter"), 14);
    // A new record inherits gender and club, and the relay flag.
    ASSERT_TRUE(sw.insert().ok());
    // SW-ID 2 follows the posted 1. cancel drops the new record without writing it.
    EXPECT_EQ(sw.asInt("SW-ID"), 2);
    EXPECT_EQ(sw.asString("KlubAbk"), "ABC");
    EXPECT_EQ(sw.asInt("Geschlecht"), 1);
    EXPECT_FALSE(sw.asBool("IstStaffel"));
    sw.cancel();
}

} // namespace wavelo::store::test
