/*
 * Tests the Lenex import by running it on a new meet in a temporary folder and checking the report
 * and the stored rows with SQL against the meet database and the base data. Each test follows the
 * same order: load a TLenex document from a file or from bytes, select competition 0, run
 * LenexImport with options, then query. The corpus test counts clubs, athletes, relays and entries
 * itself with pugixml and expects the report to add up to those counts. It also expects a second
 * import into the same meet to create nothing. The other tests edit the small inline documents by
 * string replacement to cover one case each.
 */
#include "exchange/LenexImport.h"
#include "CorpusGuard.h"
#include "exchange/Lenex.h"
#include "exchange/SafeZip.h"
#include "store/lifecycle/MeetStore.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

using namespace wavelo;
using namespace wavelo::exchange;

namespace {

class ImportFixture : public ::testing::Test {
protected:
    // An ASSERT here ends the test before its body runs. So every test body starts with a started
    // store and a freshly opened meet whose tables hold no rows.
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        m_store = std::make_unique<store::MeetStore>(m_tmp.path().toStdString());
        auto started = m_store->startUp();
        ASSERT_TRUE(started.ok()) << started.error().text();
        auto n = m_store->openMeet(-1);
        ASSERT_TRUE(n.ok()) << n.error().text();
    }
    // Reads the first column of the first row as an integer. It returns -999 when the query fails
    // or gives no rows. COUNT(*) always yields a row, so -999 there means the SQL failed and the
    // comparison fails visibly.
    std::int64_t sqlInt(const std::string& sql) {
        auto r = m_store->meet().dbMeeting()->select(sql);
        return r.ok() && !r->rows.empty() ? r->rows[0][0].toInt() : -999;
    }
    // Each call builds its own LenexImport on the same store. assignMissingCodes is always on
    // here, so missing club codes do not stop these imports; createEvents can be turned off to
    // import into a meet without events.
    Outcome<LenexImportReport> import(TLenex& doc, bool createEvents = true) {
        LenexImportOptions o;
        o.createEvents = createEvents;
        o.assignMissingCodes = true;
        LenexImport imp(*m_store);
        return imp.run(doc, o);
    }

    QTemporaryDir m_tmp;
    std::unique_ptr<store::MeetStore> m_store;
};

// What the file holds, counted independently of the reader: per club with entries or results,
// its athletes and relays, and the distinct (athlete or relay, event) pairs.
struct FileCounts {
    // Expected totals. entries counts distinct (athlete or relay, event) pairs, not ENTRY
    // elements.
    int clubs = 0, athletes = 0, relays = 0, entries = 0;
};

// Only the first MEET of the first MEETS is walked, matching selectCompetition(0) in the tests.
FileCounts countLenex3(const std::string& bytes) {
    pugi::xml_document doc;
    doc.load_buffer(bytes.data(), bytes.size());
    FileCounts c;
    for (auto club : doc.child("LENEX").child("MEETS").child("MEET").child("CLUBS").children("CLUB")) {
        int pairs = 0;
        // An ENTRY and a RESULT for the same eventid count once. For example, ENTRY 11 with RESULT
        // 11 and RESULT 12 gives 2.
        auto pairsOf = [&](pugi::xml_node n) {
            std::set<std::string> events;
            for (auto e : n.child("ENTRIES").children("ENTRY"))
                events.insert(e.attribute("eventid").value());
            for (auto r : n.child("RESULTS").children("RESULT"))
                events.insert(r.attribute("eventid").value());
            return static_cast<int>(events.size());
        };
        int athletes = 0, relays = 0;
        for (auto a : club.child("ATHLETES").children("ATHLETE"))
            pairs += pairsOf(a), ++athletes;
        for (auto r : club.child("RELAYS").children("RELAY"))
            pairs += pairsOf(r), ++relays;
        // A club with no entries or results is left out together with its athletes and relays, so
        // its swimmers are not expected in the report either.
        if (pairs == 0)
            continue;
        ++c.clubs;
        c.athletes += athletes;
        c.relays += relays;
        c.entries += pairs;
    }
    return c;
}

