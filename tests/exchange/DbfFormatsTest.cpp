// dBase tables and the two federation formats built on them: tables written here and read by a
// second reader (python3-dbfread), damaged tables refused with file and record, KNZB entry tables
// read into a meet (numbering, checks, legs) and written in both layouts, Aquabec entry tables read
// and result tables written (status letters, splits, the better time kept).

#include "SmallMeetFixture.h"

#include "core/values/SwimCodes.h"
#include "exchange/Aquabec.h"
#include "exchange/Dbf.h"
#include "exchange/Knzb.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <fstream>
#include <sstream>

using namespace wavelo;
using namespace wavelo::exchange;

namespace {

// Reads the whole file as raw bytes so tests can patch single header or record bytes; a missing
// file gives an empty string rather than an error.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives the stored integer of a swim time as decimal text, the form in which the SQL rows below
// print times and in which UPDATE statements take them.
std::string t(int m, int s, int tenths, int hundredths) {
    return std::to_string(core::makeTime(m, s, tenths, hundredths));
}

// Writes the bytes in binary and truncates, so a damaged copy replaces any earlier file of that
// name exactly.
void spill(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// What the independent reader sees: version, encoding, fields and one line per live record; empty
// with `skip` set when dbfread is not installed.
struct SecondReader {
    // One line per output line of dbf_rows.py: the first three carry version, encoding and field
    // list, then one tab-separated line per live record.
    std::vector<std::string> lines;
    // Non-empty only when the second reader could not run; callers skip their checks on it instead
    // of failing.
    std::string skip;
};

// Runs the Python helper on one table and collects its output; the test fails only when the helper
// ran and exited with a code other than 0 or 3.
SecondReader readWithDbfread(const std::string& path) {
    SecondReader r;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(WAVELO_SOURCE_DIR "/tests/exchange/dbf_rows.py"), QString::fromStdString(path)});
    // A crash, or no exit within 30 seconds, counts as "no interpreter" and is reported as a skip.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
        r.skip = "/usr/bin/python3 did not run (python3-dbfread, from ./dev's packages, reads the tables)";
        return r;
    }
    // Exit code 3 is what dbf_rows.py uses to say that dbfread is missing.
    if (p.exitCode() == 3) {
        r.skip = "python3-dbfread is not installed (./dev installs it); the second reader's check is skipped";
        return r;
    }
    // Any other non-zero exit fails the test and prints the helper's stderr.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::istringstream in(p.readAllStandardOutput().toStdString());
    for (std::string l; std::getline(in, l);)
        r.lines.push_back(l);
    return r;
}

// Builds the three-row table shared by the dBase tests. The widths of DAY and OK are given as 0,
// yet dbfread later reports D,8 and L,1, so the writer supplies the fixed widths of those types.
DbfRows sampleTable() {
    DbfRows t(dbfFieldList("NAME,C,12;NUM,N,4;DAY,D,0;OK,L,0"));
    // Each set() fills the row most recently added.
    t.addRow();
    t.set("NAME", "Zoë Ærø");
    t.set("NUM", "12");
    t.set("DAY", "20260314");
    t.set("OK", "T");
    // Only NAME is set here, so the empty NUM, DAY and OK of this row test how blank values read
    // back.
    t.addRow();
    t.set("NAME", "Bob");
    t.addRow();
    t.set("NAME", "Łukasz"); // no place in Windows-1252
    t.set("NUM", "9999");
    t.set("OK", "F");
    return t;
}

} // namespace

// ---- the dBase layer ----

class DbfTest : public ::testing::Test {
protected:
    // With no temporary directory, every path() below would be meaningless, so the test stops
    // here.
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }
    std::string path(const char* name) const { return (m_tmp.path() + "/" + name).toStdString(); }
    QTemporaryDir m_tmp;
};

TEST_F(DbfTest, WrittenTableReadsTheSameHereAndInASecondReader) {
    DbfWriteReport w;
    // The report is filled in while the file is written: the number of records and the values that
    // had to be replaced to fit the code page.
    ASSERT_TRUE(writeDbfFile(path("t.dbf"), sampleTable(), &w).ok());
    EXPECT_EQ(w.records, 3);
    // Exactly one replacement is expected, the "Ł" of the third row; "Zoë Ærø" fits Windows-1252
    // unchanged.
    ASSERT_EQ(w.replaced.size(), 1u);
    // Nothing but the table is left in the directory.
    EXPECT_EQ(QDir(m_tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("t.dbf")});

    auto t = DbfTable::readFile(path("t.dbf"));
    ASSERT_TRUE(t.ok()) << t.error().text();
    // Version 3 is the plain dBase III layout without a memo file.
    EXPECT_EQ(t->version(), 3);
    EXPECT_EQ(t->codePage(), "WINDOWS-1252");
    ASSERT_EQ(t->size(), 3u);
    // The lowercase "name" still finds the field NAME, so field lookup ignores case.
    EXPECT_EQ(t->text(0, "name"), "Zoë Ærø");
    EXPECT_EQ(t->text(0, "NUM"), "12");
    EXPECT_EQ(t->date(0, "DAY"), QDate(2026, 3, 14));
    EXPECT_EQ(t->text(0, "OK"), "T");
    // An unset numeric field reads back as empty text, not as "0".
    EXPECT_EQ(t->text(1, "NUM"), "");
    // An unset date gives an invalid QDate, not a default date.
    EXPECT_FALSE(t->date(1, "DAY").isValid());
    // The character with no place in the code page is written as "?", and it reads back that way
    // here and in dbfread.
    EXPECT_EQ(t->text(2, "NAME"), "?ukasz");

    auto second = readWithDbfread(path("t.dbf"));
    if (!second.skip.empty())
        GTEST_SKIP() << second.skip;
    // Both readers must agree byte for byte on encoding, widths and values; empty fields show up
    // as empty cells between the tabs.
    EXPECT_EQ(second.lines,
              (std::vector<std::string>{"version=03", "encoding=cp1252", "fields=NAME,C,12;NUM,N,4;DAY,D,8;OK,L,1",
                                        "Zoë Ærø\t12\t20260314\tT", "Bob\t\t\t", "?ukasz\t9999\t\tF"}));
}

