// The club teams on paper: the federation's team form (blank and with results) and the team
// ranking print that starts with the result lists of the events ranked first.

#include "ReportTestUtil.h"

#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/ResultsFixture.h"
#include "meet/Teams.h"
#include "reports/PaintTarget.h"
#include "reports/TextTarget.h"
#include "reports/lists/TeamForm.h"
#include "reports/lists/TeamScoreList.h"
#include "store/schema/Schema.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>

namespace wavelo::reports {
namespace {

using meet::test::k100Free;
using meet::test::k200Free;

// Fixture on top of ResultsTest that adds a vmteam table, team rows and swims with points.
class TeamFormTest : public meet::test::ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        setMain("edtBez", "Club Championship");
        // Team rows live in their own table, created here from the meet schema definition.
        ASSERT_TRUE(db().createTable("vmteam", store::schema::meetDefinition("vmteam")).ok());
    }
    // Writes the type to the meeting ini and to the loaded main data, so both agree.
    void competitionType(int type) {
        ASSERT_TRUE(store().meetingIni()->writeInteger("Grunddaten", "cbxMeetingType", type).ok());
        store().mainData().setTeamCompetitionType(type);
    }
    // A team with members for the slots given (slot -> SW-ID); returns its VM-ID.
    int team(const std::string& club, int gender, int number, const std::map<int, int>& members) {
        // The four fixed columns take ?1 to ?4; each member appends one column and the next
        // numbered placeholder.
        std::string cols = "KlubAbk, Geschlecht, TeamNr, \"VM-ID\"", values = "?1, ?2, ?3, ?4";
        // ++m_vmId gives the teams ids 1, 2, 3 … in order of creation.
        std::vector<store::Param> params = {{"", club}, {"", gender}, {"", number}, {"", ++m_vmId}};
        for (const auto& [slot, sw] : members) {
            // Slots below 10 are zero-padded: slot 3 is "Id03", slot 12 is "Id12".
            cols += std::string(", ") + (slot < 10 ? "Id0" : "Id") + std::to_string(slot);
            params.push_back({"", sw});
            // The number is taken after push_back, so the first member gets ?5.
            values += ", ?" + std::to_string(params.size());
        }
        exec("INSERT INTO vmteam (" + cols + ") VALUES (" + values + ")", params);
        return m_vmId;
    }
    void swim(int sw, int event, core::SwimTime time, int points, int status = 0, int round = 99) {
        // entry returns the rowid of the new meldung row, which then receives the points.
        const auto row = entry(sw, event, 1, 1, time, status, round);
        exec("UPDATE meldung SET Punkte = ?1 WHERE rowid = ?2", {{"", points}, {"", row}});
    }
    std::string text(TVelReport& r) {
        // A fixed date keeps the printed output the same from run to run.
        r.dateText = "01.06.2024";
        TextTarget t;
        auto st = r.run(t);
        EXPECT_TRUE(st.ok()) << (st.ok() ? "" : st.error().text());
        return t.text();
    }
    // Returns the first line at or after from whose trimmed text starts with start, or -1.
    static int lineOf(const QStringList& lines, const QString& start, int from = 0) {
        for (int i = from; i < lines.size(); ++i)
            if (lines[i].trimmed().startsWith(start))
                return i;
        return -1;
    }
    int m_vmId = 0;
};

