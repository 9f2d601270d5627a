/*
 * Tests of the Lenex export. Each test starts from a fresh temporary store into which the embedded
 * meet document has been imported, and usually edits database rows with raw SQL to set up a case.
 * It then checks one of three outputs: the object tree from buildLenexTree, the Lenex 3.0 text
 * from lenex3Text or lenex3Document, or the file from exportLenex. Round-trip tests import
 * exported files into new stores and compare SQL fingerprints of both stores. Corpus tests run the
 * same import and export on real files and require the streamed file to match, byte for byte, the
 * tree written whole.
 */
#include "exchange/LenexExport.h"
#include "CorpusGuard.h"
#include "exchange/Lenex.h"
#include "exchange/LenexImport.h"
#include "exchange/SafeZip.h"
#include "store/lifecycle/MeetStore.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <QFile>
#include <QTemporaryDir>

#include <set>

using namespace wavelo;
using namespace wavelo::exchange;

namespace {

// Events 1 (100 m free, women), 2 (4 x 50 m free relay, mixed), 4 (50 m breast, women); two
// clubs of different nations; a relay named "Staffel 3".
const char* const kMeet = R"(<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0">
  <MEETS>
    <MEET name="Export" city="Town" course="SCM" nation="SUI">
      <AGEDATE value="2026-12-31" type="YEAR" />
      <SESSIONS>
        <SESSION number="1" date="2026-12-13" daytime="09:00">
          <EVENTS>
            <EVENT eventid="11" number="1" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="12" number="2" gender="X" round="TIM"><SWIMSTYLE distance="50" stroke="FREE" relaycount="4" /></EVENT>
            <EVENT eventid="14" number="4" gender="F" round="TIM"><SWIMSTYLE distance="50" stroke="BREAST" relaycount="1" /></EVENT>
          </EVENTS>
        </SESSION>
      </SESSIONS>
      <CLUBS>
        <CLUB name="Bern Aquatics" code="BEA" nation="SUI" region="BE">
          <ATHLETES>
            <ATHLETE athleteid="1" lastname="Ast" firstname="Alma" gender="F" birthdate="2010-03-04">
              <ENTRIES><ENTRY eventid="11" entrytime="00:01:02.34" /><ENTRY eventid="14" entrytime="00:00:35.10" /></ENTRIES>
            </ATHLETE>
            <ATHLETE athleteid="2" lastname="Berg" firstname="Bea" gender="F" birthdate="2011-05-06">
              <ENTRIES><ENTRY eventid="11" entrytime="00:01:05.00" /></ENTRIES>
            </ATHLETE>
          </ATHLETES>
          <RELAYS>
            <RELAY number="3" gender="X" name="Staffel 3">
              <ENTRIES><ENTRY eventid="12" entrytime="00:02:00.00" /></ENTRIES>
            </RELAY>
          </RELAYS>
        </CLUB>
        <CLUB name="Koeln Schwimmen" code="KOS" nation="GER" region="NW">
          <ATHLETES>
            <ATHLETE athleteid="3" lastname="Cord" firstname="Cleo" gender="F" birthdate="2010-07-08">
              <ENTRIES><ENTRY eventid="11" entrytime="00:01:03.00" /></ENTRIES>
            </ATHLETE>
          </ATHLETES>
        </CLUB>
      </CLUBS>
    </MEET>
  </MEETS>
</LENEX>
)";

