// The event structure page under the offscreen platform, driven as a user would: buttons, keys in
// the editors, the tree. The data it leaves is checked in the meet's tables.

#include "gui/EventPage.h"
#include "GuiTestMain.h"
#include "GuiTestUtil.h"
#include "core/values/SwimCodes.h"
#include "gui/EventDialogs.h"
#include "gui/MainWindow.h"
#include "meet/SyntheticMeet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QtTest>

using namespace wavelo;
using namespace wavelo::gui;
using wavelo::gui::test::BoxAnswerer;
using wavelo::gui::test::GuiTestEnv;
using wavelo::gui::test::WidgetDriver;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Accepts the meet selection when it comes up, choosing the meet of `number`.
class MeetPicker : public QObject {
public:
    MeetPicker(QObject* parent, int number) : QObject(parent) {
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this, number] {
            if (auto* dlg = qobject_cast<EventMeetDialog*>(QApplication::activeModalWidget())) {
                QListWidget* list = dlg->meetList();
                for (int i = 0; i < list->count(); ++i)
                    if (list->item(i)->data(Qt::UserRole).toInt() == number)
                        list->setCurrentRow(i);
                seen = true;
                dlg->accept();
            }
        });
        t->start(20);
    }
    bool seen = false;
};

} // namespace

class EventPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<GuiTestEnv> m_env;
    std::unique_ptr<MainWindow> m_win;

    EventPage* page() { return m_win->eventPage(); }
    template <typename W = QWidget> W* child(const char* name) { return WidgetDriver(m_win.get()).child<W>(name); }
    void click(const char* button) { WidgetDriver(m_win.get()).click(button); }
    void type(const char* field, const QString& text) { WidgetDriver(m_win.get()).type(field, text); }
    std::int64_t sql(const std::string& s) { return m_env->sqlInt(s); }
    int eventNodes() {
        int n = 0;
        for (QTreeWidgetItem* it : page()->tree()->allItems())
            n += NodeRef::of(it).isEvent();
        return n;
    }
    // A fresh meet with the window on the event page.
    void freshMeet() {
        m_win->showPage(0);
        QVERIFY(m_env->newMeet());
        m_win->openMeet(m_env->ctx->store->openMeetNumber());
        m_win->showPage(1);
        QCOMPARE(m_win->currentPageIndex(), 1);
    }
    void setMain(const char* key, const char* value) {
        store::MainData d = m_env->ctx->store->mainData();
        QVERIFY(d.set(key, value).ok());
        QVERIFY(m_env->ctx->store->saveMainData(d).ok());
    }

