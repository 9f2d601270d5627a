// The entries page driven by keyboard as a user would: swimmer number, Enter, event, Enter, time,
// Enter; the refusals and questions of the entry checks; the start-list commands (seeding, the
// start-list preview). With WAVELO_SHOTS_DIR set the page is saved as pictures in German and English.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "app/TLanguage.h"
#include "core/settings/TVelIniFile.h"
#include "core/values/SwimTime.h"
#include "gui/EntryPage.h"
#include "gui/MainWindow.h"
#include "gui/PrintPreview.h"
#include "gui/ScheduleDialog.h"
#include "gui/SeedDialog.h"
#include "gui/StartListDialog.h"
#include "meet/SyntheticMeet.h"
#include "store/lifecycle/MeetStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>

using namespace wavelo;
using namespace wavelo::gui;
using wavelo::gui::test::BoxAnswerer;
using wavelo::gui::test::GuiTestEnv;

namespace {
QString lt(const char* id) { return QString::fromStdString(app::tr(id)); }
} // namespace

class EntryPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<GuiTestEnv> m_env;
    std::unique_ptr<MainWindow> m_w;

    EntryPage* page() { return m_w->entryPage(); }
    std::int64_t sqlInt(const std::string& sql) { return m_env->sqlInt(sql); }

    // Types into whatever has the focus, as the keyboard would.
    void type(const QString& text, bool enter = true) {
        QTRY_VERIFY(QApplication::focusWidget()); // a message box may just have given the focus back
        QWidget* f = QApplication::focusWidget();
        QTest::keyClicks(f, text);
        if (enter)
            QTest::keyClick(f, Qt::Key_Return);
    }
    // A closed message box leaves the offscreen platform without an active window; a desktop gives
    // the activation back to the main window, which restores the focus of its field.
    void reactivate() {
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    }
    void chooseSwimmer(int number) {
        if (QApplication::activeWindow() != m_w.get())
            reactivate();
        page()->swimmerField()->setFocus();
        page()->swimmerField()->clear();
        QTest::keyClicks(page()->swimmerField(), QString::number(number));
        QTest::keyClick(page()->swimmerField(), Qt::Key_Return);
        QCOMPARE(page()->currentSwimmer(), std::int64_t(number));
    }
    // Enter in the swimmer field leaves a new entry waiting; an existing entry is edited by
    // choosing it, as a click in the list does.
    void chooseEntry(int row = 0) {
        page()->entryView()->setCurrentIndex(page()->entryView()->model()->index(row, 0));
        QVERIFY(!page()->typingNewEntry());
    }

