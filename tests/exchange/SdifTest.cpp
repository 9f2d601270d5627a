// SDIF and Hy-Tek files: the fixed-record layer, bad input named with file and line, entries into a
// meet's events (by number, else by discipline and age; M3 when none fits), the corpus files into
// empty meets, the exports as written, and the .hyv invitation both ways.

#include "CorpusGuard.h"

#include "exchange/Hy3.h"
#include "exchange/Hyv.h"
#include "exchange/SafeZip.h"
#include "exchange/Sdif.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace wavelo;
using namespace wavelo::exchange;

namespace {

// True when a single line contains both `a` and `b`. With `b` left empty only `a` matters, since
// searching for an empty string always succeeds at position 0.
bool mentions(const std::vector<std::string>& lines, const std::string& a, const std::string& b = {}) {
    for (const auto& l : lines)
        if (l.find(a) != std::string::npos && l.find(b) != std::string::npos)
            return true;
    return false;
}

// A record of `code` with texts at their columns.
std::string rec(const std::string& code, std::initializer_list<std::pair<int, std::string>> fields) {
    // Column 3 is set to "1" unless a field overwrites it, as the D3 record does. Each text is
    // written with its own length, so it is neither padded nor cut. With the CRLF, every line is
    // 162 bytes, a length later tests rely on when they cut off or check the Z0 line.
    TSDifRecord r;
    r.setText(1, 2, code);
    r.setText(3, 1, "1");
    for (const auto& [col, text] : fields)
        r.setText(col, static_cast<int>(text.size()), text);
    return r.bytes() + "\r\n";
}

// A small entries file: a club of five-letter code, two swimmers (one without a comma in the
// name, one without entry time), an entry for an event the meet does not hold, and a relay with
// its legs.
std::string entriesFile(const std::string& fileCode = "01") {
    // Line numbers used by the tests: A0 is 1, B1 is 2, C1 is 3, Smith's D0 is 4, his D3 is 5,
    // Jones's two D0 are 6 and 7, E0 is 8, the two F0 are 9 and 10, and Z0 is 11. `fileCode` goes
    // into both A0 and Z0.
    std::string f;
    f += rec("A0", {{4, "V3"}, {12, fileCode}, {44, "Club Program"}});
    f += rec("B1", {{12, "Spring Open"}, {86, "Adorf"}, {122, "03142026"}, {130, "03152026"}});
    f += rec("C1", {{12, "PC"}, {14, "ABCD"}, {18, "Adorf Swim Team"}, {140, "USA"}, {150, "E"}});
    // Smith: event 2 (50 back men) by number.
    f += rec("D0", {{12, "Smith, John A"},
                    {40, "ID0001"},
                    {56, "05102014"},
                    {64, "11"},
                    {66, "MM"},
                    {68, "  50"},
                    {72, "2"},
                    {73, "  2"},
                    {77, "1112"},
                    {89, "   35.12"},
                    {97, "S"}});
    // The D3 follows Smith's D0 and gives him the LizNum "SMITHJOHN0001" that the import test
    // expects.
    f += rec("D3", {{3, "SMITHJOHN0001"}});
    // Jones: numbered 7, which the meet gives another discipline: found by discipline and age.
    f += rec("D0", {{12, "Jones Mary"},
                    {56, "01022012"},
                    {66, "FF"},
                    {68, " 100"},
                    {72, "1"},
                    {73, "  7"},
                    {77, "UNOV"},
                    {89, "      NT"}});
    // No 200 butterfly in the meet: logged, Jones still made.
    f += rec("D0", {{12, "Jones Mary"},
                    {56, "01022012"},
                    {66, "FF"},
                    {68, " 200"},
                    {72, "4"},
                    {73, "  9"},
                    {77, "UNOV"},
                    {89, " 3:01.00"}});
    // The relay of team letter "A" in a 200-yard event. The import test expects it to land in
    // event 3 under the name "Adorf Swim Team A", with seed time 2:01.50.
    f += rec("E0",
             {{12, "A"}, {13, "PC"}, {15, "ABCD"}, {21, "X"}, {22, " 200"}, {26, "6"}, {31, "UNOV"}, {46, " 2:01.50"}});
    // The legs name the two swimmers with orders 1 and 2, which become SwID01 and SwID02 of the
    // relay's result row.
    f += rec("F0", {{16, "PC"}, {18, "ABCD"}, {22, "A"}, {23, "Smith, John A"}, {51, "ID0001"}, {76, "M"}, {77, "1"}});
    f += rec("F0", {{16, "PC"}, {18, "ABCD"}, {22, "A"}, {23, "Jones Mary"}, {76, "F"}, {77, "2"}});
    f += rec("Z0", {{12, fileCode}});
    return f;
}

// Events for the meet: 100 free women, 50 back men 11-12, 4 x 50 free mixed, 7 = 50 breast women.
const char* kInvitation = "Spring Open;03/14/2026;03/15/2026;12/31/2026;S;Adorf;;Other;1.0;BN;0\r\n"
                          "1;F;F;I;0;0;100;1;;;;0\r\n"
                          "2;F;M;I;11;12;50;2;;;;0\r\n"
                          "3;F;X;R;0;0;200;1;;;;0\r\n"
                          "7;F;F;I;0;0;50;3;;;;0\r\n";

class SdifTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, store and freshly opened meet, with edtDatum and
    // RgrBahnLaenge set before anything is imported.
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        m_store = std::make_unique<store::MeetStore>((m_tmp.path() + "/data").toStdString());
        ASSERT_TRUE(m_store->startUp().ok());
        ASSERT_TRUE(m_store->openMeet(-1).ok());
        store::MainData d = m_store->mainData();
        ASSERT_TRUE(d.set("edtDatum", "2026-12-31").ok());
        ASSERT_TRUE(d.set("RgrBahnLaenge", "0").ok());
        ASSERT_TRUE(m_store->saveMainData(d).ok());
    }
    void withEvents() {
        // Parses and imports kInvitation. Its four event lines must each create one event.
        auto f = parseHyv(kInvitation, "inv.hyv");
        ASSERT_TRUE(f.ok()) << f.error().text();
        auto r = importHyv(*m_store, f.value());
        ASSERT_TRUE(r.ok()) << r.error().text();
        ASSERT_EQ(r->eventsCreated, 4);
    }
    // A reader that refuses the bytes is turned into an error made of its joined error lines.
    // `create` sets both createEvents and createAgeGroups and the source's own flag, so by default
    // entries only go into events the meet already holds.
    Outcome<LenexImportReport> importText(const std::string& text, const std::string& name, bool create = false) {
        TSDifReader r;
        if (!r.loadFromBytes(text, name))
            return makeError(joinLines(r.errors()));
        LenexImportOptions o;
        o.createEvents = o.createAgeGroups = create;
        SdifSource s(r, *m_store, create);
        return importEntries(*m_store, s, o);
    }
    // A failed query comes back as a single "error: …" row instead of aborting, so comparisons
    // show the SQL error text. NULL cells read as "null".
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        auto r = m_store->meet().dbMeeting()->select(sql);
        std::vector<std::vector<std::string>> out;
        if (!r.ok())
            return {{"error: " + r.error().text()}};
        for (const auto& row : r->rows) {
            out.emplace_back();
            for (const auto& v : row)
                out.back().push_back(v.isNull() ? "null" : v.toText());
        }
        return out;
    }
    std::string one(const std::string& sql) {
        auto r = rows(sql);
        return r.empty() || r[0].empty() ? "<none>" : r[0][0];
    }
    // Declared before m_store, so it is destroyed after it: the store closes before the temporary
    // folder is removed.
    QTemporaryDir m_tmp;
    std::unique_ptr<store::MeetStore> m_store;
};

} // namespace

