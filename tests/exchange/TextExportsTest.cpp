/*
 * Tests the tab-separated text exports: the field helpers (formula guard, seconds text, per-type
 * file names), the exact header lines, and exportText writing result, participant, club address
 * and accreditation lists from a small meet. The fixture loads ten women's events, a relay and two
 * clubs from Lenex. It keeps the swimmer ids as text for SQL updates and reads each written file
 * back as CR LF lines. Each test first sets times, ranks, addresses or zones with SQL, then
 * exports with options and a scripted prompter. The prompter's queued answers decide whether an
 * existing file is replaced, kept, or the run cancelled.
 */
#include "exchange/TextExports.h"
#include "SmallMeetFixture.h"
#include "core/Prompter.h"
#include "core/values/SwimCodes.h"
#include "meet/TRennTable.h"
#include "store/base/BaseData.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

using namespace wavelo;
using namespace wavelo::exchange;

namespace {

// Splits at every occurrence of sep and always returns at least one item. A sep at the end yields
// an empty last item, and an empty s yields one empty string.
std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + sep.size())
        out.push_back(s.substr(from, at - from));
    out.push_back(s.substr(from));
    return out;
}
// The lines of a file written with CR LF (no empty last item).
std::vector<std::string> linesOf(const std::string& bytes) {
    auto l = split(bytes, "\r\n");
    if (!l.empty() && l.back().empty())
        l.pop_back();
    return l;
}

TEST(TextFields, FormulaGuardSecondsAndTypeFiles) {
    // Text starting with =, +, - or @ gets a leading apostrophe so it cannot run as a formula,
    // while an = later in the field is left alone. Tab, CR and LF each become one space, so the CR
    // LF pair turns into two spaces and a field can never split a cell or a line.
    struct Field {
        const char *in, *out;
    } fields[] = {{"=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"},
                  {"+41 31 000", "'+41 31 000"},
                  {"-cmd|' /C calc'!A0", "'-cmd|' /C calc'!A0"},
                  {"@SUM(A1)", "'@SUM(A1)"},
                  {"Anna = Anne", "Anna = Anne"},
                  {"two\tcells\r\nand lines", "two cells  and lines"},
                  {"", ""}};
    for (const auto& f : fields)
        EXPECT_EQ(tabField(f.in), f.out) << f.in;

    // Hundredths become seconds with two decimals and never minutes, so 359999 gives 3599.99. A
    // negative value keeps its sign.
    struct Seconds {
        int hundredths;
        const char* text;
    } seconds[] = {{2861, "28.61"}, {6234, "62.34"}, {5, "0.05"}, {0, "0.00"}, {359999, "3599.99"}, {-150, "-1.50"}};
    for (const auto& s : seconds)
        EXPECT_EQ(secondsText(s.hundredths), s.text) << s.hundredths;

    // The type goes after an underscore, before the last extension of the file name, or at the end
    // when there is none. A dot in the directory is not taken as an extension, and a slash in the
    // type becomes an underscore, so ../A stays inside /x.
    struct TypeFile {
        const char *path, *type, *file;
    } files[] = {{"/x/list.txt", "ATH", "/x/list_ATH.txt"},
                 {"/x/list", "OFF", "/x/list_OFF"},
                 {"/x.d/a.b.txt", "ATH", "/x.d/a.b_ATH.txt"},
                 {"/x/list.txt", "../A", "/x/list_.._A.txt"}}; // never into another directory
    for (const auto& f : files)
        EXPECT_EQ(fileForType(f.path, f.type), f.file);
}