private Q_SLOTS:
    void initTestCase() {
        m_env = std::make_unique<GuiTestEnv>("de");
        QVERIFY(m_env->started);
        m_env->ctx->settings.writeBool("Config", "chkConfDelRenn", true);
        m_win = std::make_unique<MainWindow>(*m_env->ctx);
        m_win->resize(1200, 820);
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        m_win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_win.get()));
    }
    void cleanupTestCase() {
        m_win.reset();
        m_env.reset();
    }

    // A period, an event with two age groups and a finals scheme, typed in through the page.
    void buildPeriodEventAndAgeGroups() {
        freshMeet();
        BoxAnswerer boxes(this);
        click("evtBtnPerNew");
        QVERIFY(page()->isEditing());
        QCOMPARE(page()->tree()->currentItem()->text(0), q(app::tr("G11")));
        type("evtPerNummer", "1");
        type("evtPerDatum", "03.06.2024");
        type("evtPerZeit", "9:30");
        type("evtPerTitel", "Morning heats");
        click("evtBtnSave");
        QVERIFY(!page()->isEditing());
        QCOMPARE(sql("SELECT count(*) FROM abschnitte WHERE Nummer = 1 AND Datum = '2024-06-03' AND "
                     "Zeit = '09:30:00' AND Titel = 'Morning heats'"),
                 1);
        QTreeWidgetItem* period = page()->tree()->currentItem();
        QVERIFY(period->text(0).startsWith(q(app::tr("M333")) + QStringLiteral("1 - ")));
        QVERIFY(period->text(0).endsWith(QStringLiteral(", Morning heats")));

        click("evtBtnRnNew");
        QVERIFY(NodeRef::of(page()->tree()->currentItem()).isEvent());
        type("evtRnNummer", "5");
        auto* disc = child<QComboBox>("evtRnDiszip");
        const int freestyle100 = disc->findData(2);
        QVERIFY(freestyle100 >= 0);
        disc->setFocus();
        while (disc->currentIndex() < freestyle100)
            QTest::keyClick(disc, Qt::Key_Down);
        while (disc->currentIndex() > freestyle100)
            QTest::keyClick(disc, Qt::Key_Up);
        QTest::keyClick(child("evtRnGeschlecht"), Qt::Key_Down); // women
        type("evtRnStartgeld", "12.50");
        click("evtBtnSave");
        QCOMPARE(sql("SELECT count(*) FROM rennen WHERE Nummer = 5 AND DiszipID = 2 AND Geschlecht = 1 AND "
                     "ANummer = 1 AND Startgeld = 125000"),
                 1);
        QCOMPARE(sql("SELECT count(*) FROM kategorie"), 1); // the first event starts with one open group
        QTreeWidgetItem* event = page()->tree()->currentItem();
        QVERIFY(event->text(0).startsWith(q(app::tr("S18")) + QStringLiteral("5 - ")));
        QCOMPARE(event->childCount(), 1);

        // The open age group becomes 11-12; a new one copies it and becomes 13-14 with A and B finals.
        QVERIFY(page()->selectNode(NodeRef::of(event->child(0))));
        click("evtBtnEdit");
        QCOMPARE(child<QPushButton>("evtBtnEdit")->text(), q(app::tr("G94")));
        type("evtKatMinJahr", "11");
        type("evtKatMaxJahr", "12");
        click("evtBtnSave");
        QCOMPARE(child<QPushButton>("evtBtnEdit")->text(), q(app::tr("G43")));
        click("evtBtnKatNew");
        QVERIFY(page()->isEditing());
        QCOMPARE(child<QSpinBox>("evtKatMinJahr")->value(), 11); // copied from the selected group
        type("evtKatMinJahr", "13");
        type("evtKatMaxJahr", "14");
        auto* finals = child<QComboBox>("evtKatFinals");
        QVERIFY(finals->isEnabled());
        QVERIFY(!child("evtKatByRgCount")->isEnabled());
        QTest::keyClick(finals, Qt::Key_Down);
        QTest::keyClick(finals, Qt::Key_Down);
        QCOMPARE(finals->currentIndex(), 2);
        QVERIFY(child("evtKatOrderCba")->isEnabled());
        type("evtKatLimite1", "1:05.30");
        click("evtBtnSave");
        QCOMPARE(sql("SELECT count(*) FROM kategorie WHERE Code = 2 AND MinJahr = 13 AND MaxJahr = 14 AND Finals = 2 "
                     "AND Limite1 = 653000 AND Geschlecht = 1"),
                 1);
        QCOMPARE(sql("SELECT CheckFinal FROM rennen WHERE Nummer = 5"), 1);
        QCOMPARE(sql("SELECT MinAlter FROM rennen WHERE Nummer = 5"), 11);
        QCOMPARE(sql("SELECT MaxAlter FROM rennen WHERE Nummer = 5"), 14);
        QCOMPARE(page()->currentNode().code, 2);

        // "Final/Hauptlauf" adds the final at the end of the period; a second attempt shows M342.
        click("evtBtnFinal");
        QCOMPARE(sql("SELECT count(*) FROM rennenX WHERE RecType = 9 AND ANummer = 1 AND Sort = 1"), 1);
        QVERIFY(page()->currentNode().isStage());
        QVERIFY(!child<QPushButton>("evtBtnFinal")->isEnabled()); // a final is no semi-final
        QVERIFY(page()->selectNode(NodeRef{1, 1, 5, 0, -1, page()->currentNode().rnId}));
        click("evtBtnFinal");
        QVERIFY(boxes.texts.contains(q(app::tr("M342"))));
        QCOMPARE(sql("SELECT count(*) FROM rennenX"), 1);

        // Setting every age group back to no finals drops the final at the next save.
        QVERIFY(page()->selectNode(NodeRef{2, 1, 5, 2, -1, page()->currentNode().rnId}));
        click("evtBtnEdit");
        QTest::keyClick(finals, Qt::Key_Home);
        click("evtBtnSave");
        QCOMPARE(sql("SELECT count(*) FROM rennenX"), 0);
        QCOMPARE(sql("SELECT CheckFinal FROM rennen WHERE Nummer = 5"), 0);
    }

    // Two semi-finals and a final: the semi-final stage first, from its node the final, then M342;
    // while editing, the page keys walk the tree and save on the way.
    void semiFinalsAndPageKeys() {
        freshMeet();
        BoxAnswerer boxes(this);
        QVERIFY(m_env->addEvent(1, 2, 0, {{0, 99}}, 4));
        QVERIFY(m_env->addEvent(2, 2));
        page()->refreshPage();
        const int rn = static_cast<int>(sql("SELECT \"RN-ID\" FROM rennen WHERE Nummer = 1"));
        QVERIFY(page()->selectNode(NodeRef{1, 1, 1, 0, -1, rn}));
        click("evtBtnFinal");
        QCOMPARE(page()->currentNode().stage, core::stage::Semi);
        click("evtBtnFinal"); // the semi-final node is selected
        QCOMPARE(page()->currentNode().stage, core::stage::Final);
        QVERIFY(page()->selectNode(NodeRef{1, 1, 1, 0, core::stage::Semi, rn}));
        click("evtBtnFinal");
        QVERIFY(boxes.texts.contains(q(app::tr("M342"))));
        QCOMPARE(sql("SELECT count(*) FROM rennenX"), 2);

        // Edit the semi-finals' start time, then PageDown: saved, and the next node is shown.
        click("evtBtnEdit");
        type("evtStgZeit", "18:15");
        const NodeRef semi = page()->currentNode();
        m_win->activateWindow(); // the message boxes took it away
        QVERIFY(QTest::qWaitForWindowActive(m_win.get()));
        child("evtStgZeit")->setFocus();
        QTest::keyClick(child("evtStgZeit"), Qt::Key_PageDown);
        QVERIFY(!(page()->currentNode() == semi));
        QVERIFY(page()->isEditing());
        QCOMPARE(sql("SELECT count(*) FROM rennenX WHERE RecType = 50 AND Zeit = '18:15:00'"), 1);
        page()->tree()->setFocus();
        QTest::keyClick(page()->tree(), Qt::Key_PageUp);
        QCOMPARE(page()->currentNode(), semi);
        click("evtBtnSave");
        QVERIFY(!page()->isEditing());

        // A further stage goes at once, whatever the locks.
        setMain("chkLockMeld", "1");
        page()->refreshPage();
        click("evtBtnRnDel");
        QCOMPARE(sql("SELECT count(*) FROM rennenX WHERE RecType = 50"), 0);
        QCOMPARE(page()->currentNode(), (NodeRef{1, 1, 1, 0, -1, rn}));
    }

    // A save the data refuses keeps the node selected, in edit mode, and tells why.
    void refusedSaveKeepsTheNode() {
        freshMeet();
        BoxAnswerer boxes(this);
        meet::EventStructure es(*m_env->ctx->store);
        QVERIFY(es.addPeriod(1, QDate(2024, 6, 1)).ok());
        QVERIFY(es.addPeriod(2, QDate(2024, 6, 2)).ok());
        QVERIFY(m_env->addEvent(1, 2));
        page()->refreshPage();
        QVERIFY(page()->selectNode(NodeRef{0, 2}));
        click("evtBtnEdit");
        type("evtPerNummer", "1"); // taken
        click("evtBtnSave");
        QVERIFY(boxes.texts.contains(q(app::tr("G4"))));
        QVERIFY(page()->isEditing());
        QCOMPARE(page()->currentNode(), (NodeRef{0, 2}));
        // Moving away saves first; refused again, the selection stays.
        page()->tree()->setCurrentItem(page()->tree()->topLevelItem(0));
        QCOMPARE(page()->currentNode(), (NodeRef{0, 2}));
        QVERIFY(!m_win->runCommand("ActViewEntry"));
        QCOMPARE(m_win->currentPageIndex(), 1);

        // A start time that is no time names the field.
        type("evtPerNummer", "3");
        type("evtPerZeit", "25:99");
        click("evtBtnSave");
        QVERIFY(boxes.texts.last().contains(QStringLiteral("\"25:99\"")));
        QVERIFY(boxes.texts.last().startsWith(child<QLabel>("evtLblPerZeit")->text()));
        QCOMPARE(sql("SELECT count(*) FROM abschnitte WHERE Nummer = 2"), 1);

        // Fixed, the save renumbers the period and the selection follows it.
        type("evtPerZeit", "14:00");
        click("evtBtnSave");
        QCOMPARE(page()->currentNode(), (NodeRef{0, 3}));
        QCOMPARE(sql("SELECT count(*) FROM abschnitte WHERE Nummer = 3 AND Zeit = '14:00:00'"), 1);

        // Cancelling a new event removes its node and record (and the age groups it inherited).
        QVERIFY(page()->selectNode(NodeRef{0, 1}));
        const auto groups = sql("SELECT count(*) FROM kategorie");
        click("evtBtnRnNew");
        QCOMPARE(page()->tree()->topLevelItem(0)->childCount(), 2);
        click("evtBtnEdit"); // now "Abbrechen"
        QVERIFY(!page()->isEditing());
        QCOMPARE(page()->tree()->topLevelItem(0)->childCount(), 1);
        QCOMPARE(sql("SELECT count(*) FROM rennen"), 1);
        QCOMPARE(sql("SELECT count(*) FROM kategorie"), groups);
    }

    void deletingRespectsEntriesAndAsks() {
        freshMeet();
        BoxAnswerer boxes(this);
        QVERIFY(m_env->addEvent(1, 2, 0, {{0, 10}, {11, 12}, {13, 99}}));
        QVERIFY(m_env->addEvent(2, 2));
        QVERIFY(m_env->addSwimmer(1, "Muster", 0));
        QVERIFY(m_env->addEntry(1, 1));
        page()->refreshPage();

        // Event 1 has an entry: M154, nothing deleted.
        QVERIFY(page()->selectNode(NodeRef{1, 1, 1, 0, -1, 1}));
        click("evtBtnRnDel");
        QVERIFY(boxes.texts.contains(q(app::tr("M154"))));
        QCOMPARE(sql("SELECT count(*) FROM rennen"), 2);

        // Deleting age group 2 of 1, 2, 3 asks M157, renumbers the third and selects it.
        QVERIFY(page()->selectNode(NodeRef{2, 1, 1, 2, -1, 1}));
        click("evtBtnKatDel");
        QVERIFY(boxes.texts.contains(q(app::tr("M157"))));
        QCOMPARE(sql("SELECT count(*) FROM kategorie WHERE \"RN-ID\" = 1"), 2);
        QCOMPARE(sql("SELECT MinJahr FROM kategorie WHERE \"RN-ID\" = 1 AND Code = 2"), 13);
        QCOMPARE(page()->currentNode().code, 2);

        // Event 2 without entries: the label and M155 ask, then it goes.
        QVERIFY(page()->selectNode(NodeRef{1, 1, 2, 0, -1, 2}));
        const QString label = page()->tree()->currentItem()->text(0);
        click("evtBtnRnDel");
        QCOMPARE(boxes.texts.last(), label + QLatin1Char('\n') + q(app::tr("M155")));
        QCOMPARE(sql("SELECT count(*) FROM rennen WHERE Nummer = 2"), 0);
        QCOMPARE(eventNodes(), 1);
    }

    void standardStructureThroughTheCommand() {
        freshMeet();
        BoxAnswerer boxes(this);
        QVERIFY(m_win->action("ActEventCreateDefault")->isEnabled());
        QVERIFY(m_win->runCommand("ActEventCreateDefault"));
        QVERIFY(boxes.texts.contains(q(app::tr("M91"))));
        QCOMPARE(eventNodes(), 36);
        QCOMPARE(sql("SELECT count(*) FROM rennen"), 36);
        QCOMPARE(page()->currentNode(), (NodeRef{0, 1}));
        QVERIFY(page()->tree()->topLevelItem(0)->isExpanded());

        // Navigation: last event, then the same age group in the event before it.
        click("evtBtnRnLast");
        QCOMPARE(page()->currentNode().event, 118);
        click("evtBtnRnPrior");
        QCOMPARE(page()->currentNode().event, 18);
        click("evtBtnRnFirst");
        QCOMPARE(page()->currentNode().event, 1);
        click("evtBtnRnNext");
        QCOMPARE(page()->currentNode().event, 101);

        // "Kat. Standard" is offered only while an event has more than one open group.
        QVERIFY(!child<QPushButton>("evtBtnKatStd")->isEnabled());

        // Locked, the structure commands refuse and the page offers no structural change.
        setMain("chkLockMeld", "1");
        page()->refreshPage();
        QVERIFY(!child<QPushButton>("evtBtnPerNew")->isEnabled());
        QVERIFY(!child<QPushButton>("evtBtnRnNew")->isEnabled());
        QVERIFY(child<QPushButton>("evtBtnEdit")->isEnabled()); // titles are still free
        click("evtBtnEdit");
        QVERIFY(child<QLineEdit>("evtRnNummer")->isReadOnly());
        QVERIFY(!child<QLineEdit>("evtRnZeit")->isReadOnly());
        click("evtBtnEdit");
        m_win->runCommand("ActEventCreateDefault");
        QCOMPARE(boxes.texts.last(), child<QLabel>("evtMsgLocked")->text());
        setMain("chkLockRnTexte", "1");
        page()->refreshPage();
        QVERIFY(!child<QPushButton>("evtBtnEdit")->isEnabled());
        QVERIFY(!child<QPushButton>("evtBtnFinal")->isEnabled());
    }

    void movingAndTheAgeDate() {
        freshMeet();
        BoxAnswerer boxes(this);
        meet::EventStructure es(*m_env->ctx->store);
        QVERIFY(es.addPeriod(1, QDate(2024, 6, 3)).ok());
        QVERIFY(es.addPeriod(2, QDate(2024, 6, 4)).ok());
        for (int n : {1, 7})
            QVERIFY(m_env->addEvent(n, 2));
        m_env->exec("UPDATE rennen SET ANummer = 1");
        for (int n : {2, 3}) {
            meet::NewEvent e;
            e.number = n;
            e.disciplineId = 2;
            e.period = 2;
            QVERIFY(es.addEvent(e).ok());
        }
        page()->refreshPage();

        // Event 7 dropped on period 2 becomes its first child.
        page()->moveNode(NodeRef{1, 1, 7, 0, -1, 2}, NodeRef{0, 2});
        QCOMPARE(page()->tree()->topLevelItem(1)->child(0)->text(0), page()->tree()->find(NodeRef{1, 2, 7})->text(0));
        auto r = m_env->db().select("SELECT group_concat(Nummer || ':' || Sort) FROM (SELECT Nummer, Sort FROM rennen "
                                    "WHERE ANummer = 2 ORDER BY Sort)");
        QVERIFY(r.ok());
        QCOMPARE(q(r->rows[0][0].toText()), QStringLiteral("7:0,2:1,3:2"));
        QCOMPARE(page()->currentNode().event, 7);
        // Periods are not moved.
        page()->moveNode(NodeRef{0, 2}, NodeRef{0, 1});
        QVERIFY(boxes.texts.contains(q(app::tr("M343"))));

        // Leaving the page holds the age date (1 June) within the periods (3 and 4 June).
        QCOMPARE(m_env->ctx->store->mainData().ageDate(), QDate(2024, 6, 1));
        m_win->showPage(0);
        QCOMPARE(m_env->ctx->store->mainData().ageDate(), QDate(2024, 6, 3));
        m_win->showPage(1);
    }

    void copyFromAnotherMeet() {
        freshMeet();
        const int source = m_env->ctx->store->openMeetNumber();
        QVERIFY(m_env->addEvent(4, 2, 1, {{10, 12}, {13, 14}}));
        freshMeet();
        QVERIFY(m_env->addEvent(9, 2));
        page()->refreshPage();
        BoxAnswerer boxes(this);
        MeetPicker picker(this, source);
        QVERIFY(m_win->runCommand("ActEventGetOld"));
        QVERIFY(picker.seen);
        QVERIFY(!boxes.texts.isEmpty());
        QCOMPARE(sql("SELECT count(*) FROM rennen"), 1);
        QCOMPARE(sql("SELECT Nummer FROM rennen"), 4);
        QCOMPARE(eventNodes(), 1);
        QCOMPARE(page()->tree()->find(NodeRef{1, 1, 4})->childCount(), 2);
    }

    // Switching to the page with nothing changed keeps the tree as it is.
    void refreshWithoutChangesKeepsTheTree() {
        freshMeet();
        for (int n = 1; n <= 60; ++n)
            QVERIFY(m_env->addEvent(n, 2, n % 2, {{0, 10}, {11, 99}}));
        page()->refreshPage();
        const int builds = page()->treeBuilds();
        QCOMPARE(eventNodes(), 60);
        m_win->showPage(0);
        m_win->showPage(1);
        page()->refreshPage();
        QCOMPARE(page()->treeBuilds(), builds);
        // An entry is no change of the structure either.
        QVERIFY(m_env->addSwimmer(1, "Muster", 0));
        QVERIFY(m_env->addEntry(1, 3));
        page()->refreshPage();
        QCOMPARE(page()->treeBuilds(), builds);
        // A new event is.
        QVERIFY(m_env->addEvent(61, 2));
        page()->refreshPage();
        QCOMPARE(page()->treeBuilds(), builds + 1);
        QCOMPARE(eventNodes(), 61);
    }

    void refreshOfALargeMeet() {
        freshMeet();
        QVERIFY(meet::fillSyntheticMeet(*m_env->ctx->store, meet::SyntheticOptions{}).ok());
        page()->refreshPage();
        QCOMPARE(eventNodes(), 60);
        QElapsedTimer t;
        // A change elsewhere that leaves the structure alone: one look at the structure, no rebuild.
        const int builds = page()->treeBuilds();
        t.start();
        m_env->exec("UPDATE meldung SET Bahn = Bahn WHERE rowid = 1");
        page()->refreshPage();
        qInfo("refresh after an entry change: %lld ms", static_cast<long long>(t.elapsed()));
        QCOMPARE(page()->treeBuilds(), builds);
        t.restart();
        m_env->exec("UPDATE rennen SET Sort = Sort + 1 WHERE Nummer = 1");
        page()->refreshPage();
        qInfo("refresh with a rebuilt tree: %lld ms", static_cast<long long>(t.elapsed()));
        QCOMPARE(page()->treeBuilds(), builds + 1);
        QBENCHMARK { page()->refreshPage(); }
    }

    // The page in both languages, for looking at (WAVELO_SHOTS_DIR).
    void grabInBothLanguages() {
        freshMeet();
        meet::EventStructure es(*m_env->ctx->store);
        QVERIFY(es.addPeriod(1, QDate(2024, 6, 1), QTime(9, 0), "Vorläufe").ok());
        QVERIFY(es.addPeriod(2, QDate(2024, 6, 2), QTime(15, 0), "Finals").ok());
        QVERIFY(m_env->addEvent(1, 2, 0, {{0, 12}, {13, 14}, {15, 99}}, 1));
        QVERIFY(m_env->addEvent(2, 2, 1, {{0, 12}, {13, 99}}, 4));
        QVERIFY(m_env->addEvent(3, 8, 2));
        m_env->exec("UPDATE kategorie SET Limite1 = 653000, TitelKurz = 'Jugend' WHERE Code = 2");
        QVERIFY(es.addFurtherStage(1, false, 2).ok());
        QVERIFY(es.addFurtherStage(2, false, 2).ok());
        page()->refreshPage();
        const QString dir = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (!dir.isEmpty())
            QDir().mkpath(dir);
        auto shoot = [&](const char* name) {
            QTest::qWait(60);
            QPixmap p = m_win->grab();
            QVERIFY(!p.isNull());
            if (!dir.isEmpty())
                QVERIFY(p.save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png")));
        };
        for (const char* lang : {"de", "us"}) {
            app::Lang().loadLanguage(app::languageIndex(lang), true);
            page()->tree()->find(NodeRef{1, 1, 1})->setExpanded(true);
            QVERIFY(page()->selectNode(NodeRef{2, 1, 1, 2, -1, 1}));
            click("evtBtnEdit");
            shoot((std::string("event-agegroup-") + lang).c_str());
            click("evtBtnEdit");
            QVERIFY(page()->selectNode(NodeRef{1, 1, 1, 0, -1, 1}));
            shoot((std::string("event-event-") + lang).c_str());
            QVERIFY(page()->selectNode(NodeRef{0, 1}));
            shoot((std::string("event-period-") + lang).c_str());
            QCOMPARE(child<QPushButton>("evtBtnEdit")->text(), q(app::tr("G43")));
            QCOMPARE(child<QGroupBox>("evtGrpPeriod")->title(),
                     QString::fromUtf8(lang == std::string("de") ? "Abschnitt" : "Period"));
        }
        app::Lang().loadLanguage(app::languageIndex("de"), true);
    }

    void splitterWidthIsKept() {
        auto* split = child<QSplitter>("evtSplitter");
        split->setSizes({260, 900});
        Q_EMIT split->splitterMoved(260, 1);
        m_win->showPage(0);
        QCOMPARE(m_env->ctx->settings.readInteger("TFEvent", "PnlTree", 0), split->sizes().front());
        m_win->showPage(1);
    }
};

WAVELO_GUI_TEST(EventPageTest);
#include "EventPageTest.moc"
