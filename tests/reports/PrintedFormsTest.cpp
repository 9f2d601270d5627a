// The lane start list, relay line-ups, start cards and certificates on a small meet, the
// certificate layout files, and names in Cyrillic, Greek and Latin with diacritics in a PDF.

#include "CorpusGuard.h"
#include "ReportTestUtil.h"
#include "core/values/Texts.h"
#include "meet/ResultsFixture.h"
#include "meet/Splits.h"
#include "reports/ReportOutput.h"
#include "reports/TextTarget.h"
#include "reports/lists/Certificates.h"
#include "reports/lists/LaneStartList.h"
#include "reports/lists/RelayLineups.h"
#include "reports/lists/ResultList.h"
#include "reports/lists/StartCards.h"
#include "reports/lists/StartList.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace wavelo::reports {
namespace {

using meet::test::k100Free;
using meet::test::k4x100FreeRelay;

class PrintedFormsTest : public meet::test::ResultsTest {
protected:
    // Every test here starts with a meet name set.
    void SetUp() override {
        ResultsTest::SetUp();
        setMain("edtBez", "Test Meet");
    }
    // With a status pointer the caller gets the run's status and judges it, as the refusal tests
    // need. Without one, any failure fails the test. The text is returned either way.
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
    // Pages of a text run (form feeds between them).
    static QStringList pages(const std::string& text) {
        // Trailing pieces holding only whitespace are dropped, so a form feed after the last page
        // adds no page.
        QStringList p = QString::fromStdString(text).split('\f');
        while (!p.isEmpty() && p.back().trimmed().isEmpty())
            p.removeLast();
        return p;
    }
};

TEST_F(PrintedFormsTest, LaneStartListOnePagePerLane) {
    addEvent(1, k100Free);
    addEvent(2, k100Free);
    swimmers(4);
    // Three entries land in lane 3 across two events and two heats. Only swimmer 3 swims lane 4.
    entry(1, 1, 1, 3);
    entry(2, 1, 2, 3);
    entry(3, 2, 1, 4);
    entry(4, 2, 1, 3, 0, 3); // did not start: still on the sheet, marked
    TVelReport report;
    LaneStartList list(store(), {});
    list.setup(report, "1-2");
    const QStringList p = pages(run(report));
    // Pages run from lane 1, so p[2] is lane 3 and p[3] is lane 4. Lanes 1, 2 and 5 to 8 have no
    // entry but still get a sheet.
    ASSERT_EQ(p.size(), 8) << "one page per lane of an eight-lane pool";
    const QString lane3 = p[2], lane4 = p[3];
    EXPECT_TRUE(lane3.contains("Swimmer1") && lane3.contains("Swimmer2") && lane3.contains("Swimmer4"));
    EXPECT_FALSE(lane3.contains("Swimmer3"));
    EXPECT_LT(lane3.indexOf("Swimmer1"), lane3.indexOf("Swimmer2")) << "heat 1 before heat 2";
    EXPECT_LT(lane3.indexOf("Swimmer2"), lane3.indexOf("Swimmer4")) << "event 1 before event 2";
    EXPECT_TRUE(lane4.contains("Swimmer3"));
    EXPECT_TRUE(lane3.contains("__:__.__")) << "a field for the time";
    EXPECT_FALSE(p[0].contains("Swimmer")) << "a free lane gets its empty sheet";
}

TEST_F(PrintedFormsTest, RelayLineupsPerClub) {
    addEvent(1, k4x100FreeRelay);
    swimmers(4);
    addSwimmer(10, "SCA 1", 0, "2010-01-01", true);
    addSwimmer(11, "SCB 1", 0, "2010-01-01", true, "SCB");
    const auto row = entry(10, 1, 1, 4);
    entry(11, 1, 1, 5);
    meet::Splits splits(store());
    // Swimmers 1 to 4 are saved as the legs of team 10's entry. Team 11 gets no legs.
    ASSERT_TRUE(splits.saveLegs(row, {1, 2, 3, 4}).ok());
    TVelReport report;
    RelayLineups list(store(), {});
    list.setup(report, "1");
    const QStringList p = pages(run(report));
    ASSERT_EQ(p.size(), 2) << "a page per club";
    for (const char* name : {"Swimmer1", "Swimmer2", "Swimmer3", "Swimmer4"})
        EXPECT_TRUE(p[0].contains(name)) << name;
    EXPECT_TRUE(p[1].contains("SCB 1"));
    // The SCB page shows one blank line for each of the relay's four legs.
    EXPECT_EQ(p[1].split('\n').filter("______").size(), 4) << "legs not entered yet are empty lines";
}

TEST_F(PrintedFormsTest, StartCardsOnePerSwimmerAndEventWithCutMarks) {
    addEvent(1, k100Free);
    addEvent(2, k100Free);
    swimmers(5);
    for (int i = 1; i <= 5; ++i)
        entry(i, 1, 1, i);
    entry(1, 2, 1, 4);
    entry(2, 2, -2, 0); // withdrawn: no card
    entry(3, 2, -1, 0); // not seeded yet: a card with empty heat and lane
    StartCards cards(store(), {});
    // read returns the card data without running a report. Index 5 is swimmer 1's event 2 card,
    // and index 6 is the unseeded card, whose heat reads 0.
    auto read = cards.read("");
    ASSERT_TRUE(read.ok()) << read.error().text();
    ASSERT_EQ(read->size(), 7u);
    EXPECT_EQ((*read)[5].heat, 1);
    EXPECT_EQ((*read)[6].name, "Swimmer3, Anna");
    EXPECT_EQ((*read)[6].heat, 0);

    // Eight cards fill an A4 sheet: seven cards on one PDF page with lines (cut marks) on it.
    test::ensureGuiApp();
    QTemporaryDir dir;
    const std::string pdf = dir.filePath("cards.pdf").toStdString();
    TVelReport report;
    StartCards list(store(), {});
    list.setup(report, "");
    ASSERT_TRUE(writeReport(report, OutputFormat::Pdf, pdf).ok());
    // Seven cards fit on one page. Swimmer 1 has a card for each of two events, and withdrawn
    // swimmer 2 has only one card.
    EXPECT_EQ(report.pagesProduced(), 1);
    if (test::havePdfToText()) {
        const QString text = test::pdfText(QString::fromStdString(pdf));
        EXPECT_EQ(text.count("Swimmer1, Anna"), 2) << text.toStdString();
        EXPECT_EQ(text.count("Swimmer2, Anna"), 1);
    }
}

// ---- certificate layouts ----

TEST(DiplomLayout, ReadsItemsOptionsAndGaps) {
    // Section and key names match in any case ([Output], T5). For t2, the x and the empty y read
    // 0, the empty size falls back to 10 and the text is trimmed. Its unknown @SHADOW option is
    // ignored.
    const std::string text = "[HEADER]\ncbxTitle=Medals\nstdFont=Arial\n[Output]\ncount=6\n"
                             "t1=105;10;13;@EVENT_TEXT@ @SEX_TEXT@;@CENTER;@FONTArial Black\n"
                             "t2=x;;;  @RANK@  ;@BOLD;@ITALIC;@UNDERLINE;@RIGHT;@SHADOW\n"
                             "t4=105;40;30;@NAME@;@CENTER\n"
                             "T5=20;50;12;@CLUB_NAME@;@FONTArial\n"
                             "t6=20;60;12;   \n"
                             "t7=20;70;12;beyond the count\n";
    auto l = parseDiplomLayout(text, "medals.dip");
    ASSERT_TRUE(l.ok()) << l.error().text();
    EXPECT_EQ(l->title, "Medals");
    ASSERT_EQ(l->items.size(), 4u) << "t3 missing, t6 empty, t7 beyond count";
    const DiplomItem& a = l->items[0];
    // In these literals, alignment 1 comes from @CENTER and 2 from @RIGHT. The three trailing
    // flags are set by @BOLD, @ITALIC and @UNDERLINE.
    EXPECT_EQ(a, (DiplomItem{105, 10, 13, "@EVENT_TEXT@ @SEX_TEXT@", "Arial Black", 1, false, false, false}));
    EXPECT_EQ(l->items[1], (DiplomItem{0, 0, 10, "@RANK@", "", 2, true, true, true})) << "defaults, unknown option";
    EXPECT_EQ(l->items[2], (DiplomItem{105, 40, 30, "@NAME@", "", 1}));
    EXPECT_EQ(l->items[3].font, "") << "keys in any case; the standard font is no item font";

    // The Part's case: count 6 with t3 missing and every other key set loads five items.
    std::string six = "[HEADER]\ncbxTitle=Six\n[OUTPUT]\ncount=6\n";
    for (int i : {1, 2, 4, 5, 6})
        six += "t" + std::to_string(i) + "=10;" + std::to_string(i * 10) + ";12;item " + std::to_string(i) + "\n";
    // Keys t1, t2, t4, t5 and t6 each hold text, so five items are loaded. The gap at t3 is
    // skipped, not treated as an error.
    EXPECT_EQ(parseDiplomLayout(six, "six.dip")->items.size(), 5u);
    // A huge count reads only the keys that are there.
    EXPECT_EQ(parseDiplomLayout("[OUTPUT]\ncount=2000000000\nt1=1;1;10;x\n", "big.dip")->items.size(), 1u);
}

// Each case must fail with a message holding both the file name and the text of the offending
// line.
TEST(DiplomLayout, BadLinesAreErrorsNamingFileAndLine) {
    struct Case {
        const char* text;
        const char* where;
    } cases[] = {
        {"[HEADER]\ncbxTitle=x\nthis is not a setting\n", "this is not a setting"},
        {"t1=1;1;10;x\n[OUTPUT]\n", "t1=1;1;10;x"}, // a key before any section
        {"[OUTPUT]\ncount=many\n", "count=many"},
        {"[OUTPUT]\ncount=-1\n", "count=-1"},
        {"[\t]\n[OUTPUT]\n", "[\t]"}, // a section without a name
    };
    for (const auto& c : cases) {
        auto l = parseDiplomLayout(c.text, "bad.dip");
        ASSERT_FALSE(l.ok()) << c.text;
        EXPECT_NE(l.error().text().find(c.where), std::string::npos) << l.error().text();
        EXPECT_NE(l.error().text().find("bad.dip"), std::string::npos) << l.error().text();
    }
}

// Items beyond what a certificate page can show are refused, naming the item's line; the limits
// themselves are still read.
TEST(DiplomLayout, ItemsBeyondTheLimitsAreRefusedNamingTheLine) {
    const std::string head = "[HEADER]\ncbxTitle=x\n[OUTPUT]\ncount=999999\nt1=10;10;12;@NAME@\n";
    const std::string longest(kDiplomMaxText, 'a');
    std::string manyItems;
    for (int i = 2; i <= kDiplomMaxItems + 1; ++i)
        manyItems += "t" + std::to_string(i) + "=1;1;10;x\n";
    // Each limit is tested on both sides. Text of kDiplomMaxText characters passes and one more
    // fails. x and y pass from -5000 to 5000. Size 1000 passes and 1001 fails. A font name longer
    // than kDiplomMaxText fails.
    struct Case {
        std::string extra;
        int line; // 0: accepted
    } cases[] = {
        {"t2=1;1;10;" + std::string(200000, 'a') + "\n", 6},
        {"t2=1;1;10;" + longest + "a\n", 6},
        {"t2=1;1;10;" + longest + "\n", 0},
        {"t2=1;1;10;x;@FONT" + std::string(kDiplomMaxText + 1, 'f') + "\n", 6},
        {"t2=-5001;1;10;x\n", 6},
        {"t2=1;5001;10;x\n", 6},
        {"t2=5000;-5000;10;x\n", 0},
        {"t2=1;1;1001;x\n", 6},
        {"t2=1;1;1000;x\n", 0},
        {"t2=1;1;10;x\nt3=1;1;10;y\nt4=1;1;99999;z\n", 8},
        {manyItems, 4 + kDiplomMaxItems + 1}, // the item past the limit
    };
    for (const auto& c : cases) {
        auto l = parseDiplomLayout(head + c.extra, "big.dip");
        if (c.line == 0) {
            EXPECT_TRUE(l.ok()) << c.extra.substr(0, 40);
            continue;
        }
        ASSERT_FALSE(l.ok()) << c.extra.substr(0, 40);
        EXPECT_NE(l.error().text().find("big.dip, line " + std::to_string(c.line) + ":"), std::string::npos)
            << l.error().text().substr(0, 300);
        // Even the 200000-character line gives a short message, so the offending text is not
        // echoed in full.
        EXPECT_LT(l.error().text().size(), 500u);
    }
}

TEST(DiplomLayout, SavesWithoutSemicolonsAndLeavesGapsForEmptyItems) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("x.dip").toStdString();
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file already holds a translated title key and an extra section, and saving must keep
        // both.
        f.write("[HEADER]\nCbxTitle_FRA=Diplome\n[Extra]\nkeep=1\n");
    }
    DiplomLayout l;
    // The middle item is empty. The semicolon inside the first text would split its field on
    // reading, so it is dropped on save.
    l.items = {{10, 20, 12, "@NAME@; winner", "Arial"}, DiplomItem{}, {30, 40, 14, "@TIME@", "Times", 2, true}};
    l.setStandardFont("Arial");
    EXPECT_TRUE(l.items[0].font.empty()) << "the standard font is no item font";
    ASSERT_TRUE(saveDiplomLayout(l, path).ok());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("count=3"));
    // Lines end with CRLF. t2 is left out for the empty item while count stays 3, and options
    // follow in the order bold, alignment, font.
    EXPECT_TRUE(text.contains("t1=10;20;12;@NAME@ winner\r\n"));
    EXPECT_FALSE(text.contains("t2="));
    EXPECT_TRUE(text.contains("t3=30;40;14;@TIME@;@BOLD;@RIGHT;@FONTTimes"));
    // The layout has no title, so the text core::text("G12") is written as the title.
    EXPECT_TRUE(text.contains("cbxTitle=" + QString::fromStdString(core::text("G12")))) << "an empty title";
    EXPECT_TRUE(text.contains("CbxTitle_FRA=Diplome") && text.contains("keep=1")) << "other keys stay";
    // Loading skips the gap and leaves two items. The list text shows x and y, then the text, and
    // an empty item shows core::text("G11").
    auto back = loadDiplomLayout(path);
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back->items.size(), 2u);
    EXPECT_EQ(back->items[1].font, "Times");
    EXPECT_EQ(diplomItemListText(back->items[0]), "10, 20   @NAME@ winner");
    EXPECT_EQ(diplomItemListText(DiplomItem{}), core::text("G11"));
}

