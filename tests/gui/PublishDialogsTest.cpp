// Publishing from the Results menu: the press list opens its options with the command's title,
// previews pages and writes its text file; the live results window writes the site, and with the
// switch on the program's publisher rewrites a page after a result changes. With WAVELO_SHOTS_DIR
// set the pictures of both windows are kept.

#include "gui/PublishDialogs.h"
#include "GuiTestMain.h"
#include "GuiTestUtil.h"
#include "app/TLanguage.h"
#include "gui/MainWindow.h"
#include "gui/PrintPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace wavelo;
using namespace wavelo::gui;
using wavelo::gui::test::GuiTestEnv;

class PublishDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<GuiTestEnv> m_env;
    QString m_shots;
    QTemporaryDir m_out;

    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase() {
        m_shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (!m_shots.isEmpty())
            QDir().mkpath(m_shots);
        m_env = std::make_unique<GuiTestEnv>("en");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        QVERIFY(m_env->addEvent(1, 2, 0));
        QVERIFY(m_env->addSwimmer(11, "Alpha", 0, "2000-01-01"));
        QVERIFY(m_env->addSwimmer(12, "Beta <i>", 0, "2001-01-01", "SCB"));
        QVERIFY(m_env->addEntry(11, 1, 1, 4));
        QVERIFY(m_env->addEntry(12, 1, 1, 5));
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 610000 WHERE \"SW-ID\" = 11"));
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 620000 WHERE \"SW-ID\" = 12"));
    }

    void pressListFromItsCommand() {
        MainWindow w(*m_env->ctx);
        w.updateCommandStates();
        QVERIFY(w.action("ActPressRanglist")->isEnabled());
        QString title;
        test::onModal<PressListDialog>(this, [&](PressListDialog* d) {
            title = d->windowTitle();
            if (!m_shots.isEmpty()) {
                QTest::qWait(40);
                QVERIFY(d->grab().save(m_shots + QStringLiteral("/ActPressRanglist.png")));
            }
            d->reject();
        });
        QVERIFY(w.runCommand("ActPressRanglist"));
        QCOMPARE(title, w.action("ActPressRanglist")->text().remove(QLatin1Char('&')));

        core::TVelMemIniFile settings;
        PressListDialog dlg(*m_env->ctx);
        dlg.typeBox()->setCurrentIndex(1);
        PrintPreview preview(dlg.prepareReport(), &settings);
        preview.show();
        QTRY_VERIFY(preview.pageCount() == 1);
        QVERIFY(preview.lastError().empty());
        const QString txt = m_out.filePath("press.txt");
        QCOMPARE(QString::fromStdString(dlg.writeFile(txt)), QString());
        QVERIFY(read(txt).contains("1.\tAlpha, Anna"));
        QVERIFY(read(txt).contains("Beta <i>")); // a text file for a word processor: as typed
        PressListDialog again(*m_env->ctx);
        QCOMPARE(again.typeBox()->currentIndex(), 1); // the choices are kept with the meet
    }

    void liveSiteFollowsTheResults() {
        MainWindow w(*m_env->ctx);
        w.updateCommandStates();
        QVERIFY(w.action("ActPublishLive")->isEnabled());
        LivePublisher* publisher = livePublisher(w);
        QVERIFY(publisher);
        const QString site = m_out.filePath("site");
        {
            PublishDialog dlg(*m_env->ctx, *publisher);
            dlg.folderField()->setText(site);
            dlg.liveSwitch()->setChecked(true); // writes the whole site and stays on
            QVERIFY(publisher->isOn());
            if (!m_shots.isEmpty())
                QVERIFY(dlg.grab().save(m_shots + QStringLiteral("/ActPublishLive.png")));
        }
        const QString page = site + QStringLiteral("/event-001-heats.html");
        QVERIFY(read(page).contains("Beta &lt;i&gt;"));
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 600000 WHERE \"SW-ID\" = 12"));
        QTRY_VERIFY_WITH_TIMEOUT(read(page).contains("1:00.00"), 5000);

        // A folder that cannot be written: the switch stays off and the window says why.
        QFile blocker(m_out.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PublishDialog bad(*m_env->ctx, *publisher);
        QVERIFY(bad.liveSwitch()->isChecked()); // the publisher is still on
        bad.liveSwitch()->setChecked(false);
        QVERIFY(!publisher->isOn());
        bad.folderField()->setText(m_out.filePath("blocker/site"));
        bad.liveSwitch()->setChecked(true);
        QVERIFY(!bad.liveSwitch()->isChecked());
        QVERIFY(!publisher->isOn());
        QVERIFY(bad.logView()->toPlainText().contains("blocker/site"));
    }

    // The live site belongs to its meet: opening another meet stops it, and the other meet is
    // refused the folder that holds the first one's pages.
    void liveSiteNeverMixesTwoMeets() {
        MainWindow w(*m_env->ctx);
        LivePublisher* publisher = livePublisher(w);
        QVERIFY(publisher);
        const QString site = m_out.filePath("own-site");
        const int first = m_env->ctx->store->openMeetNumber();
        {
            PublishDialog dlg(*m_env->ctx, *publisher);
            dlg.folderField()->setText(site);
            dlg.liveSwitch()->setChecked(true);
            QVERIFY(publisher->isOn());
        }
        const QStringList pages = QDir(site).entryList(QDir::Files | QDir::Hidden);
        const QByteArray page = read(site + QStringLiteral("/event-001-heats.html"));
        QVERIFY(page.contains("Alpha"));

        QVERIFY(m_env->newMeet());
        QVERIFY(m_env->ctx->store->openMeetNumber() != first);
        QVERIFY(m_env->addEvent(2, 3, 1));
        QVERIFY(m_env->addSwimmer(21, "Gamma", 1, "2002-01-01"));
        QVERIFY(m_env->addEntry(21, 2, 1, 4));
        publisher->tick();
        QVERIFY(!publisher->isOn());
        QCOMPARE(publisher->lastMessage(), QString::fromStdString(app::trf("M435", first, site.toStdString())));
        QCOMPARE(QDir(site).entryList(QDir::Files | QDir::Hidden), pages);
        QCOMPARE(read(site + QStringLiteral("/event-001-heats.html")), page);

        PublishDialog other(*m_env->ctx, *publisher);
        QVERIFY(other.folderField()->text() != site); // the new meet's own folder is offered
        QVERIFY(!other.liveSwitch()->isChecked());
        other.folderField()->setText(site);
        QVERIFY(!other.publishNow());
        QVERIFY(!publisher->isOn());
        QVERIFY2(other.logView()->toPlainText().contains(
                     QString::fromStdString(app::trf("M433", site.toStdString(), "")).left(20)),
                 qPrintable(other.logView()->toPlainText()));
        QCOMPARE(QDir(site).entryList(QDir::Files | QDir::Hidden), pages);
        QVERIFY(!QFile::exists(site + QStringLiteral("/event-002-heats.html")));
    }
};

WAVELO_GUI_TEST(PublishDialogsTest);
#include "PublishDialogsTest.moc"