TEST_F(DbfTest, DeletedRecordsAreLeftOutAndCodePagesComeFromTheHeader) {
    ASSERT_TRUE(writeDbfFile(path("t.dbf"), sampleTable()).ok());
    std::string bytes = slurp(path("t.dbf"));
    // The dBase header stores its own length little-endian in bytes 8 and 9, and the records begin
    // right after it.
    const unsigned head = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    // Bytes 10 and 11 hold the record length, which includes the one-byte deletion flag at the
    // start of each record.
    const unsigned rec = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
    // Record 0 starts at head, so head + rec is the deletion flag of the second record; "*" marks
    // it as deleted.
    bytes[head + rec] = '*'; // Bob
    auto t = DbfTable::readBytes(bytes, "t.dbf");
    ASSERT_TRUE(t.ok()) << t.error().text();
    // The deleted record is dropped from the rows but counted separately.
    ASSERT_EQ(t->size(), 2u);
    EXPECT_EQ(t->deletedRecords(), 1);
    // Record numbers count from 1 over all records in the file, deleted ones included: the second
    // live row is file record 3.
    EXPECT_EQ(t->recordNumber(1), 3);

    // The language driver byte names the code page: 0x02 is code page 850, where 0x89 is "ë".
    std::string oem = bytes;
    oem[29] = '\x02';
    // head + 1 is the first byte of NAME in the first record, just past its deletion flag.
    oem[head + 1] = '\x89';
    auto o = DbfTable::readBytes(oem, "oem.dbf");
    ASSERT_TRUE(o.ok()) << o.error().text();
    // Two bytes are compared because "ë" takes two bytes in UTF-8.
    EXPECT_EQ(o->text(0, "NAME").substr(0, 2), "ë");
    // A language driver of 0 falls back to Windows-1252, the same code page the writer declared
    // above.
    EXPECT_EQ(dbfCodePage(0), "WINDOWS-1252");
    EXPECT_EQ(dbfCodePage(0xC8), "WINDOWS-1250");
}

TEST_F(DbfTest, DamagedTablesAreRefusedWithFileAndRecord) {
    ASSERT_TRUE(writeDbfFile(path("t.dbf"), sampleTable()).ok());
    const std::string good = slurp(path("t.dbf"));
    // Record positions are measured from the header length, as in the test above.
    const std::size_t head = static_cast<unsigned char>(good[8]) | static_cast<unsigned char>(good[9]) << 8;
    // Copies the good table and changes one byte, so each case differs from a readable file in one
    // place only.
    auto with = [&](std::size_t at, char c) {
        std::string b = good;
        b[at] = c;
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"cut in the last record", good.substr(0, good.size() - 10), "truncated"},
        {"cut in the header", good.substr(0, 20), "too short"},
        {"count above the records", with(4, 4), "truncated"},
        {"count below the records", with(4, 2), "disagrees with the file size"},
        {"record length off", with(10, static_cast<char>(good[10] + 1)), "truncated"},
        {"memo field", with(32 + 11, 'M'), "memo field"},
        {"unknown field type", with(32 + 32 + 11, 'X'), "field 2 (NUM) has the field type \"X\""},
        {"undefined byte", with(head + 1 + 1, '\x81'), "record 1: field NAME holds bytes"},
        {"not dBase", with(0, '\x30'), "version byte 0x30"},
        {"unknown language driver", with(29, '\x68'), "language driver 0x68"},
    };
    // Every message must name both the file given to readBytes and the specific fault, so a user
    // can find the bad table and record.
    for (const auto& c : cases) {
        auto t = DbfTable::readBytes(c.bytes, "club.dbf");
        ASSERT_FALSE(t.ok()) << c.what;
        EXPECT_NE(t.error().text().find("club.dbf"), std::string::npos) << c.what << ": " << t.error().text();
        EXPECT_NE(t.error().text().find(c.message), std::string::npos) << c.what << ": " << t.error().text();
    }
}

// ---- KNZB ----