// ---- certificates of a meet ----

class CertificatesTest : public PrintedFormsTest {
protected:
    // Builds the three-item layout used by the certificate tests, and assumes the parse succeeds.
    DiplomLayout layout() {
        auto l = parseDiplomLayout("[HEADER]\ncbxTitle=T\n[OUTPUT]\ncount=3\nt1=105;40;30;@NAME@;@CENTER\n"
                                   "t2=105;60;14;@RANK@ @TIME@;@CENTER\nt3=105;80;12;@RELAY_NAMES@;@CENTER\n",
                                   "t.dip");
        return *l;
    }
};

TEST_F(CertificatesTest, PlacedSwimmersWithATieAndRanges) {
    addEvent(1, k100Free, {{0, 99}});
    swimmers(5);
    entry(1, 1, 1, 1, t(1, 0, 0));
    entry(2, 1, 1, 2, t(1, 1, 0));
    entry(3, 1, 1, 3, t(1, 2, 0));
    entry(4, 1, 1, 4, t(1, 2, 0)); // tie for third
    entry(5, 1, 1, 5, t(1, 3, 0));
    {
        TVelReport ranking; // the result list ranks the heats
        ResultList list(store(), {});
        list.setup(ranking, "1");
        run(ranking);
    }
    // The places are 1, 2, 3, 3 and 5. A range ending at 3 takes both tied swimmers, and 5 to 9
    // finds only place 5. Names are cut to eight characters, leaving just "SwimmerN".
    struct Case {
        int from, to;
        std::vector<std::string> names;
    } cases[] = {{1, 3, {"Swimmer1", "Swimmer2", "Swimmer3", "Swimmer4"}},
                 {3, 3, {"Swimmer3", "Swimmer4"}},
                 {5, 9, {"Swimmer5"}}};
    for (const auto& c : cases) {
        CertificateOptions o;
        o.rankFrom = c.from, o.rankTo = c.to;
        Certificates certs(store(), layout(), "t.dip", o);
        auto data = certs.byRanking("1");
        ASSERT_TRUE(data.ok()) << data.error().text();
        std::vector<std::string> names;
        for (const auto& d : *data)
            names.push_back(d.values.name.substr(0, 8));
        EXPECT_EQ(names, c.names) << c.from << "-" << c.to;
    }
    // The pages: one per certificate, the name centred on 105 mm.
    CertificateOptions o;
    // rankFrom keeps its default. Places 1 to 3 give four pages, and both tied certificates show
    // rank 3.
    o.rankTo = 3;
    Certificates certs(store(), layout(), "t.dip", o);
    TVelReport report;
    certs.setupRanking(report, "1");
    const QStringList p = pages(run(report));
    ASSERT_EQ(p.size(), 4);
    EXPECT_EQ(certs.produced(), 4);
    EXPECT_TRUE(p[2].contains("3. 1:02.00") && p[3].contains("3. 1:02.00")) << p[3].toStdString();

    // Nobody placed in the chosen ranks: a message, no pages.
    CertificateOptions none;
    // Nobody is placed from 50 to 60. The run fails with message id M411 and produces no page.
    none.rankFrom = 50, none.rankTo = 60;
    Certificates empty(store(), layout(), "t.dip", none);
    TVelReport r2;
    empty.setupRanking(r2, "1");
    Status st;
    run(r2, &st);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().text().find("M411"), std::string::npos) << st.error().text();
    EXPECT_EQ(r2.pagesProduced(), 0);
}

