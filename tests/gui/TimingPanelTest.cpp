// The timing panel of the results page in split mode, as the operator meets it: "DATA" with the
// console running opens it on the results page; a time waits in the panel, is corrected and saved
// as a split; a record of another heat asks which heat applies; a time in a lane without entry asks
// whether to drop it; the next heat asks about an active lane that brought no time. With
// WAVELO_SHOTS_DIR set the page is saved as a picture.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "chron/Clock.h"
#include "gui/MainWindow.h"
#include "gui/ResultPage.h"
#include "gui/TimingPanel.h"
#include "gui/TimingWindow.h"
#include "meet/Splits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>

using namespace wavelo;
using namespace wavelo::gui;

namespace {

chron::TLineRec rec(char kind, int lane, int lap, core::SwimTime time, const char* heat = "1") {
    chron::TLineRec r;
    r.Kind = kind;
    r.EventNo = 1;
    r.HeatText = heat;
    r.Lane = lane;
    r.LapCount = lap;
    r.Time = time;
    r.Place = lane;
    return r;
}

} // namespace

class TimingPanelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;
    std::unique_ptr<MainWindow> m_win;

    TimingWindow* console() { return m_win->findChild<TimingWindow*>(); }
    TimingPanel* panel() { return m_win->resultPage()->timingPanel(); }
    chron::TChronDataBuf& buffer() { return console()->driver()->buffer(); }
    QString statusText() { return m_win->statusBar()->currentMessage(); }