TEST(TextFields, HeadersAreExact) {
    EXPECT_EQ(textExportHeader(TextExportKind::Results),
              "NAME\tBIRTHDATE\tSEX\tCLUB\tREGION\tNATION\tTIME\tTIME_N\tPOINTS\tRANK\tEV_NUMBER\tEV_NAME\tCATEGORY");
    // Four person columns, nine STYLE/TIME/PLACE slots and three combined-event triples make 4 +
    // 27 + 9 = 40 fields.
    const std::string p = textExportHeader(TextExportKind::Participants);
    EXPECT_TRUE(p.starts_with("NAME\tBIRTHDATE\tLONGKLUB\tSHORTKLUB\tSTYLE1\tTIME1\tPLACE1\tSTYLE2\tTIME2\t")) << p;
    EXPECT_TRUE(p.ends_with("\tSTYLE9\tTIME9\tPLACE9\tMKTITLE1\tMKTOTAL1\tMKPLACE1\tMKTITLE2\tMKTOTAL2\tMKPLACE2\t"
                            "MKTITLE3\tMKTOTAL3\tMKPLACE3"))
        << p;
    EXPECT_EQ(split(p, "\t").size(), 4u + 27u + 9u);
    // The last argument adds the four KS_ADRESSE columns for a meet contact address. The second
    // argument lists zone ids, each giving one Zone column in the order given.
    EXPECT_EQ(textExportHeader(TextExportKind::Addresses, {}, false),
              "KLUBABK\tABKLANG\tREGION\tNAME60\tNAME30\tNATION\tADRESSE1\tADRESSE2\tADRESSE3\tADRESSE4");
    EXPECT_EQ(textExportHeader(TextExportKind::Addresses, {}, true),
              "KLUBABK\tABKLANG\tREGION\tNAME60\tNAME30\tNATION\tADRESSE1\tADRESSE2\tADRESSE3\tADRESSE4\t"
              "KS_ADRESSE1\tKS_ADRESSE2\tKS_ADRESSE3\tKS_ADRESSE4");
    EXPECT_EQ(textExportHeader(TextExportKind::Accreditation, {"A", "B", "C"}),
              "Name\tFirstname\tBirthdate\tClub\tRegion\tNation\tType\tZoneA\tZoneB\tZoneC");
}

// Ten individual events for women (1 to 10) and a relay (11); two clubs.
const char* const kMeet = R"(<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0">
  <MEETS>
    <MEET name="Text" city="Bern" course="SCM" nation="SUI">
      <AGEDATE value="2026-12-31" type="YEAR" />
      <SESSIONS>
        <SESSION number="1" date="2026-12-13" daytime="09:00">
          <EVENTS>
            <EVENT eventid="11" number="1" gender="F" round="TIM"><SWIMSTYLE distance="50" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="12" number="2" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="13" number="3" gender="F" round="TIM"><SWIMSTYLE distance="200" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="14" number="4" gender="F" round="TIM"><SWIMSTYLE distance="400" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="15" number="5" gender="F" round="TIM"><SWIMSTYLE distance="800" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="16" number="6" gender="F" round="TIM"><SWIMSTYLE distance="1500" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="17" number="7" gender="F" round="TIM"><SWIMSTYLE distance="50" stroke="BREAST" relaycount="1" /></EVENT>
            <EVENT eventid="18" number="8" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="BREAST" relaycount="1" /></EVENT>
            <EVENT eventid="19" number="9" gender="F" round="TIM"><SWIMSTYLE distance="200" stroke="BREAST" relaycount="1" /></EVENT>
            <EVENT eventid="20" number="10" gender="F" round="TIM"><SWIMSTYLE distance="50" stroke="FLY" relaycount="1" /></EVENT>
            <EVENT eventid="21" number="11" gender="X" round="TIM"><SWIMSTYLE distance="50" stroke="FREE" relaycount="4" /></EVENT>
          </EVENTS>
        </SESSION>
      </SESSIONS>
      <CLUBS>
        <CLUB name="Schwimmclub Bern" shortname="SC Bern" code="SCB" nation="SUI" region="BE">
          <ATHLETES>
            <ATHLETE athleteid="1" lastname="Muster" firstname="Anna" gender="F" birthdate="1998-03-15">
              <ENTRIES><ENTRY eventid="11" /><ENTRY eventid="12" /><ENTRY eventid="13" /><ENTRY eventid="14" /><ENTRY eventid="15" /><ENTRY eventid="16" /><ENTRY eventid="17" /><ENTRY eventid="18" /><ENTRY eventid="19" /><ENTRY eventid="20" /></ENTRIES>
            </ATHLETE>
            <ATHLETE athleteid="2" lastname="=cmd" firstname="@x" gender="F" birthdate="1999-05-06">
              <ENTRIES><ENTRY eventid="11" /></ENTRIES>
            </ATHLETE>
            <ATHLETE athleteid="3" lastname="Cord" firstname="Cleo" gender="F" birthdate="2000-07-08">
              <ENTRIES><ENTRY eventid="11" /></ENTRIES>
            </ATHLETE>
          </ATHLETES>
          <RELAYS>
            <RELAY number="1" gender="X" name="SCB Team"><ENTRIES><ENTRY eventid="21" /></ENTRIES></RELAY>
          </RELAYS>
        </CLUB>
        <CLUB name="Koeln Schwimmen" code="KOS" nation="GER" region="NW">
          <ATHLETES>
            <ATHLETE athleteid="4" lastname="Dorn" firstname="Dora" gender="F" birthdate="2001-01-02">
              <ENTRIES><ENTRY eventid="12" /></ENTRIES>
            </ATHLETE>
          </ATHLETES>
        </CLUB>
      </CLUBS>
    </MEET>
  </MEETS>
