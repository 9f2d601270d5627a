// DSV files: the reader's normalisation and encodings, the time texts, and imports of entry,
// definitions and result lists into an empty meet (small files here, every real file of the corpus).

#include "CorpusGuard.h"

#include "exchange/DsvExport.h"
#include "exchange/DsvImport.h"
#include "exchange/DsvReader.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>
#include <sstream>
#include <tuple>

using namespace wavelo;
using namespace wavelo::exchange;

namespace {

// Flattens the reader's elements into (name, fields) pairs in file order. Two readers' output can
// then be compared with one EXPECT_EQ, and a mismatch prints both sides.
std::vector<std::pair<std::string, std::vector<std::string>>> namesAndFields(const TVelDsvReader& r) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const auto& e : r.elements())
        out.emplace_back(e.name, e.fields);
    return out;
}

// True when one and the same line holds both texts. b defaults to empty, and find of an empty
// string matches at position 0, so with one argument only a is checked. Tests use it to tie a
// message to its file and line and to the element or value named in that line.
bool mentions(const std::vector<std::string>& lines, const std::string& a, const std::string& b = {}) {
    for (const auto& l : lines)
        if (l.find(a) != std::string::npos && l.find(b) != std::string::npos)
            return true;
    return false;
}

} // namespace

// Each case pairs a stored time with its short text (minutes, seconds, hundredths) and its long
// text (hours added). Judging by the pairs, makeTime takes minutes, seconds, tenths and
// hundredths, so makeTime(1, 2, 3, 4) is written 1:02,34.
TEST(DsvTimes, WrittenAndReadInBothForms) {
    struct Case {
        core::SwimTime t;
        const char* four;
        const char* seven;
    };
    // The raw value 10 is less than one hundredth in stored units, so both forms print zeros
    // rather than rounding up. The fifth case's last argument gives a time kept to the tenth, so
    // its hundredths digit is written as 0.
    const Case cases[] = {
        {core::makeTime(0, 59, 9, 9), "0:59,99", "00:00:59,99"},
        {core::makeTime(1, 2, 3, 4), "1:02,34", "00:01:02,34"},
        {0, "0:00,00", "00:00:00,00"},
        {10, "0:00,00", "00:00:00,00"},
        {core::makeTime(1, 2, 3, 0, true), "1:02,30", "00:01:02,30"}, // taken to the tenth
        {core::makeTime(17, 5, 0, 1), "17:05,01", "00:17:05,01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dsv::formatTime4(c.t), c.four);
        EXPECT_EQ(dsv::formatTime7(c.t), c.seven);
    }
    // parseTime accepts both the long and the short form. It also accepts bare seconds with a dot
    // and tenths: "29.5" gives 29 seconds and 5 tenths. An empty text and an all-zero time both
    // give 0, and one full hour reads as kMaxTime.
    EXPECT_EQ(dsv::parseTime("00:01:02,34"), core::makeTime(1, 2, 3, 4));
    EXPECT_EQ(dsv::parseTime("1:01,44"), core::makeTime(1, 1, 4, 4));
    EXPECT_EQ(dsv::parseTime("0:30,00"), core::makeTime(0, 30, 0, 0));
    EXPECT_EQ(dsv::parseTime("29.5"), core::makeTime(0, 29, 5, 0));
    EXPECT_EQ(dsv::parseTime("00:00:00,00"), 0);
    EXPECT_EQ(dsv::parseTime(""), 0);
    EXPECT_EQ(dsv::parseTime("01:00:00,00"), core::kMaxTime);
    // Each of these yields no value rather than a zero time: letters, 75 seconds, a bare number,
    // three decimals, a semicolon in place of the comma, and a leading minus.
    for (const char* bad : {"abc", "1:75,00", "12", "1:02,345", "00:01:02;34", "-1:00,00"})
        EXPECT_FALSE(dsv::parseTime(bad).has_value()) << bad;
}

// The same format 4 entry list is written twice: once with one element per line, once squeezed
// with comments and line breaks anywhere. Reading both must give the same elements.
TEST(DsvReader, Format4ElementsSpreadOrBunchedReadTheSame) {
    // In format 4 the list type stands as an element of its own before FORMAT, and FORMAT carries
    // the number and the code page name.
    const std::string oneEach = "VEREINSMELDELISTE:\n"
                                "FORMAT:4;ANSI;\n"
                                "VERANSTALTUNG: Test;Adorf;\n"
                                "ABSCHNITT:1;12.06.2005;09:00;\n"
                                "WETTKAMPF:1;1;4*100 L X;\n"
                                "VEREIN:SV Adorf;\n"
                                "PNMELDUNG:Keller, Simone;123;W;98;;\n"
                                "STARTS:1;1:02,34;\n"
                                "DATEIENDE\n";
    // Same content, but with a comment running over two lines, several elements on one line,
    // fields broken across lines, the club name in quotes and a stray word before VEREIN.
    const std::string bunched = "(* a comment\nover two lines *)VEREINSMELDELISTE: FORMAT:4;ANSI; VERANSTALTUNG:\n"
                                " Test;Adorf; ABSCHNITT:1;12.06.2005;\n09:00; WETTKAMPF:1;1;4*100 L X; vereins"
                                "bezeichnung\nVEREIN:SV \"Adorf\";\nPNMELDUNG:Keller, Simone;123;W;98;;STARTS:1;\n"
                                "1:02,34;DATEIENDE";
    TVelDsvReader a, b;
    // On failure the reader's errors are printed, so a broken parse shows its message instead of
    // only a false value.
    ASSERT_TRUE(a.loadFromBytes(oneEach, "a.dsv")) << ::testing::PrintToString(a.errors());
    ASSERT_TRUE(b.loadFromBytes(bunched, "b.dsv")) << ::testing::PrintToString(b.errors());
    // The list type, format number, meet name and the last ABSCHNITT date are derived from the
    // elements. 12.06.2005 is read day first.
    EXPECT_EQ(a.listType(), DsvListType::ClubEntries);
    EXPECT_EQ(a.format(), 4);
    EXPECT_EQ(a.formatValue(), "4");
    EXPECT_EQ(a.meetName(), "Test");
    EXPECT_EQ(a.lastDate(), QDate(2005, 6, 12));
    // Equality of every element other than WETTKAMPF shows that the reader removes the comment,
    // joins the broken fields and drops the quotes around the club name.
    auto fa = namesAndFields(a), fb = namesAndFields(b);
    // The stray word before VEREIN is part of the WETTKAMPF element in the bunched text.
    ASSERT_EQ(fa.size(), fb.size());
    // WETTKAMPF is skipped because in the squeezed text it swallowed the stray words up to VEREIN.
    for (std::size_t i = 0; i < fa.size(); ++i) {
        if (fa[i].first != "WETTKAMPF") {
            EXPECT_EQ(fa[i], fb[i]) << i;
        }
    }
    // The element name is matched regardless of case, and fields count from 1. The second argument
    // is where the search begins, so passing lastFound() looks for the STARTS that follows the
    // PNMELDUNG just found.
    EXPECT_EQ(b.findValue("pnmeldung", 0, 1), "Keller, Simone");
    EXPECT_EQ(b.findValue("STARTS", b.lastFound(), 2), "1:02,34");
}

// The same club name in three byte encodings must decode to the same UTF-8 text. encoding()
// reports the code page chosen.
TEST(DsvReader, CodePagesAndUtf8) {
    // "Müller" in the OEM code page (0x81), in the ANSI one (0xFC), and in UTF-8.
    const std::string oem = "VEREINSMELDELISTE:\nFORMAT:4;ANSI;\nVEREIN:M\x81ller;\nDATEIENDE\n";
    const std::string ansi = "VEREINSMELDELISTE:\nFORMAT:4;ANSI;\nVEREIN:M\xFCller;\nDATEIENDE\n";
    // A format 7 file is decoded as UTF-8, while the two format 4 files are told apart by their
    // byte for the same letter.
    const std::string utf8 = "FORMAT:Vereinsmeldeliste;7;\nVEREIN:M\xC3\xBCller;0;17;GER;\nDATEIENDE\n";
    for (const auto& [bytes, enc] :
         {std::pair{oem, "CP850"}, std::pair{ansi, "WINDOWS-1252"}, std::pair{utf8, "UTF-8"}}) {
        // A fresh reader for each file, so detection from one file cannot carry over to the next.
        TVelDsvReader r;
        ASSERT_TRUE(r.loadFromBytes(bytes, "x.dsv")) << enc;
        EXPECT_EQ(r.encoding(), enc);
        EXPECT_EQ(r.findValue("VEREIN", 0, 1), "M\xC3\xBCller") << enc;
    }
    // A UTF-8 file with one line of other bytes: that line is reported with its element and left out.
    TVelDsvReader mixed;
    ASSERT_TRUE(mixed.loadFromBytes("FORMAT:Vereinsmeldeliste;7;\nVEREIN:M\xC3\xBCller;0;17;GER;\n"
                                    "PNMELDUNG:M\xFCller, Anna;0;1;W;2010;;;;;;\nDATEIENDE\n",
                                    "m.dsv7"));
    EXPECT_TRUE(mentions(mixed.warnings(), "m.dsv7, line 3", "PNMELDUNG"))
        << ::testing::PrintToString(mixed.warnings());
    EXPECT_EQ(mixed.find("PNMELDUNG"), nullptr);
}

// A file cut off reads like a shorter file but lacks its DATEIENDE: refused with its last line named,
// or, when asked for, taken up to there with a warning that comes first.
TEST(DsvReader, ACutFileIsRefusedUnlessThePartIsAskedFor) {
    // Ten lines ending in DATEIENDE, cut below at several points. The first PNMELDUNG and its
    // STARTPN lie within the first seven lines.
    const std::string f7 = "FORMAT:Vereinsmeldeliste;7;\n"
                           "VERANSTALTUNG:Adorfer Pokal;Adorf;25;AUTOMATISCH;\n"
                           "ABSCHNITT:1;09.03.2025;09:00;;\n"
                           "WETTKAMPF:1;E;1;;100;F;GL;W;;;\n"
                           "VEREIN:SV Adorf;1234;17;GER;\n"
                           "PNMELDUNG:Keller, Simone;0;1;W;2010;;;GER;;;\n"
                           "STARTPN:1;1;00:01:02,34;\n"
                           "PNMELDUNG:Blum, Lea;0;2;W;2011;;;GER;;;\n"
                           "STARTPN:2;1;00:01:05,00;\n"
                           "DATEIENDE\n";
    const std::string f4 = "VEREINSMELDELISTE:\nFORMAT:4;ANSI;\nVERANSTALTUNG: Test;Adorf;\nVEREIN:SV Adorf;\n"
                           "PNMELDUNG:Keller, Simone;123;W;98;;\nSTARTS:1;1:02,34;\nPNMELDUNG:Blum, Lea;124;W;99;;\n"
                           "STARTS:1;1:05,00;\nDATEIENDE\n";
    // Keeps the first n lines with their line ends: each pass moves at past the next '\n'. For
    // example, cut(f7, 7) stops right after the first STARTPN line.
    const auto cut = [](const std::string& text, int lines) {
        std::size_t at = 0;
        for (int i = 0; i < lines; ++i)
            at = text.find('\n', at) + 1;
        return text.substr(0, at);
    };
    struct Case {
        const char* what;
        std::string text;
        int lastLine;
    } cases[] = {
        {"format 7 after a swimmer", cut(f7, 7), 7},
        {"format 7 in the middle of a line", cut(f7, 8) + "STARTPN:2;1;00:0", 9},
        {"format 4 after a swimmer", cut(f4, 6), 6},
    };
    for (const auto& c : cases) {
        TVelDsvReader r;
        // Without setTakePartial the load fails. endsEarly is set, and an error names the file,
        // the last line read and the missing DATEIENDE.
        EXPECT_FALSE(r.loadFromBytes(c.text, "cut.dsv7")) << c.what;
        EXPECT_TRUE(r.endsEarly()) << c.what;
        EXPECT_TRUE(mentions(r.errors(), "cut.dsv7, line " + std::to_string(c.lastLine) + ":", "DATEIENDE"))
            << c.what << ": " << ::testing::PrintToString(r.errors());
        // The same text with setTakePartial loads. The first warning names that last line with
        // M426, and the elements before the cut stay readable.
        TVelDsvReader part;
        part.setTakePartial(true);
        ASSERT_TRUE(part.loadFromBytes(c.text, "cut.dsv7")) << c.what << ::testing::PrintToString(part.errors());
        ASSERT_FALSE(part.warnings().empty()) << c.what;
        EXPECT_TRUE(mentions({part.warnings().front()}, "line " + std::to_string(c.lastLine) + ":", "M426"))
            << c.what << ": " << ::testing::PrintToString(part.warnings());
        EXPECT_EQ(part.findValue("PNMELDUNG", 0, 1), "Keller, Simone") << c.what;
    }
    // Whole files, DATEIENDE also at the end of the last line, are no such case.
    for (const std::string& whole : {f7, f4, f4.substr(0, f4.size() - 11) + " DATEIENDE\n", f4 + "\x1a", f7 + "\x1a"}) {
        TVelDsvReader r;
        EXPECT_TRUE(r.loadFromBytes(whole, "whole.dsv")) << ::testing::PrintToString(r.errors());
        EXPECT_FALSE(r.endsEarly());
        EXPECT_EQ(r.findValue("PNMELDUNG", 0, 1), "Keller, Simone");
    }
}

// CRLF line ends, a comment before FORMAT, and a space after the FORMAT colon are all accepted.
// The organizer element runs past its line end.
TEST(DsvReader, NewerFormatsContinuedLinesUnknownAndMixedElements) {
    TVelDsvReader r;
    ASSERT_TRUE(r.loadFromBytes("(* made by hand *)\r\nFORMAT: Wettkampfergebnisliste;7;\r\n"
                                "AUSRICHTER:SC Duisburg;Biene, Petra;Wabenstr. 69;47055;Duisburg;GER;0888/22222;\r\n"
                                "0888/22223;PetraBiene@example.org;\r\n"
                                "LASTSCHRIFT:1;\r\nLASTSCHRIFT:2;\r\nDATEIENDE\r\n",
                                "r.dsv7"));
    EXPECT_EQ(r.listType(), DsvListType::MeetResults);
    EXPECT_EQ(r.format(), 7);
    const DsvElement* a = r.find("AUSRICHTER");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->fields.size(), 9u);
    EXPECT_EQ(a->field(9), "PetraBiene@example.org");
    EXPECT_EQ(a->line, 3);
    // LASTSCHRIFT appears twice but is warned about once, at its first line, 5.
    ASSERT_EQ(r.warnings().size(), 1u) << "an unknown element is reported once";
    EXPECT_TRUE(mentions(r.warnings(), "line 5", "LASTSCHRIFT"));

    // Each text must be refused, with a message naming the file and the given phrase.
    struct Bad {
        const char* text;
        const char* says;
    };
    // In order: a format 4 element in a format 7 list, a second FORMAT, an unknown list type, a
    // file not starting with FORMAT, a format 4 header claiming 7, and a text with only a comment.
    const Bad bad[] = {
        {"FORMAT:Vereinsmeldeliste;7;\nVEREIN:X;0;1;GER;\nSTARTS:1;1:00,00;\nDATEIENDE\n", "line 3: element STARTS"},
        {"FORMAT:Vereinsmeldeliste;7;\nFORMAT:Vereinsmeldeliste;4;\nDATEIENDE\n", "line 2: a second FORMAT"},
        {"FORMAT:Meldeliste;7;\nDATEIENDE\n", "list type Meldeliste"},
        {"VEREIN:X;\nDATEIENDE\n", "does not begin with FORMAT"},
        {"VEREINSMELDELISTE:\nFORMAT:7;\nDATEIENDE\n", "FORMAT 7"},
        {"(* nothing *)", "no elements"},
    };
    for (const auto& b : bad) {
        TVelDsvReader x;
        EXPECT_FALSE(x.loadFromBytes(b.text, "bad.dsv7")) << b.text;
        EXPECT_TRUE(mentions(x.errors(), "bad.dsv7", b.says)) << ::testing::PrintToString(x.errors());
    }
}