// Every test gets its own temporary directory and a store in its sub-directory "a" that already
// holds the imported meet. The helpers below walk the tree through competition 0, the events of
// all its periods, and its clubs.
class ExportFixture : public ::testing::Test {
protected:
    // The steps must run in this order: open the store, parse the document, select competition 0,
    // import, then name the meet. The meet name is set explicitly because a Lenex 3.0 export with
    // an empty meet name is refused (see Lenex3NamesItsMakerAndRefusesMissingRequiredFields).
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        m_store = openStore("a");
        TLenex doc;
        // On a parse failure the message prints every error the loader collected, not just the
        // first.
        ASSERT_TRUE(doc.loadFromBytes(kMeet, "meet.lef")) << ::testing::PrintToString(doc.errors());
        doc.selectCompetition(0);
        ASSERT_TRUE(importInto(*m_store, doc).ok());
        setMeetName(*m_store, "Export");
    }
    // An ASSERT inside this void helper returns only from the helper. The calling test goes on,
    // but the failure is still recorded.
    static void setMeetName(store::MeetStore& s, const char* name) {
        store::MainData d = s.mainData();
        ASSERT_TRUE(d.set("edtBez", name).ok());
        ASSERT_TRUE(s.saveMainData(d).ok());
    }
    // Each sub name gives a separate store on disk, so a round trip can import into an empty meet
    // next to the fixture's store. EXPECT is used instead of ASSERT because gtest's ASSERT macros
    // need a function that returns void.
    std::unique_ptr<store::MeetStore> openStore(const QString& sub) {
        auto s = std::make_unique<store::MeetStore>((m_tmp.path() + "/" + sub).toStdString());
        EXPECT_TRUE(s->startUp().ok());
        EXPECT_TRUE(s->openMeet(-1).ok());
        return s;
    }
    // Creating events and assigning missing codes are both turned on, because the target stores
    // start without events. The corpus and round-trip tests rely on the same options as SetUp so
    // that imported counts can be compared.
    static Outcome<LenexImportReport> importInto(store::MeetStore& s, TLenex& doc) {
        LenexImportOptions o;
        o.createEvents = true;
        o.assignMissingCodes = true;
        return LenexImport(s).run(doc, o);
    }
    // Runs raw SQL on the meet database. On failure the message shows the statement together with
    // the database error, which tells you which setup step broke.
    void exec(const std::string& sql) {
        auto st = m_store->meet().dbMeeting()->exec(sql);
        ASSERT_TRUE(st.ok()) << sql << ": " << st.error().text();
    }
    // The export report is thrown away. On failure an EXPECT is recorded and nullptr is returned,
    // so callers that dereference the result must ASSERT on it first.
    std::unique_ptr<TLnxObject> tree(LenexExportKind kind, const std::string& mask = "") {
        LenexExportOptions o;
        o.kind = kind;
        o.clubMask = mask;
        LenexExportReport report;
        auto t = buildLenexTree(*m_store, o, report);
        EXPECT_TRUE(t.ok()) << t.error().text();
        return t ? std::move(t.value()) : nullptr;
    }
    // The file export writes while it reads the meet equals, byte for byte, the whole tree of the
    // same export written at once.
    static void expectSameAsTree(store::MeetStore& s, LenexExportOptions o, const QString& dir) {
        // A zipped file could not be compared with the plain text of lenex3Document.
        o.zip = false;
        auto out = exportLenex(s, o, (dir + "/streamed.lef").toStdString());
        ASSERT_TRUE(out.ok()) << out.error().text();
        QFile f(QString::fromStdString(out->path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        LenexExportReport report;
        // The second build gets its own report, and its counts are compared with those the file
        // export returned.
        auto root = buildLenexTree(s, o, report);
        ASSERT_TRUE(root.ok()) << root.error().text();
        (*root)->pruneEmpty();
        const store::MainData main = s.mainData();
        Lenex3Frame frame;
        // A non-empty organiser option takes precedence; otherwise the registration is the meet
        // name stored in edtBez.
        frame.registration = !o.organizer.empty() ? o.organizer : main.get("edtBez");
        const QDate age = main.ageDate();
        if (age.isValid())
            frame.meetDate = age.toString(Qt::ISODate).toStdString();
        // Without a valid age date, the current year and an empty date string are passed instead.
        auto whole = lenex3Document(**root, age.isValid() ? age.year() : QDate::currentDate().year(),
                                    age.isValid() ? age.toString(Qt::ISODate).toStdString() : std::string(),
                                    main.ageRule(), frame);
        ASSERT_TRUE(whole.ok()) << whole.error().text();
        // The comparison is of raw bytes, so any difference in attribute order, whitespace or
        // value formatting fails the test.
        EXPECT_EQ(written.toStdString(), *whole);
        EXPECT_EQ(out->clubs, report.clubs);
        EXPECT_EQ(out->results, report.results);
        EXPECT_EQ(out->entries, report.entries);
    }
    // Assumes the tree has a COMPETITIONS collection with at least one item; nothing here checks
    // for null.
    static TLnxObject* comp(TLnxObject* root) { return root->findCollection(lnx::COMPETITIONS)->item(0); }
    // Flattens the events of every period in tree order. It assumes each period has an EVENTS
    // collection.
    static std::vector<TLnxObject*> events(TLnxObject* root) {
        std::vector<TLnxObject*> out;
        auto* periods = comp(root)->findCollection(lnx::PERIODS);
        for (std::size_t i = 0; i < periods->count(); ++i) {
            auto* evs = periods->item(i)->findCollection(lnx::EVENTS);
            for (std::size_t k = 0; k < evs->count(); ++k)
                out.push_back(evs->item(k));
        }
        return out;
    }
    // Returns the first event with this id, or nullptr, so tests can check that a phase was not
    // written.
    static TLnxObject* event(TLnxObject* root, int id) {
        for (auto* e : events(root))
            if (e->id() == id)
                return e;
        return nullptr;
    }
    // Unlike events(), this tolerates a missing CLUBS collection and returns an empty vector. The
    // invitation export has no clubs.
    static std::vector<TLnxObject*> clubs(TLnxObject* root) {
        std::vector<TLnxObject*> out;
        auto* c = comp(root)->findCollection(lnx::CLUBS);
        for (std::size_t i = 0; c && i < c->count(); ++i)
            out.push_back(c->item(i));
        return out;
    }
    // Looks up the SW-ID by last name through a bound parameter. It returns the first matching
    // row, or -1 when the query fails or nothing matches, so a misspelt name shows up as
    // conditions matching no row.
    std::int64_t swId(const std::string& name) {
        auto r = m_store->meet().dbMeeting()->select("SELECT \"SW-ID\" FROM schwimmer WHERE Name = ?1",
                                                     {{"", store::Value(name)}});
        return r.ok() && !r->rows.empty() ? r->rows[0][0].toInt() : -1;
    }

    // m_tmp is declared before m_store, so members are destroyed in reverse order and the store
    // closes before the directory is removed.
    QTemporaryDir m_tmp;
    std::unique_ptr<store::MeetStore> m_store;
};

} // namespace

