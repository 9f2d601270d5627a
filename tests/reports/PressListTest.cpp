// The press ranking list on a small meet: which rows are listed (rank ranges with club masks,
// statuses, earlier rounds), ties in both formats, age-group blocks, men and women apart, and the
// printed list.

#include "reports/lists/PressList.h"
#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "meet/ResultsFixture.h"
#include "reports/ReportOutput.h"
#include "reports/ReportTestUtil.h"

#include <QFile>
#include <QTemporaryDir>

namespace wavelo::reports {
namespace {

using meet::test::k100Free;
using meet::test::k4x100FreeRelay;

class PressListTest : public meet::test::ResultsTest {
protected:
    // Wraps readPressList. On failure the error is reported and an empty PressListData is
    // returned, so a later size assertion fails instead of the test reading an error value.
    PressListData read(PressListOptions o) {
        auto r = readPressList(store(), o);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
        return r.ok() ? *r : PressListData{};
    }
    // Collects the row names in block order, so a whole block is compared at once.
    static std::vector<std::string> names(const PressBlock& b) {
        std::vector<std::string> out;
        for (const auto& r : b.rows)
            out.push_back(r.name);
        return out;
    }
    // Ten swimmers of event 1, places 1 to 10 by time; swimmers 5 and 7 swim for SCB.
    void tenSwimmers() {
        // Swimmers 5 and 7 are SCB, and every other swimmer is SCA.
        for (int i = 1; i <= 10; ++i)
            addSwimmer(i, "Swimmer" + std::to_string(i), 0, "2010-01-01", false, i == 5 || i == 7 ? "SCB" : "SCA");
        // A single age group from 0 to 99 puts every swimmer of event 1 into one block.
        addEvent(1, k100Free, {{0, 99}});
        // Times rise with the ID from 1:01.00 to 1:10.00, so the place equals the ID. IDs 1 to 8
        // fill heat 1. ID 9 gets heat 1 + 8 / 8 = 2 and lane 1 + 8 % 8 = 1.
        for (int i = 1; i <= 10; ++i)
            entry(i, 1, 1 + (i - 1) / 8, 1 + (i - 1) % 8, t(1, i, 0));
    }
};

TEST_F(PressListTest, RangesWithClubMasksPickTheRows) {
    tenSwimmers();
    // A disqualified swimmer with the best time is never listed.
    exec("UPDATE meldung SET SortCode = 2 WHERE \"SW-ID\" = 2");
    PressListOptions o;
    // ranges[1] adds places 4 to 8 for clubs matching "scb", and the lower-case mask still matches
    // SCB. The first range at its default gives places 1 to 3 here. Swimmer 6 is place 5 and SCA,
    // so it is dropped and the ranks jump from 4. to 6.
    o.ranges[1] = {4, 8, "scb"};
    const auto data = read(o);
    ASSERT_EQ(data.blocks.size(), 1u);
    // Places: 1 Swimmer1, 2 Swimmer3, 3 Swimmer4, 4 Swimmer5 (SCB), 6 Swimmer7 (SCB), 9 Swimmer10 ...
    EXPECT_EQ(names(data.blocks[0]), (std::vector<std::string>{"Swimmer1, Anna", "Swimmer3, Anna", "Swimmer4, Anna",
                                                               "Swimmer5, Anna", "Swimmer7, Anna"}));
    EXPECT_EQ(data.blocks[0].rows[3].rank, "4.");
    EXPECT_EQ(data.blocks[0].rows[4].rank, "6.");
    EXPECT_EQ(data.blocks[0].ageText, "") << "an open age group's heading has no age text";
}

TEST_F(PressListTest, TieShowsThePlaceOnceInTheTableAndTwiceOnTheWire) {
    tenSwimmers();
    // Swimmer 3 gets swimmer 2's time, so both share place 2 and the next place is 4. The default
    // range then yields three rows.
    exec("UPDATE meldung SET Zeit = " + std::to_string(t(1, 2, 0)) + " WHERE \"SW-ID\" = 3");
    PressListOptions o;
    // listType 1 is the tab-separated table, where the second tied row leaves its rank column
    // empty. listType 0 is the running wire text, where every row repeats its rank and rows are
    // separated by a semicolon and two spaces.
    o.listType = 1;
    const auto data = read(o);
    ASSERT_EQ(data.blocks.size(), 1u);
    const auto& rows = data.blocks[0].rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].rank, "2.");
    EXPECT_EQ(rows[2].rank, "2.");
    const std::string table = pressListText(data, o);
    EXPECT_NE(table.find("\n2.\tSwimmer2, Anna\t10\tSCA\t1:02.00"), std::string::npos) << table;
    EXPECT_NE(table.find("\n\tSwimmer3, Anna\t10\tSCA\t1:02.00"), std::string::npos) << table;
    o.listType = 0;
    const std::string wire = pressListText(data, o);
    EXPECT_NE(wire.find("2. Swimmer2, Anna, SCA 1:02.00;  2. Swimmer3, Anna, SCA 1:02.00;"), std::string::npos) << wire;
    // The block heading: gender and discipline, a colon; the round's heading under it.
    EXPECT_NE(wire.find("\n" + core::genderName(0) + " 100m"), std::string::npos) << wire;
    // Round 99 holds the heats rows in these tests, and its heading is followed directly by the
    // first row.
    EXPECT_NE(wire.find(pressStageHeading(99) + "\n1. Swimmer1"), std::string::npos) << wire;
}