// Type 1: 20 slots, the second period starts at slot 12.
TEST_F(TeamFormTest, ResultFormLinesSubtotalAndTotal) {
    // Men's slots 1, 3 and 12 get events; slot 5 gets none.
    addEvent(1, k200Free);
    addEvent(3, k100Free);
    addEvent(12, k100Free);
    addEvent(103, k100Free, {}, 0, 1);
    competitionType(1); // locks the event structure
    swimmers(4);
    addSwimmer(9, "Frei", 1, "2012-01-01");
    exec("UPDATE schwimmer SET LizNum = ' 4711 ' WHERE \"SW-ID\" = 1");
    // The heat is worth 500 points and the final 560.
    swim(1, 1, t(2, 10, 50), 500);
    swim(1, 1, t(2, 9, 0), 560, 0, core::stage::Final); // a better final: its points shown, the heat counts
    swim(2, 3, t(1, 20, 0), 300, 2);                    // disqualified: the status follows the time
    swim(3, 12, t(1, 5, 0), 400);
    swim(9, 103, t(1, 15, 0), 250); // women's slot 3 is event 103
    // Men's team: sw 1 in slot 1, sw 2 in slot 3, sw 4 in slot 5 (no event), sw 3 in slot 12.
    const int men = team("SCA", 0, 1, {{1, 1}, {3, 2}, {5, 4}, {12, 3}});
    team("SCA", 1, 1, {{3, 9}});

    TeamFormOptions o;
    o.results = true;
    auto pages = readTeamForms(store(), o);
    ASSERT_TRUE(pages.ok()) << pages.error().text();
    // One page per team, the men's team first.
    ASSERT_EQ(pages->size(), 2u);
    const TeamFormPage& m = (*pages)[0];
    EXPECT_EQ(m.vmId, men);
    ASSERT_EQ(m.lines.size(), 20u);
    EXPECT_EQ(m.secondPeriodSlot, 12);
    const TeamFormLine& s1 = m.lines[0];
    EXPECT_EQ(s1.discipline, "200 m Freistil/Libre");
    EXPECT_EQ(s1.name, "Swimmer1, Anna");
    EXPECT_EQ(s1.licence, "4711");
    EXPECT_EQ(s1.time, "2:10.50"); // the heat's, as the sum counts the heat
    EXPECT_EQ(s1.points, "560");   // best over the rounds
    EXPECT_EQ(s1.heatPoints, 500);
    // The status label follows the time after a space, and its points still enter the sums.
    EXPECT_EQ(m.lines[2].time, "1:20.00 " + core::trim(core::statusLabel(2)));
    // A member without an entry in the slot's event is not printed; a slot without event has no text.
    EXPECT_FALSE(m.lines[4].entered);
    EXPECT_TRUE(m.lines[4].name.empty());
    EXPECT_TRUE(m.lines[4].discipline.empty());
    // Slots before 12: 500 (heat, not the final's 560) + 300 = 800.
    EXPECT_EQ(m.subtotal, 800);
    // The subtotal of 800 plus 400 from slot 12 gives 1200.
    EXPECT_EQ(m.total, 1200);
    const TeamFormPage& w = (*pages)[1];
    EXPECT_EQ(w.lines[2].event, 103);
    EXPECT_EQ(w.lines[2].name, "Frei, Anna");
    EXPECT_EQ(w.total, 250);

    // The blank form names the members only.
    o.results = false;
    // Limits the run to the men's team, so one page comes back.
    o.teams = {men};
    pages = readTeamForms(store(), o);
    ASSERT_TRUE(pages.ok());
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_EQ((*pages)[0].lines[0].name, "Swimmer1, Anna");
    EXPECT_TRUE((*pages)[0].lines[0].time.empty());
    EXPECT_TRUE((*pages)[0].lines[0].points.empty());
    // Without results nothing is summed.
    EXPECT_EQ((*pages)[0].total, 0);
}

TEST_F(TeamFormTest, RefusesWhatItCannotPrint) {
    addEvent(1, k100Free);
    team("SCA", 0, 1, {});
    // Each case gives a competition type and the team ids asked for, plus text the error must
    // contain.
    const struct {
        int type;
        std::vector<std::int64_t> teams;
        const char* says;
    } cases[] = {
        {0, {}, "not a team competition"},
        {2, {7}, "7"},
    };
    for (const auto& c : cases) {
        competitionType(c.type);
        TeamFormOptions o;
        o.teams = c.teams;
        auto r = readTeamForms(store(), o);
        ASSERT_FALSE(r.ok()) << c.type;
        EXPECT_NE(r.error().text().find(c.says), std::string::npos) << r.error().text();
    }
    competitionType(2);
    exec("DELETE FROM vmteam");
    // Without any team rows, even default options fail.
    EXPECT_FALSE(readTeamForms(store(), {}).ok());
}

TEST_F(TeamFormTest, PrintedFormCarriesHeaderRowsAndTotals) {
    addEvent(1, k200Free);
    addEvent(12, k100Free);
    competitionType(1);
    swimmers(2);
    swim(1, 1, t(2, 10, 50), 1500);
    swim(2, 12, t(1, 5, 0), 400);
    // Team number 2 is expected on the form's team line.
    team("SCA", 0, 2, {{1, 1}, {12, 2}});
    TeamFormOptions o;
    o.results = true;
    o.place = "Bern";
    // The second round offered for type 1; the form is expected to print "Finalrunde / Finale".
    o.round = teamFormRounds(1)[1];
    // The third referee line is left empty.
    o.referee = {"Hans Richter", "Bahnhofstrasse 1", ""};
    TVelReport report;
    TeamForm form(store(), o);
    form.setup(report);
    const QStringList lines = QString::fromStdString(text(report)).split('\n');
    const QString all = lines.join('\n');
    EXPECT_TRUE(all.contains("Form. 3.7.3:  Vereinsmeisterschaften / Championat des Clubs"));
    EXPECT_TRUE(all.contains("Nachwuchs / Espoirs"));
    EXPECT_TRUE(all.contains("Mannschaft Nr. / Equipe No. 2"));
    EXPECT_TRUE(all.contains("Finalrunde / Finale"));
    EXPECT_TRUE(all.contains("Ort / Lieu: Bern"));
    EXPECT_TRUE(all.contains("Hans Richter"));
    // Slot 1, the subtotal before slot 12, slot 12, the last slot, then the total.
    const int first = lineOf(lines, "1.");
    const int sub = lineOf(lines, "Zwischentotal");
    const int twelve = lineOf(lines, "12.");
    const int last = lineOf(lines, "20.");
    const int total = lineOf(lines, "Total ");
    // Checks the order of the lines: slot 1, subtotal, slot 12, slot 20, total.
    ASSERT_TRUE(first >= 0 && sub > first && twelve > sub && last > twelve && total > last) << all.toStdString();
    EXPECT_TRUE(lines[first].contains("2:10.50"));
    // Only slot 1 comes before slot 12, so the subtotal is 1500; it is formatted in the current
    // locale, the same way the report prints it.
    EXPECT_TRUE(lines[sub].trimmed().endsWith(QLocale().toString(1500))) << lines[sub].toStdString();
    // 1500 + 400 = 1900.
    EXPECT_TRUE(lines[total].trimmed().endsWith(QLocale().toString(1900))) << lines[total].toStdString();
    // The totals come before the referee report.
    EXPECT_LT(total, lineOf(lines, "Schiedsrichterrapport"));
}

