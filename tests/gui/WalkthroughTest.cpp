// A small meet run through the desktop program from an empty data directory to the preview of the
// printed result list, the way a first-time organiser would do it: main data, clubs and swimmers,
// the event structure, entries, the start list, results heat by heat, the ranking with its final,
// and the result list. With WAVELO_SHOTS_DIR set, every page is saved there as a picture
// (`./dev walkthrough` runs it under xvfb-run); otherwise only the flow is checked.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "gui/BaseDialogs.h"
#include "gui/CalcDialog.h"
#include "gui/EntryPage.h"
#include "gui/EventPage.h"
#include "gui/EventTree.h"
#include "gui/LaneDetailsDialog.h"
#include "gui/LaneGrid.h"
#include "gui/MainDataPage.h"
#include "gui/MainWindow.h"
#include "gui/PrintPreview.h"
#include "gui/ResultPage.h"
#include "gui/SeedDialog.h"
#include "gui/TimingWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>

using namespace wavelo;
using namespace wavelo::gui;

// Texts of the English language file that the German one does not have too: what an English word
// in the German program looks like. Words both files share ("Name", "Status") are not counted.
class EnglishWords {
public:
    EnglishWords() {
        const QSet<QString> german = texts(app::languageIndex("de"));
        for (const QString& t : texts(app::languageIndex("us")))
            if (!german.contains(t))
                m_english.insert(t);
    }
    // The scan proves nothing when the files were not found.
    int size() const { return static_cast<int>(m_english.size()); }
    // "where: text" for each visible text of `w` (and, for a main window, its menus) that is English.
    QStringList in(QWidget* w, const QString& where) const {
        QStringList out;
        const auto check = [&](QString t) {
            t = plain(t);
            if (!t.isEmpty() && m_english.contains(t))
                out << where + QStringLiteral(": ") + t;
        };
        if (auto* mw = qobject_cast<QMainWindow*>(w)) {
            for (QAction* top : mw->menuBar()->actions()) {
                check(top->text());
                if (QMenu* m = top->menu())
                    for (QAction* a : m->actions())
                        check(a->text());
            }
            return out;
        }
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (!c->isVisibleTo(w))
                continue;
            if (auto* l = qobject_cast<QLabel*>(c))
                check(l->text());
            else if (auto* b = qobject_cast<QAbstractButton*>(c))
                check(b->text());
            else if (auto* g = qobject_cast<QGroupBox*>(c))
                check(g->title());
            else if (auto* tabs = qobject_cast<QTabBar*>(c))
                for (int i = 0; i < tabs->count(); ++i)
                    check(tabs->tabText(i));
            else if (auto* v = qobject_cast<QAbstractItemView*>(c); v && v->model())
                for (int i = 0; i < v->model()->columnCount(); ++i)
                    check(v->model()->headerData(i, Qt::Horizontal).toString());
            if (!c->toolTip().isEmpty())
                check(c->toolTip());
        }
        return out;
    }

private:
    static QString plain(QString t) { return t.remove(QLatin1Char('&')).simplified(); }
    static QSet<QString> texts(int language) {
        QSet<QString> out;
        QFile f(QString::fromStdString(app::Lang().languageFileName(language)));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        static const QRegularExpression numbered(QStringLiteral("^\\d+="));
        for (QString line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('[')) ||
                line.startsWith(QStringLiteral(".@")) || line == QStringLiteral("."))
                continue;
            line.remove(numbered);
            if (!(line = plain(line)).isEmpty())
                out.insert(line);
        }
        return out;
    }
    QSet<QString> m_english;
};

class WalkthroughTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;
    MainWindow* m_w = nullptr;
    QString m_shots;
    int m_shot = 0;

    // What to do with the dialogs a command opens, in the order they come up. A step that opens
    // the next dialog must click later (clickLater), so that its own step has returned first.
    struct ModalStep {
        const char* className;
        std::function<void(QWidget*)> act;
    };
    QList<ModalStep> m_steps;
    QWidget* m_handled = nullptr;
    QTimer m_modalWatch;

    void onDialog(const char* className, std::function<void(QWidget*)> act) {
        m_steps.append({className, std::move(act)});
    }
    static void clickLater(QWidget* dialog, const char* button) {
        auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
        QVERIFY2(b, button);
        QTimer::singleShot(0, b, &QPushButton::click);
    }
    static void rejectLater(QWidget* dialog) {
        QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->reject(); });
    }
    void watchDialogs() {
        if (m_steps.isEmpty())
            return;
        QWidget* w = QApplication::activeModalWidget();
        if (!qEnvironmentVariableIsEmpty("WAVELO_WALK_DEBUG"))
            qDebug() << "modal" << (w ? w->metaObject()->className() : "-") << "waiting for"
                     << m_steps.front().className;
        if (!w || w == m_handled || !w->inherits(m_steps.front().className))
            return;
        m_handled = w;
        ModalStep step = m_steps.takeFirst();
        step.act(w);
    }
    template <typename W = QWidget> W* child(const char* name) { return test::WidgetDriver(m_w).child<W>(name); }
    void click(const char* button) { test::WidgetDriver(m_w).click(button); }
    void type(const char* field, const QString& text) { test::WidgetDriver(m_w).type(field, text); }
    void chooseInCombo(const char* name, int index) {
        auto* box = child<QComboBox>(name);
        QVERIFY2(box, name);
        box->setFocus();
        while (box->currentIndex() < index)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > index)
            QTest::keyClick(box, Qt::Key_Up);
    }
    void chooseData(const char* name, int data) {
        auto* box = child<QComboBox>(name);
        QVERIFY2(box, name);
        const int at = box->findData(data);
        QVERIFY2(at >= 0, name);
        chooseInCombo(name, at);
    }
    // Types into whatever has the focus, as the keyboard would, and presses Enter.
    void typeEnter(const QString& text) {
        QTRY_VERIFY(QApplication::focusWidget());
        QWidget* f = QApplication::focusWidget();
        QTest::keyClicks(f, text);
        QTest::keyClick(f, Qt::Key_Return);
    }
    // A closed message box leaves the offscreen platform without an active window.
    void reactivate() {
        if (QApplication::activeWindow() == m_w)
            return;
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w));
    }
    std::int64_t sql(const std::string& s) { return m_env->sqlInt(s); }

    // Saves the widget as "NN-name.png" in the pictures directory.
    void shoot(QWidget* w, const char* name) {
        QTest::qWait(80); // let layouts follow changed texts
        const QPixmap p = w->grab();
        QVERIFY(!p.isNull());
        if (m_shots.isEmpty())
            return;
        const QString file = QStringLiteral("%1/%2-%3.png")
                                 .arg(m_shots)
                                 .arg(++m_shot, 2, 10, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(name));
        QVERIFY(p.save(file));
    }

