// The live results site on a small meet: the files, escaping, what a second run rewrites, a folder
// that cannot be written, and the event page as a real browser builds it (headless Chromium when
// installed): the ranked names in order, markup in a name shown as text, pictures at phone and
// desktop width.

#include "reports/live/LiveSite.h"
#include "meet/ResultsFixture.h"
#include "store/engine/Database.h"
#include "store/engine/Snapshot.h"
#include "store/engine/Statement.h"
#include "store/lifecycle/MeetStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <set>

namespace wavelo::reports {
namespace {

using meet::test::k100Free;

QString chromium() {
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"})
        if (const QString p = QStandardPaths::findExecutable(name); !p.isEmpty())
            return p;
    return {};
}

// Runs the browser headless on a page; its output (the DOM for --dump-dom).
QString runChromium(const QStringList& extra, const QString& file, const QString& profile) {
    QProcess p;
    QStringList args{"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--user-data-dir=" + profile};
    args << extra << QUrl::fromLocalFile(file).toString();
    p.start(chromium(), args);
    if (!p.waitForFinished(90000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

class LiveSiteTest : public meet::test::ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        setMain("edtBez", "Spring <Cup> & \"Gala\"");
        ASSERT_TRUE(m_out.isValid());
        swimmers(6);
        exec("UPDATE schwimmer SET Name = '<b>Bob & \"Al\"', Vorname = 'x', KlubAbk = 'S&C' WHERE \"SW-ID\" = 2");
        exec("UPDATE schwimmer SET Name = 'Müller', Vorname = 'Jörg' WHERE \"SW-ID\" = 3");
        exec("UPDATE schwimmer SET Name = 'כהן', Vorname = 'דוד' WHERE \"SW-ID\" = 4");
        exec("UPDATE schwimmer SET Name = '" + std::string(300, 'W') + "' WHERE \"SW-ID\" = 5");
        addEvent(7, k100Free, {{0, 99}});
        entry(1, 7, 1, 3, t(1, 3, 0));
        entry(2, 7, 1, 4, t(1, 1, 0));
        entry(3, 7, 1, 5, t(1, 2, 0));
        entry(4, 7, 1, 6, t(1, 4, 0));
        entry(5, 7, 1, 2, 0, 3);
        addEvent(8, k100Free, {{0, 99}}); // no entries yet
        // Ranked: the heats ranking places them by time.
        exec("UPDATE meldung SET Rang = CASE \"SW-ID\" WHEN 2 THEN 1 WHEN 3 THEN 2 WHEN 1 THEN 3 WHEN 4 THEN 4 ELSE 0 "
             "END WHERE Nummer = 7");
        exec("UPDATE meldung SET KatCode = (SELECT MIN(Code) FROM kategorie k JOIN rennen r ON r.\"RN-ID\" = "
             "k.\"RN-ID\" WHERE r.Nummer = 7) WHERE Nummer = 7");
    }
    QString dir() const { return m_out.path() + "/site"; }
    static QString read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir m_out;
};

TEST_F(LiveSiteTest, WritesTheSiteAndThenOnlyWhatChanged) {
    LiveSite site(store(), {dir().toStdString()});
    auto r = site.publish();
    ASSERT_TRUE(r.ok()) << r.error().text();
    for (const char* f : {"index.html", "schedule.html", "meet.json", "style.css", "event-007-heats.html",
                          "event-007.json", "event-008-heats.html", "event-008.json"})
        EXPECT_TRUE(QFile::exists(dir() + "/" + f)) << f;
    EXPECT_TRUE(QDir(dir()).entryList({"*.tmp", ".*"}, QDir::Files | QDir::Hidden).isEmpty())
        << "no temporary file stays behind";

    const QString page = read(dir() + "/event-007-heats.html");
    EXPECT_TRUE(page.contains("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(page.contains("name=\"viewport\""));
    EXPECT_FALSE(page.contains("<Cup>"));
    EXPECT_TRUE(page.contains("Spring &lt;Cup&gt; &amp; &quot;Gala&quot;"));
    EXPECT_FALSE(page.contains("<b>Bob")) << "a name never becomes markup";
    EXPECT_TRUE(page.contains("&lt;b&gt;Bob &amp; &quot;Al&quot;"));
    EXPECT_TRUE(page.contains("<bdi>כהן, דוד</bdi>")) << "a right-to-left name is isolated from its neighbours";
    EXPECT_TRUE(page.contains(QString(300, 'W')));
    EXPECT_TRUE(page.contains("ranked"));
    EXPECT_FALSE(read(dir() + "/index.html").contains("<Cup>"));
    EXPECT_TRUE(read(dir() + "/event-008-heats.html").contains("state scheduled"));

    const auto json = QJsonDocument::fromJson(read(dir() + "/event-007.json").toUtf8()).object();
    const auto rounds = json["event"].toObject()["rounds"].toArray();
    ASSERT_EQ(rounds.size(), 1);
    const auto rows = rounds[0].toObject()["results"].toArray()[0].toObject()["rows"].toArray();
    ASSERT_GE(rows.size(), 5);
    EXPECT_EQ(rows[0].toObject()["name"].toString(), "<b>Bob & \"Al\", x");
    EXPECT_EQ(rows[0].toObject()["place"].toInt(), 1);
    EXPECT_EQ(rows[4].toObject()["status"].toInt(), 3);
    const auto meetJson = QJsonDocument::fromJson(read(dir() + "/meet.json").toUtf8()).object();
    EXPECT_EQ(meetJson["name"].toString(), "Spring <Cup> & \"Gala\"");

    // Nothing changed: nothing written. One result changed: that event's page and JSON, and the
    // overview only when the event's state moved.
    EXPECT_FALSE(site.meetChanged());
    r = site.publish();
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->written.empty());
    exec("UPDATE meldung SET Zeit = " + std::to_string(t(1, 0, 50)) + " WHERE \"SW-ID\" = 1 AND Nummer = 7");
    EXPECT_TRUE(site.meetChanged());
    r = site.publish();
    ASSERT_TRUE(r.ok());
    std::vector<std::string> written = r->written;
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"event-007-heats.html", "event-007.json"}));

    // Another program renames a swimmer, in a table this one has not written since the last run:
    // every page that shows swimmers is composed again.
    {
        const store::Database& own = *store().meet().dbMeeting();
        const QFileInfo file(QString::fromStdString(own.filePath()));
        auto other = store::Database::open(file.path().toStdString(), file.fileName().toStdString());
        ASSERT_TRUE(other.ok()) << other.error().text();
        ASSERT_TRUE((*other)->exec("UPDATE schwimmer SET Name = 'Renamed' WHERE \"SW-ID\" = 3").ok());
    }
    EXPECT_TRUE(site.meetChanged());
    r = site.publish();
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(read(dir() + "/event-007-heats.html").contains("Renamed"));
}

