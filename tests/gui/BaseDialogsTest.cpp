// The club and swimmer registers edited through their dialogs: every change goes through the
// data layer's rules (club check, swimmer save rules, copying a base swimmer into the meet).

#include "gui/BaseDialogs.h"
#include "GuiTestMain.h"
#include "app/ProgramSettings.h"
#include "app/TLanguage.h"
#include "gui/AppContext.h"
#include "gui/Startup.h"
#include "store/base/BaseData.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace wavelo;
using namespace wavelo::gui;

// Test fixture that edits the club and swimmer registers through their dialogs. The tests share
// one context and build on each other's data: the club SCAB saved in the first test is the club
// the later swimmer tests refer to.
class BaseDialogsTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Context built in initTestCase from settings that point its data and definitions folders into
    // m_dir.
    std::unique_ptr<AppContext> m_ctx;
    // Text of each message box that answerBoxes has answered, in order. Tests clear it just before
    // the step whose boxes they count.
    QStringList m_boxes;

    // Polls every 20 ms for the active modal widget. If it is a QMessageBox, its text is recorded
    // and Yes is clicked, or the box is accepted when it has no Yes button. Other modal windows
    // are left alone. The timer is parented to the test object, so it keeps running for every test
    // once it is started.
    void answerBoxes() {
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                m_boxes << box->text();
                if (auto* yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->accept();
            }
        });
        t->start(20);
    }

