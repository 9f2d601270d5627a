// The organiser's lists on a small meet: clubs with their figures and address labels, swimmers of
// the meet and of the register, the event structure, entry forms, the meet overview, penalty fees,
// split differences per lane, ribbon labels and the best results by points.

#include "reports/lists/OrganiserLists.h"
#include "ReportTestUtil.h"
#include "core/values/Texts.h"
#include "meet/ResultsFixture.h"
#include "reports/LabelSheet.h"
#include "reports/TextTarget.h"
#include "reports/lists/HtmlPerEvent.h"
#include "reports/lists/ResultList.h"
#include "reports/lists/StartList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace wavelo::reports {
namespace {

using meet::test::k100Free;

// Fixture whose setup also fills the base database (not the meet) with one address and three
// clubs: SCA points at address 1 as its main address, while SCB and SCC have MainAdr 0 and SCC
// never gets a swimmer, so lists limited to the meet's clubs leave SCC out.
class OrganiserListsTest : public meet::test::ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        setMain("edtBez", "Club Meet");
        store::Database& base = *store().base().dbStamm();
        auto st = base.exec("INSERT INTO adressen (\"AD-ID\", Name, Strasse, PLZ, Ort) VALUES "
                            "(1, 'Swim Club Aarau', 'Poolweg 1', '5000', 'Aarau')");
        ASSERT_TRUE(st.ok()) << st.error().text();
        st = base.exec("INSERT INTO klub (KlubAbk, Name60, Name30, Region, Nation, MainAdr) VALUES "
                       "('SCA', 'Swim Club Aarau', 'SC Aarau', 'AG', 'SUI', 1), ('SCB', 'Schwimmclub Bern', "
                       "'SC Bern', 'BE', 'SUI', 0), ('SCC', 'Club without swimmers', '', '', 'SUI', 0)");
        ASSERT_TRUE(st.ok()) << st.error().text();
    }
    // Gives every report the same fixed date so the text stays stable. With a status pointer the
    // caller judges the outcome, as the expected-failure cases do; without one, any failed run
    // fails the test. Returns the rendered text either way.
    std::string run(TVelReport& r, Status* status = nullptr) {
        r.dateText = "01.06.2024";
        TextTarget t;
        auto st = r.run(t);
        if (status)
            *status = st;
        else
            EXPECT_TRUE(st.ok()) << (st.ok() ? "" : st.error().text());
        return t.text();
    }
    // Splits on form feeds and drops blank pieces at the end, so a page break after the last page
    // is not counted as another page: "A\fB\f" gives "A", "B", "" and the result is 2 pages.
    static QStringList pages(const std::string& text) {
        QStringList p = QString::fromStdString(text).split('\f');
        while (!p.isEmpty() && p.back().trimmed().isEmpty())
            p.removeLast();
        return p;
    }
    // The line of `text` that holds `what`, blanks squeezed.
    static QString line(const std::string& text, const QString& what) {
        // Returns only the first matching line. simplified() turns the column padding into single
        // blanks, so "SCA    Swim Club Aarau" compares as "SCA Swim Club Aarau". An empty result
        // means no line matched, which the tests read as "not printed".
        for (const QString& l : QString::fromStdString(text).split('\n'))
            if (l.contains(what))
                return l.simplified();
        return {};
    }
    // Two events (fee 5, penalty fee 10), SCA with swimmers 1 and 2, SCB with swimmer 3 (no entry).
    void smallMeet() {
        addEvent(1, k100Free, {{0, 99}});
        addEvent(2, k100Free, {{0, 99}});
        // By the expected output, amounts are stored at 10000 per printed unit: 50000 prints as 5
        // and 100000 as 10. Reuegeld2 = 0 is what the penalty test depends on.
        exec("UPDATE rennen SET Startgeld = 50000, Reuegeld = 100000, Reuegeld2 = 0");
        swimmers(2);
        addSwimmer(3, "Bernese", 1, "2009-05-05", false, "SCB");
        // Swimmer 1 enters both events and swimmer 2 only event 1: three entries in all, two of
        // them swimmer 1's.
        entry(1, 1, 1, 4, t(1, 0, 0));
        entry(2, 1, 1, 5, t(1, 1, 0));
        entry(1, 2, 1, 4, t(1, 2, 0));
    }
};

