// The compact HTML result pages on a small meet: file names, index, ranking lines, escaping,
// caption alignment and templates.

#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "meet/PointTable.h"
#include "meet/Records.h"
#include "meet/ResultsFixture.h"
#include "reports/lists/HtmlResultList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace wavelo::reports {
namespace {

using meet::test::k100Free;

// Fixture on top of the results meet: the meet title carries <, >, & and double quotes, so every
// page written in these tests also checks that the title is escaped. Pages go into a folder below
// a fresh temporary directory.
class HtmlResultTest : public meet::test::ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        setMain("edtBez", "Spring <Cup> & \"Gala\"");
        // The pages are written below this temporary directory, so a test cannot run when it could
        // not be created.
        ASSERT_TRUE(m_out.isValid());
    }
    // The "site" folder is not created here. writeHtmlResults must make it, and
    // BadSelectionOrFolderWritesNothing relies on it staying absent after a failed run.
    QString dir() const { return m_out.path() + "/site"; }
    // The event selection in the given options is always overwritten. It is a text such as "7",
    // "1,2" or "1-4".
    Outcome<HtmlResultSummary> write(const std::string& events, HtmlResultOptions o = {}) {
        o.events = events;
        return writeHtmlResults(store(), o, dir().toStdString());
    }
    static QString read(const QString& path) {
        QFile f(path);
        // An unreadable or missing file gives an empty string, so the test fails on its contains
        // checks instead of stopping.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The lines between <pre> and </pre> as a browser shows them: tags gone, entities resolved.
    static QStringList shown(const QString& page) {
        // Both offsets point at the first occurrence. a + 5 skips the five characters of "<pre>",
        // and b - a - 5 is the length of the text between the two tags.
        const qsizetype a = page.indexOf("<pre>"), b = page.indexOf("</pre>");
        QStringList out;
        for (QString l : page.mid(a + 5, b - a - 5).split('\n')) {
            // Tags are removed before entities are resolved. An escaped name such as
            // "&lt;b&gt;Bob" therefore comes back as the visible text "<b>Bob" instead of being
            // stripped as a tag.
            l.remove(QRegularExpression("<[^>]*>"));
            // "&amp;" is resolved last. Otherwise an escaped literal "&lt;" (written "&amp;lt;")
            // would be decoded twice into "<".
            l.replace("&lt;", "<")
                .replace("&gt;", ">")
                .replace("&quot;", "\"")
                .replace("&#39;", "'")
                .replace("&amp;", "&");
            out << l;
        }
        return out;
    }
    // Returns the first line that contains the text, or an empty string when none does. Callers
    // use isEmpty to check for presence or absence.
    static QString lineWith(const QStringList& lines, const QString& text) {
        for (const auto& l : lines)
            if (l.contains(text))
                return l;
        return {};
    }
    // A small heats-only event: a tie for second, a swimmer who did not start, markup in a name.
    void heatsEvent(int number) {
        // One age group over ages 0 to 99. In the entries the arguments are swimmer, event, heat,
        // lane and time, and t takes minutes, seconds and hundredths. Swimmers 2 and 3 share
        // 1:01.00.
        addEvent(number, k100Free, {{0, 99}});
        entry(1, number, 1, 1, t(1, 0, 0));
        entry(2, number, 1, 2, t(1, 1, 0));
        entry(3, number, 1, 3, t(1, 1, 0));
        entry(4, number, 1, 4, t(1, 2, 50));
        // Time 0 with status 3 (did not start).
        entry(5, number, 1, 5, 0, 3);
    }
    void names() {
        swimmers(5);
        // Swimmer 2 gets markup, an ampersand and quotes in the name and club, so the raw text on
        // a page would turn into HTML.
        exec("UPDATE schwimmer SET Name = '<b>Bob & \"Al\"', Vorname = 'x', KlubAbk = 'S&C' WHERE \"SW-ID\" = 2");
        // Non-ASCII letters, and a club with two inner blanks that the page must remove.
        exec("UPDATE schwimmer SET Name = 'Müller', Vorname = 'Jörg', KlubAbk = 'SC  B' WHERE \"SW-ID\" = 3");
    }
    QTemporaryDir m_out;
};