// A round is "running" while a result waits for its place, and "ranked" once every result with a
// time has one (a status needs none).
TEST_F(LiveSiteTest, ARoundIsRankedOnlyWhenEveryResultHasItsPlace) {
    const struct {
        const char* rang; // of swimmer 4, who has a time
        const char* state;
    } cases[] = {{"0", "running"}, {"NULL", "running"}, {"4", "ranked"}};
    for (const auto& c : cases) {
        exec(std::string("UPDATE meldung SET Rang = ") + c.rang + " WHERE Nummer = 7 AND \"SW-ID\" = 4");
        LiveSite site(store(), {dir().toStdString()});
        auto r = site.publish();
        ASSERT_TRUE(r.ok()) << r.error().text();
        const auto json = QJsonDocument::fromJson(read(dir() + "/event-007.json").toUtf8()).object();
        const auto rounds = json["event"].toObject()["rounds"].toArray();
        ASSERT_EQ(rounds.size(), 1);
        EXPECT_EQ(rounds[0].toObject()["state"].toString(), c.state) << "Rang " << c.rang;
    }
}

// A run reads again only the events this program wrote since the last one: a moved entry counts
// for the event it left, a result never moves the schedule, an entry time does, and when the
// watching triggers went missing (rebuilding a table drops them) or a copy was restored over the
// meet, everything is read again.
TEST_F(LiveSiteTest, FollowsTheWritesOfThisProgramEventByEvent) {
    exec("UPDATE abschnitte SET Datum = '2024-06-01', Zeit = '09:00:00' WHERE Nummer = 1");
    exec("UPDATE rennen SET ANummer = 1");
    auto triggers = [&] {
        return sqlInts("SELECT rowid FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE 'wavelo_live%'")
            .size();
    };
    auto written = [&](LiveSite& site) {
        auto r = site.publish();
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
        std::set<std::string> out;
        if (r)
            out.insert(r->written.begin(), r->written.end());
        return out;
    };
    {
        LiveSite site(store(), {dir().toStdString()});
        written(site);
        EXPECT_GT(triggers(), 0u);

        exec("UPDATE meldung SET Nummer = 8, Rang = 0 WHERE \"SW-ID\" = 4 AND Nummer = 7");
        auto w = written(site);
        EXPECT_TRUE(w.count("event-007-heats.html")) << "the event the entry left";
        EXPECT_TRUE(w.count("event-008-heats.html"));
        EXPECT_FALSE(read(dir() + "/event-007-heats.html").contains("כהן"));

        exec("UPDATE meldung SET Zeit = " + std::to_string(t(1, 0, 10)) + " WHERE \"SW-ID\" = 1 AND Nummer = 7");
        EXPECT_EQ(written(site), (std::set<std::string>{"event-007-heats.html", "event-007.json"}));

        const QString before = read(dir() + "/schedule.html");
        exec("UPDATE meldung SET RiZeit = " + std::to_string(t(9, 0, 0)) + " WHERE \"SW-ID\" = 1 AND Nummer = 7");
        EXPECT_TRUE(written(site).count("schedule.html"));
        EXPECT_NE(read(dir() + "/schedule.html"), before);

        auto r = db().select("SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE 'wavelo_live%'");
        ASSERT_TRUE(r.ok());
        for (const auto& row : r->rows) // straight to SQLite: the connection notes no change for it
            ASSERT_TRUE(store::Statement(db().handle(), "DROP TRIGGER temp.\"" + row[0].toText() + "\"").run().ok());
        exec("UPDATE meldung SET Zeit = " + std::to_string(t(0, 59, 0)) + " WHERE \"SW-ID\" = 2 AND Nummer = 7");
        EXPECT_TRUE(written(site).count("event-007-heats.html"));
        EXPECT_TRUE(read(dir() + "/event-007-heats.html").contains("59.00"));

        // A copy restored over the meet: no row reports it, yet the pages follow.
        QTemporaryDir copy;
        const QFileInfo file(QString::fromStdString(db().filePath()));
        ASSERT_TRUE(store::snapshotDatabase(file.path().toStdString(), file.fileName().toStdString(),
                                            (copy.path() + "/copy.sqlite").toStdString())
                        .ok());
        exec("UPDATE meldung SET Zeit = " + std::to_string(t(0, 58, 0)) + " WHERE \"SW-ID\" = 2 AND Nummer = 7");
        EXPECT_TRUE(written(site).count("event-007-heats.html"));
        ASSERT_TRUE(store::copyDatabaseInto(copy.path().toStdString(), "copy.sqlite", db()).ok());
        EXPECT_TRUE(written(site).count("event-007-heats.html"));
        EXPECT_TRUE(read(dir() + "/event-007-heats.html").contains("59.00"));
        EXPECT_GT(triggers(), 0u) << "watching again";
    }
    EXPECT_EQ(triggers(), 0u) << "the triggers go with the publisher";
}

