// The DSV windows of the desktop program: an entry list read (what it is shows before the import)
// and imported with its events, a file that mixes formats refused with its line, the result list
// written and read back; pictures of both windows in German and English with WAVELO_SHOTS_DIR.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "app/TLanguage.h"
#include "gui/DsvDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace wavelo;
using namespace wavelo::gui;

namespace {

// A format-7 club entry list for two events, one club and two swimmers. Its eleventh line,
// STARTPN:2;7, starts swimmer 2 in event 7, which no WETTKAMPF line defines, so the import keeps
// two entries and names that line in the log.
const char* kEntries = "FORMAT:Vereinsmeldeliste;7;\n"
                       "VERANSTALTUNG:Adorfer Pokal;Adorf;25;AUTOMATISCH;\n"
                       "ABSCHNITT:1;09.03.2025;09:00;;\n"
                       "WETTKAMPF:1;E;1;;100;F;GL;W;;;\n"
                       "WETTKAMPF:2;E;1;;50;B;GL;M;;;\n"
                       "VEREIN:SV Adorf;1234;17;GER;\n"
                       "PNMELDUNG:Keller, Simone;0;1;W;2010;;;GER;;;\n"
                       "STARTPN:1;1;00:01:02,34;\n"
                       "PNMELDUNG:Lustig, Peter;0;2;M;2009;;;GER;;;\n"
                       "STARTPN:2;2;00:00:35,10;\n"
                       "STARTPN:2;7;00:00:35,10;\n"
                       "DATEIENDE\n";

} // namespace