// Setting Finals = 4 on event 4's age-group rows splits it into three linked phases. Event ids are
// number * 10 plus the phase index, so event 4 gives 40, 41 and 42, and the timed final of event 1
// is 10.
TEST_F(ExportFixture, EventPhasesAndTheirLinks) {
    // Event 4 gets semi-finals and a final; event 1 stays a timed final with its one open age group.
    exec("UPDATE kategorie SET Finals = 4 WHERE \"RN-ID\" = (SELECT \"RN-ID\" FROM rennen WHERE Nummer = 4)");
    auto root = tree(LenexExportKind::Invitation);
    ASSERT_TRUE(root);
    struct Case {
        int id;
        const char* type;
        int peid;
    } cases[] = {{40, "PRE", -1}, {41, "SEM", 40}, {42, "FIN", 41}, {10, "TIM", -1}};
    for (const auto& c : cases) {
        TLnxObject* e = event(root.get(), c.id);
        ASSERT_TRUE(e) << c.id;
        EXPECT_EQ(e->text(lnx::TYPE), c.type) << c.id;
        EXPECT_EQ(e->integer(lnx::PEID), c.peid) << c.id;
        // NUM is recovered from the id. For example, 42 / 10 = 4 in integer division, so every
        // phase keeps the event number.
        EXPECT_EQ(e->integer(lnx::NUM), c.id / 10);
    }
    EXPECT_FALSE(event(root.get(), 11)) << "no finals, no further phase";
    EXPECT_FALSE(event(root.get(), 10)->findCollection(lnx::CATS)) << "a single open age group is not written";
    // Event 2 is the relay from the embedded meet, and its relaycount of 4 comes through as
    // DISCNT.
    EXPECT_EQ(event(root.get(), 20)->integer(lnx::DISCNT), 4);
    EXPECT_EQ(event(root.get(), 20)->text(lnx::SEX), "") << "mixed is left out";
    // The Invitation kind has no CLUBS collection, which is why clubs() must tolerate null.
    EXPECT_FALSE(comp(root.get())->findCollection(lnx::CLUBS)) << "the invitation has no clubs";
}

// Checks which clubs each club mask keeps. BEA is the club of nation SUI and region BE; KOS is the
// club of nation GER. Each mask builds a fresh Entries tree.
TEST_F(ExportFixture, ClubMaskAndRelayNumbers) {
    struct Case {
        const char* mask;
        std::set<std::string> codes;
    } cases[] = {{"", {"BEA", "KOS"}}, {"!GER", {"BEA"}}, {"SUI BE*", {"BEA"}}, {"GER", {"KOS"}}};
    for (const auto& c : cases) {
        auto root = tree(LenexExportKind::Entries, c.mask);
        std::set<std::string> got;
        for (auto* club : clubs(root.get()))
            got.insert(club->text(lnx::CODE));
        EXPECT_EQ(got, c.codes) << "mask '" << c.mask << "'";
    }
    // Adds a second relay to club BEA whose name carries no number. It must be given number 1,
    // while the imported relay keeps its number 3.
    exec("INSERT INTO schwimmer (\"SW-ID\", Name, KlubAbk, IstStaffel, Geschlecht, Birthdate) "
         "VALUES (900, 'Staffel', 'BEA', 1, 2, '1927-01-01')");
    // Gives the new relay an entry in event 2 so that it appears among the exported relays.
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, RiZeit, Lauf) VALUES (900, 2, 99, 0, 0, -1)");
    auto root = tree(LenexExportKind::Entries);
    // Relays are keyed by name, so two relays with the same name would overwrite each other here.
    std::map<std::string, int> numbers;
    for (auto* club : clubs(root.get()))
        if (auto* relays = club->findCollection(lnx::RELAYS))
            for (std::size_t i = 0; i < relays->count(); ++i)
                numbers[relays->item(i)->text(lnx::NAME)] = relays->item(i)->integer(lnx::NUM);
    EXPECT_EQ(numbers["Staffel 3"], 3);
    EXPECT_EQ(numbers["Staffel"], 1);
}

