#include "MeetTestFixture.h"

#include "core/values/SwimCodes.h"
#include "meet/ImportWriter.h"
#include "store/base/SwimmerRegister.h"
#include "store/data/DmoMeet.h"
#include "store/engine/Table.h"

#include <QDate>

namespace wavelo::meet::test {
namespace {

using store::Value;
using Kind = ImportWriter::Kind;

class ImportWriterTest : public MeetTest {
protected:
    // Swimmers whose keys differ from each other in one thing at a time: case, accents, year,
    // gender, relay flag; two rows (ids 3 and 7) are alike in everything the match looks at.
    void addRegister(store::MeetStore& s) {
        auto& d = *s.meet().dbMeeting();
        const struct {
            int id;
            const char *club, *name, *first;
            int gender;
            const char* birth;
            bool relay;
        } rows[] = {
            {7, "SCA", "Müller", "Anna", 1, "2010-05-01", false}, {3, "SCA", "Müller", "Anna", 1, "2010-02-01", false},
            {4, "SCA", "MÜLLER", "Anna", 1, "2010-05-01", false}, {5, "SCA", "Muller", "Anna", 1, "2010-05-01", false},
            {6, "SCA", "Müller", "Anna", 1, "2011-05-01", false}, {8, "SCA", "Müller", "Anna", 0, "2010-05-01", false},
            {9, "SCA", "SCA 1", "", 0, "1920-01-01", true},       {10, "SCB", "Müller", "Anna", 1, "", false},
        };
        for (const auto& r : rows)
            ASSERT_TRUE(d.exec("INSERT INTO schwimmer (\"SW-ID\", KlubAbk, Name, Vorname, Geschlecht, Birthdate, "
                               "IstStaffel) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                               {{"", Value(r.id)},
                                {"", Value(r.club)},
                                {"", Value(r.name)},
                                {"", Value(r.first)},
                                {"", Value(r.gender)},
                                {"", *r.birth ? Value(r.birth) : Value()},
                                {"", Value(r.relay)}})
                            .ok());
    }
    // Every row as "value|value|...", null as "~".
    std::vector<std::string> swimmerRows(store::MeetStore& s) {
        std::vector<std::string> out;
        auto r = s.meet().dbMeeting()->select("SELECT rowid, * FROM schwimmer ORDER BY rowid");
        if (r)
            for (const auto& row : r->rows) {
                std::string line;
                for (const auto& v : row)
                    line += (v.isNull() ? std::string("~") : v.toText()) + "|";
                out.push_back(line);
            }
        return out;
    }
};

store::SwimmerKey key(const char* club, const char* name, const char* first, int gender, int year, bool relay = false,
                      const char* licence = "") {
    store::SwimmerKey k;
    k.klubAbk = club;
    k.name = name;
    k.vorname = first;
    k.gender = gender;
    k.birthdate = year ? QDate(year, 3, 3) : QDate();
    k.relay = relay;
    k.lizNum = licence;
    k.nation = "GER";
    return k;
}

// The writer's match against the register's own find-or-add over the same rows and keys: the same
// ids come back and the tables end the same, new swimmers and changed licences included.
TEST_F(ImportWriterTest, MatchesSwimmersAsTheRegisterDoes) {
    const std::vector<store::SwimmerKey> keys = {
        key("SCA", "Müller", "Anna", 1, 2010, false, "L1"), // two alike: the lower id
        key("SCA", "MÜLLER", "Anna", 1, 2010),              // case is part of the name
        key("SCA", "Muller", "Anna", 1, 2010),              // and so are accents
        key("SCA", "müller", "Anna", 1, 2010),              // no row in this case: new
        key("SCA", "Müller", "Anna", 1, 2011),              // year decides
        key("SCA", "Müller", "Anna", 0, 2010),              // gender decides
        key("SCA", "Müller", "Anna", 1, 2012),              // nothing alike: new ...
        key("SCA", "Müller", "Anna", 1, 2012, false, "L2"), // ... and found again
        key("SCA", "SCA 1", "", 0, 1920, true),             // relay team
        key("SCA", "SCA 1", "", 0, 1920, false),            // an individual of the same name is another
        key("SCB", "Müller", "Anna", 1, 0),                 // no birth date on either side
        key("sca", "Müller", "Anna", 1, 2010),              // club codes as written
    };
    // The register's way, on a second meet with the same rows.
    QTemporaryDir otherDir;
    store::MeetStore other(otherDir.path().toStdString());
    ASSERT_TRUE(other.startUp().ok());
    ASSERT_TRUE(other.openMeet(-1).ok());
    addRegister(other);
    addRegister(store());
    store::Table& sw = other.meet().tblSwim();
    ASSERT_TRUE(sw.setIndex("Vereine").ok());
    std::vector<std::int64_t> expected;
    store::FindOrAddCounters counters;
    for (const auto& k : keys) {
        sw.refresh();
        auto id = store::findOrAddSwimmer(sw, k, counters);
        ASSERT_TRUE(id.ok()) << id.error().text();
        expected.push_back(*id);
    }

    ImportWriter writer(store());
    ASSERT_TRUE(writer.load().ok());
    std::vector<std::int64_t> got;
    int added = 0;
    for (const auto& k : keys) {
        auto m = writer.findOrAddSwimmer(k);
        ASSERT_TRUE(m.ok()) << m.error().text();
        got.push_back(m->id);
        added += m->added;
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got[0], 3);
    EXPECT_EQ(added, counters.newIndividuals + counters.newRelays);
    EXPECT_EQ(swimmerRows(store()), swimmerRows(other));
    ASSERT_NE(writer.swimmer(got[0]), nullptr);
    EXPECT_EQ(writer.swimmer(got[0])->birthdate.toText(), "2010-02-01");
}

TEST_F(ImportWriterTest, EntryRowsByRoundAndAgeGroup) {
    addSwimmer(1, "Eins", 1, "2010-01-01");
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, RiZeit) VALUES (1, 5, ?1, 2, 100), "
         "(1, 5, ?1, 1, 200), (1, 5, ?2, 1, 300)",
         {{"", Value(core::stage::Prelim)}, {"", Value(core::stage::FinalA)}});
    ImportWriter writer(store());
    ASSERT_TRUE(writer.load().ok());

    // Preliminaries in two age groups: the row a cursor's search meets first.
    store::Table& meld = store().meet().tblMeld();
    ASSERT_TRUE(meld.locate("SW-ID;Nummer;RecType", {Value(1), Value(5), Value(core::stage::Prelim)}));
    auto prelim = writer.row(Kind::Entry, 1, 5, core::stage::Prelim, 0);
    ASSERT_TRUE(prelim.ok());
    EXPECT_EQ(prelim->rowid, meld.bookmark());

    // A final by its age group exactly; a missing one starts with the key and the new-row defaults.
    auto finalA = writer.row(Kind::Entry, 1, 5, core::stage::FinalA, 1);
    ASSERT_TRUE(finalA.ok());
    ASSERT_TRUE(finalA->stored());
    writer.set(Kind::Entry, *finalA, "RiZeit", Value(301));
    ASSERT_TRUE(writer.write(Kind::Entry, *finalA).ok());
    EXPECT_EQ(sqlInt("SELECT RiZeit FROM meldung WHERE RecType = " + std::to_string(core::stage::FinalA)), 301);

    auto other = writer.row(Kind::Entry, 1, 5, core::stage::FinalA, 2);
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(other->stored());
    ASSERT_TRUE(writer.write(Kind::Entry, *other).ok());
    EXPECT_EQ(sqlInt("SELECT Lauf FROM meldung WHERE rowid = " + std::to_string(other->rowid)), -1);
    // Written once, it is found; a second new row of the same key is refused as the entry rules do.
    EXPECT_TRUE(writer.row(Kind::Entry, 1, 5, core::stage::FinalA, 2)->stored());
    auto twice = writer.row(Kind::Entry, 1, 6, core::stage::Prelim, 0);
    ASSERT_TRUE(writer.write(Kind::Entry, *twice).ok());
    twice->rowid = 0;
    auto refused = writer.write(Kind::Entry, *twice);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().textId, "M112");
}

// A value the field cannot hold is refused with the table and field named, and nothing is written.
TEST_F(ImportWriterTest, BadValuesAreRefusedBeforeWriting) {
    ImportWriter writer(store());
    ASSERT_TRUE(writer.load().ok());
    auto longName = key("SCA", std::string(61, 'x').c_str(), "Anna", 1, 2010);
    auto r = writer.findOrAddSwimmer(longName);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().where, "table schwimmer, field Name");
    EXPECT_EQ(sqlInt("SELECT count(*) FROM schwimmer"), 0);

    auto entry = writer.row(Kind::Entry, 1, 40000, core::stage::Prelim, 0);
    ASSERT_TRUE(entry.ok());
    auto st = writer.write(Kind::Entry, *entry);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().where, "table meldung, field Nummer");
    EXPECT_EQ(sqlInt("SELECT count(*) FROM meldung"), 0);
}

} // namespace
} // namespace wavelo::meet::test
