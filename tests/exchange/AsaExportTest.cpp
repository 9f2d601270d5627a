/*
 * Checks the ASA results export: comma-separated result and header lines, event codes by stroke
 * and distance index, the forced file extension, and whole exports of a small meet built from the
 * Lenex text below. The fixture sets times, sort codes and ranks directly in the meldung table.
 * exportAsa then writes a .mrf results file and a .hdr header file at the chosen path. A
 * ScriptedPrompter supplies the answers to its questions, such as whether to replace an existing
 * file.
 */
#include "exchange/AsaExport.h"
#include "SmallMeetFixture.h"
#include "core/Prompter.h"
#include "core/values/SwimCodes.h"

#include <QDir>
#include <QFileInfo>

using namespace wavelo;
using namespace wavelo::exchange;

namespace {

// A line holds the gender (true gives F), names and club with commas turned into spaces, the birth
// date as DDMMYY, and the time as minute, second and hundredth digits. Then come the event code,
// and H for stage 99 or F for any other stage. An invalid date leaves the birth field empty.
TEST(AsaLines, ResultLineFields) {
    struct Case {
        AsaSwim swim;
        const char* line;
    } cases[] = {
        {{true, "Muster", "Anna", "SCB", QDate(1998, 3, 15), core::makeTime(0, 28, 6, 1), 1, 99},
         "F,Muster,Anna,SCB,150398,002861,1,H"},
        {{false, "Doe", "John", "ABC", QDate(2001, 12, 1), core::makeTime(1, 2, 3, 4), 29, core::stage::FinalA},
         "M,Doe,John,ABC,011201,010234,29,F"},
        // Commas would open new fields; a missing hundredth counts as 0; every non-heat stage is "F".
        {{true, " de Vries, Jr ", "Ann,Lee", "X", QDate(2010, 1, 2), core::makeTime(15, 59, 9, 0, true), 6,
          core::stage::Semi},
         "F,de Vries  Jr,Ann Lee,X,020110,155990,6,F"},
        {{false, "A", "B", "C", QDate(), core::makeTime(0, 9, 0, 5), 2, 99}, "M,A,B,C,,000905,2,H"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(asaResultLine(c.swim), c.line);
}

TEST(AsaLines, EventCodesAndHeader) {
    struct Case {
        int stroke, distanceIndex;
        std::optional<int> code;
    } cases[] = {{0, 1, 1},  {0, 8, 6},  {3, 1, 7},  {1, 3, 12},           {2, 2, 14},           {4, 2, 29},
                 {4, 3, 16}, {4, 5, 17}, {0, 0, {}}, {0, 4, std::nullopt}, {2, 5, std::nullopt}, {5, 2, std::nullopt}};
    // Only some stroke and distance pairs have a code. Distance index 0, stroke 0 at index 4,
    // stroke 2 at index 5 and stroke 5 give none.
    for (const auto& c : cases)
        EXPECT_EQ(asaEventCode(c.stroke, c.distanceIndex), c.code) << c.stroke << "/" << c.distanceIndex;

    // The header holds the meet name and city with commas replaced, the date as DDMMYY, and a last
    // field of 11 when the flag is true or 31 when false. Names are cut to 48 and 20 characters.
    EXPECT_EQ(asaHeaderLine("Spring, Open", "Leeds", QDate(2026, 12, 14), true), "Spring  Open,Leeds,141226,11");
    EXPECT_EQ(asaHeaderLine(std::string(60, 'N'), std::string(30, 'P'), QDate(2026, 1, 5), false),
              std::string(48, 'N') + "," + std::string(20, 'P') + ",050126,31");
}

TEST(AsaLines, ExtensionIsForced) {
    // The given extension replaces any existing one. A dot in a directory name is not taken as an
    // extension.
    EXPECT_EQ(withExtension("/x/res.txt", ".mrf"), "/x/res.mrf");
    EXPECT_EQ(withExtension("/x/res", ".mrf"), "/x/res.mrf");
    EXPECT_EQ(withExtension("/x.d/res", ".hdr"), "/x.d/res.hdr");
}

// Session 1 (13 Dec): 50 m free women, 100 m medley women. Session 2 (14 Dec): 4 x 50 m free
// relay, 25 m free men.
const char* const kMeet = R"(<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0">
  <MEETS>
    <MEET name="Asa" city="Leeds, West" course="LCM" nation="GBR">
      <AGEDATE value="2026-12-31" type="YEAR" />
      <SESSIONS>
        <SESSION number="1" date="2026-12-13" daytime="09:00">
          <EVENTS>
            <EVENT eventid="11" number="1" gender="F" round="TIM"><SWIMSTYLE distance="50" stroke="FREE" relaycount="1" /></EVENT>
            <EVENT eventid="12" number="2" gender="F" round="TIM"><SWIMSTYLE distance="100" stroke="MEDLEY" relaycount="1" /></EVENT>
          </EVENTS>
        </SESSION>
        <SESSION number="2" date="2026-12-14" daytime="09:00">
          <EVENTS>
            <EVENT eventid="13" number="3" gender="X" round="TIM"><SWIMSTYLE distance="50" stroke="FREE" relaycount="4" /></EVENT>
            <EVENT eventid="14" number="4" gender="M" round="TIM"><SWIMSTYLE distance="25" stroke="FREE" relaycount="1" /></EVENT>
          </EVENTS>
        </SESSION>
      </SESSIONS>
      <CLUBS>
        <CLUB name="Swim Club B" code="SCB" nation="GBR">
          <ATHLETES>
            <ATHLETE athleteid="1" lastname="Muster" firstname="Anna" gender="F" birthdate="1998-03-15">
              <ENTRIES><ENTRY eventid="11" /><ENTRY eventid="12" /></ENTRIES>
            </ATHLETE>
            <ATHLETE athleteid="2" lastname="Berg" firstname="Bea" gender="F" birthdate="1999-05-06">
              <ENTRIES><ENTRY eventid="11" /><ENTRY eventid="12" /></ENTRIES>
            </ATHLETE>
            <ATHLETE athleteid="3" lastname="Cord" firstname="Cleo" gender="F" birthdate="2000-07-08">
              <ENTRIES><ENTRY eventid="11" /></ENTRIES>
            </ATHLETE>
            <ATHLETE athleteid="4" lastname="Dorn" firstname="Dirk" gender="M" birthdate="2000-01-01">
              <ENTRIES><ENTRY eventid="14" /></ENTRIES>
            </ATHLETE>
          </ATHLETES>
          <RELAYS>
            <RELAY number="1" gender="X" name="Team"><ENTRIES><ENTRY eventid="13" /></ENTRIES></RELAY>
          </RELAYS>
        </CLUB>
      </CLUBS>
    </MEET>
  </MEETS>
</LENEX>
)";

class AsaExportFixture : public testsupport::SmallMeetFixture {
protected:
    // The meet name holds a comma to test replacement. The meldung rows are rewritten to cover
    // every case: a valid swim, one out of competition, a disqualification, a non-start, a heat
    // plus a final, and races without a federation code.
    void SetUp() override {
        makeMeet(kMeet, "Winter, Gala");
        setMain("edtOrt", "Leeds, West");
        const auto muster = std::to_string(swId("Muster")), berg = std::to_string(swId("Berg")),
                   cord = std::to_string(swId("Cord"));
        // 50 m free heats: Muster 28.61, Berg out of competition 29.00, Cord disqualified.
        exec("UPDATE meldung SET Zeit = 286010, SortCode = 0, Rang = 1 WHERE Nummer = 1 AND \"SW-ID\" = " + muster);
        exec("UPDATE meldung SET Zeit = 290000, SortCode = 1, Rang = 2 WHERE Nummer = 1 AND \"SW-ID\" = " + berg);
        exec("UPDATE meldung SET Zeit = 300000, SortCode = 2 WHERE Nummer = 1 AND \"SW-ID\" = " + cord);
        // 100 m medley: heats and a final for Muster; Berg did not start the heat.
        exec("UPDATE meldung SET Zeit = 704050, SortCode = 0, Rang = 1 WHERE Nummer = 2 AND \"SW-ID\" = " + muster);
        exec("UPDATE meldung SET Zeit = 0, SortCode = 3 WHERE Nummer = 2 AND \"SW-ID\" = " + berg);
        // The final is a second event-2 row for Muster with RecType 10 and time 1:10.30. It is
        // copied from the heat row, so its category matches.
        exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Zeit, SortCode, Rang) SELECT \"SW-ID\", 2, "
             "10, KatCode, 703000, 0, 1 FROM meldung WHERE Nummer = 2 AND \"SW-ID\" = " +
             muster);
        // The relay and the 25 m race have times but no federation code.
        exec("UPDATE meldung SET Zeit = 1200000, SortCode = 0 WHERE Nummer IN (3, 4)");
    }
    // Exports to out("results.txt"); the export changes the extension itself.
    Outcome<AsaExportReport> run(const std::string& sessions, core::Prompter& ask) {
        AsaExportOptions o;
        o.sessions = sessions;
        return exportAsa(*m_store, o, out("results.txt"), ask);
    }
    core::ScriptedPrompter m_ask;
};