// Sets up event 1 with three outcomes: a timed swim with two splits, a disqualification (SortCode
// 2), and a seeded row with neither time nor status. Event 4 gets a single stored split.
TEST_F(ExportFixture, ResultsStatusesSplitsAndUnswumRows) {
    const auto ast = swId("Ast"), berg = swId("Berg");
    // Event 1 (100 m): Ast swims 1:01.00 with a 50 m split, Berg is disqualified, Cord did not swim.
    exec("UPDATE meldung SET Zeit = 610000, Rang = 1, SortCode = 0 WHERE Nummer = 1 AND \"SW-ID\" = " +
         std::to_string(ast));
    // The disqualified row has a time but no Rang, so the expected rank is -1.
    exec("UPDATE meldung SET Zeit = 640000, SortCode = 2 WHERE Nummer = 1 AND \"SW-ID\" = " + std::to_string(berg));
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Split01, Split02, Kommentar) VALUES (" +
         std::to_string(ast) + ", 1, 99, 0, 295000, 610000, 'good')");
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Split01) VALUES (" + std::to_string(berg) +
         ", 1, 99, 0, 300000)");
    // Event 4 (50 m): one split slot only, so no SPLITS even with a split stored.
    exec("UPDATE meldung SET Zeit = 351000, Rang = 1 WHERE Nummer = 4 AND \"SW-ID\" = " + std::to_string(ast));
    // The 50 m event has one split slot, so this stored split must not produce SPLITS.
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Split01) VALUES (" + std::to_string(ast) +
         ", 4, 99, 0, 351000)");
    auto root = tree(LenexExportKind::Results);
    // Persons are keyed by last name from every club's PERSONS collection.
    std::map<std::string, TLnxObject*> persons;
    for (auto* club : clubs(root.get()))
        if (auto* ps = club->findCollection(lnx::PERSONS))
            for (std::size_t i = 0; i < ps->count(); ++i)
                persons[ps->item(i)->text(lnx::NAME)] = ps->item(i);
    // Finds a person's result for one event id, or nullptr. It tolerates a person who has no
    // RESULTS collection.
    auto resultOf = [](TLnxObject* p, int eid) -> TLnxObject* {
        auto* rs = p->findCollection(lnx::RESULTS);
        for (std::size_t i = 0; rs && i < rs->count(); ++i)
            if (rs->item(i)->integer(lnx::EID) == eid)
                return rs->item(i);
        return nullptr;
    };
    // Event id 10 is the timed final of event 1 (number 1 * 10 + 0).
    TLnxObject* a = resultOf(persons["Ast"], 10);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->integer(lnx::RANK), 1);
    // The stored time 610000 is expected to show as 01:01.00 in the tree's time text.
    EXPECT_EQ(a->text(lnx::TIME), "V00h01:01.00");
    EXPECT_EQ(a->text(lnx::COMMENT), "good");
    ASSERT_TRUE(a->findCollection(lnx::SPLITS));
    EXPECT_EQ(a->findCollection(lnx::SPLITS)->count(), 2u);
    TLnxObject* b = resultOf(persons["Berg"], 10);
    ASSERT_TRUE(b);
    // A disqualified result carries the code DQ and a time text that starts with "I", and gets no
    // splits even though one was stored.
    EXPECT_EQ(b->integer(lnx::RANK), -1);
    EXPECT_EQ(b->text(lnx::CODE), "DQ");
    EXPECT_EQ(b->text(lnx::TIME).substr(0, 1), "I");
    EXPECT_FALSE(b->findCollection(lnx::SPLITS));
    // Event id 40 is event 4's only phase, since that test's finals setup does not apply in this
    // one.
    EXPECT_FALSE(resultOf(persons["Ast"], 40)->findCollection(lnx::SPLITS));
    // The row of a swum stage without time or status is not a zero-time result but an entry.
    EXPECT_FALSE(resultOf(persons["Cord"], 10));
    ASSERT_TRUE(persons["Cord"]->findCollection(lnx::ENTRIES));
    EXPECT_EQ(persons["Cord"]->findCollection(lnx::ENTRIES)->item(0)->integer(lnx::EID), 10);

    // Lenex 3.0: statuses, places through the age group's rankings.
    const std::string text = lenex3Text(*root, 2026, "2026-12-31", 0);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    auto results = doc.select_nodes("//RESULT");
    // Three results are expected: two in event 1 and one in event 4. The entry-only row is not
    // counted.
    ASSERT_EQ(results.size(), 3u);
    std::set<std::string> statuses;
    for (auto r : results)
        statuses.insert(r.node().attribute("status").value());
    // pugixml returns an empty string for a missing attribute, so "" stands for results written
    // without a status.
    EXPECT_EQ(statuses, (std::set<std::string>{"", "DSQ"}));
    // Exactly one RANKING is written under event 10.
    EXPECT_EQ(doc.select_nodes("//EVENT[@eventid='10']//RANKING").size(), 1u);
    // Lenex 3.0 spells the same time as the tree's "V00h01:01.00" as "00:01:01.00".
    EXPECT_STREQ(doc.select_node("//RESULT[@eventid='10' and not(@status)]").node().attribute("swimtime").value(),
                 "00:01:01.00");
}

// The old dialect with no contact in the options is refused at tree-building time. The test checks
// the error's text id, not its wording.
TEST_F(ExportFixture, TheDialectNeedsAnOrganiserContact) {
    LenexExportOptions o;
    o.dialect = LenexDialect::Old;
    LenexExportReport report;
    auto t = buildLenexTree(*m_store, o, report);
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error().textId, "M318");
}

// Exported and imported into an empty meet: the same events, clubs, swimmers, entries and entry
// times, in either dialect.
TEST_F(ExportFixture, RoundTripsThroughBothDialects) {
    // Builds one line per entry (club code, last name, first name, event number, entry time) in a
    // fixed order, followed by one line per event (number, discipline id, gender). IFNULL turns a
    // null first name into an empty string so that rows compare equal.
    auto fingerprint = [](store::MeetStore& s) {
        auto r = s.meet().dbMeeting()->select(
            "SELECT s.KlubAbk, s.Name, IFNULL(s.Vorname, ''), m.Nummer, m.RiZeit FROM meldung m JOIN schwimmer s "
            "ON s.\"SW-ID\" = m.\"SW-ID\" ORDER BY 1, 2, 3, 4");
        std::vector<std::string> out;
        for (const auto& row : r->rows)
            out.push_back(row[0].toText() + "|" + row[1].toText() + "|" + row[2].toText() + "|" + row[3].toText() +
                          "|" + row[4].toText());
        auto ev = s.meet().dbMeeting()->select("SELECT Nummer, DiszipID, Geschlecht FROM rennen ORDER BY Nummer");
        for (const auto& row : ev->rows)
            out.push_back("event " + row[0].toText() + " " + row[1].toText() + " " + row[2].toText());
        return out;
    };
    const auto expected = fingerprint(*m_store);
    // The fixture holds 8 lines: five entries (two for the first athlete and one each for the
    // second athlete, the relay and the athlete of the second club) plus three events.
    ASSERT_EQ(expected.size(), 8u);
    // n numbers the four exports, each with its own file and target store, so no import lands in
    // data left by an earlier one.
    int n = 0;
    for (auto dialect : {LenexDialect::Lenex3, LenexDialect::Old}) {
        for (bool zip : {false, true}) {
            LenexExportOptions o;
            o.dialect = dialect;
            o.zip = zip;
            // A contact name is set because the old dialect refuses to export without one.
            o.contact.name = "Organiser";
            const std::string path = (m_tmp.path() + "/out" + QString::number(++n) + ".lef").toStdString();
            auto r = exportLenex(*m_store, o, path);
            ASSERT_TRUE(r.ok()) << r.error().text();
            TLenex doc;
            // The file is read from the path the export reports, which is the file it actually
            // wrote, including when zip is on.
            ASSERT_TRUE(doc.loadFromFile(r->path)) << ::testing::PrintToString(doc.errors());
            doc.selectCompetition(0);
            auto target = openStore("t" + QString::number(n));
            auto imported = importInto(*target, doc);
            ASSERT_TRUE(imported.ok()) << imported.error().text();
            EXPECT_EQ(fingerprint(*target), expected) << r->path;
        }
    }
}