// The writer escapes values, ends lines, adds DATEIENDE, converts to ANSI on request, and saves
// plain or zipped.
TEST(DsvWriter, ValuesWithSemicolonsAndSaving) {
    TVelDsvWriter w;
    // A semicolon inside a value is replaced by a space, so "SV; Adorf" becomes "SV  Adorf" with
    // two spaces and the field count stays right. An empty value still gets its own separator.
    w.element("VEREIN", {"SV; Adorf", "1234", "", "GER"});
    w.element("FORMAT", {"Vereinsmeldeliste", "7"});
    EXPECT_EQ(w.lines()[0], "VEREIN:SV  Adorf;1234;;GER;");
    // text(false) ends each line with CR LF and appends DATEIENDE itself. Elements keep the order
    // they were added in, with FORMAT left second here.
    EXPECT_EQ(w.text(false), "VEREIN:SV  Adorf;1234;;GER;\r\nFORMAT:Vereinsmeldeliste;7;\r\nDATEIENDE\r\n");
    TVelDsvWriter u;
    u.element("VEREIN", {"M\xC3\xBCller \xE2\x82\xAC"});
    // text(true) writes ANSI bytes. The two-byte UTF-8 letter becomes one byte, and the three-byte
    // sequence with no ANSI byte comes out as "?".
    EXPECT_EQ(u.text(true), "VEREIN:M\xFCller ?;\r\nDATEIENDE\r\n");

    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string path = (tmp.path() + "/2025-06-01-Adorf-Wk.dsv7").toStdString();
    // save returns the written path on success and an error with text otherwise.
    auto plain = u.save(path, false, false);
    ASSERT_TRUE(plain.ok()) << plain.error().text();
    // With the second argument true, a zip is written beside the plain file under the same base
    // name with .zip, and that path is returned.
    auto zipped = u.save(path, true, false);
    ASSERT_TRUE(zipped.ok()) << zipped.error().text();
    EXPECT_EQ(zipped.value(), (tmp.path() + "/2025-06-01-Adorf-Wk.zip").toStdString());
    TVelDsvReader r1, r2;
    // The writer's text has no FORMAT element, so this load may be refused. The assertion also
    // accepts a refusal with exactly one error.
    ASSERT_TRUE(r1.loadFromFile(plain.value()) || r1.errors().size() == 1); // no FORMAT line: refused
    // The zip is read through the file it holds. fileName joins archive and member name, and the
    // value read equals the original UTF-8 text.
    r2.loadFromFile(zipped.value());
    EXPECT_EQ(r2.findValue("VEREIN", 0, 1), "M\xC3\xBCller \xE2\x82\xAC");
    EXPECT_EQ(r2.fileName(), "2025-06-01-Adorf-Wk.zip/2025-06-01-Adorf-Wk.dsv7");
}