TEST(KnzbValues, TimesAndStartNumbers) {
    struct Case {
        const char* text;
        core::SwimTime time;
    } reads[] = {{"0.34.56", core::makeTime(0, 34, 5, 6)},
                 {"1.02.34", core::makeTime(1, 2, 3, 4)},
                 {"12.03.40", core::makeTime(12, 3, 4, 0)},
                 {"0.", 0},
                 {"", 0},
                 {" 0.00.00", 0}};
    // Times are minutes, seconds and hundredths separated by dots; "0.", an empty text and zeros
    // all read as 0.
    for (const auto& c : reads)
        EXPECT_EQ(knzbTime(c.text), c.time) << c.text;
    struct Out {
        core::SwimTime time;
        bool relay;
        const char* text;
    } writes[] = {{core::makeTime(0, 34, 5, 6), false, "0.34.56"},
                  {core::makeTime(1, 2, 3, 4), false, "1.02.34"},
                  {core::makeTime(0, 23, 4, 0, true), false, "0.23.4"},
                  {0, false, "0."},
                  {core::kMaxTime, false, "0."},
                  {0, true, ""},
                  {core::makeTime(2, 5, 1, 0), true, "2.05.10"},
                  {core::makeTime(0, 55, 1, 2), true, "0.55.12"}};
    for (const auto& c : writes) {
        EXPECT_EQ(knzbTimeText(c.time, c.relay), c.text);
        // Only real times that carry hundredths are expected to read back unchanged, since "0.",
        // empty text and one-decimal text lose information.
        if (c.time > 0 && c.time < core::kMaxTime && !core::missingHundredths(c.time)) {
            EXPECT_EQ(knzbTime(c.text), c.time) << c.text << " reads back";
        }
    }
    // The first two digits of the start number are the year: numbers up to the reference year's 26
    // go to the 2000s, higher ones to the 1900s.
    EXPECT_EQ(knzbBirthYear("8500000", 2026), 1985);
    EXPECT_EQ(knzbBirthYear("0512345", 2026), 2005);
    EXPECT_EQ(knzbBirthYear("2600000", 2026), 2026);
    EXPECT_EQ(knzbBirthYear("2700000", 2026), 1927);
    // A start number that does not begin with digits gives 0.
    EXPECT_EQ(knzbBirthYear("A500000", 2026), 0);
}

namespace {

// Men's 100 free (1), women's 100 free (2), a 4 x 50 free relay (12, mixed) and a men's relay (14).
const char* const kKnzbMeet = R"(<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0">
  <MEETS>
    <MEET name="Dbf" city="Adorf" course="SCM" nation="NED">
      <AGEDATE value="2026-12-31" type="YEAR" />
      <SESSIONS>
        <SESSION number="1" date="2026-12-13" daytime="09:00">
          <EVENTS>
            <EVENT eventid="1" number="1" gender="M" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="2" number="2" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="3" number="3" gender="F" round="TIM"><SWIMSTYLE distance="200" stroke="BACK" relaycount="1" /></EVENT>
            <EVENT eventid="4" number="4" gender="F" round="TIM"><SWIMSTYLE distance="50" stroke="BREAST" relaycount="1" /></EVENT>
            <EVENT eventid="12" number="12" gender="X" round="TIM"><SWIMSTYLE distance="50" stroke="FREE" relaycount="4" /></EVENT>
            <EVENT eventid="14" number="14" gender="M" round="TIM"><SWIMSTYLE distance="50" stroke="MEDLEY" relaycount="4" /></EVENT>
          </EVENTS>
        </SESSION>
      </SESSIONS>
      <CLUBS>
        <CLUB name="Zwemclub Aquarius" code="ZCA" nation="NED">
          <ATHLETES>
            <ATHLETE athleteid="1" lastname="Bakker" firstname="Piet" gender="M" birthdate="1990-01-01" license="9012345">
              <ENTRIES><ENTRY eventid="1" entrytime="00:00:58.10" /></ENTRIES>
            </ATHLETE>
          </ATHLETES>
        </CLUB>
      </CLUBS>
    </MEET>
  </MEETS>
</LENEX>
)";

// One row of the individual entries table, given in the text form the DBF stores.
struct KnzbRow {
    std::string naam, start, mj;
    int prognr;
    std::string intijd;
};

} // namespace

class KnzbTest : public testsupport::SmallMeetFixture {
protected:
    // The meet date is set because the import derives ages and years from it; m_dir is the
    // directory the import scans.
    void SetUp() override {
        makeMeet(kKnzbMeet, "Dbf");
        setMain("edtDatum", "2026-12-13");
        m_dir = out("disk");
        QDir().mkpath(QString::fromStdString(m_dir));
    }
    void writeIndividual(const std::vector<KnzbRow>& rows, bool oldFormat = false) {
        // The two layouts differ in field list and in the name of the start-number field.
        DbfRows t(dbfFieldList(oldFormat ? kKnzbIndividualOld : kKnzbIndividualNew));
        for (const auto& r : rows) {
            t.addRow();
            t.set("VERENIG", "ZC Aquarius");
            t.set("NAAM", r.naam);
            t.set(oldFormat ? "STARTNR" : "STARTNO", r.start);
            t.set("MJ", r.mj);
            t.set("PROGNR", std::to_string(r.prognr));
            t.set("INTIJD", r.intijd);
        }
        // persZCA.dbf is the file name the export test below expects for club ZCA, so the import
        // finds the same table it would write.
        ASSERT_TRUE(writeDbfFile(m_dir + "/persZCA.dbf", t).ok());
    }
    // Runs a query on the meet database and flattens each row into "a|b|c", with SQL NULL printed
    // as "null"; a failed query fails the test and returns no rows.
    std::vector<std::string> rows(const std::string& sql) {
        auto r = m_store->meet().dbMeeting()->select(sql);
        EXPECT_TRUE(r.ok()) << sql;
        std::vector<std::string> out;
        if (r.ok())
            for (const auto& row : r->rows) {
                std::string line;
                for (const auto& v : row)
                    line += (line.empty() ? "" : "|") + (v.isNull() ? std::string("null") : v.toText());
                out.push_back(line);
            }
        return out;
    }
    std::string m_dir;
};