namespace {
// Element and attribute names of the Lenex 3.0 documentation that the export may use.
const std::set<std::string> kLenex3Names = {
    "LENEX",       "version",    "CONSTRUCTOR", "name",        "CONTACT",        "email",         "MEETS",
    "MEET",        "city",       "nation",      "course",      "timing",         "organizer",     "state",
    "deadline",    "type",       "maxentries",  "AGEDATE",     "value",          "POOL",          "lanemin",
    "lanemax",     "FEES",       "FEE",         "currency",    "street",         "street2",       "zip",
    "phone",       "mobile",     "fax",         "internet",    "SESSIONS",       "SESSION",       "number",
    "date",        "daytime",    "EVENTS",      "EVENT",       "eventid",        "gender",        "round",
    "preveventid", "SWIMSTYLE",  "distance",    "relaycount",  "stroke",         "swimstyleid",   "AGEGROUPS",
    "AGEGROUP",    "agegroupid", "agemin",      "agemax",      "RANKINGS",       "RANKING",       "place",
    "resultid",    "HEATS",      "HEAT",        "heatid",      "CLUBS",          "CLUB",          "code",
    "region",      "ATHLETES",   "ATHLETE",     "athleteid",   "lastname",       "firstname",     "birthdate",
    "license",     "RESULTS",    "RESULT",      "swimtime",    "status",         "points",        "reactiontime",
    "comment",     "SPLITS",     "SPLIT",       "ENTRIES",     "ENTRY",          "entrytime",     "lane",
    "RELAYS",      "RELAY",      "agetotalmin", "agetotalmax", "RELAYPOSITIONS", "RELAYPOSITION", "registration",
    "POINTTABLE"};

// Walks the tree depth-first and gathers element and attribute names into one set. Only element
// nodes are visited, so text and other node kinds add nothing. The document node itself is never
// added, because the loop starts at its children.
void collectNames(pugi::xml_node n, std::set<std::string>& out) {
    for (auto c : n.children()) {
        if (c.type() != pugi::node_element)
            continue;
        out.insert(c.name());
        for (auto a : c.attributes())
            out.insert(a.name());
        collectNames(c, out);
    }
}
} // namespace

// The same fixture, parameterised by a file name under the corpus directory.
class CorpusExport : public ExportFixture, public ::testing::WithParamInterface<const char*> {};