TEST(SdifRecord, FieldsWrittenAndReadByColumn) {
    TSDifRecord r;
    // makeTime(1, 5, 4, 3) is written right-aligned in 8 columns as " 1:05.43". Under a minute the
    // minutes part is left out, and a time of 0 leaves the field blank.
    r.setTime(10, core::makeTime(1, 5, 4, 3));  // 65.43 seconds
    r.setTime(20, core::makeTime(0, 45, 6, 7)); // 45.67
    r.setTime(30, 0);
    r.setDate(40, QDate(2009, 3, 14));
    r.setDate(50, QDate());
    // Four columns take "Long" and drop the rest. Reading 5 columns at 60 shows the fifth one
    // still blank.
    r.setText(60, 4, "Longer than four");
    r.setText(70, 6, "ab");
    r.setInt(80, 5, 42);
    EXPECT_EQ(r.raw(10, 8), " 1:05.43");
    EXPECT_EQ(r.raw(20, 8), "   45.67");
    EXPECT_EQ(r.raw(30, 8), "        ");
    EXPECT_EQ(r.raw(40, 8), "03142009");
    EXPECT_EQ(r.raw(50, 8), "        ");
    EXPECT_EQ(r.raw(60, 5), "Long ");
    EXPECT_EQ(r.raw(70, 7), "ab     ");
    EXPECT_EQ(r.raw(80, 5), "   42");
    EXPECT_EQ(r.bytes().size(), 160u);
    // Read back: trimmed text, numbers, dates (parts that are no numbers default), times.
    EXPECT_EQ(r.text(60, 4), "Long");
    EXPECT_EQ(r.integer(80, 5), 42);
    // Text that is not a number reads as 0.
    EXPECT_EQ(r.integer(60, 4), 0);
    EXPECT_EQ(r.date(40), QDate(2009, 3, 14));
    EXPECT_FALSE(r.date(50).isValid());
    EXPECT_EQ(r.time(10), core::makeTime(1, 5, 4, 3));
    EXPECT_EQ(r.time(20), core::makeTime(0, 45, 6, 7));
    TSDifRecord d;
    // A month "xx" that is not a number defaults: the date comes back as 15 January 2020.
    d.setText(1, 8, "xx152020");
    EXPECT_EQ(d.date(1), QDate(2020, 1, 15));
    // "NT" in a time field reads as 0.
    d.setText(1, 8, "      NT");
    EXPECT_EQ(d.time(1), 0);
    // Names beyond ASCII are held in the code page, one column each.
    TSDifRecord n;
    // Each character takes one byte in the record's code page, so "Müller" fills exactly 6 columns
    // and reads back unchanged.
    n.setText(5, 6, "Müller");
    EXPECT_EQ(n.raw(5, 6).size(), 6u);
    EXPECT_EQ(n.text(5, 6), "Müller");
}