TEST_F(HtmlResultTest, FileNamesAndEscaping) {
    // Event numbers are zero-padded to five digits; a five-digit number is written unchanged.
    EXPECT_EQ(htmlEventFileName(7), "event_00007.htm");
    EXPECT_EQ(htmlEventFileName(12345), "event_12345.htm");
    // All five special characters are escaped, the single quote as a numeric entity; "ü" is left
    // as it is.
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
    // Besides the single page, nothing else is written into the folder.
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files), QStringList{"event_00007.htm"});
    const QString page = read(QString::fromStdString(r->files[0]));
    EXPECT_TRUE(page.contains("<meta charset=\"utf-8\">"));
    EXPECT_FALSE(page.contains("TOP")) << "one event: no index to go back to";
    EXPECT_TRUE(page.contains("Spring &lt;Cup&gt; &amp; &quot;Gala&quot;"));
    EXPECT_FALSE(page.contains("<Cup>"));
    EXPECT_FALSE(page.contains("<b>Bob")) << "a name must never become markup";
    EXPECT_TRUE(page.contains("&lt;b&gt;Bob &amp; &quot;Al&quot;"));
    EXPECT_TRUE(page.contains("Müller")) << "UTF-8 letters are written as they are";
    // Every line of the page, markup included, is right-trimmed.
    for (const auto& l : page.split('\n'))
        EXPECT_FALSE(l.endsWith(' ')) << l.toStdString();

    const QStringList lines = shown(page);
    // The rank column takes the first six characters of a shown line.
    auto rank = [](const QString& l) { return l.left(6).trimmed(); };
    const QString first = lineWith(lines, "Swimmer1"), bob = lineWith(lines, "Bob"),
                  mueller = lineWith(lines, "Müller");
    ASSERT_FALSE(bob.isEmpty());
    ASSERT_FALSE(mueller.isEmpty());
    EXPECT_EQ(rank(first), "1.");
    // The tie for second: "2." once, the next line no rank.
    EXPECT_EQ(rank(lines.indexOf(bob) < lines.indexOf(mueller) ? bob : mueller), "2.");
    EXPECT_EQ(rank(lines.indexOf(bob) < lines.indexOf(mueller) ? mueller : bob), "");
    // After two swimmers share place 2, the next place is 4, not 3.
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
    // The row prints the year of birth as two digits. indexOf("10 ") + 2 is the column just after
    // them, and that is where the caption must end.
    EXPECT_EQ(caps.indexOf(yob) + yob.size(), bob.indexOf("10 ") + 2) << "year-of-birth caption ends with the year";
}

