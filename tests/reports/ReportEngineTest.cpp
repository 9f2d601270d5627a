// The report engine on its three targets: page breaking, headers and footers, text columns,
// HTML escaping, PDF text and plain text.

#include "ReportTestUtil.h"
#include "reports/HtmlTarget.h"
#include "reports/PaintTarget.h"
#include "reports/TVelReport.h"
#include "reports/TextTarget.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace wavelo::reports {
namespace {

// A list of `rows` numbered lines with a column-title row on every page.
void numberedList(TVelReport& r, int rows) {
    // The title lines, header and date are set once per run; the tests below expect the title only
    // on page 1 and the header on every page.
    r.onInitReport = [](TVelReport& r) {
        r.document().titleLeft = {"Results"};
        r.document().headerLeft = {"Meet"};
        r.dateText = "01.02.2026";
    };
    // The column-title row is printed at each page or text-column start; it sets its own layout so
    // it does not depend on the layout current at the break.
    r.onPageHead = [](TVelReport& r) {
        // The widths add up to 1000 (100 + 20 + 880), the full line in thousandths; the 20-wide
        // empty middle column only separates the number from the name.
        r.setColumns("R100;L20;L880");
        r.printRow({"No.", "", "Name"}, tfBold);
    };
    r.onOneExemplar = [rows](TVelReport& r) {
        r.beginList(10);
        r.setColumns("R100;L20;L880");
        for (int i = 1; i <= rows; ++i)
            r.printRow({std::to_string(i) + ".", "", "Swimmer " + std::to_string(i)});
    };
}

// 150 rows must span at least three pages, and each page, cut at form feeds, must carry the
// header, its own page-of-pages footer and one column-title row.
TEST(ReportEngine, LongListBreaksWithHeaderRepeatedAndPageOfPages) {
    TVelReport r;
    // @PAGES@ can only be filled once all pages exist; with three pages the second footer is
    // expected to read "2 / 3".
    r.document().footerRight = {"@PAGE@ / @PAGES@"};
    numberedList(r, 150);
    TextTarget out;
    ASSERT_TRUE(r.run(out));
    const QString text = QString::fromStdString(out.text());
    // TextTarget separates pages with a form feed, so the split yields one string per page.
    const QStringList pages = text.split('\f');
    ASSERT_GE(pages.size(), 3);
    const QString total = QString::number(pages.size());
    for (int i = 0; i < pages.size(); ++i) {
        const QString& p = pages[i];
        EXPECT_TRUE(p.contains("Meet")) << "page " << i + 1;
        // The page number is accepted joined to either of two labels.
        EXPECT_TRUE(p.contains(QString("Seite%1").arg(i + 1)) || p.contains(QString("G55%1").arg(i + 1)))
            << p.toStdString();
        EXPECT_TRUE(p.contains(QString("%1 / %2").arg(i + 1).arg(total))) << "page " << i + 1;
        // The data rows print "1.", "2." and so on, so "No." can only come from the column-title
        // row.
        EXPECT_EQ(p.count("No."), 1) << "column titles once per page";
    }
    EXPECT_EQ(pages[0].count("Results"), 1);
    // Only the header lines repeat; titleLeft was set once in onInitReport.
    EXPECT_EQ(pages[1].count("Results"), 0) << "title lines only on the first page";
    EXPECT_TRUE(pages[0].contains("01.02.2026"));
    // every row printed exactly once, in order
    int last = 0;
    // Header, footer and title lines fail the anchored pattern and are skipped; only data rows
    // take part in the order check.
    for (const QString& line : text.split('\n')) {
        // Leading blanks are allowed because the number column is right-aligned, for example "
        // 9." above "100.".
        auto m = QRegularExpression("^\\s*(\\d+)\\.\\s+Swimmer (\\d+)$").match(line);
        if (!m.hasMatch())
            continue;
        // Each row must follow the previous one, so a row lost or repeated at a page break fails
        // here.
        EXPECT_EQ(m.captured(1).toInt(), last + 1);
        last = m.captured(1).toInt();
    }
    // Checks the end as well: a list cut off after row 120 would pass the order check but fail
    // this one.
    EXPECT_EQ(last, 150);
}

// With preset 1 the list flows into two text columns per page, and the page header is expected
// once per page, not once per column.
TEST(ReportEngine, TwoColumnsShareOnePageHeader) {
    TVelReport r;
    numberedList(r, 150);
    // Replaces the onInitReport set by numberedList, so this run has no title lines and no date.
    r.onInitReport = [](TVelReport& r) {
        r.document().applyPreset(1);
        r.document().headerLeft = {"Meet"};
    };
    int endPages = 0;
    // 150 rows fill both columns of page 1 and one column of page 2, giving 3 calls.
    r.onEndPage = [&](TVelReport&) { ++endPages; };
    TextTarget out;
    ASSERT_TRUE(r.run(out));
    const QStringList pages = QString::fromStdString(out.text()).split('\f');
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(endPages, 3) << "one OnEndPage per text column: two, then one on the last page";
    for (const QString& p : pages)
        EXPECT_EQ(p.count("Meet"), 1);
    // The column-title row repeats at the top of each text column.
    EXPECT_EQ(pages[0].count("No."), 2) << "column titles in each column";
    // The right header (page number) sits at the right edge of the second column.
    const QString firstLine = pages[0].split('\n').first();
    EXPECT_TRUE(firstLine.startsWith("Meet"));
    // The right header sits beyond the first column, so the first text line is expected to be
    // wider than 120 characters.
    EXPECT_GT(firstLine.size(), 120);
}

// The title's right lines (the date) sit in the page's last column; the column head that a later
// column of the first page prints must start below them, not on top of them.
TEST(ReportEngine, SecondColumnHeadStartsBelowTheTitleDate) {
    TVelReport r;
    r.dateText = "01.02.2026";
    r.onInitReport = [](TVelReport& r) {
        r.document().applyPreset(1);
        r.document().titleLeft = {"Results", "Second title line"};
        r.document().headerLeft = {"Meet"};
    };
    r.onPageHead = [](TVelReport& r) {
        r.setColumns("L1000");
        // The flags combine bitwise: right-aligned and italic in the single 1000-wide column.
        r.printCell(0, "Continued: event 1", tfRight | tfItalic);
        r.lineFeed(12);
    };
    r.onOneExemplar = [](TVelReport& r) {
        r.beginList(10);
        for (int i = 1; i <= 120; ++i)
            r.printRow({"Swimmer " + std::to_string(i)});
    };
    TextTarget out;
    ASSERT_TRUE(r.run(out));
    // Only page 1 has title lines, so only its lines are searched.
    const QStringList lines = QString::fromStdString(out.text()).split('\f').first().split('\n');
    int dateLine = -1, headLine = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains("01.02.2026"))
            dateLine = i;
        // Plain text merges both columns into shared lines, so the first line holding the head
        // must lie below both title lines.
        if (headLine < 0 && lines[i].contains("Continued"))
            headLine = i;
    }
    ASSERT_GE(dateLine, 0) << "the date is whole, not overwritten";
    ASSERT_GE(headLine, 0);
    // With two title lines, the date may share the second one; the head must start at least one
    // line further down.
    EXPECT_GT(headLine, dateLine + 1) << "the second column's head below both title lines";
}