TEST(SdifReader, BadInputIsNamedWithFileAndLine) {
    const std::string good = entriesFile();
    // Byte offset of the start of 1-based line `n`, found by skipping n-1 newlines.
    auto lineOf = [&](int n) {
        std::size_t at = 0;
        for (int i = 1; i < n; ++i)
            at = good.find('\n', at) + 1;
        return at;
    };
    // Replaces line `line`, including its CRLF, with `with`.
    auto replaced = [&](int line, const std::string& with) {
        std::string t = good;
        const std::size_t at = lineOf(line);
        t.replace(at, t.find('\n', at) + 1 - at, with);
        return t;
    };
    // Overwrites `text` in place starting at column `col` of `line`, so the line keeps its length.
    auto withCol = [&](int line, int col, const std::string& text) {
        std::string t = good;
        t.replace(lineOf(line) + static_cast<std::size_t>(col - 1), text.size(), text);
        return t;
    };
    struct Case {
        const char* what;
        std::string text;
        std::string expected; // in a warning
    };
    const std::vector<Case> cases = {
        {"short line", replaced(4, good.substr(lineOf(4), 150) + "\r\n"), "e.sd3, line 4: D0 record of 150 columns"},
        {"long line", replaced(4, good.substr(lineOf(4), 160) + "xx\r\n"), "e.sd3, line 4: D0 record of 162 columns"},
        {"unknown code", withCol(5, 1, "Q7"), "e.sd3, line 5: record code \"Q7\" is not known"},
        {"bad birth date", withCol(4, 56, "13452014"), "e.sd3, line 4: D0 date \"13452014\" in column 56"},
        {"bad seed time", withCol(4, 89, "  35x12 "), "e.sd3, line 4: D0 time \"35x12\" in column 89"},
        {"short team record", replaced(3, good.substr(lineOf(3), 100) + "\r\n"),
         "e.sd3, line 4: D0 record skipped: its team's C1 did not read"},
    };
    for (const auto& c : cases) {
        TSDifReader r;
        // Each of these faults only warns: the file as a whole still loads.
        EXPECT_TRUE(r.loadFromBytes(c.text, "e.sd3")) << c.what;
        EXPECT_TRUE(mentions(r.warnings(), c.expected)) << c.what << ": " << ::testing::PrintToString(r.warnings());
    }
    // Refused as a whole: no A0 first, no file code.
    TSDifReader noA0;
    EXPECT_FALSE(noA0.loadFromBytes(good.substr(lineOf(2)), "e.sd3"));
    EXPECT_TRUE(mentions(noA0.errors(), "e.sd3", "no A0"));
    TSDifReader code0;
    EXPECT_FALSE(code0.loadFromBytes(withCol(1, 12, "00"), "e.sd3"));
    EXPECT_TRUE(mentions(code0.errors(), "line 1"));
    // A file code other than entries and results is refused before the import (M119).
    TSDifReader other;
    // Code "07" still reads, but checkSdifForImport refuses it with textId M119.
    ASSERT_TRUE(other.loadFromBytes(withCol(1, 12, "07"), "e.sd3"));
    EXPECT_EQ(checkSdifForImport(other).error().textId, "M119");
}

// A file cut off lacks its Z0: refused with its last line named, nothing stored; asked for, the
// records before are taken with a warning that comes first.
TEST_F(SdifTest, ACutFileImportsNothingUnlessThePartIsAskedFor) {
    withEvents();
    const std::string whole = entriesFile();
    const auto cut = [&](int lines, std::size_t more) {
        std::size_t at = 0;
        for (int i = 0; i < lines; ++i)
            at = whole.find('\n', at) + 1;
        return whole.substr(0, at + more);
    };
    // Lists every swimmer with any entry. Comparing it before and after shows that a refused
    // import stored nothing.
    const auto digest = [&] {
        return rows("SELECT s.Name, m.Nummer, m.RiZeit FROM schwimmer s LEFT JOIN meldung m USING (\"SW-ID\") ORDER "
                    "BY 1, 2");
    };
    const auto before = digest();
    struct Case {
        const char* what;
        std::string text;
        int lastLine;
    } cases[] = {{"after a swimmer", cut(5, 0), 5}, {"in the middle of a record", cut(6, 80), 7}};
    for (const auto& c : cases) {
        auto r = importText(c.text, "cut.cl2");
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_NE(r.error().text().find("cut.cl2, line " + std::to_string(c.lastLine) + ": M425 (no Z0"),
                  std::string::npos)
            << c.what << ": " << r.error().text();
        EXPECT_EQ(digest(), before) << c.what;
    }
    TSDifReader part;
    // With partial files allowed, the same cut file loads. Its M426 warning is the first warning,
    // and the import report carries it along.
    part.setTakePartial(true);
    ASSERT_TRUE(part.loadFromBytes(cut(5, 0), "cut.cl2")) << ::testing::PrintToString(part.errors());
    ASSERT_FALSE(part.warnings().empty());
    EXPECT_TRUE(mentions({part.warnings().front()}, "cut.cl2, line 5: M426"));
    LenexImportOptions o;
    SdifSource s(part, *m_store, false);
    auto r = importEntries(*m_store, s, o);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->entriesNew, 1); // Smith, the one swimmer before the cut
    EXPECT_TRUE(mentions({r->warnings.front()}, "M426"));
}