namespace {

// Each test gets a store in a temporary directory with one meet open. Helpers load DSV text and
// import it, then read the meet's tables back as text rows for comparison.
class DsvImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store's data directory lies inside m_tmp, so without a valid temporary directory the
        // test stops here.
        ASSERT_TRUE(m_tmp.isValid());
        m_store = std::make_unique<store::MeetStore>((m_tmp.path() + "/data").toStdString());
        ASSERT_TRUE(m_store->startUp().ok());
        // The tests use openMeet(-1) to start from an empty meet. They call it again later to
        // import into a second, empty one.
        ASSERT_TRUE(m_store->openMeet(-1).ok());
    }
    // A reader refusal is turned into an error outcome carrying all its messages, and nothing
    // reaches the store. Otherwise the reader is imported.
    Outcome<LenexImportReport> importText(const std::string& text, const std::string& name, bool createEvents = true) {
        TVelDsvReader r;
        if (!r.loadFromBytes(text, name))
            return makeError(joinLines(r.errors()));
        return importReader(r, createEvents);
    }
    // createEvents also switches age-group creation, so an import with false uses only the meet's
    // own events and groups. Missing codes are always assigned.
    Outcome<LenexImportReport> importReader(TVelDsvReader& r, bool createEvents = true) {
        LenexImportOptions o;
        o.createEvents = createEvents;
        o.createAgeGroups = createEvents;
        o.assignMissingCodes = true;
        DsvSource s(r);
        return importEntries(*m_store, s, o);
    }
    // Every value becomes text and NULL becomes "null", so rows compare against string literals. A
    // failed query returns one row holding the error, which makes the comparison fail with the
    // message shown.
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

    // Declared before m_store, so by the language's reverse order of destruction the store is
    // destroyed before the directory holding its data is removed.
    QTemporaryDir m_tmp;
    std::unique_ptr<store::MeetStore> m_store;
};

const char* const kEntries7 = "FORMAT:Vereinsmeldeliste;7;\n"
                              "ERZEUGER:Hand;1;a@b.de;\n"
                              "VERANSTALTUNG:Test;Adorf;25;AUTOMATISCH;\n"
                              "ABSCHNITT:1;09.03.2025;16:00;;\n"
                              "WETTKAMPF:1;V;1;;100;F;GL;W;;;\n"
                              "WETTKAMPF:4;E;1;4;50;B;GL;M;;;\n"
                              "WETTKAMPF:101;F;1;;100;F;GL;W;1;V;\n"
                              "VEREIN:SV Hansa Adorf;1234;17;GER;\n"
                              "ANSPRECHPARTNER:Muecke, Heinz;Kastenstr. 69;12345;Adorf;GER;0999;;h@example.org;\n"
                              "PNMELDUNG:Keller, Simone;123456;4711;W;2010;;;GER;;;\n"
                              "STARTPN:4711;1;00:01:01,02;\n"
                              "STARTPN:4711;7;00:01:01,02;\n"
                              "STARTPN:4711;1;1:0x,00;\n"
                              "PNMELDUNG:Lustig, Peter;0;4713;M;2009;;;GER;;;\n"
                              "PNMELDUNG:Reimer, Ralf;0;4714;M;2009;;;GER;;;\n"
                              "PNMELDUNG:Buchen;0;4715;M;2010;;;GER;;;\n"
                              "PNMELDUNG:Schlimm, Ralf;0;4716;M;2009;;;\n"
                              "PNMELDUNG:Kurz;0;\n"
                              "STMELDUNG:1;2525;JG;2009;2010;;\n"
                              "STARTST:2525;4;00:04:30,04;\n"
                              "STAFFELPERSON:2525;4;4713;1;\n"
                              "STAFFELPERSON:2525;4;4714;2;\n"
                              "STAFFELPERSON:2525;4;4715;3;\n"
                              "STAFFELPERSON:2525;4;4716;4;\n"
                              "DATEIENDE\n";

} // namespace

// Imports kEntries7 into the empty meet, checks the counts, the stored rows and the warnings, then
// imports it again.
TEST_F(DsvImportTest, Format7EntriesWithRelayLegsAndBadElements) {
    auto r = importText(kEntries7, "e.dsv7");
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->eventsCreated, 3);
    EXPECT_EQ(r->clubsNew, 1);
    EXPECT_EQ(r->swimmersNew, 5);
    EXPECT_EQ(r->relaysNew, 1);
    EXPECT_EQ(r->entriesNew, 2);
    // Each bad element is named with file, line and element; the good ones are imported.
    EXPECT_TRUE(mentions(r->warnings, "e.dsv7, line 12: STARTPN", "event 7"));
    EXPECT_TRUE(mentions(r->warnings, "e.dsv7, line 13: STARTPN", "1:0x,00"));
    EXPECT_TRUE(mentions(r->warnings, "e.dsv7, line 18: PNMELDUNG", "2 fields"));
    // Gender W is stored as 1 and the club code 1234 as KlubAbk. The entry time 00:01:01,02
    // becomes makeTime(1, 1, 0, 2).
    EXPECT_EQ(rows("SELECT s.Name, s.Vorname, s.Geschlecht, substr(s.Birthdate, 1, 4), s.KlubAbk, m.RiZeit "
                   "FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" WHERE m.Nummer = 1"),
              (std::vector<std::vector<std::string>>{
                  {"Keller", "Simone", "1", "2010", "1234", std::to_string(core::makeTime(1, 1, 0, 2))}}));
    EXPECT_EQ(one("SELECT Liznum FROM schwimmer WHERE Name = 'Keller'"), "123456");
    // The relay's legs, in order.
    EXPECT_EQ(rows("SELECT (SELECT Name FROM schwimmer WHERE \"SW-ID\" = r.SwID01), (SELECT Name FROM schwimmer "
                   "WHERE \"SW-ID\" = r.SwID04) FROM resultate r WHERE r.Nummer = 4"),
              (std::vector<std::vector<std::string>>{{"Lustig", "Schlimm"}}));
    EXPECT_EQ(one("SELECT RiZeit FROM meldung WHERE Nummer = 4"), std::to_string(core::makeTime(4, 30, 0, 4)));
    // The single ABSCHNITT becomes one session row.
    EXPECT_EQ(one("SELECT COUNT(*) FROM abschnitte"), "1");

    // Read again: everything is found, nothing doubled.
    auto again = importText(kEntries7, "e.dsv7");
    ASSERT_TRUE(again.ok()) << again.error().text();
    EXPECT_EQ(again->swimmersNew, 0);
    EXPECT_EQ(again->entriesNew, 0);
    EXPECT_EQ(again->entriesExisting, 2);
}