// 100 header rows cannot fit any page, so every fresh page would overflow again; the run must fail
// with a message containing "taller".
TEST(ReportEngine, HeaderTallerThanThePageIsAnErrorNotALoop) {
    TVelReport r;
    r.onPageHead = [](TVelReport& r) {
        for (int i = 0; i < 100; ++i)
            r.printRow({"title"});
    };
    r.onOneExemplar = [](TVelReport& r) {
        r.beginList(0);
        for (int i = 0; i < 10; ++i)
            r.printRow({"x"});
    };
    TextTarget out;
    auto st = r.run(out);
    ASSERT_FALSE(st);
    EXPECT_NE(st.error().message.find("taller"), std::string::npos);
}

TEST(ReportEngine, BlockTallerThanAColumnPrintsOnceInsteadOfTurningPagesForever) {
    TVelReport r;
    r.onOneExemplar = [](TVelReport& r) {
        r.beginList(0);
        r.printRow({"a"});
        // 5000 is more than a column holds; since "a" is already on the page, this call breaks to
        // page 2.
        r.needSpace(5000);
        r.needSpace(5000); // the fresh page holds nothing yet: no further break
        r.printRow({"b"});
    };
    TextTarget out;
    ASSERT_TRUE(r.run(out));
    // "a" on page 1, and "b" on page 2 after the single break.
    EXPECT_EQ(r.pagesProduced(), 2);
}