TEST_F(AsaExportFixture, WritesValidSwimsOfIndividualEventsWithCodes) {
    auto r = run("", m_ask);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->resultsFile, out("results.mrf"));
    // SortCode 0 and 1 swims are written, while the disqualified (2) and non-started (3) swims are
    // not. The relay and the 25 m race are left out for lack of a code. Every line ends in CRLF.
    EXPECT_EQ(readAll(r->resultsFile), "F,Muster,Anna,SCB,150398,002861,1,H\r\n"
                                       "F,Berg,Bea,SCB,060599,002900,1,H\r\n"
                                       "F,Muster,Anna,SCB,150398,011030,29,F\r\n"
                                       "F,Muster,Anna,SCB,150398,011045,29,H\r\n");
    EXPECT_EQ(r->lines, 4);
    // The latest date of the exported individual events (the 25 m race of session 2 counts).
    EXPECT_EQ(readAll(out("results.hdr")), "Winter  Gala,Leeds  West,141226,11\r\n");
}

TEST_F(AsaExportFixture, SessionsChooseTheEvents) {
    setMain("RgrBahnLaenge", "0");
    m_ask.answer(core::Answer::Yes);
    m_ask.answer(core::Answer::Yes);
    auto r = run("1", m_ask);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->lines, 4);
    // With pool length 0 the header's last field becomes 31, and session 1's date, 13 Dec, becomes
    // the header date.
    EXPECT_EQ(readAll(out("results.hdr")), "Winter  Gala,Leeds  West,131226,31\r\n");

    // Session 2 holds only events without a code, so the results file is written but empty.
    r = run("2", m_ask);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(readAll(out("results.mrf")), "") << "relay and 25 m race only";

    core::ScriptedPrompter ask;
    ask.answer(core::Answer::Yes);
    // Text that is not a list of positive session numbers is refused with a message about the
    // session.
    for (const char* bad : {"x", "1,,0", "1;-2"}) {
        auto b = run(bad, ask);
        ASSERT_FALSE(b.ok()) << bad;
        EXPECT_NE(b.error().text().find("session"), std::string::npos) << b.error().text();
    }
}

TEST_F(AsaExportFixture, ExistingFileIsReplacedOnlyWhenAnsweredYes) {
    {
        QFile f(QString::fromStdString(out("results.mrf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // Answering No to replacing results.mrf stops the export before either file is written. The
    // old bytes stay, no header file appears, and the question names the file.
    core::ScriptedPrompter no;
    no.answer(core::Answer::No);
    ASSERT_FALSE(run("", no).ok());
    EXPECT_EQ(readAll(out("results.mrf")), "old");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out("results.hdr"))));
    ASSERT_FALSE(no.shown.empty());
    EXPECT_NE(no.shown.front().text.find("results.mrf"), std::string::npos);

    core::ScriptedPrompter yes;
    yes.answer(core::Answer::Yes);
    // With Yes the old bytes are replaced by result lines.
    ASSERT_TRUE(run("", yes).ok());
    EXPECT_EQ(readAll(out("results.mrf")).substr(0, 2), "F,");
}

} // namespace
