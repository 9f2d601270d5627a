/*
 * Tests the reader and importer for separator-delimited swimmer entry text. parseSwissTiming turns
 * bytes into a SwissTimingFile of swimmers or a named error, and importSwissTiming replaces the
 * meet's swimmers and entries from it. The year and discipline-code helpers are checked on their
 * own. The fixture builds a four-event meet from Lenex, narrows the ages of events 1 and 2, and
 * reads back every swimmer joined to its entries as pipe-separated text. Each import test compares
 * that whole table before and after, so a refused file or a rejected row must leave it exactly as
 * it was.
 */
#include "exchange/SwissTiming.h"
#include "SmallMeetFixture.h"

using namespace wavelo;
using namespace wavelo::exchange;

namespace {

const std::string B = "\xC2\xA6"; // the field separator in UTF-8

TEST(SwissTimingFields, YearsAndDisciplineCodes) {
    struct Case {
        const char* field;
        int year;
    } years[] = {{"05", 2005}, {"20", 2020}, {"21", 1921}, {"98", 1998}, {"1987", 1987}, {"", 1927}, {"x1", 1927}};
    for (const auto& c : years)
        EXPECT_EQ(swissTimingYear(c.field, 1927), c.year) << c.field;
    // Field 10 is 1500 m free for men and 800 m for women; field 23 the other way round.
    EXPECT_EQ(swissTimingSschvCode(10, 0), 8);
    EXPECT_EQ(swissTimingSschvCode(10, 1), 6);
    EXPECT_EQ(swissTimingSschvCode(23, 0), 6);
    EXPECT_EQ(swissTimingSschvCode(23, 1), 8);
    // Other fields are checked with gender 1 only: field 7 gives 2 and field 20 gives itself.
    EXPECT_EQ(swissTimingSschvCode(7, 1), 2);
    EXPECT_EQ(swissTimingSschvCode(20, 1), 20);
}

TEST(SwissTimingFields, LinesReadInEitherEncoding) {
    // One header line and one swimmer line: id, then surname and first name split at the comma,
    // club, two-digit year, gender letter, an empty field 6 and a time in field 7.
    const std::string utf8 =
        "Nr" + B + "Name\r\n12" + B + "MUSTER, Anna" + B + "scb" + B + "98" + B + "D" + B + B + "1:05.30\r\n";
    // The same text with each two-byte separator swapped for its single-byte form, as in a file
    // not written in UTF-8.
    std::string legacy = utf8;
    for (std::size_t at; (at = legacy.find(B)) != std::string::npos;)
        legacy.replace(at, 2, "\xA6");
    for (const auto& bytes : {utf8, legacy}) {
        auto f = parseSwissTiming(bytes, "st.txt", 2026);
        ASSERT_TRUE(f.ok()) << f.error().text();
        ASSERT_EQ(f->swimmers.size(), 1u);
        EXPECT_EQ(f->skippedLines, 1); // the header: its first field is not a number
        const auto& s = f->swimmers[0];
        EXPECT_EQ(s.id, 12);
        // The surname is folded to one leading capital and the club raised to upper case, so
        // MUSTER and scb come back as Muster and SCB.
        EXPECT_EQ(s.surname, "Muster");
        EXPECT_EQ(s.firstName, "Anna");
        EXPECT_EQ(s.club, "SCB");
        EXPECT_EQ(s.birthYear, 1998);
        // The gender letter D reads as 1.
        EXPECT_EQ(s.gender, 1);
        // times is indexed from field 6: the empty field 6 leaves 0 in times[0], and field 7 lands
        // in times[1].
        EXPECT_EQ(s.times[0], 0);
        EXPECT_EQ(s.times[1], core::makeTime(1, 5, 3, 0));
    }
}

TEST(SwissTimingFields, BadLinesAreNamed) {
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"1" + B + "A, B" + B + "C" + B + "90", "line 1: only 4 fields"},
        {"1" + B + "A, B" + B + "C" + B + "90" + B + "H\n1" + B + "D, E" + B + "C" + B + "91" + B + "H",
         "line 2: the swimmer id 1 comes twice"},
        {"\n\n3" + B + "A, B" + B + "C" + B + "90" + B + "H" + B + "1:xx.00", "line 3: field 6 \"1:xx.00\" is no time"},
        {"4" + B + "A, B" + B + "C" + B + "90" + B + "H" + B + "1:75.00", "field 6"},
        {"5" + B + " , B" + B + "C" + B + "90" + B + "H", "has no name"},
    };
    for (const auto& c : cases) {
        auto f = parseSwissTiming(c.text, "st.txt", 2026);
        ASSERT_FALSE(f.ok()) << c.message;
        EXPECT_NE(f.error().text().find(c.message), std::string::npos) << f.error().text();
    }
}

