// The dBase export windows of the desktop program: a club's KNZB entry tables written (the club
// code asked for first), the Aquabec result tables into a directory emptied only after the question;
// pictures of both windows in German and English with WAVELO_SHOTS_DIR.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "app/TLanguage.h"
#include "exchange/Dbf.h"
#include "gui/DbfDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace wavelo;
using namespace wavelo::gui;

// Runs the dBase export windows against one environment in English, which is created once before
// all tests and torn down after them.
class DbfDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;

private Q_SLOTS:
    // Builds the meet the KNZB test reads back: one event, the swimmer Visser of club ZCA, and one
    // entry of that swimmer in that event.
    void initTestCase() {
        m_env = std::make_unique<test::GuiTestEnv>("us");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        QVERIFY(m_env->addEvent(1, 2, 1));
        QVERIFY(m_env->addSwimmer(1, "Visser", 1, "2011-02-03", "ZCA"));
        QVERIFY(m_env->addEntry(1, 1, -1, 0, 652030));
        // Registers ZCA in the klub table of the master database, not in the meet's own data, so
        // the code typed later names a known club.
        QVERIFY(m_env->ctx->store->base()
                    .dbStamm()
                    ->exec("INSERT INTO klub (KlubAbk, Name60) VALUES ('ZCA', 'ZC "
                           "Aquarius')")
                    .ok());
    }
    void cleanupTestCase() { m_env.reset(); }

    void writesTheClubsKnzbTables() {
        // Answers every message box the window raises with the default answer, so that no dialog
        // blocks the test.
        test::BoxAnswerer boxes(this);
        DbfExportDialog dlg(*m_env->ctx, DbfExportDialog::Kind::Knzb);
        dlg.dirField()->setText(m_env->path("knzb"));
        QVERIFY(!dlg.runExport()); // no club code
        QVERIFY(dlg.logView()->toPlainText().contains(QStringLiteral("Unknown club code")));
        // The code is typed in lower case but still finds ZCA, and the file written below is named
        // with it in upper case: persZCA.dbf.
        dlg.clubField()->setText(QStringLiteral("zca"));
        dlg.oldFormatBox()->setChecked(true);
        QVERIFY2(dlg.runExport(), qPrintable(dlg.logView()->toPlainText()));
        // Reads the written table back from disk. Its single row is the one swimmer entered in
        // initTestCase.
        auto t = exchange::DbfTable::readFile(m_env->path("knzb/persZCA.dbf").toStdString());
        QVERIFY(t.ok());
        QCOMPARE(t->size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(t->text(0, "STARTNR")), QStringLiteral("1100000"));
        QCOMPARE(QString::fromStdString(t->text(0, "INTIJD")), QStringLiteral("1.05.23"));
        // The log's summary counts what was written: the one swimmer, the one entry and no relays.
        QVERIFY(dlg.logView()->toPlainText().contains(QStringLiteral("swimmers 1, entries 1, relays 0")));
    }

    void asksBeforeEmptyingTheDirectory() {
        const QString dir = m_env->path("aquabec");
        // A leftover file makes the target directory non-empty, which is what raises the question
        // before the export.
        QDir().mkpath(dir);
        QFile keep(dir + QStringLiteral("/keep.txt"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        DbfExportDialog dlg(*m_env->ctx, DbfExportDialog::Kind::Aquabec);
        dlg.dirField()->setText(dir);
        {
            // Declining the question stops the export. The question counts the files it found,
            // here the single keep.txt.
            test::BoxAnswerer no(this, QMessageBox::No);
            QVERIFY(!dlg.runExport());
            QVERIFY(no.texts.join(QString()).contains(QStringLiteral("1 files")));
        }
        QVERIFY(QFile::exists(dir + QStringLiteral("/keep.txt")));
        test::BoxAnswerer yes(this);
        QVERIFY2(dlg.runExport(), qPrintable(dlg.logView()->toPlainText()));
        // After Yes, the directory was emptied before the four result tables and res.txt were
        // written.
        QVERIFY(!QFile::exists(dir + QStringLiteral("/keep.txt")));
        for (const char* f : {"resseri.dbf", "resfini.dbf", "resserr.dbf", "resfinr.dbf", "res.txt"})
            QVERIFY2(QFile::exists(dir + QLatin1Char('/') + QLatin1String(f)), f);
    }

    void pictures() {
        const QString dir = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        // Without the environment variable, the pictures are skipped instead of failing.
        if (dir.isEmpty())
            QSKIP("WAVELO_SHOTS_DIR not set");
        QDir().mkpath(dir);
        for (const char* lang : {"de", "us"}) {
            app::Lang().loadLanguage(app::languageIndex(lang), true);
            for (auto kind : {DbfExportDialog::Kind::Knzb, DbfExportDialog::Kind::Aquabec}) {
                DbfExportDialog w(*m_env->ctx, kind);
                w.clubField()->setText(QStringLiteral("ZCA"));
                w.show();
                // Gives the shown window time to lay itself out before it is grabbed.
                QTest::qWait(50);
                const char* name = kind == DbfExportDialog::Kind::Knzb ? "knzb-export" : "aquabec-export";
                QVERIFY(
                    w.grab().save(dir + QStringLiteral("/%1-%2.png").arg(QLatin1String(name), QLatin1String(lang))));
            }
        }
        // Switches back to English, the language the environment started in, for any test that
        // runs afterwards.
        app::Lang().loadLanguage(app::languageIndex("us"), true);
    }
};

WAVELO_GUI_TEST(DbfDialogsTest);
#include "DbfDialogsTest.moc"