TEST_F(OrganiserListsTest, ClubListWithFiguresAndTotals) {
    smallMeet();
    struct Case {
        ClubListOptions options;
        bool sca, scb;
    } cases[] = {{{}, true, true}, {{"", true}, true, false}, {{"SCB", false}, false, true}};
    for (const auto& c : cases) {
        TVelReport r;
        ClubList list(store(), c.options);
        list.setup(r);
        const std::string text = run(r);
        EXPECT_EQ(line(text, "Swim Club Aarau").isEmpty(), !c.sca) << text;
        EXPECT_EQ(line(text, "Schwimmclub Bern").isEmpty(), !c.scb) << text;
        if (c.sca) {
            // After abbreviation, name, region and nation come SCA's two swimmers (1 and 2) and
            // its three entries.
            EXPECT_TRUE(line(text, "Swim Club Aarau").contains("SCA Swim Club Aarau AG SUI 2 3"))
                << line(text, "Swim Club Aarau").toStdString();
        }
    }
    TVelReport r;
    ClubList list(store(), {});
    list.setup(r);
    const std::string text = run(r);
    EXPECT_TRUE(line(text, "Total (2)").contains("Total (2) 3 3")) << "three swimmers, three entries: " << text;
    EXPECT_TRUE(line(text, "Swim Club Aarau").contains("15.")) << "three entries of 5";
}

TEST_F(OrganiserListsTest, ClubAddressLabels) {
    smallMeet();
    // SCB's contact address of the meet wins over the base address; SCA has only its base address.
    exec("INSERT INTO adressen (\"AD-ID\", Name, Strasse, PLZ, Ort) VALUES (7, 'Eva Kontakt', 'Bahnhofstr. 2', "
         "'6000', 'Luzern')");
    exec("INSERT INTO statistik (KlubAbk, KontaktAdr) VALUES ('SCB', 7)");
    auto blocks = clubAddressBlocks(store(), {});
    ASSERT_TRUE(blocks.ok());
    // SCC is in the base but has no swimmer in the meet, so only two blocks come back, SCA first.
    ASSERT_EQ(blocks->size(), 2u) << "the clubs of the meet's swimmers, not every base club";
    EXPECT_EQ((*blocks)[0], "Swim Club Aarau\nPoolweg 1\n5000 Aarau") << "the club's name is not repeated";
    // For SCB the club name heads the block, followed by the contact address's own name line.
    EXPECT_EQ((*blocks)[1], "Schwimmclub Bern\nEva Kontakt\nBahnhofstr. 2\n6000 Luzern");
    TVelReport r;
    ASSERT_TRUE(setupLabels(r, LabelSheet::presets()[0].second, *blocks, 1).ok());
    const std::string text = run(r);
    EXPECT_TRUE(text.find("Poolweg 1") != std::string::npos && text.find("6000 Luzern") != std::string::npos);
    // Both blocks fit on one sheet of the first preset.
    EXPECT_EQ(pages(text).size(), 1);
}

TEST_F(OrganiserListsTest, SwimmerListsOfTheMeetAndTheRegister) {
    smallMeet();
    // Rita sits only in the register (base database) under SCC, with no entry in the meet, so only
    // the case whose first option is true shows her.
    auto st = store().base().dbStamm()->exec(
        "INSERT INTO schwimmer (\"SW-ID\", Name, Vorname, Geschlecht, Birthdate, KlubAbk, LizNum, IstStaffel) "
        "VALUES (501, 'Register', 'Rita', 1, '2005-03-03', 'SCC', '12345', 0)");
    ASSERT_TRUE(st.ok()) << st.error().text();
    struct Case {
        SwimmerListOptions options;
        std::vector<std::string> names; // in print order
        std::string absent;
    } cases[] = {{{false, "", false}, {"Bernese", "Swimmer1", "Swimmer2"}, "Register"},
                 {{false, "", true}, {"Swimmer1", "Swimmer2", "Bernese"}, "Register"},
                 {{false, "SCB", false}, {"Bernese"}, "Swimmer1"},
                 {{true, "", false}, {"Register"}, "Swimmer1"}};
    for (const auto& c : cases) {
        TVelReport r;
        SwimmerList list(store(), c.options);
        list.setup(r);
        const std::string text = run(r);
        // Each name is searched from where the previous one was found, so a name printed before
        // its expected neighbour fails the check.
        size_t at = 0;
        for (const auto& n : c.names) {
            const size_t found = text.find(n, at);
            ASSERT_NE(found, std::string::npos) << n << " in order in\n" << text;
            at = found;
        }
        EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
        EXPECT_TRUE(line(text, "Total").contains(QString::number(c.names.size())));
    }
    TVelReport r;
    SwimmerList list(store(), {});
    list.setup(r);
    const std::string text = run(r);
    // Swimmer 1's line ends with its entry count; it has one entry in each event.
    EXPECT_TRUE(line(text, "Swimmer1").endsWith(" 2")) << "two entries: " << line(text, "Swimmer1").toStdString();
}

