// The HTML result pages from the desktop program: written into the chosen folder, a folder that
// cannot be made is reported in the log, the choices come back, pictures in both languages.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "gui/HtmlResultDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace wavelo;
using namespace wavelo::gui;

// The environment runs in English; the single swimmer is entered in event 1 (heat 1, lane 4), and
// event 2 has no entries.
class HtmlResultDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;

private Q_SLOTS:
    void initTestCase() {
        m_env = std::make_unique<test::GuiTestEnv>("us");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        // Event 1 uses discipline 2 (100 m freestyle) with gender 1, women.
        QVERIFY(m_env->addEvent(1, 2, 1));
        QVERIFY(m_env->addEvent(2, 3, 1));
        // The name holds <, > and &, so the written page shows whether the swimmer's name is
        // escaped.
        QVERIFY(m_env->addSwimmer(1, "M<u>ster & Co", 1, "1998-03-15", "SCB"));
        QVERIFY(m_env->addEntry(1, 1, 1, 4));
        // There is only one entry row, so this gives that single entry a time to list.
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 610000"));
    }
    void cleanupTestCase() { m_env.reset(); }

    void writesThePagesAndKeepsTheChoices() {
        // No answers are scripted, so any question the export asks fails the test.
        test::RecordingPrompter ask(*m_env->ctx);
        HtmlResultDialog dlg(*m_env->ctx);
        dlg.folderField()->clear();
        // An empty folder must make the export fail and still leave a message in the log.
        QVERIFY(!dlg.runExport());
        QVERIFY(!dlg.logView()->toPlainText().isEmpty());

        dlg.folderField()->setText(m_env->path("web"));
        dlg.eventsField()->setText(QStringLiteral("1"));
        QVERIFY(dlg.runExport());
        // With the events field set to "1", only that event's page is written and no index page.
        QCOMPARE(QDir(m_env->path("web")).entryList(QDir::Files), QStringList{"event_00001.htm"});
        QFile f(m_env->path("web/event_00001.htm"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray page = f.readAll();
        QVERIFY(page.contains("M&lt;u&gt;ster &amp; Co"));
        QVERIFY(!page.contains("M<u>ster"));

        // An empty events field exports every event and adds index.htm.
        dlg.eventsField()->clear();
        QVERIFY(dlg.runExport());
        QVERIFY(QFile::exists(m_env->path("web/index.htm")));
        QVERIFY(QFile::exists(m_env->path("web/event_00002.htm")));

        // Blocker is an ordinary file, so a folder beneath it cannot be created; the log has to
        // name the path that failed.
        QFile blocker(m_env->path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        dlg.folderField()->setText(m_env->path("blocker/sub"));
        QVERIFY(!dlg.runExport());
        QVERIFY(dlg.logView()->toPlainText().contains(QStringLiteral("blocker/sub")));

        dlg.folderField()->setText(m_env->path("web"));
        dlg.eventsField()->setText(QStringLiteral("2"));
        QVERIFY(dlg.runExport());
        // A fresh dialog must show the folder and events of the last successful export.
        HtmlResultDialog again(*m_env->ctx);
        QCOMPARE(again.folderField()->text(), m_env->path("web"));
        QCOMPARE(again.eventsField()->text(), QStringLiteral("2"));
    }

    void grabTheWindows() {
        const QString dir = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (dir.isEmpty())
            QSKIP("WAVELO_SHOTS_DIR not set");
        QDir().mkpath(dir);
        // Each language is loaded in turn, and English, the environment's language, is loaded
        // again afterwards.
        for (const char* lang : {"de", "us", "fr", "it", "ch"}) {
            app::Lang().loadLanguage(app::languageIndex(lang), true);
            HtmlResultDialog dlg(*m_env->ctx);
            dlg.show();
            QTest::qWait(30);
            QVERIFY(dlg.grab().save(dir + QStringLiteral("/html-results-%1.png").arg(QLatin1String(lang))));
        }
        app::Lang().loadLanguage(app::languageIndex("us"), true);
    }
};

// Makes the class runnable as `guitests HtmlResultDialogTest`.
WAVELO_GUI_TEST(HtmlResultDialogTest);
#include "HtmlResultDialogTest.moc"