</LENEX>
)";

// Loads the meet and keeps the ids of the four swimmers as decimal text for pasting into each
// test's SQL.
class TextExportFixture : public testsupport::SmallMeetFixture {
protected:
    void SetUp() override {
        makeMeet(kMeet, "Text");
        m_muster = std::to_string(swId("Muster"));
        m_cmd = std::to_string(swId("=cmd"));
        m_cord = std::to_string(swId("Cord"));
        m_dorn = std::to_string(swId("Dorn"));
    }
    // Writes into the file that out() resolves for the name, putting any question to ask.
    Outcome<TextExportReport> run(TextExportOptions o, const std::string& file, core::Prompter& ask) {
        return exportText(*m_store, o, out(QString::fromStdString(file)), ask);
    }
    // Exports with a prompter that answers Yes once, so a file left by an earlier step of the same
    // test is replaced, then returns the written file's lines. A failed export is flagged by
    // EXPECT rather than stopping the test.
    std::vector<std::string> exported(const TextExportOptions& o, const std::string& file = "out.txt") {
        core::ScriptedPrompter ask;
        ask.answer(core::Answer::Yes); // replace the file of the step before
        auto r = run(o, file, ask);
        EXPECT_TRUE(r.ok()) << r.error().text();
        return linesOf(readAll(out(QString::fromStdString(file))));
    }
    // Returns the discipline text the meet gives the event, or ? when there is no such event; it
    // serves as the expected EV_NAME and STYLE text.
    std::string discipline(int event) {
        meet::TRennTable rn(*m_store->meet().dbMeeting(), m_store->base().dbStamm());
        return rn.gotoEvent(event) ? rn.disciplineText() : "?";
    }
    std::string m_muster, m_cmd, m_cord, m_dorn;
};

