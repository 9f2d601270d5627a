// What a new user meets first: dates in their language, the open meet in the status bar, F1 help
// on the page or dialog in view, and the start page. With WAVELO_SHOTS_DIR set the start page and
// the status bar are saved there as pictures.

#include "GuiTestMain.h"
#include "GuiTestUtil.h"

#include "core/values/Dates.h"
#include "gui/ConfigDialog.h"
#include "gui/Help.h"
#include "gui/MainWindow.h"
#include "gui/StartDialog.h"
#include "meet/EventStructure.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QUrl>

using namespace wavelo;
using namespace wavelo::gui;
using namespace wavelo::gui::test;

// QtTest runs the private slots in the order they are declared, and they share one meet and one
// loaded language; each slot that switches language loads German again at its end, because later
// slots expect German captions and wavelo-xde help pages.
class HelpAndDatesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<GuiTestEnv> m_env;
    // Collects the file URLs that help would hand to the desktop; the tests clear it before
    // pressing F1 and then expect exactly one entry.
    QList<QUrl> m_opened;
    // Stays empty unless WAVELO_SHOTS_DIR is set, and then shoot saves nothing.
    QString m_shots;

    // The 60 ms wait lets pending paint events run before the widget is grabbed.
    void shoot(QWidget* w, const char* name) {
        QTest::qWait(60);
        if (!m_shots.isEmpty())
            QVERIFY(w->grab().save(m_shots + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png")));
    }
    static void load(const char* code) { QVERIFY(app::Lang().loadLanguage(app::languageIndex(code), true)); }

public Q_SLOTS:
    // Stands in for the desktop's browser.
    void openUrl(const QUrl& url) { m_opened << url; }

private Q_SLOTS:
    // The meet made here, with its one period, is the data that every later slot reads.
    void initTestCase() {
        m_env = std::make_unique<GuiTestEnv>("de");
        QVERIFY(m_env->started);
        m_shots = qEnvironmentVariable("WAVELO_SHOTS_DIR");
        // The handler is named by its slot, so openUrl must stay an invokable public slot for
        // QDesktopServices to call it.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
        // Installed on the whole application, this lets an F1 press inside a dialog open that
        // dialog's help; f1InADialogOpensItsGroup depends on it.
        installDialogHelpKey(qApp);
        // The long format spells out the weekday and the month, which the period label must show;
        // the short one gives the 17.10.2026 form that the status bar test looks for.
        core::setDateFormats("dddd, d. mmmm yyyy", "dd.mm.yyyy");
        QVERIFY(m_env->newMeet());
        meet::EventStructure es(*m_env->ctx->store);
        // 17 October 2026 is a Saturday, which is where every weekday in the language rows comes
        // from.
        QVERIFY(es.addPeriod(1, QDate(2026, 10, 17)).ok());
    }
    // The handler is unset because it points at this object, which goes away after the run.
    void cleanupTestCase() {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        load("de");
        m_env.reset();
    }

    // The period node of the event tree in each shipped language: its own weekday and month.
    void periodLabelInTheLanguage_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("weekday");
        QTest::addColumn<QString>("month");
        QTest::newRow("de") << "de"
                            << "Samstag"
                            << "Oktober";
        QTest::newRow("us") << "us"
                            << "Saturday"
                            << "October";
        QTest::newRow("fr") << "fr"
                            << "samedi"
                            << "octobre";
        QTest::newRow("it") << "it"
                            << "sabato"
                            << "ottobre";
    }
    // Each row loads its language, reads the event tree again and takes the first node, which is
    // the single period added in initTestCase.
    void periodLabelInTheLanguage() {
        QFETCH(QString, code);
        QFETCH(QString, weekday);
        QFETCH(QString, month);
        const int index = app::languageIndex(code.toStdString());
        // A language without a shipped file is skipped rather than failed.
        if (!app::Lang().languageFileExists(index))
            QSKIP("no language file for this code");
        QVERIFY(app::Lang().loadLanguage(index, true));
        meet::EventStructure es(*m_env->ctx->store);
        auto tree = es.loadTree();
        QVERIFY(tree.ok());
        QVERIFY(!tree->empty());
        const QString label = QString::fromStdString(tree->front().label);
        QVERIFY2(label.contains(weekday, Qt::CaseInsensitive) && label.contains(month, Qt::CaseInsensitive),
                 qPrintable(label));
        // The day and the year are checked apart from the names, because their position in the
        // label differs between languages.
        QVERIFY2(label.contains(QStringLiteral("17")) && label.contains(QStringLiteral("2026")), qPrintable(label));
        load("de");
    }

    // Saves a name and a date into the open meet's main data before the window is built, so the
    // window reads them when it is constructed.
    void statusBarNamesTheOpenMeet() {
        store::MainData d = m_env->ctx->store->mainData();
        QVERIFY(d.set("edtBez", "Herbstmeeting").ok());
        QVERIFY(d.set("edtDatum", "2026-10-17").ok());
        QVERIFY(m_env->ctx->store->saveMainData(d).ok());
        MainWindow w(*m_env->ctx);
        w.resize(1024, 700);
        w.show();
        auto* label = w.findChild<QLabel*>(QStringLiteral("lblMeetNumber"));
        QVERIFY(label);
        QVERIFY2(label->text().contains(QStringLiteral("Herbstmeeting")), qPrintable(label->text()));
        QVERIFY2(label->text().contains(QStringLiteral("17.10.2026")), qPrintable(label->text()));
        QVERIFY2(label->text().contains(QStringLiteral("50m")), qPrintable(label->text()));
        // The meet number is expected only in the tooltip, never in its M0001/... form in the
        // label text.
        QVERIFY(!label->text().contains(QStringLiteral("M0001/...")));
        QVERIFY2(label->toolTip().contains(QStringLiteral("M0001")), qPrintable(label->toolTip()));
        QVERIFY(w.windowTitle().contains(QStringLiteral("Herbstmeeting")));
        shoot(&w, "statusbar_de");
    }

    // F1 is the Help command; on the results page it opens that page's help in the language shown.
    void f1OpensThePagesHelp_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("file");
        // The page index goes to showPage (0 main data, 2 entries, 3 results), and the file is the
        // path ending under that language's help folder.
        QTest::newRow("results, German") << "de" << 3 << "wavelo-xde/results.html";
        QTest::newRow("entries, English") << "us" << 2 << "wavelo-xus/entries.html";
        QTest::newRow("main data, German") << "de" << 0 << "wavelo-xde/maindata.html";
    }
    void f1OpensThePagesHelp() {
        QFETCH(QString, code);
        QFETCH(int, page);
        QFETCH(QString, file);
        load(code.toLatin1().constData());
        // The help language is set to follow the language just loaded, and it is set back after
        // German is reloaded at the end.
        app::Lang().setHelpLanguage(app::Lang().currentLanguage());
        MainWindow w(*m_env->ctx);
        w.show();
        w.showPage(page);
        QAction* help = w.action("ActHlpContent");
        QVERIFY(help && help->isEnabled());
        QCOMPARE(help->shortcut(), QKeySequence(Qt::Key_F1));
        m_opened.clear();
        help->trigger();
        QCOMPARE(m_opened.size(), 1);
        QVERIFY2(m_opened.front().toLocalFile().endsWith(file), qPrintable(m_opened.front().toString()));
        // Matching the name is not enough: the page must also exist as a file on disk.
        QVERIFY(QFileInfo(m_opened.front().toLocalFile()).isFile());
        load("de");
        app::Lang().setHelpLanguage(app::Lang().currentLanguage());
    }

    // No language is loaded here, so the slot relies on German having been restored before; that
    // is why it expects the wavelo-xde settings page.
    void f1InADialogOpensItsGroup() {
        app::Lang().setHelpLanguage(app::Lang().currentLanguage());
        ConfigDialog dlg(*m_env->ctx);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        m_opened.clear();
        // F1 goes to the widget that has the focus, as a user's key press would, or to the dialog
        // itself if nothing has the focus.
        QWidget* target = dlg.focusWidget() ? dlg.focusWidget() : &dlg;
        QTest::keyClick(target, Qt::Key_F1);
        QCOMPARE(m_opened.size(), 1);
        QVERIFY2(m_opened.front().toLocalFile().endsWith(QStringLiteral("wavelo-xde/settings.html")),
                 qPrintable(m_opened.front().toString()));
    }

    // Every help page a topic can name exists in both complete languages, so F1 never lands on the
    // contents by accident.
    void everyTopicHasAPage() {
        for (const char* code : {"de", "us"}) {
            load(code);
            app::Lang().setHelpLanguage(app::Lang().currentLanguage());
            for (const char* topic :
                 {"maindata", "events", "entries", "results", "exchange", "timing", "lists", "scores", "settings"}) {
                const QString page = helpPagePath(QString::fromLatin1(topic));
                // A topic with no page of its own would give a path that does not end in its name,
                // for example the contents page, and the check fails with that path.
                QVERIFY2(page.endsWith(QStringLiteral("/%1.html").arg(QString::fromLatin1(topic))), qPrintable(page));
            }
        }
        load("de");
        app::Lang().setHelpLanguage(app::Lang().currentLanguage());
    }

    // Keyboard and screen-reader use of the four pages: every visible field takes the focus by Tab,
    // and every label of a form row names its field (a buddy), so a screen reader reads the label
    // with the field.
    void pagesAreUsableByKeyboard() {
        MainWindow w(*m_env->ctx);
        w.resize(1024, 700);
        w.show();
        QStringList problems;
        for (int page = 0; page < 4; ++page) {
            w.showPage(page);
            // The short wait lets the page switch and its layout settle before the child widgets
            // are inspected.
            QTest::qWait(20);
            QWidget* shown = w.centralWidget();
            for (QWidget* f : shown->findChildren<QWidget*>()) {
                if (!f->isVisible() || !f->isEnabled())
                    continue;
                const bool input = qobject_cast<QLineEdit*>(f) || qobject_cast<QComboBox*>(f) ||
                                   qobject_cast<QAbstractSpinBox*>(f) || qobject_cast<QAbstractButton*>(f) ||
                                   qobject_cast<QAbstractItemView*>(f) || qobject_cast<QPlainTextEdit*>(f);
                // Read-only fields stay out of the Tab walk on purpose; the heat buttons keep the
                // cursor in the lanes and have their keys (PgUp, PgDn).
                const auto* edit = qobject_cast<QLineEdit*>(f);
                const bool exempt = (edit && edit->isReadOnly()) || f->objectName() == QLatin1String("resBPrevLauf") ||
                                    f->objectName() == QLatin1String("resBNextLauf");
                // A widget only needs Qt::TabFocus among its focus bits; children of an item view
                // are left out, and the view itself is checked.
                if (input && !exempt && !(f->focusPolicy() & Qt::TabFocus) &&
                    !qobject_cast<QAbstractItemView*>(f->parent()))
                    problems << QStringLiteral("page %1: %2 (%3) not reachable by Tab")
                                    .arg(page)
                                    .arg(f->objectName(), QString::fromLatin1(f->metaObject()->className()));
            }
            // Only visible form labels with text count; an empty label is allowed to have no
            // buddy.
            for (QFormLayout* form : shown->findChildren<QFormLayout*>()) {
                for (int r = 0; r < form->rowCount(); ++r) {
                    auto* labelItem = form->itemAt(r, QFormLayout::LabelRole);
                    auto* label = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
                    if (label && label->isVisible() && !label->text().isEmpty() && !label->buddy())
                        problems << QStringLiteral("page %1: label \"%2\" names no field").arg(page).arg(label->text());
                }
            }
        }
        // Problems from all four pages are gathered first, so a single failure lists every one of
        // them.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The German captions are compared in full, including the & that marks the Alt key; clicking
    // create must both record NewMeet and accept the dialog.
    void startPageIsTranslatedAndChooses() {
        StartDialog dlg;
        dlg.show();
        auto* create = dlg.findChild<QPushButton*>(QStringLiteral("btnNewMeet"));
        QVERIFY(create);
        QCOMPARE(create->text(), QStringLiteral("Veranstaltung &anlegen"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Willkommen bei Wavelo Meet"));
        shoot(&dlg, "startpage_de");
        create->click();
        QCOMPARE(dlg.choice(), StartDialog::Choice::NewMeet);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        load("us");
        StartDialog english;
        // The English caption is checked before show, so the text must already be set in the
        // constructor.
        QCOMPARE(english.findChild<QPushButton*>(QStringLiteral("btnInvitation"))->text(),
                 QStringLiteral("&Import an invitation (Lenex)"));
        english.show();
        shoot(&english, "startpage_us");
        load("de");
    }
};

// Registers the class under its own name, so `guitests HelpAndDatesTest` runs it.
WAVELO_GUI_TEST(HelpAndDatesTest);
#include "HelpAndDatesTest.moc"
