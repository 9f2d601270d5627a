// Points and records in the desktop program: the points table of the main data, the points
// calculator, the record editor, the record definition with the generation of lines, and record
// lists exported and imported. With WAVELO_SHOTS_DIR set the windows are saved as pictures.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "gui/MainDataPage.h"
#include "gui/MainWindow.h"
#include "gui/RecordDialogs.h"
#include "meet/Records.h"
#include "meet/Results.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>

using namespace wavelo;
using namespace wavelo::gui;

// The slots depend on one another in declaration order. The definition creates the three record
// lines that the editor edits, and the export writes the times that the import later restores.
class RecordDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::GuiTestEnv> m_env;
    QString m_shots;

    // The widget is always shown and grabbed, and the grab must not be null even when no folder is
    // set. The 60 ms wait lets it paint first.
    void shoot(QWidget* w, const char* name) {
        w->show();
        QTest::qWait(60);
        QPixmap p = w->grab();
        QVERIFY(!p.isNull());
        if (!m_shots.isEmpty())
            QVERIFY(p.save(m_shots + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png")));
    }
    // This is a shorthand for the context shared by every dialog in these tests.
    AppContext& ctx() { return *m_env->ctx; }

private Q_SLOTS:
    void initTestCase() {
        m_shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        if (!m_shots.isEmpty())
            QDir().mkpath(m_shots);
        // German is chosen, so texts such as the record comment "Europarekord" are compared in
        // German.
        m_env = std::make_unique<test::GuiTestEnv>("de");
        QVERIFY(m_env->started);
        QVERIFY(m_env->newMeet());
        QVERIFY(m_env->addEvent(1, 1)); // 50 m freestyle, men
        QVERIFY(m_env->addSwimmer(1, "Fast", 0, "2000-01-01"));
        QVERIFY(m_env->addEntry(1, 1, 1, 4));
        meet::Results results(*ctx().store);
        // This stores a result of 25.00 for lane 4, where swimmer 1 was entered. The points
        // checked later follow from this time.
        QVERIFY(results.saveLanes({1, 99, 1, 0}, {{4, core::parseTime("25.00"), 0, 0, 0}}).ok());
    }

    void pointsTableInMainData() {
        MainWindow w(ctx());
        // With lenpunkte.len a time of 25.00 scores 664; the calculator test gives the same
        // number.
        QCOMPARE(m_env->sqlInt("SELECT Punkte FROM meldung"), 664); // the default table
        MainDataPage* page = w.mainDataPage();
        auto* table = w.findChild<QComboBox*>(QStringLiteral("PointFile"));
        QVERIFY(table);
        // The combo box keeps the table's file name as item data, not as the shown text.
        QCOMPARE(table->currentData().toString(), QStringLiteral("lenpunkte.len"));
        QVERIFY(table->findData(QStringLiteral("worldaquatics-2025-lcm.len")) >= 0);
        page->setFieldText("PointFile", QStringLiteral("worldaquatics-2025-lcm.len"));
        // Saving a new table recomputes the stored points, so the same 25.00 now scores 585.
        QVERIFY(page->save());
        QCOMPARE(ctx().store->mainData().pointFile(), std::string("worldaquatics-2025-lcm.len"));
        QCOMPARE(m_env->sqlInt("SELECT Punkte FROM meldung"), 585); // recomputed with the new table
        w.resize(1200, 820);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        shoot(&w, "points-01-main-data");
        // These four commands must all exist and be enabled once the meet has data.
        for (const char* command : {"ActPCalculator", "ActRekordDef", "ActRekordImport", "ActRekordExport"}) {
            QAction* a = w.findChild<QAction*>(QString::fromLatin1(command));
            QVERIFY2(a && a->isEnabled(), command);
        }
    }

    void calculator() {
        PointsCalculator calc(ctx());
        test::WidgetDriver d(&calc);
        auto* table = d.child<QComboBox>("cbxTable");
        // The table is chosen by file name, so the numbers below come from the same table as the
        // 664 in the main data.
        table->setCurrentIndex(table->findData(QStringLiteral("lenpunkte.len")));
        d.child<QLineEdit>("edtDiscipline")->setText(QStringLiteral("50 FR"));
        d.child<QLineEdit>("edtTime")->setText(QStringLiteral("25.00"));
        QCOMPARE(calc.calculate(), QStringLiteral("664"));
        // With the time cleared, the calculation runs the other way: 1000 points give a time of
        // 21.81.
        d.child<QLineEdit>("edtTime")->clear();
        d.child<QLineEdit>("edtPoints")->setText(QStringLiteral("1000"));
        QCOMPARE(calc.calculate(), QStringLiteral("21.81"));
        d.child<QLineEdit>("edtDiscipline")->setText(QStringLiteral("50 XX"));
        // For an unknown discipline the answer starts with "?" instead of a number.
        QVERIFY(calc.calculate().startsWith(QStringLiteral("?")));
        d.child<QLineEdit>("edtDiscipline")->setText(QStringLiteral("50 FR"));
        // A valid result is calculated again so the picture shows a filled form.
        calc.calculate();
        shoot(&calc, "points-02-calculator");
    }

    void definitionGeneratesLines() {
        // The answerer closes any message box and collects its texts; the editor test checks these
        // texts after a refused save.
        test::BoxAnswerer answers(this);
        RecordDefinition def(ctx());
        test::WidgetDriver d(&def);
        // Three record types give three lines for event 1.
        d.child<QLineEdit>("ERekordTypes")->setText(QStringLiteral("WR ER MR"));
        QVERIFY(def.generate());
        meet::Records r(*ctx().store);
        QCOMPARE(r.lines(r.rnIdOf(1), 1).size(), std::size_t(3));
        shoot(&def, "points-03-record-definition");
    }

    void editorSavesLinesAndRefusesBadTimes() {
        test::BoxAnswerer answers(this);
        RecordEditor editor(ctx(), 1, 1);
        QTableWidget* grid = editor.grid();
        // The three rows come from the definition test, in the order typed: WR, ER, MR.
        QCOMPARE(grid->rowCount(), 3);
        // Column 1 holds the time and column 3 the name.
        grid->item(0, 1)->setText(QStringLiteral("21.50"));
        grid->item(0, 3)->setText(QStringLiteral("Record"));
        grid->item(1, 1)->setText(QStringLiteral("25.00"));
        QVERIFY(editor.save());
        meet::Records r(*ctx().store);
        auto lines = r.lines(r.rnIdOf(1), 1);
        QCOMPARE(lines[0].time, core::parseTime("21.50"));
        QCOMPARE(lines[0].name, std::string("Record"));
        // The winner's 25.00 equals the European record: the record comment of the result line.
        QVERIFY(m_env->exec("UPDATE meldung SET KatCode = 1, Rang = 1"));
        QCOMPARE(r.resultComment(1, 1, 1, 99, 1), std::string("Europarekord"));
        // A seconds part of 75 cannot be parsed as a time. The save is refused, and a message box
        // says why.
        grid->item(2, 1)->setText(QStringLiteral("1:75.00"));
        QVERIFY(!editor.save());
        QVERIFY(!answers.texts.isEmpty());
        // An empty time is accepted.
        grid->item(2, 1)->setText(QString());
        QVERIFY(editor.save());
        editor.resize(900, 320);
        shoot(&editor, "points-04-record-editor");
    }

    void recordListsOutAndIn() {
        test::BoxAnswerer answers(this);
        const QString file = m_env->path("records.lef");
        // The second argument is false for the export dialog "out" and true for the import dialog
        // "in".
        RecordListDialog out(ctx(), false);
        out.setFile(file);
        shoot(&out, "points-05-record-export");
        QVERIFY(out.run());
        QVERIFY(QFile::exists(file));
        // The lines emptied, then filled again from the file.
        meet::Records r(*ctx().store);
        // Each line is copied, its time set to 0 and written back, so every record time in the
        // store is cleared.
        for (auto l : r.lines(r.rnIdOf(1), 1)) {
            l.time = 0;
            QVERIFY(r.update(l).ok());
        }
        RecordListDialog in(ctx(), true);
        in.setFile(file);
        shoot(&in, "points-06-record-import");
        QVERIFY(in.run());
        // Row 0 gets back the 21.50 entered in the editor, which can only have come from the
        // exported file.
        QCOMPARE(r.lines(r.rnIdOf(1), 1)[0].time, core::parseTime("21.50"));
    }
};

WAVELO_GUI_TEST(RecordDialogsTest);
#include "RecordDialogsTest.moc"