// The longest programme, every slot filled and the referee named, still fits one page per team.
TEST_F(TeamFormTest, EachTeamOnOnePage) {
    test::ensureGuiApp();
    for (int s = 1; s <= 28; ++s)
        addEvent(s, k100Free);
    competitionType(3);
    std::map<int, int> members;
    for (int s = 1; s <= 28; ++s) {
        addSwimmer(s, "Member" + std::to_string(s), 0, "2000-01-01");
        // t(1, 0, s) is 1:00 plus s hundredths, so each swimmer has a different time and 600 + s
        // points.
        swim(s, s, t(1, 0, s), 600 + s);
        members[s] = s;
    }
    team("SCA", 0, 1, members);
    // Both teams carry all 28 members, the fullest form possible.
    team("SCA", 0, 2, members);
    TeamFormOptions o;
    o.results = true;
    o.referee = {"Hans Richter", "Bahnhofstrasse 1", "3000 Bern"};
    o.refereePhone = "031 000 00 00";
    TVelReport report;
    TeamForm form(store(), o);
    form.setup(report);
    QTemporaryDir dir;
    PdfTarget pdf(dir.filePath("form.pdf").toStdString());
    ASSERT_TRUE(report.run(pdf).ok());
    // Two teams on two pages means neither form spilled onto another page.
    EXPECT_EQ(report.pagesProduced(), 2);
    if (test::havePdfToText()) {
        const QString text = test::pdfText(dir.filePath("form.pdf"));
        // The closing text is found once per page, that is, once per team.
        EXPECT_EQ(text.count("Les proc\u00e8s-verbaux"), 2) << text.toStdString();
    }
}

// Men's lists, men's ranking, women's lists, women's ranking; without the option no lists.
TEST_F(TeamFormTest, RankingStartsWithTheResultListsOfItsGender) {
    addEvent(1, k100Free);
    addEvent(101, k100Free, {}, 0, 1);
    competitionType(1);
    swimmers(1);
    addSwimmer(9, "Frei", 1, "2012-01-01");
    swim(1, 1, t(1, 0, 0), 500);
    swim(9, 101, t(1, 5, 0), 450);
    team("SCA", 0, 1, {{1, 1}});
    team("SCA", 1, 1, {{1, 9}});
    TeamListOptions o;
    // Only slot 1 is ranked, so only events 1 and 101 get result lists.
    o.scores.rankSlots = "1";
    TVelReport report;
    TeamScoreList list(store(), o);
    list.setup(report);
    const QStringList lines = QString::fromStdString(text(report)).split('\n');
    const QString event = QString::fromStdString(core::text("S18"));
    auto heading = [](int gender) {
        return QString::fromStdString(core::text("M241") + core::listItem(core::text("S3"), gender + 1));
    };
    // The trailing space keeps event 1 from also matching event 101.
    const int menList = lineOf(lines, event + "1 ");
    const int menRanking = lineOf(lines, heading(0));
    const int womenList = lineOf(lines, event + "101");
    // The search starts after the women's list, so an earlier match of the heading cannot be
    // taken.
    const int womenRanking = lineOf(lines, heading(1), womenList + 1);
    ASSERT_TRUE(menList >= 0 && menRanking > menList && womenList > menRanking && womenRanking > womenList)
        << lines.join('\n').toStdString();
    // The men's winner is listed between the men's event list and the men's ranking.
    EXPECT_GT(lineOf(lines, "1. Swimmer1"), menList);
    EXPECT_LT(lineOf(lines, "1. Swimmer1"), menRanking);

    // heatLists is turned off; no event list may appear, but the ranking stays.
    o.heatLists = false;
    TVelReport plain;
    TeamScoreList without(store(), o);
    without.setup(plain);
    const QStringList bare = QString::fromStdString(text(plain)).split('\n');
    EXPECT_EQ(lineOf(bare, event), -1);
    EXPECT_GE(lineOf(bare, heading(0)), 0);
}

} // namespace
} // namespace wavelo::reports