TEST_F(KnzbTest, IndividualAndRelayEntriesGoToTheirEventsOrToTheList) {
    // The second and third rows test matching: a swimmer is the same only when both name and start
    // number agree.
    writeIndividual({
        {"Jan de Vries", "8500000", "j", 1, "0.34.56"},
        {"Jan de Vries", "8500000", "J", 12, "1.02.34"}, // a relay event: M245
        {"Jan de Vries", "0500000", "j", 1, "0."},       // same name, other start number: another swimmer
        {"Anna Smit", "9900000", "m", 1, "1.10.00"},     // a women's swimmer in a men's event: M229
        {"Anna Smit", "9900000", "m", 2, "1.09.50"},
        {"Anna Smit", "9900000", "m", 77, "1.09.50"}, // no such event: M230
    });
    // The relay table uses the new layout; the legs are set below in pairs of NAAMn and STRNRn.
    DbfRows rel(dbfFieldList(knzbRelayFields(false)));
    // Adds one relay row; the legs are numbered from 1 in the order given.
    auto relay = [&](int prognr, const std::string& time, std::vector<std::pair<std::string, std::string>> legs) {
        rel.addRow();
        rel.set("VERENIG", "ZC Aquarius");
        rel.set("PROGNR", std::to_string(prognr));
        rel.set("ESTINT", time);
        rel.set("STRVOL", "12345");
        for (std::size_t n = 0; n < legs.size(); ++n) {
            rel.set("NAAM" + std::to_string(n + 1), legs[n].first);
            rel.set("STRNR" + std::to_string(n + 1), legs[n].second);
        }
    };
    // Three relays of event 12: the first leg's licence is a man's, so the first two are men's teams.
    relay(12, "2.05.10", {{"Piet Bakker", "9012345"}, {"Jan de Vries", "8500000"}});
    relay(12, "2.06.00", {{"Piet Bakker", "9012345"}});
    // A relay with neither time nor legs is still entered, as the third team with no time below.
    relay(12, "", {});
    relay(1, "2.00.00", {{"Piet Bakker", "9012345"}}); // an individual event: M244, legs not taken
    ASSERT_TRUE(writeDbfFile(m_dir + "/esZCA.dbf", rel).ok());

    auto disk = KnzbDisk::open(m_dir);
    ASSERT_TRUE(disk.ok()) << disk.error().text();
    // The disk reports which start-number field it found, so the layout is told apart by the field
    // list.
    EXPECT_EQ(disk->startField, "STARTNO");
    // The info text is a message id followed by the tables found.
    EXPECT_EQ(disk->infoText(), "M243persZCA.dbf, esZCA.dbf");
    // The empty braces give no further options.
    auto r = importKnzbDirectory(*m_store, m_dir, "ZCA", {});
    ASSERT_TRUE(r.ok()) << r.error().text();

    EXPECT_EQ(rows("SELECT s.Name, s.Vorname, s.Geschlecht, substr(s.Birthdate, 1, 10), s.LizNum, m.Nummer, "
                   "m.RiZeit FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" WHERE s.IstStaffel = 0 "
                   "AND s.Name <> 'Bakker' ORDER BY 1, 2, 4, 6"),
              (std::vector<std::string>{"De Vries|Jan|0|1985-01-01|8500000|1|" + t(0, 34, 5, 6),
                                        "De Vries|Jan|0|2005-01-01|0500000|1|35999090",
                                        "Smit|Anna|1|1999-01-01|9900000|2|" + t(1, 9, 5, 0)}));
    // Each relay takes the club name, with " 2" and " 3" added for later teams; leg 1 and leg 2
    // are checked against the swimmers by ID, and a team without legs has no resultate row.
    EXPECT_EQ(rows("SELECT s.Name, s.Geschlecht, substr(s.Birthdate, 1, 4), m.Nummer, m.RiZeit, r.SwID01 = (SELECT "
                   "\"SW-ID\" FROM schwimmer WHERE Name = 'Bakker'), r.SwID02 = (SELECT \"SW-ID\" FROM schwimmer "
                   "WHERE Name = 'De Vries' AND LizNum = '8500000') FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = "
                   "m.\"SW-ID\" LEFT JOIN resultate r ON r.\"SW-ID\" = m.\"SW-ID\" AND r.Nummer = m.Nummer WHERE "
                   "s.IstStaffel = 1 ORDER BY 1"),
              (std::vector<std::string>{"ZC Aquarius|0|1927|12|" + t(2, 5, 1, 0) + "|1|1",
                                        "ZC Aquarius 2|0|1927|12|" + t(2, 6, 0, 0) + "|1|null",
                                        "ZC Aquarius 3|1|1927|12|35999090|null|null"}));
    // Each refused entry is logged as name, birth year, message id with event number, and time in
    // colon form.
    const std::vector<std::string> invalid = {
        "De Vries Jan\t1985\tM245 (12)\t1:02.34", "Smit Anna\t1999\tM229 (1)\t1:10.00",
        "Smit Anna\t1999\tM230 (77)\t1:09.50", "ZC Aquarius\t1927\tM244 (1)\t2:00.00"};
    EXPECT_EQ(std::vector<std::string>(r->log.begin(), r->log.begin() + 4), invalid);
    EXPECT_EQ(r->skippedEntries, 4);

    // Read again: everything exists already.
    auto again = importKnzbDirectory(*m_store, m_dir, "ZCA", {});
    ASSERT_TRUE(again.ok());
    // A second import must create nothing, so swimmers, relays and entries are all matched against
    // what exists.
    EXPECT_EQ(again->swimmersNew + again->relaysNew + again->entriesNew, 0);
}