TEST_F(OrganiserListsTest, EventStructureAndEntryForms) {
    // Event 1 gets two age groups (0–10 and 11–99), event 2 the defaults.
    addEvent(1, k100Free, {{0, 10}, {11, 99}});
    addEvent(2, k100Free);
    exec("UPDATE rennen SET Startgeld = 70000 WHERE Nummer = 1");
    // Only the age group with the lowest code gets a limit, bound through ?1, which the list
    // prints as 1:30.00.
    exec("UPDATE kategorie SET Limite1 = ?1 WHERE Code = (SELECT MIN(Code) FROM kategorie)", {{"", t(1, 30, 0)}});
    TVelReport r;
    EventStructureList structure(store());
    structure.setup(r, "");
    const std::string text = run(r);
    // 70000 stored prints as a fee of 7.
    EXPECT_TRUE(line(text, "Fee").contains("7.")) << text;
    EXPECT_TRUE(text.find("1:30.00") != std::string::npos) << "the age group's limit: " << text;
    EXPECT_NE(text.find(core::text("S18") + "2"), std::string::npos);

    TVelReport f;
    // The count given here sets the number of blank forms, and so the number of pages: 2.
    EntryForm form(store(), 2);
    form.setup(f, "1");
    const QStringList p = pages(run(f));
    ASSERT_EQ(p.size(), 2) << "a page per blank form";
    for (const QString& page : p) {
        EXPECT_EQ(page.count("[  ]"), 1) << "only the selected event";
        EXPECT_TRUE(page.contains("Signature"));
    }
    TVelReport bad;
    EntryForm none(store(), 1);
    // Selection "77" matches no event, so the run must fail. The status is passed in so that this
    // failure does not fail the test through run().
    none.setup(bad, "77");
    Status st;
    run(bad, &st);
    EXPECT_FALSE(st.ok()) << "a selection without events is an error";
}

TEST_F(OrganiserListsTest, MeetOverviewWithSessionsAndClubs) {
    smallMeet();
    TVelReport r;
    MeetOverview overview(store());
    overview.setup(r);
    const std::string text = run(r);
    EXPECT_TRUE(line(text, "Name:").contains("Club Meet"));
    EXPECT_TRUE(line(text, "Events").contains("2"));
    // Same totals as the club list: three swimmers and three entries.
    EXPECT_TRUE(line(text, "Total (2)").contains("3 3")) << text;
}

