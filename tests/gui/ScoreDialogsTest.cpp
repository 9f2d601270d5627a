// The scores in the desktop program: the commands enabled, the dialogs of the club fees, medal
// table, points standings, combined events, team ranking and team form, and the combined-event
// editor's checks. With WAVELO_SHOTS_DIR set the dialogs are saved as pictures.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "core/values/Texts.h"
#include "gui/MainWindow.h"
#include "gui/ScoreDialogs.h"
#include "meet/Ranking.h"
#include "meet/Results.h"
#include "meet/Teams.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

using namespace wavelo;
using namespace wavelo::gui;

class ScoreDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;
    QString m_shots;

    // Shows the widget first so it has a real size, then waits 60 ms so it is painted before the
    // grab. A failed QVERIFY here returns only from this helper; Qt Test still records the failure
    // against the slot that called it.
    void shoot(QWidget* w, const char* name) {
        w->show();
        QTest::qWait(60);
        QPixmap p = w->grab();
        QVERIFY(!p.isNull());
        // Pictures are saved only when a shots directory was given, for example
        // "scores-01-club-fees" becomes "<dir>/scores-01-club-fees.png".
        if (!m_shots.isEmpty())
            QVERIFY(p.save(m_shots + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png")));
    }
    // Valid only after initTestCase has built m_env; every slot shares this one context, so data
    // written by one slot is seen by the slots that run after it.
    AppContext& ctx() { return *m_env->ctx; }

private Q_SLOTS:
    // Builds one German meet with two events and two swimmers, saves both swimmers' times in each
    // event and ranks them, so every score dialog below has results to work on.
    void initTestCase() {
        m_shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        // mkpath also creates any missing parent directories of the shots path.
        if (!m_shots.isEmpty())
            QDir().mkpath(m_shots);
        m_env = std::make_unique<test::GuiTestEnv>("de");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        QVERIFY(m_env->addEvent(1, 1)); // 50 m freestyle, men
        QVERIFY(m_env->addEvent(2, 2)); // 100 m freestyle, men
        QVERIFY(m_env->addSwimmer(1, "Fast", 0, "2000-01-01", "SCA"));
        QVERIFY(m_env->addSwimmer(2, "Slow", 0, "2000-01-01", "SCB"));
        // Each swimmer is entered in both events. The 4 and 5 here match the first field of the
        // lane results saved below, so swimmer 1 gets 25.00 and 55.00 and swimmer 2 gets 26.00 and
        // 56.00.
        for (int ev : {1, 2}) {
            QVERIFY(m_env->addEntry(1, ev, 1, 4));
            QVERIFY(m_env->addEntry(2, ev, 1, 5));
        }
        // One saveLanes call per event; the first key field is the event number.
        meet::Results results(*ctx().store);
        QVERIFY(results
                    .saveLanes({1, 99, 1, 0},
                               {{4, core::parseTime("25.00"), 0, 0, 0}, {5, core::parseTime("26.00"), 0, 0, 0}})
                    .ok());
        QVERIFY(results
                    .saveLanes({2, 99, 1, 0},
                               {{4, core::parseTime("55.00"), 0, 0, 0}, {5, core::parseTime("56.00"), 0, 0, 0}})
                    .ok());
        meet::Ranking ranking(*ctx().store);
        QVERIFY(ranking.heatsRanking("1-2").ok());
    }

    // With a meet open and ranked results present, each listed action must exist in the main
    // window and be enabled. The && keeps a missing action from being dereferenced, and QVERIFY2
    // names the failing command.
    void commandsEnabled() {
        MainWindow w(ctx());
        for (const char* command : {"ActStartgeld", "ActMedalList", "ActRgPointList", "ActMkRanglist", "ActMkEventEdit",
                                    "ActFsnVmKlassement", "ActFsnVmMeldForm", "ActFsnVmResultForm"}) {
            QAction* a = w.findChild<QAction*>(QString::fromLatin1(command));
            QVERIFY2(a && a->isEnabled(), command);
        }
    }

    void listDialogs() {
        ClubFeesDialog fees(ctx());
        QVERIFY(fees.findChild<QCheckBox*>(QStringLiteral("chkOnlyWithEntries"))->isChecked());
        shoot(&fees, "scores-01-club-fees");
        MedalListDialog medals(ctx());
        // The environment runs in German, so the first grouping text is the German one.
        QCOMPARE(medals.findChild<QComboBox*>(QStringLiteral("cbxGrouping"))->count(), 3);
        QCOMPARE(medals.findChild<QComboBox*>(QStringLiteral("cbxGrouping"))->itemText(0), QStringLiteral("Vereinen"));
        shoot(&medals, "scores-02-medals");
        PointsListDialog standings(ctx());
        QVERIFY(standings.hasDefinitions()); // the demo definitions written on first use
        shoot(&standings, "scores-03-standings");
        TeamRankingDialog teams(ctx());
        shoot(&teams, "scores-04-teams");
    }

    // The RecordingPrompter collects notices instead of showing them, so the refused save below
    // can be counted without a dialog blocking the run.
    void combinedDefinitionsAndList() {
        test::RecordingPrompter prompter(ctx());
        meet::CombinedDefinition d;
        d.name = "Sprint";
        CombinedEditDialog edit(ctx(), d);
        test::WidgetDriver e(&edit);
        e.child<QSpinBox>("edtRennen1")->setValue(1);
        e.child<QSpinBox>("edtRennen2")->setValue(2);
        e.child<QSpinBox>("edtZuschlagP")->setValue(10);
        e.child<QSpinBox>("edtZuschlagF")->setValue(5);
        shoot(&edit, "scores-05-combined-edit");
        QVERIFY(!edit.save()); // two kinds of surcharge
        // Exactly one notice is recorded for the refused save.
        QCOMPARE(prompter.notices.size(), std::size_t{1});
        // A disqualification that disqualifies overall turns the surcharges off and allows saving.
        e.child<QCheckBox>("chkDisq2FullDisq")->setChecked(true);
        QVERIFY(!e.child<QSpinBox>("edtZuschlagP")->isEnabled());
        // Checking rank-all disables the minimum-results field, and the saved definition then
        // carries minResults 99.
        e.child<QCheckBox>("chkRankAll")->setChecked(true);
        QVERIFY(!e.child<QSpinBox>("edtMinResults")->isEnabled());
        QVERIFY(edit.save());
        QCOMPARE(edit.definition().minResults, 99);

        // The browse list must hold exactly one definition, the one saved just above.
        CombinedBrowseDialog browse(ctx());
        QCOMPARE(browse.list()->count(), 1);
        shoot(&browse, "scores-06-combined-browse");

        CombinedListDialog list(ctx());
        // A new list dialog starts with "A" in the lowest-id field.
        QCOMPARE(list.findChild<QLineEdit*>(QStringLiteral("edtMinId"))->text(), QStringLiteral("A"));
        // Without detail columns: no single ranks, only complete members.
        QVERIFY(!list.singleRankBox()->isEnabled());
        QVERIFY(list.onlyRatedBox()->isChecked() && !list.onlyRatedBox()->isEnabled());
        list.detailBox()->setChecked(true);
        QVERIFY(list.singleRankBox()->isEnabled() && list.onlyRatedBox()->isEnabled());
        // Turning details off must also clear single ranks, not only disable the box, so no hidden
        // choice survives.
        list.singleRankBox()->setChecked(true);
        list.detailBox()->setChecked(false);
        QVERIFY(!list.singleRankBox()->isChecked());
        shoot(&list, "scores-07-combined-list");
    }

    // Last: the competition type replaces the events the other cases use.
    void teamFormChoosesTeams() {
        // The teams refer to clubs by abbreviation, so SCA and SCB are added to the master data
        // first.
        QVERIFY(
            ctx().store->base().dbStamm()->exec("INSERT INTO klub (KlubAbk, Name30, Name60) VALUES "
                                                "('SCA', 'SC Aare', 'SC Aare Bern'), ('SCB', 'SC Biel', 'SC Biel')"));
        meet::Teams teams(*ctx().store);
        QVERIFY(teams.setCompetitionType(3).ok());
        meet::Team a;
        a.club = "SCA";
        // The slots are value-initialized; only the first slot gets swimmer 1.
        meet::TeamSlots slots{};
        slots[0].member = 1;
        // The result is kept because the saved team is passed back to the dialog later; on failure
        // its error text is printed.
        auto first = teams.saveEntries(a, slots);
        QVERIFY2(first.ok(), first.ok() ? "" : first.error().text().c_str());
        meet::Team b;
        b.club = "SCB";
        // Team B is saved with no members; it still counts as a team below.
        QVERIFY(teams.saveEntries(b, {}).ok());

        TeamFormDialog dlg(ctx(), true);
        // Every team prints: the choice is off and its hint says so.
        QVERIFY(!dlg.choiceButton()->isEnabled());
        // Both saved teams are counted while no choice is made.
        QCOMPARE(dlg.countLabel()->text(), QString::fromStdString(core::textFmt("M240", 2)));
        QCOMPARE(dlg.choiceButton()->toolTip(), QString::fromStdString(core::text("M239")));
        QCOMPARE(dlg.findChild<QComboBox*>(QStringLiteral("CBTeamType"))->count(), 3); // leagues A, B, C
        shoot(&dlg, "scores-08-team-form");
        // Choosing only team A enables the choice button and drops the count to 1. The tooltip
        // then lists the chosen team with ",  " as its separator, on one line.
        dlg.setChosenTeams({*first});
        QVERIFY(dlg.choiceButton()->isEnabled());
        QCOMPARE(dlg.countLabel()->text(), QString::fromStdString(core::textFmt("M240", 1)));
        QVERIFY2(dlg.choiceButton()->toolTip().contains(QStringLiteral(",  ")),
                 qPrintable(dlg.choiceButton()->toolTip()));
        QVERIFY(!dlg.choiceButton()->toolTip().contains(QLatin1Char('\n'))); // one team, one line
    }
};

// Registers this class as the test program's entry point.
WAVELO_GUI_TEST(ScoreDialogsTest);
#include "ScoreDialogsTest.moc"