private Q_SLOTS:
    void initTestCase() {
        m_env = std::make_unique<test::GuiTestEnv>("us");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        store::MainData d = m_env->ctx->store->mainData();
        QVERIFY(d.set("edtBahnVon", "1").ok() && d.set("edtBahnBis", "6").ok() && d.set("grpPadDist", "0").ok());
        QVERIFY(m_env->ctx->store->saveMainData(d).ok());
        QVERIFY(m_env->addEvent(1, 2)); // 100 m freestyle: splits at 50 m and 100 m
        for (int i = 1; i <= 5; ++i)
            QVERIFY(m_env->addSwimmer(i, "Swimmer" + std::to_string(i), 0));
        for (int lane = 1; lane <= 4; ++lane)
            QVERIFY(m_env->addEntry(lane, 1, 1, lane));
        QVERIFY(m_env->addEntry(5, 1, 2, 1));
        m_win = std::make_unique<MainWindow>(*m_env->ctx);
        m_win->resize(1100, 700);
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));

        QVERIFY(m_win->runCommand("ActChronSetup"));
        QVERIFY(console());
        console()->findChild<QComboBox*>(QStringLiteral("cbxInPort"))->setCurrentText(QStringLiteral("simulator"));
        console()->findChild<QRadioButton*>(QStringLiteral("rboSplitMode"))->setChecked(true);
        console()->findChild<QCheckBox*>(QStringLiteral("ChronAutoAktiv"))->setChecked(false);
        console()->findChild<QCheckBox*>(QStringLiteral("chkTakeEventHeat"))->setChecked(true);
        QVERIFY(console()->setActive(true));
        QCOMPARE(console()->driver()->mode(), static_cast<int>(chron::ModeSplit));
    }

    // The console as it was left: ended switched on with its window open, the next start opens the
    // window and switches the driver on again.
    void consoleComesBackAfterARestart() {
        QVERIFY(console()->active());
        console()->show();
        buffer().clear();
        QVERIFY(m_win->close());
        QVERIFY(m_env->ctx->settings.readBool("Zeitmessanlage", "Activated", false));
        QVERIFY(m_env->ctx->settings.readBool("Zeitmessanlage", "ChronSetupVisible", false));
        m_win.reset();
        m_win = std::make_unique<MainWindow>(*m_env->ctx);
        m_win->show();
        m_win->startUp();
        QVERIFY(m_env->ctx->meetOpen());
        QVERIFY(console());
        QVERIFY(console()->isVisible());
        QVERIFY(console()->active());
    }

    void cleanupTestCase() {
        if (console() && console()->driver()) {
            buffer().clear();
            console()->setActive(false);
        }
        m_win.reset();
        m_env.reset();
    }

    void splitsAreTakenOneByOne() {
        test::RecordingPrompter ask(*m_env->ctx);
        QVERIFY(m_win->runCommand("ActViewResult"));
        QVERIFY(m_win->resultPage()->showHeat({1, 99, 1, 0}));
        buffer().appendRecord(rec('S', 0, 0, 0));
        buffer().appendRecord(rec('I', 2, 1, core::makeTime(0, 31, 2, 0)));
        buffer().appendRecord(rec('A', 2, 2, core::makeTime(1, 4, 5, 0)));
        QVERIFY(m_win->runCommand("ActChronData"));
        QVERIFY(panel()->isOpen());
        QVERIFY(panel()->isVisible());
        QCOMPARE(panel()->title(), QStringLiteral("Split times"));
        panel()->lookOnce();
        QVERIFY(panel()->waitingText().startsWith(QStringLiteral("2 31.20")));
        QCOMPARE(panel()->lapEdit()->value(), 1);
        // The operator corrects the clock time and saves with Enter.
        panel()->clockEdit()->setText(QStringLiteral("31.25"));
        QTest::keyClick(panel()->clockEdit(), Qt::Key_Return);
        QCOMPARE(statusText(), QStringLiteral("Lane 2: split at 50m saved"));
        const std::string row2 = "SELECT rowid FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = 2";
        meet::Splits splits(*m_env->ctx->store);
        auto details = splits.findForEntry(m_env->sqlInt(row2), false);
        QVERIFY(details);
        QCOMPARE(details->splits[0], core::makeTime(0, 31, 2, 5));
        panel()->lookOnce();
        QVERIFY(panel()->waitingText().startsWith(QStringLiteral("2 1:04.50")));
        QVERIFY(panel()->saveSplit());
        QCOMPARE(m_env->sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = 2"),
                 static_cast<std::int64_t>(core::makeTime(1, 4, 5, 0)));

        const QString shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        buffer().appendRecord(rec('I', 3, 1, core::makeTime(0, 32, 0, 0)));
        panel()->lookOnce();
        if (!shots.isEmpty())
            m_win->grab().save(shots + QStringLiteral("/timing-panel.png"));
        ask.answer(core::Answer::Yes); // delete these data?
        panel()->dropCurrent();
        QVERIFY(panel()->waitingText().isEmpty());
        QVERIFY(ask.answeredAll());
    }

    void questionsOfTheReview() {
        test::RecordingPrompter ask(*m_env->ctx);
        QVERIFY(panel()->isOpen());
        // A time of heat 2 while heat 1 is shown: follow the system's heat.
        buffer().appendRecord(rec('I', 1, 1, core::makeTime(0, 35, 0, 0), "2"));
        ask.choose(0);
        panel()->lookOnce();
        QCOMPARE(m_win->resultPage()->currentHeat(), (meet::HeatRef{1, 99, 2, 0}));
        QVERIFY(ask.questions.back().find("event 1, heat 2") != std::string::npos);
        QVERIFY(panel()->waitingText().startsWith(QStringLiteral("1 35.00")));
        // A lap that stands for no split is refused and the time keeps waiting.
        panel()->lapEdit()->setValue(5);
        QVERIFY(!panel()->saveSplit());
        QCOMPARE(statusText(), QStringLiteral("This lap has no split."));
        panel()->lapEdit()->setValue(1);
        QVERIFY(panel()->saveSplit());
        // Lane 3 of heat 2 has no entry: drop the time.
        buffer().appendRecord(rec('A', 3, 2, core::makeTime(1, 9, 0, 0), "2"));
        ask.choose(0);
        panel()->lookOnce();
        QVERIFY(ask.questions.back().find("Lane 3 has no entry.") != std::string::npos);
        QVERIFY(panel()->waitingText().isEmpty());
        // The next heat: swimmer 5 of lane 1 brought no final time; the operator says: not started.
        buffer().appendRecord(rec(' ', 0, 0, 0, "3"));
        ask.answer(core::Answer::Yes);
        panel()->lookOnce();
        QVERIFY(ask.questions.back().find("Swimmer5") != std::string::npos);
        QCOMPARE(m_env->sqlInt("SELECT SortCode FROM meldung WHERE Nummer = 1 AND Lauf = 2 AND Bahn = 1"), 3);
        QVERIFY(ask.answeredAll());
        // Cancel closes the panel.
        QTest::mouseClick(panel()->findChild<QPushButton*>(QStringLiteral("btnChronCancel")), Qt::LeftButton);
        QVERIFY(!panel()->isOpen());
        QVERIFY(!panel()->isVisible());
    }
};

WAVELO_GUI_TEST(TimingPanelTest);
#include "TimingPanelTest.moc"