TEST_F(TextExportFixture, ResultsRowsWithStatusesRelaysAndFormulaText) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // numbers stay "28.61"
    // 286010 is 28.601 s, and the expected 28.61 shows the extra thousandth lifting the
    // hundredths. SortCode 2 marks =cmd as disqualified, and the relay in event 11 gets 120 s.
    exec("UPDATE meldung SET Zeit = 286010, SortCode = 0, Rang = 1 WHERE Nummer = 1 AND \"SW-ID\" = " + m_muster);
    exec("UPDATE meldung SET Zeit = 300000, SortCode = 2 WHERE Nummer = 1 AND \"SW-ID\" = " + m_cmd);
    exec("UPDATE meldung SET Zeit = 1200000, SortCode = 0, Rang = 1 WHERE Nummer = 11");
    TextExportOptions o;
    o.events = "1, 11";
    const auto lines = exported(o);
    // The default locale is reset right after the export so later code sees the C locale again.
    QLocale::setDefault(QLocale::c());
    // Header, then Muster, =cmd and Cord from event 1 and the relay from event 11.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], textExportHeader(TextExportKind::Results));
    std::map<std::string, std::vector<std::string>> byName;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto f = split(lines[i], "\t");
        ASSERT_EQ(f.size(), 13u) << lines[i];
        byName[f[0]] = f;
    }
    ASSERT_EQ(byName.count("Muster, Anna"), 1u);
    const auto& anna = byName["Muster, Anna"];
    // Birth dates are written as day.month.year.
    EXPECT_EQ(anna[1], "15.03.1998");
    EXPECT_EQ(anna[2], "F");
    EXPECT_EQ(anna[3] + "|" + anna[4] + "|" + anna[5], "SCB|BE|SUI");
    // Under a minute the TIME and TIME_N forms agree, and a place ends in a dot.
    EXPECT_EQ(anna[6] + "|" + anna[7] + "|" + anna[8] + "|" + anna[9], "28.61|28.61||1.")
        << "points empty while none are computed";
    EXPECT_EQ(anna[10] + "|" + anna[11], "1|" + discipline(1));
    // Cord has not swum: no time, no place. The disqualified swimmer's name cannot run as a formula.
    ASSERT_EQ(byName.count("Cord, Cleo"), 1u);
    const auto& cord = byName["Cord, Cleo"];
    EXPECT_EQ(cord[6] + "|" + cord[7] + "|" + cord[9], "||");
    ASSERT_EQ(byName.count("'=cmd, @x"), 1u);
    // A disqualified entry shows its status label in RANK instead of a place. Its name carries the
    // guard apostrophe only at the front, since the first name's @ is inside the field.
    EXPECT_EQ(byName["'=cmd, @x"][9], core::statusLabel(2));
    ASSERT_EQ(byName.count("SCB Team"), 1u);
    const auto& team = byName["SCB Team"];
    // The relay line has no birth date, sex X, the minutes form 2:00.00 in TIME and 120.00 seconds
    // in TIME_N.
    EXPECT_EQ(team[1] + "|" + team[2] + "|" + team[6] + "|" + team[7] + "|" + team[10], "|X|2:00.00|120.00|11");
}