TEST(SdifReader, ZipHoldsExactlyOneSdifFileWithASafeName) {
    const std::string f = entriesFile();
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        bool reads;
        const char* expected;
    };
    // "one" also holds E.HY3, which is not counted as SDIF, and the upper-case .CL2 is accepted.
    // "unsafe" must be refused with the offending entry name in the error.
    const std::vector<Case> cases = {
        {"one", {{"E.CL2", f}, {"E.HY3", "x"}}, true, ""},
        {"none", {{"readme.txt", "x"}}, false, "holds 0 SDIF files"},
        {"two", {{"a.sd3", f}, {"b.cl2", f}}, false, "holds 2 SDIF files"},
        {"unsafe", {{"../a.sd3", f}}, false, "../a.sd3"},
    };
    for (const auto& c : cases) {
        auto zip = SafeZip::packEntries(c.entries);
        ASSERT_TRUE(zip.ok()) << c.what;
        TSDifReader r;
        EXPECT_EQ(r.loadFromBytes(zip.value(), "entries.zip"), c.reads) << c.what;
        if (!c.reads) {
            EXPECT_TRUE(mentions(r.errors(), "entries.zip", c.expected))
                << c.what << ": " << ::testing::PrintToString(r.errors());
        } else {
            EXPECT_EQ(r.teams().size(), 1u);
        }
    }
}

TEST(SdifReader, AMissingFileProposesTheFoldersFirstSd3File) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string d = dir.path().toStdString();
    QDir(dir.path()).mkdir(QStringLiteral("empty"));
    // Of b.sd3 and A.SD3 the proposal is always A.SD3, whatever case the extension has. c.cl2 and
    // notes.txt are never proposed.
    for (const char* name : {"b.sd3", "A.SD3", "c.cl2", "notes.txt"})
        std::ofstream(d + "/" + name) << "x";
    struct Case {
        std::string named, proposed;
    };
    const std::vector<Case> cases = {
        {d + "/c.cl2", ""},              // it exists: nothing to propose
        {d + "/last-year.sd3", "A.SD3"}, // by name, whatever the case of the extension
        {d, "A.SD3"},                    // a folder: its own file
        {d + "/empty/x.sd3", ""},        // no SDIF file there
        {d + "/gone/x.sd3", ""},         // no such folder
    };
    for (const auto& c : cases) {
        const std::string got = proposedSdifFile(c.named);
        // Only the file name is compared, since the proposal comes back as a full path.
        EXPECT_EQ(got.empty() ? std::string() : QFileInfo(QString::fromStdString(got)).fileName().toStdString(),
                  c.proposed)
            << c.named;
    }
}

TEST(SdifReader, ReadingTellsTheLineEveryHundredLines) {
    std::string f = entriesFile();
    // The last 162 bytes are the Z0 line. The 240 D3 records are inserted before it, giving 10 +
    // 240 + 1 = 251 lines, so the callback fires at 100 and 200 only.
    const std::string z = f.substr(f.size() - 162);
    f.resize(f.size() - 162);
    for (int i = 0; i < 240; ++i)
        f += rec("D3", {{3, "X" + std::to_string(i)}});
    f += z;
    std::vector<int> told;
    TSDifReader r;
    ASSERT_TRUE(r.loadFromBytes(f, "e.sd3", [&told](int line) { told.push_back(line); }));
    EXPECT_EQ(told, (std::vector<int>{100, 200}));
}