// A real results file imported and exported again keeps its clubs, athletes and entries, and the
// export is XML that a strict parser reads, using only Lenex 3.0 names.
TEST_P(CorpusExport, ImportedFileExportsWithItsCounts) {
    // The parameter is a file name inside the "lenex" folder of the corpus directory.
    const std::string path = std::string(WAVELO_CORPUS_DIR) + "/lenex/" + GetParam();
    WAVELO_NEED_CORPUS(path);
    // Uses its own store, "corpus", so the fixture's meet does not affect the counts.
    auto s = openStore("corpus");
    TLenex doc;
    ASSERT_TRUE(doc.loadFromFile(path));
    doc.selectCompetition(0);
    auto in = importInto(*s, doc);
    ASSERT_TRUE(in.ok()) << in.error().text();
    // The meet is renamed so that the Lenex 3.0 requirement of a meet name is met, whatever the
    // file held.
    setMeetName(*s, "Corpus");
    LenexExportOptions o;
    o.kind = LenexExportKind::Results;
    o.zip = false;
    auto out = exportLenex(*s, o, (m_tmp.path() + "/corpus.lef").toStdString());
    // Some files hold swimmers without a date of birth, which Lenex 3.0 requires: the export names
    // them and writes nothing until they have one.
    const auto undated = s->meet().dbMeeting()->select(
        "SELECT \"SW-ID\" FROM schwimmer WHERE NOT IstStaffel AND IFNULL(Birthdate, '') = '' AND IFNULL(Jahrgang, 0) = 0");
    ASSERT_TRUE(undated.ok());
    // If any such swimmers exist, the first export must fail and name the first of them as
    // "ATHLETE <id>". After all of them get a fixed birth date, the export is run again to the
    // same path.
    if (!undated->rows.empty()) {
        ASSERT_FALSE(out.ok());
        EXPECT_NE(out.error().message.find("ATHLETE " + undated->rows[0][0].toText()), std::string::npos)
            << out.error().message;
        ASSERT_TRUE(s->meet()
                        .dbMeeting()
                        ->exec("UPDATE schwimmer SET Birthdate = '2000-01-01' WHERE NOT IstStaffel AND "
                               "IFNULL(Birthdate, '') = '' AND IFNULL(Jahrgang, 0) = 0")
                        .ok());
        out = exportLenex(*s, o, (m_tmp.path() + "/corpus.lef").toStdString());
    }
    ASSERT_TRUE(out.ok()) << out.error().text();
    // A club that the file lists more than once (national teams) is one club of the meet.
    auto clubsOfMeet = s->meet().dbMeeting()->select("SELECT COUNT(DISTINCT upper(KlubAbk)) FROM schwimmer");
    EXPECT_EQ(out->clubs, clubsOfMeet->rows[0][0].toInt());
    EXPECT_EQ(out->persons, in->swimmersNew);
    // Every imported entry is exported either as an entry or as a result, never both, so the two
    // counts add up to the imported total.
    EXPECT_EQ(out->entries + out->results, in->entriesNew);

    QFile f(QString::fromStdString(out->path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    pugi::xml_document x;
    // The buffer is parsed with its exact length and as UTF-8, so malformed XML or bad encoding
    // fails here.
    ASSERT_TRUE(x.load_buffer(bytes.constData(), static_cast<std::size_t>(bytes.size()), pugi::parse_default,
                              pugi::encoding_utf8));
    std::set<std::string> names;
    collectNames(x, names);
    // Every element or attribute name that appears must be in the Lenex 3.0 list above.
    for (const auto& n : names)
        EXPECT_TRUE(kLenex3Names.count(n)) << n << " is not a Lenex 3.0 name";
    // One ATHLETE is expected per swimmer the import created.
    EXPECT_EQ(x.select_nodes("//ATHLETE").size(), static_cast<std::size_t>(in->swimmersNew));
    // o.zip is already false here. The same store is compared for both result kinds.
    expectSameAsTree(*s, o, m_tmp.path());
    o.kind = LenexExportKind::ResultsDatabase;
    expectSameAsTree(*s, o, m_tmp.path());
}

// Every kind that writes clubs, with and without a club mask, on the small meet with a relay and
// a result.
TEST_F(ExportFixture, StreamedFileEqualsTheWholeTree) {
    // Gives the first athlete a timed result so that the Results kinds contain one.
    exec("UPDATE meldung SET Zeit = 623400, Rang = 1 WHERE \"SW-ID\" = " + std::to_string(swId("Ast")) +
         " AND Nummer = 1");
    // The tree drops a value "0" as empty; the streamed rows must too.
    exec("UPDATE schwimmer SET LizNum = '0', Nation = '0' WHERE \"SW-ID\" = " + std::to_string(swId("Ast")));
    // The "GER" mask keeps only the club without the relay and the result, so the streamed writer
    // is also checked on a club with only entries.
    const struct {
        LenexExportKind kind;
        const char* mask;
    } cases[] = {{LenexExportKind::Entries, ""},
                 {LenexExportKind::Entries, "GER"},
                 {LenexExportKind::Results, ""},
                 {LenexExportKind::ResultsDatabase, ""}};
    for (const auto& c : cases) {
        // Failures are labelled with the kind as an integer and the mask.
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " " + c.mask);
        LenexExportOptions o;
        o.kind = c.kind;
        o.clubMask = c.mask;
        expectSameAsTree(*m_store, o, m_tmp.path());
    }
}

// The generator turns every character that is not a letter or digit into an underscore, because
// gtest parameter names may hold only those. For example, "a.lef" becomes "a_lef".
INSTANTIATE_TEST_SUITE_P(Lenex, CorpusExport,
                         ::testing::Values("erlangen_2025_results.lef", "halle_mdm_2025_results.lef",
                                           "innsbruck_2016_results.lef", "marienberg_iesc_2025_results.lef",
                                           "plovdiv_mladost_2021_results.lef", "dmsj_2025_frankfurt_results.lxf"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// Every result status in Lenex 3.0, one row each: out of competition, disqualified (all kinds),
// did not start (with and without excuse), did not finish.
TEST_F(ExportFixture, ResultStatusesInLenex3) {
    // The expected Lenex 3.0 status for each SortCode from 0 to 8. "" means no status attribute is
    // written.
    const struct {
        int sortCode;
        const char* status;
    } cases[] = {{0, ""},    {1, "EXH"}, {2, "DSQ"}, {3, "DNS"}, {4, "DNF"},
                 {5, "DSQ"}, {6, "DNS"}, {7, "DSQ"}, {8, "DSQ"}};
    const std::string ast = std::to_string(swId("Ast"));
    // Each case overwrites the same row of the first athlete in event 1 and rebuilds the tree from
    // scratch, so no case depends on the one before.
    for (const auto& c : cases) {
        exec("UPDATE meldung SET Zeit = 610000, Rang = 1, SortCode = " + std::to_string(c.sortCode) +
             " WHERE Nummer = 1 AND \"SW-ID\" = " + ast);
        auto root = tree(LenexExportKind::Results);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(lenex3Text(*root, 2026, "2026-12-31", 0).c_str()));
        // Looks only at the first athlete's result for event id 10.
        auto r = doc.select_node(("//ATHLETE[@lastname='Ast']//RESULT[@eventid='10']")).node();
        ASSERT_TRUE(r) << c.sortCode;
        EXPECT_STREQ(r.attribute("status").value(), c.status) << "status " << c.sortCode;
    }
}

// Each final's results carry the finals phase of the event and the final's own heat: the A, B
// and C finals are heats 1, 2 and 3 of event id number * 10 + 2.
TEST_F(ExportFixture, FinalResultsInLenex3CarryTheirEventAndHeat) {
    // Setting Finals = 3 on event 1 makes the round values 10, 20 and 30 stand for the A, B and C
    // finals.
    exec("UPDATE kategorie SET Finals = 3 WHERE \"RN-ID\" = (SELECT \"RN-ID\" FROM rennen WHERE Nummer = 1)");
    const struct {
        const char* swimmer;
        int round;
        const char* eventId;
        const char* heatId;
    } cases[] = {{"Ast", 10, "12", "1201"}, {"Berg", 20, "12", "1202"}, {"Cord", 30, "12", "1203"}};
    // Each INSERT copies one athlete's row of event 1 with RecType 99 into a final row: the round
    // goes into RecType, with heat 1, lane 4, a time and rank 1.
    for (const auto& c : cases)
        exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, Bahn, Zeit, SortCode, Rang, RiZeit, "
             "MReuegeld, IstVM) SELECT \"SW-ID\", Nummer, " +
             std::to_string(c.round) +
             ", KatCode, 1, 4, 600000, 0, 1, 0, 0, 0 FROM meldung WHERE Nummer = 1 AND "
             "RecType = 99 AND \"SW-ID\" = " +
             std::to_string(swId(c.swimmer)));
    auto root = tree(LenexExportKind::Results);
    ASSERT_TRUE(root);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(lenex3Text(*root, 2026, "2026-12-31", 0).c_str()));
    for (const auto& c : cases) {
        auto r =
            doc.select_node(("//ATHLETE[@lastname='" + std::string(c.swimmer) + "']//RESULT[@heatid]").c_str()).node();
        ASSERT_TRUE(r) << c.round;
        EXPECT_STREQ(r.attribute("eventid").value(), c.eventId) << "round " << c.round;
        EXPECT_STREQ(r.attribute("heatid").value(), c.heatId) << "round " << c.round;
    }
}