// Returns the XML text the reader sees. For an .lxf archive, that is the first entry whose name
// ends in .lef, read through SafeZip.
std::string documentBytes(const std::string& path) {
    TLenex probe;
    QFile f(QString::fromStdString(path));
    f.open(QIODevice::ReadOnly);
    QByteArray b = f.readAll();
    std::string bytes(b.constData(), static_cast<std::size_t>(b.size()));
    if (path.size() > 4 && path.substr(path.size() - 4) == ".lxf") {
        auto z = SafeZip::open(bytes);
        auto lef = z->entriesWithSuffix(".lef");
        bytes = z->read(lef.front().name).value();
    }
    return bytes;
}

} // namespace

class CorpusImport : public ImportFixture, public ::testing::WithParamInterface<const char*> {};

// The file counts are compared with new plus existing, because matching rules (same club, name,
// gender and year) fold repeated elements into one that counts as existing.
TEST_P(CorpusImport, CountsMatchTheFileAndASecondImportCreatesNothing) {
    const std::string path = std::string(WAVELO_CORPUS_DIR) + "/lenex/" + GetParam();
    WAVELO_NEED_CORPUS(path);
    FileCounts expected = countLenex3(documentBytes(path));
    TLenex doc;
    ASSERT_TRUE(doc.loadFromFile(path)) << ::testing::PrintToString(doc.errors());
    ASSERT_TRUE(doc.isLenex3());
    doc.selectCompetition(0);
    auto first = import(doc);
    ASSERT_TRUE(first.ok()) << first.error().text();
    const auto& r = first.value();
    EXPECT_GT(r.eventsCreated, 0);
    EXPECT_EQ(r.clubsNew + r.clubsExisting, expected.clubs);
    EXPECT_EQ(r.swimmersNew + r.swimmersExisting, expected.athletes);
    EXPECT_EQ(r.relaysNew + r.relaysExisting, expected.relays);
    // Every pair must end up as a new, found or skipped entry, and none may be skipped in these
    // files.
    EXPECT_EQ(r.entriesNew + r.entriesExisting + r.skippedEntries, expected.entries);
    EXPECT_EQ(r.skippedEntries, 0);
    // Elements that the matching rules make one (same club, name, gender, year) count as existing;
    // the rows are what was created.
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM schwimmer WHERE NOT IstStaffel"), r.swimmersNew);
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM schwimmer WHERE IstStaffel"), r.relaysNew);
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM meldung"), r.entriesNew);

    TLenex again;
    ASSERT_TRUE(again.loadFromFile(path));
    again.selectCompetition(0);
    // Same meet, same file: every club, swimmer, relay, entry and event must be found, and the
    // meldung count must stay what the first run created.
    auto second = import(again);
    ASSERT_TRUE(second.ok()) << second.error().text();
    EXPECT_EQ(second->clubsNew, 0);
    EXPECT_EQ(second->swimmersNew, 0);
    EXPECT_EQ(second->relaysNew, 0);
    EXPECT_EQ(second->entriesNew, 0);
    EXPECT_EQ(second->eventsCreated, 0);
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM meldung"), r.entriesNew);
}

