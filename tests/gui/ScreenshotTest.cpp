// Drives the program as a user would: creates a meet on the main-data page, edits it, switches the
// language, and grabs the main window and the dialogs. With WAVELO_SHOTS_DIR set the pictures are
// saved there (for looking at them); otherwise only the flow is checked.

#include "GuiTestMain.h"
#include "app/ProgramSettings.h"
#include "app/TLanguage.h"
#include "gui/AppContext.h"
#include "gui/BaseDialogs.h"
#include "gui/ConfigDialog.h"
#include "gui/MainDataPage.h"
#include "gui/MainWindow.h"
#include "gui/MeetDialogs.h"
#include "gui/Startup.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace wavelo;
using namespace wavelo::gui;

// The temporary directory holds the ini file, the data and the definitions, and is removed
// together with the test object.
class ScreenshotTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_shots;

    // Does not show the widget; callers show it before shooting.
    void shoot(QWidget* w, const char* name) {
        QTest::qWait(60); // let layouts follow changed texts
        QPixmap p = w->grab();
        QVERIFY(!p.isNull());
        if (!m_shots.isEmpty())
            QVERIFY(p.save(m_shots + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png")));
    }

private Q_SLOTS:
    void initTestCase() {
        m_shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (!m_shots.isEmpty())
            QDir().mkpath(m_shots);
        // Set before the first programSettings() call below.
        qputenv("WAVELO_INI", m_dir.filePath(QStringLiteral("wavelo.ini")).toUtf8());
        auto& s = app::programSettings();
        // Both directories are stored with a trailing '/'.
        s.writeString("Config", "edtDataDir",
                      (m_dir.filePath(QStringLiteral("data")) + QLatin1Char('/')).toStdString());
        s.writeString("Config", "edtDefDir", (m_dir.filePath(QStringLiteral("defs")) + QLatin1Char('/')).toStdString());
        s.writeInteger("Config", "lbxLanguage", app::languageIndex("de"));
        // Applies the German language index written just above.
        initialiseLanguage({});
    }

    void createEditSwitchAndShoot() {
        AppContext ctx(app::programSettings());
        // The store must start from the temporary definitions directory before the main window is
        // built.
        QVERIFY(ctx.store->startUp(ctx.config().definitionsDirectory()).ok());
        MainWindow w(ctx);
        w.resize(1200, 820);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        shoot(&w, "01-start-de");

        // A new meet opens the main-data page. Fields are set by object name as text, including
        // the lane-length choice and the lock checkbox ("1").
        QVERIFY(w.runCommand("ActNewMeeting"));
        MainDataPage* page = w.mainDataPage();
        page->setFieldText("edtBez", QStringLiteral("Schwimmfest Aare 2026"));
        page->setFieldText("EPoolName", QStringLiteral("Hallenbad Weyermannshaus"));
        page->setFieldText("edtOrt", QStringLiteral("Bern"));
        page->setFieldText("ENation", QStringLiteral("SUI"));
        page->setFieldText("edtCurrency", QStringLiteral("CHF"));
        page->setFieldText("edtDatum", QStringLiteral("2026-05-09"));
        page->setFieldText("RgrBahnLaenge", QStringLiteral("0"));
        page->setFieldText("edtBahnVon", QStringLiteral("1"));
        page->setFieldText("edtBahnBis", QStringLiteral("6"));
        page->setFieldText("ESwimmerFee", QStringLiteral("10"));
        page->setFieldText("memKopfz", QStringLiteral("Schwimmclub Aare Bern\nKantonale Meisterschaften"));
        QVERIFY(page->save());
        // In a fresh store the first saved meet gets number 1.
        QCOMPARE(ctx.store->openMeetNumber(), 1);
        // Saving again with the lock field set must lock the meet's structure.
        page->setFieldText("chkLockMeld", QStringLiteral("1"));
        QVERIFY(page->save());
        QVERIFY(ctx.store->mainData().isLocked(store::MeetLock::RnStruct));
        shoot(&w, "02-meet-de");

        // Switching to "us" retranslates the open window live; the action text must no longer be
        // the German one.
        app::Lang().loadLanguage(app::languageIndex("us"), true);
        QVERIFY(w.action("ActNewMeeting")->text() != QStringLiteral("Neue Veranstaltung"));
        shoot(&w, "03-meet-en");
        w.menuBar()->findChild<QMenu*>(QStringLiteral("mnuMeet"))->popup(w.mapToGlobal(QPoint(40, 30)));
        QMenu* meetMenu = w.menuBar()->findChild<QMenu*>(QStringLiteral("mnuMeet"));
        // Gives the popped-up menu time to appear before it is grabbed.
        QTest::qWait(50);
        shoot(meetMenu, "04-menu-meet-en");
        meetMenu->hide();

        {
            // Each dialog sits in its own block, so it is destroyed before the next one opens.
            ConfigDialog cfg(ctx, &w);
            cfg.resize(640, 520);
            cfg.show();
            shoot(&cfg, "05-config-en");
        }
        {
            DeleteMeetDialog del(ctx, &w);
            del.show();
            shoot(&del, "06-delete-en");
        }
        {
            ClubDialog clubs(ctx, &w);
            clubs.show();
            shoot(&clubs, "07-clubs-en");
        }
        // Switches back to German before the entries page is shot.
        app::Lang().loadLanguage(app::languageIndex("de"), true);
        QVERIFY(w.runCommand("ActViewEntry"));
        shoot(&w, "08-entries-page-de");
        // Returns to the main-data page before the window is closed.
        QVERIFY(w.runCommand("ActViewMainData"));
        w.close();
    }
};

WAVELO_GUI_TEST(ScreenshotTest);
#include "ScreenshotTest.moc"