// 100 m free women up to 20 (1) and from 21 (2), 1500 m free men (3), 800 m free women (4).
const char* const kMeet = R"(<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0">
  <MEETS>
    <MEET name="Timing" city="Bern" course="LCM" nation="SUI">
      <AGEDATE value="2026-12-31" type="YEAR" />
      <SESSIONS>
        <SESSION number="1" date="2026-12-13" daytime="09:00">
          <EVENTS>
            <EVENT eventid="11" number="1" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="12" number="2" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="13" number="3" gender="M" round="TIM"><SWIMSTYLE distance="1500" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="14" number="4" gender="F" round="TIM"><SWIMSTYLE distance="800" stroke="FREE" relaycount="1" /></EVENT>
          </EVENTS>
        </SESSION>
      </SESSIONS>
      <CLUBS>
        <CLUB name="Old Club" code="OLD" nation="SUI">
          <ATHLETES>
            <ATHLETE athleteid="1" lastname="Alt" firstname="Otto" gender="M" birthdate="1990-01-01">
              <ENTRIES><ENTRY eventid="13" entrytime="00:16:00.00" /></ENTRIES>
            </ATHLETE>
          </ATHLETES>
        </CLUB>
      </CLUBS>
    </MEET>
  </MEETS>
</LENEX>
)";

// Builds the four-event meet with one old swimmer, Alt Otto, entered in event 3; each import test
// expects him either gone or kept.
class SwissTimingFixture : public testsupport::SmallMeetFixture {
protected:
    void SetUp() override {
        makeMeet(kMeet, "Timing");
        // Event 1 takes ages 0 to 20 and event 2 ages from 21, with MaxAlter 0 leaving the top
        // open as the meet's comment says, so a 100 m time goes to one event or the other by age.
        exec("UPDATE rennen SET MinAlter = 0, MaxAlter = 20 WHERE Nummer = 1");
        exec("UPDATE rennen SET MinAlter = 21, MaxAlter = 0 WHERE Nummer = 2");
    }
    // Lists every swimmer with each of its entries, one row per pair, each value followed by a
    // pipe. The LEFT JOIN keeps swimmers without entries, with empty event and time, and ordering
    // by id then event keeps the text stable.
    std::string rows() {
        auto r = m_store->meet().dbMeeting()->select(
            "SELECT s.\"SW-ID\", s.Name, s.Vorname, s.KlubAbk, s.Birthdate, s.Geschlecht, m.Nummer, m.RiZeit FROM "
            "schwimmer s LEFT JOIN meldung m USING (\"SW-ID\") ORDER BY 1, 7");
        std::string out;
        for (const auto& row : r->rows) {
            for (const auto& v : row)
                out += v.toText() + "|";
            out += "\n";
        }
        return out;
    }
    // Parses and imports in one step. A parse error is returned unchanged, so the callers see one
    // kind of result whichever stage failed.
    Outcome<SwissTimingReport> run(const std::string& text) {
        auto f = parseSwissTiming(text, "st.txt", 2026);
        if (!f)
            return f.error();
        return importSwissTiming(*m_store, *f);
    }
};

TEST_F(SwissTimingFixture, ReplacesSwimmersAndEntries) {
    // Builds one swimmer line. head holds fields 1 to 5 and the 18 slots after it are fields 6 to
    // 23, so field n is stored at index n - 6; every slot, even an empty one, is preceded by a
    // separator.
    auto line = [](const std::string& head, std::vector<std::pair<int, std::string>> t) {
        std::vector<std::string> f(18);
        for (auto& [field, v] : t)
            f[static_cast<std::size_t>(field - 6)] = v;
        std::string s = head;
        for (const auto& v : f)
            s += B + v;
        return s + "\r\n";
    };
    const std::string text = "Nr" + B + "Name" + B + "Club\r\n" +
                             line("12" + B + "Muster, Anna" + B + "SCB" + B + "98" + B + "D", {{7, "1:05.30"}}) +
                             line("13" + B + "junior, jana" + B + "SCB" + B + "10" + B + "D",
                                  {{7, "1:10.00"}, {10, "9:30.00"}, {11, "0.01"}}) +
                             line("14" + B + "Lang, Leo" + B + "NEW" + B + "05" + B + "H", {{10, "16:10.00"}});
    auto r = run(text);
    ASSERT_TRUE(r.ok()) << r.error().text();
    // Times are stored in ten-thousandths of a second, so 1:05.30 = 65.30 s becomes 653000. Muster
    // (1998) is 28 on the age date and goes to event 2, Junior (2010) is 16 and goes to event 1.
    // Field 10 gives event 4 for a woman and event 3 for a man, and Junior's field 11 has no event
    // and adds no entry. Birth years become 1 January, D becomes 1 and H 0, and Alt Otto is gone.
    EXPECT_EQ(rows(), "12|Muster|Anna|SCB|1998-01-01|1|2|653000|\n"
                      "13|Junior|jana|SCB|2010-01-01|1|1|700000|\n"
                      "13|Junior|jana|SCB|2010-01-01|1|4|5700000|\n"
                      "14|Lang|Leo|NEW|2005-01-01|0|3|9700000|\n");
    EXPECT_EQ(swissTimingSummary(*r), "3 swimers, 4 entries");
    // The unknown club code NEW is added to the base club table exactly once.
    auto club = m_store->base().dbStamm()->select("SELECT count(*) FROM klub WHERE KlubAbk = 'NEW'");
    EXPECT_EQ(club->rows[0][0].toInt(), 1);
}