INSTANTIATE_TEST_SUITE_P(Lenex, CorpusImport,
                         ::testing::Values("dresden_stollen_2025_entries.lef", "mytishchi_cup_2026_entries.lxf",
                                           "naro_fominsk_2025_entries_cyrillic.lef", "erlangen_2025_results.lef",
                                           "erlangen_2025_results.lxf", "halle_mdm_2025_results.lef",
                                           "innsbruck_2016_results.lef", "marienberg_iesc_2023_results.lef",
                                           "marienberg_iesc_2025_results.lef", "plovdiv_mladost_2021_results.lef",
                                           "dmsj_2025_frankfurt_results.lxf"),
                         [](const auto& info) {
                             // gtest names allow only letters, digits and underscores. So
                             // "erlangen_2025_results.lef" becomes "erlangen_2025_results_lef",
                             // which stays apart from its .lxf twin.
                             std::string n = info.param;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

namespace {
const char* kSmall = R"(<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0">
  <MEETS>
    <MEET name="Test" city="Here" course="SCM" nation="GER">
      <AGEDATE value="2025-12-31" type="YEAR" />
      <SESSIONS>
        <SESSION number="1" date="2025-12-13T09:00:00" daytime="09:00">
          <EVENTS>
            <EVENT eventid="11" number="1" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="12" number="2" gender="X" round="TIM"><SWIMSTYLE distance="50" stroke="FREE" relaycount="4" /></EVENT>
          </EVENTS>
        </SESSION>
      </SESSIONS>
      <CLUBS>
        <CLUB name="Beispiel" code="BSP" nation="GER">
          <ATHLETES>
            <ATHLETE athleteid="1" lastname="MÜLLER-LÜDENSCHEID" firstname="anna maria" gender="F" birthdate="2012-03-04">
              <ENTRIES><ENTRY eventid="11" entrytime="00:01:02.34" /></ENTRIES>
            </ATHLETE>
            <ATHLETE athleteid="2" lastname="Test" firstname="Two" gender="M" birthdate="2011-01-01" unknownattr="x">
              <FOO><BAR/></FOO>
              <ENTRIES><ENTRY eventid="11" entrytime="NT" /></ENTRIES>
            </ATHLETE>
            <ATHLETE athleteid="3" lastname="Three" firstname="T" gender="F" birthdate="2012-01-01" />
            <ATHLETE athleteid="4" lastname="Four" firstname="F" gender="M" birthdate="2012-01-01">
              <ENTRIES><ENTRY eventid="11" entrytime="00:01:10.00" /></ENTRIES>
            </ATHLETE>
          </ATHLETES>
          <RELAYS>
            <RELAY number="2" gender="X">
              <ENTRIES><ENTRY eventid="12" entrytime="00:02:00.00">
                <RELAYPOSITIONS>
                  <RELAYPOSITION number="1" athleteid="1" /><RELAYPOSITION number="2" athleteid="2" />
                  <RELAYPOSITION number="3" athleteid="3" /><RELAYPOSITION number="4" athleteid="99" />
                </RELAYPOSITIONS>
              </ENTRY></ENTRIES>
            </RELAY>
          </RELAYS>
        </CLUB>
      </CLUBS>
    </MEET>
  </MEETS>
</LENEX>
)";
} // namespace

TEST_F(ImportFixture, SmallFileMapsEveryField) {
    TLenex doc;
    ASSERT_TRUE(doc.loadFromBytes(kSmall, "small.lef")) << ::testing::PrintToString(doc.errors());
    // The unknown element of athlete 2 is reported with its line and the rest loads.
    ASSERT_FALSE(doc.warnings().empty());
    EXPECT_EQ(doc.warnings().front().rfind("Line 21:", 0), 0u) << doc.warnings().front();
    doc.selectCompetition(0);
    auto r = import(doc);
    ASSERT_TRUE(r.ok()) << r.error().text();
    // Four athletes including athlete 3 without an entry, one relay, and four entries as listed in
    // kSmall.
    EXPECT_EQ(r->swimmersNew, 4);
    EXPECT_EQ(r->relaysNew, 1);
    EXPECT_EQ(r->entriesNew, 4);
    auto* db = m_store->meet().dbMeeting();
    // The lowest swimmer id is expected to be athlete 1, the first athlete in the file.
    auto row = db->select("SELECT Name, Vorname, Geschlecht, Birthdate FROM schwimmer WHERE \"SW-ID\" = "
                          "(SELECT MIN(\"SW-ID\") FROM schwimmer)");
    ASSERT_TRUE(row.ok() && !row->rows.empty());
    // Names are recased per word part: "MÜLLER-LÜDENSCHEID" becomes "Müller-Lüdenscheid" and "anna
    // maria" becomes "Anna Maria"; gender F is stored as 1.
    EXPECT_EQ(row->rows[0][0].toText(), "Müller-Lüdenscheid");
    EXPECT_EQ(row->rows[0][1].toText(), "Anna Maria");
    EXPECT_EQ(row->rows[0][2].toInt(), 1);
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM meldung WHERE Nummer = 1 AND RiZeit = 623040"), 1);
    // "NT" has no time and is stored as 0.
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM meldung WHERE Nummer = 1 AND RiZeit = 0"), 1); // "NT"
    auto relay = db->select("SELECT Name FROM schwimmer WHERE IstStaffel");
    ASSERT_TRUE(relay.ok() && !relay->rows.empty());
    // A relay is a schwimmer row flagged IstStaffel, named after its club and relay number:
    // "Beispiel" and 2.
    EXPECT_EQ(relay->rows[0][0].toText(), "Beispiel 2");
    // Legs: the PERSON map gives the swimmer ids, an unknown athlete gives 0.
    auto legs = db->select("SELECT SwID01, SwID02, SwID03, SwID04 FROM resultate WHERE Nummer = 2");
    ASSERT_TRUE(legs.ok() && !legs->rows.empty());
    EXPECT_GT(legs->rows[0][0].toInt(), 0);
    EXPECT_GT(legs->rows[0][1].toInt(), 0);
    // Leg 4 names athleteid 99, which has no ATHLETE, so it stays 0; leg 3 is not checked.
    EXPECT_EQ(legs->rows[0][3].toInt(), 0);
}

// Kick events are outside the catalogue: both genders' events get one discipline that carries the
// file's name, and a second import finds it again instead of adding another.
TEST_F(ImportFixture, StylesOutsideTheCatalogueKeepTheirName) {
    std::string text = kSmall;
    const std::string events =
        R"(<EVENT eventid="11" number="1" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>)";
    const std::string kick =
        R"(<EVENT eventid="19" number="19" gender="F" round="TIM"><SWIMSTYLE distance="50" name="50m Brust Beine Frauen" relaycount="1" stroke="UNKNOWN" technique="KICK"/></EVENT>
           <EVENT eventid="20" number="20" gender="M" round="TIM"><SWIMSTYLE distance="50" name="50m Brust Beine Männer" relaycount="1" stroke="UNKNOWN" technique="KICK"/></EVENT>)";
    text.replace(text.find(events), events.size(), events + kick);
    TLenex doc;
    ASSERT_TRUE(doc.loadFromBytes(text, "kick.lef")) << ::testing::PrintToString(doc.errors());
    doc.selectCompetition(0);
    ASSERT_TRUE(import(doc).ok());
    auto* base = m_store->base().dbStamm();
    const auto kicks = base->select("SELECT ID, Bezeichnung FROM disziplin WHERE Bezeichnung LIKE '%Beine%'");
    ASSERT_TRUE(kicks.ok());
    ASSERT_EQ(kicks->rows.size(), 1u);
    // The two events carry "…Frauen" and "…Männer", yet one discipline is stored, named without
    // the gender word.
    EXPECT_EQ(kicks->rows[0][1].toText(), "50m Brust Beine");
    // New disciplines are expected to get ids of 101 or more.
    EXPECT_GE(kicks->rows[0][0].toInt(), 101);
    EXPECT_EQ(
        sqlInt("SELECT COUNT(*) FROM rennen WHERE Nummer IN (19, 20) AND DiszipID = " + kicks->rows[0][0].toText()), 2);

    // Another meet importing the same file takes the discipline that is there.
    ASSERT_TRUE(m_store->openMeet(-1).ok());
    TLenex again;
    ASSERT_TRUE(again.loadFromBytes(text, "kick.lef"));
    again.selectCompetition(0);
    ASSERT_TRUE(import(again).ok());
    EXPECT_EQ(base->select("SELECT ID FROM disziplin WHERE Bezeichnung LIKE '%Beine%'")->rows.size(), 1u);
}