TEST_F(CertificatesTest, RelayOnePerSwimmerBoldsTheirOwnLeg) {
    addEvent(1, k4x100FreeRelay, {{0, 99}});
    swimmers(4);
    addSwimmer(10, "SCA 1", 0, "2010-01-01", true);
    const auto row = entry(10, 1, 1, 4, t(4, 0, 0));
    meet::Splits splits(store());
    ASSERT_TRUE(splits.saveLegs(row, {1, 2, 3, 4}).ok());
    // The team's rank is set directly, without running the result list.
    exec("UPDATE meldung SET Rang = 1");
    CertificateOptions o;
    // With onePerRelaySwimmer the team's single result yields one certificate per leg, each
    // holding all four leg names.
    o.onePerRelaySwimmer = true;
    Certificates certs(store(), layout(), "t.dip", o);
    auto data = certs.byRanking("1");
    ASSERT_TRUE(data.ok()) << data.error().text();
    ASSERT_EQ(data->size(), 4u);
    for (int k = 1; k <= 4; ++k) {
        const auto& d = (*data)[static_cast<size_t>(k - 1)];
        EXPECT_EQ(d.leg, k);
        EXPECT_EQ(d.legNames.size(), 4u);
        EXPECT_EQ(d.values.name, "SCA 1") << "the layout has the names block: texts for the team";
    }
    // The page lists every leg, the certificate's own in bold (the text target marks nothing, so
    // the runs are checked on a recording target).
    struct Recorder : TextTarget {
        std::vector<std::pair<std::string, int>> runs;
        // Records each run's text and flags, then prints it as usual.
        void text(const TextRun& run) override {
            runs.emplace_back(run.text, run.flags);
            TextTarget::text(run);
        }
    } rec;
    TVelReport report;
    Certificates again(store(), layout(), "t.dip", o);
    again.setupRanking(report, "1");
    ASSERT_TRUE(report.run(rec).ok());
    int bold = 0;
    // rfind(..., 0) == 0 checks that the run starts with the name, and only runs flagged tfBold
    // are counted.
    for (const auto& [text, flags] : rec.runs)
        if (text.rfind("Swimmer2", 0) == 0 && (flags & tfBold))
            ++bold;
    EXPECT_EQ(bold, 1) << "leg 2 is bold on the second page only";
}

