// The timing console window: the simulator feeds a heat of a seeded meet through the chosen timing
// system's bytes; the records appear, the data monitor shows the bytes, and in automatic mode the
// heat lands in the results. The choices are kept in the settings. With WAVELO_SHOTS_DIR set the
// window is saved as a picture.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "../chron/FakeSystem5.h"
#include "chron/ByteDevice.h"
#include "chron/Clock.h"
#include "core/values/SwimCodes.h"
#include "gui/ColoradoPanel.h"
#include "gui/TimingWindow.h"
#include "meet/Splits.h"
#include "store/rules/Lookups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace wavelo;
using namespace wavelo::gui;

// Each slot builds its own TimingWindow on the one environment made in initTestCase, so meet data
// and settings written by one slot are still there for the next; choicesAreKept depends on this
// when it expects the link left by earlier slots.
class TimingWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;

private Q_SLOTS:
    // Creates a meet with lanes 1 to 6 and event 1, then six swimmers, each entered in heat 1 of
    // event 1 in the lane of its own number, so a simulated heat of that event fills every lane.
    void initTestCase() {
        m_env = std::make_unique<test::GuiTestEnv>("us");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        store::MainData d = m_env->ctx->store->mainData();
        QVERIFY(d.set("edtBahnVon", "1").ok() && d.set("edtBahnBis", "6").ok() && d.set("grpPadDist", "0").ok());
        QVERIFY(m_env->ctx->store->saveMainData(d).ok());
        // grpPadDist stays "0" here; the 200 m slot switches it to "1" and puts it back to "0"
        // before it ends.
        QVERIFY(m_env->addEvent(1, 2));
        for (int lane = 1; lane <= 6; ++lane) {
            QVERIFY(m_env->addSwimmer(lane, "Swimmer" + std::to_string(lane), 0));
            QVERIFY(m_env->addEntry(lane, 1, 1, lane));
        }
    }

    void simulatedHeatIsWrittenInAutomaticMode() {
        TimingWindow w(*m_env->ctx);
        w.findChild<QComboBox*>(QStringLiteral("cbxChronType"))->setCurrentIndex(0); // Omega ARES 21
        w.findChild<QComboBox*>(QStringLiteral("cbxInPort"))->setCurrentText(QStringLiteral("simulator"));
        w.findChild<QRadioButton*>(QStringLiteral("rboSplitMode"))->setChecked(true);
        w.findChild<QCheckBox*>(QStringLiteral("ChronAutoAktiv"))->setChecked(true);
        w.show();
        // simulateHeat is called without setActive, yet the console is on afterwards; with
        // automatic mode checked, the heat also goes into the results.
        w.simulateHeat(1, 1);
        QVERIFY(w.active());
        // The bound only requires more rows than there are lanes.
        QVERIFY(w.recordRows() > 6);
        QVERIFY(w.monitorText().contains(QLatin1Char('^')));
        QVERIFY(w.statusText().contains(QStringLiteral("SPLIT")));
        // Counts entries of event 1 with a time above 10; all six lanes must have one.
        QCOMPARE(m_env->sqlInt("SELECT COUNT(*) FROM meldung WHERE Nummer = 1 AND Zeit > 10"), 6);
        QVERIFY(
            w.findChild<QPlainTextEdit*>(QStringLiteral("memLog"))->toPlainText().contains(QStringLiteral("written")));
        const QString shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (!shots.isEmpty())
            w.grab().save(shots + QStringLiteral("/timing-console.png"));
        QVERIFY(w.setActive(false));
    }

    // With a real link on, "Simulate heat" asks first (No keeps the link), never saves the simulator
    // as the link and puts the link back when switched off. A 200 m heat with splits every 100 m
    // gets two touches per lane, so every lane has its final time.
    void simulatorAsksBeforeTakingARealLinkAndSwimsTheWholeDistance() {
        // Walks discipline ids 1 to 199 of the base data and keeps the first with factor 0, stroke
        // 0 and the distance index of 200 m; the loop stops as soon as one is found.
        int free200 = 0;
        for (int id = 1; id < 200 && !free200; ++id) {
            const auto c = store::disciplineCodes(m_env->ctx->store->base().dbStamm(), id);
            if (c.factor == 0 && c.stroke == 0 && c.distance == core::distanceIndexOf(200))
                free200 = id;
        }
        QVERIFY(free200 > 0);
        QVERIFY(m_env->addEvent(7, free200));
        for (int lane = 1; lane <= 6; ++lane)
            QVERIFY(m_env->addEntry(lane, 7, 1, lane));
        store::MainData d = m_env->ctx->store->mainData();
        QVERIFY(d.set("grpPadDist", "1").ok() && m_env->ctx->store->saveMainData(d).ok()); // splits every 100 m

        test::RecordingPrompter ask(*m_env->ctx);
        const QString real = QStringLiteral("/dev/ttyUSB9");
        {
            TimingWindow w(*m_env->ctx);
            w.findChild<QComboBox*>(QStringLiteral("cbxChronType"))->setCurrentIndex(0);
            auto* link = w.findChild<QComboBox*>(QStringLiteral("cbxInPort"));
            link->setCurrentText(real);
            w.findChild<QRadioButton*>(QStringLiteral("rboSplitMode"))->setChecked(true);
            w.findChild<QCheckBox*>(QStringLiteral("ChronAutoAktiv"))->setChecked(true);
            // The window gets a MemoryDevice for its next switch-on, so switching on with the
            // device path chosen here does not depend on that port.
            w.setNextDevice(std::make_unique<chron::MemoryDevice>());
            w.show();
            QVERIFY(w.setActive(true));

            // With No, exactly one question is asked, the console stays on with the same link, and
            // event 7 gets no times.
            ask.answer(core::Answer::No);
            w.simulateHeat(7, 1);
            QCOMPARE(ask.questions.size(), size_t(1));
            QVERIFY(w.active());
            QCOMPARE(link->currentText(), real);
            QCOMPARE(m_env->sqlInt("SELECT COUNT(*) FROM meldung WHERE Nummer = 7 AND Zeit > 10"), 0);

            // With Yes, the heat is simulated and all six lanes of event 7 are written, yet the
            // saved cbxInPort setting still names the device path.
            ask.answer(core::Answer::Yes);
            w.simulateHeat(7, 1);
            QVERIFY(w.active());
            QCOMPARE(m_env->sqlInt("SELECT COUNT(*) FROM meldung WHERE Nummer = 7 AND Zeit > 10"), 6);
            QCOMPARE(QString::fromStdString(m_env->ctx->settings.readString("Zeitmessanlage", "cbxInPort", "")), real);
            // After switching off, the combo box shows the device path again instead of the
            // simulator.
            QVERIFY(w.setActive(false));
            QCOMPARE(link->currentText(), real);
        }
        // The setting still holds the device path after the window is destroyed.
        QCOMPARE(QString::fromStdString(m_env->ctx->settings.readString("Zeitmessanlage", "cbxInPort", "")), real);
        QVERIFY(ask.answeredAll());
        // `d` is the copy changed before, so setting it back to "0" gives later slots the same
        // split setting as initTestCase.
        QVERIFY(d.set("grpPadDist", "0").ok() && m_env->ctx->store->saveMainData(d).ok());
    }

    // "Test" lists what the system sends in the test grid under the test caption; stopping returns
    // to the mode before (here: off) and the caption.
    void testModeListsEveryRecord() {
        TimingWindow w(*m_env->ctx);
        w.findChild<QComboBox*>(QStringLiteral("cbxChronType"))->setCurrentIndex(0);
        w.findChild<QComboBox*>(QStringLiteral("cbxInPort"))->setCurrentText(QStringLiteral("simulator"));
        w.show();
        // startTest switches the driver on in test mode by itself; setActive is never called here.
        QVERIFY(w.startTest());
        QVERIFY(w.testing());
        QCOMPARE(w.windowTitle(), QStringLiteral("Timing system - test"));
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("lblTestInfo"))->text().contains(QStringLiteral("Settings:")));
        // Start, reaction and touch share event 1 and heat 1 because they are copies of `start`;
        // the keep-alive is built on its own and has no event.
        chron::TLineRec start;
        start.Kind = chron::kind::Start;
        start.EventNo = 1;
        start.HeatText = "1";
        chron::TLineRec reaction = start;
        reaction.Kind = chron::kind::Reaction;
        reaction.Lane = 4;
        reaction.Remark = "+071";
        chron::TLineRec touch = start;
        touch.Kind = chron::kind::Arrival;
        touch.Lane = 4;
        touch.LapCount = 2;
        touch.Time = core::makeTime(1, 2, 3, 4);
        touch.Flag = 'M';
        chron::TLineRec keepAlive;
        keepAlive.Kind = chron::kind::KeepAlive;
        for (const auto& r : {start, keepAlive, reaction, touch})
            w.driver()->buffer().appendRecord(r);
        // testOnce is called once for each of the four appended records.
        for (int i = 0; i < 4; ++i)
            w.testOnce();
        auto* grid = w.findChild<QTableWidget*>(QStringLiteral("grdTest"));
        QCOMPARE(grid->rowCount(), 3); // the keep-alive is not listed
        // Columns are lane with lap in brackets, time, event / heat, and remark. Traced: the
        // remark "+071" shows as "+ 0.71"; makeTime(1, 2, 3, 4) shows as "1:02.34"; flag 'M' shows
        // as "manual".
        const QStringList expected[] = {
            {QStringLiteral("Start"), QStringLiteral(""), QStringLiteral("1 / 1"), QStringLiteral(" ")},
            {QStringLiteral("4   ( 1 )"), QStringLiteral("+ 0.71"), QStringLiteral("1 / 1"),
             QStringLiteral("Reaction time")},
            {QStringLiteral("4   ( 2 )"), QStringLiteral("1:02.34"), QStringLiteral("1 / 1"),
             QStringLiteral("manual")}};
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 4; ++c)
                QCOMPARE(grid->item(row, c)->text(), expected[row][c]);
        QVERIFY(w.statusText().contains(QStringLiteral("TEST")));
        const QString shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (!shots.isEmpty())
            w.grab().save(shots + QStringLiteral("/timing-test.png"));
        QVERIFY(w.stopTest());
        QVERIFY(!w.active());
        QCOMPARE(w.windowTitle(), QStringLiteral("Timing system"));
    }

    // The status window comes with the driver when chosen, shows the heat the system reports, and
    // goes with it.
    void statusWindowFollowsTheDriver() {
        TimingWindow w(*m_env->ctx);
        w.findChild<QComboBox*>(QStringLiteral("cbxChronType"))->setCurrentIndex(0);
        w.findChild<QComboBox*>(QStringLiteral("cbxInPort"))->setCurrentText(QStringLiteral("simulator"));
        // The status window is chosen here but stays hidden until the driver runs.
        w.findChild<QCheckBox*>(QStringLiteral("chkShowChronStatus"))->setChecked(true);
        w.findChild<QRadioButton*>(QStringLiteral("rboSplitMode"))->setChecked(true);
        w.findChild<QCheckBox*>(QStringLiteral("ChronAutoAktiv"))->setChecked(false);
        w.show();
        QVERIFY(!w.statusWindow()->isVisible());
        w.simulateHeat(1, 1);
        // Gives the event loop time before the status window and its labels are checked.
        QTest::qWait(150);
        QVERIFY(w.statusWindow()->isVisible());
        const QString eventHeat = w.statusWindow()->findChild<QLabel*>(QStringLiteral("lblEventHeat"))->text();
        QCOMPARE(eventHeat, QStringLiteral("Event 1  -  1"));
        QCOMPARE(w.statusWindow()->findChild<QLabel*>(QStringLiteral("lblMode"))->text(), QStringLiteral("SPLIT"));
        const QString shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (!shots.isEmpty())
            w.statusWindow()->grab().save(shots + QStringLiteral("/timing-status.png"));
        // The buffer is emptied of the simulated heat before the driver is switched off.
        w.driver()->buffer().clear();
        QVERIFY(w.setActive(false));
        // Switching off hides the status window again.
        QVERIFY(!w.statusWindow()->isVisible());
    }

    // The Colorado System 5 is asked, not listened to: switching on tests the connection; the panel
    // reads a heat into the results and sends the meet's events.
    void coloradoPanelAsksTheSystem() {
        test::RecordingPrompter ask(*m_env->ctx);
        TimingWindow w(*m_env->ctx);
        auto* system = w.findChild<QComboBox*>(QStringLiteral("cbxChronType"));
        // The system is chosen by its item data, not by its position in the list.
        system->setCurrentIndex(system->findData(QStringLiteral("coloradoS5")));
        w.findChild<QCheckBox*>(QStringLiteral("chkShowChronStatus"))->setChecked(true);
        // After setNextDevice the window owns the fake through the unique_ptr; `fake` stays usable
        // only while `w` lives.
        auto* fake = new chron::test::FakeSystem5;
        chron::colorado::RaceHeader h;
        h.splits = 2;
        std::vector<chron::colorado::LaneResult> lanes(6);
        // Lane i+1 gets splits 0:33.0i and 1:09.0i, since the arguments are minutes, seconds,
        // tenths and hundredths. For lane 3, i is 2, so its final is 1:09.02, the time checked
        // after readHeat.
        for (int i = 0; i < 6; ++i)
            lanes[static_cast<size_t>(i)].splits = {core::makeTime(0, 33, 0, i), core::makeTime(1, 9, 0, i)};
        fake->race = chron::colorado::racePayload(h, lanes);
        w.setNextDevice(std::unique_ptr<chron::ByteDevice>(fake));
        w.show();
        QVERIFY(w.setActive(true));
        QVERIFY(w.asksSystem());
        ColoradoPanel* panel = w.coloradoPanel();
        // Switching on brings the panel's tab to the front.
        QCOMPARE(w.findChild<QTabWidget*>(QStringLiteral("pgcChron"))->currentWidget(), static_cast<QWidget*>(panel));
        QCOMPARE(panel->versionText(), QStringLiteral("CTS 5.1"));
        QVERIFY(!panel->meetText().isEmpty());
        QCOMPARE(panel->sequences()->count(), 8);
        QCOMPARE(panel->sequences()->currentIndex(), 5); // sequence 6 unless another was used
        // The status window stays hidden for this system even though its box is checked.
        QVERIFY(!w.statusWindow()->isVisible());

        // Times and SortCode of event 1 are cleared so the first readHeat finds an empty heat and
        // writes without asking.
        m_env->exec("UPDATE meldung SET Zeit = 0, SortCode = 0 WHERE Nummer = 1");
        QVERIFY(panel->readHeat({1, 99, 1, 0}));
        QCOMPARE(m_env->sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Bahn = 3"),
                 static_cast<std::int64_t>(core::makeTime(1, 9, 0, 2)));
        // Read again: the heat has times now, the operator keeps them.
        ask.answer(core::Answer::No);
        // The heat now has times, so readHeat asks first. No keeps the times, and readHeat returns
        // false.
        QVERIFY(!panel->readHeat({1, 99, 1, 0}));
        QVERIFY(ask.questions.back().rfind("Override existing times with data of ", 0) == 0);

        // Requests are cleared after the name is set, so the last request after uploading must be
        // the end-of-upload command for sequence 6. Sequence 6 is also what ColoradoEvSeq then
        // holds.
        panel->sequenceName()->setText(QStringLiteral("Spring Meet"));
        fake->requests.clear();
        QVERIFY(panel->uploadEvents());
        QCOMPARE(QString::fromStdString(fake->requests.back()),
                 QString::fromStdString(chron::colorado::cmdEndUpload(6)));
        QVERIFY(panel->logText().contains(QStringLiteral("Event sequence correctly transmitted.")));
        QCOMPARE(m_env->ctx->settings.readInteger("Zeitmessanlage", "ColoradoEvSeq", 0), 6);
        const QString shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (!shots.isEmpty())
            w.grab().save(shots + QStringLiteral("/timing-colorado.png"));
        QVERIFY(ask.answeredAll());
        // ask.answeredAll requires every queued answer to have been used by a question.
        QVERIFY(w.setActive(false));
    }

    void choicesAreKept() {
        {
            // The block ends the window's life, so what it keeps is written before the second
            // window reads it.
            TimingWindow w(*m_env->ctx);
            w.findChild<QPlainTextEdit*>(QStringLiteral("memTransTable"))->setPlainText(QStringLiteral("97=C"));
        }
        TimingWindow again(*m_env->ctx);
        QCOMPARE(again.findChild<QPlainTextEdit*>(QStringLiteral("memTransTable"))->toPlainText(),
                 QStringLiteral("97=C"));
        // The link is expected back as "simulator", left by earlier slots; this slot never chooses
        // it.
        QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("cbxInPort"))->currentText(), QStringLiteral("simulator"));
    }
};

WAVELO_GUI_TEST(TimingWindowTest);
#include "TimingWindowTest.moc"
