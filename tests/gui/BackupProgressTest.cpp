// Backups and restores under their progress window: the files are listed as they go, Cancel stops
// between two files and leaves no archive and the old meet; every ranking starts an automatic
// backup without waiting for it; pictures of the File and Meet menus and of the window.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "core/values/Texts.h"
#include "exchange/Backup.h"
#include "gui/BackupCommands.h"
#include "gui/BackupProgressDialog.h"
#include "gui/MainWindow.h"
#include "gui/RankingDialogs.h"
#include "store/lifecycle/MeetStore.h"

#include <QDateTime>

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace wavelo;
using namespace wavelo::gui;

namespace {

// Presses Cancel in the progress window as soon as the work lets the window answer.
void cancelOnFirstFile() {
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<BackupProgressDialog*>(w); d && d->isVisible())
                d->cancelButton()->click();
    });
}

} // namespace

class BackupProgressTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;

private Q_SLOTS:
    void initTestCase() {
        m_env = std::make_unique<test::GuiTestEnv>("us");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        QVERIFY(m_env->addEvent(1, 2, 1));
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(m_env->addSwimmer(i, "Swimmer" + std::to_string(i), 1));
            QVERIFY(m_env->addEntry(i, 1, 1, i));
        }
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 600000 + Bahn * 10000"));
    }
    void cleanupTestCase() { m_env.reset(); }

    void filesAreListedAndCancelStops() {
        BackupProgressDialog dlg;
        const auto progress = dlg.progress();
        QVERIFY(progress("meeting.sqlite", 12));
        QCOMPARE(dlg.fileList()->item(0)->text(), QStringLiteral("meeting.sqlite, 12 KB"));
        QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
        QVERIFY(!progress("meeting.ini", 1));
        QVERIFY(!dlg.cancelButton()->isEnabled());

        BackupProgressDialog esc;
        esc.show();
        QTest::keyClick(&esc, Qt::Key_Escape);
        QVERIFY(esc.cancelled());
    }

    void cancelledBackupOrRestoreLeavesNothingHalfDone() {
        test::RecordingPrompter ask(*m_env->ctx);
        const QString file = m_env->path("meet.zip");
        QVERIFY(backup::saveMeetTo(*m_env->ctx, nullptr, file));
        QVERIFY(QFileInfo(file).size() > 0);

        cancelOnFirstFile();
        QVERIFY(!backup::saveMeetTo(*m_env->ctx, nullptr, m_env->path("other.zip")));
        QVERIFY(!QFileInfo::exists(m_env->path("other.zip")));
        cancelOnFirstFile();
        QVERIFY(!backup::saveBaseTo(*m_env->ctx, nullptr, m_env->path("base.zip")));
        QVERIFY(!QFileInfo::exists(m_env->path("base.zip")));

        // Over the open meet, cancelled while the archive is unpacked and checked (before the M127
        // choice is asked): the meet keeps its newer times.
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 123450"));
        cancelOnFirstFile();
        QCOMPARE(backup::loadMeetFrom(*m_env->ctx, nullptr, file), 0);
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM meldung WHERE Zeit = 123450"), 3);
        QVERIFY(ask.notices.empty());
        const QDir data(QString::fromStdString(m_env->ctx->store->dataDir()));
        QVERIFY(data.entryList({QStringLiteral(".restore-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
        QVERIFY(ask.answeredAll());
    }

    // Restored as a new meet beside the meet it was saved from: the copy's name says so, and the user is told
    // which meet it is.
    void restoredCopyIsNamedAndAnnounced() {
        test::RecordingPrompter ask(*m_env->ctx);
        const std::string savedName = m_env->ctx->store->mainData().name();
        const QString file = m_env->path("copy.zip");
        QVERIFY(backup::saveMeetTo(*m_env->ctx, nullptr, file));
        ask.choose(0); // M127: restore as a new meet
        const int copy = backup::loadMeetFrom(*m_env->ctx, nullptr, file);
        QVERIFY(copy > 0);
        QVERIFY(copy != m_env->ctx->store->openMeetNumber());
        std::string name;
        for (const auto& m : store::meetList(m_env->ctx->store->dataDir()))
            if (m.number == copy)
                name = m.name;
        const std::string stamp = QDateTime::currentDateTime().toString("yyyy-MM-dd").toStdString();
        const std::string prefix = core::textFmt("M431", savedName, stamp);
        QVERIFY2(name.rfind(prefix.substr(0, prefix.size() - 1), 0) == 0, name.c_str()); // the time follows
        QCOMPARE(ask.notices.size(), size_t(1));
        QCOMPARE(QString::fromStdString(ask.notices[0]), QString::fromStdString(core::textFmt("M432", copy, name)));
        QVERIFY(ask.answeredAll());
    }

    void everyRankingStartsAnAutomaticBackup() {
        AutoBackup autoBackup(*m_env->ctx);
        m_env->ctx->afterRanking = [&] { autoBackup.afterRanking(); };
        QSignalSpy finished(&autoBackup, &AutoBackup::finished);
        RankingDialog dlg(*m_env->ctx, RankingKind::Heats);
        dlg.setSelectionText(QStringLiteral("1"));
        QVERIFY(dlg.start());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        const int meet = m_env->ctx->store->openMeetNumber();
        QCOMPARE(static_cast<int>(exchange::listAutoBackups(m_env->ctx->store->dataDir(), meet).size()), 1);

        // A ranking while one is being written: another one follows with the newer places.
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 700000 WHERE \"SW-ID\" = 1"));
        QVERIFY(autoBackup.runNow());
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 500000 WHERE \"SW-ID\" = 2"));
        QVERIFY(dlg.start());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 60000);
        QTRY_VERIFY(!autoBackup.running());
        m_env->ctx->afterRanking = nullptr;
    }

    // Pictures for looking at them (WAVELO_SHOTS_DIR): the File and Meet menus, the progress window.
    void pictures() {
        const QString dir = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (dir.isEmpty())
            QSKIP("WAVELO_SHOTS_DIR not set");
        QDir().mkpath(dir);
        for (const char* lang : {"de", "us"}) {
            app::Lang().loadLanguage(app::languageIndex(lang), true);
            MainWindow w(*m_env->ctx);
            w.resize(900, 600);
            w.show();
            QTest::qWait(50);
            for (int m = 0; m < 2; ++m) {
                QMenu* menu = w.menuBar()->actions().at(m)->menu();
                QVERIFY(menu);
                menu->popup(w.mapToGlobal(QPoint(10, 20)));
                QTest::qWait(50);
                QVERIFY(menu->grab().save(dir + QStringLiteral("/menu%1-%2.png").arg(m).arg(QLatin1String(lang))));
                menu->hide();
            }
            BackupProgressDialog dlg(&w);
            auto info = exchange::readBackupInfo(m_env->path("meet.zip").toStdString());
            QVERIFY(info.ok());
            dlg.setInfo(*info);
            const auto progress = dlg.progress();
            for (const auto& [name, size] : info->files)
                progress(name, static_cast<std::int64_t>(size / 1024));
            dlg.show();
            QTest::qWait(50);
            QVERIFY(dlg.grab().save(dir + QStringLiteral("/backup-progress-%1.png").arg(QLatin1String(lang))));
        }
        app::Lang().loadLanguage(app::languageIndex("us"), true);
    }
};

WAVELO_GUI_TEST(BackupProgressTest);
#include "BackupProgressTest.moc"