TEST_F(KnzbTest, DirectoriesWithoutATableOrWithADamagedOneImportNothing) {
    const auto before = rows("SELECT COUNT(*) FROM schwimmer");
    // An empty directory gives M119, and an empty club code M138.
    EXPECT_EQ(importKnzbDirectory(*m_store, m_dir, "ZCA", {}).error().textId, "M119");
    EXPECT_EQ(importKnzbDirectory(*m_store, m_dir, "", {}).error().textId, "M138");
    // A table of other fields is no disk; the reason names it.
    DbfRows other(dbfFieldList("NAME,C,10"));
    other.addRow();
    ASSERT_TRUE(writeDbfFile(m_dir + "/other.dbf", other).ok());
    auto none = importKnzbDirectory(*m_store, m_dir, "ZCA", {});
    ASSERT_FALSE(none.ok());
    // A table without the expected fields does not count as a disk, and the refusal names that
    // file.
    EXPECT_NE(none.error().message.find("other.dbf: not a KNZB entries table"), std::string::npos);
    // A good individual table with a damaged neighbour: refused whole, naming the file and record.
    writeIndividual({{"Jan de Vries", "8500000", "j", 1, "0.34.56"}, {"Kees Jansen", "8600000", "j", 1, "0.40.00"}});
    std::string bad = slurp(m_dir + "/persZCA.dbf");
    // Three bytes from the end falls inside the last field of the last record, which is record 2.
    bad[bad.size() - 3] = '\x90';
    spill(m_dir + "/copy.dbf", bad);
    auto r = importKnzbDirectory(*m_store, m_dir, "ZCA", {});
    ASSERT_FALSE(r.ok());
    // One bad table refuses the whole directory, so nothing is imported, even from the good
    // persZCA.dbf.
    EXPECT_EQ(r.error().textId, "M119");
    EXPECT_NE(r.error().message.find("copy.dbf, record 2: field DEPOTNO"), std::string::npos) << r.error().message;
    // The row count is unchanged, so no part of the good table was written before the refusal.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM schwimmer"), before);
}

TEST_F(KnzbTest, OldLayoutIsReadToo) {
    writeIndividual({{"Jan de Vries", "8500000", "j", 1, "0.34.56"}}, true);
    auto disk = KnzbDisk::open(m_dir);
    ASSERT_TRUE(disk.ok());
    EXPECT_EQ(disk->startField, "STARTNR");
    auto r = importKnzbDirectory(*m_store, m_dir, "ZCA", {});
    ASSERT_TRUE(r.ok()) << r.error().text();
    // The old-layout table imports just like the new one, giving one new entry.
    EXPECT_EQ(r->entriesNew, 1);
}