TEST_F(CertificatesTest, ItemsOffThePageAndEmptyLayoutsAreRefused) {
    addEvent(1, k100Free, {{0, 99}});
    swimmers(1);
    entry(1, 1, 1, 1, t(1, 0, 0));
    exec("UPDATE meldung SET Rang = 1");
    DiplomLayout off = layout();
    off.items[1].y = 400; // below an A4 page
    DiplomLayout empty;
    // An item off the page fails with M412 and a layout without items fails with M414. Neither
    // produces a page.
    for (const auto& [l, id] : {std::pair{off, "M412"}, std::pair{empty, "M414"}}) {
        Certificates certs(store(), l, "t.dip", {});
        TVelReport report;
        certs.setupRanking(report, "1");
        Status st;
        run(report, &st);
        ASSERT_FALSE(st.ok()) << id;
        EXPECT_NE(st.error().text().find(id), std::string::npos) << st.error().text();
        EXPECT_EQ(report.pagesProduced(), 0);
    }
}

TEST_F(CertificatesTest, OneSwimmersEventsAndTheMailMergeFile) {
    addEvent(1, k100Free, {{0, 99}});
    addEvent(2, k100Free, {{0, 99}});
    swimmers(2);
    entry(1, 1, 1, 1, t(1, 0, 0));
    entry(1, 2, 1, 1, t(1, 5, 0));
    entry(2, 2, 1, 2, t(1, 4, 0));
    // Swimmer 1 is placed 1 in event 1 and 2 in event 2, and swimmer 2 has no rank.
    exec("UPDATE meldung SET Rang = 1 WHERE \"SW-ID\" = 1 AND Nummer = 1");
    exec("UPDATE meldung SET Rang = 2 WHERE \"SW-ID\" = 1 AND Nummer = 2");
    Certificates certs(store(), layout(), "t.dip", {});
    // swimmerEvents lists swimmer 1's two events with rank and time. forSwimmer with {2} builds
    // the certificate for event 2 only.
    auto lines = certs.swimmerEvents(1);
    ASSERT_TRUE(lines.ok());
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ((*lines)[1].rank, "2.");
    EXPECT_EQ((*lines)[1].time, "1:05.00");
    auto data = certs.forSwimmer(1, {2});
    ASSERT_TRUE(data.ok());
    ASSERT_EQ(data->size(), 1u);
    EXPECT_EQ(data->front().values.rank, "2.");

    QTemporaryDir dir;
    const std::string path = dir.filePath("merge.doc").toStdString();
    auto d = data->front();
    d.values.eventText = "100m\tFree\nstyle"; // nothing may break a line or a column
    ASSERT_TRUE(Certificates::writeMailMerge({d}, path).ok());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each row ends with CRLF, so the split leaves an empty piece after the last row. Both rows
    // must keep 18 tab-separated fields even with a tab and a newline in the event text.
    const QStringList rows = QString::fromUtf8(f.readAll()).split("\r\n");
    ASSERT_EQ(rows.size(), 3); // header, one certificate, the end of the last line
    EXPECT_TRUE(rows[0].startsWith("NAME\tAGE\tCLUB_SHORT\t"));
    EXPECT_TRUE(rows[0].endsWith("\tCAT_TEXT\tRELAY_NAMES"));
    EXPECT_EQ(rows[0].split('\t').size(), 18);
    EXPECT_EQ(rows[1].split('\t').size(), 18);
    EXPECT_TRUE(rows[1].startsWith("Swimmer1, Anna\t"));
}