TEST_F(DsvImportTest, DefinitionsAndResultsMakeEventsAgeGroupsResultsAndSplits) {
    const std::string results =
        "FORMAT:Wettkampfergebnisliste;7;\n"
        "VERANSTALTUNG:Test;Adorf;25;AUTOMATISCH;\n"
        "ABSCHNITT:1;09.03.2025;16:00;;\n"
        "WETTKAMPF:1;V;1;;100;F;GL;W;SW;;;\n"
        "WETTKAMPF:1;F;1;;100;F;GL;W;SW;1;V;\n"
        "WETTKAMPF:4;E;1;4;100;L;GL;X;SW;;;\n"
        "WETTKAMPF:5;E;1;;50;B;BE;M;SW;;;\n"
        "WERTUNG:1;V;1;JG;0;9999;;Offen;\n"
        "WERTUNG:1;V;2;JG;2010;2011;W;Jahrgang 2010/11;\n"
        "WERTUNG:1;F;3;JG;0;;;Finale;\n"
        "WERTUNG:4;E;4;AK;80+;;;Masters;\n"
        "WERTUNG:5;E;5;JG;0;9999;;Offen;\n"
        "VEREIN:SV Adorf;1234;17;GER;\n"
        "VEREIN:Delphin Burgstadt;0;0;DEN;\n"
        "PNERGEBNIS:1;V;1;2;;Keller, Simone;123456;10;W;2010;;SV Adorf;1234;00:01:00,82;;;GER;;;\n"
        "PNERGEBNIS:1;V;2;1;;Keller, Simone;123456;10;W;2010;;SV Adorf;1234;00:01:00,82;;;GER;;;\n"
        "PNZWISCHENZEIT:10;1;V;50;00:00:29,06;\n"
        "PNREAKTION:10;1;V;+;00:00:00,65;\n"
        "PNERGEBNIS:1;F;3;1;;Keller, Simone;123456;10;W;2010;;SV Adorf;1234;00:00:59,90;;;GER;;;\n"
        "PNERGEBNIS:1;V;1;0;DS;Post, Nicola;0;11;W;2011;;Delphin Burgstadt;0;00:01:05,00;"
        "Beine wechselseitig;;DEN;;;\n"
        "PNERGEBNIS:1;V;1;0;NA;Evers, Clara;0;12;W;2011;;Delphin Burgstadt;0;00:00:00,00;;;;;\n"
        "PNERGEBNIS:5;E;5;1;;Lustig, Peter;0;13;M;2009;;SV Adorf;1234;00:00:45,00;;;;;\n"
        "STERGEBNIS:4;E;4;1;;1;900;SV Adorf;1234;00:04:30,84;;;;\n"
        "STAFFELPERSON:900;4;E;Keller, Simone;123456;1;W;2010;;GER;;;\n"
        "STAFFELPERSON:900;4;E;Lustig, Peter;0;2;M;2009;;GER;;;\n"
        "STAFFELPERSON:900;4;E;Neu, Nina;0;3;W;2011;;GER;;;\n"
        "STZWISCHENZEIT:900;4;E;1;100;00:01:03,61;\n"
        "STZWISCHENZEIT:900;4;E;2;200;00:02:10,02;\n"
        "STZWISCHENZEIT:900;4;E;9;250;9:99;\n"
        "DATEIENDE\n";
    auto r = importText(results, "p.dsv7");
    ASSERT_TRUE(r.ok()) << r.error().text();
    // Heats and final of event 1 share one number, so events 1, 4 and 5 make three.
    EXPECT_EQ(r->eventsCreated, 3);
    // Six swims: the event 1 heat, its final, the two unranked, event 5 and the relay.
    EXPECT_EQ(r->results, 6) << "a swim ranked in two age groups is one result";
    EXPECT_TRUE(mentions(r->warnings, "line 29: STZWISCHENZEIT", "9:99")) << ::testing::PrintToString(r->warnings);
    // Age groups from the classes (ages in the meet year 2025); the final's class is not one of event 1.
    EXPECT_EQ(rows("SELECT k.Code, k.MinJahr, k.MaxJahr FROM kategorie k JOIN rennen r ON r.\"RN-ID\" = k.\"RN-ID\" "
                   "WHERE r.Nummer = 1 ORDER BY k.Code"),
              (std::vector<std::vector<std::string>>{{"1", "0", "99"}, {"2", "14", "15"}}));
    // The kick event keeps its name as a discipline of its own.
    EXPECT_EQ(one("SELECT COUNT(*) FROM rennen WHERE Nummer = 5"), "1");
    // Heats and final of Keller; the status of the two who did not finish ranked.
    EXPECT_EQ(rows("SELECT m.RecType, m.Zeit, m.SortCode, m.Rang FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = "
                   "m.\"SW-ID\" WHERE s.Name = 'Keller' AND m.Nummer = 1 ORDER BY m.RecType DESC"),
              (std::vector<std::vector<std::string>>{{"99", std::to_string(core::makeTime(1, 0, 8, 2)), "0", "2"},
                                                     {"10", std::to_string(core::makeTime(0, 59, 9, 0)), "0", "1"}}));
    // Status DS is stored as SortCode 2, and its reason text lands in Kommentar.
    EXPECT_EQ(
        one("SELECT m.SortCode FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" WHERE s.Name = 'Post'"),
        "2");
    EXPECT_EQ(one("SELECT r.Kommentar FROM resultate r JOIN schwimmer s ON s.\"SW-ID\" = r.\"SW-ID\" WHERE s.Name = "
                  "'Post'"),
              "Beine wechselseitig");
    // Status NA is stored as SortCode 6.
    EXPECT_EQ(one("SELECT m.SortCode FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" WHERE s.Name = "
                  "'Evers'"),
              "6");
    // The 50 m split fills Split01. The reaction "+" with 00:00:00,65 is kept as the text "+065".
    EXPECT_EQ(rows("SELECT r.Split01, r.Abloes01 FROM resultate r JOIN schwimmer s ON s.\"SW-ID\" = r.\"SW-ID\" WHERE "
                   "s.Name = 'Keller' AND r.Nummer = 1 AND r.RecType = 99"),
              (std::vector<std::vector<std::string>>{{std::to_string(core::makeTime(0, 29, 0, 6)), "+065"}}));
    // The relay: its swimmers (one only named there), its splits.
    EXPECT_EQ(rows("SELECT (SELECT Name FROM schwimmer WHERE \"SW-ID\" = r.SwID01), (SELECT Name FROM schwimmer "
                   "WHERE \"SW-ID\" = r.SwID03), r.Split02, r.Split04 FROM resultate r WHERE r.Nummer = 4"),
              (std::vector<std::vector<std::string>>{{"Keller", "Neu", std::to_string(core::makeTime(1, 3, 6, 1)),
                                                      std::to_string(core::makeTime(2, 10, 0, 2))}}));
    // The swimmer found both in an individual result and on a relay leg is stored once.
    EXPECT_EQ(one("SELECT COUNT(*) FROM schwimmer WHERE Name = 'Keller'"), "1");
    // The foreign club without a number got a code from its name.
    EXPECT_EQ(one("SELECT COUNT(*) FROM schwimmer WHERE Nation = 'DEN'"), "2");
}

// A format 4 club entry list: WETTKAMPF with distance, stroke and gender as one text, VEREIN with
// labeled LSV and NATION fields, and a relay with an age text.
TEST_F(DsvImportTest, Format4EntryListStillReads) {
    const std::string f4 = "VEREINSMELDELISTE:\n"
                           "FORMAT:4;ANSI;\n"
                           "VERANSTALTUNG: Test;Adorf;\n"
                           "ABSCHNITT:1;12.06.2025;09:00;\n"
                           "WETTKAMPF:1;1;100 F W;\n"
                           "WETTKAMPF:2;1;4*100 L X;\n"
                           "VEREIN:SV Adorf;LSV:17;NATION:GER;\n"
                           "ANSPRECHPARTNER:Muecke, Heinz;Str. 1;12345;Adorf;;0999;;h@example.org;\n"
                           "PNMELDUNG:Keller, Simone;123;W;98;;\n"
                           "STARTS:1;1:02,34;\n"
                           "STMELDUNG:1;AK:120+;\n"
                           "STARTS:2;4:30,00;\n"
                           "DATEIENDE\n";
    TVelDsvReader reader;
    ASSERT_TRUE(reader.loadFromBytes(f4, "f4.dsv")) << ::testing::PrintToString(reader.errors());
    auto r = importReader(reader);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->eventsCreated, 2);
    EXPECT_EQ(r->entriesNew, 2);
    // The two-digit year 98 becomes 1998.
    EXPECT_EQ(one("SELECT substr(Birthdate, 1, 4) FROM schwimmer WHERE Name = 'Keller'"), "1998");
    EXPECT_EQ(one("SELECT RiZeit FROM meldung WHERE Nummer = 1"), std::to_string(core::makeTime(1, 2, 3, 4)));
    // AK:120+ : a relay whose swimmers are 120 years together, born 120 years before the meet year.
    EXPECT_EQ(one("SELECT substr(Birthdate, 1, 4) FROM schwimmer WHERE IstStaffel = 1"), "1905");
}