// Each test opens its dialog on the same meet, so later tests count the swimmers and entries that
// the earlier import left behind.
class DsvDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;

    // Writes the bytes to a file in the environment's directory and returns its path. A failed
    // open or a short write ends the whole run with qFatal instead of letting a test read a
    // partial file.
    QString writeFile(const char* name, const QByteArray& bytes) {
        const QString path = m_env->path(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", name);
        return path;
    }

private Q_SLOTS:
    // Starts from an empty meet in English, with no events, swimmers or entries until the import
    // below adds them.
    void initTestCase() {
        m_env = std::make_unique<test::GuiTestEnv>("us");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
    }
    void cleanupTestCase() { m_env.reset(); }

    void importsAnEntryListWithItsEvents() {
        test::BoxAnswerer boxes(this);
        DsvImportDialog dlg(*m_env->ctx);
        dlg.fileField()->setText(writeFile("2025-03-09-Adorf-SVAdorf-Me.dsv7", kEntries));
        // Reading only inspects the file. The info label then shows its format and the date of its
        // section before anything is stored.
        QVERIFY(dlg.readFile());
        QVERIFY2(dlg.infoLabel()->text().contains(QStringLiteral("Vereinsmeldeliste")),
                 qPrintable(dlg.infoLabel()->text()));
        QVERIFY(dlg.infoLabel()->text().contains(QStringLiteral("09.03.2025")));
        // With event creation on, the two WETTKAMPF lines become the meet's two events, which the
        // entries need.
        dlg.createEventsBox()->setChecked(true);
        QVERIFY(dlg.runImport());
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM rennen"), 2);
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM meldung"), 2);
        // The start of an event the file does not define is named with its line.
        QVERIFY2(dlg.logView()->toPlainText().contains(QStringLiteral("line 11: STARTPN")),
                 qPrintable(dlg.logView()->toPlainText()));
    }

    // The third line, WK:1;V;, does not fit the entry-list format declared in the first line, so
    // the read fails and the label names that line.
    void aMixedFileIsRefusedWithItsLine() {
        test::BoxAnswerer boxes(this);
        DsvImportDialog dlg(*m_env->ctx);
        dlg.fileField()->setText(writeFile("mix.dsv7", "FORMAT:Vereinsmeldeliste;7;\nVEREIN:X;0;1;GER;\nWK:1;V;\n"
                                                       "DATEIENDE\n"));
        QVERIFY(!dlg.readFile());
        QVERIFY(dlg.infoLabel()->text().contains(QStringLiteral("line 3")));
        // An import after a refused read stores nothing. The swimmer count stays at the two that
        // the first test imported.
        QVERIFY(!dlg.runImport());
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM schwimmer"), 2);
    }

    void resultListWrittenAndReadBack() {
        DsvExportDialog dlg(*m_env->ctx, exchange::DsvExportKind::Entries);
        dlg.fileField()->clear();
        // With an empty file field, the export is refused before anything is written.
        QVERIFY(!dlg.runExport());
        const QString path = m_env->path("entries.dsv7");
        dlg.fileField()->setText(path);
        QVERIFY(dlg.runExport());
        QVERIFY2(QFileInfo(path).size() > 0, qPrintable(dlg.logView()->toPlainText()));
        DsvImportDialog read(*m_env->ctx);
        read.fileField()->setText(path);
        QVERIFY(read.readFile());
        QVERIFY(read.runImport());
        // Every swimmer and entry in the file matches one already in the meet, so the log reports
        // no new entries and two existing swimmers and two existing entries.
        QVERIFY2(read.logView()->toPlainText().contains(QStringLiteral("entries 0; existing: swimmers 2, entries 2")),
                 qPrintable(read.logView()->toPlainText()));
    }

    void format4AndDeadline() {
        DsvExportDialog entries(*m_env->ctx, exchange::DsvExportKind::Entries);
        QVERIFY(entries.formatBox()->isEnabled());
        // Index 1 of the format box selects format 4. Its header is VEREINSMELDELISTE: followed by
        // FORMAT:4;ANSI;, with lines ending in CRLF.
        entries.formatBox()->setCurrentIndex(1);
        const QString four = m_env->path("entries4.dsv");
        entries.fileField()->setText(four);
        QVERIFY2(entries.runExport(), qPrintable(entries.logView()->toPlainText()));
        QFile f(four);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("VEREINSMELDELISTE:\r\nFORMAT:4;ANSI;\r\n"));

        DsvExportDialog def(*m_env->ctx, exchange::DsvExportKind::Definition);
        // The definition export offers no choice of format: the box is disabled and stays on its
        // first entry.
        QVERIFY(!def.formatBox()->isEnabled());
        QCOMPARE(def.formatBox()->currentIndex(), 0);
        const QString path = m_env->path("def.dsv7");
        def.fileField()->setText(path);
        // An impossible date refuses the export, and no file is created.
        def.deadlineField()->setText(QStringLiteral("31.02.2025"));
        QVERIFY(!def.runExport());
        QVERIFY(!QFileInfo::exists(path));
        // A date and a time given together are written as two separate fields of the MELDESCHLUSS
        // line.
        def.deadlineField()->setText(QStringLiteral("01.03.2025 17:30"));
        QVERIFY2(def.runExport(), qPrintable(def.logView()->toPlainText()));
        QFile d(path);
        QVERIFY(d.open(QIODevice::ReadOnly));
        QVERIFY(d.readAll().contains("MELDESCHLUSS:01.03.2025;17:30;"));
        // The deadline is the meet's: the next window shows it again.
        DsvExportDialog again(*m_env->ctx, exchange::DsvExportKind::Definition);
        QCOMPARE(again.deadlineField()->text(), QStringLiteral("01.03.2025 17:30"));
    }

    void pictures() {
        const QString dir = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (dir.isEmpty())
            QSKIP("WAVELO_SHOTS_DIR not set");
        QDir().mkpath(dir);
        for (const char* lang : {"de", "us"}) {
            app::Lang().loadLanguage(app::languageIndex(lang), true);
            DsvImportDialog in(*m_env->ctx);
            // Reuses the entry list written by the first test so that the import picture shows a
            // file that was read. The result of readFile is not checked here.
            in.fileField()->setText(m_env->path("2025-03-09-Adorf-SVAdorf-Me.dsv7"));
            in.readFile();
            in.show();
            QTest::qWait(50);
            QVERIFY(in.grab().save(dir + QStringLiteral("/dsv-import-%1.png").arg(QLatin1String(lang))));
            DsvExportDialog out(*m_env->ctx, exchange::DsvExportKind::Results);
            out.show();
            QTest::qWait(50);
            QVERIFY(out.grab().save(dir + QStringLiteral("/dsv-export-%1.png").arg(QLatin1String(lang))));
            DsvExportDialog def(*m_env->ctx, exchange::DsvExportKind::Definition);
            def.show();
            QTest::qWait(50);
            QVERIFY(def.grab().save(dir + QStringLiteral("/dsv-export-definition-%1.png").arg(QLatin1String(lang))));
        }
        // Returns to English, the language the environment was created with.
        app::Lang().loadLanguage(app::languageIndex("us"), true);
    }
};

WAVELO_GUI_TEST(DsvDialogsTest);
#include "DsvDialogsTest.moc"