TEST_F(SdifTest, EntriesFindTheirEventsByNumberElseByDisciplineAndAge) {
    withEvents();
    auto r = importText(entriesFile(), "e.cl2");
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->clubsNew, 1);
    EXPECT_EQ(r->swimmersNew, 2);
    EXPECT_EQ(r->relaysNew, 1);
    // Three new entries: Smith's 50 back, Jones's 100 free and the relay. Jones's 200 butterfly is
    // the skipped entry.
    EXPECT_EQ(r->entriesNew, 3);
    // The club key from columns 14-17 and 150; names split at the comma, else at the blank.
    EXPECT_EQ(rows("SELECT KlubAbk, Name, Vorname, LizNum FROM schwimmer WHERE IstStaffel = 0 ORDER BY Name"),
              (std::vector<std::vector<std::string>>{{"ABCDE", "Jones", "Mary", ""},
                                                     {"ABCDE", "Smith", "John A", "SMITHJOHN0001"}}));
    // Smith by number; Jones's 100 free by discipline (event 7 is breaststroke), without entry time;
    // the relay into the mixed free relay.
    EXPECT_EQ(
        rows("SELECT s.Name, m.Nummer, m.RiZeit FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" "
             "ORDER BY s.Name"),
        (std::vector<std::vector<std::string>>{{"Adorf Swim Team A", "3", std::to_string(core::makeTime(2, 1, 5, 0))},
                                               {"Jones", "1", std::to_string(core::kMaxTime)},
                                               {"Smith", "2", std::to_string(core::makeTime(0, 35, 1, 2))}}));
    EXPECT_EQ(one("SELECT (SELECT Name FROM schwimmer WHERE \"SW-ID\" = r.SwID01) || '/' || "
                  "(SELECT Name FROM schwimmer WHERE \"SW-ID\" = r.SwID02) FROM resultate r WHERE r.Nummer = 3"),
              "Smith/Jones");
    EXPECT_TRUE(mentions(r->log, "Jones, Mary", "200")) << ::testing::PrintToString(r->log);
    EXPECT_EQ(r->skippedEntries, 1);
    // The same file again makes nothing new.
    auto again = importText(entriesFile(), "e.cl2");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->swimmersNew + again->relaysNew + again->entriesNew + again->clubsNew, 0);
    EXPECT_EQ(again->entriesExisting, 3);
}

TEST_F(SdifTest, ExportWritesFixedLinesSplitsOnlyOverFiftyAndRelayLetters) {
    withEvents();
    ASSERT_TRUE(importText(entriesFile(), "e.cl2").ok());
    auto& db = *m_store->meet().dbMeeting();
    // A relay name ending in 2 must be written with relay letter "B" in column 12 of the E0.
    ASSERT_TRUE(db.exec("UPDATE schwimmer SET Name = 'Adorf Swim Team 2' WHERE IstStaffel = 1").ok());
    // Every entry gets Zeit, Rang, Lauf and Bahn, so the results export has values to write.
    ASSERT_TRUE(db.exec("UPDATE meldung SET Zeit = 1010500, Rang = 1, Lauf = 1, Bahn = 4").ok());
    ASSERT_TRUE(db.exec("UPDATE resultate SET Split01 = 300000, Split02 = 620000 WHERE Nummer = 3").ok());
    // Result rows with RecType 99 add splits: two for the 100 free (event 1) and one for the 50
    // back (event 2). The 50's single split must produce no G0.
    ASSERT_TRUE(db.exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Split01, Split02) SELECT "
                        "\"SW-ID\", Nummer, 99, 0, 300000, 610000 FROM meldung WHERE Nummer = 1")
                    .ok());
    ASSERT_TRUE(db.exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Split01) SELECT "
                        "\"SW-ID\", Nummer, 99, 0, 300000 FROM meldung WHERE Nummer = 2")
                    .ok());
    for (auto kind : {SdifExportKind::Entries, SdifExportKind::Results}) {
        SdifExportOptions o;
        o.kind = kind;
        SdifExportReport rep;
        auto text = buildSdif(*m_store, o, rep);
        ASSERT_TRUE(text.ok()) << text.error().text();
        std::map<std::string, int> codes;
        std::vector<std::string> lines;
        std::istringstream in(text.value());
        for (std::string l; std::getline(in, l);) {
            // getline drops the LF, so each line is 160 columns plus its CR.
            ASSERT_EQ(l.size(), 161u) << l; // 160 columns and the CR
            ASSERT_EQ(l.back(), '\r');
            ++codes[l.substr(0, 2)];
            lines.push_back(l);
        }
        EXPECT_EQ(codes["C1"], 1);
        EXPECT_EQ(codes["D0"], 2);
        EXPECT_EQ(codes["E0"], 1);
        EXPECT_EQ(codes["F0"], 2);
        // Splits: the 100 free and the relay legs; none for the 50 back.
        EXPECT_EQ(codes["G0"], kind == SdifExportKind::Results ? 3 : 0);
        const std::string c1 = lines[2];
        EXPECT_EQ(c1.substr(13, 4) + c1.substr(149, 1), "ABCDE");
        for (const auto& l : lines) {
            if (l.rfind("E0", 0) == 0) {
                EXPECT_EQ(l.substr(11, 1), "B") << "relay named ...2";
            }
        }
        // The Z0 is read without its CR. Column 58 must count the D0 and D3 records, and column 81
        // the G0 records.
        TSDifRecord z(lines.back().substr(0, 160));
        EXPECT_EQ(z.code(), "Z0");
        EXPECT_EQ(z.integer(58, 6), codes["D0"] + codes["D3"]);
        EXPECT_EQ(z.integer(81, 6), codes["G0"]);
    }
}

