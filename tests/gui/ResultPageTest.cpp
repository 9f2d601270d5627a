// The results page under the offscreen platform: a heat entered by keyboard only (places on
// screen, rows in `meldung`, the lane written when the cursor leaves it), the designation field,
// stepping, late entry, a swap with results, the heats ranking command building an A final, the
// result list command, the withdrawals dialog, and pictures of the page in both languages. With
// WAVELO_SHOTS_DIR set the pictures are kept there.

#include "gui/ResultPage.h"
#include "GuiTestMain.h"
#include "GuiTestUtil.h"
#include "app/TLanguage.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "gui/CalcDialog.h"
#include "gui/FinalDialogs.h"
#include "gui/LaneGrid.h"
#include "gui/LaneSwimmerDialog.h"
#include "gui/MainWindow.h"
#include "gui/RankingDialogs.h"
#include "meet/Seeding.h"
#include "meet/SyntheticMeet.h"
#include "reports/ReportOutput.h"
#include "reports/TVelReport.h"
#include "reports/lists/HtmlPerEvent.h"
#include "store/lifecycle/MeetStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace wavelo;
using namespace wavelo::gui;
using wavelo::gui::test::BoxAnswerer;
using wavelo::gui::test::GuiTestEnv;
using wavelo::gui::test::onModal;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Answers every message box: the button captioned `caption` where there is one (the M368
// choice), else the default button; keeps the texts it saw.
class ChoiceAnswerer : public QObject {
public:
    ChoiceAnswerer(QObject* parent, QString caption) : QObject(parent), m_caption(std::move(caption)) {
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == m_caption) {
                    b->click();
                    return;
                }
            if (box->defaultButton())
                box->defaultButton()->click();
            else
                box->accept();
        });
        t->start(10);
    }
    QStringList texts;

private:
    QString m_caption;
};

} // namespace

class ResultPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<GuiTestEnv> m_env;
    std::unique_ptr<MainWindow> m_win;
    QString m_shots;
    int m_largeMeet = 0;

    ResultPage* page() { return m_win->resultPage(); }
    LaneGrid* grid() { return page()->grid(); }
    int rowOfLane(int lane) { return lane - grid()->laneNumber(0); }
    std::int64_t sqlInt(const std::string& sql) { return m_env->sqlInt(sql); }
    QString placeOf(int lane) { return grid()->row(rowOfLane(lane)).place->text(); }

    void shoot(QWidget* w, const char* name) {
        QTest::qWait(30);
        const QImage img = w->grab().toImage();
        QVERIFY(!img.isNull());
        if (!m_shots.isEmpty())
            QVERIFY(img.save(m_shots + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
    }

private Q_SLOTS:
    void initTestCase() {
        m_shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        m_env = std::make_unique<GuiTestEnv>("de");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        // Event 1: 100 m freestyle, two heats. Event 2: with an A final, ten swimmers in two heats.
        QVERIFY(m_env->addEvent(1, 2, 0));
        QVERIFY(m_env->addEvent(2, 2, 0, {}, 1));
        const char* names[] = {"Keller", "Brunner", "Meier", "Frei", "Huber", "Graf",
                               "Moser",  "Baumann", "Roth",  "Wyss", "Bolt",  "Steiner"};
        for (int i = 0; i < 12; ++i)
            QVERIFY(m_env->addSwimmer(i + 1, names[i], 0, "2010-03-04", i % 2 ? "SCB" : "SCA"));
        for (int lane = 3; lane <= 6; ++lane)
            QVERIFY(m_env->addEntry(lane - 2, 1, 1, lane, 650000));
        QVERIFY(m_env->addEntry(5, 1, 2, 4, 660000));
        QVERIFY(m_env->addEntry(6, 1, 2, 5, 670000));
        for (int i = 0; i < 10; ++i)
            QVERIFY(m_env->addEntry(i + 1, 2, 1 + i / 5, 2 + i % 5, 700000));
        m_win = std::make_unique<MainWindow>(*m_env->ctx);
        m_win->resize(1200, 720);
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        QVERIFY(m_win->runCommand("ActViewResult"));
        QCOMPARE(m_win->currentPage(), static_cast<Page*>(page()));
        QCOMPARE(page()->currentHeat(), (meet::HeatRef{1, 99, 1, 0}));
    }

    // Message boxes of an earlier test may leave the window inactive; the keyboard needs it active.
    void init() {
        m_win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_win.get()));
    }

    // Alt+R opens the Results menu, Alt+H the Help menu: the page's labels take other letters, in
    // either language.
    void altKeysOfThePageAndTheMenusDiffer() {
        for (const char* language : {"de", "us"}) {
            app::Lang().loadLanguage(app::languageIndex(language), true);
            QVERIFY(m_win->runCommand("ActViewResult"));
            const QStringList clashes = test::mnemonicClashes(m_win.get());
            QVERIFY2(clashes.isEmpty(), qPrintable(QString::fromLatin1(language) + QStringLiteral(": ") +
                                                   clashes.join(QStringLiteral("; "))));
        }
        app::Lang().loadLanguage(app::languageIndex("de"), true);
    }

    void cleanupTestCase() {
        m_win.reset();
        m_env.reset();
    }

    void heatByKeyboardShowsPlacesAndWritesLanes() {
        BoxAnswerer boxes(this);
        QVERIFY(page()->showHeat({1, 99, 1, 0}));
        QCOMPARE(grid()->row(rowOfLane(3)).name->text().contains(QStringLiteral("Keller")), true);
        QVERIFY(grid()->row(rowOfLane(2)).name->text().isEmpty());
        QVERIFY(!grid()->row(rowOfLane(2)).time->isEnabled());

        // Lane 4: a time and Enter writes it and goes to lane 5.
        grid()->focusTime(rowOfLane(4));
        QVERIFY(grid()->row(rowOfLane(4)).time->isVisible());
        QTest::keyClicks(grid()->row(rowOfLane(4)).time, QStringLiteral("1:02.34"));
        QTest::keyClick(grid()->row(rowOfLane(4)).time, Qt::Key_Return);
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = 4"), 623040);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid()->row(rowOfLane(5)).time));

        // Lane 5: the same time written as seconds, judge place 2 through Tab; leaving the lane
        // by Tab writes it at once.
        QLineEdit* t5 = grid()->row(rowOfLane(5)).time;
        QTest::keyClicks(t5, QStringLiteral("62.34"));
        QTest::keyClick(t5, Qt::Key_Tab);                          // status
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // judge
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid()->row(rowOfLane(5)).judge));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = 5"), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // fee
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // lane 6
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid()->row(rowOfLane(6)).time));
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = 5"), 623042);
        QCOMPARE(t5->text(), QStringLiteral("1:02.34")); // shown as stored, not as typed

        // Lane 6: a letter in the time field chooses the status by its key letter; the cursor
        // stays in the time field.
        QTest::keyClicks(grid()->row(rowOfLane(6)).time, QStringLiteral("59.80"));
        QTest::keyClick(grid()->row(rowOfLane(6)).time, Qt::Key_D);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid()->row(rowOfLane(6)).time));
        QCOMPARE(grid()->row(rowOfLane(6)).time->text(), QStringLiteral("59.80"));
        QCOMPARE(grid()->row(rowOfLane(6)).status->currentIndex(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(sqlInt("SELECT SortCode FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = 6"), 2);
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = 6"), 598000);

        // Lane 3 typed but not left: the places follow at once, the row waits for the cursor.
        grid()->focusTime(rowOfLane(3));
        QTest::keyClicks(grid()->row(rowOfLane(3)).time, QStringLiteral("1:02.34"));
        QCOMPARE(placeOf(3), QStringLiteral("1."));
        QCOMPARE(placeOf(4), QStringLiteral("1."));
        QCOMPARE(placeOf(5), QStringLiteral("3.")); // the judge place puts lane 5 after the tie
        QVERIFY(placeOf(6).isEmpty());              // disqualified: no place, as in the heat result list
        QVERIFY(placeOf(2).isEmpty());
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = 3"), 0);
        // Leaving the heat writes every changed lane.
        QVERIFY(m_win->runCommand("ActViewEntry"));
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = 3"), 623040);
        QVERIFY(m_win->runCommand("ActViewResult"));
        QCOMPARE(grid()->row(rowOfLane(3)).time->text(), QStringLiteral("1:02.34"));
        QCOMPARE(grid()->row(rowOfLane(5)).judge->value(), 2);
        QCOMPARE(grid()->row(rowOfLane(6)).status->currentIndex(), 2);
        QVERIFY(boxes.texts.isEmpty());
    }

    // The timing console or a script writes a heat while the page shows it: the page follows
    // within a second, without being told, and never drops a lane typed and not yet written.
    void heatWrittenByAnotherProgramAppears() {
        BoxAnswerer boxes(this);
        QVERIFY(page()->showHeat({1, 99, 2, 0}));
        QVERIFY(grid()->row(rowOfLane(4)).time->text().isEmpty());
        auto& mine = *m_env->ctx->store;
        core::TVelIniFile otherSettings(m_env->path("other.ini").toStdString());
        store::MeetStore other(mine.dataDir(), &otherSettings);
        QVERIFY(other.startUp(mine.definitionsDir()).ok());
        QVERIFY(other.openMeet(mine.openMeetNumber()).ok());
        auto write = [&](int lane, int time) {
            QVERIFY(other.meet()
                        .dbMeeting()
                        ->exec("UPDATE meldung SET Zeit = ?1 WHERE Nummer = 1 AND RecType = 99 AND Lauf = 2 AND "
                               "Bahn = ?2",
                               {{"", store::Value(time)}, {"", store::Value(lane)}})
                        .ok());
        };
        write(4, 640000);
        QTRY_COMPARE_WITH_TIMEOUT(grid()->row(rowOfLane(4)).time->text(), QStringLiteral("1:04.00"), 1500);

        // Lane 5 typed, not yet written: the page waits rather than overwrite it.
        grid()->focusTime(rowOfLane(5));
        QTest::keyClicks(grid()->row(rowOfLane(5)).time, QStringLiteral("1:05.5"));
        write(4, 641000);
        QTest::qWait(1200);
        QCOMPARE(grid()->row(rowOfLane(5)).time->text(), QStringLiteral("1:05.5"));
        QCOMPARE(grid()->row(rowOfLane(4)).time->text(), QStringLiteral("1:04.00"));
        QTest::keyClick(grid()->row(rowOfLane(5)).time, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(grid()->row(rowOfLane(4)).time->text(), QStringLiteral("1:04.10"), 1500);
        QCOMPARE(grid()->row(rowOfLane(5)).time->text(), QStringLiteral("1:05.50"));
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 2 AND Bahn = 5"), 655000);
        QVERIFY(boxes.texts.isEmpty());
        // The desktop's own timing console writes through this program's connection: shown too.
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 642000 WHERE Nummer = 1 AND Lauf = 2 AND Bahn = 4"));
        QTRY_COMPARE_WITH_TIMEOUT(grid()->row(rowOfLane(4)).time->text(), QStringLiteral("1:04.20"), 1500);
        // The heat as the other tests expect it.
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 0 WHERE Nummer = 1 AND Lauf = 2"));
        page()->refreshPage();
    }

    void unreadableTimeIsRefusedAndKept() {
        BoxAnswerer boxes(this);
        QVERIFY(page()->showHeat({1, 99, 1, 0}));
        QLineEdit* t = grid()->row(rowOfLane(4)).time;
        grid()->focusTime(rowOfLane(4));
        QTest::keyClicks(t, QStringLiteral("1:75.00"));
        QTest::keyClick(t, Qt::Key_Return);
        QTRY_COMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts[0].contains(QStringLiteral("1:75.00")));
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = 4"), 623040);
        QVERIFY(!page()->canLeave());
        t->setText(QStringLiteral("1:01.00"));
        grid()->row(rowOfLane(4)).dirty = true;
        QVERIFY(page()->canLeave());
        QVERIFY(page()->saveLanes());
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = 4"), 610000);
    }

    // Digits alone read as the command line reads them ("12133" is 1:21.33), and the status line
    // shows the reading while the lane is still being typed; too few digits are refused.
    void digitsAloneReadAsTheCommandLineReadsThem() {
        test::RecordingPrompter asked(*m_env->ctx);
        QVERIFY(page()->showHeat({1, 99, 2, 0}));
        QLineEdit* t = grid()->row(rowOfLane(4)).time;
        grid()->focusTime(rowOfLane(4));
        QTest::keyClicks(t, QStringLiteral("12133"));
        QVERIFY(m_win->statusBar()->currentMessage().endsWith(QStringLiteral(": 1:21.33")));
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 2 AND Bahn = 4"), 0);
        QTest::keyClick(t, Qt::Key_Return);
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 2 AND Bahn = 4"),
                 core::makeTime(1, 21, 3, 3));
        QCOMPARE(t->text(), QStringLiteral("1:21.33"));
        QCOMPARE(core::readTypedTime("12133").value, core::makeTime(1, 21, 3, 3)); // the command line's reading
        // Two digits are no time: refused, nothing stored.
        QLineEdit* t5 = grid()->row(rowOfLane(5)).time;
        QTest::keyClicks(t5, QStringLiteral("12"));
        QVERIFY(m_win->statusBar()->currentMessage().endsWith(q(app::tr("M382"))));
        QTest::keyClick(t5, Qt::Key_Return);
        QCOMPARE(asked.notices.size(), std::size_t(1));
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 2 AND Bahn = 5"), 0);
        grid()->restoreRow(rowOfLane(5));
    }

    // Escape puts the lane back as it is stored, whatever was typed into it since.
    void escapeRestoresTheLaneAsStored() {
        test::RecordingPrompter asked(*m_env->ctx);
        QVERIFY(page()->showHeat({1, 99, 2, 0}));
        QLineEdit* t = grid()->row(rowOfLane(4)).time;
        grid()->focusTime(rowOfLane(4));
        QTest::keyClicks(t, QStringLiteral("1:11.11"));
        QTest::keyClick(t, Qt::Key_D); // disqualified, by its letter
        QCOMPARE(grid()->row(rowOfLane(4)).status->currentIndex(), 2);
        QTest::keyClick(t, Qt::Key_Escape);
        QCOMPARE(t->text(), QStringLiteral("1:21.33"));
        QCOMPARE(grid()->row(rowOfLane(4)).status->currentIndex(), 0);
        QVERIFY(!grid()->row(rowOfLane(4)).dirty);
        grid()->focusTime(rowOfLane(5)); // leaving the lane stores nothing
        QCOMPARE(sqlInt("SELECT Zeit * 10 + SortCode FROM meldung WHERE Nummer = 1 AND Lauf = 2 AND Bahn = 4"),
                 core::makeTime(1, 21, 3, 3) * 10);
        QVERIFY(page()->canLeave());
        QVERIFY(asked.questions.empty() && asked.notices.empty());
    }

    // Every status has its key letter, listed under the lanes; a time typed into a lane that did
    // not start makes it a valid swim again; only valid times of regular swimmers are placed.
    void statusLettersAndPlaces_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("letters"); // the letter of status 0, 1, 2, ...
        QTest::newRow("de") << "de"
                            << "ghdfasuzw";
        QTest::newRow("us") << "us"
                            << "vedsfuntw";
    }
    void statusLettersAndPlaces() {
        QFETCH(QString, language);
        QFETCH(QString, letters);
        test::RecordingPrompter asked(*m_env->ctx);
        app::Lang().loadLanguage(app::languageIndex(language.toStdString()), true);
        for (int s = 0; s < letters.size(); ++s) {
            QCOMPARE(grid()->statusOfKey(letters.mid(s, 1)), s);
            QCOMPARE(grid()->statusOfKey(letters.mid(s, 1).toUpper()), s);
        }
        const QString hint = page()->findChild<QLabel*>(QStringLiteral("resStatusKeys"))->text();
        QVERIFY2(hint.contains(letters.mid(3, 1) + QLatin1Char(' ') + q(core::listItem(app::tr("S5"), 4))),
                 qPrintable(hint));

        QVERIFY(page()->showHeat({1, 99, 2, 0}));
        // Keys go straight to the lane's field: the cursor never leaves a lane, so nothing is stored.
        const auto typeInto = [this](int lane, const QString& keys) {
            QTest::keyClicks(grid()->row(rowOfLane(lane)).time, keys);
        };
        // Lane 4 did not start; lane 5 swims out of competition with no time: neither is placed.
        typeInto(4, letters.mid(3, 1));
        QCOMPARE(grid()->row(rowOfLane(4)).status->currentIndex(), 3);
        typeInto(5, letters.mid(1, 1));
        QCOMPARE(grid()->row(rowOfLane(5)).status->currentIndex(), 1);
        QVERIFY(placeOf(4).isEmpty() && placeOf(5).isEmpty());
        // A time in the lane that did not start: valid again, and placed.
        grid()->row(rowOfLane(4)).time->clear();
        typeInto(4, QStringLiteral("1:04.00"));
        QCOMPARE(grid()->row(rowOfLane(4)).status->currentIndex(), 0);
        QCOMPARE(placeOf(4), QStringLiteral("1."));
        // Out of competition with a faster time, and a disqualification: still no places.
        typeInto(5, QStringLiteral("1:03.00"));
        QCOMPARE(grid()->row(rowOfLane(5)).status->currentIndex(), 1);
        QVERIFY(placeOf(5).isEmpty());
        typeInto(4, letters.mid(2, 1));
        QVERIFY(placeOf(4).isEmpty());
        grid()->restoreRow(rowOfLane(4));
        grid()->restoreRow(rowOfLane(5));
        QVERIFY(grid()->changedRows().empty());
        QVERIFY(asked.questions.empty());
        app::Lang().loadLanguage(app::languageIndex("de"), true);
    }

    void designationAndStepping() {
        BoxAnswerer boxes(this);
        QVERIFY(page()->showHeat({1, 99, 1, 0}));
        QLineEdit* d = page()->designationEdit();
        d->setFocus();
        d->selectAll();
        QTest::keyClicks(d, QStringLiteral("17"));
        QTest::keyClick(d, Qt::Key_Return);
        QTRY_COMPARE(boxes.texts.size(), 1);
        QCOMPARE(boxes.texts[0], q(app::tr("M166")));
        QTRY_COMPARE(m_win->focusWidget(), static_cast<QWidget*>(d));
        QVERIFY(!page()->canLeave()); // refused until corrected (tells M166 again)
        QTRY_COMPARE(boxes.texts.size(), 2);
        QCOMPARE(page()->currentHeat().heat, 1);
        // Corrected: heat 2.
        d->selectAll();
        QTest::keyClicks(d, QStringLiteral("2"));
        QTest::keyClick(d, Qt::Key_Return);
        QCOMPARE(page()->currentHeat(), (meet::HeatRef{1, 99, 2, 0}));
        QVERIFY(page()->canLeave());
        // PgUp and PgDown step from the lanes, the cursor staying in the lanes.
        init();
        grid()->focusTime(rowOfLane(4));
        QTest::keyClick(grid()->row(rowOfLane(4)).time, Qt::Key_PageUp);
        QCOMPARE(page()->currentHeat().heat, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QCOMPARE(page()->currentHeat().heat, 2);
        QVERIFY(grid()->focusRow() >= 0);
        QVERIFY(grid()->row(rowOfLane(4)).name->text().contains(QStringLiteral("Huber")));
        // Past the last heat: M167; back to heat 1 and before it: M168.
        QVERIFY(!page()->stepHeat(true));
        QTRY_COMPARE(boxes.texts.size(), 3);
        QCOMPARE(boxes.texts[2], q(app::tr("M167")));
        QTest::mouseClick(page()->findChild<QPushButton*>(QStringLiteral("resBPrevLauf")), Qt::LeftButton);
        QCOMPARE(page()->currentHeat().heat, 1);
        QVERIFY(!page()->stepHeat(false));
        QTRY_COMPARE(boxes.texts.size(), 4);
        QCOMPARE(boxes.texts[3], q(app::tr("M168")));
        // A wrong designation is given up by going to the event field.
        d->setText(QStringLiteral("9"));
        QVERIFY(!page()->applyDesignation());
        init();
        page()->eventEdit()->setFocus();
        QVERIFY(page()->canLeave());
        QCOMPARE(d->text(), QStringLiteral("1"));
    }

    void lateEntryIntoEmptyLane() {
        BoxAnswerer boxes(this);
        QVERIFY(page()->showHeat({1, 99, 2, 0}));
        QString title;
        page()->setSwimmerPicker([&](const QString& t, int event) {
            title = t;
            return event == 1 ? 11 : 0;
        });
        page()->lateEntry(rowOfLane(7), false);
        QCOMPARE(title, q(app::trf("M278", 2, 7)));
        QCOMPARE(sqlInt("SELECT Bahn FROM meldung WHERE Nummer = 1 AND \"SW-ID\" = 11 AND Lauf = 2"), 7);
        QVERIFY(grid()->row(rowOfLane(7)).name->text().contains(QStringLiteral("Bolt")));
        // The same swimmer again is refused with his name and M112; nothing is added.
        page()->lateEntry(rowOfLane(8), true);
        QTRY_COMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts[0].contains(QStringLiteral("Bolt")));
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE Nummer = 1 AND \"SW-ID\" = 11"), 1);
        page()->setSwimmerPicker({});

        // The picking dialog: the search line narrows the list, the first match is marked.
        LaneSwimmerDialog dlg(*m_env->ctx, title, false, 0, m_win.get());
        QCOMPARE(dlg.windowTitle(), title);
        QTest::keyClicks(dlg.filterEdit(), QStringLiteral("wys"));
        QCOMPARE(dlg.view()->model()->rowCount(), 1);
        QCOMPARE(dlg.chosen(), 10);

        // For an event it offers only who may still swim it: Bolt is entered now; "All swimmers"
        // shows him again.
        LaneSwimmerDialog forEvent(*m_env->ctx, title, false, 1, m_win.get());
        QTest::keyClicks(forEvent.filterEdit(), QStringLiteral("bolt"));
        QCOMPARE(forEvent.view()->model()->rowCount(), 0);
        forEvent.allSwimmers()->setChecked(true);
        QCOMPARE(forEvent.view()->model()->rowCount(), 1);
    }

    void swapWithResultsThroughMove() {
        // Heat 1 lane 4 (Brunner, 1:01.00) and heat 2 lane 4 (Huber, no time yet: give one).
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 655550 WHERE Nummer = 1 AND Lauf = 2 AND Bahn = 4"));
        QVERIFY(page()->showHeat({1, 99, 1, 0}));
        onModal<QInputDialog>(this, [](QInputDialog* dlg) {
            dlg->setIntValue(2);
            dlg->accept();
        });
        {
            ChoiceAnswerer answers(this, q(core::listItem(app::tr("M369"), 3)));
            page()->moveLane(rowOfLane(4), true);
            QCOMPARE(answers.texts.size(), 1);
            // The occupant: name, two-digit year and club.
            QCOMPARE(answers.texts[0], q(app::trf("M368", 2, 4, std::string("Huber, Anna, 10 SCA"))));
        }
        // The swimmers changed heats; the times stayed with the lanes.
        QCOMPARE(sqlInt("SELECT \"SW-ID\" FROM meldung WHERE Nummer = 1 AND Lauf = 2 AND Bahn = 4"), 2);
        QCOMPARE(sqlInt("SELECT \"SW-ID\" FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = 4"), 5);
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 2 AND Bahn = 4"), 655550);
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = 4"), 610000);
        QVERIFY(grid()->row(rowOfLane(4)).name->text().contains(QStringLiteral("Huber")));
        QCOMPARE(grid()->row(rowOfLane(4)).time->text(), QStringLiteral("1:01.00"));
        // Cancelled: nothing moves, M163 is reported.
        onModal<QInputDialog>(this, [](QInputDialog* dlg) {
            dlg->setIntValue(2);
            dlg->accept();
        });
        ChoiceAnswerer answers(this, q(app::tr("G94")));
        page()->moveLane(rowOfLane(4), true);
        QCOMPARE(answers.texts.size(), 2);
        QVERIFY(answers.texts[1].startsWith(q(app::tr("M163"))));
        QCOMPARE(sqlInt("SELECT \"SW-ID\" FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = 4"), 5);
    }

    void heatsRankingBuildsTheAFinal() {
        BoxAnswerer boxes(this);
        // Event 2: ten swimmers, swimmer k swims 1:10.00 + k seconds; swimmer 10 is fastest.
        for (int k = 1; k <= 10; ++k)
            QVERIFY(m_env->exec("UPDATE meldung SET Zeit = ?1 WHERE Nummer = 2 AND \"SW-ID\" = ?2",
                                {{"", store::Value(700000 + (10 - k) * 10000)}, {"", store::Value(k)}}));
        onModal<CalcDialog>(this, [](CalcDialog* dlg) {
            dlg->setSelectionText(QStringLiteral("2"));
            dlg->startButton()->click();
            if (dlg->isVisible())
                static_cast<QDialog*>(dlg)->reject();
        });
        QVERIFY(m_win->runCommand("ActCalcVRanglist"));
        QCOMPARE(sqlInt("SELECT Rang FROM meldung WHERE Nummer = 2 AND RecType = 99 AND \"SW-ID\" = 10"), 1);
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE Nummer = 2 AND RecType = 10"), 8);
        QVERIFY(boxes.texts.isEmpty());

        // The page shows the A final: the fastest in lane 4, the second in lane 5.
        QVERIFY(page()->showEvent(2));
        QLineEdit* d = page()->designationEdit();
        d->setFocus();
        d->selectAll();
        QTest::keyClicks(d, QStringLiteral("A"));
        QTest::keyClick(d, Qt::Key_Return);
        QCOMPARE(page()->currentHeat().round, 10);
        QCOMPARE(page()->roundCombo()->currentIndex(), 1);
        QVERIFY(grid()->row(rowOfLane(4)).name->text().contains(QStringLiteral("Wyss")));
        QVERIFY(grid()->row(rowOfLane(5)).name->text().contains(QStringLiteral("Roth")));
        QCOMPARE(grid()->row(rowOfLane(4)).entry->text(), QStringLiteral("1:10.00"));
        // The round list: back to the heats, then the finals again; semi-finals, which the event
        // does not hold, fall back to the heats.
        Q_EMIT page()->roundCombo()->activated(0);
        QCOMPARE(page()->currentHeat(), (meet::HeatRef{2, 99, 1, 0}));
        Q_EMIT page()->roundCombo()->activated(1);
        QCOMPARE(page()->currentHeat().round, 10);
        Q_EMIT page()->roundCombo()->activated(2);
        QCOMPARE(page()->currentHeat(), (meet::HeatRef{2, 99, 1, 0}));
        QCOMPARE(page()->roundCombo()->currentIndex(), 0);
        Q_EMIT page()->roundCombo()->activated(1);
        QCOMPARE(page()->designationEdit()->text(), QStringLiteral("A"));
        QVERIFY(boxes.texts.isEmpty());
        // Lane commands belong to the heats only.
        QVERIFY(!page()->findChild<QAction*>(QStringLiteral("resActLateEntry"))->isEnabled());
        // A final result marks the event's finals as changed.
        grid()->focusTime(rowOfLane(4));
        QTest::keyClicks(grid()->row(rowOfLane(4)).time, QStringLiteral("1:09.50"));
        QTest::keyClick(grid()->row(rowOfLane(4)).time, Qt::Key_Return);
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 2 AND RecType = 10 AND Bahn = 4"), 695000);
        QCOMPARE(sqlInt("SELECT FinalsChanged FROM rennen WHERE Nummer = 2"), 1);
        page()->eventEdit()->setFocus();
    }

    // The result list names the event whose finals changed as not ranked yet; Enter keeps the
    // finals as they are.
    void aListNeverReplacesTheFinalsOnEnter() {
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE Nummer = 2 AND RecType = 10 AND Zeit > 10"), 1);
        QStringList asked;
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [&asked] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked << box->text();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        t->start(20);
        page()->setReportSink([](reports::TVelReport&, const ResultPage::HtmlPerEvent&) {});
        onModal<CalcDialog>(this, [](CalcDialog* dlg) {
            dlg->setSelectionText(QStringLiteral("2"));
            dlg->startButton()->click();
            if (dlg->isVisible())
                static_cast<QDialog*>(dlg)->reject();
        });
        QVERIFY(m_win->runCommand("ActVRanglist"));
        delete t;
        page()->setReportSink({});
        QCOMPARE(asked, QStringList{q(app::trf("M430", "2"))});
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE Nummer = 2 AND RecType = 10"), 8);
        QCOMPARE(sqlInt("SELECT Zeit FROM meldung WHERE Nummer = 2 AND RecType = 10 AND Bahn = 4"), 695000);
    }

    // The result list prints the places as stored and names the events it would rank differently.
    void resultListCommandPrintsWithoutRanking() {
        BoxAnswerer boxes(this, QMessageBox::No);
        const QString out = QDir::temp().filePath(QStringLiteral("wavelo-resultpage-list.txt"));
        QFile::remove(out);
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 700000 WHERE Nummer = 1 AND Zeit = 0 AND SortCode = 0"));
        const auto places =
            sqlInt("SELECT CAST(total(IFNULL(Rang, 0) * (rowid + 7)) AS INTEGER) FROM meldung WHERE Nummer = 1");
        page()->setReportSink([&](reports::TVelReport& r, const ResultPage::HtmlPerEvent&) {
            QVERIFY(reports::writeReport(r, reports::OutputFormat::Text, out.toStdString()).ok());
        });
        onModal<CalcDialog>(this, [](CalcDialog* dlg) {
            dlg->setSelectionText(QStringLiteral("1"));
            dlg->startButton()->click();
            if (dlg->isVisible())
                static_cast<QDialog*>(dlg)->reject(); // the ranking did not complete; the checks below tell
        });
        QVERIFY(m_win->runCommand("ActVRanglist"));
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains(QStringLiteral("Huber")));
        QVERIFY(text.contains(QStringLiteral("1:01.00")));
        QCOMPARE(boxes.texts, QStringList{q(app::trf("M430", "1"))});
        QCOMPARE(sqlInt("SELECT CAST(total(IFNULL(Rang, 0) * (rowid + 7)) AS INTEGER) FROM meldung WHERE Nummer = 1"),
                 places);
        page()->setReportSink({});
        QFile::remove(out);
    }

    // The result list window's HTML choice: one page per event of the selection and an index, the
    // pages listing the ranked swimmers; off again, the print dialog gets no per-event writer.
    void resultListWritesOneHtmlFilePerEvent() {
        BoxAnswerer boxes(this);
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 700000 WHERE Nummer = 1 AND Zeit = 0 AND SortCode = 0"));
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 612000 WHERE Nummer = 1 AND \"SW-ID\" = 5"));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString error = QStringLiteral("not called");
        bool hadWriter = false;
        page()->setReportSink([&](reports::TVelReport&, const ResultPage::HtmlPerEvent& perEvent) {
            hadWriter = bool(perEvent);
            if (perEvent)
                error = QString::fromStdString(perEvent(dir.path().toStdString()));
        });
        const auto run = [this](bool perEvent) {
            onModal<CalcDialog>(this, [perEvent](CalcDialog* dlg) {
                auto* box = dlg->findChild<QCheckBox*>(QStringLiteral("chkHTMLFilePerRn"));
                QVERIFY(box);
                box->setChecked(perEvent);
                dlg->setSelectionText(QStringLiteral("1"));
                dlg->startButton()->click();
                if (dlg->isVisible())
                    static_cast<QDialog*>(dlg)->reject();
            });
            QVERIFY(m_win->runCommand("ActVRanglist"));
        };
        run(true);
        QVERIFY(hadWriter);
        QCOMPARE(error, QString());
        QFile page1(dir.filePath(QString::fromStdString(reports::eventHtmlFileName(1))));
        QVERIFY2(page1.open(QIODevice::ReadOnly), qPrintable(page1.fileName()));
        const QString html = QString::fromUtf8(page1.readAll());
        QVERIFY(html.contains(QStringLiteral("Huber")));
        QVERIFY(html.contains(QStringLiteral("1:01.20")));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("index.html"))));
        QVERIFY(!QFile::exists(dir.filePath(QString::fromStdString(reports::eventHtmlFileName(2)))));
        run(false);
        QVERIFY(!hadWriter);
        page()->setReportSink({});
    }

    void heatAndFinalsListCommands() {
        BoxAnswerer boxes(this);
        const QString out = QDir::temp().filePath(QStringLiteral("wavelo-resultpage-lists.txt"));
        QString text;
        page()->setReportSink([&](reports::TVelReport& r, const ResultPage::HtmlPerEvent&) {
            QVERIFY(reports::writeReport(r, reports::OutputFormat::Text, out.toStdString()).ok());
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            text = QString::fromUtf8(f.readAll());
        });
        // The current heat's result list: heat 1 of event 1 and nobody of heat 2.
        QVERIFY(page()->showHeat({1, 99, 1, 0}));
        QVERIFY(m_win->runCommand("ActHeatResultList"));
        QVERIFY(text.contains(QStringLiteral("Keller")));
        QVERIFY(text.contains(QStringLiteral("Huber")));
        QVERIFY(!text.contains(QStringLiteral("Brunner")));
        // The finals start list of event 2: the A final, not the heats.
        text.clear();
        onModal<CalcDialog>(this, [](CalcDialog* dlg) {
            dlg->setSelectionText(QStringLiteral("2"));
            dlg->startButton()->click();
        });
        QVERIFY(m_win->runCommand("ActFStartlist"));
        QVERIFY(text.contains(q(core::stageLongText(10, 0))));
        QVERIFY(text.contains(QStringLiteral("Wyss")));
        QVERIFY(!text.contains(QStringLiteral("Keller"))); // rank 10: heats only
        page()->setReportSink({});
        QFile::remove(out);
        QVERIFY(boxes.texts.isEmpty());
    }

    void swimOffDialogWritesItsHeat() {
        BoxAnswerer boxes(this);
        FinalSwimOffDialog dlg(*m_env->ctx, m_win.get());
        dlg.load(2, 0);
        QCOMPARE(dlg.remainingList()->count(), 10);
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnNewHeat")), Qt::LeftButton);
        QCOMPARE(dlg.heatList()->count(), 1);
        for (int i = 0; i < 2; ++i) {
            dlg.remainingList()->setCurrentRow(dlg.remainingList()->count() - 1);
            QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnAdd")), Qt::LeftButton);
        }
        QCOMPARE(dlg.heatSwimmerList()->count(), 2);
        QCOMPARE(dlg.remainingList()->count(), 8);
        QVERIFY(dlg.saveChanges());
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE Nummer = 2 AND RecType = 8 AND Lauf = 1"), 2);
        // The page reaches it as X1.
        QVERIFY(page()->showEvent(2));
        page()->designationEdit()->setText(QStringLiteral("X1"));
        QVERIFY(page()->applyDesignation());
        QCOMPARE(page()->currentHeat().round, 8);
        QCOMPARE(page()->roundCombo()->currentIndex(), 3);
        QVERIFY(boxes.texts.isEmpty());
    }

    void finalsCommandsOpenTheirDialogsOnTheShownEvent() {
        QVERIFY(page()->showEvent(2));
        int seenEvent = 0;
        onModal<FinalDispensDialog>(this, [&](FinalDispensDialog* dlg) {
            seenEvent = dlg->event();
            dlg->reject();
        });
        QVERIFY(m_win->runCommand("ActFinalDispens"));
        QCOMPARE(seenEvent, 2);
        seenEvent = 0;
        onModal<FinalSwimOffDialog>(this, [&](FinalSwimOffDialog* dlg) {
            seenEvent = dlg->event();
            dlg->reject();
        });
        QVERIFY(m_win->runCommand("ActFinalSwimOff"));
        QCOMPARE(seenEvent, 2);
    }

    void withdrawalsDialogMovesTheReserveUp() {
        BoxAnswerer boxes(this);
        // Event 2 again without the final result, so the ranking may rebuild the final quietly.
        QVERIFY(m_env->exec("UPDATE meldung SET Zeit = 0 WHERE Nummer = 2 AND RecType = 10"));
        QVERIFY(m_env->exec("UPDATE rennen SET FinalsChanged = 0 WHERE Nummer = 2"));
        FinalDispensDialog dlg(*m_env->ctx, m_win.get());
        dlg.load(2, 0);
        QCOMPARE(dlg.finalistList()->count(), 8);
        QCOMPARE(dlg.reserveList()->count(), 2);
        dlg.finalistList()->setCurrentRow(0);
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnWithdraw")), Qt::LeftButton);
        QCOMPARE(dlg.withdrawnList()->count(), 1);
        QCOMPARE(dlg.reserveList()->count(), 1);
        QVERIFY(dlg.saveChanges());
        QCOMPARE(sqlInt("SELECT DispRang FROM meldung WHERE Nummer = 2 AND RecType = 99 AND \"SW-ID\" = 10"), 9);
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE Nummer = 2 AND RecType = 10 AND \"SW-ID\" = 10"), 0);
        QCOMPARE(sqlInt("SELECT count(*) FROM meldung WHERE Nummer = 2 AND RecType = 10 AND \"SW-ID\" = 2"), 1);
        // An unknown event is refused with M62.
        dlg.eventEdit()->setText(QStringLiteral("77"));
        QTest::keyClick(dlg.eventEdit(), Qt::Key_Return);
        QTRY_COMPARE(boxes.texts.size(), 1);
        QCOMPARE(boxes.texts[0], q(app::tr("M62")));
        QCOMPARE(dlg.event(), 2);
    }

    void pictures() {
        QVERIFY(page()->showHeat({1, 99, 1, 0}));
        shoot(m_win.get(), "results-page-de");
        app::Lang().loadLanguage(app::languageIndex("us"), true);
        QCOMPARE(page()->findChild<QLabel*>(QStringLiteral("resHdrLane"))->text(), QStringLiteral("Lane"));
        QCOMPARE(grid()->row(0).status->itemText(2), q(core::listItem(app::tr("S5"), 3)));
        shoot(m_win.get(), "results-page-en");
        {
            ResultListDialog dlg(*m_env->ctx, RankingKind::Heats, {}, m_win.get());
            dlg.setSelectionText(QStringLiteral("1-2"));
            dlg.show();
            shoot(&dlg, "resultlist-window-en");
        }
        {
            FinalSwimOffDialog dlg(*m_env->ctx, m_win.get());
            dlg.load(2, 0);
            dlg.show();
            shoot(&dlg, "swimoffs-en");
        }
        {
            FinalDispensDialog dlg(*m_env->ctx, m_win.get());
            dlg.load(2, 0);
            dlg.show();
            shoot(&dlg, "withdrawals-en");
        }
        app::Lang().loadLanguage(app::languageIndex("de"), true);
        QCOMPARE(page()->findChild<QLabel*>(QStringLiteral("resHdrLane"))->text(), QStringLiteral("Bahn"));
        QVERIFY(page()->showHeat({2, 10, 1, 1}) || page()->showEvent(2));
        shoot(m_win.get(), "results-final-de");
    }

    // On the large synthetic meet (6,000 swimmers, 20,000 entries, seeded): switching to the page
    // and stepping to the next heat. Run with WAVELO_GUI_BENCH=1; the figures are printed, the
    // limit (50 ms) is checked by whoever reads them, never asserted here.
    void benchmarkLargeMeet() {
        if (qEnvironmentVariableIsEmpty("WAVELO_GUI_BENCH"))
            QSKIP("set WAVELO_GUI_BENCH=1 to measure on the large meet");
        // QBENCHMARK runs the function more than once; the meet is made the first time.
        auto& store = *m_env->ctx->store;
        if (m_largeMeet == 0) {
            QVERIFY(m_win->runCommand("ActViewMainData"));
            store.closeMeet();
            QVERIFY(store.openMeet(-1).ok());
            QVERIFY(meet::fillSyntheticMeet(store, meet::SyntheticOptions{}).ok());
            meet::Seeding seed(store);
            QVERIFY(seed.run("", {}).ok());
            m_largeMeet = store.openMeetNumber();
            store.closeMeet();
            m_win->openMeet(m_largeMeet);
        }
        QVERIFY(m_win->runCommand("ActViewResult"));
        QVERIFY(page()->showEvent(1));
        QVERIFY(page()->grid()->count() == 10);
        QElapsedTimer t;
        qint64 worstSwitch = 0, worstStep = 0;
        for (int i = 0; i < 10; ++i) {
            m_win->showPage(0);
            QApplication::processEvents();
            t.start();
            m_win->showPage(3);
            QApplication::processEvents();
            worstSwitch = std::max(worstSwitch, t.elapsed());
        }
        for (int i = 0; i < 20; ++i) {
            t.start();
            QVERIFY(page()->stepHeat(i % 10 < 5));
            QApplication::processEvents();
            worstStep = std::max(worstStep, t.elapsed());
        }
        qInfo("results page on the large meet: switch to the page %lld ms, next heat %lld ms (worst)", worstSwitch,
              worstStep);
        bool forward = true;
        QBENCHMARK {
            if (!page()->stepHeat(forward))
                forward = !forward;
            QApplication::processEvents();
        }
    }
};

WAVELO_GUI_TEST(ResultPageTest);
#include "ResultPageTest.moc"