TEST(ReportEngine, BadSetupAndBadLayoutFailTheRun) {
    TVelReport r;
    // Zero characters per line leaves no text width, so the run must fail before printing.
    r.onInitReport = [](TVelReport& r) { r.document().fixCharPerLine = 0; };
    TextTarget out;
    EXPECT_FALSE(r.run(out));

    TVelReport r2;
    r2.onOneExemplar = [](TVelReport& r) {
        // "Q" is not a known alignment letter; the error text must quote the bad field "Q50".
        r.setColumns("L100;Q50");
        r.printRow({"x"});
    };
    auto st = r2.run(out);
    ASSERT_FALSE(st);
    EXPECT_NE(st.error().message.find("Q50"), std::string::npos);
}

TEST(ReportEngine, CellAlignment) {
    TVelReport r;
    r.onOneExemplar = [](TVelReport& r) {
        r.beginList(0);
        // D aligns on the decimal point; at 7.5 characters per 100, column 2 spans 7.5 to 15 and
        // column 3 spans 15 to 22.5.
        r.setColumns("L100;R100;C100;D100");
        r.printRow({"ab", "cd", "ef", "1:02.34"});
        r.printRow({"", "", "", "59.1"});
        r.printRow({"", "", "", "DQ"});
    };
    r.onInitReport = [](TVelReport& r) {
        // With the right title and header cleared, no date or header text shares the lines
        // searched below.
        r.document().titleRight.clear();
        r.document().headerRight.clear();
    };
    TextTarget out;
    ASSERT_TRUE(r.run(out));
    const QStringList lines = QString::fromStdString(out.text()).split('\n');
    // 75 characters over 1000 thousandths: 7.5 characters per column of 100
    int row = -1;
    // Keeps the last line starting with "ab"; the two rows after it are the D-column cases.
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith("ab"))
            row = i;
    ASSERT_GE(row, 0);
    const QString a = lines[row], b = lines[row + 1], c = lines[row + 2];
    EXPECT_EQ(a.indexOf("cd") + 2, 15) << a.toStdString(); // right edge of column 2 (15 chars)
    // The middle of 15 to 22.5 is 18.75; "ef" is two characters wide, so it starts at 17.75, which
    // the test expects to come out as 18.
    EXPECT_EQ(a.indexOf("ef"), 18) << a.toStdString();     // centred in 15..22.5
    // decimal points line up; a text without one ends where the point would be
    EXPECT_EQ(a.indexOf('.'), b.indexOf('.'));
    // If the point of "1:02.34" sits at index p, then "DQ" fills p-1 and p.
    EXPECT_EQ(c.indexOf("DQ") + 2, a.indexOf('.') + 1);
}