TEST_F(PressListTest, FinalistsWithTheirEarlierRounds) {
    tenSwimmers();
    // Every entry gets the lowest category code, so the heats and final rows share one category.
    const int kat = static_cast<int>(sqlInt("SELECT MIN(Code) FROM kategorie"));
    exec("UPDATE meldung SET KatCode = " + std::to_string(kat));
    // Heats ranked 1..10; a final with swimmers 2 and 1 in that order.
    for (int i = 1; i <= 10; ++i)
        exec("UPDATE meldung SET Rang = " + std::to_string(i) + " WHERE \"SW-ID\" = " + std::to_string(i));
    // The two final entries use status 0, round 10 and the same category.
    entry(2, 1, 1, 4, t(0, 59, 0), 0, 10, kat);
    entry(1, 1, 1, 5, t(0, 59, 50), 0, 10, kat);
    // Only the final rows (RecType 10) are ranked here. Swimmer 2 gets 2 % 2 + 1 = 1 and swimmer 1
    // gets 1 % 2 + 1 = 2.
    exec("UPDATE meldung SET Rang = \"SW-ID\" % 2 + 1 WHERE RecType = 10");
    PressListOptions o;
    o.rankFirst = false;
    // Only places 1 and 2 are asked for. Without earlierRounds only the final rows are listed.
    o.ranges[0] = {1, 2, ""};
    auto data = read(o);
    ASSERT_EQ(data.blocks.size(), 1u);
    EXPECT_EQ(names(data.blocks[0]), (std::vector<std::string>{"Swimmer2, Anna", "Swimmer1, Anna"}));
    EXPECT_EQ(data.blocks[0].rows[0].round, 10);
    // With earlierRounds the finalists' heats rows follow the final rows. rows[2] is swimmer 1's
    // heats row with its heats time t(1, 1, 0).
    o.earlierRounds = true;
    data = read(o);
    ASSERT_EQ(data.blocks.size(), 1u);
    const auto& rows = data.blocks[0].rows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].round, 10);
    EXPECT_EQ(rows[2].round, 99);
    EXPECT_EQ(rows[2].name, "Swimmer1, Anna");
    EXPECT_EQ(rows[2].time, "1:01.00") << "the heats time under the heats heading";
    const std::string wire = pressListText(data, o);
    EXPECT_LT(wire.find(pressStageHeading(10)), wire.find(pressStageHeading(99))) << wire;
}

TEST_F(PressListTest, AgeGroupsAndMenAndWomenApart) {
    // Swimmers born in 2012 and in 1990 fall into different groups of the event, giving one block
    // per group.
    swimmers(2, 1, "2012-01-01");
    swimmers(2, 3, "1990-01-01");
    addEvent(1, k100Free, {{0, 14}, {15, 99}});
    for (int i = 1; i <= 4; ++i)
        entry(i, 1, 1, i, t(1, i, 0));
    addSwimmer(10, "Mixed team", 2, "", true);
    // The team and the event both take gender argument 2. The relay forms the third block when men
    // and women are not split.
    addEvent(2, k4x100FreeRelay, {{0, 99}}, 0, 2);
    entry(10, 2, 1, 4, t(4, 0, 0));
    PressListOptions o;
    auto data = read(o);
    ASSERT_EQ(data.blocks.size(), 3u);
    EXPECT_FALSE(data.blocks[0].ageText.empty());
    EXPECT_NE(data.blocks[0].ageText, data.blocks[1].ageText);
    EXPECT_EQ(data.blocks[2].event, 2);
    // With splitSex the mixed relay is dropped, leaving two blocks, both of event 1.
    o.splitSex = true;
    data = read(o);
    ASSERT_EQ(data.blocks.size(), 2u) << "a mixed relay is not listed with men and women apart";
    for (const auto& b : data.blocks)
        EXPECT_EQ(b.event, 1);
}

TEST_F(PressListTest, PrintedAndWrittenAsFiles) {
    test::ensureGuiApp();
    tenSwimmers();
    // A name with markup characters shows that the PDF keeps it as literal text while the HTML
    // output escapes it.
    exec("UPDATE schwimmer SET Name = 'Müller <b>' WHERE \"SW-ID\" = 1");
    QTemporaryDir dir;
    // Both list types are written. With the default ranges swimmer 3 is listed and swimmer 4 is
    // not.
    for (int type : {0, 1}) {
        PressListOptions o;
        o.listType = type;
        TVelReport report;
        PressList list(store(), o);
        list.setup(report);
        const QString pdf = dir.filePath(QString("press%1.pdf").arg(type));
        const Status st = writeReport(report, OutputFormat::Pdf, pdf.toStdString());
        ASSERT_TRUE(st.ok()) << st.error().text();
        if (test::havePdfToText()) {
            const QString text = test::pdfText(pdf);
            EXPECT_TRUE(text.contains("Müller <b>")) << text.toStdString();
            EXPECT_TRUE(text.contains("Swimmer3")) << text.toStdString();
            EXPECT_FALSE(text.contains("Swimmer4")) << text.toStdString();
        }
        const QString html = dir.filePath(QString("press%1.html").arg(type));
        ASSERT_TRUE(writeReport(report, OutputFormat::Html, html.toStdString()).ok());
        QFile f(html);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("Müller <b>")) << "markup in a name is escaped";
    }
    const QString txt = dir.filePath("press.txt");
    // The text file is written straight from the store. A path in a directory that does not exist
    // gives a failed status.
    ASSERT_TRUE(writePressListFile(store(), PressListOptions{}, txt.toStdString()).ok());
    EXPECT_FALSE(writePressListFile(store(), PressListOptions{}, "/nonexistent-dir/x/press.txt").ok());
}

} // namespace
} // namespace wavelo::reports
