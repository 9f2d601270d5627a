// The start list, result list, heat result list and schedule on a small meet.

#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "meet/ResultsFixture.h"
#include "reports/TextTarget.h"
#include "reports/lists/ResultList.h"
#include "reports/lists/StartList.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace wavelo::reports {
namespace {

using meet::test::k100Free;
using store::Value;

// Fixture for the plain-text lists. Each report is run into a TextTarget with a fixed date, and
// the lines below the title rule are compared.
class ListsTest : public meet::test::ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        setMain("edtBez", "Test Meet");
    }
    void setEntryTime(int swId, int event, core::SwimTime t) {
        // Binds the time, swimmer id and event number to ?1, ?2 and ?3 in that order.
        exec("UPDATE meldung SET RiZeit = ?1 WHERE \"SW-ID\" = ?2 AND Nummer = ?3", {{"", t}, {"", swId}, {"", event}});
    }
    // The list as text, from the first line after the event title's rule.
    static QStringList body(const std::string& text) {
        QStringList lines = QString::fromStdString(text).split('\n');
        int start = 0;
        // Everything up to the first rule is header. Without a rule, start stays 0 and the whole
        // text is kept.
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith("-----")) {
                start = i + 1;
                break;
            }
        QStringList out;
        for (int i = start; i < lines.size(); ++i)
            if (!lines[i].trimmed().isEmpty())
                out << lines[i];
        return out;
    }
    std::string run(TVelReport& r) {
        // A fixed date text keeps the output independent of the day the test runs.
        r.dateText = "01.06.2024";
        TextTarget t;
        auto st = r.run(t);
        // EXPECT instead of ASSERT, so the caller still gets the text and can report on it.
        EXPECT_TRUE(st.ok()) << (st.ok() ? "" : st.error().text());
        return t.text();
    }
};

