// The compact HTML result pages on a small meet: file names, index, ranking lines, escaping,
// caption alignment and templates.

#include "core/values/Texts.h"
#include "meet/ResultsFixture.h"
#include "reports/lists/HtmlResultList.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace wavelo::reports {
namespace {

using meet::test::k100Free;

class HtmlResultTest : public meet::test::ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        setMain("edtBez", "Spring <Cup> & \"Gala\"");
        ASSERT_TRUE(m_out.isValid());
    }
    QString dir() const { return m_out.path() + "/site"; }
    Outcome<HtmlResultSummary> write(const std::string& events, HtmlResultOptions o = {}) {
        o.events = events;
        return writeHtmlResults(store(), o, dir().toStdString());
    }
    static QString read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The lines between <pre> and </pre> as a browser shows them: tags gone, entities resolved.
    static QStringList shown(const QString& page) {
        const qsizetype a = page.indexOf("<pre>"), b = page.indexOf("</pre>");
        QStringList out;
        for (QString l : page.mid(a + 5, b - a - 5).split('\n')) {
            l.remove(QRegularExpression("<[^>]*>"));
            l.replace("&lt;", "<")
                .replace("&gt;", ">")
                .replace("&quot;", "\"")
                .replace("&#39;", "'")
                .replace("&amp;", "&");
            out << l;
        }
        return out;
    }
    static QString lineWith(const QStringList& lines, const QString& text) {
        for (const auto& l : lines)
            if (l.contains(text))
                return l;
        return {};
    }
    // A small heats-only event: a tie for second, a swimmer who did not start, markup in a name.
    void heatsEvent(int number) {
        addEvent(number, k100Free, {{0, 99}});
        entry(1, number, 1, 1, t(1, 0, 0));
        entry(2, number, 1, 2, t(1, 1, 0));
        entry(3, number, 1, 3, t(1, 1, 0));
        entry(4, number, 1, 4, t(1, 2, 50));
        entry(5, number, 1, 5, 0, 3);
    }
    void names() {
        swimmers(5);
        exec("UPDATE schwimmer SET Name = '<b>Bob & \"Al\"', Vorname = 'x', KlubAbk = 'S&C' WHERE \"SW-ID\" = 2");
        exec("UPDATE schwimmer SET Name = 'Müller', Vorname = 'Jörg', KlubAbk = 'SC  B' WHERE \"SW-ID\" = 3");
    }
    QTemporaryDir m_out;
};

TEST_F(HtmlResultTest, FileNamesAndEscaping) {
    EXPECT_EQ(htmlEventFileName(7), "event_00007.htm");
    EXPECT_EQ(htmlEventFileName(12345), "event_12345.htm");
    EXPECT_EQ(htmlEscape("<a href='x'>&\"ü"), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;ü");
}

TEST_F(HtmlResultTest, OneEventPageWithoutIndex) {
    names();
    heatsEvent(7);
    auto r = write("7");
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->indexFile.empty());
    ASSERT_EQ(r->files.size(), 1u);
    EXPECT_EQ(QFileInfo(QString::fromStdString(r->files[0])).fileName(), "event_00007.htm");
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files), QStringList{"event_00007.htm"});
    const QString page = read(QString::fromStdString(r->files[0]));
    EXPECT_TRUE(page.contains("<meta charset=\"utf-8\">"));
    EXPECT_FALSE(page.contains("TOP")) << "one event: no index to go back to";
    EXPECT_TRUE(page.contains("Spring &lt;Cup&gt; &amp; &quot;Gala&quot;"));
    EXPECT_FALSE(page.contains("<Cup>"));
    EXPECT_FALSE(page.contains("<b>Bob")) << "a name must never become markup";
    EXPECT_TRUE(page.contains("&lt;b&gt;Bob &amp; &quot;Al&quot;"));
    EXPECT_TRUE(page.contains("Müller")) << "UTF-8 letters are written as they are";
    for (const auto& l : page.split('\n'))
        EXPECT_FALSE(l.endsWith(' ')) << l.toStdString();

    const QStringList lines = shown(page);
    auto rank = [](const QString& l) { return l.left(6).trimmed(); };
    const QString first = lineWith(lines, "Swimmer1"), bob = lineWith(lines, "Bob"),
                  mueller = lineWith(lines, "Müller");
    ASSERT_FALSE(bob.isEmpty());
    ASSERT_FALSE(mueller.isEmpty());
    EXPECT_EQ(rank(first), "1.");
    // The tie for second: "2." once, the next line no rank.
    EXPECT_EQ(rank(lines.indexOf(bob) < lines.indexOf(mueller) ? bob : mueller), "2.");
    EXPECT_EQ(rank(lines.indexOf(bob) < lines.indexOf(mueller) ? mueller : bob), "");
    EXPECT_EQ(rank(lineWith(lines, "Swimmer4")), "4.");
    EXPECT_TRUE(lineWith(lines, "Swimmer5").isEmpty()) << "a heat swimmer who did not start is hidden";
    // Blanks inside the club are removed, the two blanks between the columns kept.
    EXPECT_TRUE(mueller.contains("SCB      1:01.00")) << mueller.toStdString();

    // Captions stand over their data.
    const QString caps = lineWith(lines, QString::fromStdString(core::text("M35")));
    ASSERT_FALSE(caps.isEmpty());
    EXPECT_EQ(caps.indexOf(QString::fromStdString(core::text("M35"))), bob.indexOf("S&C"));
    EXPECT_EQ(caps.indexOf(QString::fromStdString(core::text("M4"))), bob.indexOf("<b>Bob"));
    const QString yob = QString::fromStdString(core::text("S15"));
    EXPECT_EQ(caps.indexOf(yob) + yob.size(), bob.indexOf("10 ") + 2) << "year-of-birth caption ends with the year";
}