TEST_F(SwissTimingFixture, FileThatStopsInTheMiddleChangesNothing) {
    const std::string before = rows();
    ASSERT_NE(before.find("Alt|Otto"), std::string::npos);
    // Two valid lines, so any failure below comes from the third line.
    const std::string good =
        "1" + B + "A, B" + B + "C" + B + "90" + B + "H\n2" + B + "D, E" + B + "C" + B + "91" + B + "H\n";
    // A duplicate id and a bad time are found before anything is deleted.
    for (const std::string& text : {good + "1" + B + "F, G" + B + "C" + B + "92" + B + "H\n",
                                    good + "3" + B + "F, G" + B + "C" + B + "92" + B + "H" + B + "1:0x.00\n"}) {
        EXPECT_FALSE(run(text).ok());
        EXPECT_EQ(rows(), before);
    }
    // A row the database refuses after the old swimmers were deleted: the whole import is undone.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON schwimmer WHEN NEW.\"SW-ID\" = 3 BEGIN SELECT RAISE(ABORT, "
         "'refused'); END");
    auto r = run(good + "3" + B + "F, G" + B + "C" + B + "92" + B + "H\n");
    ASSERT_FALSE(r.ok());
    // The database error is reported with the line that caused it. The rows match the state
    // before, so the deletion of the old swimmers was undone as well.
    EXPECT_NE(r.error().text().find("line 3"), std::string::npos) << r.error().text();
    EXPECT_EQ(rows(), before);
}

// Files that are no entry file at all must not empty the meet: each is refused (M423 or a line
// named) and the meet keeps its swimmers and entries.
TEST_F(SwissTimingFixture, FilesWithoutSwimmerLinesLeaveTheMeetAsItWas) {
    const std::string before = rows();
    ASSERT_NE(before.find("Alt|Otto"), std::string::npos);
    std::string random(4096, '\0');
    std::uint32_t x = 2463534242u; // a fixed xorshift sequence: the same bytes on every run
    for (auto& c : random) {
        // These are xorshift steps with shifts of 13, 17 and 5 on 32 bits. Only the low byte of
        // each state becomes a character, so any byte value, zero included, can appear.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"empty", ""},
                 {"random bytes", random},
                 {"hello world", "hello world\n"},
                 {"a Lenex file", kMeet},
                 {"a header only", "Nr" + B + "Name" + B + "Club\r\n"}};
    for (const auto& c : cases) {
        auto f = parseSwissTiming(c.bytes, "st.txt", 2026);
        ASSERT_FALSE(f.ok()) << c.what;
        // Every refusal names the file path that was passed in, whatever the cause.
        EXPECT_NE(f.error().text().find("st.txt"), std::string::npos) << c.what << ": " << f.error().text();
        EXPECT_EQ(rows(), before) << c.what;
    }
    EXPECT_EQ(parseSwissTiming("hello world\n", "st.txt", 2026).error().textId, "M423");
    // Nor does an import handed an empty file.
    EXPECT_FALSE(importSwissTiming(*m_store, SwissTimingFile{}).ok());
    EXPECT_EQ(rows(), before);
}

// A stray byte that is no UTF-8 (0xFF) spoils only its own field: the line is read field by field,
// the other lines as they are, whether the file is otherwise UTF-8 or Windows-1252.
TEST_F(SwissTimingFixture, StrayByteIsReadLineByLine) {
    // Two swimmer lines: one name field holds a valid two-byte UTF-8 sequence, and the other holds
    // a lone 0xFF, which is valid in no UTF-8 text.
    const std::string utf8 = "Nr" + B + "Name\r\n12" + B + "M\xC3\xBCller, Anna" + B + "SCB" + B + "98" + B + "D" + B +
                             B + "1:05.30\r\n13" + B + "Muster\xFF, Jana" + B + "SCB" + B + "10" + B + "D" + B + B +
                             "1:10.00\r\n";
    std::string legacy = utf8;
    for (std::size_t at; (at = legacy.find(B)) != std::string::npos;)
        legacy.replace(at, 2, "\xA6");
    // In the legacy copy that two-byte sequence also becomes a single byte, so the whole file is
    // single-byte.
    legacy.replace(legacy.find("\xC3\xBC"), 2, "\xFC");
    for (const auto& bytes : {utf8, legacy}) {
        auto r = run(bytes);
        ASSERT_TRUE(r.ok()) << r.error().text();
        // Both copies give the same rows. The valid name is stored as the same two bytes, and the
        // stray 0xFF comes back as C3 BF, that field alone having been read as a single-byte
        // character and stored as UTF-8.
        EXPECT_EQ(rows(), "12|M\xC3\xBCller|Anna|SCB|1998-01-01|1|2|653000|\n"
                          "13|Muster\xC3\xBF|Jana|SCB|2010-01-01|1|1|700000|\n");
    }
}

} // namespace