TEST_F(HtmlResultTest, PointsCaptionEndsWithThePoints) {
    names();
    heatsEvent(1);
    // Only swimmer 1 gets points, so only that row can end in a number.
    exec("UPDATE meldung SET Punkte = 512 WHERE \"SW-ID\" = 1");
    HtmlResultOptions o;
    // Points mode 2 shows the points column, titled by text S24.
    o.list.pointsMode = 2;
    // Without this, ranking the event first would overwrite the points just set.
    o.rankFirst = false;
    auto r = write("1", o);
    ASSERT_TRUE(r.ok()) << r.error().text();
    const QStringList lines = shown(read(QString::fromStdString(r->files[0])));
    const QString caps = lineWith(lines, QString::fromStdString(core::text("M35")));
    const QString row = lineWith(lines, "Swimmer1");
    const QString pts = QString::fromStdString(core::text("S24"));
    ASSERT_TRUE(row.endsWith("512")) << row.toStdString();
    // The caption ends where the row ends, so the points are right-aligned under it.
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
        // The trailing blanks of this template line must not reach the index.
        h.write("<html><head><meta charset=\"utf-8\"></head><body><h1>@TITLE@</h1><i>@SUBTITLE@</i>   \n");
        QFile f(defs.filePath("htmlResultFoot.htt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<hr>own foot</body></html>");
    }
    // From here on the head and foot templates are read from the temporary directory.
    store().setDefinitionsDir(defs.path().toStdString() + "/");
    auto r = write("1,2");
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_EQ(r->files.size(), 2u);
    const QString index = read(QString::fromStdString(r->indexFile));
    EXPECT_TRUE(index.contains("<a href=\"event_00001.htm\">"));
    EXPECT_TRUE(index.contains("<a href=\"event_00002.htm\">"));
    // @TITLE@ is replaced by the escaped meet title.
    EXPECT_TRUE(index.contains("<h1>Spring &lt;Cup&gt; &amp; &quot;Gala&quot;</h1>"));
    EXPECT_FALSE(index.contains("@SUBTITLE@"));
    EXPECT_FALSE(index.contains("</i>   ")) << "lines are right-trimmed";
    // files[1] is event 2's page. Once an index exists, each event page links back to it.
    const QString page = read(QString::fromStdString(r->files[1]));
    EXPECT_TRUE(page.contains("<a href=\"index.htm\">TOP</a>"));
    // Trimmed because a line break may follow the foot.
    EXPECT_TRUE(page.trimmed().endsWith("<hr>own foot</body></html>"));
}