// A warning on every line of a long file: the first hundred are kept, the rest counted in one line.
TEST_F(DsvImportTest, WarningsAreCappedWithTheirCountKept) {
    std::string text = "FORMAT:Vereinsmeldeliste;7;\nVERANSTALTUNG:Test;Adorf;25;AUTOMATISCH;\n"
                       "ABSCHNITT:1;09.03.2025;16:00;;\nWETTKAMPF:1;V;1;;100;F;GL;W;;;\n"
                       "VEREIN:SV Adorf;1234;17;GER;\nPNMELDUNG:Keller, Simone;123456;4711;W;2010;;;GER;;;\n";
    for (int i = 0; i < 250; ++i)
        text += "STARTPN:4711;9;00:01:01,02;\n"; // no event 9
    text += "DATEIENDE\n";
    auto r = importText(text, "many.dsv7");
    ASSERT_TRUE(r.ok()) << r.error().text();
    // 250 warnings, of which kWarningsKept remain plus one closing count line. The count after
    // M424 is warningsTotal minus 100, as the check below expects.
    ASSERT_EQ(r->warnings.size(), kWarningsKept + 1);
    EXPECT_GE(r->warningsTotal, 250);
    EXPECT_EQ(r->warnings.back(), "M424 (" + std::to_string(r->warningsTotal - 100) + ")");
    EXPECT_NE(r->warnings[0].find("many.dsv7, line 7"), std::string::npos) << r->warnings[0];
}

TEST_F(DsvImportTest, AFileThatDoesNotReadStoresNothing) {
    // WK is not a format 7 element, so the reader refuses the file and importText never reaches
    // the store.
    auto r = importText("FORMAT:Vereinsmeldeliste;7;\nVEREIN:X;0;1;GER;\nWK:1;V;\nDATEIENDE\n", "mix.dsv7");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().text().find("mix.dsv7, line 3"), std::string::npos) << r.error().text();
    // Neither the swimmer table nor the event table gained rows.
    EXPECT_EQ(one("SELECT COUNT(*) FROM schwimmer"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM rennen"), "0");
}

// Every real file imports into an empty meet; what arrives is counted again from the raw lines.
TEST_F(DsvImportTest, EveryCorpusFileImports) {
    // Every file in the corpus directory that matches the DSV patterns, case-insensitively for the
    // extension, in name order.
    const std::string dir = std::string(WAVELO_CORPUS_DIR) + "/dsv";
    WAVELO_NEED_CORPUS(dir);
    const QStringList files =
        QDir(QString::fromStdString(dir)).entryList({"*.dsv*", "*.DSV*"}, QDir::Files, QDir::Name);
    // Fewer than 15 files would mean the corpus was not found in full.
    ASSERT_GE(files.size(), 15);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        // A new, empty meet for each file, so counts from earlier files cannot mix in.
        ASSERT_TRUE(m_store->openMeet(-1).ok());
        const std::string path = dir + "/" + name.toStdString();
        TVelDsvReader reader;
        ASSERT_TRUE(reader.loadFromFile(path)) << ::testing::PrintToString(reader.errors());
        auto r = importReader(reader);
        ASSERT_TRUE(r.ok()) << r.error().text();
        // The independent count: raw lines, comments cut off, split at ";".
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        std::set<int> events;
        std::set<std::tuple<std::string, std::string, std::string, std::string>> swims;
        int starts = 0;
        // Splitting on ':' tells tagged elements apart from lines without a colon, which are
        // skipped. Fields are taken after the first colon and cut at ';'.
        for (QByteArray line : f.readAll().split('\n')) {
            if (int c = line.indexOf("(*"); c >= 0)
                line = line.left(c);
            const QList<QByteArray> parts = line.trimmed().split(':');
            if (parts.size() < 2)
                continue;
            const QList<QByteArray> v = line.mid(line.indexOf(':') + 1).split(';');
            auto field = [&](int i) { return i < v.size() ? v[i].trimmed().toStdString() : std::string(); };
            const QByteArray tag = parts[0].trimmed();
            // Events are counted by distinct WETTKAMPF number, so heats and final of one number
            // count once.
            if (tag == "WETTKAMPF")
                events.insert(std::stoi(field(0)));
            else if (tag == "PNERGEBNIS")
                swims.insert({"P", field(0), field(1), field(7)});
            else if (tag == "STERGEBNIS" && field(6) != "0")
                swims.insert({"S", field(0), field(1), field(6)});
            else if (tag == "STARTPN" || tag == "STARTST")
                ++starts;
        }
        // These must equal the import's own counts. New entries are compared only for club entry
        // lists, the only kind expected to carry STARTPN and STARTST.
        EXPECT_EQ(r->eventsCreated, static_cast<int>(events.size()));
        EXPECT_EQ(r->results, static_cast<int>(swims.size()));
        if (reader.listType() == DsvListType::ClubEntries) {
            EXPECT_EQ(r->entriesNew, starts);
        }
        EXPECT_EQ(one("SELECT COUNT(*) FROM rennen"), std::to_string(events.size()));
        // The meet is closed before the next file opens a new one.
        m_store->closeMeet();
    }
}

namespace {

// A small meet with results: two age groups, a disqualification, splits, a relay with its swimmers.
const char* const kSmallMeet = R"(<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0">
  <MEETS>
    <MEET name="Adorfer Pokal" city="Adorf" course="SCM" nation="GER" timing="AUTOMATIC">
      <AGEDATE value="2025-12-31" type="YEAR" />
      <SESSIONS>
        <SESSION number="1" date="2025-03-09" daytime="09:00">
          <EVENTS>
            <EVENT eventid="11" number="1" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" />
              <AGEGROUPS>
                <AGEGROUP agegroupid="1" agemin="14" agemax="15" />
                <AGEGROUP agegroupid="2" agemin="16" agemax="-1" />
              </AGEGROUPS>
            </EVENT>
            <EVENT eventid="12" number="2" gender="X" round="TIM"><SWIMSTYLE distance="50" stroke="MEDLEY" relaycount="4" /></EVENT>
          </EVENTS>
        </SESSION>
      </SESSIONS>
      <CLUBS>
        <CLUB name="SV Adorf" code="1234" nation="GER" region="17">
          <ATHLETES>
            <ATHLETE athleteid="1" lastname="Keller" firstname="Simone" gender="F" birthdate="2010-03-15" license="123456">
              <RESULTS><RESULT resultid="1" eventid="11" swimtime="00:01:02.34" agegroupid="1"><SPLITS><SPLIT distance="50" swimtime="00:00:29.06" /></SPLITS></RESULT></RESULTS>
            </ATHLETE>
            <ATHLETE athleteid="2" lastname="Post" firstname="Nicola" gender="F" birthdate="2000-05-06">
              <RESULTS><RESULT resultid="2" eventid="11" swimtime="00:01:05.00" status="DSQ" agegroupid="2" /></RESULTS>
            </ATHLETE>
            <ATHLETE athleteid="3" lastname="Lustig" firstname="Peter" gender="M" birthdate="2009-01-02" />
            <ATHLETE athleteid="4" lastname="Reimer" firstname="Ralf" gender="M" birthdate="2009-01-02" />
          </ATHLETES>
          <RELAYS>
            <RELAY number="1" gender="X">
              <RESULTS><RESULT resultid="3" eventid="12" swimtime="00:02:01.50">
                <SPLITS><SPLIT distance="50" swimtime="00:00:31.00" /><SPLIT distance="100" swimtime="00:01:02.00" /></SPLITS>
                <RELAYPOSITIONS><RELAYPOSITION number="1" athleteid="1" /><RELAYPOSITION number="2" athleteid="3" />
                  <RELAYPOSITION number="3" athleteid="2" /><RELAYPOSITION number="4" athleteid="4" /></RELAYPOSITIONS>
              </RESULT></RESULTS>
            </RELAY>
          </RELAYS>
        </CLUB>
      </CLUBS>
    </MEET>
  </MEETS>
</LENEX>
)";