TEST_F(TextExportFixture, ParticipantsSlotsAndCombinedTotals) {
    // Muster swims all ten events (places 1..10, 30.00 + n s); only the first nine fit.
    for (int n = 1; n <= 10; ++n)
        exec("UPDATE meldung SET Zeit = " + std::to_string(300000 + n * 10000) + ", SortCode = 0, Rang = " +
             std::to_string(n) + " WHERE Nummer = " + std::to_string(n) + " AND \"SW-ID\" = " + m_muster);
    // A second round of event 2: a better place and time are kept in the slot.
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Zeit, SortCode, Rang) SELECT \"SW-ID\", 2, 10, "
         "KatCode, 305000, 0, 1 FROM meldung WHERE Nummer = 2 AND \"SW-ID\" = " +
         m_muster);
    // =cmd is disqualified only: no line, even with a combined-event result. Dorn (KOS) swims.
    exec("UPDATE meldung SET Zeit = 300000, SortCode = 2 WHERE \"SW-ID\" = " + m_cmd);
    // Dorn has SortCode 1 and rank 0, the out-of-competition case the check below names; she still
    // gets a line, with a time and no place.
    exec("UPDATE meldung SET Zeit = 700000, SortCode = 1, Rang = 0 WHERE \"SW-ID\" = " + m_dorn);
    // Four combined events but only three MK triples in the header, so D, ranked fourth, has no
    // columns left. A (SumType 1) prints its sum as a number and B (SumType 0) as a time, per the
    // checks below.
    exec("INSERT INTO mkstruc (\"MK-ID\", Bezeichnung, SumType, RankAll) VALUES ('A', 'Points', 1, 0), "
         "('B', 'Times', 0, 0), ('C', 'Partial', 0, 0), ('D', 'Fourth', 1, 1)");
    // C has ResCount 1 and is expected with an empty total. =cmd's combined result alone earns no
    // line.
    exec("INSERT INTO mkref (\"SW-ID\", \"MK-ID\", Summe, SortCode, Rang, ResCount) VALUES (" + m_muster +
         ", 'A', 7650, 0, 2, 0), (" + m_muster + ", 'B', 12345, 0, 1, 0), (" + m_muster + ", 'C', 5000, 0, 3, 1), (" +
         m_muster + ", 'D', 100, 0, 4, 0), (" + m_cmd + ", 'A', 9000, 0, 1, 0)");
    TextExportOptions o;
    o.kind = TextExportKind::Participants;
    const auto lines = exported(o);
    ASSERT_EQ(lines.size(), 3u) << "Muster and Dorn (KOS before SCB)";
    const auto dorn = split(lines[1], "\t");
    EXPECT_EQ(dorn[0] + "|" + dorn[3] + "|" + dorn[5] + "|" + dorn[6], "Dorn, Dora|KOS|1:10.00|")
        << "out of competition counts; no place without a rank";
    const auto f = split(lines[2], "\t");
    // Slot k starts at index 1 + 3k, so slot 1 is at 4 and slot 9 at 28, and the combined triples
    // follow at 31, 34 and 37.
    ASSERT_EQ(f.size(), 40u);
    EXPECT_EQ(f[0] + "|" + f[1] + "|" + f[3], "Muster, Anna|15.03.1998|SCB");
    EXPECT_EQ(f[4] + "|" + f[5] + "|" + f[6], discipline(1) + "|31.00|1.");
    // Event 2's second round (30.50, rank 1) replaces the first (32.00, rank 2) in the slot.
    EXPECT_EQ(f[7] + "|" + f[8] + "|" + f[9], discipline(2) + "|30.50|1.") << "best of the event's rounds";
    EXPECT_EQ(f[28] + "|" + f[29] + "|" + f[30], discipline(9) + "|39.00|9.") << "the tenth event is dropped";
    // The stored 7650 is expected as 2350, which is 10000 less, while B's 12345 hundredths read as
    // 2:03.45.
    EXPECT_EQ(f[31] + "|" + f[32] + "|" + f[33], "Points|2350|2.");
    EXPECT_EQ(f[34] + "|" + f[35] + "|" + f[36], "Times|2:03.45|1.");
    EXPECT_EQ(f[37] + "|" + f[38] + "|" + f[39], "Partial||3.") << "incomplete and not ranked with all";

    // Of the two clubs only Dorn's has nation GER, and the check expects the header plus Dorn.
    o.clubMask = "GER";
    EXPECT_EQ(exported(o).size(), 2u) << "the mask keeps Dorn only";
}

