// The SDIF and Hy-Tek windows of the desktop program: an SDIF entries file read (what it is and its
// teams show before the import) and imported into a meet without events, only the ticked teams
// taken; the results written as SDIF; the invitation written as .hyv and read into a new meet;
// pictures of the windows in German and English with WAVELO_SHOTS_DIR.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "app/TLanguage.h"
#include "exchange/Sdif.h"
#include "gui/SdifDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

using namespace wavelo;
using namespace wavelo::gui;

namespace {

// Two teams, one swimmer each, one entry each.
std::string entries() {
    // Builds one CRLF-ended record: the two-character code at column 1, a "1" at column 3, then
    // each field at its column with the field's own length. For example, {12, "01"} puts two
    // characters at column 12.
    auto rec = [](const std::string& code, std::initializer_list<std::pair<int, std::string>> fields) {
        exchange::TSDifRecord r;
        r.setText(1, 2, code);
        r.setText(3, 1, "1");
        for (const auto& [col, text] : fields)
            r.setText(col, static_cast<int>(text.size()), text);
        return r.bytes() + "\r\n";
    };
    std::string f = rec("A0", {{4, "V3"}, {12, "01"}, {44, "Club Program"}, {64, "2.1"}});
    f += rec("B1", {{12, "Spring Open"}, {86, "Adorf"}, {122, "03142026"}, {130, "03152026"}});
    // Each D0 follows the C1 of its team, so the first swimmer belongs to ADOR and the second to
    // BDOR. This gives the one swimmer and one entry per team that the import test counts.
    f += rec("C1", {{14, "ADOR"}, {18, "Adorf Swim Team"}});
    // The two D0 records differ at columns 68, 72 and 73. That is how the file holds two events,
    // and the import makes both of them even when one team is unticked.
    f += rec("D0", {{12, "Keller, Simone"},
                    {56, "02082012"},
                    {66, "FF"},
                    {68, " 100"},
                    {72, "1"},
                    {73, "  1"},
                    {77, "UNOV"},
                    {89, " 1:05.40"}});
    f += rec("C1", {{14, "BDOR"}, {18, "Bdorf Swim Team"}});
    f += rec("D0", {{12, "Lustig, Peter"},
                    {56, "02082011"},
                    {66, "MM"},
                    {68, "  50"},
                    {72, "2"},
                    {73, "  2"},
                    {77, "UNOV"},
                    {89, "   35.10"}});
    f += rec("Z0", {{12, "01"}});
    return f;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and all of them share one
// environment. Later tests therefore rely on what earlier ones leave behind: the import test
// creates the meet's two events, and pictures() reuses entries.cl2 and meet.hyv.
class SdifDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;

    // Writes the bytes to a file in the environment's folder and returns its path. A failed open
    // or a short write ends the whole run with qFatal, so no test ever reads a partly written
    // file.
    QString writeFile(const char* name, const std::string& bytes) {
        const QString path = m_env->path(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            qFatal("cannot write %s", name);
        return path;
    }

private Q_SLOTS:
    // One environment and one new meet serve every test. The meet starts without events, which is
    // why the import test can count exactly the events it creates.
    void initTestCase() {
        m_env = std::make_unique<test::GuiTestEnv>("us");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
    }
    void cleanupTestCase() { m_env.reset(); }

    // With events created and the list's second team unticked, the import builds both events from
    // the file. It takes only the ticked team's swimmer and entry, so the counts are 2 events, 1
    // swimmer and 1 entry.
    void importsTheTickedTeamsWithTheirEvents() {
        test::BoxAnswerer boxes(this);
        SdifImportDialog dlg(*m_env->ctx, HyTekFile::Sdif);
        dlg.createEventsBox()->setChecked(true);
        dlg.fileField()->setText(writeFile("entries.cl2", entries()));
        QVERIFY(dlg.readFile());
        QVERIFY2(dlg.infoLabel()->text().contains(QStringLiteral("Spring Open")), qPrintable(dlg.infoLabel()->text()));
        QVERIFY(dlg.infoLabel()->text().contains(QStringLiteral("2 teams")));
        QCOMPARE(dlg.teamList()->count(), 2);
        // Unticking an item updates the ticked-count label at once, before any import runs.
        dlg.teamList()->item(1)->setCheckState(Qt::Unchecked);
        QCOMPARE(dlg.tickedLabel()->text(), QStringLiteral("1 selected"));
        QVERIFY(dlg.runImport());
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM rennen"), 2);
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM schwimmer"), 1);
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM meldung"), 1);
        QVERIFY2(dlg.logView()->toPlainText().contains(QStringLiteral("Clubs: 1 new")),
                 qPrintable(dlg.logView()->toPlainText()));
    }

    // A file name that does not exist, inside a folder that does exist, makes readFile take the
    // SDIF file found in that folder. It puts that file's path in the field and logs the missing
    // name.
    void aMissingFileGivesWayToTheFoldersSdifFile() {
        QVERIFY(QDir().mkpath(m_env->path("club")));
        const QString there = writeFile("club/spring.sd3", entries());
        SdifImportDialog dlg(*m_env->ctx, HyTekFile::Sdif);
        dlg.fileField()->setText(m_env->path("club/last-season.sd3"));
        QVERIFY(dlg.readFile());
        // Canonical paths are compared, so two spellings of the same file do not fail the test.
        QCOMPARE(QFileInfo(dlg.fileField()->text()).canonicalFilePath(), QFileInfo(there).canonicalFilePath());
        QVERIFY2(dlg.logView()->toPlainText().contains(QStringLiteral("last-season.sd3 does not exist")),
                 qPrintable(dlg.logView()->toPlainText()));
    }

    // A Hy3 dialog is given a file whose first line is no header. readFile returns false, and the
    // info label carries the file's name.
    void aFileWithoutHeaderIsRefusedWithItsName() {
        SdifImportDialog dlg(*m_env->ctx, HyTekFile::Hy3);
        dlg.fileField()->setText(writeFile("bad.hy3", "B1 no header\r\n"));
        QVERIFY(!dlg.readFile());
        QVERIFY2(dlg.infoLabel()->text().contains(QStringLiteral("bad.hy3")), qPrintable(dlg.infoLabel()->text()));
    }

    void writesResultsAndTheInvitation() {
        test::BoxAnswerer boxes(this);
        SdifExportDialog out(*m_env->ctx, exchange::SdifExportKind::Results);
        // The name is given without an extension, and the export adds .sd3, as the check below
        // shows. The invitation likewise gets .hyv.
        out.fileField()->setText(m_env->path("results"));
        QVERIFY(out.runExport());
        QVERIFY(QFile::exists(m_env->path("results.sd3")));
        HyvExportDialog hyv(*m_env->ctx);
        hyv.fileField()->setText(m_env->path("meet"));
        QVERIFY(hyv.runExport());
        QVERIFY(QFile::exists(m_env->path("meet.hyv")));
        // "events 2" counts the two events that the import test created in this meet.
        QVERIFY(hyv.logView()->toPlainText().contains(QStringLiteral("events 2")));
        // Into a new meet: the same two events.
        QVERIFY(m_env->newMeet());
        HyvImportDialog in(*m_env->ctx);
        in.fileField()->setText(m_env->path("meet.hyv"));
        QVERIFY(in.readFile());
        QVERIFY(in.runImport());
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM rennen"), 2);
    }

    void pictures() {
        // Pictures are taken only when the variable names a folder. Otherwise the test is skipped
        // and nothing is written.
        const QString dir = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (dir.isEmpty())
            QSKIP("WAVELO_SHOTS_DIR not set");
        QDir().mkpath(dir);
        for (const char* lang : {"de", "us"}) {
            // Each pass switches the program language first, so every window below is built in
            // that language.
            app::Lang().loadLanguage(app::languageIndex(lang), true);
            // Shows the window and lets 50 ms of events run so it paints. It then saves the
            // picture as <name>-<lang>.png in the folder.
            const auto shot = [&](QWidget& w, const char* name) {
                w.show();
                QTest::qWait(50);
                QVERIFY(
                    w.grab().save(dir + QStringLiteral("/%1-%2.png").arg(QLatin1String(name), QLatin1String(lang))));
            };
            SdifImportDialog in(*m_env->ctx, HyTekFile::Sdif);
            in.fileField()->setText(m_env->path("entries.cl2"));
            // The result of readFile is not checked here. The call only fills the window with the
            // contents of entries.cl2 for the picture.
            in.readFile();
            shot(in, "sdif-import");
            SdifImportDialog hy3(*m_env->ctx, HyTekFile::Hy3);
            shot(hy3, "hy3-import");
            SdifExportDialog out(*m_env->ctx, exchange::SdifExportKind::Entries);
            shot(out, "sdif-export");
            HyvExportDialog hyv(*m_env->ctx);
            shot(hyv, "hyv-export");
            HyvImportDialog hyvIn(*m_env->ctx);
            hyvIn.fileField()->setText(m_env->path("meet.hyv"));
            hyvIn.readFile();
            shot(hyvIn, "hyv-import");
        }
        // The language goes back to "us", the one the environment was started with.
        app::Lang().loadLanguage(app::languageIndex("us"), true);
    }
};

WAVELO_GUI_TEST(SdifDialogsTest);
#include "SdifDialogsTest.moc"
