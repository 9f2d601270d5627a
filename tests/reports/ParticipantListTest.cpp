// Participant lists per event, club and swimmer, and the entry confirmation with its fees.

#include "ReportTestUtil.h"

#include "core/values/Money.h"
#include "meet/ResultsFixture.h"
#include "reports/PaintTarget.h"
#include "reports/TextTarget.h"
#include "reports/lists/ParticipantList.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace wavelo::reports {
namespace {

using meet::test::k100Free;
using meet::test::k200Free;
using meet::test::k4x100FreeRelay;

// Two clubs; SCA has two swimmers (one with a Cyrillic name) and a relay team, SCB one swimmer.
class ParticipantListTest : public meet::test::ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        setMain("edtBez", "Test Meet");
        setMain("EClubFee", "50");
        setMain("ESwimmerFee", "10");
        setMain("ERelayFee", "30");
        addEvent(1, k100Free);
        addEvent(2, k200Free);
        addEvent(4, k4x100FreeRelay);
        // This runs after the three addEvent calls, so it reaches every event row. Amounts are in
        // ten-thousandths, so Money{1320000} in the confirmation test is 132.00.
        exec("UPDATE rennen SET Startgeld = 80000"); // 8.00 a start
        addSwimmer(1, "Zeller", 0, "2008-01-01", false, "SCA");
        addSwimmer(2, "Amrein", 0, "2009-01-01", false, "SCB");
        addSwimmer(3, "\u0411\u043e\u0440\u0438\u0441\u043e\u0432", 0, "2010-01-01", false, "SCA");
        addSwimmer(10, "SCA 1", 0, "", true, "SCA");
        enter(1, 1, t(1, 5, 0));
        enter(2, 1, t(1, 2, 50));
        enter(1, 2, t(2, 20, 0));
        // A zero time is stored as core::kMaxTime by enter, and the per-event list then prints no
        // entry time for this swimmer.
        enter(3, 2, 0);
        enter(10, 4, t(4, 0, 0));
    }
    // Creates the entry with heat -1, lane 0 and the given status, then writes the entry time in a
    // separate UPDATE. Any time of zero or below becomes core::kMaxTime.
    void enter(int swId, int event, core::SwimTime riZeit, int status = 0) {
        entry(swId, event, -1, 0, 0, status);
        exec("UPDATE meldung SET RiZeit = ?1 WHERE \"SW-ID\" = ?2 AND Nummer = ?3",
             {{"", riZeit > 0 ? riZeit : core::kMaxTime}, {"", swId}, {"", event}});
    }
    // Runs the report into plain text with a fixed date text and keeps only lines with visible
    // text, so arithmetic such as zeller + 1 never lands on a blank line. A failed run fails the
    // test, and the target's text is still split and returned.
    static QStringList lines(TVelReport& r) {
        r.dateText = "01.06.2024";
        TextTarget t;
        const auto st = r.run(t);
        EXPECT_TRUE(st.ok()) << (st.ok() ? "" : st.error().text());
        QStringList out;
        for (const QString& l : QString::fromStdString(t.text()).split('\n'))
            if (!l.trimmed().isEmpty())
                out << l;
        return out;
    }
    // The first line the pattern matches as a whole.
    static int indexOf(const QStringList& lines, const QString& pattern, int from = 0) {
        // Returns -1 when no line from 'from' on matches. The qsizetype result is cast to int so
        // it compares directly with the other indexes.
        return static_cast<int>(lines.indexOf(QRegularExpression(pattern), from));
    }
};

// Selection "1-2" takes events 1 and 2 only, so the relay in event 4 is absent. Swimmer 4 would
// sort first in event 1, so its absence shows that the status-3 entry is left out.
TEST_F(ParticipantListTest, PerEventAlphabeticallyWithYearClubAndEntryTime) {
    addSwimmer(4, "Abbruch", 0, "2010-01-01", false, "SCB");
    enter(4, 1, t(1, 0, 0), 3); // withdrawn: no longer a participant
    TVelReport report;
    ParticipantList list(store(), ParticipantOrder::ByEvent);
    list.setup(report, "1-2");
    const QStringList l = lines(report);
    const QString all = l.join('\n');
    const int amrein = indexOf(l, "^ *1\\. +Amrein, Anna +2009 +SCB +1:02\\.50$");
    const int zeller = indexOf(l, "^ *2\\. +Zeller, Anna +2008 +SCA +1:05\\.00$");
    EXPECT_GE(amrein, 0) << all.toStdString();
    // The event 2 line of swimmer 3 may carry rank 1 or 2, since its order against swimmer 1 is
    // not fixed by these names. It only has to follow swimmer 1's event 1 line.
    EXPECT_EQ(zeller, amrein + 1) << all.toStdString();
    // Event 2: a swimmer without entry time prints none.
    EXPECT_GT(indexOf(l, "^ *[12]\\. +\u0411\u043e\u0440\u0438\u0441\u043e\u0432, Anna +2010 +SCA$"), zeller)
        << all.toStdString();
    EXPECT_FALSE(all.contains("Abbruch"));
    EXPECT_FALSE(all.contains("SCA 1")) << "the relay event is not selected";
}