private Q_SLOTS:
    void initTestCase() {
        m_env = std::make_unique<GuiTestEnv>("de");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        store::MainData d = m_env->ctx->store->mainData();
        QVERIFY(d.set("edtBez", "Herbstmeeting").ok() && d.set("edtBahnVon", "1").ok() &&
                d.set("edtBahnBis", "6").ok());
        QVERIFY(m_env->ctx->store->saveMainData(d).ok());
        QVERIFY(m_env->addEvent(5, 2, 0));              // 100 free men
        QVERIFY(m_env->addEvent(6, 13, 1, {{0, 10}}));  // 100 breast women up to 10
        QVERIFY(m_env->addEvent(7, 13, 2, {{11, 14}})); // 100 breast mixed 11-14
        QVERIFY(m_env->addEvent(8, 13, 1, {{11, 12}})); // 100 breast women 11-12
        QVERIFY(m_env->addEvent(9, 21, 0));             // 4 x 50 free relay
        QVERIFY(m_env->addSwimmer(1, "Muster", 0, "2000-03-01"));
        QVERIFY(m_env->addSwimmer(2, "Meier", 1, "2012-05-05")); // 12 on the age date
        QVERIFY(m_env->addSwimmer(3, "SC Aare", 0, "2000-01-01", "SCA", true));
        QVERIFY(m_env->addSwimmer(4, "Keller", 1, "2014-01-01")); // 10
        for (int i = 10; i < 22; ++i)
            QVERIFY(m_env->addSwimmer(i, "Schwimmer" + std::to_string(i), 0, "2001-01-01", i % 2 ? "SCB" : "SCA"));
        m_w = std::make_unique<MainWindow>(*m_env->ctx);
        m_w->resize(1200, 860);
        m_w->updateCommandStates();
        m_w->show();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QVERIFY(m_w->runCommand("ActViewEntry"));
        QCOMPARE(m_w->currentPage(), static_cast<Page*>(page()));
    }

    void cleanupTestCase() {
        m_w.reset();
        m_env.reset();
    }

    void listsTheSwimmersWithFilterAndSortKeptPerMeet() {
        QCOMPARE(page()->swimmerView()->model()->rowCount(), 16);
        QCOMPARE(page()->headingLabel()->text(), lt("M158") + QStringLiteral(": 16"));
        page()->filterBox()->setCurrentIndex(2);
        Q_EMIT page()->filterBox()->activated(2);
        QCOMPARE(page()->swimmerView()->model()->rowCount(), 1);
        QCOMPARE(page()->headingLabel()->text(), lt("S19") + QStringLiteral(": 1"));
        page()->sortBox()->setCurrentIndex(3);
        Q_EMIT page()->sortBox()->activated(3);
        core::TVelIniFile* ini = m_env->ctx->store->meetingIni();
        QCOMPARE(ini->readInteger("Grunddaten", "RgrSwFilter", -1), 2);
        QCOMPARE(ini->readInteger("Grunddaten", "RgrSwSort", -1), 3);
        // Typing a swimmer the filter hides shows everybody again.
        chooseSwimmer(2);
        QCOMPARE(page()->filterBox()->currentIndex(), 0);
        QCOMPARE(page()->swimmerView()->model()->data(page()->swimmerView()->model()->index(0, 0)).toString(),
                 QStringLiteral("1")); // by number
    }

    void aLicenceInTheSwimmerField() {
        QVERIFY(m_env->exec("UPDATE schwimmer SET LizNum = '4711' WHERE \"SW-ID\" = 13"));
        page()->refreshPage();
        page()->swimmerField()->setFocus();
        page()->swimmerField()->clear();
        QTest::keyClicks(page()->swimmerField(), QStringLiteral(".4711"));
        QTest::keyClick(page()->swimmerField(), Qt::Key_Return);
        QCOMPARE(page()->currentSwimmer(), std::int64_t(13));
        BoxAnswerer ok(this);
        page()->swimmerField()->setFocus();
        page()->swimmerField()->setText(QStringLiteral(".999"));
        QTest::keyClick(page()->swimmerField(), Qt::Key_Return);
        QCOMPARE(ok.texts, QStringList{lt("M161")});
        QCOMPARE(page()->currentSwimmer(), std::int64_t(13));
    }

    // A name finds the swimmer; Enter again on the same name goes to the next one it fits; a name
    // nobody has is said so and changes nothing.
    void aNameInTheSwimmerField() {
        const auto typeName = [&](const QString& text) {
            page()->swimmerField()->setFocus();
            page()->swimmerField()->setText(text);
            QTest::keyClick(page()->swimmerField(), Qt::Key_Return);
        };
        typeName(QStringLiteral("meier"));
        QCOMPARE(page()->currentSwimmer(), std::int64_t(2));
        typeName(QStringLiteral("Schwimmer1"));
        const std::int64_t first = page()->currentSwimmer();
        QVERIFY(first >= 10 && first < 22);
        QVERIFY(m_w->statusBar()->currentMessage().contains(QStringLiteral("Schwimmer1")));
        typeName(QStringLiteral("Schwimmer1"));
        QVERIFY(page()->currentSwimmer() != first);
        QVERIFY(page()->currentSwimmer() >= 10 && page()->currentSwimmer() < 22);
        BoxAnswerer ok(this);
        const std::int64_t before = page()->currentSwimmer();
        typeName(QStringLiteral("Arnold"));
        QCOMPARE(ok.texts, QStringList{lt("M390").replace(QStringLiteral("%s"), QStringLiteral("Arnold"))});
        QCOMPARE(page()->currentSwimmer(), before);
    }

    // Ctrl+3 (or the View menu) puts the cursor into the swimmer field, also when the page is
    // shown already.
    void choosingThePageFocusesTheSwimmerField() {
        reactivate();
        QVERIFY(m_w->runCommand("ActViewMainData"));
        QVERIFY(m_w->runCommand("ActViewEntry"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page()->swimmerField()));
        page()->entryView()->setFocus();
        QVERIFY(m_w->runCommand("ActViewEntry"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page()->swimmerField()));
    }

    void entersTwoEventsByKeyboardOnly() {
        chooseSwimmer(2); // no entries yet: a new entry waits in the event field
        QVERIFY(page()->typingNewEntry());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page()->eventField()));
        type(QStringLiteral("7"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page()->timeField()));
        type(QStringLiteral("1:20.50"));
        QVERIFY(page()->typingNewEntry()); // the last entry was left: the next one is new
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page()->eventField()));
        type(QStringLiteral("8"));
        type(QStringLiteral("1:19.05"));
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE \"SW-ID\" = 2"), 2);
        QCOMPARE(sqlInt("SELECT RiZeit FROM meldung WHERE \"SW-ID\" = 2 AND Nummer = 7"), core::makeTime(1, 20, 5, 0));
        QCOMPARE(sqlInt("SELECT RiZeit FROM meldung WHERE \"SW-ID\" = 2 AND Nummer = 8"), core::makeTime(1, 19, 0, 5));
        QCOMPARE(page()->entryView()->model()->rowCount(), 2);
        QCOMPARE(page()->countLabel()->text(), QStringLiteral("2 ") + lt("M44"));
        // Enter on an empty new entry drops it; nothing is stored.
        QTest::keyClick(page()->eventField(), Qt::Key_Return);
        QVERIFY(!page()->typingNewEntry());
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung"), 2);
    }

    void theSameEventTwiceIsRefusedInTheField() {
        chooseSwimmer(2);
        page()->newEntry();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page()->eventField()));
        type(QStringLiteral("7"));
        QCOMPARE(page()->eventField()->text(), QStringLiteral("7: ") + lt("M112"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page()->eventField()));
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE \"SW-ID\" = 2"), 2);
        // The page is not left while the field is refused; Esc drops the new entry.
        QVERIFY(!m_w->runCommand("ActViewMainData"));
        QTest::keyClick(page()->eventField(), Qt::Key_Escape);
        QVERIFY(!page()->typingNewEntry());
        QVERIFY(m_w->runCommand("ActViewMainData"));
        QVERIFY(m_w->runCommand("ActViewEntry"));
    }

    void refusalsOfTheChecksAndTimes_data() {
        QTest::addColumn<int>("swimmer");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("textId");
        QTest::newRow("relay team in an individual event") << 3 << "5"
                                                           << "M114";
        QTest::newRow("swimmer in a relay event") << 1 << "9"
                                                  << "M114";
        QTest::newRow("no such event") << 1 << "44"
                                       << "M113";
        QTest::newRow("no event text") << 1 << "100 XY"
                                       << "M113";
    }
    void refusalsOfTheChecksAndTimes() {
        QFETCH(int, swimmer);
        QFETCH(QString, event);
        QFETCH(QString, textId);
        chooseSwimmer(swimmer);
        page()->newEntry();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page()->eventField()));
        type(event);
        QCOMPARE(page()->eventField()->text(), event + QStringLiteral(": ") + lt(textId.toLatin1().constData()));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page()->eventField()));
        QTest::keyClick(page()->eventField(), Qt::Key_Escape);
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE \"SW-ID\" = " + std::to_string(swimmer)), 0);
    }

    void aManInAWomensEventIsAskedAndEnteredOutOfCompetition() {
        chooseSwimmer(1);
        {
            BoxAnswerer no(this, QMessageBox::No);
            page()->newEntry();
            type(QStringLiteral("6"));
            QCOMPARE(no.texts.size(), 1);
            QVERIFY(no.texts[0].contains(lt("M162")));
            reactivate();
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page()->eventField()));
            QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE \"SW-ID\" = 1"), 0);
        }
        BoxAnswerer yes(this);
        QTest::keyClick(page()->eventField(), Qt::Key_Return); // the same text again
        QCOMPARE(yes.texts.size(), 1);
        QCOMPARE(sqlInt("SELECT SortCode FROM meldung WHERE \"SW-ID\" = 1 AND Nummer = 6"), 1);
        reactivate();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page()->timeField()));
        // Ten minutes are refused for a 100 m event, the time field keeps the cursor.
        type(QStringLiteral("10:01.00"));
        QCOMPARE(page()->timeField()->text(), QStringLiteral("10:01.00: ") + lt("M381"));
        QCOMPARE(sqlInt("SELECT RiZeit FROM meldung WHERE \"SW-ID\" = 1"), core::kMaxTime);
        QTest::keyClick(page()->timeField(), Qt::Key_Escape);
        QVERIFY(page()->timeField()->text().isEmpty()); // 59:59.99 shows empty
    }

    void distanceAndStrokePickTheEventThatFits() {
        BoxAnswerer yes(this);
        chooseSwimmer(4); // a girl of 10
        page()->newEntry();
        type(QStringLiteral("100 br"));
        QCOMPARE(sqlInt("SELECT Nummer FROM meldung WHERE \"SW-ID\" = 4"), 6);
        QVERIFY(page()->eventField()->text().startsWith(lt("S18") + QStringLiteral("100 br  ")));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page()->timeField()));
        QTest::keyClick(page()->timeField(), Qt::Key_Escape);
        // Changing the event of an existing entry goes through the same checks.
        page()->eventField()->setFocus();
        page()->eventField()->selectAll();
        type(QStringLiteral("7"), false);
        page()->timeField()->setFocus(); // leaving the field commits it
        QCOMPARE(sqlInt("SELECT Nummer FROM meldung WHERE \"SW-ID\" = 4"), 7);
        QCOMPARE(sqlInt("SELECT SortCode FROM meldung WHERE \"SW-ID\" = 4"), 1); // 10 is below 11: asked, answered yes
    }

    // The entry a swimmer already has is never replaced by typing on: the swimmer's Enter and the
    // Enter after an entry time both leave a new entry waiting; changing a seeded entry's event is
    // a question that names the heat, lane and result it loses and is declined by default.
    void typingOnNeverReplacesAnExistingEntry() {
        QVERIFY(m_env->addEvent(12, 2, 0));  // 100 free men
        QVERIFY(m_env->addEvent(13, 13, 0)); // 100 breast men
        QVERIFY(m_env->addEvent(14, 2, 0));  // 100 free men, again
        QVERIFY(m_env->addEntry(11, 12, 5, 3, core::makeTime(1, 5, 0, 0)));
        const auto seeded = [this] {
            return sqlInt("SELECT Lauf * 10 + Bahn FROM meldung WHERE \"SW-ID\" = 11 AND Nummer = 12");
        };
        test::RecordingPrompter asked(*m_env->ctx);
        chooseSwimmer(11);
        QVERIFY(page()->typingNewEntry());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page()->eventField()));
        QVERIFY(page()->eventField()->text().isEmpty());
        type(QStringLiteral("100 br"));
        type(QStringLiteral("1:15.30"));
        QVERIFY(page()->typingNewEntry()); // after an entry time: a new entry, not the next one
        QCOMPARE(seeded(), 53);
        QCOMPARE(sqlInt("SELECT RiZeit FROM meldung WHERE \"SW-ID\" = 11 AND Nummer = 13"),
                 core::makeTime(1, 15, 3, 0));
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE \"SW-ID\" = 11"), 2);
        QTest::keyClick(page()->eventField(), Qt::Key_Escape);

        // Choosing the seeded entry and typing another event asks first; No keeps it as it is.
        const auto changeSeededTo = [this](const char* event) {
            for (int r = 0; r < page()->entryView()->model()->rowCount(); ++r)
                if (page()->entryView()->model()->index(r, 0).data().toInt() == 12)
                    page()->entryView()->setCurrentIndex(page()->entryView()->model()->index(r, 0));
            QVERIFY(!page()->typingNewEntry());
            page()->eventField()->setFocus();
            page()->eventField()->selectAll();
            type(QString::fromLatin1(event));
        };
        asked.answer(core::Answer::No);
        changeSeededTo("14");
        QCOMPARE(asked.questions.size(), std::size_t(1));
        const QString question = QString::fromStdString(asked.questions[0]);
        QVERIFY2(question.contains(QStringLiteral("12")) && question.contains(QStringLiteral("14")) &&
                     question.contains(QString::fromStdString(wavelo::fmt(app::tr("M384", 1), 5, 3))),
                 qPrintable(question));
        QCOMPARE(seeded(), 53);
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE \"SW-ID\" = 11 AND Nummer = 14"), 0);
        asked.answer(core::Answer::Yes);
        changeSeededTo("14");
        QCOMPARE(sqlInt("SELECT Lauf FROM meldung WHERE \"SW-ID\" = 11 AND Nummer = 14"), -1);
        QVERIFY(asked.answeredAll());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }

    void statusMenuForfeitAndDeletes() {
        chooseSwimmer(2);
        chooseEntry();
        BoxAnswerer yes(this);
        page()->setStatusOfEntry(2);
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE \"SW-ID\" = 2 AND SortCode = 2"), 1);
        m_env->exec("UPDATE meldung SET Zeit = 812000 WHERE \"SW-ID\" = 2");
        page()->forfeitAllEntries();
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE \"SW-ID\" = 2 AND SortCode = 3 AND Zeit = 0"), 2);
        page()->refreshPage();
        chooseEntry();
        page()->deleteEntry();
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE \"SW-ID\" = 2"), 1);
        m_env->exec("UPDATE meldung SET IstVM = 1 WHERE \"SW-ID\" = 2");
        page()->refreshPage();
        yes.texts.clear();
        page()->deleteAllEntries();
        QVERIFY(yes.texts.join(QLatin1Char('\n')).contains(lt("M338")));
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE \"SW-ID\" = 2"), 1);
    }

    void heatAndLaneByHand() {
        chooseSwimmer(1);
        chooseEntry();
        QVERIFY(page()->editHeatLane());
        QVERIFY(page()->heatField()->isEnabled());
        page()->heatField()->setText(QStringLiteral("2"));
        page()->laneField()->setText(QStringLiteral("9")); // beyond the last lane: clamped to 6
        page()->laneField()->setFocus();
        QTest::keyClick(page()->laneField(), Qt::Key_Return);
        QCOMPARE(sqlInt("SELECT Lauf * 10 + Bahn FROM meldung WHERE \"SW-ID\" = 1 AND Nummer = 6"), 26);
        QVERIFY(!page()->heatField()->isEnabled());
    }

    void theTimesToggleEditsTheHeatsResult() {
        chooseSwimmer(1);
        chooseEntry();
        page()->button("entBtnTimes")->click();
        QCOMPARE(page()->entryView()->model()->headerData(4, Qt::Horizontal).toString(), lt("M247"));
        page()->timeField()->setFocus();
        type(QStringLiteral("1:11.11"));
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE \"SW-ID\" = 1"), core::makeTime(1, 11, 1, 1));
        QCOMPARE(sqlInt("SELECT RiZeit FROM meldung WHERE \"SW-ID\" = 1"), core::kMaxTime);
        page()->button("entBtnTimes")->click();
        QCOMPARE(page()->entryView()->model()->headerData(4, Qt::Horizontal).toString(), lt("S53"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // the new entry Enter opened
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 0 WHERE \"SW-ID\" = 1"));
    }

    void commandsFollowTheLocks_data() {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<QStringList>("enabled");
        const QStringList all{"entBtnNew", "entBtnDel", "entBtnDelAll", "entBtnForfeitAll", "entBtnCode"};
        QTest::newRow("none") << "" << all;
        QTest::newRow("entries") << "chkLockMeld" << QStringList{"entBtnForfeitAll", "entBtnCode"};
        QTest::newRow("start lists") << "chkLockStartlist" << QStringList{"entBtnCode"};
        QTest::newRow("preliminaries") << "chkLockVorlauf" << QStringList{};
    }
    void commandsFollowTheLocks() {
        QFETCH(QString, lock);
        QFETCH(QStringList, enabled);
        store::MainData d = m_env->ctx->store->mainData();
        if (!lock.isEmpty())
            QVERIFY(d.set(lock.toStdString(), "1").ok());
        QVERIFY(m_env->ctx->store->saveMainData(d).ok());
        chooseSwimmer(1); // one entry
        page()->refreshPage();
        chooseEntry();
        for (const char* name : {"entBtnNew", "entBtnDel", "entBtnDelAll", "entBtnForfeitAll", "entBtnCode"}) {
            auto* w = page()->findChild<QWidget*>(QLatin1String(name));
            QVERIFY(w);
            QCOMPARE(w->isEnabled(), enabled.contains(QLatin1String(name)));
        }
        // Heat and lane by hand follow the start-list lock only (the preliminaries lock implies it).
        QCOMPARE(page()->editHeatLane(), lock.isEmpty() || lock == QLatin1String("chkLockMeld"));
        QTest::keyClick(page()->heatField(), Qt::Key_Escape);
        for (const char* key : {"chkLockVorlauf", "chkLockStartlist", "chkLockMeld"})
            QVERIFY(d.set(key, "0").ok());
        QVERIFY(m_env->ctx->store->saveMainData(d).ok());
    }

    void seedingThroughTheDialogGivesHeatsAndLanes() {
        for (int i = 10; i < 22; ++i)
            QVERIFY(m_env->addEntry(i, 5, -1, 0, core::makeTime(1, i, 0, 0)));
        SeedDialog dlg(*m_env->ctx, m_w.get());
        dlg.setSelectionText(QStringLiteral("5"));
        QCOMPARE(dlg.modeBox()->count(), 5); // the gender-numbered mode is for other meet types
        QVERIFY(dlg.start());
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE Nummer = 5 AND Lauf > 0 AND Bahn BETWEEN 1 AND 6"), 12);
        QCOMPARE(sqlInt("SELECT max(Lauf) FROM meldung WHERE Nummer = 5"), 2);
        // The fastest swimmer in the last heat, lane 3 of six by the rules.
        QCOMPARE(sqlInt("SELECT Lauf * 10 + Bahn FROM meldung WHERE Nummer = 5 AND \"SW-ID\" = 10"), 23);
        QVERIFY(dlg.removeLanes());
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE Nummer = 5 AND Lauf = -1 AND Bahn = 0"), 12);
        QVERIFY(dlg.start());
        // The options are kept per meet.
        dlg.heatOrderBox()->setCurrentIndex(1);
        QVERIFY(dlg.start());
        SeedDialog again(*m_env->ctx, m_w.get());
        QCOMPARE(again.heatOrderBox()->currentIndex(), 1);
    }

    void startListPreviewOpensWithPages() {
        StartListDialog dlg(*m_env->ctx, m_w.get());
        dlg.eventsField()->setText(QStringLiteral("5"));
        core::TVelMemIniFile settings;
        PrintPreview preview(dlg.prepareReport(), &settings);
        preview.show();
        QTRY_VERIFY(preview.pageCount() > 0);
        QVERIFY(preview.lastError().empty());
        // An event list that names no event is an error, not an empty list.
        dlg.eventsField()->setText(QStringLiteral("77"));
        PrintPreview none(dlg.prepareReport(), &settings);
        none.show();
        QTRY_VERIFY(!none.lastError().empty());

        // The last selection comes back marked: what is typed replaces it.
        dlg.eventsField()->setText(QStringLiteral("1-60"));
        dlg.saveOptions();
        StartListDialog again(*m_env->ctx, m_w.get());
        QCOMPARE(again.eventsField()->text(), QStringLiteral("1-60"));
        QCOMPARE(again.eventsField()->selectedText(), QStringLiteral("1-60"));
    }

    void scheduleDialogComputesThePeriods() {
        ScheduleDialog dlg(*m_env->ctx, m_w.get());
        QVERIFY(dlg.pauseBox()->value() == 30);
        QVERIFY(!dlg.roundBox()->isEnabled());
        dlg.setStartBox()->setChecked(true);
        QVERIFY(dlg.roundBox()->isEnabled());
        dlg.periodsField()->setText(QStringLiteral("1"));
        QCOMPARE(dlg.options().periods, std::string("1"));
        QVERIFY(dlg.options().setEventStart);
    }

    // Pictures of the page for looking at it (WAVELO_SHOTS_DIR), in German and in English.
    void grabThePage() {
        const QString dir = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        chooseSwimmer(1);
        page()->refreshPage();
        for (const char* lang : {"de", "us"}) {
            app::Lang().loadLanguage(app::languageIndex(lang), true);
            QTest::qWait(60);
            const QPixmap p = m_w->grab();
            QVERIFY(!p.isNull());
            if (!dir.isEmpty()) {
                QDir().mkpath(dir);
                QVERIFY(p.save(dir + QStringLiteral("/entries-%1.png").arg(QLatin1String(lang))));
                SeedDialog seed(*m_env->ctx, m_w.get());
                seed.show();
                QTest::qWait(30);
                QVERIFY(seed.grab().save(dir + QStringLiteral("/seed-%1.png").arg(QLatin1String(lang))));
                StartListDialog list(*m_env->ctx, m_w.get());
                list.show();
                QTest::qWait(30);
                QVERIFY(list.grab().save(dir + QStringLiteral("/startlist-%1.png").arg(QLatin1String(lang))));
                ScheduleDialog schedule(*m_env->ctx, m_w.get());
                schedule.show();
                QTest::qWait(30);
                QVERIFY(schedule.grab().save(dir + QStringLiteral("/schedule-%1.png").arg(QLatin1String(lang))));
            }
        }
        app::Lang().loadLanguage(app::languageIndex("de"), true);
    }

    // A swimmer another program adds (a script, a second desk's import) shows up by itself.
    void aSwimmerAddedByAnotherProgramAppears() {
        QVERIFY(m_w->runCommand("ActViewMainData"));
        QVERIFY(m_w->runCommand("ActViewEntry"));
        page()->filterBox()->setCurrentIndex(0);
        Q_EMIT page()->filterBox()->activated(0);
        const int before = page()->swimmerView()->model()->rowCount();
        auto& mine = *m_env->ctx->store;
        core::TVelIniFile otherSettings(m_env->path("other.ini").toStdString());
        store::MeetStore other(mine.dataDir(), &otherSettings);
        QVERIFY(other.startUp(mine.definitionsDir()).ok());
        QVERIFY(other.openMeet(mine.openMeetNumber()).ok());
        QVERIFY(
            other.meet()
                .dbMeeting()
                ->exec("INSERT INTO schwimmer (\"SW-ID\", Name, Vorname, Geschlecht, Birthdate, KlubAbk, IstStaffel) "
                       "VALUES (99, 'Zuletzt', 'Anna', 1, '2010-01-01', 'SCA', 0)")
                .ok());
        QTRY_COMPARE_WITH_TIMEOUT(page()->swimmerView()->model()->rowCount(), before + 1, 1500);
    }

    // With WAVELO_GUI_BENCH set: the page over the synthetic meet (6,000 swimmers, 20,000 entries).
    void switchingToThePageOnALargeMeet() {
        if (qEnvironmentVariableIsEmpty("WAVELO_GUI_BENCH"))
            QSKIP("set WAVELO_GUI_BENCH to measure");
        QVERIFY(m_w->runCommand("ActViewMainData"));
        m_w->openMeet(-1);
        QVERIFY(meet::fillSyntheticMeet(*m_env->ctx->store, meet::SyntheticOptions{}).ok());
        QElapsedTimer t;
        t.start();
        QVERIFY(m_w->runCommand("ActViewEntry"));
        qInfo("first switch to the page: %lld ms", static_cast<long long>(t.elapsed()));
        QCOMPARE(page()->swimmerView()->model()->rowCount() > 6000, true);
        QVERIFY(m_w->runCommand("ActViewMainData"));
        t.restart();
        QVERIFY(m_w->runCommand("ActViewEntry"));
        qInfo("switch back, nothing changed: %lld ms", static_cast<long long>(t.elapsed()));
        QBENCHMARK {
            QVERIFY(m_w->runCommand("ActViewMainData"));
            QVERIFY(m_w->runCommand("ActViewEntry"));
        }
    }
};

WAVELO_GUI_TEST(EntryPageTest);
#include "EntryPageTest.moc"