private Q_SLOTS:
    void initTestCase() {
        // Set before programSettings() is first used here, naming an ini file inside the temporary
        // folder.
        qputenv("WAVELO_INI", m_dir.filePath(QStringLiteral("wavelo.ini")).toUtf8());
        auto& s = app::programSettings();
        // Folder settings are written with a trailing '/' appended to the path.
        s.writeString("Config", "edtDataDir",
                      (m_dir.filePath(QStringLiteral("data")) + QLatin1Char('/')).toStdString());
        s.writeString("Config", "edtDefDir", (m_dir.filePath(QStringLiteral("defs")) + QLatin1Char('/')).toStdString());
        s.writeInteger("Config", "lbxLanguage", app::languageIndex("us"));
        // Runs after the language index is written, so the "us" language is the one set up.
        initialiseLanguage({});
        m_ctx = std::make_unique<AppContext>(s);
        // startUp must succeed before openMeet; -1 is the number passed to openMeet here.
        QVERIFY(m_ctx->store->startUp(m_ctx->config().definitionsDirectory()).ok());
        QVERIFY(m_ctx->store->openMeet(-1).ok());
        // Started last, so every message box raised by any later test is answered without
        // blocking.
        answerBoxes();
    }
    void cleanupTestCase() { m_ctx.reset(); }

    // The abbreviation is typed in lower case and comes back as "SCAB" in the grid. The town is
    // looked up again as the official address of SCAB in the base database.
    void newClubWithItsAddress() {
        ClubDialog dlg(*m_ctx);
        dlg.startNew();
        dlg.editor("KlubAbk")->setText(QStringLiteral("scab"));
        dlg.editor("Name60")->setText(QStringLiteral("Schwimmclub Aare Bern"));
        dlg.editor("Nation")->setText(QStringLiteral("SUI"));
        dlg.editor("adr.Ort")->setText(QStringLiteral("Bern"));
        QVERIFY(dlg.saveCurrent());
        QCOMPARE(dlg.grid()->rowCount(), 1);
        QCOMPARE(dlg.grid()->item(0, 0)->text(), QStringLiteral("SCAB"));
        auto addr = store::clubAddress(m_ctx->store->base().dbStamm(), nullptr, "SCAB", store::AddressKind::Official);
        QVERIFY(addr.found);
        QCOMPARE(QString::fromStdString(addr.ort), QStringLiteral("Bern"));
    }

    // Relies on the club saved by newClubWithItsAddress being row 0. Saving with nation "QQQ" must
    // fail and raise at least one box. After reload, the row count and the stored nation "SUI"
    // must be unchanged.
    void clubWithUnknownNationIsRefusedAndNothingStored() {
        ClubDialog dlg(*m_ctx);
        const int before = dlg.grid()->rowCount();
        dlg.grid()->setCurrentCell(0, 0);
        dlg.editor("Nation")->setText(QStringLiteral("QQQ"));
        m_boxes.clear();
        QVERIFY(!dlg.saveCurrent());
        QVERIFY(!m_boxes.isEmpty());
        dlg.reload();
        QCOMPARE(dlg.grid()->rowCount(), before);
        QCOMPARE(dlg.editor("Nation")->text(), QStringLiteral("SUI"));
    }

    // The base swimmer belongs to SCAB, so its nation is filled in from that club. It is then
    // copied into the meet, and a meet swimmer dialog opened afterwards must show it as its only
    // row.
    void baseSwimmerIsCopiedIntoTheMeet() {
        SwimmerDialog base(*m_ctx, true);
        base.startNew();
        base.editor("Name")->setText(QStringLiteral("Muster"));
        base.editor("Vorname")->setText(QStringLiteral("Anna"));
        base.editor("Birthdate")->setText(QStringLiteral("2010-04-02"));
        // Index 1 is checked again on the meet copy, so the gender carries over as the same combo
        // entry.
        base.genderBox()->setCurrentIndex(1);
        base.editor("KlubAbk")->setText(QStringLiteral("SCAB"));
        base.editor("LizNum")->setText(QStringLiteral("123456"));
        QVERIFY(base.saveCurrent());
        QCOMPARE(base.grid()->rowCount(), 1);
        QCOMPARE(base.editor("Nation")->text(), QStringLiteral("SUI")); // from the club
        QVERIFY(base.copyToMeet());
        SwimmerDialog meet(*m_ctx, false);
        QCOMPARE(meet.grid()->rowCount(), 1);
        QCOMPARE(meet.editor("Name")->text(), QStringLiteral("Muster"));
        QCOMPARE(meet.editor("LizNum")->text(), QStringLiteral("123456"));
        QCOMPARE(meet.genderBox()->currentIndex(), 1); // chosen by name, not typed as a number
    }

    // Club "NOPE" does not exist, so saving must fail, and a reload must show the same number of
    // rows as before.
    void swimmerOfAnUnknownClubIsRefused() {
        SwimmerDialog base(*m_ctx, true);
        const int before = base.grid()->rowCount();
        base.startNew();
        base.editor("Name")->setText(QStringLiteral("Niemand"));
        base.editor("KlubAbk")->setText(QStringLiteral("NOPE"));
        QVERIFY(!base.saveCurrent());
        base.reload();
        QCOMPARE(base.grid()->rowCount(), before);
    }

    // A new swimmer typed by keyboard: the cursor starts in Name, Enter saves and keeps the window
    // open, and closing with an edit not saved asks (Yes saves it).
    void typedSwimmerIsSavedOnEnterAndNotLostOnClose() {
        // The dialog is shown and made active so that keyboard focus and key presses reach it.
        SwimmerDialog dlg(*m_ctx, false);
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        const int before = dlg.grid()->rowCount();
        // After New, focus must be in Name. Tab moves it to the next field, which the final check
        // shows is Vorname, and Return saves without closing the window.
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnNew")), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.editor("Name")));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Keller"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Lea"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.grid()->rowCount(), before + 1);
        QVERIFY(!dlg.hasUnsavedEdits());

        // "na" is appended to "Lea", giving "Leana". Closing with that edit unsaved raises exactly
        // one box; answerBoxes clicks Yes, which saves it.
        QTest::keyClicks(dlg.editor("Vorname"), QStringLiteral("na"));
        QVERIFY(dlg.hasUnsavedEdits());
        m_boxes.clear();
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(!dlg.isVisible());
        // The saved swimmer is read back from the meet's swimmer table by name.
        auto& t = m_ctx->store->meet().tblSwim();
        QVERIFY(t.locate("Name", {store::Value(std::string("Keller"))}));
        QCOMPARE(QString::fromStdString(t.asString("Vorname")), QStringLiteral("Leana"));
    }
};

// Registers the test class with the GUI test runner.
WAVELO_GUI_TEST(BaseDialogsTest);
#include "BaseDialogsTest.moc"