TEST_F(SdifTest, AStoppedExportWritesTheClubsBuiltBeforeTheStop) {
    withEvents();
    ASSERT_TRUE(importText(entriesFile(), "e.cl2").ok());
    std::string other = entriesFile();
    // Each replacement has the same length as the text it replaces: "Bdorf Aquatics " and "Adorf
    // Swim Team" are both 15 characters. This keeps every fixed column in place, and the second
    // file makes a distinct club.
    for (auto [from, to] : {std::pair<std::string, std::string>{"ABCD", "WXYZ"},
                            {"Adorf Swim Team", "Bdorf Aquatics "},
                            {"Smith, John A", "Brown, Paul  "},
                            {"Jones Mary", "Green Ann "},
                            {"SMITHJOHN0001", "BROWNPAUL0001"},
                            {"ID0001", "ID0002"}})
        for (auto at = other.find(from); at != std::string::npos; at = other.find(from, at + to.size()))
            other.replace(at, from.size(), to);
    auto second = importText(other, "f.cl2");
    ASSERT_TRUE(second.ok()) << second.error().text();
    ASSERT_EQ(second->clubsNew, 1);
    std::vector<std::string> told;
    SdifExportOptions o;
    // The callback returns false on its second call, when told.size() is 2, so the export stops at
    // the second club.
    o.progress = [&told](const std::string& club) {
        told.push_back(club);
        return told.size() < 2;
    };
    SdifExportReport rep;
    auto text = buildSdif(*m_store, o, rep);
    ASSERT_TRUE(text.ok()) << text.error().text();
    // Club names reach the callback without the padding blank.
    EXPECT_EQ(told, (std::vector<std::string>{"Adorf Swim Team", "Bdorf Aquatics"}));
    EXPECT_EQ(rep.clubs, 1);
    EXPECT_EQ(rep.cancelledAt, "Bdorf Aquatics");
    // A whole file: its records end with the Z0, and only the first club's swimmers are in it.
    EXPECT_NE(text->find("Smith"), std::string::npos);
    EXPECT_EQ(text->find("Brown"), std::string::npos);
    // Each exported line is 162 bytes with CRLF, so the last 162 bytes start with the Z0.
    EXPECT_EQ(text->substr(text->size() - 162, 2), "Z0");
}

namespace {

// Counts the lines that start with `code` and, when `f` is given, also pass `f`. Binary mode keeps
// each line's CR.
int countRecords(const std::string& path, const std::string& code,
                 const std::function<bool(const std::string&)>& f = {}) {
    std::ifstream in(path, std::ios::binary);
    int n = 0;
    for (std::string l; std::getline(in, l);)
        if (l.rfind(code, 0) == 0 && (!f || f(l)))
            ++n;
    return n;
}

} // namespace

// Every SDIF and Hy-Tek file of the corpus into an empty meet, its counts next to the file's records.
TEST_F(SdifTest, EveryCorpusFileImportsIntoAnEmptyMeet) {
    const std::string corpus = WAVELO_CORPUS_DIR;
    WAVELO_NEED_CORPUS(corpus + "/sdif");
    std::vector<std::string> files;
    for (const char* dir : {"/sdif", "/hytek"})
        for (const auto& f : QDir(QString::fromStdString(corpus + dir)).entryList({"*.cl2", "*.hy3"}, QDir::Files))
            files.push_back(corpus + dir + "/" + f.toStdString());
    ASSERT_GE(files.size(), 10u);
    std::ostringstream table;
    table << "file\tclubs\tC1\tswimmers\tD3|D1\tentries\tD0+E0|E1+F1\tresults\n";
    for (const auto& path : files) {
        SCOPED_TRACE(path);
        // Each file is imported into a newly opened meet, so counts from one file never meet those
        // of another.
        ASSERT_TRUE(m_store->openMeet(-1).ok());
        // Hy-Tek files are told apart only by a lower-case ".hy3" ending.
        const bool hy3 = path.size() > 4 && path.substr(path.size() - 4) == ".hy3";
        LenexImportOptions o;
        o.createEvents = o.createAgeGroups = true;
        Outcome<LenexImportReport> r = makeError("not run");
        int swimmers = 0, entries = 0, skipped = 0;
        const int clubs = countRecords(path, "C1");
        if (hy3) {
            r = importHy3File(*m_store, path, o);
            swimmers = countRecords(path, "D1");
            entries = countRecords(path, "E1") + countRecords(path, "F1");
            // Strokes other than A to E (diving "F") are named and skipped.
            skipped = countRecords(path, "E1",
                                   [](const std::string& l) { return l.size() > 22 && (l[21] < 'A' || l[21] > 'E'); });
        } else {
            r = importSdifFile(*m_store, path, o);
            swimmers = countRecords(path, "D3");
            // Strokes other than 1 to 5 (a summer league's one-length kick "H") are named and skipped.
            skipped = countRecords(path, "D0",
                                   [](const std::string& l) { return l.size() > 72 && (l[71] < '1' || l[71] > '5'); });
            entries = countRecords(path, "D0") + countRecords(path, "E0");
        }
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(r->clubsNew + r->clubsExisting, clubs);
        // Every swimmer of the file, and no more: legs name swimmers who have entries of their own.
        EXPECT_EQ(r->swimmersNew + r->swimmersExisting, swimmers);
        // Every entry record of the file is either imported (new or existing) or counted as
        // skipped.
        EXPECT_EQ(r->entriesNew + r->entriesExisting + skipped, entries);
        if (skipped) {
            EXPECT_TRUE(mentions(r->warnings, hy3 ? "E1 stroke \"F\"" : "D0 stroke \"H\""));
        }
        EXPECT_EQ(r->eventsCreated > 0, true);
        table << QFileInfo(QString::fromStdString(path)).fileName().toStdString() << "\t"
              << r->clubsNew + r->clubsExisting << "\t" << clubs << "\t" << r->swimmersNew + r->swimmersExisting << "\t"
              << swimmers << "\t" << r->entriesNew + r->entriesExisting << "\t" << entries << "-" << skipped << "\t"
              << r->results << "\n";
    }
    // The per-file table is printed whether or not the checks passed.
    std::cout << table.str();
}