TEST_F(ListsTest, StartListAsPlainText) {
    addEvent(1, k100Free);
    swimmers(3);
    exec("UPDATE schwimmer SET Name = 'Meier', Vorname = 'Tom', KlubAbk = 'SCB' WHERE \"SW-ID\" = 2");
    // Swimmer 1 in event 1, heat 1, lane 3. Swimmer 3 is alone in heat 2.
    entry(1, 1, 1, 3);
    entry(2, 1, 1, 4);
    entry(3, 1, 2, 4);
    setEntryTime(1, 1, t(1, 5, 20));
    setEntryTime(2, 1, t(0, 59, 99));
    TVelReport report;
    StartList list(store(), {});
    list.setup(report, "1");
    const QStringList lines = body(run(report));
    // Each heat lists eight lanes, empty ones with the number only. Entry times are right-aligned,
    // and a time under a minute is shown without minutes.
    const QStringList expected = {
        QString::fromStdString(core::textFmt("M68", 1)),
        "        1",
        "        2",
        "        3  Swimmer1, Anna       2010 SCA                   1:05.20",
        "        4  Meier, Tom           2010 SCB                     59.99",
        "        5",
        "        6",
        "        7",
        "        8",
        QString::fromStdString(core::textFmt("M68", 2)),
        "        1",
        "        2",
        "        3",
        "        4  Swimmer3, Anna       2010 SCA",
        "        5",
        "        6",
        "        7",
        "        8",
    };
    // The lists are joined, so a failure shows the whole text at once.
    EXPECT_EQ(lines.join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST_F(ListsTest, StartListRefusesASelectionWithoutEvents) {
    addEvent(1, k100Free);
    TVelReport report;
    StartList list(store(), {});
    list.setup(report, "7");
    TextTarget t;
    auto st = report.run(t);
    ASSERT_FALSE(st);
    // The error quotes the selection that matched no event.
    EXPECT_NE(st.error().text().find("'7'"), std::string::npos);
}

TEST_F(ListsTest, StartListOfLaterRoundsOnly) {
    addEvent(1, k100Free, {}, 2); // A and B finals
    addEvent(2, k100Free, {}, 4); // semi-finals, then the final
    swimmers(5);
    const int kat = static_cast<int>(sqlInt("SELECT k.Code FROM kategorie k JOIN rennen r ON r.\"RN-ID\" = k.\"RN-ID\" "
                                            "WHERE r.Nummer = 1"));
    const int kat2 =
        static_cast<int>(sqlInt("SELECT k.Code FROM kategorie k JOIN rennen r ON r.\"RN-ID\" = k.\"RN-ID\" "
                                "WHERE r.Nummer = 2"));
    entry(1, 1, 1, 3);
    entry(2, 1, 1, 4);
    entry(3, 1, 1, 5); // heats only
    // The seventh argument is the stage code (10 and 20 are the A and B finals), the eighth the
    // category code. Swimmer 3 stays in the heats only.
    entry(1, 1, 1, 4, 0, 0, 10, kat);
    entry(2, 1, 1, 4, 0, 0, 20, kat);
    entry(4, 2, 1, 4);
    entry(5, 2, 1, 5);
    // Swimmer 4 is in the second semi-final, swimmer 5 in the first.
    entry(4, 2, 2, 4, 0, 0, 50, kat2);
    entry(5, 2, 1, 4, 0, 0, 50, kat2);
    const std::string a = core::stageLongText(10, 0), b = core::stageLongText(20, 0);
    const std::string semi1 = core::stageLongText(50, 1), semi2 = core::stageLongText(50, 2);
    struct Case {
        int stage;
        std::vector<std::string> present, absent;
    } cases[] = {
        // The finals list: the A and B finals of event 1; event 2 has only semi-finals so far.
        {9, {a, b, "Swimmer1", "Swimmer2", semi1, semi2, "Swimmer4"}, {"Swimmer3", core::textFmt("M68", 1)}},
        // The semi-finals list: nothing of event 1.
        {50, {semi1, semi2, "Swimmer4", "Swimmer5"}, {a, "Swimmer1", "Swimmer3", core::textFmt("M68", 1)}},
    };
    for (const Case& c : cases) {
        TVelReport report;
        StartList list(store(), {});
        // Stage 9 asks for the finals list and stage 50 for the semi-finals; heat titles must not
        // appear in either.
        list.onlyStage = c.stage;
        list.setup(report, "1-2");
        const std::string text = run(report);
        for (const auto& p : c.present)
            EXPECT_NE(text.find(p), std::string::npos) << c.stage << ": " << p << "\n" << text;
        for (const auto& p : c.absent)
            EXPECT_EQ(text.find(p), std::string::npos) << c.stage << ": " << p << "\n" << text;
    }
}

TEST_F(ListsTest, ResultListTiesStatusesAndForfeits) {
    addEvent(1, k100Free, {{0, 99}});
    swimmers(6);
    entry(1, 1, 1, 1, t(1, 0, 0));
    entry(2, 1, 1, 2, t(1, 1, 0));
    entry(3, 1, 1, 3, t(1, 2, 0));
    // Swimmers 3 and 4 share third, so swimmer 5 is fifth.
    entry(4, 1, 1, 4, t(1, 2, 0)); // tie for third
    entry(5, 1, 1, 5, t(1, 3, 0));
    entry(6, 1, 1, 6, 0, 3); // did not start
    auto listWith = [&](bool forfeits) {
        EventListOptions o;
        o.doForfait = forfeits;
        TVelReport report;
        ResultList list(store(), o);
        list.setup(report, "1");
        return body(run(report));
    };
    // The swimmer who did not start is hidden unless forfeits are listed.
    const QStringList lines = listWith(false);
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString(); // age group title + 5 rows
    auto place = [](const QString& l) { return l.left(6).trimmed(); };
    EXPECT_EQ(place(lines[1]), "1.");
    EXPECT_EQ(place(lines[3]), "3.");
    EXPECT_EQ(place(lines[4]), "") << "a shared place is printed once";
    EXPECT_EQ(place(lines[5]), "5.");
    EXPECT_TRUE(lines[5].contains("1:03.00"));
    EXPECT_FALSE(lines.join('\n').contains("Swimmer6"));

    const QStringList all = listWith(true);
    ASSERT_EQ(all.size(), 7);
    // With forfeits the missing swimmer is appended as a seventh line, marked "forf.".
    EXPECT_TRUE(all[6].contains("Swimmer6"));
    EXPECT_TRUE(all[6].contains("forf."));
}

TEST_F(ListsTest, HeatResultOrdersByPlaceAndKeepsStatusesLast) {
    addEvent(1, k100Free);
    swimmers(4);
    entry(1, 1, 1, 2, t(1, 1, 0));
    // Status 2 puts this swimmer last despite the fastest time, which ties with swimmers 3 and 4.
    entry(2, 1, 1, 3, t(1, 0, 0), 2); // disqualified
    entry(3, 1, 1, 4, t(1, 0, 0));
    entry(4, 1, 1, 5, t(1, 0, 0));
    TVelReport report;
    HeatResultList list(store(), {}, {1, 99, 1});
    list.setup(report);
    const QStringList lines = body(run(report));
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[1].startsWith("1.") && lines[1].contains("Swimmer3")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("2.") && lines[2].contains("Swimmer4")) << "equal times: lane order";
    EXPECT_TRUE(lines[3].startsWith("3.") && lines[3].contains("Swimmer1"));
    EXPECT_TRUE(lines[4].contains("Swimmer2") && lines[4].contains("disq."));
}

// Keys are lane, time and status. Lane 10 is fastest (place 1), lanes 2 and 4 tie (places 2 and 3
// by lane), lane 1 is fourth, and lane 3 has a status (place 5). Places come back in input order.
TEST(ListNumbers, PlacesOfAHeatAndPrintedEventNumbers) {
    // statuses after all times; equal times numbered in lane order
    const std::vector<HeatResultList::LaneKey> lanes = {
        {1, 620000, 0}, {2, 610000, 0}, {3, 0, 3}, {4, 610000, 0}, {10, 600000, 0}};
    EXPECT_EQ(HeatResultList::placesByKey(lanes), (std::vector<int>{4, 2, 5, 3, 1}));
    // lane 10 after lane 9 on equal times, although its key sorts before it as text
    EXPECT_EQ(HeatResultList::placesByKey({{10, 610000, 0}, {9, 610000, 0}}), (std::vector<int>{2, 1}));
    // The time is zero-padded to ten digits, followed by ";" and the lane.
    EXPECT_EQ(HeatResultList::sortKey({3, 623040, 0}), "0000623040;3");
    // Any non-zero status replaces the time with ten nines, so it sorts after every time.
    EXPECT_EQ(HeatResultList::sortKey({3, 623040, 2}), "9999999999;3");

    struct Case {
        int number, divisor, printed;
    } cases[] = {{203, 100, 2}, {45, 100, 45}, {100, 100, 1}, {7, 1, 7}, {7, 0, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(printedEventNumber(c.number, c.divisor), c.printed) << c.number << "/" << c.divisor;
}

// heatSlots pairs heats front to back but keeps the last `singles` heats alone. Only heats before
// them are paired, and an odd one left over is also alone.
TEST(ListNumbers, DoubleHeatSlots) {
    using Slots = std::vector<std::vector<int>>;
    struct Case {
        int heats;
        bool doubles;
        int singles;
        Slots slots;
    } cases[] = {
        {6, true, 2, {{1, 2}, {3, 4}, {5}, {6}}},
        {5, true, 2, {{1, 2}, {3}, {4}, {5}}}, // the odd heat before the single ones stays alone
        {4, true, 0, {{1, 2}, {3, 4}}},
        {3, true, 9, {{1}, {2}, {3}}},
        {3, false, 0, {{1}, {2}, {3}}},
        {0, true, 2, {}},
    };
    for (const auto& c : cases) {
        std::vector<int> heats;
        for (int h = 1; h <= c.heats; ++h)
            heats.push_back(h);
        EXPECT_EQ(heatSlots(heats, c.doubles, c.singles), c.slots) << c.heats << " heats, " << c.singles;
    }
}

TEST_F(ListsTest, StartListDoubleHeatsMainHeatsAndWarnings) {
    // Two age groups and six heats, each with one swimmer in lane 4.
    addEvent(1, k100Free, {{0, 12}, {13, 99}});
    swimmers(6);
    for (int h = 1; h <= 6; ++h)
        entry(h, 1, h, 4);
    exec("UPDATE schwimmer SET HasVerwarnung = 1 WHERE \"SW-ID\" = 3");
    // The category with the highest code, the 13 to 99 group, names heat 6 as its main heat.
    exec("UPDATE kategorie SET HauptLaufNr = 6 WHERE Code = (SELECT max(Code) FROM kategorie)");
    EventListOptions o;
    o.doubleHeats = true;
    // The last two heats stay single, so heats 1 to 4 form two pairs.
    o.minSingleHeats = 2;
    o.markWarnings = true;
    TVelReport report;
    StartList list(store(), o);
    list.setup(report, "1");
    const std::string text = run(report);
    const QStringList lines = QString::fromStdString(text).split('\n');
    const auto title = [](int h) { return QString::fromStdString(core::textFmt("M68", h)); };
    // Returns the first line containing the text, or an empty string.
    const auto lineWith = [&](const QString& a) { return lines.filter(a).value(0); };
    // heats 1+2 and 3+4 share their title lines; 5 and 6 stand alone
    EXPECT_TRUE(lineWith(title(1)).contains(title(2))) << text;
    EXPECT_TRUE(lineWith(title(3)).contains(title(4))) << text;
    EXPECT_FALSE(lineWith(title(5)).contains(title(6))) << text;
    EXPECT_TRUE(lineWith("Swimmer1").contains("Swimmer2")) << "lane 4 of both heats on one line";
    EXPECT_FALSE(lineWith("Swimmer5").contains("Swimmer6"));
    const std::string ages = core::ageRangeText(13, 99, true, 0, 0);
    EXPECT_TRUE(lineWith(title(6)).contains(QString::fromStdString(core::textFmt("M407", ages))))
        << "heat 6 is an age group's main heat\n"
        << text;
    // The "* " prefix marks a swimmer with a warning.
    EXPECT_TRUE(text.find("* Swimmer3") != std::string::npos) << "a warning in the register is marked";
    EXPECT_TRUE(text.find("* Swimmer1") == std::string::npos);
    EXPECT_TRUE(text.find(core::text("M224")) != std::string::npos) << "the page head explains the mark";
}

TEST_F(ListsTest, FinalsStartListWithReserves) {
    addEvent(1, k100Free, {}, 1); // one final
    swimmers(6);
    const int kat = static_cast<int>(sqlInt("SELECT Code FROM kategorie"));
    for (int i = 1; i <= 6; ++i)
        entry(i, 1, 1, i, t(1, i, 0), 0, 99, kat);
    // Each swimmer's rank equals the swimmer id, so swimmer i placed i-th.
    exec("UPDATE meldung SET Rang = \"SW-ID\" WHERE RecType = 99");
    exec("UPDATE meldung SET DispRang = 3 WHERE \"SW-ID\" = 3"); // withdrew from the final
    // The final, stage 10, holds swimmers 1, 2 and 4.
    entry(1, 1, 1, 4, 0, 0, 10, kat);
    entry(2, 1, 1, 5, 0, 0, 10, kat);
    entry(4, 1, 1, 3, 0, 0, 10, kat);
    EventListOptions o;
    // With two reserves, swimmer 3 is skipped, so swimmers 5 and 6 follow.
    o.reserveCount = 2;
    TVelReport report;
    StartList list(store(), o);
    list.onlyStage = 9;
    list.setup(report, "1");
    const QString text = QString::fromStdString(run(report));
    const QStringList lines = text.split('\n');
    const int head =
        static_cast<int>(lines.indexOf(QRegularExpression("^\\s*" + QString::fromStdString(core::text("M6")))));
    ASSERT_GE(head, 0) << text.toStdString();
    const QString reserves = lines.mid(head + 1).join('\n');
    EXPECT_TRUE(reserves.contains("Swimmer5") && reserves.contains("Swimmer6")) << text.toStdString();
    EXPECT_FALSE(reserves.contains("Swimmer3")) << "the withdrawn swimmer is no reserve";
    EXPECT_FALSE(reserves.contains("Swimmer4")) << "a finalist is no reserve";
}

TEST_F(ListsTest, ClubTextTypesAndTwoColumnResults) {
    addEvent(1, k100Free, {{0, 99}});
    swimmers(2);
    exec("UPDATE schwimmer SET KlubAbk = 'LSC' WHERE \"SW-ID\" = 1");
    // Both clubs go into the club table of the base data. SCA has no long short name and no
    // region.
    auto st = store().base().dbStamm()->exec(
        "INSERT INTO klub (KlubAbk, Name60, Name30, AbkLang, Region, Nation) VALUES "
        "('LSC', 'Lakeside Swim Club Lucerne', 'Lakeside SC', 'Lakeside Luc', 'ZSV', 'SUI'), "
        "('SCA', 'Swim Club Aarau', 'SC Aarau', '', '', 'SUI')");
    ASSERT_TRUE(st.ok()) << st.error().text();
    entry(1, 1, 1, 4, t(1, 0, 0));
    entry(2, 1, 1, 5, t(1, 1, 0));
    struct Case {
        int type;
        const char* lsc;
        const char* sca;
    } cases[] = {{0, "LSC", "SCA"}, {1, "Lakeside Luc", "SC Aarau"}, {2, "ZSV", "SCA"},
                 {3, "SUI", "SUI"}, {4, "SUI LSC", "SUI SCA"},       {5, "ZSV LSC", "SCA"}};
    for (const auto& c : cases) {
        EventListOptions o;
        o.clubTextType = c.type;
        o.pointsMode = 2;
        TVelReport report;
        ResultList list(store(), o);
        list.setup(report, "1");
        const QStringList lines = body(run(report));
        ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].endsWith(QString::fromStdString(core::text("S24")))) << "the points column's title";
        // The blanks around the expected text make it match a whole club column.
        EXPECT_TRUE(lines[1].contains(QString(" ") + c.lsc + " ")) << c.type << ": " << lines[1].toStdString();
        EXPECT_TRUE(lines[2].contains(QString(" ") + c.sca + " ")) << c.type << ": " << lines[2].toStdString();
    }
    // The points column of the International Point Score is titled "IPS", reaction times "RT".
    setMain("PointFile", "@@+ips+@@2009");
    for (const bool reaction : {false, true}) {
        EventListOptions o;
        o.pointsMode = 2;
        o.reactionTimes = reaction;
        TVelReport report;
        ResultList list(store(), o);
        list.setup(report, "1");
        const QStringList lines = body(run(report));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines[0].endsWith(reaction ? "RT" : "IPS")) << lines[0].toStdString();
    }
    // Switches to a point file without the IPS title for the remaining checks.
    setMain("PointFile", "lenpunkte.len");
    // Two columns: the page gets two text columns (landscape) unless splits need the width.
    for (const bool splits : {false, true}) {
        EventListOptions o;
        o.twoColumns = true;
        // Splits every 50 take the width that a second text column would need.
        o.individualSplits = splits ? 50 : 0;
        TVelReport report;
        ResultList list(store(), o);
        list.setup(report, "1");
        run(report);
        EXPECT_EQ(report.document().columns, splits ? 1 : 2);
    }
    // The meet keeps the options: written and read back unchanged.
    EventListOptions o;
    o.clubTextType = 5;
    o.twoColumns = false;
    o.doubleHeats = true;
    o.minSingleHeats = 2;
    o.reserveCount = 3;
    o.splits100From = 800;
    // Written to the meet's ini and read back.
    ASSERT_TRUE(writeListOptions(*store().meetingIni(), o).ok());
    const EventListOptions back = readListOptions(*store().meetingIni());
    EXPECT_EQ(back.clubTextType, 5);
    EXPECT_FALSE(back.twoColumns);
    EXPECT_TRUE(back.doubleHeats);
    EXPECT_EQ(back.minSingleHeats, 2);
    EXPECT_EQ(back.reserveCount, 3);
    EXPECT_EQ(back.splits100From, 800);
}

