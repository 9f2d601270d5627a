// The main window under the offscreen platform: command guard, page switch, language switch and
// creating a meet through the main-data page. Settings and data live in a temporary directory.

#include "gui/MainWindow.h"
#include "GuiTestMain.h"
#include "GuiTestUtil.h"
#include "app/ProgramSettings.h"
#include "app/TLanguage.h"
#include "gui/AppContext.h"
#include "gui/CommandRegistry.h"
#include "gui/ConfigDialog.h"
#include "gui/MainDataPage.h"
#include "gui/MeetDialogs.h"
#include "gui/Page.h"
#include "gui/Startup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace wavelo;
using namespace wavelo::gui;
using wavelo::gui::test::BoxAnswerer;
using wavelo::gui::test::onModal;

namespace {

// A Page whose answers to the main window's guard calls are recorded: the test sets what canLeave
// returns through leave, and reads afterwards how often the window asked to leave, stored edits
// and refreshed the page.
class CountingPage : public Page {
public:
    // What canLeave answers; true unless a test sets it false, so a window can switch away from
    // this page by default.
    bool leave = true;
    // pageGuard clears stores and refreshes before running its command but never leaveAsked, so
    // its check that leaveAsked is 1 also covers any canLeave calls made while the page was put in
    // place and shown.
    int stores = 0, refreshes = 0, leaveAsked = 0;
    bool canLeave() override {
        ++leaveAsked;
        return leave;
    }
    void storeEdits() override { ++stores; }
    void refreshPage() override { ++refreshes; }
};

// Index of a language code in the program's language list; the tests store it in the settings and
// pass it to loadLanguage, so German and English captions can be compared.
int german() { return app::languageIndex("de"); }
int english() { return app::languageIndex("us"); }

} // namespace

// Every test builds its own MainWindow on the one shared context, but the store, settings and
// claim carry over in declaration order: newMeetThroughTheMainDataPage creates meet 1, and the
// later tests open meet 1 and expect German captions.
class MainWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Made in initTestCase after the settings are written and reset in cleanupTestCase; it holds
    // the store, the settings and the meet claim that the windows act on.
    std::unique_ptr<AppContext> m_ctx;

    // Absolute path inside the temporary directory, where the settings file, the data directory,
    // the definitions and every file the tests make are placed.
    QString path(const char* rel) const { return m_dir.filePath(QString::fromLatin1(rel)); }