TEST_F(KnzbTest, ExportWritesBothLayoutsThatReadBack) {
    // A long club name: the short one goes into VERENIG.
    ASSERT_TRUE(m_store->base()
                    .dbStamm()
                    ->exec("UPDATE klub SET Name60 = 'Zwem- en Polovereniging Aquarius', Name30 = 'ZPV Aquarius 1921', "
                           "Region = 'R3' WHERE KlubAbk = 'ZCA'")
                    .ok());
    // Every entry gets an entry time of 0:58.10, so the exported INTIJD can be checked.
    exec("UPDATE meldung SET RiZeit = " + std::to_string(core::makeTime(0, 58, 1, 0)));
    for (bool old : {false, true}) {
        KnzbExportOptions o;
        // The club code is given in lowercase and still finds ZCA, and the file is named in
        // uppercase.
        o.clubCode = "zca";
        o.oldFormat = old;
        // clear is set so that the second pass, in the other layout, can write into the same
        // directory.
        o.clear = true;
        auto r = exportKnzb(*m_store, o, out("export"));
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(QFileInfo(QString::fromStdString(r->individualFile)).fileName(), QStringLiteral("persZCA.dbf"));
        auto t = DbfTable::readFile(r->individualFile);
        ASSERT_TRUE(t.ok());
        const auto& f = t->fields();
        // The first field, VERENIG, is one character wider in the new layout.
        EXPECT_EQ(f[0].width, old ? 23 : 24);
        EXPECT_EQ(f[2].name, old ? "STARTNR" : "STARTNO");
        const int datum = t->fieldIndex("DATUM");
        // DATUM is a dBase date in the new layout and a 10-character text in the old one.
        EXPECT_EQ(f[static_cast<std::size_t>(datum)].type, old ? 'C' : 'D');
        EXPECT_EQ(f[static_cast<std::size_t>(datum)].width, old ? 10 : 8);
        ASSERT_EQ(t->size(), 1u);
        // The club's 30-character name is written, since its 60-character name does not fit
        // VERENIG.
        EXPECT_EQ(t->text(0, "VERENIG"), "ZPV Aquarius 1921");
        EXPECT_EQ(t->text(0, "NAAM"), "Piet Bakker");
        EXPECT_EQ(t->text(0, old ? "STARTNR" : "STARTNO"), "9012345");
        // The time uses the KNZB dot form, the reverse of knzbTime.
        EXPECT_EQ(t->text(0, "INTIJD"), "0.58.10");
        EXPECT_EQ(t->text(0, "MJ"), "j");

        auto second = readWithDbfread(r->individualFile);
        // Without dbfread, only the second reader's check is skipped; the first reader's checks
        // above still ran.
        if (!second.skip.empty())
            continue;
        // Three lines of header data and one record.
        ASSERT_EQ(second.lines.size(), 4u);
        EXPECT_EQ(second.lines[3],
                  old ? "ZPV Aquarius 1921\tPiet Bakker\t9012345\t1\t\t0.58.10\t\t\t\t\tj\t\t"
                      : "ZPV Aquarius 1921\tPiet Bakker\t9012345\tj\t1\t\t\t\t0.58.10\t\t\t\t\tPiet\t\tBakker\t\t\t");
    }
    KnzbExportOptions o;
    o.clubCode = "NOPE";
    // An unknown club fails with M138 and does not create the output directory.
    EXPECT_EQ(exportKnzb(*m_store, o, out("none")).error().textId, "M138");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out("none"))));
}

// ---- Aquabec ----