// Builds the meet from kSmallMeet through the LENEX import, sets the meet's name, place, nation
// and date, then gives every timed, unflagged result place 1. Tests export it as DSV text and
// compare or read it back.
class DsvExportTest : public DsvImportTest {
protected:
    void SetUp() override {
        DsvImportTest::SetUp();
        TLenex doc;
        ASSERT_TRUE(doc.loadFromBytes(kSmallMeet, "meet.lef")) << ::testing::PrintToString(doc.errors());
        doc.selectCompetition(0);
        LenexImportOptions o;
        o.createEvents = true;
        o.createAgeGroups = true;
        o.keepResults = true;
        o.assignMissingCodes = true;
        // keepResults brings in the times, statuses, splits and relay positions as well as the
        // entries.
        auto r = LenexImport(*m_store).run(doc, o);
        ASSERT_TRUE(r.ok()) << r.error().text();
        store::MainData d = m_store->mainData();
        ASSERT_TRUE(d.set("edtBez", "Adorfer Pokal").ok());
        ASSERT_TRUE(d.set("edtOrt", "Adorf").ok());
        ASSERT_TRUE(d.set("ENation", "GER").ok());
        ASSERT_TRUE(d.set("edtDatum", "2025-03-09").ok());
        ASSERT_TRUE(d.set("RgrBahnLaenge", "0").ok());
        ASSERT_TRUE(m_store->saveMainData(d).ok());
        // Places as a ranking gives them.
        ASSERT_TRUE(
            m_store->meet().dbMeeting()->exec("UPDATE meldung SET Rang = 1 WHERE SortCode = 0 AND Zeit > 0").ok());
    }
    // Builds the documents and joins their lines with '\n' only, so expected texts use plain line
    // ends. A build error comes back as text starting "error: ", which any comparison then shows.
    std::string file(DsvExportKind kind, int format = 7, QTime deadlineTime = {}) {
        DsvExportOptions o;
        o.kind = kind;
        o.format = format;
        o.deadlineTime = deadlineTime;
        o.organizer = "Schwimmverband";
        o.host = "SV Adorf";
        o.contact.name = "Biene";
        o.contact.fname = "Petra";
        o.contact.email = "petra@example.org";
        // A fixed deadline date. deadlineTime stays empty unless passed in, and the definitions
        // list then shows 18:00.
        o.deadline = QDate(2025, 3, 1);
        DsvExportReport report;
        auto docs = buildDsvDocuments(*m_store, o, report);
        if (!docs)
            return "error: " + docs.error().text();
        std::string out;
        for (const auto& d : *docs)
            for (const auto& l : d.lines)
                out += l + "\n";
        return out;
    }
    // Events, age groups, swimmers and results with splits and legs, as comparable text.
    std::vector<std::vector<std::string>> content() {
        auto all = rows("SELECT 'E', r.Nummer, r.DiszipID, r.Geschlecht, r.ANummer FROM rennen r ORDER BY r.Nummer");
        for (auto& k : rows("SELECT 'K', r.Nummer, k.Code, k.MinJahr, k.MaxJahr FROM kategorie k JOIN rennen r ON "
                            "r.\"RN-ID\" = k.\"RN-ID\" ORDER BY r.Nummer, k.Code"))
            all.push_back(k);
        for (auto& s : rows("SELECT 'S', Name, Vorname, Geschlecht, substr(Birthdate, 1, 4), IstStaffel FROM schwimmer "
                            "ORDER BY IstStaffel, Name"))
            all.push_back(s);
        // The LEFT JOIN keeps entries without a result row, and IFNULL turns their missing splits
        // into 0 and a missing third leg into an empty name.
        for (auto& m :
             rows("SELECT 'M', s.Name, m.Nummer, m.RecType, m.Zeit, m.SortCode, m.Rang, IFNULL(r.Split01, 0), "
                  "IFNULL(r.Split02, 0), IFNULL((SELECT Name FROM schwimmer WHERE \"SW-ID\" = r.SwID03), '') "
                  "FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" LEFT JOIN resultate r ON "
                  "r.\"SW-ID\" = m.\"SW-ID\" AND r.Nummer = m.Nummer AND r.RecType = m.RecType "
                  "ORDER BY m.Nummer, s.Name"))
            all.push_back(m);
        return all;
    }
};

} // namespace

// Hand-checked against the format description: element order, field count and order, times.
TEST_F(DsvExportTest, DefinitionsListAsTheFormatDescribesIt) {
    // The expected text has no DATEIENDE, so the lines of a format 7 document from file() end
    // before it.
    const std::string text = file(DsvExportKind::Definition);
    const std::string expected = "FORMAT:Wettkampfdefinitionsliste;7;\n"
                                 "ERZEUGER:Wavelo Meet;" WAVELO_TEST_VERSION ";petra@example.org;\n"
                                 "VERANSTALTUNG:Adorfer Pokal;Adorf;25;AUTOMATISCH;\n"
                                 "VERANSTALTUNGSORT:;;;Adorf;GER;;;;\n"
                                 "AUSSCHREIBUNGIMNETZ:;\n"
                                 "VERANSTALTER:Schwimmverband;\n"
                                 "AUSRICHTER:SV Adorf;Biene, Petra;;;;GER;;;petra@example.org;\n"
                                 "MELDEADRESSE:Biene, Petra;;;;GER;;;petra@example.org;\n"
                                 "MELDESCHLUSS:01.03.2025;18:00;\n"
                                 "ABSCHNITT:1;09.03.2025;;;09:00;N;\n"
                                 "WETTKAMPF:1;E;1;;100;F;GL;W;SW;;;\n"
                                 "WETTKAMPF:2;E;1;4;50;L;GL;X;SW;;;\n"
                                 "WERTUNG:1;E;1001;JG;2010;2011;;Jahrgang 2010 - 2011;\n"
                                 "WERTUNG:1;E;1002;JG;0;2009;;Jahrgang 2009 und älter;\n"
                                 "WERTUNG:2;E;2001;JG;0;9999;;Offene Wertung;\n"
                                 "MELDEGELD:Einzelmeldegeld;0,00;;\n";
    EXPECT_EQ(text, expected);
}