TEST(Hy3Reader, ChecksumsLengthsAndTheZipThatCarriesOne) {
    // A record from texts at their columns, with its checksum.
    auto line = [](std::initializer_list<std::pair<int, std::string>> fields) {
        // 128 data columns, then the checksum of those columns, then CRLF. The full record is 130
        // columns, as the "72 of 130" message below confirms.
        std::string data(128, ' ');
        for (const auto& [col, text] : fields)
            data.replace(static_cast<std::size_t>(col - 1), text.size(), text);
        return data + hy3Checksum(data) + "\r\n";
    };
    std::string f = line({{1, "A102Meet Entries"}, {30, "Club Program"}});
    f += line({{1, "B1Spring Open"}, {48, "Adorf"}, {93, "031420260315202612312026"}});
    f += line({{1, "C1ADSC Adorf Swim Team"}});
    f += line({{1, "D1F   62Keller"}, {29, "Simone"}, {70, "SIMKELLER0001"}, {89, "02082012"}, {98, "14"}});
    const std::string e1 = line({{1, "E1F   62Kell FF    50C  0109"}, {39, "  1"}, {43, "   41.94S"}});
    f += e1;
    // Swimmer 62 with a wrong checksum, a short record, and an entry of a swimmer never named.
    std::string bad = e1;
    bad[128] = bad[128] == '0' ? '1' : '0';
    f += bad;
    f += "E1F   62Kell\r\n";
    f += line({{1, "E1F   77MissiFF    50C  0109"}, {39, "  2"}, {43, "   41.94S"}});
    Hy3Reader r;
    ASSERT_TRUE(r.loadFromBytes(f, "e.hy3")) << ::testing::PrintToString(r.errors());
    EXPECT_TRUE(mentions(r.warnings(), "e.hy3, line 6: E1 record: its checksum columns"))
        << ::testing::PrintToString(r.warnings());
    EXPECT_TRUE(mentions(r.warnings(), "e.hy3, line 7: E1 record of 12 columns"));
    EXPECT_TRUE(mentions(r.warnings(), "e.hy3, line 8: E1 names swimmer 77"));
    EXPECT_EQ(r.badChecksums(), 1);
    int d0 = 0;
    for (const auto& s : r.sdif().records())
        d0 += s.rec.code() == "D0";
    // Two D0 records come out of the E1 lines that reached the SDIF layer.
    EXPECT_EQ(d0, 2);
    // The D1's name and first name are joined as "Keller, Simone", and the E1's 41.94 becomes the
    // D0 time at column 89.
    EXPECT_EQ(r.sdif().records()[1].rec.text(12, 28), "Keller, Simone");
    EXPECT_EQ(r.sdif().records()[1].rec.time(89), core::makeTime(0, 41, 9, 4));
    // Zipped: one .hy3 reads, two are refused.
    auto one = SafeZip::packEntries({{"x.cl2", "x"}, {"e.HY3", f}});
    ASSERT_TRUE(one.ok());
    Hy3Reader z;
    EXPECT_TRUE(z.loadFromBytes(one.value(), "e.zip"));
    auto two = SafeZip::packEntries({{"a.hy3", f}, {"b.hy3", f}});
    Hy3Reader z2;
    EXPECT_FALSE(z2.loadFromBytes(two.value(), "e.zip"));
    EXPECT_TRUE(mentions(z2.errors(), "e.zip", "2 Hy-Tek"));
    // The format has no closing record: a file whose last record is cut short was cut off.
    const std::string cut = f.substr(0, f.size() - 60);
    Hy3Reader c;
    EXPECT_FALSE(c.loadFromBytes(cut, "e.hy3"));
    EXPECT_TRUE(mentions(c.errors(), "e.hy3, line 8: M425", "72 of 130")) << ::testing::PrintToString(c.errors());
    Hy3Reader part;
    part.setTakePartial(true);
    ASSERT_TRUE(part.loadFromBytes(cut, "e.hy3"));
    EXPECT_TRUE(mentions({part.warnings().front()}, "e.hy3, line 8: M426"));
}

