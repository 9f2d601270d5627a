// The details dialog of a results-page lane and the relay sheet capture, by keyboard only: legs,
// splits (Enter to the next split), take-overs and a comment stored per lane, a refused lane
// keeping nothing, PgDown to the next lane; relay sheets by their code. With WAVELO_SHOTS_DIR set
// the pictures are kept there.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"
#include "core/values/SwimTime.h"
#include "gui/LaneDetailsDialog.h"
#include "gui/RelaySheetDialog.h"
#include "meet/Results.h"
#include "meet/Splits.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

using namespace wavelo;
using namespace wavelo::gui;
using wavelo::gui::test::BoxAnswerer;
using wavelo::gui::test::GuiTestEnv;

class ResultDetailsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<GuiTestEnv> m_env;
    // Directory taken from WAVELO_SHOTS_DIR; when it is empty the pictures are still grabbed and
    // checked, just not written.
    QString m_shots;

    // Waits 40 ms so pending paint events run before the grab; the grab must succeed either way,
    // and the file name is the given name plus ".png" inside m_shots.
    void shoot(QWidget* w, const char* name) {
        QTest::qWait(40);
        QPixmap p = w->grab();
        QVERIFY(!p.isNull());
        if (!m_shots.isEmpty())
            QVERIFY(p.save(m_shots + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png")));
    }
    // Ctrl+A selects whatever the field holds, so the typed text replaces it instead of being
    // appended.
    static void typeInto(QWidget* w, const QString& text) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, text);
    }

