// The scoreboard window: a server switched on over UDP to a board on this computer sends "link
// opened" and answers the board; a link that cannot open unchecks its server with the warning;
// the choices are kept. The ARES dialog writes its files. With WAVELO_SHOTS_DIR set the window is
// saved as a picture.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "chron/AsyncCom.h"
#include "gui/ScoreboardWindow.h"
#include "timing/ScbServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <unistd.h>

using namespace wavelo;
using namespace wavelo::gui;

// All slots share one environment and run in declaration order. choicesAreKept expects the
// IP_BOARD link that serverOnAnswersTheBoard chose, so it must run after it.
class ScoreboardWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;

    // Keeps the event loop running in 5 ms slices until done() is true or ms have passed. A
    // timeout returns silently and the checks that follow report it; a predicate that always
    // returns false just waits the full time.
    static void pump(int ms, const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && !done())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

private Q_SLOTS:
    void initTestCase() {
        m_env = std::make_unique<test::GuiTestEnv>("de");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        QVERIFY(m_env->addEvent(1, 2));
        // Swimmer numbers equal lanes, so there are four entries in lanes 1 to 4 of event 1.
        for (int lane = 1; lane <= 4; ++lane) {
            QVERIFY(m_env->addSwimmer(lane, "Swimmer" + std::to_string(lane), 0));
            QVERIFY(m_env->addEntry(lane, 1, 1, lane));
        }
    }

    void serverOnAnswersTheBoard() {
        // The board uses port and port + 1. The pid spreads parallel runs, and doubling keeps
        // neighbouring remainders apart: remainders 345 and 346 give 23690/23691 and 23692/23693.
        const int port = 23000 + static_cast<int>(getpid() % 3000) * 2;
        QVERIFY(m_env->ctx->settings.writeString("Ports", "IP_BOARD", "127.0.0.1:" + std::to_string(port)).ok());
        timing::ScoreboardService service;
        // Watching the store lets the service follow the meet.
        service.watch(*m_env->ctx->store);
        ScoreboardWindow w(*m_env->ctx, service);
        chron::TVelUDPCom board("127.0.0.1", port + 1, port, "127.0.0.1", true);
        QVERIFY(board.open().ok());
        std::vector<timing::TScbData> got;
        // Messages of kind 'A' are dropped so that the counts below see only the other kinds.
        board.OnReceive = [&](chron::TVelAsyncCom*, const std::string& m) {
            if (auto d = timing::scbParse(m); d && d->kind != 'A')
                got.push_back(*d);
        };
        auto* link = w.findChild<QComboBox*>(QStringLiteral("CbScbOutPort"));
        QVERIFY(link->findText(QStringLiteral("IP_BOARD")) >= 0);
        link->setCurrentText(QStringLiteral("IP_BOARD"));
        w.findChild<QCheckBox*>(QStringLiteral("ChkScbActiv"))->setChecked(true);
        QVERIFY(service.board().isConnected());
        // Waits up to 5 s for the first two messages once the server is on.
        pump(5000, [&] { return got.size() >= 2; });
        QVERIFY(got.size() >= 2);
        QCOMPARE(got[0].text, std::string("0"));
        QCOMPARE(got[1].text, std::string("2"));
        // A further 300 ms with no new message shows there is no repeat.
        pump(300, [] { return false; });
        QCOMPARE(static_cast<int>(got.size()), 2); // the meet is announced once
        got.clear();
        // The board sends an 'I' request for event 1. The server must answer with four 'G'
        // messages, matching the four entries, and end with 'N'.
        board.Send(*timing::scbMessage({'I', {1, 99, 1, 1}, ""}));
        pump(5000, [&] { return !got.empty() && got.back().kind == 'N'; });
        QCOMPARE(static_cast<int>(std::count_if(got.begin(), got.end(), [](const auto& d) { return d.kind == 'G'; })),
                 4);
        QCOMPARE(got.back().kind, 'N');
        w.show();
        // Gives the shown window time to update its status text.
        pump(600, [] { return false; });
        QVERIFY(w.statusText().contains(QStringLiteral("IP_BOARD")));
        const QString shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (!shots.isEmpty())
            w.grab().save(shots + QStringLiteral("/scoreboard.png"));
    }

    // A device that cannot open must be handled at once, since the checks follow setChecked with
    // no pumping. The box goes back to unchecked, the service stays disconnected, and a named
    // warning box quotes the device; it is closed so it does not linger.
    void linkThatCannotOpenUnchecksTheServer() {
        timing::ScoreboardService service;
        ScoreboardWindow w(*m_env->ctx, service);
        w.findChild<QComboBox*>(QStringLiteral("CbTeleOutPort"))->setCurrentText(QStringLiteral("/dev/no-such-port"));
        auto* box = w.findChild<QCheckBox*>(QStringLiteral("ChkTeleActiv"));
        box->setChecked(true);
        QVERIFY(!box->isChecked());
        QVERIFY(!service.tv().isConnected());
        auto* warning = w.findChild<QMessageBox*>(QStringLiteral("msgLinkFailed"));
        QVERIFY(warning);
        QVERIFY(warning->text().contains(QStringLiteral("/dev/no-such-port")));
        warning->close();
    }

    // The inner block destroys the first window before the second one is built, so the title must
    // come back from stored settings.
    void choicesAreKept() {
        timing::ScoreboardService service;
        {
            ScoreboardWindow w(*m_env->ctx, service);
            w.findChild<QLineEdit*>(QStringLiteral("ETeleTitel1"))->setText(QStringLiteral("Finals"));
        }
        ScoreboardWindow again(*m_env->ctx, service);
        QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("ETeleTitel1"))->text(), QStringLiteral("Finals"));
        QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("CbScbOutPort"))->currentText(),
                 QStringLiteral("IP_BOARD"));
    }

    // Points the export directory setting at a fresh folder and expects run() to write nine files
    // there.
    void aresDialogWritesTheFiles() {
        const QString dir = m_env->path("ares");
        QVERIFY(m_env->ctx->settings.writeString("Zeitmessanlage", "EARESFileDir", dir.toStdString()).ok());
        QVERIFY(QDir().mkpath(dir));
        AresExportDialog dlg(*m_env->ctx);
        dlg.show();
        const QString shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (!shots.isEmpty())
            dlg.grab().save(shots + QStringLiteral("/ares-export.png"));
        // The notice comes when the files are written, however long that takes on a busy machine.
        QTimer closer;
        // The timer fires inside run()'s modal loops and accepts any visible message box, so run()
        // can return without a user.
        connect(&closer, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    box->accept();
        });
        closer.start(50);
        QVERIFY(dlg.run());
        QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 9);
    }
};

WAVELO_GUI_TEST(ScoreboardWindowTest);
#include "ScoreboardWindowTest.moc"