// A Lenex 3.0 file names this program as its maker, registered to the organiser; a meet that lacks
// what Lenex 3.0 requires is refused with the field named, and no file is written.
TEST_F(ExportFixture, Lenex3NamesItsMakerAndRefusesMissingRequiredFields) {
    // The organiser option must come out as the CONSTRUCTOR's registration attribute. The maker's
    // name, a non-empty version and a contact email must also be written.
    LenexExportOptions o;
    o.kind = LenexExportKind::Invitation;
    o.zip = false;
    o.organizer = "Schwimmclub Bern";
    // Does the same as setMeetName, but captures the fixture so it can use m_store directly.
    const auto setName = [this](const char* name) {
        store::MainData d = m_store->mainData();
        ASSERT_TRUE(d.set("edtBez", name).ok());
        ASSERT_TRUE(m_store->saveMainData(d).ok());
    };
    setName("Export Meet");
    const std::string path = (m_tmp.path() + "/inv.lef").toStdString();
    auto r = exportLenex(*m_store, o, path);
    ASSERT_TRUE(r.ok()) << r.error().text();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(r->path.c_str()));
    auto maker = doc.child("LENEX").child("CONSTRUCTOR");
    EXPECT_STREQ(maker.attribute("name").value(), "Wavelo Meet");
    EXPECT_STRNE(maker.attribute("version").value(), "");
    EXPECT_STREQ(maker.attribute("registration").value(), "Schwimmclub Bern");
    EXPECT_STRNE(maker.child("CONTACT").attribute("email").value(), "");
    EXPECT_STREQ(doc.select_node("//MEET").node().attribute("name").value(), "Export Meet");

    // An empty meet name must be refused. The message must name the field as "MEET: name".
    setName("");
    // The earlier file is removed first, so the existence check proves the refused export wrote
    // nothing.
    QFile::remove(QString::fromStdString(path));
    auto refused = exportLenex(*m_store, o, path);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("MEET: name"), std::string::npos) << refused.error().message;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

// The old dialect is written in the first ISO-8859 code page that holds its texts, labelled so, and
// in UTF-8 only when none holds them all; it reads back as written.
TEST(LenexDialectCodePage, TheFirstCodePageThatHoldsTheTexts) {
    // Each case gives a name in UTF-8, the encoding label the writer must choose, and the bytes
    // the name must appear as. The last case joins the second and fourth names, which no single
    // code page in this list holds together, so it stays in UTF-8 unchanged.
    const struct {
        const char* name;
        const char* label;
        const char* bytes; // the name as written
    } cases[] = {
        {"Z\xC3\xBCrich", "ISO-8859-1", "Z\xFCrich"},
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "ISO-8859-2",
         "\xA3\xF3"
         "d\xBC"},
        {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "ISO-8859-5", "\xBC\xDE\xE1\xDA\xD2\xD0"},
        {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "ISO-8859-7", "\xC1\xE8\xDE\xED\xE1"},
        {"\xC4\xB0stanbul", "ISO-8859-9", "\xDDstanbul"},
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA \xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
         "UTF-8",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA \xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"},
    };
    for (const auto& c : cases) {
        // A minimal tree: the LENEX root with one competition that has only a name.
        TLnxObject root(lnx::LENEX);
        root.addCollection(lnx::COMPETITIONS)->addItem()->setText(lnx::NAME, c.name);
        // documentText picks the code page from the texts and writes the matching encoding label.
        const std::string bytes = TLenex::documentText(root);
        EXPECT_NE(bytes.find(std::string("encoding=\"") + c.label + "\""), std::string::npos) << c.label;
        EXPECT_NE(bytes.find(c.bytes), std::string::npos) << c.label;
        TLenex back;
        // Loading must decode the label it wrote, so the name reads back equal to the UTF-8 input.
        ASSERT_TRUE(back.loadFromBytes(bytes, "x.lef")) << c.label;
        ASSERT_FALSE(back.competitions().empty());
        EXPECT_EQ(back.competitions()[0]->text(lnx::NAME), c.name) << c.label;
    }
}