TEST_F(HtmlResultTest, BadSelectionOrFolderWritesNothing) {
    names();
    heatsEvent(1);
    // No event 77 exists, so the run fails before the site folder is created.
    auto none = write("77");
    EXPECT_FALSE(none.ok());
    EXPECT_FALSE(QDir(dir()).exists());

    // A plain file named "file" keeps "file/sub" from ever becoming a folder.
    QFile blocker(m_out.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto r = writeHtmlResults(store(), {}, (m_out.path() + "/file/sub").toStdString());
    ASSERT_FALSE(r.ok());
    // The error text must name the folder that could not be made.
    EXPECT_NE(r.error().text().find("file/sub"), std::string::npos) << r.error().text();

    // A link planted under the page's name is replaced; the file it points to stays as it was.
    ASSERT_TRUE(QDir().mkpath(dir()));
    // The page's path is planted with a link to the empty file "file".
    ASSERT_TRUE(QFile::link(m_out.filePath("file"), dir() + "/event_00001.htm"));
    ASSERT_TRUE(write("1").ok());
    // The link target keeps size 0, so the page was not written through the link.
    EXPECT_EQ(QFileInfo(m_out.filePath("file")).size(), 0);
    EXPECT_FALSE(QFileInfo(dir() + "/event_00001.htm").isSymLink());
}

// Publication order: the index becomes a table grouped by gender, with one link per distance and
// stroke.
TEST_F(HtmlResultTest, PublicationOrderIndexesByGenderAndStroke) {
    names();
    heatsEvent(1);
    addEvent(2, k100Free, {{0, 99}});       // a second 100 m freestyle for men: no new link
    // The fifth argument 1 makes event 3 a women's event; events 1 and 2 use the default gender.
    addEvent(3, k100Free, {{0, 99}}, 0, 1); // women
    addEvent(4, meet::test::k4x100FreeRelay, {{0, 99}});
    HtmlResultOptions o;
    o.publishOrder = true;
    o.rankFirst = false;
    auto r = write("1-4", o);
    ASSERT_TRUE(r.ok()) << r.error().text();
    const QString index = read(QString::fromStdString(r->indexFile));
    EXPECT_TRUE(index.contains("<table cellspacing=\"0\" cellpadding=\"0\">"));
    EXPECT_TRUE(index.contains("<a href=\"event_00001.htm\">100m</a>")) << index.toStdString();
    EXPECT_FALSE(index.contains("event_00002.htm")) << "the same gender, distance and stroke links once";
    EXPECT_TRUE(index.contains("<a href=\"event_00003.htm\">100m</a>"));
    // The gender headings are bold. Extra blanks separate the first heading from the next.
    EXPECT_TRUE(index.contains("<b>" + QString::fromStdString(core::genderName(0)) + "</b> &nbsp;&nbsp;&nbsp;"));
    EXPECT_TRUE(index.contains("<b>" + QString::fromStdString(core::genderName(1)) + "</b>"));
    EXPECT_TRUE(index.contains(QString::fromStdString(core::text("S19")) +
                               " &nbsp;&nbsp;</td><td> <a href=\"event_00004.htm\">"))
        << "relays in a column of their own, with their discipline text";
    // Titles name the gender first.
    const QString page = read(dir() + "/event_00001.htm");
    EXPECT_TRUE(page.contains("<b>" + QString::fromStdString(core::genderName(0)) + " 100")) << page.toStdString();
}

TEST_F(HtmlResultTest, RecordLinesAndThePointScoreCaption) {
    names();
    heatsEvent(7);
    meet::Records records(store());
    // rnIdOf gives the race id of event 7. The smallest category code of that race receives the
    // record.
    const int rnId = records.rnIdOf(7);
    const int code =
        static_cast<int>(sqlInt("SELECT MIN(Code) FROM kategorie WHERE \"RN-ID\" = " + std::to_string(rnId)));
    meet::RecordLine line;
    line.rnId = rnId;
    line.code = code;
    line.type = "MR";
    line.time = t(0, 58, 12);
    // Markup in the holder's name checks that record lines are escaped too.
    line.name = "Holder <x>";
    line.firstName = "Ann";
    line.club = "SCZ";
    line.yearOfBirth = 1999;
    line.date = QDate(2019, 5, 4);
    line.place = "Bern";
    ASSERT_TRUE(records.insert(line).ok());
    std::string ips;
    // rfind(prefix, 0) == 0 is a starts-with test. The last matching choice is kept, and an empty
    // result means no such table was found.
    for (const auto& c : meet::pointTableChoices(store().definitionsDir()))
        if (c.stored.rfind(meet::kIpsPrefix, 0) == 0)
            ips = c.stored;
    ASSERT_FALSE(ips.empty());
    setMain("PointFile", ips);
    exec("UPDATE meldung SET Punkte = 512 WHERE \"SW-ID\" = 1");
    HtmlResultOptions o;
    o.list.pointsMode = 2;
    // Ranking first would recompute the points and lose this value.
    o.rankFirst = false; // keeps the points written above
    auto r = write("7", o);
    ASSERT_TRUE(r.ok()) << r.error().text();
    const QString page = read(QString::fromStdString(r->files[0]));
    const QStringList lines = shown(page);
    const QString rec = lineWith(lines, "Holder <x>");
    ASSERT_FALSE(rec.isEmpty()) << page.toStdString();
    // The time is shown without minutes, the year of birth as two digits.
    EXPECT_TRUE(rec.contains("2019     58.12  Holder <x>, Ann 99  SCZ  Bern")) << rec.toStdString();
    EXPECT_FALSE(page.contains("<x>"));
    const qsizetype at = lines.indexOf(rec);
    EXPECT_TRUE(lines[at - 1].startsWith("---")) << "record lines sit between two rules";
    EXPECT_TRUE(lines[at + 1].startsWith("---"));
    // The point score's name beside the age group, its caption over the points.
    const QString caps = lineWith(lines, QString::fromStdString(core::text("M35")));
    const QString row = lineWith(lines, "Swimmer1");
    ASSERT_TRUE(row.endsWith("512")) << row.toStdString();
    // "IPS" has three characters, so the caption ends exactly at the row's end.
    EXPECT_EQ(caps.indexOf("IPS") + 3, row.size());
    // The line just above the upper rule must contain a run of three blanks.
    EXPECT_TRUE(lines[at - 2].contains("   ")) << lines[at - 2].toStdString();
}

} // namespace
} // namespace wavelo::reports