// An empty selection lists every event, relay event 4 included. Under its club, a swimmer line
// carries name and year only, and one indented line per event follows it.
TEST_F(ParticipantListTest, PerClubEachSwimmerOnceThenTheRelayTeams) {
    TVelReport report;
    ParticipantList list(store(), ParticipantOrder::ByClub);
    list.setup(report, "");
    const QStringList l = lines(report);
    const QString all = l.join('\n');
    // A club heading is the code alone or the code followed by two or more spaces. This keeps the
    // pattern off the team line "SCA 1", which has a single space.
    const int sca = indexOf(l, "^SCA( {2,}.*)?$");
    const int scb = indexOf(l, "^SCB( {2,}.*)?$");
    const int zeller = indexOf(l, "^Zeller, Anna +2008$");
    // participantLabels()[9] is matched as a whole line. It must fall between the club's swimmers
    // and its teams.
    const int relays = indexOf(l, "^" + QString::fromStdString(participantLabels()[9]) + "$");
    const int team = indexOf(l, "^SCA 1$");
    ASSERT_TRUE(sca >= 0 && scb > sca) << all.toStdString();
    EXPECT_TRUE(sca < zeller && zeller < relays && relays < team && team < scb) << all.toStdString();
    // Swimmer 1 swims two events but appears once, with both event lines right after the name.
    EXPECT_EQ(all.count("Zeller, Anna"), 1);
    // Zeller's two events in selection order, each with its entry time.
    EXPECT_TRUE(l[zeller + 1].contains(QRegularExpression("^ +1 .*1:05\\.00$"))) << all.toStdString();
    EXPECT_TRUE(l[zeller + 2].contains(QRegularExpression("^ +2 .*2:20\\.00$"))) << all.toStdString();
    EXPECT_TRUE(l[team + 1].contains(QRegularExpression("^ +4 .*4:00\\.00$"))) << all.toStdString();
}

TEST_F(ParticipantListTest, PerSwimmerAlphabeticallyAndOnlyTheClubsAsked) {
    TVelReport report;
    // The club filter "SCA" drops SCB's swimmer. Within SCA the team "SCA 1" sorts before swimmer
    // 1, and each line ends with the club.
    ParticipantList list(store(), ParticipantOrder::BySwimmer, "SCA");
    list.setup(report, "");
    const QStringList l = lines(report);
    const QString all = l.join('\n');
    EXPECT_FALSE(all.contains("Amrein"));
    const int team = indexOf(l, "^SCA 1 .*SCA$");
    const int zeller = indexOf(l, "^Zeller, Anna +2008 +SCA$");
    EXPECT_TRUE(team >= 0 && zeller > team) << all.toStdString();
}

TEST_F(ParticipantListTest, ConfirmationOnePagePerClubWithItsFees) {
    TVelReport report;
    ConfirmationList list(store(), {});
    list.setup(report, "");
    const QStringList l = lines(report);
    const QString all = l.join('\n');
    // The empty options cover every club with one page each, and figures() holds SCA first.
    EXPECT_EQ(report.pagesProduced(), 2);
    ASSERT_EQ(list.figures().size(), 2u);
    // SCA: club 50, two swimmers 20, one team 30, four entries of 8.
    EXPECT_EQ(list.figures()[0].club, "SCA");
    EXPECT_EQ(list.figures()[0].total(), core::Money{1320000});
    // SCB pays club fee 50, one swimmer 10 and one entry of 8, for a total of 68.
    EXPECT_EQ(list.figures()[1].total(), core::Money{680000});
    // participantLabels()[16] labels each total line, and whole amounts print as "132.-" and
    // "68.-".
    const QString total = QString::fromStdString(participantLabels()[16]);
    EXPECT_GE(indexOf(l, "^ +" + total + " +132\\.- .*"), 0) << all.toStdString();
    EXPECT_GE(indexOf(l, "^ +" + total + " +68\\.- .*"), 0) << all.toStdString();
    // SCA's heading comes before SCB's swimmer line, in the same order as figures().
    EXPECT_LT(indexOf(l, "^SCA( {2,}.*)?$"), indexOf(l, "Amrein.*"));
}

TEST_F(ParticipantListTest, CyrillicNamesInThePdf) {
    // A GUI application object is set up before PDF output. The PDF must always be written, but
    // its text is checked only where the text extraction tool exists.
    test::ensureGuiApp();
    TVelReport report;
    ParticipantList list(store(), ParticipantOrder::ByClub);
    list.setup(report, "");
    QTemporaryDir dir;
    PdfTarget pdf(dir.filePath("clubs.pdf").toStdString());
    ASSERT_TRUE(report.run(pdf).ok());
    if (test::havePdfToText()) {
        const QString text = test::pdfText(dir.filePath("clubs.pdf"));
        // The Cyrillic surname of swimmer 3 must come through as extractable text, not only as
        // drawn glyphs.
        EXPECT_TRUE(text.contains(QStringLiteral("\u0411\u043e\u0440\u0438\u0441\u043e\u0432"))) << text.toStdString();
    }
}

// The fixture has no event 77, so the selection matches nothing. The run fails with the selection
// named in the error text.
TEST_F(ParticipantListTest, ASelectionWithoutEventsFailsNamingIt) {
    TVelReport report;
    ConfirmationList list(store(), {});
    list.setup(report, "77");
    TextTarget t;
    const auto st = report.run(t);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().text().find("77"), std::string::npos) << st.error().text();
}

} // namespace
} // namespace wavelo::reports