TEST_F(LiveSiteTest, AFolderThatCannotBeWrittenIsAClearErrorAndLeavesNothing) {
    QFile blocker(m_out.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LiveSite site(store(), {(m_out.path() + "/file/site").toStdString()});
    auto r = site.publish();
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().text().find("file/site"), std::string::npos) << r.error().text();
    LiveSite none(store(), {""});
    EXPECT_FALSE(none.publish().ok());
}

TEST_F(LiveSiteTest, TheBrowserShowsTheRankedNamesInOrderAndMarkupAsText) {
    if (chromium().isEmpty())
        GTEST_SKIP() << "chromium is not installed";
    LiveSite site(store(), {dir().toStdString(), 0});
    ASSERT_TRUE(site.publish().ok());
    QTemporaryDir profile;
    const QString file = dir() + "/event-007-heats.html";
    const QString dom = runChromium({"--dump-dom"}, file, profile.path());
    ASSERT_FALSE(dom.isEmpty()) << "chromium printed no DOM";
    // The results table: the names in the order of the places.
    const qsizetype results = dom.indexOf("class=\"results\"");
    ASSERT_GE(results, 0) << dom.toStdString();
    const QString table = dom.mid(results, dom.indexOf("</table>", results) - results);
    const qsizetype bob = table.indexOf("&lt;b&gt;Bob &amp; \"Al\", x");
    const qsizetype mueller = table.indexOf("Müller, Jörg");
    const qsizetype first = table.indexOf("Swimmer1, Anna");
    const qsizetype hebrew = table.indexOf("כהן, דוד");
    ASSERT_GE(bob, 0) << table.toStdString();
    EXPECT_LT(bob, mueller);
    EXPECT_LT(mueller, first);
    EXPECT_LT(first, hebrew);
    EXPECT_FALSE(dom.contains("<b>Bob")) << "the name's markup must stay text in the DOM";

    // Pictures at phone and desktop width: the page draws (not blank).
    for (int width : {360, 1280}) {
        const QString png = m_out.path() + QString("/event-%1.png").arg(width);
        runChromium({"--screenshot=" + png, QString("--window-size=%1,900").arg(width), "--hide-scrollbars"}, file,
                    profile.path());
        QImage img(png);
        ASSERT_FALSE(img.isNull()) << png.toStdString();
        EXPECT_EQ(img.width(), width);
        std::set<QRgb> colours;
        for (int y = 0; y < img.height(); y += 7)
            for (int x = 0; x < img.width(); x += 7)
                colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 3u) << "the page drew nothing at " << width << " px";
    }
}

} // namespace
} // namespace wavelo::reports