// Names in the scripts the meets use reach the PDF as text: Cyrillic ones from a real entries
// file, Greek and Latin with diacritics from the fixture.
TEST_F(PrintedFormsTest, NamesInEveryScriptPrintInThePdf) {
    // The entries file is taken from the corpus directory, and WAVELO_NEED_CORPUS guards the test
    // on that file.
    const std::string file = std::string(WAVELO_CORPUS_DIR) + "/lenex/naro_fominsk_2025_entries_cyrillic.lef";
    WAVELO_NEED_CORPUS(file);
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    std::vector<std::pair<QString, QString>> names;
    // Reads at most six athletes whose last name has a character in the block U+0400 to U+04FF. At
    // least three are required.
    while (!xml.atEnd() && names.size() < 6) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("ATHLETE")) {
            const QString last = xml.attributes().value("lastname").toString();
            const QString first = xml.attributes().value("firstname").toString();
            if (last.contains(QRegularExpression("[\\x{0400}-\\x{04FF}]")))
                names.emplace_back(last, first);
        }
    }
    ASSERT_GE(names.size(), 3u) << "the file holds Cyrillic names";
    // Greek names and Latin names with diacritics and a hyphen are added, for at most nine names
    // in all.
    names.emplace_back(QString::fromUtf8("Παπαδοπούλου"), QString::fromUtf8("Ελένη"));
    names.emplace_back(QString::fromUtf8("Dvořáková"), QString::fromUtf8("Žofie"));
    names.emplace_back(QString::fromUtf8("Øster-Müller"), QString::fromUtf8("Łucja"));
    addEvent(1, k100Free);
    int id = 1;
    for (const auto& [last, first] : names) {
        // Swimmers are inserted with SQL parameters, with the names passed as UTF-8.
        exec("INSERT INTO schwimmer (\"SW-ID\", Name, Vorname, Geschlecht, Birthdate, KlubAbk, IstStaffel) VALUES "
             "(?1, ?2, ?3, 0, '2010-01-01', 'SCA', 0)",
             {{"", id}, {"", last.toStdString()}, {"", first.toStdString()}});
        // Eight lanes per heat: id 9 lands in heat (9 - 1) / 8 + 1 = 2, lane (9 - 1) % 8 + 1 = 1.
        entry(id, 1, (id - 1) / 8 + 1, (id - 1) % 8 + 1);
        ++id;
    }
    test::ensureGuiApp();
    QTemporaryDir dir;
    // Kind 0 prints the start list and kind 1 the start cards, each to its own PDF from event
    // selection "1".
    for (int kind = 0; kind < 2; ++kind) {
        const std::string pdf = dir.filePath(kind ? "cards.pdf" : "start.pdf").toStdString();
        TVelReport report;
        StartList start(store(), {});
        StartCards cards(store(), {});
        if (kind)
            cards.setup(report, "1");
        else
            start.setup(report, "1");
        ASSERT_TRUE(writeReport(report, OutputFormat::Pdf, pdf).ok());
        // If the text tool is missing, the test is skipped once the first PDF has been written.
        if (!test::havePdfToText())
            GTEST_SKIP() << "pdftotext is not installed";
        const QString text = test::pdfText(QString::fromStdString(pdf));
        int found = 0;
        // Only last names are counted, and every one must appear in the extracted text.
        for (const auto& n : names)
            found += text.contains(n.first) ? 1 : 0;
        // Names are not printed here: the file holds real people's names.
        EXPECT_EQ(found, static_cast<int>(names.size())) << (kind ? "start cards" : "start list");
    }
}

} // namespace
} // namespace wavelo::reports

