// The small file exports of the desktop program: the ASA results files and the tab-separated text
// files are written from their window, an existing file is replaced only after the question, the
// choices come back the next time, and pictures of the windows in both languages.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "gui/FileExportDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace wavelo;
using namespace wavelo::gui;

class FileExportDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;

    // Returns a marker instead of an empty array when the file cannot be opened, so a failed
    // comparison shows that the file was never written.
    QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    // One shared meet for every test function: a women's 100 m freestyle event with one swimmer,
    // whose entry has a time and rank 1. The stored time 610000 shows up in the ASA line as
    // 010100, and 620000 as 010200.
    void initTestCase() {
        m_env = std::make_unique<test::GuiTestEnv>("us");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        QVERIFY(m_env->addEvent(1, 2, 1)); // 100 m freestyle, women
        QVERIFY(m_env->addSwimmer(1, "Muster", 1, "1998-03-15", "SCB"));
        QVERIFY(m_env->addEntry(1, 1, 1, 4));
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 610000, Rang = 1"));
        // The person type ATH is what later names the per-type accreditation file acc_ATH.txt.
        QVERIFY(m_env->exec("UPDATE schwimmer SET AcType = 'ATH', AcZones = 'A'"));
    }
    void cleanupTestCase() { m_env.reset(); }

    void asaFilesAndTheQuestionBeforeReplacing() {
        test::RecordingPrompter ask(*m_env->ctx);
        FileExportDialog dlg(*m_env->ctx, FileExportKind::Asa);
        // With an empty file field the export refuses to run.
        dlg.fileField()->clear();
        QVERIFY(!dlg.runExport());
        dlg.fileField()->setText(m_env->path("asa.txt"));
        // The export rewrites the typed name to the .mrf extension, both in the field and on disk,
        // and writes a .hdr file beside it.
        QVERIFY(dlg.runExport());
        QCOMPARE(dlg.fileField()->text(), m_env->path("asa.mrf"));
        QCOMPARE(read(m_env->path("asa.mrf")), QByteArray("F,Muster,Anna,SCB,150398,010100,2,H\r\n"));
        QVERIFY(QFileInfo::exists(m_env->path("asa.hdr")));
        QVERIFY(dlg.logView()->toPlainText().contains(QString::fromStdString(app::tr("G105"))));

        // Again: the question, and No keeps the file.
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 620000"));
        // The file now exists, so the export asks first; answering No makes runExport return false
        // and leaves the old content (010100) in place.
        ask.answer(core::Answer::No);
        QVERIFY(!dlg.runExport());
        // Only the single overwrite question was asked, not one per written file.
        QCOMPARE(ask.questions.size(), std::size_t(1));
        QVERIFY(read(m_env->path("asa.mrf")).contains("010100"));
        ask.answer(core::Answer::Yes);
        QVERIFY(dlg.runExport());
        QVERIFY(read(m_env->path("asa.mrf")).contains("010200"));

        // The file and the sessions come back, kept under the program settings' names.
        dlg.choiceField()->setText(QStringLiteral("1"));
        // Yes is needed again because asa.mrf exists from the export above.
        ask.answer(core::Answer::Yes);
        QVERIFY(dlg.runExport());
        // A freshly built dialog reads the file and the session choice back from the settings,
        // under the section Grunddaten.
        FileExportDialog again(*m_env->ctx, FileExportKind::Asa);
        QCOMPARE(again.fileField()->text(), m_env->path("asa.mrf"));
        QCOMPARE(again.choiceField()->text(), QStringLiteral("1"));
        QCOMPARE(m_env->ctx->settings.readString("Grunddaten", "EAsaSessions", ""), std::string("1"));
    }

    void textFilesOfEveryKind() {
        test::RecordingPrompter ask(*m_env->ctx);
        // Each kind writes its own file and is checked only by the start of its header; the
        // accreditation header ends in CRLF, so that line ending is checked as well.
        struct Case {
            FileExportKind kind;
            const char* file;
            const char* header;
        } cases[] = {
            {FileExportKind::Results, "results.txt", "NAME\tBIRTHDATE\tSEX\tCLUB"},
            {FileExportKind::Participants, "tn.txt", "NAME\tBIRTHDATE\tLONGKLUB\tSHORTKLUB\tSTYLE1"},
            {FileExportKind::Addresses, "clubs.txt", "KLUBABK\tABKLANG\tREGION"},
            {FileExportKind::Accreditation, "acc.txt", "Name\tFirstname\tBirthdate\tClub\tRegion\tNation\tType\r\n"},
        };
        for (const auto& c : cases) {
            FileExportDialog dlg(*m_env->ctx, c.kind);
            dlg.fileField()->setText(m_env->path(c.file));
            QVERIFY2(dlg.runExport(), c.file);
            QVERIFY2(read(m_env->path(c.file)).startsWith(c.header), c.file);
        }
        // One file per person type.
        FileExportDialog acc(*m_env->ctx, FileExportKind::Accreditation);
        // Only the accreditation dialog is expected to have this option; checked, it writes one
        // file per person type, with the type added to the file name.
        QVERIFY(acc.optionBox());
        acc.optionBox()->setChecked(true);
        QVERIFY(acc.runExport());
        QVERIFY(read(m_env->path("acc_ATH.txt")).startsWith("Name\tFirstname"));
        QVERIFY(read(m_env->path("acc_ATH.txt")).contains("\r\nMuster\tAnna\t15.03.1998\t"));
        // No overwrite question came up, since every file written here was new.
        QVERIFY(ask.questions.empty());
    }

    // Pictures of the windows for looking at them (WAVELO_SHOTS_DIR), in German and in English.
    void grabTheWindows() {
        const QString dir = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        // Without the directory the pictures are skipped, unlike the exports above, which always
        // run.
        if (dir.isEmpty())
            QSKIP("WAVELO_SHOTS_DIR not set");
        QDir().mkpath(dir);
        const std::pair<FileExportKind, const char*> kinds[] = {{FileExportKind::Asa, "asa"},
                                                                {FileExportKind::Results, "results"},
                                                                {FileExportKind::Addresses, "clubs"},
                                                                {FileExportKind::Accreditation, "accreditation"}};
        for (const char* lang : {"de", "us"}) {
            app::Lang().loadLanguage(app::languageIndex(lang), true);
            for (const auto& [kind, name] : kinds) {
                FileExportDialog dlg(*m_env->ctx, kind);
                dlg.show();
                // Gives the shown dialog time to lay out and paint before it is grabbed.
                QTest::qWait(30);
                QVERIFY(dlg.grab().save(
                    dir + QStringLiteral("/export-%1-%2.png").arg(QLatin1String(name), QLatin1String(lang))));
            }
        }
        // Puts back the language the environment was started with.
        app::Lang().loadLanguage(app::languageIndex("us"), true);
    }
};

WAVELO_GUI_TEST(FileExportDialogTest);
#include "FileExportDialogTest.moc"