// A style name longer than a discipline's name is cut, with a warning naming its line, and the
// cut name finds the discipline again; it does not stop the import.
TEST_F(ImportFixture, LongStyleNamesAreCutWithAWarning) {
    std::string text = kSmall;
    const std::string events =
        R"(<EVENT eventid="11" number="1" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>)";
    const std::string longStyle =
        R"(<EVENT eventid="19" number="19" gender="F" round="TIM"><SWIMSTYLE distance="100" name="100 m Portage Mannequin palmes/Manikin Carry Fins" relaycount="1" stroke="UNKNOWN"/></EVENT>
           <EVENT eventid="20" number="20" gender="M" round="TIM"><SWIMSTYLE distance="100" name="100 m Portage Mannequin palmes/Manikin Carry Fins" relaycount="1" stroke="UNKNOWN"/></EVENT>)";
    text.replace(text.find(events), events.size(), events + longStyle);
    TLenex doc;
    ASSERT_TRUE(doc.loadFromBytes(text, "long.lef")) << ::testing::PrintToString(doc.errors());
    doc.selectCompetition(0);
    auto r = import(doc);
    ASSERT_TRUE(r.ok()) << r.error().text();
    // Events 11 and 12 plus the two inserted ones.
    EXPECT_EQ(r->eventsCreated, 4);
    EXPECT_TRUE(std::any_of(r->warnings.begin(), r->warnings.end(), [](const std::string& w) {
        return w.rfind("Line 10: EVENT NAME of 49 characters cut to 40", 0) == 0;
    })) << ::testing::PrintToString(r->warnings);
    auto* base = m_store->base().dbStamm();
    const auto rows = base->select("SELECT Bezeichnung FROM disziplin WHERE Bezeichnung LIKE '100 m Portage%'");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->rows.size(), 1u);
    EXPECT_EQ(rows->rows[0][0].toText(), "100 m Portage Mannequin palmes/Manikin C");
}