TEST_F(SdifTest, HyvHeaderAndEventsAsTheInvitationGivesThem) {
    store::MainData d = m_store->mainData();
    // These main data values take precedence in the export: the header carries this name, with ü
    // written as the single byte 0xFC, rather than the invitation's "X".
    ASSERT_TRUE(d.set("edtBez", "Frühjahrsmeeting").ok());
    ASSERT_TRUE(d.set("edtOrt", "Adorf").ok());
    ASSERT_TRUE(d.set("edtDatum", "2009-12-31").ok());
    ASSERT_TRUE(d.set("RgrBahnLaenge", "1").ok());
    ASSERT_TRUE(m_store->saveMainData(d).ok());
    auto f = parseHyv("X;03/14/2009;03/15/2009;12/31/2009;L;Adorf;;Other;1.0;BN;0\r\n"
                      "5;F;X;R;12;0;400;5;;;;0\r\n"
                      "6;P;F;I;0;0;100;1;;1:05.40;;12.50\r\n",
                      "in.hyv");
    ASSERT_TRUE(f.ok()) << f.error().text();
    auto r = importHyv(*m_store, f.value());
    ASSERT_TRUE(r.ok()) << r.error().text();
    auto& db = *m_store->meet().dbMeeting();
    ASSERT_TRUE(db.exec("DELETE FROM abschnitte").ok());
    // The meet's sessions are replaced by two dated ones before the export.
    ASSERT_TRUE(db.exec("INSERT INTO abschnitte (Nummer, Datum) VALUES (1, '2009-03-14'), (2, '2009-03-15')").ok());
    HyvExportReport rep;
    auto text = buildHyv(*m_store, {}, rep);
    ASSERT_TRUE(text.ok()) << text.error().text();
    std::vector<std::string> lines;
    std::istringstream in(text.value());
    for (std::string l; std::getline(in, l);) {
        ASSERT_EQ(l.back(), '\r');
        lines.push_back(l.substr(0, l.size() - 1));
    }
    ASSERT_EQ(lines.size(), 3u);
    // Only the part before ";Mar-Tide" is compared.
    EXPECT_EQ(lines[0].substr(0, lines[0].find(";Mar-Tide")),
              "Fr\xFChjahrsmeeting;03/14/2009;03/15/2009;12/31/2009;L;Adorf;");
    // Both event lines come back exactly as they were imported.
    EXPECT_EQ(lines[1], "5;F;X;R;12;0;400;5;;;;0");
    EXPECT_EQ(lines[2], "6;P;F;I;0;0;100;1;;1:05.40;;12.50");
    // Bad lines are named and skipped; a file without a readable event is refused.
    auto bad = parseHyv("X;;;;S;Y\r\n1;F;Q;I;0;0;100;1\r\n2;F;M;I;0;0;100;1\r\n", "b.hyv");
    ASSERT_TRUE(bad.ok());
    EXPECT_TRUE(mentions(bad->warnings, "b.hyv, line 2: gender \"Q\""));
    EXPECT_EQ(bad->events.size(), 1u);
    EXPECT_FALSE(parseHyv("X;;;;S;Y\r\n1;F;Q;I;0;0;100;1\r\n", "c.hyv").ok());
}

TEST_F(SdifTest, HyvLettersOfOneNumberBecomeAgeGroupsOfOneEvent) {
    const std::string corpus = WAVELO_CORPUS_DIR;
    WAVELO_NEED_CORPUS(corpus + "/hytek/adsc_christmas_tt_2021_meet.hyv");
    auto f = readHyvFile(corpus + "/hytek/adsc_christmas_tt_2021_meet.hyv");
    ASSERT_TRUE(f.ok()) << f.error().text();
    // The file's 128 event lines all become age groups. The number of rennen rows equals the
    // number of events created, so lines that share a number make one event.
    EXPECT_EQ(f->events.size(), 128u);
    auto r = importHyv(*m_store, f.value());
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->ageGroups, 128);
    EXPECT_EQ(one("SELECT COUNT(*) FROM rennen"), std::to_string(r->eventsCreated));
    // Event 1 gets four age groups, ordered by MinJahr, with the oldest reaching 99.
    EXPECT_EQ(rows("SELECT k.MinJahr, k.MaxJahr FROM kategorie k JOIN rennen r ON r.\"RN-ID\" = k.\"RN-ID\" "
                   "WHERE r.Nummer = 1 ORDER BY k.MinJahr"),
              (std::vector<std::vector<std::string>>{{"9", "10"}, {"11", "12"}, {"13", "14"}, {"15", "99"}}));
}
