// The timing console window: the simulator feeds a heat of a seeded meet through the chosen timing
// system's bytes; the records appear, the data monitor shows the bytes, and in automatic mode the
// heat lands in the results. The choices are kept in the settings. With WAVELO_SHOTS_DIR set the
// window is saved as a picture.

#include "GuiTestUtil.h"

#include "gui/TimingWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>

using namespace wavelo;
using namespace wavelo::gui;

class TimingWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;

private Q_SLOTS:
    void initTestCase() {
        m_env = std::make_unique<test::GuiTestEnv>("us");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        store::MainData d = m_env->ctx->store->mainData();
        QVERIFY(d.set("edtBahnVon", "1").ok() && d.set("edtBahnBis", "6").ok() && d.set("grpPadDist", "0").ok());
        QVERIFY(m_env->ctx->store->saveMainData(d).ok());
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
        w.simulateHeat(1, 1);
        QVERIFY(w.active());
        QVERIFY(w.recordRows() > 6);
        QVERIFY(w.monitorText().contains(QLatin1Char('^')));
        QVERIFY(w.statusText().contains(QStringLiteral("SPLIT")));
        QCOMPARE(m_env->sqlInt("SELECT COUNT(*) FROM meldung WHERE Nummer = 1 AND Zeit > 10"), 6);
        QVERIFY(
            w.findChild<QPlainTextEdit*>(QStringLiteral("memLog"))->toPlainText().contains(QStringLiteral("written")));
        const QString shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (!shots.isEmpty())
            w.grab().save(shots + QStringLiteral("/timing-console.png"));
        QVERIFY(w.setActive(false));
    }

    void choicesAreKept() {
        {
            TimingWindow w(*m_env->ctx);
            w.findChild<QPlainTextEdit*>(QStringLiteral("memTransTable"))->setPlainText(QStringLiteral("97=C"));
        }
        TimingWindow again(*m_env->ctx);
        QCOMPARE(again.findChild<QPlainTextEdit*>(QStringLiteral("memTransTable"))->toPlainText(),
                 QStringLiteral("97=C"));
        QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("cbxInPort"))->currentText(), QStringLiteral("simulator"));
    }
};

QTEST_MAIN(TimingWindowTest)
#include "TimingWindowTest.moc"