TEST_F(ImportFixture, ClubWithoutCodeStopsBeforeAnythingIsWritten) {
    std::string text = kSmall;
    // The 11 characters are the leading space plus code="BSP". A fresh options object is used so
    // that assignMissingCodes keeps its default and the missing code is not filled in.
    text.replace(text.find(" code=\"BSP\""), 11, "");
    TLenex doc;
    ASSERT_TRUE(doc.loadFromBytes(text, "nocode.lef"));
    doc.selectCompetition(0);
    LenexImportOptions o;
    o.createEvents = true;
    LenexImport imp(*m_store);
    auto r = imp.run(doc, o);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().textId, "M300");
    // The events are written before the clubs are examined, so zero rows here shows the failure
    // undid them too.
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM rennen"), 0); // the events made first were rolled back
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM schwimmer"), 0);

    // The user assigns a code in the club list: the club is imported under it; unticked, it is
    // left out.
    auto clubs = imp.clubList(doc, o);
    ASSERT_EQ(clubs.size(), 1u);
    // clubList gives one entry for the file's one club. Its code and ticked flag steer the next
    // run through o.clubs, which holds a pointer, so clubs must stay alive while run uses it.
    clubs[0].code = "XYZ";
    o.clubs = &clubs;
    auto typed = imp.run(doc, o);
    ASSERT_TRUE(typed.ok()) << typed.error().text();
    // Five rows: the four athletes and the relay.
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM schwimmer WHERE KlubAbk = 'XYZ'"), 5);
    clubs[0].ticked = false;
    auto none = imp.run(doc, o);
    ASSERT_TRUE(none.ok()) << none.error().text();
    EXPECT_EQ(none->swimmersNew + none->swimmersExisting, 0);
}