TEST_F(TextExportFixture, ClubAddressesWithAndWithoutMeet) {
    ASSERT_TRUE(store::ensureClubFigures(m_store->meet(), "SCB").ok());
    auto& b = *m_store->base().dbStamm();
    // The club's main address sits in the base data, and the meet contact address in the meet's
    // adressen table, reached through statistik. The = at the start of the main name must come out
    // guarded.
    ASSERT_TRUE(b.exec("UPDATE adressen SET Name = '=Club Office', Strasse = 'Weg 1', PLZ = '3000', Ort = 'Bern' "
                       "WHERE \"AD-ID\" = (SELECT MainAdr FROM klub WHERE KlubAbk = 'SCB')")
                    .ok());
    exec("UPDATE adressen SET Name = 'Coach', Strasse = 'Gasse 2', PLZ = '3001', Ort = 'Bern' WHERE \"AD-ID\" = "
         "(SELECT KontaktAdr FROM statistik WHERE KlubAbk = 'SCB')");
    // Only SCB is marked as having entries, which the onlyMeetClubs check below relies on.
    exec("UPDATE statistik SET HasMeldungen = (KlubAbk = 'SCB')");
    TextExportOptions o;
    o.kind = TextExportKind::Addresses;
    o.homeNation = "SUI";
    // With a meet open, the header carries the four contact columns and the SCB line has 14
    // fields.
    auto lines = exported(o);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], textExportHeader(TextExportKind::Addresses, {}, true));
    std::string scbLine;
    for (const auto& l : lines)
        if (l.starts_with("SCB\t"))
            scbLine = l;
    const auto f = split(scbLine, "\t");
    ASSERT_EQ(f.size(), 14u) << scbLine;
    EXPECT_EQ(f[2] + "|" + f[5], "BE|SUI");
    // Each address fills four columns: name, street, postcode and town joined with a space, then
    // an empty fourth.
    EXPECT_EQ(f[6] + "|" + f[7] + "|" + f[8] + "|" + f[9], "'=Club Office|Weg 1|3000 Bern|");
    EXPECT_EQ(f[10] + "|" + f[11] + "|" + f[12] + "|" + f[13], "Coach|Gasse 2|3001 Bern|");

    // The region mask NW leaves only KOS; it is cleared again before onlyMeetClubs is tried.
    o.regionMask = "NW";
    lines = exported(o);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].starts_with("KOS\t"));
    o.regionMask.clear();
    o.onlyMeetClubs = true;
    lines = exported(o);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].starts_with("SCB\t"));

    // Without a meet: no meet contact columns, in the header or the lines.
    m_store->closeMeet();
    o.onlyMeetClubs = true; // no meet, so every club
    lines = exported(o, "nomeet.txt");
    EXPECT_EQ(lines[0], textExportHeader(TextExportKind::Addresses, {}, false));
    ASSERT_GE(lines.size(), 3u);
    // Every line, header included, has only the 10 address columns.
    for (const auto& l : lines)
        EXPECT_EQ(split(l, "\t").size(), 10u) << l;
}