namespace wavelo::reports {
namespace {

// The layout choice shows a layout's title in the screen language when the file has one.
TEST(DiplomLayoutTitles, TheLanguagesTitleIsPreferred) {
    // The file holds the default title and two translated titles whose keys differ in case.
    QTemporaryDir dir;
    QFile f(dir.filePath("medal.dip"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[HEADER]\ncbxTitle=Medals\nCbxTitle_de=Medaillen\nCBXTITLE_FR=M\xc3\xa9\x64\x61illes\n[OUTPUT]\ncount=1\n"
            "t1=10;10;12;@NAME@\n");
    f.close();
    struct Case {
        const char* language;
        const char* title;
    } cases[] = {{"", "Medals"},
                 {"de", "Medaillen"},
                 {"fr", "M\xc3\xa9"
                        "dailles"},
                 {"it", "Medals"}};
    // An empty or unknown language ("it") gets the default title. "de" and "fr" find their keys
    // whatever the key's case.
    for (const auto& c : cases) {
        const auto list = listDiplomLayouts({dir.path().toStdString()}, c.language);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].first, c.title) << c.language;
    }
    // Saving keeps the other languages' titles.
    auto layout = loadDiplomLayout(dir.filePath("medal.dip").toStdString());
    ASSERT_TRUE(layout.ok());
    // The same QFile is reopened to read back the text written above.
    f.open(QIODevice::ReadOnly);
    const std::string text = f.readAll().toStdString();
    f.close();
    EXPECT_NE(serializeDiplomLayout(*layout, text).find("CbxTitle_de=Medaillen"), std::string::npos);
}

} // namespace
} // namespace wavelo::reports