TEST_F(ListsTest, ScheduleComputesThenPrintsThePeriod) {
    addEvent(1, k100Free);
    exec("UPDATE abschnitte SET Zeit = '09:00:00', Titel = 'Morning' WHERE Nummer = 1");
    swimmers(3);
    // three heats of 70, 65 and 60 seconds: with 30 s pauses 255 s, 5 minutes
    entry(1, 1, 1, 4);
    entry(2, 1, 2, 4);
    entry(3, 1, 3, 4);
    setEntryTime(1, 1, t(1, 10, 0));
    setEntryTime(2, 1, t(1, 5, 0));
    setEntryTime(3, 1, t(1, 0, 0));
    meet::ScheduleOptions o;
    // "x" is not a period number, so it is skipped while period 1 is still printed.
    o.periods = "1, x";
    TVelReport report;
    ScheduleList list(store(), o);
    list.setup(report);
    const std::string text = run(report);
    const QStringList lines = QString::fromStdString(text).split('\n');
    const QString total = lines.filter(QString::fromStdString(core::text("M53"))).value(0);
    // The total line ends with the heat count and the time; 255 s is rounded up to whole minutes.
    EXPECT_TRUE(total.contains(QRegularExpression("\\b3\\s+0:05$"))) << total.toStdString() << "\n" << text;
    EXPECT_EQ(lines.filter("Morning").size(), 1) << "the period that is not a number prints nothing";
    // The estimate in minutes is also stored on the race.
    EXPECT_EQ(sqlInt("SELECT ZeitSumme FROM rennen WHERE Nummer = 1"), 5) << "the estimate is stored";
}

} // namespace
} // namespace wavelo::reports