// The progress hook sees each club before it is written and the end before the commit; stopping
// at the very end still leaves the meet and the base data as they were.
TEST_F(ImportFixture, CancelledImportStoresNothing) {
    TLenex doc;
    ASSERT_TRUE(doc.loadFromBytes(kSmall, "small.lef"));
    doc.selectCompetition(0);
    LenexImportOptions o;
    o.createEvents = true;
    std::vector<std::string> calls;
    // Returning false cancels. This hook lets the club call pass and stops at the final call,
    // whose club name is empty.
    o.progress = [&calls](int done, int total, const std::string& club) {
        calls.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + club);
        return !club.empty();
    };
    auto r = LenexImport(*m_store).run(doc, o);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "cancelled");
    // One call per club with done before total, then one with done equal to total and no club
    // name.
    EXPECT_EQ(calls, (std::vector<std::string>{"0/1 Beispiel", "1/1 "}));
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM rennen"), 0);
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM schwimmer"), 0);
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM meldung"), 0);
}

TEST_F(ImportFixture, MissingEventsSkipTheirEntries) {
    TLenex doc;
    ASSERT_TRUE(doc.loadFromBytes(kSmall, "small.lef"));
    doc.selectCompetition(0);
    // Without created events the meet has none, so all four entries are skipped. The log gets one
    // M171 line for each of the two missing events.
    auto r = import(doc, false); // the meet has no events
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->entriesNew, 0);
    EXPECT_EQ(r->skippedEntries, 4);
    EXPECT_EQ(r->log.size(), 2u); // M171 per event
}

namespace {
const char* const kContactAndLegs = R"(<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0">
  <MEETS>
    <MEET name="Legs" city="Town" course="SCM" nation="GER">
      <SESSIONS>
        <SESSION number="1" date="2025-12-13">
          <EVENTS>
            <EVENT eventid="21" number="1" gender="F" round="TIM"><SWIMSTYLE distance="50" stroke="FREE" relaycount="4" /></EVENT>
          </EVENTS>
        </SESSION>
      </SESSIONS>
      <CLUBS>
        <CLUB name="Kontakt" code="KTK" nation="GER">
          <CONTACT name="Eva Meier" street="Hauptstr. 1" zip="12345" city="Stadt" email="eva@example.org" phone="0123" />
          <COACHES><COACH firstname="X" lastname="Y" /></COACHES>
          <ATHLETES>
            <ATHLETE athleteid="1" lastname="Eins" firstname="A" gender="F" birthdate="2012-01-01" />
            <ATHLETE athleteid="2" lastname="Zwei" firstname="B" gender="M" birthdate="2012-01-01" />
            <ATHLETE athleteid="3" lastname="Drei" firstname="C" gender="F" birthdate="2012-01-01" />
          </ATHLETES>
          <RELAYS>
            <RELAY number="1" gender="F">
              <SPONSOR name="unknown to Lenex 3.0" />
              <ENTRIES><ENTRY eventid="21" entrytime="00:02:00.00">
                <RELAYPOSITIONS>
                  <RELAYPOSITION number="1" athleteid="1" /><RELAYPOSITION number="2" athleteid="2" />
                  <RELAYPOSITION number="3" athleteid="3" /><RELAYPOSITION number="4" athleteid="1" />
                </RELAYPOSITIONS>
              </ENTRY></ENTRIES>
            </RELAY>
          </RELAYS>
        </CLUB>
      </CLUBS>
    </MEET>
  </MEETS>
</LENEX>
)";

// Substring test over all lines, used where only part of a message is fixed.
bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos)
            return true;
    return false;
}
} // namespace