TEST_F(HtmlResultTest, PointsCaptionEndsWithThePoints) {
    names();
    heatsEvent(1);
    exec("UPDATE meldung SET Punkte = 512 WHERE \"SW-ID\" = 1");
    HtmlResultOptions o;
    o.list.pointsMode = 2;
    o.rankFirst = false;
    auto r = write("1", o);
    ASSERT_TRUE(r.ok()) << r.error().text();
    const QStringList lines = shown(read(QString::fromStdString(r->files[0])));
    const QString caps = lineWith(lines, QString::fromStdString(core::text("M35")));
    const QString row = lineWith(lines, "Swimmer1");
    const QString pts = QString::fromStdString(core::text("S24"));
    ASSERT_TRUE(row.endsWith("512")) << row.toStdString();
    EXPECT_EQ(caps.indexOf(pts) + pts.size(), row.size());
}

TEST_F(HtmlResultTest, SeveralEventsGetAnIndexAndTemplates) {
    names();
    heatsEvent(1);
    heatsEvent(2);
    QTemporaryDir defs;
    {
        QFile h(defs.filePath("htmlResultHead.htt"));
        ASSERT_TRUE(h.open(QIODevice::WriteOnly));
        h.write("<html><head><meta charset=\"utf-8\"></head><body><h1>@TITLE@</h1><i>@SUBTITLE@</i>   \n");
        QFile f(defs.filePath("htmlResultFoot.htt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<hr>own foot</body></html>");
    }
    store().setDefinitionsDir(defs.path().toStdString() + "/");
    auto r = write("1,2");
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_EQ(r->files.size(), 2u);
    const QString index = read(QString::fromStdString(r->indexFile));
    EXPECT_TRUE(index.contains("<a href=\"event_00001.htm\">"));
    EXPECT_TRUE(index.contains("<a href=\"event_00002.htm\">"));
    EXPECT_TRUE(index.contains("<h1>Spring &lt;Cup&gt; &amp; &quot;Gala&quot;</h1>"));
    EXPECT_FALSE(index.contains("@SUBTITLE@"));
    EXPECT_FALSE(index.contains("</i>   ")) << "lines are right-trimmed";
    const QString page = read(QString::fromStdString(r->files[1]));
    EXPECT_TRUE(page.contains("<a href=\"index.htm\">TOP</a>"));
    EXPECT_TRUE(page.trimmed().endsWith("<hr>own foot</body></html>"));
}

TEST_F(HtmlResultTest, BadSelectionOrFolderWritesNothing) {
    names();
    heatsEvent(1);
    auto none = write("77");
    EXPECT_FALSE(none.ok());
    EXPECT_FALSE(QDir(dir()).exists());

    QFile blocker(m_out.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto r = writeHtmlResults(store(), {}, (m_out.path() + "/file/sub").toStdString());
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().text().find("file/sub"), std::string::npos) << r.error().text();
}

} // namespace
} // namespace wavelo::reports