TEST(AquabecValues, ResultFieldsCellsAndMembers) {
    using core::makeTime;
    struct Case {
        core::SwimTime time;
        int status;
        std::vector<core::SwimTime> splits;
        int width;
        const char* text;
    } cases[] = {
        {makeTime(2, 10, 4, 5),
         2,
         {makeTime(0, 30, 1, 0), makeTime(1, 4, 2, 0), makeTime(1, 38, 0, 0)},
         35,
         "Q2:10.45   :30.10  1:04.20  1:38.00"},
        {makeTime(12, 3, 4, 0), 0, {}, 9, "12:03.40"},
        {makeTime(0, 34, 5, 6), 0, {}, 9, "  :34.56"},
        {makeTime(0, 59, 8, 0), 1, {}, 9, "E :59.80"},
        {makeTime(1, 0, 0, 0), 4, {makeTime(0, 29, 0, 0)}, 17, "A1:00.00   :29.00"},
        {0, 0, {}, 9, "  :  ."},
        // A relay: the first leg's split, then two empty cells.
        {makeTime(2, 0, 0, 0), 0, {makeTime(0, 29, 0, 0), 0, 0}, 35, " 2:00.00   :29.00   :  .     :  ."},
        // Cut to the field.
        {makeTime(1, 5, 0, 0), 0, {makeTime(0, 30, 0, 0)}, 9, " 1:05.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aquabecResultField(c.time, c.status, c.splits, c.width), c.text);

    struct Read {
        const char* field;
        core::SwimTime time;
    } reads[] = {{"N9", core::kMaxTime},
                 {"n9      x", core::kMaxTime},
                 {"Q2:10.45   :30.10", makeTime(2, 10, 4, 5)},
                 {" 1:05.23", makeTime(1, 5, 2, 3)},
                 {"  :34.56", makeTime(0, 34, 5, 6)},
                 {"", 0}};
    for (const auto& r : reads)
        EXPECT_EQ(aquabecTime(r.field), r.time) << r.field;

    // Each member becomes 18 characters: the name in uppercase, padded, then the number; the four
    // slots that are not filled are "." padded.
    EXPECT_EQ(aquabecMembers({{"a.Tremblay", 12}, {"B.Roy", 13}}),
              "A.TREMBLAY     12 B.ROY          13 .                 .                 ");
    // The member text is always four slots of 18 characters, 72 in all, even with no members.
    EXPECT_EQ(aquabecMembers({}).size(), 72u);
}

namespace {

// Women's 100 free, 12 and under (1) and 13 and over (2); men's 100 free (3); mixed 4 x 50 free (4).
const char* const kQuebecMeet = R"(<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0">
  <MEETS>
    <MEET name="Coupe" city="Laval" course="SCM" nation="CAN">
      <AGEDATE value="2026-12-13" type="DATE" />
      <SESSIONS>
        <SESSION number="1" date="2026-12-13" daytime="09:00">
          <EVENTS>
            <EVENT eventid="1" number="1" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="2" number="2" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="3" number="3" gender="M" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="4" number="4" gender="X" round="TIM"><SWIMSTYLE distance="50" stroke="FREE" relaycount="4" /></EVENT>
            <EVENT eventid="5" number="5" gender="M" round="TIM"><SWIMSTYLE distance="200" stroke="BACK" relaycount="1" /></EVENT>
          </EVENTS>
        </SESSION>
      </SESSIONS>
      <CLUBS>
        <CLUB name="Club de Laval" code="CNL" nation="CAN">
          <ATHLETES>
            <ATHLETE athleteid="1" lastname="Roy" firstname="Luc" gender="M" birthdate="2010-01-01">
              <ENTRIES><ENTRY eventid="3" /><ENTRY eventid="5" /></ENTRIES>
            </ATHLETE>
          </ATHLETES>
        </CLUB>
      </CLUBS>
    </MEET>
  </MEETS>
</LENEX>
)";

} // namespace

// Built on KnzbTest for rows() and m_dir; this SetUp replaces the KNZB meet instead of adding to
// it.
class AquabecTest : public KnzbTest {
protected:
    void SetUp() override {
        makeMeet(kQuebecMeet, "Coupe");
        setMain("edtDatum", "2026-12-13");
        // Splits the two women's 100 free events by age; MaxAlter 0 leaves event 2 open upward, as
        // Gagnon at 14 shows below.
        exec("UPDATE rennen SET MinAlter = 0, MaxAlter = 12 WHERE Nummer = 1");
        exec("UPDATE rennen SET MinAlter = 13, MaxAlter = 0 WHERE Nummer = 2");
        m_dir = out("aquabec");
        QDir().mkpath(QString::fromStdString(m_dir));
    }
    // Writes the three tables an Aquabec disk needs: club, swimmers and relays.
    void writeDisk() {
        DbfRows club(dbfFieldList("COURT,C,6;QUI,C,30;ADR,C,30;PC,C,10;VILL,C,30"));
        club.addRow();
        club.set("COURT", "CNL");
        club.set("QUI", "MARIE ROY");
        club.set("VILL", "LAVAL");
        club.set("PC", "H7N 1A1");
        ASSERT_TRUE(writeDbfFile(m_dir + "/INSCLUB.DBF", club).ok());
        std::string list = "NOM,C,20;PNOM,C,20;AFNO,C,8;SEX,C,1;CLE,C,5;AGE,N,3";
        // One 10-character column per discipline code known to the reader, so every code the
        // import looks up is present.
        for (const auto& c : aquabecIndividualCodes())
            list += ";" + std::string(c.code) + ",C,10";
        DbfRows sw(dbfFieldList(list));
        // Adds one swimmer row; the times are given as pairs of column code and Aquabec cell text.
        auto swimmer = [&](const char* nom, const char* pnom, const char* sex, int age, const char* cle,
                           std::vector<std::pair<const char*, const char*>> times) {
            sw.addRow();
            sw.set("NOM", nom);
            sw.set("PNOM", pnom);
            sw.set("AFNO", "0");
            sw.set("SEX", sex);
            sw.set("CLE", cle);
            sw.set("AGE", std::to_string(age));
            // Disciplines that are not named stay empty, so each swimmer enters only the events
            // given here.
            for (const auto& [code, t] : times)
                sw.set(code, t);
        };
        swimmer("TREMBLAY", "ÉLISE", "F", 12, "TREE1", {{"L100", " 1:05.23"}});
        swimmer("GAGNON", "ANNE", "f", 14, "", {{"L100", "N9"}, {"B50", "   41.00"}}); // no women's 50 breast
        swimmer("CÔTÉ", "SAM", "X", 15, "COTS1", {{"L100", " 1:01.00"}});              // X: male
        ASSERT_TRUE(writeDbfFile(m_dir + "/insnag.dbf", sw).ok());
        DbfRows rel(dbfFieldList("NOM,C,20;SEX,C,1;AGE,N,3;R200L,C,10;R400L,C,10;R800L,C,10;R200Q,C,10;R400Q,C,10"));
        rel.addRow();
        rel.set("NOM", "LAVAL A");
        rel.set("SEX", "X");
        rel.set("AGE", "15");
        rel.set("R200L", "Q2:01.00"); // a letter before the time reads as "0"
        ASSERT_TRUE(writeDbfFile(m_dir + "/insrel.dbf", rel).ok());
    }
};

TEST_F(AquabecTest, EntriesGoToTheEventOfDisciplineGenderAndAge) {
    writeDisk();
    // Aquabec takes no club code; the club comes from INSCLUB.DBF.
    auto r = importAquabecDirectory(*m_store, m_dir, {});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(
        rows("SELECT s.Name, s.Vorname, s.Geschlecht, substr(s.Birthdate, 1, 10), IFNULL(s.QuebecCle, ''), "
             "m.Nummer, m.RiZeit FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" WHERE s.Name <> "
             "'Roy' ORDER BY 1"),
        (std::vector<std::string>{"Côté|Sam|0|2011-01-01|COTS1|3|" + t(1, 1, 0, 0),
                                  "Gagnon|Anne|1|2012-01-01||2|35999090", "LAVAL A||2|2011-01-01||4|" + t(2, 1, 0, 0),
                                  "Tremblay|Élise|1|2014-01-01|TREE1|1|" + t(1, 5, 2, 3)}));
    // The mixed relay is stored with Geschlecht 2.
    EXPECT_EQ(rows("SELECT Geschlecht FROM schwimmer WHERE IstStaffel = 1"), std::vector<std::string>{"2"});
    ASSERT_FALSE(r->log.empty());
    // The refused 50 breast entry is the first log line, with the name and birth year.
    EXPECT_EQ(r->log[0].substr(0, 17), "Gagnon Anne\t2012\t");
    EXPECT_EQ(r->skippedEntries, 1);

    // A missing table: nothing is imported.
    QFile::remove(QString::fromStdString(m_dir + "/insrel.dbf"));
    auto missing = importAquabecDirectory(*m_store, m_dir, {});
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("insrel.dbf is missing"), std::string::npos);
}