TEST_F(OrganiserListsTest, PenaltyFeesPerClubAndByName) {
    smallMeet();
    // Level 2 in an event whose second fee is 0: twice the first fee (20). Event 2's level-1 row: 10.
    exec("UPDATE meldung SET Reuegeld = 2 WHERE \"SW-ID\" = 1 AND Nummer = 1");
    exec("UPDATE meldung SET Reuegeld = 1 WHERE \"SW-ID\" = 1 AND Nummer = 2");
    // The per-name list over all events; the per-club list below covers only event 2.
    PenaltyFeeList names(store(), "", true);
    auto lines = names.read();
    ASSERT_TRUE(lines.ok());
    ASSERT_EQ(lines->size(), 2u) << "swimmer 2 owes nothing";
    // The first line, the level-2 row at 20, carries the "**" marker.
    EXPECT_EQ((*lines)[0].marker, "**");
    EXPECT_EQ((*lines)[0].fee, core::Money::fromCents(2000));
    EXPECT_EQ((*lines)[1].fee, core::Money::fromCents(1000));
    TVelReport r;
    names.setup(r);
    const std::string text = run(r);
    // 20 + 10 = 30.
    EXPECT_TRUE(line(text, "Total").contains("30.")) << text;
    EXPECT_TRUE(text.find("**") != std::string::npos);

    TVelReport perClub;
    PenaltyFeeList clubs(store(), "2", false);
    clubs.setup(perClub);
    const std::string clubText = run(perClub);
    // Only event 2 is selected, so SCA has one row with a fee of 10.
    EXPECT_TRUE(line(clubText, "Swim Club Aarau").contains("1 10.")) << clubText;
}

TEST_F(OrganiserListsTest, SplitDifferencesShowLapsAndAMissedTouch) {
    addEvent(1, k100Free);
    swimmers(2);
    // The heats row sits in age group 1, its details row (shared by the age groups) under 0.
    entry(1, 1, 1, 4, t(1, 2, 0), 0, 99, 1);
    entry(2, 1, 1, 5, t(1, 2, 50));
    // Both swimmers get splits of 30.00 and 1:02.00. Swimmer 1 finished in 1:02.00, so the lap
    // differences are 30.00 and 32.00 with 0.00 to the finish. Swimmer 2's finish of 1:02.50
    // leaves 0.50 after the last split.
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Split01, Split02) VALUES "
         "(1, 1, 99, 0, ?1, ?2), (2, 1, 99, 0, ?1, ?2)",
         {{"", t(0, 30, 0)}, {"", t(1, 2, 0)}});
    TVelReport r;
    SplitDiffList list(store());
    list.setup(r, "1");
    const std::string text = run(r);
    EXPECT_TRUE(line(text, "Swimmer1").contains("30.00 32.00 0.00")) << text;
    EXPECT_TRUE(line(text, "Swimmer2").contains("30.00 32.00 0.50")) << "the finish 0.50 after the last split";
}

TEST_F(OrganiserListsTest, RibbonLabelsOfThePlacedSwimmers) {
    addEvent(1, k100Free, {{0, 99}});
    swimmers(4);
    entry(1, 1, 1, 1, t(1, 0, 0));
    entry(2, 1, 1, 2, t(1, 1, 0));
    entry(3, 1, 1, 3, t(1, 1, 0)); // tie for second
    entry(4, 1, 1, 4, t(1, 3, 0));
    {
        // Runs the result list for event 1 so the entries are ranked before the ribbon texts are
        // read.
        TVelReport ranking;
        ResultList list(store(), {});
        list.setup(ranking, "1");
        run(ranking);
    }
    // Places 1 to 2 with a tie at second give three texts, not two.
    auto texts = ribbonTexts(store(), "1", 1, 2);
    ASSERT_TRUE(texts.ok()) << texts.error().text();
    ASSERT_EQ(texts->size(), 3u) << "both swimmers placed second";
    EXPECT_TRUE(QString::fromStdString((*texts)[0]).startsWith("1. Swimmer1")) << (*texts)[0];
    EXPECT_NE((*texts)[0].find("1:00.00"), std::string::npos);
    EXPECT_NE((*texts)[0].find("Club Meet"), std::string::npos);
    // Places 50 to 60 hold nobody in a four-swimmer event.
    EXPECT_FALSE(ribbonTexts(store(), "1", 50, 60).ok()) << "nobody placed is an error, not an empty sheet";
}