// A results file of the dialect read back into an empty meet: the same times, statuses, places,
// splits and relay legs. The dialect's RESULT carries no heat or lane (only a remaining ENTRY does),
// so a swum row comes back unseeded while an unswum seeded one keeps its heat and lane in the file.
TEST_F(ExportFixture, DialectResultsRoundTripWithSplitsAndLegs) {
    const auto ast = swId("Ast"), berg = swId("Berg"), cord = swId("Cord"), relay = swId("Staffel 3");
    const std::string a = std::to_string(ast), b = std::to_string(berg);
    // Seeds heat 1 for three rows with distinct lanes. The third athlete's row, in lane 5, gets no
    // time, so it stays an unswum seeded entry.
    exec("UPDATE meldung SET Zeit = 610000, Rang = 1, SortCode = 0, Lauf = 1, Bahn = 4 WHERE Nummer = 1 AND "
         "\"SW-ID\" = " +
         a);
    exec("UPDATE meldung SET Zeit = 640000, SortCode = 2, Lauf = 1, Bahn = 3 WHERE Nummer = 1 AND \"SW-ID\" = " + b);
    exec("UPDATE meldung SET Lauf = 1, Bahn = 5 WHERE Nummer = 1 AND \"SW-ID\" = " + std::to_string(cord));
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Split01, Split02) VALUES (" + a +
         ", 1, 99, 0, 295000, 610000)");
    exec("UPDATE meldung SET Zeit = 1205000, Rang = 1, SortCode = 0, Lauf = 1, Bahn = 4 WHERE Nummer = 2");
    // The relay's result row names two swimmers as its first two legs, stores splits 1 and 4, and
    // a value for the first leg change that the fingerprint compares as text.
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, SwID01, SwID02, Split01, Split04, Abloes01) "
         "VALUES (" +
         std::to_string(relay) + ", 2, 99, 0, " + a + ", " + b + ", 301000, 1205000, '+012')");

    // Only rows with a time are included, and legs are joined by swimmer name, because SW-IDs
    // differ between the two stores.
    auto fingerprint = [](store::MeetStore& s) {
        auto r = s.meet().dbMeeting()->select(
            "SELECT s.Name, m.Nummer, m.Zeit, m.SortCode, IFNULL(m.Rang, 0), IFNULL(r.Split01, 0), "
            "IFNULL(r.Split02, 0), IFNULL(r.Split04, 0), IFNULL(l1.Name, ''), IFNULL(l2.Name, ''), "
            "IFNULL(r.Abloes01, '') FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" LEFT JOIN "
            "resultate r ON r.\"SW-ID\" = m.\"SW-ID\" AND r.Nummer = m.Nummer LEFT JOIN schwimmer l1 ON "
            "l1.\"SW-ID\" = r.SwID01 LEFT JOIN schwimmer l2 ON l2.\"SW-ID\" = r.SwID02 WHERE m.Zeit > 0 ORDER BY 1, 2");
        std::vector<std::string> out;
        for (const auto& row : r->rows) {
            std::string line;
            for (const auto& v : row)
                line += v.toText() + "|";
            out.push_back(line);
        }
        return out;
    };
    const auto expected = fingerprint(*m_store);
    // Three rows are expected: the two swum rows in event 1 and the relay in event 2.
    ASSERT_EQ(expected.size(), 3u);

    LenexExportOptions o;
    o.kind = LenexExportKind::Results;
    o.dialect = LenexDialect::Old;
    // The contact name is set because the old dialect refuses to export without one.
    o.contact.name = "Organiser";
    LenexExportReport report;
    auto root = buildLenexTree(*m_store, o, report);
    ASSERT_TRUE(root.ok()) << root.error().text();
    // Gathers every RESULT and ENTRY of both persons and relays across all clubs.
    std::vector<TLnxObject*> results, entries;
    for (auto* club : clubs(root->get()))
        for (auto kind : {lnx::PERSONS, lnx::RELAYS})
            if (auto* who = club->findCollection(kind))
                for (std::size_t i = 0; i < who->count(); ++i) {
                    if (auto* rs = who->item(i)->findCollection(lnx::RESULTS))
                        for (std::size_t k = 0; k < rs->count(); ++k)
                            results.push_back(rs->item(k));
                    if (auto* es = who->item(i)->findCollection(lnx::ENTRIES))
                        for (std::size_t k = 0; k < es->count(); ++k)
                            entries.push_back(es->item(k));
                }
    ASSERT_EQ(results.size(), 3u);
    for (auto* r : results) {
        // In this dialect a RESULT carries neither heat nor lane, so both read as 0.
        EXPECT_EQ(r->integer(lnx::HEAT), 0);
        EXPECT_EQ(r->integer(lnx::LANE), 0);
    }
    // The unswum seeded row must survive as an entry that keeps heat 1 and lane 5.
    bool seededEntry = false;
    for (auto* e : entries)
        seededEntry = seededEntry || (e->integer(lnx::HEAT) == 1 && e->integer(lnx::LANE) == 5);
    EXPECT_TRUE(seededEntry);

    const std::string path = (m_tmp.path() + "/dialect-results.lxf").toStdString();
    auto written = exportLenex(*m_store, o, path);
    ASSERT_TRUE(written.ok()) << written.error().text();
    TLenex doc;
    ASSERT_TRUE(doc.loadFromFile(written->path)) << ::testing::PrintToString(doc.errors());
    doc.selectCompetition(0);
    auto target = openStore("back");
    // keepResults is added to the usual options so the import stores times, statuses, places and
    // splits instead of only entries.
    LenexImportOptions io;
    io.createEvents = true;
    io.assignMissingCodes = true;
    io.keepResults = true;
    auto imported = LenexImport(*target).run(doc, io);
    ASSERT_TRUE(imported.ok()) << imported.error().text();
    // All three swum rows come back as results.
    EXPECT_EQ(imported->results, 3);
    EXPECT_EQ(fingerprint(*target), expected);
}