TEST_F(TextExportFixture, AccreditationZonesTypesAndFiles) {
    // The zone table is optional in the meet and is opened before rows go in.
    ASSERT_TRUE(m_store->meet().openOptional("acZone").ok());
    // Zones are inserted out of order, yet the header lists them as A, B, C.
    exec("INSERT INTO acZone (Id, Bezeichnung) VALUES ('C', 'Pool'), ('A', 'All'), ('B', 'Bench')");
    exec("UPDATE schwimmer SET AcType = 'ATH', AcZones = 'A,C' WHERE \"SW-ID\" = " + m_muster);
    // Lower-case ids and a semicolon with a space are accepted too, so 'b; a' marks zones A and B.
    exec("UPDATE schwimmer SET AcType = 'ATH', AcZones = 'b; a' WHERE \"SW-ID\" = " + m_cord);
    exec("UPDATE schwimmer SET AcType = 'OFF', AcZones = 'B' WHERE \"SW-ID\" = " + m_dorn);
    TextExportOptions o;
    o.kind = TextExportKind::Accreditation;
    auto lines = exported(o, "list.txt");
    ASSERT_EQ(lines.size(), 4u) << "persons without a type are left out";
    EXPECT_EQ(lines[0], "Name\tFirstname\tBirthdate\tClub\tRegion\tNation\tType\tZoneA\tZoneB\tZoneC");
    // These rows come in surname order, and a zone a person lacks shows as -.
    EXPECT_EQ(lines[1], "Cord\tCleo\t08.07.2000\tSCB\tBE\tSUI\tATH\tA\tB\t-");
    EXPECT_EQ(lines[2], "Dorn\tDora\t02.01.2001\tKOS\tNW\tGER\tOFF\t-\tB\t-");
    EXPECT_EQ(lines[3], "Muster\tAnna\t15.03.1998\tSCB\tBE\tSUI\tATH\tA\t-\tC");

    // The type filter matches ATH given in lower case, leaving the header plus Cord and Muster.
    o.types = "ath";
    EXPECT_EQ(exported(o, "ath.txt").size(), 3u);

    // One file per type; an existing one is kept on No, and Cancel stops before the rest.
    o.types.clear();
    // Writes one file per type, named by fileForType; files lists the ATH file first.
    o.filePerType = true;
    core::ScriptedPrompter none;
    auto r = run(o, "list.txt", none);
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_EQ(r->files.size(), 2u);
    EXPECT_EQ(r->files[0], out("list_ATH.txt"));
    EXPECT_EQ(linesOf(readAll(out("list_ATH.txt"))).size(), 3u);
    EXPECT_EQ(linesOf(readAll(out("list_OFF.txt")))[1].substr(0, 5), "Dorn\t");

    // Dorn's zones change so that a replaced OFF file can be told from the old one.
    exec("UPDATE schwimmer SET AcZones = 'A' WHERE \"SW-ID\" = " + m_dorn);
    core::ScriptedPrompter ask;
    // The first question, for the ATH file, gets No and that file is reported as skipped; the
    // second, for OFF, gets Yes.
    ask.answer(core::Answer::No);
    ask.answer(core::Answer::Yes);
    r = run(o, "list.txt", ask);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->skipped, std::vector<std::string>{out("list_ATH.txt")});
    EXPECT_EQ(linesOf(readAll(out("list_OFF.txt")))[1], "Dorn\tDora\t02.01.2001\tKOS\tNW\tGER\tOFF\tA\t-\t-");

    core::ScriptedPrompter cancel;
    cancel.answer(core::Answer::Cancel);
    // Clearing Dorn's zones would change the OFF file if it were written. It stays as before
    // because Cancel on the first question stops the run, which still returns ok with cancelled
    // set.
    exec("UPDATE schwimmer SET AcZones = '' WHERE \"SW-ID\" = " + m_dorn);
    r = run(o, "list.txt", cancel);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->cancelled);
    EXPECT_TRUE(r->files.empty());
    EXPECT_EQ(linesOf(readAll(out("list_OFF.txt")))[1], "Dorn\tDora\t02.01.2001\tKOS\tNW\tGER\tOFF\tA\t-\t-");
}

TEST_F(TextExportFixture, ExistingOrUnwritableFileIsLeftAlone) {
    {
        // The file is closed at the end of this block, before the export opens it.
        QFile f(QString::fromStdString(out("old.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    TextExportOptions o;
    core::ScriptedPrompter no;
    no.answer(core::Answer::No);
    // Declining to replace makes the export fail and leaves the old bytes in place.
    EXPECT_FALSE(run(o, "old.txt", no).ok());
    EXPECT_EQ(readAll(out("old.txt")), "old");

    core::ScriptedPrompter ask;
    auto r = run(o, "missing-dir/x.txt", ask);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().textId, "G78");

    // Cancelled from the progress: the file already there stays.
    o.kind = TextExportKind::Addresses;
    // The progress callback returns false every time it is called.
    o.progress = [](int) { return false; };
    // Twelve more clubs in the base data give the address export more rows to write.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(store::findClub(m_store->base(), "C" + std::to_string(i), true).ok());
    core::ScriptedPrompter yes;
    yes.answer(core::Answer::Yes);
    r = run(o, "old.txt", yes);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->cancelled);
    // Even with Yes to replacing, a cancelled export leaves the old file's bytes in place, and the
    // run still returns ok.
    EXPECT_EQ(readAll(out("old.txt")), "old");
}

} // namespace