TEST_F(OrganiserListsTest, BestResultsByPointsOncePerSwimmerAndEvent) {
    addEvent(1, k100Free, {{0, 99}}, 1);
    swimmers(3);
    // Swimmer 1 has two rows (RecType 99 with 600 points, RecType 10 with 650), swimmer 2 has 650,
    // and swimmer 3 has 900 but SortCode 2. Only 650 and 650 are expected to remain.
    exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, Bahn, Zeit, SortCode, Punkte) VALUES "
         "(1, 1, 99, 0, 1, 4, ?1, 0, 600), (1, 1, 10, 1, 1, 4, ?2, 0, 650), (2, 1, 99, 0, 1, 5, ?2, 0, 650), "
         "(3, 1, 99, 0, 1, 3, ?3, 2, 900)",
         {{"", t(1, 1, 0)}, {"", t(1, 0, 0)}, {"", t(0, 55, 0)}});
    BestPointsList list(store(), "", 10);
    auto lines = list.read();
    ASSERT_TRUE(lines.ok());
    ASSERT_EQ(lines->size(), 2u) << "swimmer 1 once (its final), the disqualified swimmer not at all";
    EXPECT_EQ((*lines)[0].points, 650);
    TVelReport r;
    list.setup(r);
    const std::string text = run(r);
    EXPECT_TRUE(line(text, "Swimmer1").startsWith("1.")) << text;
    // Swimmers 1 and 2 both have 650 points, so swimmer 2 does not get place 2.
    EXPECT_FALSE(line(text, "Swimmer2").startsWith("2.")) << "equal points share the place";
}

// One HTML file per event, each leading back to the index, and the index linking them in order.
TEST_F(OrganiserListsTest, HtmlFilePerEventWithAnIndex) {
    smallMeet();
    QTemporaryDir dir;
    // Builds a start list for each event's selection and hands it back type-erased. The shared_ptr
    // keeps the list alive for as long as the caller holds it.
    const auto setup = [&](TVelReport& r, const std::string& selection) {
        auto list = std::make_shared<StartList>(store(), EventListOptions{});
        list->setup(r, selection);
        return std::shared_ptr<void>(list);
    };
    // Selection "2,1" gives one file per event plus the index: 3 files.
    auto written = writeHtmlPerEvent(store(), "2,1", dir.path().toStdString(), "", "Start list", setup);
    ASSERT_TRUE(written.ok()) << written.error().text();
    ASSERT_EQ(written->files.size(), 3u);
    // The event number is padded to five digits.
    EXPECT_EQ(eventHtmlFileName(12), "event_00012.htm");
    auto read = [&](const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString index = read("index.html");
    EXPECT_LT(index.indexOf("event_00002.htm"), index.indexOf("event_00001.htm")) << "selection order";
    EXPECT_TRUE(index.contains("Club Meet - Start list"));
    const QString first = read("event_00001.htm");
    EXPECT_TRUE(first.contains("Swimmer1") && !first.contains("Bernese"));
    EXPECT_TRUE(first.contains("<a href=\"index.html\">&lt;&lt; BACK &gt;&gt;</a>"));
    // An index that cannot be written is named with the message; the event files stay.
    ASSERT_TRUE(QDir(dir.path()).mkdir("index.htm"));
    auto failed = writeHtmlPerEvent(store(), "1", dir.path().toStdString(), "index.htm", "Start list", setup);
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().text().find(core::text("G78")), std::string::npos) << failed.error().text();
    EXPECT_TRUE(QFile::exists(dir.filePath("event_00001.htm")));
    EXPECT_FALSE(writeHtmlPerEvent(store(), "77", dir.path().toStdString(), "", "x", setup).ok());

    // Links planted under the page and index names are replaced; what they point to stays as it was.
    QTemporaryDir elsewhere;
    const QString precious = elsewhere.filePath("precious");
    {
        QFile f(precious);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    // Replaces the event page with a link to a file outside the folder, and the index name with a
    // link to a path that does not exist yet.
    QFile::remove(dir.filePath("event_00001.htm"));
    QDir(dir.path()).rmdir("index.htm");
    ASSERT_TRUE(QFile::link(precious, dir.filePath("event_00001.htm")));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("created"), dir.filePath("index.htm")));
    ASSERT_TRUE(writeHtmlPerEvent(store(), "1", dir.path().toStdString(), "index.htm", "Start list", setup).ok());
    EXPECT_EQ(read("event_00001.htm").contains("Swimmer1"), true);
    EXPECT_FALSE(QFileInfo(dir.filePath("event_00001.htm")).isSymLink());
    QFile kept(precious);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(QFile::exists(elsewhere.filePath("created")));
}

} // namespace
} // namespace wavelo::reports
