// The club-team editor and browser as a user works them: members typed by number with entry
// times, the check's answer, a refused team keeping nothing, the browser listing the team, and the
// competition type command with its questions. With WAVELO_SHOTS_DIR set the pictures are kept.

#include "gui/TeamDialogs.h"
#include "GuiTestMain.h"
#include "GuiTestUtil.h"
#include "core/values/Texts.h"
#include "gui/MainWindow.h"
#include "meet/Teams.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace wavelo;
using namespace wavelo::gui;
using wavelo::gui::test::GuiTestEnv;
using wavelo::gui::test::RecordingPrompter;

class TeamDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<GuiTestEnv> m_env;
    // Picture folder read from WAVELO_SHOTS_DIR. When it is empty, windows are still grabbed but
    // no picture is saved.
    QString m_shots;

    // Waits 40 ms so the window paints, then checks on every run that the grab is not null. It
    // saves only when a folder is set.
    void shoot(QWidget* w, const QString& name) {
        QTest::qWait(40);
        QPixmap p = w->grab();
        QVERIFY(!p.isNull());
        if (!m_shots.isEmpty())
            QVERIFY(p.save(m_shots + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
    // Types as a user would: focus, clear, key clicks, then Tab to leave the field. Anything the
    // dialog does when editing ends therefore runs before the next step.
    static void typeInto(QLineEdit* w, const QString& text) {
        w->setFocus();
        w->clear();
        QTest::keyClicks(w, text);
        QTest::keyClick(w, Qt::Key_Tab);
    }

private Q_SLOTS:
    void initTestCase() {
        m_shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (!m_shots.isEmpty())
            QDir().mkpath(m_shots);
        m_env = std::make_unique<GuiTestEnv>("en");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        // Club SCA is inserted straight into the master base, so the editor can find it by its
        // code.
        QVERIFY(m_env->ctx->store->base().dbStamm()->exec(
            "INSERT INTO klub (KlubAbk, Name30, Name60) VALUES ('SCA', 'SC Aare', 'SC Aare Bern')"));
        QVERIFY(m_env->addEvent(5, 2, 0));
        QVERIFY(m_env->addSwimmer(11, "Alpha", 0, "2000-01-01"));
        QVERIFY(m_env->addSwimmer(12, "Beta", 0, "2001-01-01"));
        // Swimmer 11's entry in event 5 is what makes changeCompetitionType ask M328 later.
        QVERIFY(m_env->addEntry(11, 5));
    }

    // The Swiss menu's team entries and team results commands open the team browser in their mode.
    void teamCommandsOpenTheBrowserInTheirMode() {
        MainWindow w(*m_env->ctx);
        for (const auto& [command, mode] : {std::pair{"ActFsnVmMeldEdit", 0}, std::pair{"ActFsnVmResult", 1}}) {
            QVERIFY2(w.action(command)->isEnabled(), command);
            int shown = -1;
            // Handles the next TeamBrowserDialog opened modally: it reads the mode box and rejects
            // the dialog, so runCommand can return.
            test::onModal<TeamBrowserDialog>(this, [&shown](TeamBrowserDialog* d) {
                shown = d->findChild<QComboBox*>(QStringLiteral("cbxMode"))->currentIndex();
                d->reject();
            });
            QVERIFY(w.runCommand(command));
            QCOMPARE(shown, mode);
        }
    }

    void competitionTypeAsks() {
        RecordingPrompter ask(*m_env->ctx);
        ask.answer(core::Answer::No); // M328: the meet has entries
        // Answering No to the first question stops everything, and the competition type stays 0.
        QVERIFY(!changeCompetitionType(*m_env->ctx, 3));
        QCOMPARE(meet::Teams(*m_env->ctx->store).competitionType(), 0);
        ask.answer(core::Answer::Yes);
        ask.answer(core::Answer::Yes); // M227: the events are replaced
        // With both answers Yes, type 3 replaces the events with 56 new ones and drops every
        // entry, including swimmer 11's in event 5.
        QVERIFY(changeCompetitionType(*m_env->ctx, 3));
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM rennen"), 56);
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM meldung"), 0);
    }

    void editorEntersMembers() {
        meet::Team team;
        // Team number 0 makes the editor create a new team.
        team.teamNr = 0;
        TeamEditDialog dlg(*m_env->ctx, team, false);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The lowercase "sca" still finds club SCA, and the browser later lists the team under the
        // club's long name.
        typeInto(dlg.clubEdit(), QStringLiteral("sca"));
        auto* tabs = dlg.findChild<QTabWidget*>();
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 3);
        tabs->setCurrentIndex(1);
        typeInto(dlg.memberEdit(1), QStringLiteral("11"));
        typeInto(dlg.timeEdit(1), QStringLiteral("2:10.00"));
        // Member 2 gets no time, yet still counts among the three team entries checked after
        // saving.
        typeInto(dlg.memberEdit(2), QStringLiteral("12"));
        QVERIFY(dlg.runCheck());
        QCOMPARE(dlg.messageLabel()->text(), QString::fromStdString(core::text("M235")));
        shoot(&dlg, QStringLiteral("team-editor-en"));
        tabs->setCurrentIndex(2);
        typeInto(dlg.memberEdit(27), QStringLiteral("12"));
        typeInto(dlg.timeEdit(27), QStringLiteral("16:00.00")); // the long-distance slot
        QVERIFY(dlg.save());
        QVERIFY(dlg.savedId() > 0);
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM meldung WHERE IstVM = 1"), 3);
        // 16:00.00 is 960 s, stored as 9600000. The three entries come from slots 1, 2 and 27.
        QCOMPARE(m_env->sqlInt("SELECT RiZeit FROM meldung WHERE Nummer = 27"), 9600000);
    }

    void refusedTeamKeepsNothing() {
        meet::Team team;
        team.teamNr = 0;
        TeamEditDialog dlg(*m_env->ctx, team, false);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        typeInto(dlg.clubEdit(), QStringLiteral("SCA"));
        typeInto(dlg.memberEdit(3), QStringLiteral("11"));
        typeInto(dlg.memberEdit(18), QStringLiteral("11")); // the same discipline twice
        QVERIFY(!dlg.save());
        QVERIFY2(dlg.messageLabel()->text().contains(QStringLiteral("Alpha")), qPrintable(dlg.messageLabel()->text()));
        typeInto(dlg.memberEdit(18), QString());
        typeInto(dlg.timeEdit(3), QStringLiteral("12:00.00")); // ten minutes outside the long slot
        QVERIFY(!dlg.save());
        QVERIFY2(dlg.messageLabel()->text().contains(QStringLiteral("slot 3")), qPrintable(dlg.messageLabel()->text()));
        // The counts are unchanged from the previous test: one team with its three entries.
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM vmteam"), 1);
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM meldung WHERE IstVM = 1"), 3);
    }

    void browserListsTeamsAndCleansUp() {
        TeamBrowserDialog dlg(*m_env->ctx, false);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.table()->rowCount(), 1);
        // The row shows the club's Name60 followed by the team number 1.
        QCOMPARE(dlg.table()->item(0, 1)->text(), QStringLiteral("SC Aare Bern 1"));
        shoot(&dlg, QStringLiteral("team-browser-en"));
        RecordingPrompter ask(*m_env->ctx);
        ask.answer(core::Answer::Yes); // M231
        // After Yes, deleteTeam removes the row. The team's entries remain until the browser
        // closes, as the count after accept() shows.
        dlg.deleteTeam();
        QCOMPARE(dlg.table()->rowCount(), 0);
        dlg.accept(); // the clean-up runs as the browser closes
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM meldung WHERE IstVM = 1"), 0);
    }
};

WAVELO_GUI_TEST(TeamDialogsTest);
#include "TeamDialogsTest.moc"