private Q_SLOTS:
    void initTestCase() {
        m_shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (!m_shots.isEmpty())
            QDir().mkpath(m_shots);
        m_env = std::make_unique<test::GuiTestEnv>("us");
        QVERIFY(m_env->started);
        connect(&m_modalWatch, &QTimer::timeout, this, &WalkthroughTest::watchDialogs);
        m_modalWatch.start(50);
    }
    void cleanupTestCase() { m_env.reset(); }

    void smallMeetFromEmptyToResultList() {
        AppContext& ctx = *m_env->ctx;
        MainWindow w(ctx);
        m_w = &w;
        w.resize(1280, 860);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* answers = new test::BoxAnswerer(&w);
        shoot(&w, "start");

        // A first start offers its ways in; the walkthrough creates a meet from there.
        onDialog("wavelo::gui::StartDialog", [this](QWidget* d) {
            shoot(d, "start-page");
            clickLater(d, "btnNewMeet");
        });
        w.showStartPage();
        QVERIFY(m_steps.isEmpty());

        // Main data of a new meet: 50 m pool, lanes 1 to 6.
        MainDataPage* page = w.mainDataPage();
        page->setFieldText("edtBez", QStringLiteral("Autumn Club Gala 2026"));
        page->setFieldText("EPoolName", QStringLiteral("City Pool"));
        page->setFieldText("edtOrt", QStringLiteral("Lakeside"));
        page->setFieldText("ENation", QStringLiteral("GBR"));
        page->setFieldText("edtCurrency", QStringLiteral("GBP"));
        page->setFieldText("edtDatum", QStringLiteral("2026-10-17"));
        page->setFieldText("RgrBahnLaenge", QStringLiteral("1"));
        page->setFieldText("edtBahnVon", QStringLiteral("1"));
        page->setFieldText("edtBahnBis", QStringLiteral("6"));
        QVERIFY(page->save());
        QVERIFY(ctx.store->openMeetNumber() > 0);
        shoot(&w, "main-data");

        // Two clubs and twelve swimmers in the meet's register.
        {
            ClubDialog clubs(ctx, &w);
            clubs.resize(900, 560);
            clubs.show();
            for (auto [code, name] :
                 {std::pair{"LSC", "Lakeside Swimming Club"}, std::pair{"HAM", "Hillside Amateurs"}}) {
                clubs.startNew();
                clubs.editor("KlubAbk")->setText(QString::fromLatin1(code));
                clubs.editor("Name60")->setText(QString::fromLatin1(name));
                clubs.editor("Nation")->setText(QStringLiteral("GBR"));
                QVERIFY(clubs.saveCurrent());
            }
            shoot(&clubs, "clubs");
        }
        {
            SwimmerDialog swimmers(ctx, false, &w);
            swimmers.resize(900, 600);
            swimmers.show();
            const char* names[] = {"Archer", "Bennett", "Carter", "Dawson", "Ellis",  "Fletcher",
                                   "Graham", "Hughes",  "Irving", "Jensen", "Keller", "Lowe"};
            for (int i = 0; i < 12; ++i) {
                swimmers.startNew();
                swimmers.editor("Name")->setText(QString::fromLatin1(names[i]));
                swimmers.editor("Vorname")->setText(i < 6 ? QStringLiteral("Tom") : QStringLiteral("Eva"));
                swimmers.editor("Birthdate")
                    ->setText(QStringLiteral("20%1-0%2-1%3")
                                  .arg(8 + i % 4, 2, 10, QLatin1Char('0'))
                                  .arg(1 + i % 9)
                                  .arg(i % 10));
                swimmers.genderBox()->setCurrentIndex(i < 6 ? 0 : 1);
                swimmers.editor("KlubAbk")->setText(i % 2 ? QStringLiteral("HAM") : QStringLiteral("LSC"));
                swimmers.editor("Nation")->setText(QStringLiteral("GBR"));
                QVERIFY(swimmers.saveCurrent());
            }
            shoot(&swimmers, "swimmers");
        }
        QCOMPARE(m_env->sqlInt("SELECT count(*) FROM schwimmer"), 12);

        // The event structure: a period, 100 m freestyle for men with a final, the same for women.
        reactivate();
        QVERIFY(w.runCommand("ActViewEvent"));
        EventPage* events = w.eventPage();
        click("evtBtnPerNew");
        type("evtPerNummer", QStringLiteral("1"));
        type("evtPerDatum", QStringLiteral("17.10.2026"));
        type("evtPerZeit", QStringLiteral("09:30"));
        type("evtPerTitel", QStringLiteral("Saturday morning"));
        click("evtBtnSave");
        QVERIFY(!events->isEditing());
        for (int gender : {0, 1}) {
            click("evtBtnRnNew");
            type("evtRnNummer", QString::number(gender + 1));
            chooseData("evtRnDiszip", 2); // 100 m freestyle
            chooseInCombo("evtRnGeschlecht", gender);
            click("evtBtnSave");
            QVERIFY(!events->isEditing());
        }
        // The men's age group gets a final; "Final/Hauptlauf" adds the final's stage.
        const int menRn = static_cast<int>(sql("SELECT \"RN-ID\" FROM rennen WHERE Nummer = 1"));
        QVERIFY(events->selectNode(NodeRef{2, 1, 1, 1, -1, menRn}));
        click("evtBtnEdit");
        chooseInCombo("evtKatFinals", 1);
        click("evtBtnSave");
        QVERIFY(events->selectNode(NodeRef{1, 1, 1, 0, -1, menRn}));
        click("evtBtnFinal");
        QCOMPARE(sql("SELECT count(*) FROM rennen"), 2);
        QCOMPARE(sql("SELECT count(*) FROM rennenX WHERE RecType = 9"), 1);
        events->tree()->expandAll();
        QVERIFY(events->selectNode(NodeRef{2, 1, 1, 1, -1, menRn}));
        shoot(&w, "events");

        // Entries by keyboard: swimmer number, Enter, event, Enter, entry time, Enter.
        QVERIFY(w.runCommand("ActViewEntry"));
        EntryPage* entries = w.entryPage();
        const auto ids = [&] {
            std::vector<std::int64_t> out;
            auto r = m_env->db().select("SELECT \"SW-ID\", Geschlecht FROM schwimmer ORDER BY \"SW-ID\"");
            for (const auto& row : r->rows)
                out.push_back(row[0].toInt() * 10 + row[1].toInt());
            return out;
        }();
        QCOMPARE(ids.size(), std::size_t(12));
        int n = 0;
        for (std::int64_t idGender : ids) {
            reactivate();
            const std::int64_t id = idGender / 10;
            entries->swimmerField()->setFocus();
            entries->swimmerField()->clear();
            QTest::keyClicks(entries->swimmerField(), QString::number(id));
            QTest::keyClick(entries->swimmerField(), Qt::Key_Return);
            QCOMPARE(entries->currentSwimmer(), id);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(entries->eventField()));
            typeEnter(QString::number(idGender % 10 + 1));
            typeEnter(QStringLiteral("1:%1.%2").arg(2 + (n * 7) % 9).arg(10 + n * 3));
            QTest::keyClick(entries->eventField(), Qt::Key_Return); // leaves the empty new entry
            ++n;
        }
        QCOMPARE(sql("SELECT count(*) FROM meldung"), 12);
        shoot(&w, "entries");

        // Heats and lanes for every event, then the start list in the preview.
        onDialog("wavelo::gui::SeedDialog", [this](QWidget* d) {
            shoot(d, "seeding");
            clickLater(d, "btnStart");
        });
        QVERIFY(w.runCommand("ActCalcStartlist"));
        QTRY_VERIFY(m_steps.isEmpty());
        QCOMPARE(sql("SELECT count(*) FROM meldung WHERE Lauf > 0 AND Bahn BETWEEN 1 AND 6"), 12);
        onDialog("wavelo::gui::StartListDialog", [this](QWidget* d) {
            shoot(d, "startlist-options");
            clickLater(d, "btnPrint");
        });
        onDialog("wavelo::gui::PrintDialog", [this](QWidget* d) {
            shoot(d, "print-dialog");
            clickLater(d, "btnPreview");
        });
        onDialog("wavelo::gui::PrintPreview", [this](QWidget* d) {
            auto* preview = static_cast<PrintPreview*>(d);
            QTRY_VERIFY(preview->pageCount() > 0);
            d->resize(1000, 800);
            shoot(d, "startlist-preview");
            rejectLater(d);
        });
        onDialog("wavelo::gui::PrintDialog", rejectLater);
        onDialog("wavelo::gui::StartListDialog", rejectLater);
        QVERIFY(w.runCommand("ActStartlist"));
        QVERIFY2(m_steps.isEmpty(), "a dialog of the start list did not come up");
        reactivate();

        // The women's heat comes from the timing console: the simulator sends it as an Omega ARES 21
        // would, and automatic mode writes every lane's time and splits into the results.
        QVERIFY(w.runCommand("ActChronSetup"));
        auto* console = w.findChild<TimingWindow*>();
        QVERIFY(console);
        console->findChild<QComboBox*>(QStringLiteral("cbxChronType"))->setCurrentIndex(0);
        console->findChild<QComboBox*>(QStringLiteral("cbxInPort"))->setCurrentText(QStringLiteral("simulator"));
        console->findChild<QRadioButton*>(QStringLiteral("rboSplitMode"))->setChecked(true);
        console->findChild<QCheckBox*>(QStringLiteral("ChronAutoAktiv"))->setChecked(true);
        console->findChild<QCheckBox*>(QStringLiteral("chkShowChronStatus"))->setChecked(false);
        console->simulateHeat(2, 1);
        QVERIFY(console->active());
        QCOMPARE(sql("SELECT count(*) FROM meldung WHERE Nummer = 2 AND Zeit > 10"), 6);
        shoot(console, "timing-console");
        QVERIFY(console->setActive(false));
        console->close();
        reactivate();

        // Results heat by heat, by keyboard: a time and Enter per lane; in the men's heat the
        // swimmer in lane 6 is disqualified (a letter in the time field opens the status list).
        QVERIFY(w.runCommand("ActViewResult"));
        ResultPage* results = w.resultPage();
        for (int event : {1}) {
            reactivate();
            QLineEdit* ev = results->eventEdit();
            ev->setFocus();
            ev->selectAll();
            QTest::keyClicks(ev, QString::number(event));
            QTest::keyClick(ev, Qt::Key_Return);
            QCOMPARE(results->currentHeat().event, event);
            LaneGrid* grid = results->grid();
            int k = 0;
            for (int row = 0; row < grid->count(); ++row) {
                if (grid->row(row).name->text().isEmpty())
                    continue;
                grid->focusTime(row);
                QLineEdit* t = grid->row(row).time;
                QTest::keyClicks(t, QStringLiteral("1:%1.%2").arg(3 + (k * 5 + event) % 7).arg(11 + k * 13 % 80));
                if (event == 1 && grid->laneNumber(row) == 6)
                    QTest::keyClick(t, Qt::Key_D); // "disq."
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                ++k;
            }
            QCOMPARE(k, 6);
            if (event == 1) {
                QTRY_VERIFY(!grid->row(0).place->text().isEmpty() || !grid->row(1).place->text().isEmpty());
                shoot(&w, "results-heat");
                // F6: the lane's details; a comment for the disqualified swimmer.
                onDialog("wavelo::gui::LaneDetailsDialog", [this](QWidget* d) {
                    auto* dlg = static_cast<LaneDetailsDialog*>(d);
                    dlg->pages()->setCurrentIndex(2);
                    dlg->commentBox()->setFocus();
                    QTest::keyClicks(dlg->commentBox(), QStringLiteral("Turn not touched with both hands"));
                    shoot(d, "results-lane-details");
                    QTimer::singleShot(0, d, [d] { static_cast<QDialog*>(d)->accept(); });
                });
                for (int row = 0; row < grid->count(); ++row)
                    if (grid->laneNumber(row) == 6)
                        grid->focusTime(row);
                QVERIFY(w.runCommand("ActLaneDetails"));
                QTRY_VERIFY(m_steps.isEmpty());
                QCOMPARE(sql("SELECT count(*) FROM resultate WHERE Kommentar = 'Turn not touched with both hands'"), 1);
                reactivate();
            }
        }
        QCOMPARE(sql("SELECT count(*) FROM meldung WHERE RecType = 99 AND Zeit > 10"), 12);
        QCOMPARE(sql("SELECT count(*) FROM meldung WHERE SortCode = 2"), 1);

        // The heats ranking places everybody and builds the men's final.
        onDialog("wavelo::gui::CalcDialog", [this](QWidget* d) {
            static_cast<CalcDialog*>(d)->setSelectionText(QString());
            shoot(d, "ranking");
            clickLater(d, "btnStart");
        });
        QVERIFY(w.runCommand("ActCalcVRanglist"));
        QTRY_VERIFY(m_steps.isEmpty());
        QCOMPARE(sql("SELECT count(*) FROM meldung WHERE Nummer = 1 AND RecType = 10"), 5);

        // The final on the results page: designation "A", then its times.
        reactivate();
        QVERIFY(results->showEvent(1));
        QLineEdit* d = results->designationEdit();
        d->setFocus();
        d->selectAll();
        QTest::keyClicks(d, QStringLiteral("A"));
        QTest::keyClick(d, Qt::Key_Return);
        QCOMPARE(results->currentHeat().round, 10);
        LaneGrid* grid = results->grid();
        int finalists = 0;
        for (int row = 0; row < grid->count(); ++row) {
            if (grid->row(row).name->text().isEmpty())
                continue;
            grid->focusTime(row);
            QTest::keyClicks(grid->row(row).time, QStringLiteral("1:0%1.%2").arg(2 + row % 3).arg(40 + row * 7));
            QTest::keyClick(grid->row(row).time, Qt::Key_Return);
            ++finalists;
        }
        QCOMPARE(finalists, 5);
        shoot(&w, "results-final");

        // The result list of both events: it offers to rank the final first, then the print dialog
        // and its preview.
        onDialog("wavelo::gui::CalcDialog", [this](QWidget* d) {
            static_cast<CalcDialog*>(d)->setSelectionText(QStringLiteral("1-2"));
            shoot(d, "resultlist-options");
            clickLater(d, "btnStart");
        });
        onDialog("wavelo::gui::PrintDialog", [](QWidget* d) { clickLater(d, "btnPreview"); });
        onDialog("wavelo::gui::PrintPreview", [this](QWidget* d) {
            auto* preview = static_cast<PrintPreview*>(d);
            QTRY_VERIFY(preview->pageCount() > 0);
            d->resize(1000, 800);
            shoot(d, "resultlist-preview");
            rejectLater(d);
        });
        onDialog("wavelo::gui::PrintDialog", rejectLater);
        QVERIFY(w.runCommand("ActFRanglist"));
        QTRY_VERIFY(m_steps.isEmpty());
        QCOMPARE(sql("SELECT count(*) FROM meldung WHERE Nummer = 1 AND RecType = 10 AND Rang = 1"), 1);
        // The list asked before it ranked the final (Yes); nothing else asked.
        QCOMPARE(answers->texts, QStringList{QString::fromStdString(app::trf("M430", "1"))});
        answers->texts.clear();

        // The same pages in German on a small screen: every page is translated from its own
        // language section, and no text the user sees is the English one.
        const QString englishSave = child<QPushButton>("evtBtnSave")->text();
        app::Lang().loadLanguage(app::languageIndex("de"), true);
        QVERIFY(child<QPushButton>("evtBtnSave")->text() != englishSave);
        w.resize(1024, 700);
        const EnglishWords english;
        QVERIFY2(english.size() > 500, qPrintable(QString::number(english.size())));
        QStringList found;
        found << english.in(&w, QStringLiteral("menus"));
        for (const char* page : {"ActViewMainData", "ActViewEvent", "ActViewEntry", "ActViewResult"}) {
            QVERIFY(w.runCommand(page));
            shoot(&w, (QString::fromLatin1(page).mid(7).toLower() + QStringLiteral("-de")).toLatin1().constData());
            found << english.in(w.currentPage(), QString::fromLatin1(page));
        }
        found.removeDuplicates();
        // The whole tool bar fits: no overflow arrow hides buttons at 1024 pixels.
        auto* bar = w.findChild<QToolBar*>(QStringLiteral("tbMain"));
        QVERIFY(bar);
        auto* more = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY2(!more || !more->isVisible(), "the tool bar overflows at 1024 pixels");
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("English in the German program: ") + found.join(QStringLiteral(" | "))));

        // Nothing on the way asked a question or reported a problem.
        QVERIFY2(answers->texts.isEmpty(), qPrintable(answers->texts.join(QStringLiteral(" | "))));
        w.close();
        m_w = nullptr;
    }
};

WAVELO_GUI_TEST(WalkthroughTest);
#include "WalkthroughTest.moc"