// The club contact becomes the new club's official address and the meet's contact address; the
// relay legs are checked into the log; an element Lenex 3.0 does not know is reported with its line.
TEST_F(ImportFixture, ContactAddressesLegChecksAndUnknownElements) {
    TLenex doc;
    ASSERT_TRUE(doc.loadFromBytes(kContactAndLegs, "legs.lef")) << ::testing::PrintToString(doc.errors());
    EXPECT_TRUE(anyContains(doc.warnings(), "Line 23: Element SPONSOR")) << ::testing::PrintToString(doc.warnings());
    EXPECT_FALSE(anyContains(doc.warnings(), "COACH"));
    doc.selectCompetition(0);
    auto r = import(doc);
    ASSERT_TRUE(r.ok()) << r.error().text();

    auto* base = m_store->base().dbStamm();
    // The contact must become the address the base-data club row points to through MainAdr.
    auto official = base->select("SELECT a.Name, a.Strasse, a.PLZ, a.Ort, a.\"E-Mail\", a.TelefonP FROM klub k "
                                 "JOIN adressen a ON a.\"AD-ID\" = k.MainAdr WHERE k.KlubAbk = 'KTK'");
    ASSERT_TRUE(official.ok() && !official->rows.empty());
    EXPECT_EQ(official->rows[0][0].toText(), "Eva Meier");
    EXPECT_EQ(official->rows[0][1].toText(), "Hauptstr. 1");
    EXPECT_EQ(official->rows[0][2].toText(), "12345");
    EXPECT_EQ(official->rows[0][3].toText(), "Stadt");
    EXPECT_EQ(official->rows[0][4].toText(), "eva@example.org");
    EXPECT_EQ(official->rows[0][5].toText(), "0123");
    // The same contact also becomes the meet's contact address for that club in statistik.
    auto contact = m_store->meet().dbMeeting()->select(
        "SELECT a.Name, a.Ort FROM statistik s JOIN adressen a ON a.\"AD-ID\" = s.KontaktAdr WHERE s.KlubAbk = 'KTK'");
    ASSERT_TRUE(contact.ok() && !contact->rows.empty());
    EXPECT_EQ(contact->rows[0][0].toText(), "Eva Meier");
    EXPECT_EQ(contact->rows[0][1].toText(), "Stadt");

    // Without a language loaded the log shows the text ids with their arguments.
    EXPECT_TRUE(anyContains(r->log, "M307 (Zwei B)")) << ::testing::PrintToString(r->log);
    EXPECT_TRUE(anyContains(r->log, "M308 (Eins A)")) << ::testing::PrintToString(r->log);
    EXPECT_FALSE(anyContains(r->log, "Drei C"));

    // Importing again updates the contact in place (the figures record keeps two addresses).
    auto again = import(doc);
    ASSERT_TRUE(again.ok()) << again.error().text();
    // The meet still holds two addresses, so the contact was updated in place rather than added
    // again.
    EXPECT_EQ(sqlInt("SELECT COUNT(*) FROM adressen"), 2);
    EXPECT_EQ(again->clubsNew, 0);
}

// Names that do not fit their field, or whose bytes are not UTF-8, are imported with a warning that
// says what became of them, never changed without a word.
TEST_F(ImportFixture, ChangedNamesAreReported) {
    std::string text = kSmall;
    const std::string longFirst(200, 'e');
    // Each replaced attribute text is 15 characters long. The first name becomes 200 'e'
    // characters; the last name gets byte 0xE9, which on its own is not valid UTF-8.
    text.replace(text.find("firstname=\"Two\""), 15, "firstname=\"" + longFirst + "\"");
    text.replace(text.find("lastname=\"Test\""), 15,
                 "lastname=\"T\xE9"
                 "st\"");
    TLenex doc;
    // Loading must still succeed; the bytes are only reported at import.
    ASSERT_TRUE(doc.loadFromBytes(text, "small.lef")) << ::testing::PrintToString(doc.errors());
    doc.selectCompetition(0);
    auto r = import(doc);
    ASSERT_TRUE(r.ok()) << r.error().text();
    auto has = [&](const std::string& part) {
        return std::any_of(r->warnings.begin(), r->warnings.end(),
                           [&](const std::string& w) { return w.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("Line 20: PERSON FNAME of 200 characters cut to 30")) << ::testing::PrintToString(r->warnings);
    EXPECT_TRUE(has("Line 20: PERSON NAME holds bytes that are not UTF-8")) << ::testing::PrintToString(r->warnings);
    // The first name is stored cut to exactly 30 characters, and only for that one swimmer.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM schwimmer WHERE length(Vorname) = 30"), 1);
}