private Q_SLOTS:
    void initTestCase() {
        // Created up front so later saves in shoot() can rely on the directory existing.
        m_shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (!m_shots.isEmpty())
            QDir().mkpath(m_shots);
        m_env = std::make_unique<GuiTestEnv>("en");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        store::MainData main = m_env->ctx->store->mainData();
        QVERIFY(main.set("grpPadDist", "0").ok()); // splits every 50 m
        QVERIFY(m_env->ctx->store->saveMainData(main).ok());
        // Event 1: 4 x 100 m freestyle women; event 2: 200 m freestyle.
        QVERIFY(m_env->addEvent(1, 24, 1));
        QVERIFY(m_env->addEvent(2, 3, 1));
        // Swimmers 1 and 2 are the two relay teams that get lane entries below; individuals 11 to
        // 15 then fill their legs.
        QVERIFY(m_env->addSwimmer(1, "SCA Women 1", 1, "2000-01-01", "SCA", true));
        QVERIFY(m_env->addSwimmer(2, "SCA Women 2", 1, "2000-01-01", "SCA", true));
        // Born in 2001, which gives the relay sheet its total age of 92 for four legs.
        for (int i = 11; i <= 15; ++i)
            QVERIFY(m_env->addSwimmer(i, "Swimmer" + std::to_string(i), 1, "2001-05-05"));
        // The only swimmer added with 0 in that argument; the relay sheet test puts him in leg 4
        // to make its check complain.
        QVERIFY(m_env->addSwimmer(16, "Man", 0, "2001-05-05"));
        QVERIFY(m_env->addEntry(1, 1, 1, 3));
        QVERIFY(m_env->addEntry(2, 1, 1, 4));
        QVERIFY(m_env->addEntry(11, 2, 1, 4));
        // The team in lane 3 gets 4200000, which the details dialog shows as 7:00.00 in its last
        // split.
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 4200000 WHERE \"SW-ID\" = 1"));
    }

    void detailsByKeyboard() {
        meet::Results results(*m_env->ctx->store);
        const meet::HeatRef heat{1, 99, 1, 0};
        auto lanes = results.laneRows(heat);
        // The position of lane 3 among the returned rows is searched rather than assumed; it stays
        // -1, and the test stops, when the lane is missing.
        int index = -1;
        for (size_t i = 0; i < lanes.size(); ++i)
            if (lanes[i].lane == 3)
                index = static_cast<int>(i);
        QVERIFY(index >= 0);
        LaneDetailsDialog dlg(*m_env->ctx, heat, lanes, index);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.pages()->currentIndex(), 0); // relays start with their swimmers
        // A four-leg relay shows only leg fields 1 to 4.
        QVERIFY(dlg.legEdit(4)->isVisible());
        QVERIFY(!dlg.legEdit(5)->isVisible());
        typeInto(dlg.legEdit(1), QStringLiteral("11"));
        // Return moves focus to the next leg, so leg 2 is typed without selecting first.
        QTest::keyClick(dlg.legEdit(1), Qt::Key_Return);
        QVERIFY(dlg.legEdit(2)->hasFocus());
        QTest::keyClicks(dlg.legEdit(2), QStringLiteral("12"));
        typeInto(dlg.legEdit(3), QStringLiteral("13"));
        typeInto(dlg.legEdit(4), QStringLiteral("14"));
        dlg.pages()->setCurrentIndex(1);
        // With splits every 50 m, 4 x 100 m gives 8 splits, and the eighth holds the lane's own
        // time.
        QCOMPARE(dlg.splitEdit(8)->text(), QStringLiteral("7:00.00")); // the lane's time
        typeInto(dlg.splitEdit(1), QStringLiteral("29.10"));
        QTest::keyClick(dlg.splitEdit(1), Qt::Key_Return);
        QVERIFY(dlg.splitEdit(2)->hasFocus()); // Enter moves to the next split
        QTest::keyClicks(dlg.splitEdit(2), QStringLiteral("1:01.20"));
        dlg.pages()->setCurrentIndex(2);
        typeInto(dlg.takeOverEdit(1), QStringLiteral("0.65"));
        typeInto(dlg.takeOverEdit(3), QStringLiteral("-0.03"));
        dlg.commentBox()->setEditText(QStringLiteral("Leg 3 early?"));
        dlg.pages()->setCurrentIndex(1);
        shoot(&dlg, "details-splits-en");
        dlg.pages()->setCurrentIndex(0);
        shoot(&dlg, "details-relay-en");
        // Every tab is written in one call; the stored record is then read back by the entry's
        // rowid.
        QVERIFY(dlg.saveLane());
        auto d = meet::Splits(*m_env->ctx->store).findForEntry(lanes[static_cast<size_t>(index)].rowid);
        QVERIFY(d.has_value());
        // The stored arrays count from 0, so legs[3] is leg 4, splits[1] is split 2 and
        // takeOvers[2] is take-over 3.
        QCOMPARE(d->legs[3], std::int64_t(14));
        QCOMPARE(d->splits[1], core::makeTime(1, 1, 2, 0));
        // Take-overs are stored as a sign and hundredths: 0.65 becomes "+065" and -0.03 becomes
        // "-003".
        QCOMPARE(d->takeOvers[0], std::string("+065"));
        QCOMPARE(d->takeOvers[2], std::string("-003"));
        QCOMPARE(d->comment, std::string("Leg 3 early?"));

        // The next lane: swimmer 11 again is refused (she swims for the other team) and the lane
        // keeps nothing, not even its valid splits.
        QTest::keyClick(dlg.legEdit(1), Qt::Key_PageDown);
        // PgDown moved to the lane-4 team, whose entry is swimmer 2.
        QCOMPARE(dlg.currentLane(), 4);
        typeInto(dlg.legEdit(1), QStringLiteral("11"));
        dlg.pages()->setCurrentIndex(1);
        typeInto(dlg.splitEdit(1), QStringLiteral("30.00"));
        // The answerer presses No on the refusal box and records its text.
        BoxAnswerer answers(&dlg, QMessageBox::No);
        QVERIFY(!dlg.saveLane());
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY2(answers.texts[0].contains(QStringLiteral("leg 1")), qPrintable(answers.texts[0]));
        QCOMPARE(dlg.focusWidget(), dlg.legEdit(1)); // the window is inactive after the message box
        QCOMPARE(dlg.pages()->currentIndex(), 0);
        // Nothing of the lane-4 team reached resultate, splits included.
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM resultate WHERE \"SW-ID\" = 2"), 0);
        typeInto(dlg.legEdit(1), QStringLiteral("15"));
        QVERIFY(dlg.saveLane());
        QCOMPARE(m_env->sqlInt("SELECT SwID01 FROM resultate WHERE \"SW-ID\" = 2"), 15);
    }

    void relaySheetByCode() {
        RelaySheetDialog dlg(*m_env->ctx);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Code 1.1 brings up the team whose legs were saved in the details test.
        typeInto(dlg.codeEdit(), QStringLiteral("1.1"));
        QTest::keyClick(dlg.codeEdit(), Qt::Key_Return);
        QVERIFY(dlg.hasRelay());
        QVERIFY(dlg.legEdit(1)->hasFocus());
        QCOMPARE(dlg.legEdit(4)->text(), QStringLiteral("14")); // the legs stored above
        QVERIFY(dlg.legEdit(4)->isEnabled());
        QVERIFY(!dlg.legEdit(5)->isEnabled());
        QCOMPARE(dlg.totalAgeLabel()->text(), QStringLiteral("92")); // 4 x 23
        typeInto(dlg.legEdit(4), QStringLiteral("16"));
        QVERIFY2(dlg.check().contains(QStringLiteral("4.")), qPrintable(dlg.check())); // a man: M307
        shoot(&dlg, "relay-sheet-en");
        {
            // Scoped so the answerer stops once the refused switch has been checked.
            BoxAnswerer answers(&dlg, QMessageBox::No);
            typeInto(dlg.codeEdit(), QStringLiteral("1.2"));
            QVERIFY(!dlg.showCode(dlg.codeEdit()->text())); // the wrong leg stays on screen
            QCOMPARE(answers.texts.size(), 1);
        }
        // The refused switch wrote nothing: leg 4 still holds 14 rather than 16.
        QCOMPARE(m_env->sqlInt("SELECT SwID04 FROM resultate WHERE \"SW-ID\" = 1"), 14);
        typeInto(dlg.legEdit(4), QStringLiteral("14"));
        // With the legs valid again the switch goes through, and 1.2 shows the lane-4 team saved
        // with 15 in leg 1.
        QVERIFY(dlg.showCode(QStringLiteral("1.2")));
        QCOMPARE(dlg.legEdit(1)->text(), QStringLiteral("15"));
        // An unknown code still returns true but empties the sheet and disables the legs.
        QVERIFY(dlg.showCode(QStringLiteral("9.9")));
        QVERIFY(!dlg.hasRelay());
        QVERIFY(!dlg.legEdit(1)->isEnabled());
        // Esc goes back to the code field first, then closes.
        dlg.legEdit(1)->setFocus();
        // The key goes to the dialog while a leg has focus; the dialog only moves focus to the
        // code field.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        QTest::keyClick(dlg.codeEdit(), Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
    }
};

WAVELO_GUI_TEST(ResultDetailsTest);
#include "ResultDetailsTest.moc"