TEST_F(AquabecTest, ResultTablesKeepTheBetterTimeWithItsSplits) {
    // Luc Roy is the only swimmer whose entries the following statements change.
    const std::string roy = std::to_string(swId("Roy"));
    // 100 free: heat 1:05.23, swim-off 1:04.88, a second swim-off without time; final disqualified
    // at 2:10.45... in the 200 back, with splits after 50, 100 and 150 m.
    exec("UPDATE meldung SET Zeit = " + t(1, 5, 2, 3) + ", SortCode = 0 WHERE Nummer = 3");
    // Adds two more rows for event 3 with other RecType values; the second has a time of 0 and
    // SortCode 3, and the export keeps the faster 1:04.88.
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Zeit, SortCode) VALUES (" + roy + ", 3, 8, 0, " +
         t(1, 4, 8, 8) + ", 0), (" + roy + ", 3, 49, 0, 0, 3)");
    // 200 back: disqualified in the heat at 2:10.45, then a swim-off at 2:12.00 (slower: the heat's
    // time stays, the letter does not make it read as 10.45 s).
    exec("UPDATE meldung SET Zeit = " + t(2, 10, 4, 5) + ", SortCode = 2 WHERE Nummer = 5 AND RecType = 99");
    // Adds two rows to event 5; the 2:09.00 row is the one that shows up in resfini.dbf below.
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Zeit, SortCode) VALUES (" + roy + ", 5, 8, 0, " +
         t(2, 12, 0, 0) + ", 0), (" + roy + ", 5, 10, 0, " + t(2, 9, 0, 0) + ", 0)");
    // Splits are stored for the row with RecType 99 only, the row that holds the 2:10.45.
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Split01, Split02, Split03) VALUES (" + roy +
         ", 5, 99, 0, " + t(0, 30, 1, 0) + ", " + t(1, 4, 2, 0) + ", " + t(1, 38, 0, 0) + ")");
    setMain("RgrBahnLaenge", "0");
    AquabecExportOptions o;
    // Options left at their defaults export every club, as "all clubs" in res.txt shows.
    auto r = exportAquabecResults(*m_store, o, out("res"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    // The export writes five files, among them resseri.dbf, resfini.dbf and res.txt.
    ASSERT_EQ(r->files.size(), 5u);
    auto pre = DbfTable::readFile(out("res/resseri.dbf"));
    ASSERT_TRUE(pre.ok());
    ASSERT_EQ(pre->size(), 1u);
    EXPECT_EQ(pre->text(0, "NOM"), "ROY");
    // The key is made from the name: ROY plus the first letter of LUC.
    EXPECT_EQ(pre->text(0, "CLE"), "ROYL");
    EXPECT_EQ(pre->text(0, "SEX"), "M");
    // AGE is 16: born 2010, meet in 2026.
    EXPECT_EQ(pre->text(0, "AGE"), "16");
    // The 100 m field has a cell for the split after 50 m, none stored here.
    EXPECT_EQ(pre->text(0, "L100"), "1:04.88   :  .");
    // The 200 back keeps the heat's 2:10.45 with its Q and its three stored splits, as in the cell
    // format tested above.
    EXPECT_EQ(pre->text(0, "D200"), "Q2:10.45   :30.10  1:04.20  1:38.00");
    auto fin = DbfTable::readFile(out("res/resfini.dbf"));
    ASSERT_TRUE(fin.ok());
    // The final's row has no stored splits, so its three split cells are empty.
    EXPECT_EQ(fin->text(0, "D200"), "2:09.00   :  .     :  .     :  .");
    // res.txt uses CRLF line ends and gives the date with dots.
    EXPECT_EQ(readAll(out("res/res.txt")), "\r\n\r\nRESULTATS DU CLUB :\r\nall clubs\r\nPOUR LA COMPETITION :\r\n      "
                                           "Coupe\r\n2026.12.13\r\n25m\r\n");

    auto second = readWithDbfread(out("res/resseri.dbf"));
    if (second.skip.empty()) {
        ASSERT_EQ(second.lines.size(), 4u);
        // The export table has its own layout, such as the 15-character NOM, which differs from
        // the one the import reads.
        EXPECT_NE(second.lines[2].find("NOM,C,15;NONAG,N,10;CLUB,C,10;SEX,C,1;AGE,N,10;AFNO,N,10"), std::string::npos);
        EXPECT_NE(second.lines[3].find("ROY\t"), std::string::npos);
        EXPECT_NE(second.lines[3].find("\tQ2:10.45   :30.10  1:04.20  1:38.00\t"), std::string::npos);
    }
    o.clubCode = "XYZ";
    // A club code that matches no club gives M138, as in the KNZB export.
    EXPECT_EQ(exportAquabecResults(*m_store, o, out("none")).error().textId, "M138");
}