TEST(ReportEngine, HtmlEscapesDataAndKeepsMarkupOfTheReport) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("list.htm").toStdString();
    TVelReport r;
    r.onInitReport = [](TVelReport& r) {
        r.document().titleLeft = {"<script>Meet</script>"};
        // Both the ampersand and the umlaut must be escaped inside the page title.
        r.setDocumentTitle("Müller & Co");
    };
    r.onOneExemplar = [](TVelReport& r) {
        r.beginList(10);
        r.setColumns("L300;R200;C500");
        // The data holds markup characters, quotes, non-ASCII letters and a double space, all of
        // which must be escaped.
        r.printRow({"<b>Tom & \"Jerry\"</b>", "Zoë  Lüthi", "x"});
        // tfMarkup passes the text through as HTML, so this link must appear unescaped.
        r.printCell(0, "<a href=\"#e1\">1</a>", tfMarkup);
        r.lineFeed(10);
        // topLink adds a link back to the "_top" anchor, with its angle brackets escaped.
        r.topLink();
    };
    HtmlTarget out(path);
    ASSERT_TRUE(r.run(out));
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(html.contains("&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;")) << html.toStdString();
    EXPECT_FALSE(html.contains("<b>Tom"));
    EXPECT_FALSE(html.contains("<script>"));
    // Letters become named entities and each space of the pair becomes &nbsp;, so HTML does not
    // collapse them.
    EXPECT_TRUE(html.contains("Zo&euml;&nbsp;&nbsp;L&uuml;thi"));
    EXPECT_TRUE(html.contains("<a href=\"#e1\">1</a>"));
    EXPECT_TRUE(html.contains("<title>\nM&uuml;ller &amp; Co\n</title>"));
    // L300 of 1000 thousandths gives width=30%; the left column gets no align attribute.
    EXPECT_TRUE(html.contains("<td width=30%>&lt;b&gt;"));
    // The title is escaped first, then wrapped in the report's own bold tags.
    EXPECT_TRUE(html.contains("<b>&lt;script&gt;Meet&lt;/script&gt;</b>"));
    // R200 gives width=20% together with align=right.
    EXPECT_TRUE(html.contains("<td width=20% align=right>"));
    EXPECT_TRUE(html.contains("<a href=\"#_top\">&lt;&lt; TOP &gt;&gt;</a>"));
    EXPECT_TRUE(html.contains("<hr noshade size=\"1\" color=\"black\">"));
    EXPECT_TRUE(html.startsWith("<!doctype html"));
}

TEST(ReportEngine, PdfTextReadsBackAndFailureLeavesNoFile) {
    // Painting a PDF needs fonts, and fonts need a GUI application.
    test::ensureGuiApp();
    QTemporaryDir dir;
    const QString path = dir.filePath("list.pdf");
    TVelReport r;
    r.document().footerCenter = {"Page @PAGE@ of @PAGES@"};
    numberedList(r, 120);
    PdfTarget pdf(path.toStdString());
    ASSERT_TRUE(r.run(pdf));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    f.close();
    EXPECT_EQ(dir.path() + "/list.pdf", path);
    // Only list.pdf may be in the directory after writing.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file left";
    // The text checks run only when pdftotext is installed; the header checks above always run.
    if (test::havePdfToText()) {
        const QString text = test::pdfText(path);
        EXPECT_TRUE(text.contains("Swimmer 1")) << text.left(400).toStdString();
        EXPECT_TRUE(text.contains("Swimmer 120"));
        // The footer is filled with the real total: 120 rows take three pages here.
        EXPECT_TRUE(text.contains("Page 1 of 3")) << text.toStdString();
        EXPECT_TRUE(text.contains("Page 3 of 3"));
    }

    // A run that fails leaves the old file as it was.
    TVelReport bad;
    bad.onOneExemplar = [](TVelReport& r) {
        r.beginList(0);
        r.printRow({"x"});
        // A failure in the middle of the run, after one row has been printed.
        r.fail(makeError("stop"));
    };
    PdfTarget again(path.toStdString());
    EXPECT_FALSE(bad.run(again));
    // The old file still holds the earlier list; when pdftotext is missing the check passes.
    EXPECT_TRUE(test::pdfText(path).contains("Swimmer 120") || !test::havePdfToText());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(ReportEngine, CancelStopsAndReportsIt) {
    TVelReport r;
    numberedList(r, 500);
    int pages = 0;
    // The counter goes up on each poll and returns true from the second one on; the run is
    // expected to stop after two pages.
    r.isCancelled = [&] { return ++pages >= 2; };
    TextTarget out;
    auto st = r.run(out);
    ASSERT_FALSE(st);
    // A cancel is reported by its text id, not only as a failed status.
    EXPECT_EQ(st.error().textId, "CANCEL");
    EXPECT_EQ(r.pagesProduced(), 2);
}

} // namespace
} // namespace wavelo::reports