TEST_F(DsvExportTest, ResultListsCarryPlacesStatusesSplitsAndLegs) {
    const std::string text = file(DsvExportKind::Results);
    for (const char* line :
         {"VEREIN:SV Adorf;1234;17;GER;\n",
          "PNERGEBNIS:1;E;1001;1;;Keller, Simone;123456;1;W;2010;;SV Adorf;1234;00:01:02,34;;;GER;;;\n",
          "PNZWISCHENZEIT:1;1;E;50;00:00:29,06;\n", "STERGEBNIS:2;E;2001;1;;1;1;SV Adorf;1234;00:02:01,50;;;;\n",
          "STAFFELPERSON:1;2;E;Lustig, Peter;0;2;M;2009;;GER;;;\n", "STZWISCHENZEIT:1;2;E;2;100;00:01:02,00;\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    // The disqualified swim is written with place 0 and status DS.
    EXPECT_NE(text.find(";0;DS;Post, Nicola;"), std::string::npos) << text;
    const std::string club = file(DsvExportKind::ClubResults);
    // The club result lists write a swimmer's result and a relay's result as elements of their
    // own.
    EXPECT_NE(club.find("PERSONENERGEBNIS:1;1;E;1001;1;00:01:02,34;;;;\n"), std::string::npos) << club;
    EXPECT_NE(club.find("STAFFELERGEBNIS:1;2;E;2001;1;00:02:01,50;;;;;\n"), std::string::npos) << club;
}

// The meet written as definitions and result list and read into an empty meet is the same meet.
TEST_F(DsvExportTest, RoundTripIntoAnEmptyMeet) {
    const auto before = content();
    // Both lists are taken from the full meet before a new, empty meet is opened.
    const std::string def = file(DsvExportKind::Definition), res = file(DsvExportKind::Results);
    ASSERT_TRUE(m_store->openMeet(-1).ok());
    for (const auto& [text, name] : {std::pair{def, "def.dsv7"}, std::pair{res, "res.dsv7"}}) {
        // file() leaves out DATEIENDE in format 7, so it is added here. A clean import must give
        // no warning at all.
        auto r = importText(text + "DATEIENDE\n", name);
        ASSERT_TRUE(r.ok()) << name << ": " << r.error().text();
        EXPECT_TRUE(r->warnings.empty()) << ::testing::PrintToString(r->warnings);
    }
    EXPECT_EQ(content(), before);
}

namespace {

void exec(store::MeetStore& store, const std::string& sql) {
    auto st = store.meet().dbMeeting()->exec(sql);
    ASSERT_TRUE(st.ok()) << sql << ": " << st.error().text();
}

} // namespace

// Format 4 as its lists have always been written, hand-checked: the list-type line, FORMAT,
// VERANSTALTUNG continued on the next line, WETTKAMPF without the phase in the entry list, the
// club line with LSV and NATION, the swimmers' STARTS pairs and the relay's age text.
TEST_F(DsvExportTest, Format4ListsAsWritten) {
    // Entry times for the two individual swimmers. The relay's time of 0 must still appear as
    // 0:00,00.
    exec(*m_store, "UPDATE meldung SET RiZeit = " + std::to_string(core::makeTime(0, 59, 9, 9)) +
                       " WHERE \"SW-ID\" = (SELECT \"SW-ID\" FROM schwimmer WHERE Name = 'Keller')");
    exec(*m_store, "UPDATE meldung SET RiZeit = " + std::to_string(core::makeTime(1, 2, 3, 4)) +
                       " WHERE \"SW-ID\" = (SELECT \"SW-ID\" FROM schwimmer WHERE Name = 'Post')");
    exec(*m_store, "UPDATE meldung SET RiZeit = 0 WHERE Nummer = 2");
    // A relay birth year of 1905 in the 2025 meet is written as AK:120+.
    exec(*m_store, "UPDATE schwimmer SET Birthdate = '1905-01-01', Jahrgang = 1905 WHERE IstStaffel = 1");
    const std::string header = "(* Erstellt mit Wavelo Meet " WAVELO_TEST_VERSION " *)\n"
                               "(* https://wavelo.org/ *)\n";
    const std::string entries = file(DsvExportKind::Entries, 4);
    // Swimmers without an entry still get an empty STARTS line. The relay event is written "4x50"
    // and VERANSTALTUNG runs onto a second line.
    EXPECT_EQ(entries, header + "VEREINSMELDELISTE:\n"
                                "FORMAT:4;ANSI;\n"
                                "VERANSTALTUNG: Adorfer Pokal;Adorf;\n"
                                "25;AUTOMATISCH;\n"
                                "ABSCHNITT:1;09.03.2025;09:00;\n"
                                "WETTKAMPF:1;1;100 F W;\n"
                                "WETTKAMPF:2;1;4x50 L X;\n"
                                "VEREIN:SV Adorf;LSV:17;NATION:GER;\n"
                                "ANSPRECHPARTNER:;;;;;;;;\n"
                                "PNMELDUNG:Keller, Simone;123456;W;2010;;\n"
                                "STARTS:1;0:59,99;\n"
                                "PNMELDUNG:Post, Nicola;;W;2000;;\n"
                                "STARTS:1;1:02,34;\n"
                                "PNMELDUNG:Lustig, Peter;;M;2009;;\n"
                                "STARTS:\n"
                                "PNMELDUNG:Reimer, Ralf;;M;2009;;\n"
                                "STARTS:\n"
                                "STMELDUNG:1;AK:120+;\n"
                                "STARTS:2;0:00,00;\n"
                                "DATEIENDE\n");
    const std::string meet = file(DsvExportKind::Results, 4);
    // Each WK line heads its results. A swimmer line gives place or status, name, license, gender,
    // year, club code, then splits and the final time. The relay line is followed by its four leg
    // swimmers in leg order.
    EXPECT_EQ(meet, header + "WETTKAMPFERGEBNISLISTE:\n"
                             "FORMAT:4;ANSI;\n"
                             "VERANSTALTUNG: Adorfer Pokal;Adorf;\n"
                             "25;AUTOMATISCH;\n"
                             "VERANSTALTER:Schwimmverband;\n"
                             "AUSRICHTER:SV Adorf;\n"
                             "Biene, Petra;;;;GER;;;petra@example.org;\n"
                             "ABSCHNITT:1;09.03.2025;09:00;\n"
                             "WETTKAMPF:1;E;1;100 F W;\n"
                             "WETTKAMPF:2;E;1;4x50 L X;\n"
                             "VEREINSBEZEICHNUNG:SV Adorf;LSV:17;NATION:GER;\n"
                             "WK:1;E;\n"
                             "1;Keller, Simone;123456;W;2010;;1234;0:29,06;1:02,34;\n"
                             "DS;Post, Nicola;;W;2000;;1234;1:05,00;\n"
                             "WK:2;E;\n"
                             "1;1;AK:120+;1234;0:31,00;1:02,00;2:01,50;\n"
                             "Keller, Simone;123456;W;2010;;\n"
                             "Lustig, Peter;;M;2009;;\n"
                             "Post, Nicola;;W;2000;;\n"
                             "Reimer, Ralf;;M;2009;;\n"
                             "DATEIENDE\n");
    const std::string club = file(DsvExportKind::ClubResults, 4);
    EXPECT_NE(club.find("VEREINSERGEBNISLISTE:\nFORMAT:4;ANSI;\n"), std::string::npos) << club;
    // The club list puts each swimmer first, then one WK line per swim. The relay's leg swimmers
    // follow its WK line.
    EXPECT_NE(club.find("VEREIN:SV Adorf;LSV:17;NATION:GER;\n"
                        "PNERGEBNIS:Keller, Simone;123456;W;2010;;\n"
                        "WK:1;E;1;0:29,06;1:02,34;\n"
                        "PNERGEBNIS:Post, Nicola;;W;2000;;\n"
                        "WK:1;E;DS;1:05,00;\n"
                        "STERGEBNIS:1;AK:120+;\n"
                        "WK:2;E;1;0:31,00;1:02,00;2:01,50;\n"
                        "Keller, Simone;123456;W;2010;;\n"),
              std::string::npos)
        << club;
    // Format 4 has no definitions list.
    EXPECT_NE(file(DsvExportKind::Definition, 4).find("format 4 has no definitions list"), std::string::npos);
}

// A format 4 entry list read back into an empty meet gives the same swimmers, relay (with its age)
// and entry times; the result lists read back give each result's place, swimmer, club and time.
TEST_F(DsvExportTest, Format4ReadBack) {
    // Both event 1 swimmers get the same entry time, so the comparison below does not depend on
    // who carries which.
    exec(*m_store, "UPDATE meldung SET RiZeit = " + std::to_string(core::makeTime(1, 2, 3, 4)) + " WHERE Nummer = 1");
    exec(*m_store, "UPDATE schwimmer SET Birthdate = '1905-01-01', Jahrgang = 1905 WHERE IstStaffel = 1");
    // Swimmers with their heat entries (RecType 99), relays last. The LEFT JOIN keeps swimmers
    // without an entry, shown with event and time 0.
    const auto entries = [&] {
        return rows("SELECT s.Name, s.Vorname, s.Geschlecht, substr(s.Birthdate, 1, 4), s.IstStaffel, s.KlubAbk, "
                    "IFNULL(m.Nummer, 0), IFNULL(m.RiZeit, 0) FROM schwimmer s LEFT JOIN meldung m ON "
                    "m.\"SW-ID\" = s.\"SW-ID\" AND m.RecType = 99 ORDER BY s.IstStaffel, s.Name, m.Nummer");
    };
    const auto before = entries();
    const std::string text = file(DsvExportKind::Entries, 4);
    const std::string results = file(DsvExportKind::Results, 4);
    // Taken from the full meet before the empty one is opened, to compare with what the result
    // list says.
    const auto swum =
        rows("SELECT m.Nummer, IFNULL(m.Rang, 0), m.SortCode, s.Name, m.Zeit FROM meldung m JOIN schwimmer s ON "
             "s.\"SW-ID\" = m.\"SW-ID\" ORDER BY m.Nummer, s.Name");
    ASSERT_TRUE(m_store->openMeet(-1).ok());
    TVelDsvReader r;
    ASSERT_TRUE(r.loadFromBytes(text, "Adorf-Me.dsv")) << ::testing::PrintToString(r.errors());
    EXPECT_EQ(r.format(), 4);
    EXPECT_EQ(r.listType(), DsvListType::ClubEntries);
    auto imported = importReader(r);
    ASSERT_TRUE(imported.ok()) << imported.error().text();
    EXPECT_EQ(entries(), before);
    // 2025 minus the stored year gives back the 120 of the AK text.
    EXPECT_EQ(one("SELECT 2025 - CAST(substr(Birthdate, 1, 4) AS INTEGER) FROM schwimmer WHERE IstStaffel = 1"), "120");

    TVelDsvReader m;
    ASSERT_TRUE(m.loadFromBytes(results, "Adorf-Pr.dsv")) << ::testing::PrintToString(m.errors());
    EXPECT_EQ(m.listType(), DsvListType::MeetResults);
    std::vector<std::vector<std::string>> read;
    std::string event;
    // WK sets the current event number. The untagged lines after it are the results, read with
    // that number.
    for (const auto& e : m.elements()) {
        if (e.name == "WK")
            event = e.field(1);
        else if (e.name.empty() && e.fields.size() >= 7 && e.field(2).find(',') != std::string::npos) {
            // A swimmer's result line (a relay's has its number there, a leg line 5 fields).
            const std::string place = e.field(1);
            const auto t = dsv::parseTime(e.fields.back());
            ASSERT_TRUE(t.has_value()) << e.fields.back();
            // DS maps to place 0 and SortCode 2, matching what the table holds. The surname is the
            // name up to its comma, and the time is the line's last field.
            read.push_back({event, place == "DS" ? "0" : place, place == "DS" ? "2" : "0",
                            e.field(2).substr(0, e.field(2).find(',')), std::to_string(*t)});
        }
    }
    // Only event 1 rows are compared, since the loop above reads individual lines only.
    std::vector<std::vector<std::string>> individual;
    for (const auto& row : swum)
        if (row[0] == "1")
            individual.push_back(row);
    EXPECT_EQ(read, individual);
}

// Fees and qualifying times: written in the definitions list and read back into an empty meet;
// read into a meet that has its own, the meet's are kept and the log says so.
TEST_F(DsvExportTest, FeesAndQualifyingTimesBothWays) {
    // The values show stored fees at 10000 units per currency unit: 25000 is written 2,50 and
    // 60000 is written 6,00.
    exec(*m_store, "UPDATE rennen SET Startgeld = 25000 WHERE Nummer = 1");
    exec(*m_store, "UPDATE rennen SET Startgeld = 60000 WHERE Nummer = 2");
    // A qualifying time of 1:10,00 for class 1 of event 1, written as PFLICHTZEIT with that
    // class's years.
    exec(*m_store, "UPDATE kategorie SET Limite1 = " + std::to_string(core::makeTime(1, 10, 0, 0)) +
                       " WHERE Code = 1 AND \"RN-ID\" = (SELECT \"RN-ID\" FROM rennen WHERE Nummer = 1)");
    store::MainData d = m_store->mainData();
    ASSERT_TRUE(d.set("EClubFee", "10.00").ok());
    ASSERT_TRUE(d.set("ESwimmerFee", "1.00").ok());
    ASSERT_TRUE(m_store->saveMainData(d).ok());
    // With deadlineTime given, MELDESCHLUSS shows 17:30 instead of 18:00.
    const std::string def = file(DsvExportKind::Definition, 7, QTime(17, 30));
    for (
        const char* line :
        {"MELDESCHLUSS:01.03.2025;17:30;\n", "PFLICHTZEIT:1;E;JG;2010;2011;00:01:10,00;;\n",
         "MELDEGELD:Meldegeldpauschale;10,00;;\nMELDEGELD:Einzelmeldegeld;2,50;;\nMELDEGELD:Staffelmeldegeld;6,00;;\n"})
        EXPECT_NE(def.find(line), std::string::npos) << line << "\nin\n" << def;
    // The order is all WERTUNG lines, then PFLICHTZEIT, then MELDEGELD.
    EXPECT_LT(def.find("WERTUNG:"), def.find("PFLICHTZEIT:"));
    EXPECT_LT(def.find("PFLICHTZEIT:"), def.find("MELDEGELD:"));
    const auto fees = [&] {
        return rows("SELECT r.Nummer, IFNULL(r.Startgeld, 0), k.Code, IFNULL(k.Limite1, 0) FROM rennen r JOIN "
                    "kategorie k ON k.\"RN-ID\" = r.\"RN-ID\" ORDER BY r.Nummer, k.Code");
    };
    const auto before = fees();

    ASSERT_TRUE(m_store->openMeet(-1).ok());
    // Into a new, empty meet the fees, qualifying times and club fee come back unchanged, with no
    // warnings.
    auto r = importText(def + "DATEIENDE\n", "def.dsv7");
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->warnings.empty()) << ::testing::PrintToString(r->warnings);
    EXPECT_EQ(fees(), before);
    // The club fee of 10,00 is held as 100000 units.
    EXPECT_EQ(m_store->mainData().fee(store::FeeKind::Club).units, 100000);

    // The same meet, fees and times changed by hand, reads a file that differs: the meet keeps its
    // own, each said once in the log; the file's bad or unknown fees are named with their lines.
    exec(*m_store, "UPDATE rennen SET Startgeld = 30000 WHERE Nummer = 1");
    const std::string other = "FORMAT:Wettkampfdefinitionsliste;7;\n"
                              "VERANSTALTUNG:Adorfer Pokal;Adorf;25;AUTOMATISCH;\n"
                              "ABSCHNITT:1;09.03.2025;;;09:00;N;\n"
                              "WETTKAMPF:1;E;1;;100;F;GL;W;SW;;;\n"
                              "WETTKAMPF:2;E;1;4;50;L;GL;X;SW;;;\n"
                              "PFLICHTZEIT:1;E;JG;2010;2011;00:01:11,00;;\n"
                              "PFLICHTZEIT:1;E;JG;1990;1990;00:01:11,00;;\n"
                              "PFLICHTZEIT:1;E;JG;2009;0;00:01:0x,00;;\n"
                              "MELDEGELD:MELDEGELDPAUSCHALE;12,00;;\n"
                              "MELDEGELD:EINZELMELDEGELD;2,00;;\n"
                              "MELDEGELD:Wkmeldegeld;zwei;2;\n"
                              "MELDEGELD:Wkmeldegeld;1,00;9;\n"
                              "MELDEGELD:Pauschale;1,00;;\n"
                              "MELDEGELD:Mannschaftmeldegeld;50,00;;\n"
                              "KAMPFGERICHT:1;SR;Sander, Mia;SV Adorf;\n"
                              "KAMPFGERICHT:1;ZN;Weiss, Tom;SV Adorf;\n"
                              "DATEIENDE\n";
    auto again = importText(other, "other.dsv7", false);
    ASSERT_TRUE(again.ok()) << again.error().text();
    struct Said {
        bool log;
        const char* a;
        const char* b;
    };
    // log holds notes that the meet kept its own value or skipped a known element. warnings hold
    // elements that could not be used. The two KAMPFGERICHT lines are noted once.
    const Said said[] = {
        {true, "event 1 keeps its fee 3,00", "gives 2,00"},
        {true, "line 6: PFLICHTZEIT", "keeps its qualifying time 00:01:10,00"},
        {false, "line 7: PFLICHTZEIT", "no age group"},
        {false, "line 8: PFLICHTZEIT", "01:0x,00"},
        {true, "line 9: MELDEGELD", "fee per club 10,00"},
        {false, "line 11: MELDEGELD", "\"zwei\""},
        {false, "line 12: MELDEGELD", "event \"9\""},
        {false, "line 13: MELDEGELD", "\"Pauschale\""},
        {true, "line 14: MELDEGELD", "team fee"},
        {true, "line 15: KAMPFGERICHT: 2 elements", "officials"},
    };
    for (const auto& s : said)
        EXPECT_TRUE(mentions(s.log ? again->log : again->warnings, s.a, s.b))
            << s.a << "\n"
            << ::testing::PrintToString(again->log) << ::testing::PrintToString(again->warnings);
    // The meet kept its own fee of 3,00 and its club fee of 10,00.
    EXPECT_EQ(one("SELECT Startgeld FROM rennen WHERE Nummer = 1"), "30000");
    EXPECT_EQ(m_store->mainData().fee(store::FeeKind::Club).units, 100000);
}