private Q_SLOTS:
    // The settings file is pointed into the temporary directory before programSettings() is
    // called, then the data and definitions directories and German are written, so
    // initialiseLanguage and the store's startUp read those values rather than the user's own.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        qputenv("WAVELO_INI", path("wavelo.ini").toUtf8());
        auto& s = app::programSettings();
        // Written with a trailing slash; the store reports the data directory in that form, as the
        // comparisons here and in the config test expect.
        s.writeString("Config", "edtDataDir", (path("data") + QLatin1Char('/')).toStdString());
        s.writeString("Config", "edtDefDir", (path("defs") + QLatin1Char('/')).toStdString());
        s.writeInteger("Config", "lbxLanguage", german());
        // With an empty argument the language comes from the setting just written, which the next
        // line confirms is German.
        initialiseLanguage({});
        QCOMPARE(app::Lang().currentLanguage(), german());
        m_ctx = std::make_unique<AppContext>(s);
        QVERIFY(m_ctx->store->startUp(m_ctx->config().definitionsDirectory()).ok());
        QCOMPARE(QString::fromStdString(m_ctx->store->dataDir()), path("data") + QLatin1Char('/'));
    }

    void cleanupTestCase() { m_ctx.reset(); }

    // The action list has exactly one action per command table entry; a caption that is empty or
    // equal to the command's name counts as missing, and a few captions and shortcuts are checked
    // word for word.
    void everyCommandHasItsGermanCaption() {
        app::Lang().loadLanguage(german(), true);
        MainWindow w(*m_ctx);
        QCOMPARE(static_cast<int>(w.actionList()->actions().size()), static_cast<int>(commandTable().size()));
        for (const auto& c : commandTable()) {
            QAction* a = w.action(c.name);
            QVERIFY2(a, c.name);
            QVERIFY2(!a->text().isEmpty() && a->text() != QString::fromLatin1(c.name), c.name);
        }
        QCOMPARE(w.action("ActReorgAll")->text(), QStringLiteral("Daten komprimieren"));
        QCOMPARE(w.action("ActNewMeeting")->text(), QStringLiteral("Neue Veranstaltung"));
        QCOMPARE(w.action("ActTerminate")->shortcut(), QKeySequence(QStringLiteral("Alt+F4")));
        QCOMPARE(w.action("ActChronData")->shortcut(), QKeySequence(Qt::Key_F5));
        // Commands of later releases are there but disabled, with a note.
        QVERIFY(!w.action("ActSpezRekConvert")->isEnabled());
        // A disabled later-release command carries its note in the tooltip, so the tooltip must be
        // longer than the caption alone.
        QVERIFY(w.action("ActSpezRekConvert")->toolTip().size() > w.action("ActSpezRekConvert")->text().size());
        QVERIFY(w.action("ActScoreboardSetup")->isEnabled());
    }

    // Goes through the whole command table, so any other command made checkable fails the exact
    // list of the four page views.
    void onlyThePageSwitchesCarryACheckMark() {
        MainWindow w(*m_ctx);
        QStringList checkable;
        for (const auto& c : commandTable())
            if (w.action(c.name)->isCheckable())
                checkable << QString::fromLatin1(c.name);
        QCOMPARE(checkable, (QStringList{QStringLiteral("ActViewMainData"), QStringLiteral("ActViewEvent"),
                                         QStringLiteral("ActViewEntry"), QStringLiteral("ActViewResult")}));
    }

    // The rows label ActEditConfig as tag below 100 and ActSetLanguage as tag 100; a page refusing
    // to be left stops both, while on leave the first stores the edits, runs and refreshes once
    // and the second only runs.
    void pageGuard_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("leave");
        QTest::addColumn<bool>("ran");
        QTest::addColumn<int>("stores");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("refused, tag below 100") << "ActEditConfig" << false << false << 0 << 0;
        QTest::newRow("refused, tag 100") << "ActSetLanguage" << false << false << 0 << 0;
        QTest::newRow("tag below 100 stores, runs, refreshes") << "ActEditConfig" << true << true << 1 << 1;
        QTest::newRow("tag 100 only runs") << "ActSetLanguage" << true << true << 0 << 0;
    }

    // setHandler replaces the command's body with one that sets run, so the test sees whether the
    // guard let the command through without its real effect; canLeave must be asked exactly once
    // either way.
    void pageGuard() {
        QFETCH(QString, command);
        QFETCH(bool, leave);
        QFETCH(bool, ran);
        QFETCH(int, stores);
        QFETCH(int, refreshes);
        MainWindow w(*m_ctx);
        auto* page = new CountingPage;
        // The counting page takes slot 0 and is shown, so it is the current page whose canLeave
        // the guard asks.
        w.replacePage(0, page);
        w.showPage(0);
        page->leave = leave;
        page->stores = page->refreshes = 0;
        bool run = false;
        w.setHandler(command.toStdString(), [&] { run = true; });
        QCOMPARE(w.runCommand(command.toStdString()), ran);
        QCOMPARE(run, ran);
        QCOMPARE(page->leaveAsked, 1);
        QCOMPARE(page->stores, stores);
        QCOMPARE(page->refreshes, refreshes);
    }

    // Triggering the entry view while the page refuses leaves page 0 current, and the check marks
    // stay with the main-data view instead of following the trigger.
    void pageSwitchRefusedKeepsThePage() {
        MainWindow w(*m_ctx);
        auto* page = new CountingPage;
        w.replacePage(0, page);
        w.showPage(0);
        page->leave = false;
        w.action("ActViewEntry")->trigger();
        QCOMPARE(w.currentPageIndex(), 0);
        QVERIFY(w.action("ActViewMainData")->isChecked());
        QVERIFY(!w.action("ActViewEntry")->isChecked());
    }

    // The inner block ends the window's life before the setting is read, so whatever close or
    // destruction writes is in place; the -1 default would show a key that was never written.
    void ctrl3ShowsEntriesAndIsSavedAsActivePanel() {
        {
            MainWindow w(*m_ctx);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTest::keyClick(&w, Qt::Key_3, Qt::ControlModifier);
            QCOMPARE(w.currentPageIndex(), 2);
            QVERIFY(w.action("ActViewEntry")->isChecked());
            QTest::keyClick(&w, Qt::Key_3, Qt::ControlModifier); // already shown: nothing changes
            QCOMPARE(w.currentPageIndex(), 2);
            QVERIFY(w.close());
        }
        QCOMPARE(m_ctx->settings.readInteger("Grunddaten", "ActivePanel", -1), 2);
    }

    // Captions change on the open window without rebuilding it; German is loaded again at the end,
    // both to check the first menu's caption returns and because later tests read German texts.
    void languageSwitchChangesCaptionsLive() {
        MainWindow w(*m_ctx);
        app::Lang().loadLanguage(german(), true);
        QCOMPARE(w.action("ActReorgAll")->text(), QStringLiteral("Daten komprimieren"));
        const QString germanMenu = w.menuBar()->actions().first()->text();
        app::Lang().loadLanguage(english(), true);
        QVERIFY(w.action("ActReorgAll")->text() != QStringLiteral("Daten komprimieren"));
        QVERIFY(!w.action("ActReorgAll")->text().isEmpty());
        QVERIFY(w.menuBar()->actions().first()->text() != germanMenu);
        app::Lang().loadLanguage(german(), true);
        QCOMPARE(w.menuBar()->actions().first()->text(), germanMenu);
    }

    // Creates meet 1 that the later tests open; the data directory gets M0001 only on save, and 6
    // typed into edtBahnBis becomes the stored lane count.
    void newMeetThroughTheMainDataPage() {
        MainWindow w(*m_ctx);
        w.show();
        QVERIFY(!w.action("ActCloseMeeting")->isEnabled());
        QVERIFY(w.runCommand("ActNewMeeting"));
        MainDataPage* page = w.mainDataPage();
        QVERIFY(page->isNewMeet());
        QVERIFY(!QDir(path("data/M0001")).exists()); // nothing exists before it is saved
        page->setFieldText("edtBez", QStringLiteral("Herbstmeeting"));
        page->setFieldText("edtOrt", QStringLiteral("Bern"));
        page->setFieldText("edtBahnBis", QStringLiteral("6"));
        page->findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
        QVERIFY(QFile::exists(path("data/M0001/meeting.ini")));
        QCOMPARE(m_ctx->store->openMeetNumber(), 1);
        QCOMPARE(QString::fromStdString(m_ctx->store->mainData().name()), QStringLiteral("Herbstmeeting"));
        QCOMPARE(m_ctx->store->mainData().laneCount(), 6);
        QVERIFY(w.windowTitle().endsWith(QStringLiteral(" - Herbstmeeting")));
        QVERIFY(w.action("ActCloseMeeting")->isEnabled());
        QCOMPARE(page->meetList()->count(), 1);
        // Lanes by the rules are shown for six lanes, the rest cleared and disabled.
        auto lane = [&](int i) { return static_cast<QSpinBox*>(page->field("edtBahn" + std::to_string(i))); };
        QCOMPARE(lane(1)->value(), 3);
        QCOMPARE(lane(2)->value(), 4);
        QVERIFY(!lane(7)->isEnabled());

        // An edit is stored when a command runs.
        page->setFieldText("edtOrt", QStringLiteral("Thun"));
        // Running any command stores the page's pending edit, so the place read back from the
        // store is the new one.
        QVERIFY(w.runCommand("ActViewEvent"));
        QCOMPARE(QString::fromStdString(m_ctx->store->mainData().place()), QStringLiteral("Thun"));

        // Closing and reopening from the list.
        QVERIFY(w.runCommand("ActCloseMeeting"));
        QCOMPARE(m_ctx->store->openMeetNumber(), -1);
        QVERIFY(!w.action("ActCloseMeeting")->isEnabled());
        // "Open meet" (Ctrl+O) offers the meets of the data directory.
        QStringList offered;
        // The input dialog that ActOpenMeeting opens is answered with its first offered entry;
        // QTRY_COMPARE then polls until the meet is open, since the answer arrives from the event
        // loop.
        onModal<QInputDialog>(this, [&offered](QInputDialog* d) {
            offered = d->comboBoxItems();
            d->setTextValue(offered.value(0));
            d->accept();
        });
        QVERIFY(w.runCommand("ActOpenMeeting"));
        QTRY_COMPARE(m_ctx->store->openMeetNumber(), 1);
        // An entry is the meet number padded to four digits, two spaces and the meet's name, so
        // meet 1 reads 0001 followed by the name.
        QCOMPARE(offered, QStringList{QStringLiteral("0001  Herbstmeeting")});
        QVERIFY(w.runCommand("ActCloseMeeting"));
        w.openMeet(1);
        QCOMPARE(m_ctx->store->openMeetNumber(), 1);

        // A meet another program made shows in the list without a restart, and goes again.
        QVERIFY(QDir().mkpath(path("data/M0002")));
        QVERIFY(QFile::copy(path("data/M0001/meeting.ini"), path("data/M0002/meeting.ini")));
        page->refreshPage();
        QCOMPARE(page->meetList()->count(), 2);
        QVERIFY(QDir(path("data/M0002")).removeRecursively());
        page->refreshPage();
        QCOMPARE(page->meetList()->count(), 1);
    }

    // Two desktops editing one meet would undo each other's work: the second is told and may look
    // at the meet read-only; nothing it does reaches the meet's files.
    void secondDesktopOnAMeetOpensItReadOnly() {
        // The meet is closed and this context's claim dropped so that MeetClaim::take can hold
        // meet 1 as another desktop would; other keeps that claim until it is reset below.
        m_ctx->store->closeMeet();
        m_ctx->claim.reset();
        auto other = store::MeetClaim::take(m_ctx->store->dataDir(), 1);
        QVERIFY(other);
        MainWindow w(*m_ctx);
        w.show();
        QString asked;
        onModal<QMessageBox>(this, [&asked](QMessageBox* box) {
            asked = box->text();
            box->button(QMessageBox::No)->click();
        });
        // Answering No leaves no meet open; the question must mention the meet number 1.
        w.openMeet(1);
        QCOMPARE(m_ctx->store->openMeetNumber(), -1);
        QVERIFY2(asked.contains(QStringLiteral("1")), qPrintable(asked));

        onModal<QMessageBox>(this, [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        w.openMeet(1);
        QCOMPARE(m_ctx->store->openMeetNumber(), 1);
        QVERIFY(m_ctx->store->readOnly());
        // The label text is German here, since German was loaded again by the language test.
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("lblMeetNumber"))->text().contains(QStringLiteral("schreibgesch")));
        // The meeting.ini bytes are kept so that the failing save and the refused database update
        // can be shown to leave the file byte for byte the same.
        const QByteArray ini = [&] {
            QFile f(path("data/M0001/meeting.ini"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        store::MainData d = m_ctx->store->mainData();
        QVERIFY(d.set("edtOrt", "Biel").ok());
        QVERIFY(!m_ctx->store->saveMainData(d).ok());
        QVERIFY(!m_ctx->store->meet().dbMeeting()->exec("UPDATE abschnitte SET Nummer = Nummer").ok());
        QFile f(path("data/M0001/meeting.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), ini);

        // Once the other desktop lets go, opening it again edits it.
        other.reset();
        // With the other claim gone, opening takes this context's own claim, so a further take on
        // meet 1 fails.
        w.openMeet(1);
        QVERIFY(!m_ctx->store->readOnly());
        QVERIFY(m_ctx->claim);
        QVERIFY(!store::MeetClaim::take(m_ctx->store->dataDir(), 1));
    }

    // An unknown nation code keeps the main-data page on screen and a box is shown; cancel drops
    // the bad edit so the next switch succeeds.
    void invalidNationKeepsThePage() {
        MainWindow w(*m_ctx);
        w.openMeet(1);
        BoxAnswerer answer(this);
        MainDataPage* page = w.mainDataPage();
        page->setFieldText("ENation", QStringLiteral("XYZ"));
        QVERIFY(!w.runCommand("ActViewEntry"));
        QCOMPARE(w.currentPageIndex(), 0);
        QVERIFY(!answer.texts.isEmpty());
        page->cancel();
        QVERIFY(w.runCommand("ActViewEntry"));

        // A wrong fee names the field as the page shows it, with what was typed.
        QVERIFY(w.runCommand("ActViewMainData"));
        // The message starts with the field's caption as the page shows it, then the typed text in
        // quotes, e.g. caption: 'abc', and never the internal field name.
        page->setFieldText("ESwimmerFee", QStringLiteral("abc"));
        const int before = answer.texts.size();
        QVERIFY(!w.runCommand("ActViewEntry"));
        QCOMPARE(answer.texts.size(), before + 1);
        const QString text = answer.texts.last();
        QVERIFY2(text.startsWith(QString::fromStdString(page->fieldCaption("ESwimmerFee")) + QStringLiteral(": 'abc'")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("ESwimmerFee")), qPrintable(text));
        page->cancel();
    }

    // Escape brings the stored main data back; leaving the page afterwards stores nothing.
    void escapeRestoresTheMainData() {
        MainWindow w(*m_ctx);
        w.openMeet(1);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        MainDataPage* page = w.mainDataPage();
        auto* name = qobject_cast<QLineEdit*>(page->field("edtBez"));
        QVERIFY(name);
        const QString stored = name->text();
        name->setFocus();
        // The field is changed while it has focus; Escape then puts the stored name back, and the
        // command that follows stores that name unchanged.
        page->setFieldText("edtBez", QStringLiteral("Typed by mistake"));
        QTest::keyClick(name, Qt::Key_Escape);
        QCOMPARE(name->text(), stored);
        QVERIFY(w.runCommand("ActViewEntry"));
        QCOMPARE(QString::fromStdString(m_ctx->store->mainData().name()), stored);
    }

    // Locking the start lists checks and disables the entry and structure locks; unlocking
    // restores both.
    void lockChainShowsImpliedLocks() {
        MainWindow w(*m_ctx);
        w.openMeet(1);
        MainDataPage* page = w.mainDataPage();
        page->setFieldText("chkLockStartlist", QStringLiteral("1"));
        auto* meld = static_cast<QAbstractButton*>(page->field("chkLockMeld"));
        auto* rn = static_cast<QAbstractButton*>(page->field("chkLockRnStruct"));
        QVERIFY(meld->isChecked() && !meld->isEnabled());
        QVERIFY(rn->isChecked() && !rn->isEnabled());
        // Releasing the start lists releases what they implied.
        page->setFieldText("chkLockStartlist", QStringLiteral("0"));
        QVERIFY(!meld->isChecked() && meld->isEnabled());
        QVERIFY(!rn->isChecked() && rn->isEnabled());
        // Saved with entries locked, the implied structure lock is not stored as set by itself.
        page->setFieldText("chkLockMeld", QStringLiteral("1"));
        // isLocked includes locks implied by others, lockSet only the ones set by themselves, so
        // with entries locked the structure is locked but not stored as set.
        QVERIFY(page->save());
        QVERIFY(m_ctx->store->mainData().isLocked(store::MeetLock::RnStruct));
        QVERIFY(!m_ctx->store->mainData().lockSet(store::MeetLock::RnStruct));
        // Commands that replace the structure wait for it; seeding does not.
        QVERIFY(!w.action("ActEventCreateDefault")->isEnabled());
        QVERIFY(!w.action("ActEventGetOld")->isEnabled());
        QVERIFY(w.action("ActCalcStartlist")->isEnabled());
        page->setFieldText("chkLockMeld", QStringLiteral("0"));
        QVERIFY(page->save());
        QVERIFY(!m_ctx->store->mainData().isLocked(store::MeetLock::RnStruct));
        QVERIFY(w.action("ActEventCreateDefault")->isEnabled());
    }

    // Meet 1 already exists, so the new meet gets a number above 1 and the dialog offers it first;
    // its directory is M plus the number padded to four digits, e.g. 2 gives data/M0002.
    void deleteWholeMeetThroughTheDialog() {
        MainWindow w(*m_ctx);
        QVERIFY(w.runCommand("ActNewMeeting"));
        w.mainDataPage()->setFieldText("edtBez", QStringLiteral("Zum Löschen"));
        QVERIFY(w.mainDataPage()->save());
        const int n = m_ctx->store->openMeetNumber();
        QVERIFY(n > 1);
        DeleteMeetDialog dlg(*m_ctx, &w);
        dlg.wholeOption()->setChecked(true);
        QCOMPARE(dlg.meetChoice()->currentData().toInt(), n);
        BoxAnswerer answer(this);
        QVERIFY(dlg.runDelete());
        QVERIFY(!QDir(m_dir.filePath(QStringLiteral("data/M%1").arg(n, 4, 10, QLatin1Char('0')))).exists());
        QVERIFY(answer.texts.join(QString()).contains(QString::fromStdString(app::tr("M142"))));
    }

    // BoxAnswerer records the boxes shown during reorganising; the M149 text must be among them,
    // and meet 1 is still open afterwards.
    void reorganiseRunsInTheProgressWindowAndReports() {
        MainWindow w(*m_ctx);
        w.openMeet(1);
        BoxAnswerer answer(this);
        QVERIFY(w.runCommand("ActReorgAll"));
        QVERIFY(answer.texts.contains(QString::fromStdString(app::tr("M149"))));
        QCOMPARE(m_ctx->store->openMeetNumber(), 1);
    }

    // blocker is an ordinary file, so a directory blocker/sub cannot be made; apply refuses and
    // the store keeps its data directory.
    void configDialogRefusesADataDirectoryThatCannotBeCreated() {
        BoxAnswerer answer(this);
        ConfigDialog dlg(*m_ctx);
        auto* data = qobject_cast<QLineEdit*>(dlg.control("edtDataDir"));
        QVERIFY(data);
        QFile blocker(path("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        data->setText(path("blocker/sub"));
        QVERIFY(!dlg.apply());
        QCOMPARE(QString::fromStdString(m_ctx->store->dataDir()), path("data") + QLatin1Char('/'));
        // Other options are saved under their names.
        auto* reopen = qobject_cast<QCheckBox*>(dlg.control("chkReopenMeeting"));
        QVERIFY(reopen);
        // The option is written under its control name in the Config section, then set back to
        // true so later tests see the default.
        reopen->setChecked(false);
        QVERIFY(dlg.apply());
        QCOMPARE(m_ctx->settings.readBool("Config", "chkReopenMeeting", true), false);
        reopen->setChecked(true);
        QVERIFY(dlg.apply());
    }

    // In the settings pattern mm is the month; 5 March 2024 gives 05.03.2024 with padded fields
    // and 5.3.24 with single letters and a two-digit year.
    void datePreviewUsesTheSettingsPattern() {
        QCOMPARE(ConfigDialog::previewDate(QStringLiteral("dd.mm.yyyy"), QDate(2024, 3, 5)),
                 QStringLiteral("05.03.2024"));
        QCOMPARE(ConfigDialog::previewDate(QStringLiteral("d.m.yy"), QDate(2024, 3, 5)), QStringLiteral("5.3.24"));
    }

    // Every command with its state (printed for the record). With a meet open and nothing locked a
    // built command is enabled; one that is not built is named in the README's list of commands not
    // built yet, and a built one is not.
    void commandStatesMatchTheReadme() {
        QFile f(QStringLiteral(WAVELO_SOURCE_DIR "/README.md"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString readme = QString::fromUtf8(f.readAll());
        const qsizetype from = readme.indexOf(QStringLiteral("### Desktop commands not built yet"));
        QVERIFY(from >= 0);
        // The section runs from its heading to the next line starting with #; searching from from
        // + 4 passes the heading's own hashes.
        const QString list = readme.mid(from, readme.indexOf(QStringLiteral("\n#"), from + 4) - from);
        // The enabled check assumes a meet is open, so one is opened when none is.
        if (!m_ctx->meetOpen())
            QVERIFY(m_ctx->store->openMeet(-1).ok());
        MainWindow w(*m_ctx);
        w.updateCommandStates();
        QStringList problems;
        for (const auto& c : commandTable()) {
            const QString name = QString::fromLatin1(c.name);
            const QAction* a = w.action(c.name);
            qInfo("%-28s %-9s %s", c.name, c.built ? "built" : "not built", a->isEnabled() ? "enabled" : "disabled");
            // A command counts as listed only when its name appears between backticks inside that
            // section.
            const bool named = list.contains(QLatin1Char('`') + name + QLatin1Char('`'));
            if (!c.built && !named)
                problems << name + QStringLiteral(": not built and not in the README's list");
            if (c.built && named)
                problems << name + QStringLiteral(": built but still in the README's list");
            // The quick backup waits for its directory to be set; a command a "Special" switch hides
            // is disabled with it.
            // The converter stays in the menu, greyed with a hint, while its switch is off.
            if (c.built && !a->isEnabled() && a->isVisible() && name != QLatin1String("ActQuickSave") &&
                name != QLatin1String("ActLenex2FsnDisk"))
                problems << name + QStringLiteral(": built but disabled with a meet open");
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // `wavelo --help` and `--version` answer before any window is made; other options start it.
    void startOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<QString>("file");
        QTest::newRow("help") << QStringList{"wavelo", "--help"} << true << false << ""
                              << "";
        QTest::newRow("short help") << QStringList{"wavelo", "-h"} << true << false << ""
                                    << "";
        QTest::newRow("version") << QStringList{"wavelo", "--version"} << false << true << ""
                                 << "";
        QTest::newRow("data directory") << QStringList{"wavelo", "--data-dir=/tmp/x"} << false << false << "/tmp/x"
                                        << "";
        // The desktop passes the file a user double-clicked; a Qt option's value is not one.
        QTest::newRow("lenex file") << QStringList{"wavelo", "-platform", "xcb", "/home/u/Meldung.LXF"} << false
                                    << false << ""
                                    << "/home/u/Meldung.LXF";
        QTest::newRow("other file") << QStringList{"wavelo", "notes.txt"} << false << false << ""
                                    << "";
    }
    // Each row's arguments are parsed without making a window; the file field is set only for the
    // Lenex file, not for the value after -platform or for notes.txt.
    void startOptions() {
        QFETCH(QStringList, args);
        QFETCH(bool, help);
        QFETCH(bool, version);
        QFETCH(QString, dataDir);
        const StartOptions o = parseStartOptions(args);
        QCOMPARE(o.help, help);
        QCOMPARE(o.version, version);
        QCOMPARE(o.dataDir, dataDir);
        QFETCH(QString, file);
        QCOMPARE(o.file, file);
        QVERIFY(usageText().contains(QStringLiteral("--data-dir=DIR")));
    }

    // While a dump directory is set, constructing ConfigDialog writes its text template
    // TFConfig.txt there; the directory is cleared afterwards so later dialogs write nothing.
    void dumpFormTextsWritesTemplates() {
        const QString dir = path("dump") + QLatin1Char('/');
        QDir().mkpath(dir);
        app::Lang().setTextDumpDirectory(dir.toStdString());
        {
            BoxAnswerer answer(this);
            ConfigDialog dlg(*m_ctx);
        }
        app::Lang().setTextDumpDirectory({});
        QFile f(dir + QStringLiteral("TFConfig.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.startsWith(QStringLiteral("[TFConfig]")));
        QVERIFY(text.contains(QStringLiteral(".@chkReopenMeeting")));
    }
};

WAVELO_GUI_TEST(MainWindowTest);
#include "MainWindowTest.moc"
