/*
 * The program's main window builds the command actions, the menus and tool bar, and the four
 * stacked pages, and maps each command name to a handler in m_handlers. Every triggered action
 * goes through runCommand, which asks the current page whether it may be left, stores its edits,
 * runs the handler, refreshes the page and re-evaluates which commands are enabled. Meets are
 * opened, begun and closed through the store shared in AppContext, with a MeetClaim kept for the
 * open meet so that a second desktop on the same meet is warned and may only read it. A
 * half-second timer watches for writes to the meet database so the current page can reload.
 * Closing the window writes the page, timing console and scoreboard state to the settings before
 * the meet is closed.
 */
#include "gui/MainWindow.h"

#include "app/TLanguage.h"
#include "app/WindowPlacement.h"
#include "chron/Clock.h"
#include "core/values/Dates.h"
#include "core/values/Labels.h"
#include "core/values/Texts.h"
#include "gui/AccreditationDialogs.h"
#include "gui/AppContext.h"
#include "gui/BackupCommands.h"
#include "gui/BaseDialogs.h"
#include "gui/BaseImportDialogs.h"
#include "gui/CertificateDialogs.h"
#include "gui/ColoradoPanel.h"
#include "gui/ConfigDialog.h"
#include "gui/DbfDialogs.h"
#include "gui/DsvDialogs.h"
#include "gui/EntryPage.h"
#include "gui/EventPage.h"
#include "gui/FileExportDialog.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/Help.h"
#include "gui/HtmlResultDialog.h"
#include "gui/Icons.h"
#include "gui/LanguageDialog.h"
#include "gui/LenexExportDialog.h"
#include "gui/LenexImportDialog.h"
#include "gui/MainDataPage.h"
#include "gui/MeetDialogs.h"
#include "gui/OrganiserListDialog.h"
#include "gui/Page.h"
#include "gui/ParticipantListDialog.h"
#include "gui/PrintedFormsDialog.h"
#include "gui/ProgressWindow.h"
#include "gui/PublishDialogs.h"
#include "gui/RecordDialogs.h"
#include "gui/ResultPage.h"
#include "gui/ScoreDialogs.h"
#include "gui/ScoreboardWindow.h"
#include "gui/SdifDialogs.h"
#include "gui/StartDialog.h"
#include "gui/SwissDialogs.h"
#include "gui/TeamDialogs.h"
#include "gui/TimingPanel.h"
#include "gui/TimingWindow.h"
#include "meet/Points.h"
#include "store/lifecycle/MeetStore.h"
#include "store/maindata/MainData.h"
#include "timing/ScbServer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace wavelo::gui {

namespace {
// Short converter used throughout the file; QString::fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }
// Entry i is the command that shows page i of m_pages, so this order must match the order in which
// the constructor adds the pages; installHandlers, showPage and their checked states index into
// it.
const char* const kPageCommands[] = {"ActViewMainData", "ActViewEvent", "ActViewEntry", "ActViewResult"};
} // namespace

// The order of steps matters: the status hooks, the scoreboard service and the actions exist
// before the pages are built, because the pages receive m_ctx and *this; the menus need the
// actions; and retranslate needs m_notBuilt, since it reads that label's text.
MainWindow::MainWindow(AppContext& ctx, QWidget* parent) : QMainWindow(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("FMain"));
    // Sections applied, base first: the window's own, then those of its pages. Object names are
    // unique across the pages, so each section finds its own controls.
    setProperty("formClasses",
                QStringList{QStringLiteral("TFMain"), QStringLiteral("TfraMainData"), QStringLiteral("TFEvent"),
                            QStringLiteral("TFMeldung"), QStringLiteral("TFResult")});
    resize(1100, 760);
    // The prompter is attached to this window and its status text goes to the status bar. The
    // destructor detaches both, so nothing calls into a destroyed window.
    m_ctx.prompter.setParent(this);
    m_ctx.prompter.setStatusSink([this](const std::string& t) { setStatusText(q(t)); });
    // Store messages pass through the prompter, so they end up in the same status-bar sink.
    m_ctx.store->onStatus = [this](const std::string& t) { m_ctx.prompter.setStatusText(t); };
    // The scoreboard servers run for the whole program, whichever meet is open.
    m_scoreboard = std::make_unique<timing::ScoreboardService>();
    m_scoreboard->watch(*m_ctx.store);
    m_ctx.scoreboard = m_scoreboard.get();

    m_actions = new ActionList(this);
    // Qt toggles a checkable action before it emits triggered. So when runCommand refuses
    // (unknown, disabled, or the page keeps its edits), the check is flipped back and the action
    // looks as it did before the click.
    for (QAction* a : m_actions->actions()) {
        addAction(a); // shortcuts work even for commands in hidden menus
        connect(a, &QAction::triggered, this, [this, a] {
            if (!runCommand(a->objectName().toStdString()) && a->isCheckable())
                a->setChecked(!a->isChecked());
        });
    }

    // Stack order is 0 main data, 1 events, 2 entries, 3 results, matching kPageCommands;
    // ActChronData relies on index 3 being the results page.
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pnlPages"));
    m_mainData = new MainDataPage(m_ctx, m_pages);
    m_pages->addWidget(m_mainData);
    m_eventPage = new EventPage(m_ctx, *this, m_pages);
    m_pages->addWidget(m_eventPage);
    m_entryPage = new EntryPage(m_ctx, *this, m_pages);
    m_pages->addWidget(m_entryPage);
    m_resultPage = new ResultPage(m_ctx, *this, m_pages);
    m_pages->addWidget(m_resultPage);
    setCentralWidget(m_pages);
    // Choosing another meet from the list is dropped when the current page refuses to be left, so
    // its unsaved edits stay in place.
    connect(m_mainData, &MainDataPage::openMeetRequested, this, [this](int n) {
        Page* p = currentPage();
        if (p && !p->canLeave())
            return;
        openMeet(n);
    });
    // A meet begun with beginNewMeet has no number until it is saved. The first save of an open,
    // writable meet whose number the held claim does not cover takes a fresh claim for it.
    connect(m_mainData, &MainDataPage::meetSaved, this, [this] {
        // A meet made here is this desktop's from the start.
        if (const int n = m_ctx.store->openMeetNumber();
            n > 0 && !m_ctx.store->readOnly() && (!m_ctx.claim || m_ctx.claim->meet() != n))
            m_ctx.claim = store::MeetClaim::take(m_ctx.store->dataDir(), n);
        updateTitle();
        updateCommandStates();
    });

    buildMenus();
    installHandlers();

    // Filled by updateTitle with the open meet's summary; permanent widgets stay visible while
    // temporary status messages show.
    m_meetLabel = new QLabel(this);
    m_meetLabel->setObjectName(QStringLiteral("lblMeetNumber"));
    statusBar()->addPermanentWidget(m_meetLabel);
    // Carries the note shown on commands of later releases; translated like any label.
    m_notBuilt = hiddenText(this, "lblNotBuilt", "available in a later release");

    dumpFormTexts(this);
    retranslate();
    // The returned id is kept so the destructor can remove the handler; each language change
    // re-applies every translation and the title.
    m_langHandler = app::Lang().addLanguageChangedHandler([this](app::TLanguage&) { retranslate(); });
    // Runs after resize(1100, 760), so width() and height() passed to the restore are that default
    // size.
    restorePlacement();
    updateCommandStates();
    // The window starts on the main-data page; startUp may switch to the saved page once a meet is
    // open.
    showPage(0);
    // Polls every 500 ms; followOtherWriters returns at once when no meet database is open.
    auto* watch = new QTimer(this);
    watch->setObjectName(QStringLiteral("tmrOtherWriters"));
    connect(watch, &QTimer::timeout, this, &MainWindow::followOtherWriters);
    watch->start(500);
    // The afterRanking hook lets ranking code start a backup through this window; the destructor
    // clears it.
    m_autoBackup = new AutoBackup(m_ctx, this);
    connect(m_autoBackup, &AutoBackup::finished, this, [this](const QString& m) { setStatusText(m); });
    m_ctx.afterRanking = [this] { m_autoBackup->afterRanking(); };
    // Servers that were on at the last exit come back on; the window only when it was open.
    const bool boardVisible = m_ctx.settings.readBool("Zeitmessanlage", "ScbServerVisible", false);
    if (boardVisible || m_ctx.settings.readBool("Zeitmessanlage", "ChkScbActiv", false) ||
        m_ctx.settings.readBool("Zeitmessanlage", "ChkTeleActiv", false)) {
        auto* w = new ScoreboardWindow(m_ctx, *m_scoreboard, this);
        w->startFromSettings();
        if (boardVisible)
            w->show();
    }
}

// Child widgets are deleted only by the QWidget base destructor, after members such as
// m_scoreboard are already gone. Deleting the scoreboard window here keeps it from outliving the
// service it holds by reference. The context hooks are then cleared so nothing calls back into
// this window.
MainWindow::~MainWindow() {
    delete findChild<ScoreboardWindow*>();
    m_ctx.scoreboard = nullptr;
    m_ctx.afterRanking = nullptr;
    app::Lang().removeLanguageChangedHandler(m_langHandler);
    m_ctx.store->onStatus = nullptr;
    m_ctx.prompter.setStatusSink({});
    m_ctx.prompter.setParent(nullptr);
}

namespace {

// The tool bar's own short captions (the menus' captions are too long for a 1024-pixel screen in
// German), translated like a list box: a hint line ("."), then one caption per button in order.
class ToolBarTexts : public QObject, public ITranslatable {
public:
    // A translatable object carrying the tool-bar captions. It is parented to the window, which
    // owns it; buildMenus keeps no pointer to it.
    ToolBarTexts(QList<QAction*> buttons, QObject* parent) : QObject(parent), m_buttons(std::move(buttons)) {
        setObjectName(QStringLiteral("tbMainTexts"));
    }
    void setTexts(const std::vector<std::string>& lines) override {
        for (qsizetype i = 0; i < m_buttons.size() && i + 1 < static_cast<qsizetype>(lines.size()); ++i)
            if (!lines[static_cast<std::size_t>(i + 1)].empty() && lines[static_cast<std::size_t>(i + 1)] != ".")
                m_buttons[i]->setIconText(q(lines[static_cast<std::size_t>(i + 1)]));
    }
    // Produces the layout setTexts reads: "." followed by each button's current icon text, one per
    // line in button order.
    std::string getTexts() const override {
        QStringList lines{QStringLiteral(".")};
        for (const QAction* a : m_buttons)
            lines << a->iconText();
        return lines.join(QLatin1Char('\n')).toStdString();
    }

private:
    QList<QAction*> m_buttons;
};

} // namespace

// Menus are created the first time an action of their category appears, so menu order follows the
// order of the action list.
void MainWindow::buildMenus() {
    m_toolBar = addToolBar(QStringLiteral("tbMain"));
    m_toolBar->setObjectName(QStringLiteral("tbMain"));
    // The desktop decides whether text stands beside the icons; a command without an icon shows
    // its short caption.
    m_toolBar->setToolButtonStyle(Qt::ToolButtonFollowStyle);
    m_toolBar->setMovable(false);
    std::map<Category, QMenu*> menus;
    for (QAction* a : m_actions->actions()) {
        const CommandDef& d = m_actions->def(a);
        // A reference into the map, so assigning the new menu to m also stores it for later
        // actions of the same category.
        QMenu*& m = menus[d.category];
        if (!m) {
            m = menuBar()->addMenu(QString::fromLatin1(categoryDesignCaption(d.category)));
            m->setObjectName(QString::fromLatin1(categoryMenuName(d.category)));
            m->setToolTipsVisible(true);
        }
        if (d.category == Category::File && std::string(d.name) == "ActTerminate")
            m->addSeparator();
        m->addAction(a);
    }
    QList<QAction*> buttons;
    // Empty names mark separators. Every other command is added as a button and recorded, in the
    // same order that ToolBarTexts maps its lines to.
    for (const char* n : {"ActNewMeeting", "ActCloseMeeting", "", "ActViewMainData", "ActViewEvent", "ActViewEntry",
                          "ActViewResult", "", "ActKlubBrowse", "ActSwimerEdit", "", "ActEditConfig"}) {
        if (!*n) {
            m_toolBar->addSeparator();
        } else {
            m_toolBar->addAction(action(n));
            buttons << action(n);
        }
    }
    // Only these five commands get theme icons; the page commands have none and show their short
    // caption instead.
    for (auto [command, icon] :
         {std::pair{"ActNewMeeting", "document-new"}, std::pair{"ActCloseMeeting", "document-close"},
          std::pair{"ActKlubBrowse", "system-users"}, std::pair{"ActSwimerEdit", "contact-new"},
          std::pair{"ActEditConfig", "preferences-system"}})
        action(command)->setIcon(themeIcon(QString::fromLatin1(icon)));
    new ToolBarTexts(buttons, this);
}

// Handlers run only through runCommand, which has already checked that the command exists, is
// enabled, and that the page could be left. The install functions at the end also receive the
// window.
void MainWindow::installHandlers() {
    // Each page command shows the page at the same index in kPageCommands; i is captured by value.
    for (int i = 0; i < 4; ++i)
        m_handlers[kPageCommands[i]] = [this, i] { showPage(i); };
    m_handlers["ActTerminate"] = [this] { close(); };
    m_handlers["ActNewMeeting"] = [this] { cmdNewMeeting(); };
    m_handlers["ActOpenMeeting"] = [this] { cmdOpenMeeting(); };
    m_handlers["ActCloseMeeting"] = [this] { cmdCloseMeeting(); };
    m_handlers["ActDelMeeting"] = [this] { cmdDelMeeting(); };
    m_handlers["ActReorgAll"] = [this] { cmdReorgAll(); };
    m_handlers["ActEditConfig"] = [this] { cmdEditConfig(); };
    m_handlers["ActSetLanguage"] = [this] { cmdSetLanguage(); };
    m_handlers["ActKlubBrowse"] = [this] { cmdKlubBrowse(); };
    m_handlers["ActSwimerEditOriginal"] = [this] { cmdSwimmers(true); };
    m_handlers["ActSwimerEdit"] = [this] { cmdSwimmers(false); };
    m_handlers["ActSwimerUpdOriginal"] = [this] { cmdUpdateBaseSwimmers(); };
    m_handlers["ActEditDisziplin"] = [this] { cmdDisciplines(); };
    m_handlers["ActImpLenexEntries"] = [this] {
        LenexImportDialog dlg(m_ctx, this);
        dlg.exec();
    };
    // Shared by the Lenex export commands: the dialog is titled with the command's caption minus
    // the '&' mnemonic marker, so "E&xport" becomes "Export". Each handler captures this helper by
    // value, and the helper captures this.
    const auto lenexExport = [this](exchange::LenexExportKind kind, const char* command) {
        LenexExportDialog dlg(m_ctx, kind, this);
        dlg.setWindowTitle(action(command)->text().remove(QLatin1Char('&')));
        dlg.exec();
    };
    m_handlers["ActExpLnxInvitation"] = [lenexExport] {
        lenexExport(exchange::LenexExportKind::Invitation, "ActExpLnxInvitation");
    };
    m_handlers["ActExpLenexEntries"] = [lenexExport] {
        lenexExport(exchange::LenexExportKind::Entries, "ActExpLenexEntries");
    };
    m_handlers["ActExpLenexResults"] = [lenexExport] {
        lenexExport(exchange::LenexExportKind::Results, "ActExpLenexResults");
    };
    m_handlers["ActImpDsvEntries"] = [this] {
        DsvImportDialog dlg(m_ctx, this);
        dlg.setWindowTitle(action("ActImpDsvEntries")->text().remove(QLatin1Char('&')));
        dlg.exec();
    };
    const auto dsvExport = [this](exchange::DsvExportKind kind, const char* command) {
        DsvExportDialog dlg(m_ctx, kind, this);
        dlg.setWindowTitle(action(command)->text().remove(QLatin1Char('&')));
        dlg.exec();
    };
    m_handlers["ActExpDSVInvitation"] = [dsvExport] {
        dsvExport(exchange::DsvExportKind::Definition, "ActExpDSVInvitation");
    };
    m_handlers["ActExpDSVEntries"] = [dsvExport] { dsvExport(exchange::DsvExportKind::Entries, "ActExpDSVEntries"); };
    m_handlers["ActExpDSVResults"] = [dsvExport] { dsvExport(exchange::DsvExportKind::Results, "ActExpDSVResults"); };
    m_handlers["ActExpDSVResultsClub"] = [dsvExport] {
        dsvExport(exchange::DsvExportKind::ClubResults, "ActExpDSVResultsClub");
    };
    // SDIF and Hy-Tek files.
    const auto sdifImport = [this](HyTekFile kind, const char* command) {
        SdifImportDialog dlg(m_ctx, kind, this);
        dlg.setWindowTitle(action(command)->text().remove(QLatin1Char('&')));
        dlg.exec();
    };
    m_handlers["ActImpSDifEntries"] = [sdifImport] { sdifImport(HyTekFile::Sdif, "ActImpSDifEntries"); };
    m_handlers["ActImpHy3Entries"] = [sdifImport] { sdifImport(HyTekFile::Hy3, "ActImpHy3Entries"); };
    const auto sdifExport = [this](exchange::SdifExportKind kind, const char* command) {
        SdifExportDialog dlg(m_ctx, kind, this);
        dlg.setWindowTitle(action(command)->text().remove(QLatin1Char('&')));
        dlg.exec();
    };
    m_handlers["ActWriteSDIFEntries"] = [sdifExport] {
        sdifExport(exchange::SdifExportKind::Entries, "ActWriteSDIFEntries");
    };
    m_handlers["ActWriteSDIFResults"] = [sdifExport] {
        sdifExport(exchange::SdifExportKind::Results, "ActWriteSDIFResults");
    };
    m_handlers["ActExpHyvInvitation"] = [this] {
        HyvExportDialog dlg(m_ctx, this);
        dlg.setWindowTitle(action("ActExpHyvInvitation")->text().remove(QLatin1Char('&')));
        dlg.exec();
    };
    m_handlers["ActImpHyvInvitation"] = [this] {
        HyvImportDialog dlg(m_ctx, this);
        dlg.setWindowTitle(action("ActImpHyvInvitation")->text().remove(QLatin1Char('&')));
        dlg.exec();
    };
    // This command uses the Lenex exporter too, with the ResultsDatabase kind.
    m_handlers["ActExpZadResult"] = [lenexExport] {
        lenexExport(exchange::LenexExportKind::ResultsDatabase, "ActExpZadResult");
    };
    m_handlers["ActImportBasedata"] = [this] {
        BaseImportDialog dlg(m_ctx, this);
        dlg.setWindowTitle(action("ActImportBasedata")->text().remove(QLatin1Char('&')));
        dlg.exec();
    };
    m_handlers["ActImportSwimRegExecute"] = [this] {
        RegistrationImportDialog dlg(m_ctx, this);
        dlg.setWindowTitle(action("ActImportSwimRegExecute")->text().remove(QLatin1Char('&')));
        dlg.exec();
    };
    // KNZB entries and Aquabec results as dBase tables.
    const auto dbfExport = [this](DbfExportDialog::Kind kind, const char* command) {
        DbfExportDialog dlg(m_ctx, kind, this);
        dlg.setWindowTitle(action(command)->text().remove(QLatin1Char('&')));
        dlg.exec();
    };
    m_handlers["ActWriteKNZBEntries"] = [dbfExport] { dbfExport(DbfExportDialog::Kind::Knzb, "ActWriteKNZBEntries"); };
    m_handlers["ActWriteAquabecResult"] = [dbfExport] {
        dbfExport(DbfExportDialog::Kind::Aquabec, "ActWriteAquabecResult");
    };
    // The timing console lives beside the main window for the whole run once it was opened.
    const auto timingWindow = [this] {
        auto* w = findChild<TimingWindow*>();
        if (!w) {
            w = new TimingWindow(m_ctx, this);
            w->coloradoPanel()->setHeatSource(
                [this]() -> std::optional<meet::HeatRef> {
                    // m_resultPage can be set to null by replacePage, so it is checked on each
                    // call rather than once when the panel is set up.
                    if (!m_resultPage || !m_resultPage->hasHeat())
                        return std::nullopt;
                    return m_resultPage->currentHeat();
                },
                [this] {
                    if (m_resultPage)
                        m_resultPage->refreshPage();
                });
        }
        w->show();
        w->raise();
        w->activateWindow();
        return w;
    };
    m_handlers["ActChronSetup"] = timingWindow;
    // With the console running, the operator takes its data into the heat on the results page.
    m_handlers["ActChronData"] = [this, timingWindow] {
        auto* w = findChild<TimingWindow*>();
        if (!w || !w->active() || !m_resultPage) {
            timingWindow();
            return;
        }
        showPage(3);
        if (w->asksSystem()) {
            // Colorado System 5: the system is asked for the heat shown.
            if (m_resultPage->hasHeat() && w->coloradoPanel()->readHeat(m_resultPage->currentHeat()))
                m_resultPage->refreshPage();
            return;
        }
        // The panel's callbacks may run after the console has been deleted; the guard makes them
        // return nullptr or do nothing then. The raw pointer is used only for takeEventHeat, which
        // runs at once.
        QPointer<TimingWindow> guard(w);
        m_resultPage->timingPanel()->open([guard] { return guard ? guard->driver() : nullptr; }, w->takeEventHeat(),
                                          [guard] {
                                              if (guard)
                                                  guard->saveHeat();
                                          });
    };
    m_handlers["ActAutomodeSetup"] = timingWindow;
    // Each of these creates or raises the console first, so the call always has a window to act
    // on.
    m_handlers["ActChronFinishHeat"] = [timingWindow] { timingWindow()->finishHeat(); };
    m_handlers["ActChronFlushBuffer"] = [timingWindow] { timingWindow()->flushBuffer(); };
    m_handlers["ActChronSwitchSplitMode"] = [timingWindow] { timingWindow()->switchSplitMode(); };
    // At most one scoreboard window: an existing one, whether made at startup or earlier, is
    // raised instead of made again.
    m_handlers["ActScoreboardSetup"] = [this] {
        auto* w = findChild<ScoreboardWindow*>();
        if (!w)
            w = new ScoreboardWindow(m_ctx, *m_scoreboard, this);
        w->show();
        w->raise();
        w->activateWindow();
    };
    m_handlers["ActAresExport"] = [this] {
        AresExportDialog dlg(m_ctx, this);
        dlg.exec();
    };
    m_handlers["ActSaveMeeting"] = [this] { backup::saveMeet(m_ctx, this); };
    m_handlers["ActSaveBase"] = [this] { backup::saveBase(m_ctx, this); };
    m_handlers["ActQuickSave"] = [this] { backup::quickSave(m_ctx, this); };
    m_handlers["ActLoadBase"] = [this] { backup::loadBase(m_ctx, this); };
    // The page is refreshed here as well, which also covers the case where runCommand skips the
    // refresh for commands tagged outside the pages.
    m_handlers["ActLoadMeetingPart"] = [this] {
        backup::loadMeetPart(m_ctx, this);
        if (Page* p = currentPage())
            p->refreshPage();
    };
    // loadMeet returns the number of the restored meet; only a number above zero is opened.
    m_handlers["ActLoadMeeting"] = [this] {
        if (const int n = backup::loadMeet(m_ctx, this); n > 0)
            openMeet(n);
    };
    const auto fileExport = [this](FileExportKind kind, const char* command) {
        FileExportDialog dlg(m_ctx, kind, this);
        dlg.setWindowTitle(action(command)->text().remove(QLatin1Char('&')));
        dlg.exec();
    };
    m_handlers["ActExpAsaResults"] = [fileExport] { fileExport(FileExportKind::Asa, "ActExpAsaResults"); };
    m_handlers["ActResultFile"] = [fileExport] { fileExport(FileExportKind::Results, "ActResultFile"); };
    m_handlers["ActResultHtmlFlat"] = [this] {
        HtmlResultDialog dlg(m_ctx, this);
        dlg.exec();
    };
    m_handlers["ActTnResultFile"] = [fileExport] { fileExport(FileExportKind::Participants, "ActTnResultFile"); };
    m_handlers["ActKlubExport"] = [fileExport] { fileExport(FileExportKind::Addresses, "ActKlubExport"); };
    m_handlers["ActAccessExport"] = [fileExport] { fileExport(FileExportKind::Accreditation, "ActAccessExport"); };
    installRecordCommands(*this, m_ctx);
    installScoreCommands(*this, m_ctx);
    // Both commands show the same about box.
    m_handlers["ActVersionInfo"] = [this] { cmdVersionInfo(); };
    m_handlers["ActSystemInfo"] = [this] { cmdVersionInfo(); };
    // The help topic follows the page currently shown.
    m_handlers["ActHlpContent"] = [this] { cmdHelp(helpTopicOfPage(currentPageIndex())); };
    m_handlers["ActHlpIndex"] = [this] { cmdHelp(QString()); };
    installTeamCommands(m_ctx, *this);
    installParticipantCommands(m_ctx, *this);
    installPublishCommands(m_ctx, *this);
    installPrintedFormCommands(m_ctx, *this);
    installOrganiserListCommands(m_ctx, *this);
    installAccreditationCommands(m_ctx, *this);
    installCertificateCommands(m_ctx, *this);
    installSwissCommands(m_ctx, *this);
}

// A later call for the same name replaces the earlier handler.
void MainWindow::setHandler(const std::string& name, std::function<void()> fn) { m_handlers[name] = std::move(fn); }

int MainWindow::currentPageIndex() const { return m_pages->currentIndex(); }

Page* MainWindow::currentPage() const { return qobject_cast<Page*>(m_pages->currentWidget()); }

// insertWidget puts the new page at index and pushes the old one to index+1 before it is removed.
// The typed pointer that referred to the old page is nulled so later code skips it. deleteLater
// defers deletion to the event loop, so a caller still running inside the old page is not left in
// a deleted object. Removing the current widget moves the selection, so it is set back.
void MainWindow::replacePage(int index, Page* page) {
    QWidget* old = m_pages->widget(index);
    const bool current = m_pages->currentIndex() == index;
    m_pages->insertWidget(index, page);
    m_pages->removeWidget(old);
    if (old == m_mainData)
        m_mainData = nullptr;
    if (old == m_eventPage)
        m_eventPage = nullptr;
    if (old == m_entryPage)
        m_entryPage = nullptr;
    if (old == m_resultPage)
        m_resultPage = nullptr;
    old->deleteLater();
    if (current)
        m_pages->setCurrentIndex(index);
}

// Returns false when the command is unknown, has no action, is disabled, or the page keeps its
// edits, and true otherwise, even when no handler is registered. Commands tagged kTagNoPage or
// higher run without touching focus, edits or refresh.
bool MainWindow::runCommand(const std::string& name) {
    const CommandDef* d = findCommand(name);
    QAction* a = action(name);
    if (!d || !a || !a->isEnabled())
        return false;
    Page* page = currentPage();
    if (page && !page->canLeave())
        return false; // swallowed: the page keeps its edits and the focus
    auto it = m_handlers.find(name);
    if (d->tag >= kTagNoPage) {
        if (it != m_handlers.end())
            it->second();
        return true;
    }
    // The field being edited loses the focus before the page stores its edits.
    if (QWidget* f = focusWidget())
        f->clearFocus();
    if (page)
        page->storeEdits();
    if (it != m_handlers.end())
        it->second();
    // currentPage is read again because the handler may have switched pages.
    if (Page* p = currentPage())
        p->refreshPage();
    updateCommandStates();
    return true;
}

// Out-of-range indexes are ignored. When the current page refuses, the check marks Qt already
// moved are put back: the current page's command is checked again and the clicked one unchecked.
void MainWindow::showPage(int index) {
    if (index < 0 || index >= m_pages->count())
        return;
    if (index != m_pages->currentIndex()) {
        Page* page = currentPage();
        if (page && !page->canLeave()) {
            action(kPageCommands[m_pages->currentIndex()])->setChecked(true);
            action(kPageCommands[index])->setChecked(false);
            return;
        }
        if (page)
            page->storeEdits();
        m_pages->setCurrentIndex(index);
        if (Page* p = currentPage()) {
            p->refreshPage();
            setWhatsThis(p->helpTopic());
        }
    }
    // Runs even when the index is unchanged, so clicking the command of the page already shown,
    // which Qt has just unchecked, checks it again.
    for (int i = 0; i < 4; ++i)
        action(kPageCommands[i])->setChecked(i == index);
    if (Page* p = currentPage())
        p->takeFocus();
}

// The last meet is reopened only when the setting asks for it and its number is still in the data
// directory's list; a deleted meet is skipped quietly.
void MainWindow::startUp() {
    auto& s = m_ctx.settings;
    if (m_ctx.config().boolean("Config", "chkReopenMeeting")) {
        const int last = s.readInteger("Meeting", "LastMT-ID", -1);
        if (last > 0) {
            setStatusText(q(app::tr("M146")));
            for (const auto& e : store::meetList(m_ctx.store->dataDir()))
                if (e.number == last) {
                    openMeet(last);
                    break;
                }
            setStatusText({});
        }
    }
    const int panel = s.readInteger("Grunddaten", "ActivePanel", 0);
    // The saved page is used only with a meet open; otherwise the main-data page is shown.
    showPage(m_ctx.meetOpen() ? panel : 0);
    // The timing console as it was left: its window open, its driver switched on.
    const bool consoleShown = s.readBool("Zeitmessanlage", "ChronSetupVisible", false);
    // For example, ChronSetupVisible false with chkRestartClock and Activated true and a meet
    // open: the console is created, hidden again and switched on.
    const bool restart = m_ctx.config().boolean("Config", "chkRestartClock") &&
                         s.readBool("Zeitmessanlage", "Activated", false) && m_ctx.meetOpen();
    if (consoleShown || restart) {
        runCommand("ActChronSetup");
        if (auto* timing = findChild<TimingWindow*>()) {
            if (!consoleShown)
                timing->hide();
            if (restart)
                timing->setActive(true);
        }
    }
}

// Only the language choice loops, so the start dialog is shown again in the new language; every
// other choice returns after its command.
void MainWindow::showStartPage() {
    using Choice = StartDialog::Choice;
    for (;;) {
        StartDialog dlg(this);
        dlg.exec();
        switch (dlg.choice()) {
        case Choice::None: return;
        case Choice::NewMeet: runCommand("ActNewMeeting"); return;
        case Choice::Restore: runCommand("ActLoadMeeting"); return;
        case Choice::Invitation: {
            // The import fills a meet, so the invitation gets one of its own first.
            auto st = meet::saveMainData(*m_ctx.store, store::MainData::defaults(&m_ctx.settings));
            if (!st) {
                m_ctx.prompter.showNotice(st.error().text(), true);
                return;
            }
            openMeet(m_ctx.store->openMeetNumber());
            runCommand("ActImpLenexEntries");
            return;
        }
        case Choice::Language:
            // The start page comes back in the chosen language.
            runCommand("ActSetLanguage");
            break;
        }
    }
}

// The path is set and read before the dialog is shown, so it opens already filled with the file's
// contents.
void MainWindow::importLenexFile(const QString& path) {
    LenexImportDialog dlg(m_ctx, this);
    dlg.fileField()->setText(path);
    dlg.readFile(path);
    dlg.exec();
}

// An empty text clears any message instead of showing a blank one.
void MainWindow::setStatusText(const QString& text) {
    if (text.isEmpty())
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(text);
}

// The meets of the data directory to choose from; the open one is marked.
void MainWindow::cmdOpenMeeting() {
    // An empty list gives a notice instead of an empty choice.
    const auto meets = store::meetList(m_ctx.store->dataDir());
    if (meets.empty()) {
        m_ctx.prompter.showNotice(app::tr("M399"));
        return;
    }
    QStringList items;
    int current = 0;
    for (const auto& e : meets) {
        if (e.number == m_ctx.store->openMeetNumber())
            current = static_cast<int>(items.size());
        // Items read like "0007  Name", with the number zero-padded to four digits. current
        // preselects the open meet, or the first entry when none matches.
        items << QStringLiteral("%1  %2").arg(e.number, 4, 10, QLatin1Char('0')).arg(QString::fromStdString(e.name));
    }
    const QString title = action("ActOpenMeeting")->text().remove(QLatin1Char('&'));
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, title, title, items, current, false, &ok);
    if (!ok || !items.contains(chosen))
        return;
    // Items were built in the same order as meets, so the chosen item's index picks its meet.
    openMeet(meets[static_cast<std::size_t>(items.indexOf(chosen))].number);
}

// A claim already held for this number is kept as is. A new claim is tried only for a meet
// directory that exists; if it cannot be had, the user either cancels, which changes nothing, or
// opens the meet read-only.
void MainWindow::openMeet(int number) {
    // A second desktop on the same meet would undo the first one's work unseen: it is told, and
    // may look at the meet read-only.
    std::unique_ptr<store::MeetClaim> claim;
    const bool held = m_ctx.claim && m_ctx.claim->meet() == number;
    bool readOnly = false;
    if (!held && number > 0 && store::isMeetDirectory(m_ctx.store->dataDir(), store::meetDirectoryName(number))) {
        claim = store::MeetClaim::take(m_ctx.store->dataDir(), number);
        if (!claim) {
            if (!m_ctx.prompter.askYesNo(core::textFmt("M428", number)))
                return;
            readOnly = true;
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto r = m_ctx.store->openMeet(number, readOnly);
    QApplication::restoreOverrideCursor();
    // When the claim was not already held, a successful open keeps the new claim, which is null
    // when read-only. A failed open leaves no claim at all, which also releases the claim on the
    // meet that was open before.
    if (!held)
        m_ctx.claim = r ? std::move(claim) : nullptr;
    setStatusText({});
    if (!r)
        m_ctx.prompter.showNotice(r.error().text(), true);
    else if (!m_ctx.store->allTablesOpen() && !m_ctx.store->openError().empty())
        m_ctx.prompter.showNotice(m_ctx.store->openError(), true);
    // The main-data page is refreshed in every case, and the current page too when it is another
    // one.
    if (m_mainData)
        m_mainData->refreshPage();
    if (Page* p = currentPage(); p && p != m_mainData)
        p->refreshPage();
    updateTitle();
    updateCommandStates();
}

// Each command is first enabled when it is built and either needs no meet or one is open. The lock
// checks and the quick-backup check then narrow that for a few commands.
void MainWindow::updateCommandStates() {
    const bool open = m_ctx.meetOpen();
    for (QAction* a : m_actions->actions()) {
        const CommandDef& d = m_actions->def(a);
        a->setEnabled(d.built && (!d.needsMeet || open));
    }
    // Commands that replace the whole event structure wait while it is locked, and seeding while
    // the start lists are.
    if (open) {
        const store::MainData& main = m_ctx.store->mainData();
        const bool structure = !main.isLocked(store::MeetLock::RnStruct);
        action("ActEventCreateDefault")->setEnabled(structure);
        action("ActEventGetOld")->setEnabled(structure);
        action("ActCalcStartlist")->setEnabled(!main.isLocked(store::MeetLock::Startlist));
    }
    const QString quick = QString::fromStdString(m_ctx.settings.readString("Config", "EQuickBackupDir", ""));
    // Quick save needs an open meet and a configured backup directory that exists as a directory.
    action("ActQuickSave")->setEnabled(open && !quick.isEmpty() && QFileInfo(quick).isDir());
    const app::Configuration cfg = m_ctx.config();
    // Shows or hides the named commands according to one switch in the Special section.
    auto vis = [&](const char* key, std::initializer_list<const char*> names) {
        const bool on = cfg.boolean("Special", key);
        for (const char* n : names)
            action(n)->setVisible(on);
    };
    vis("Lenex2Sschv", {"ActFsnLenex2VmFormular"});
    // The converter is in the menu either way, so it can be found; the setting opens it.
    {
        QAction* convert = action("ActLenex2FsnDisk");
        const bool on = cfg.boolean("Special", "Lenex2Sschv");
        convert->setVisible(true);
        convert->setEnabled(on);
        convert->setToolTip(on ? convert->statusTip()
                               : convert->text().remove(QLatin1Char('&')) + QStringLiteral(" — ") + q(app::tr("M421")));
    }
    vis("CanSwissTimingImport", {"ActStMeldImport"});
    vis("CanInterRegionen", {"ActInterRegioEdit"});
    // The record-list import and export were behind "Beta" while unfinished; they are shown always.
    updateTitle();
}

// The window title gets " - " and the meet name when a meet is open. The status label joins name,
// date, pool and the read-only mark with dots. For example, a pool index inside the label list and
// a pool name give "label name"; an index outside it gives just the name.
void MainWindow::updateTitle() {
    QString t = m_programTitle;
    const int n = m_ctx.store->openMeetNumber();
    if (n > 0) {
        const store::MainData& md = m_ctx.store->mainData();
        t += QStringLiteral(" - ") + q(md.name());
        // Which meet the results go into must be visible at a glance on meet day.
        QStringList parts{q(md.name())};
        if (const std::string date = core::shortDate(store::parseMainDate(md.get("edtDatum"))); !date.empty())
            parts << q(date);
        const auto& pools = core::swimLabels().pool;
        const int pool = md.poolIndex();
        QString poolText =
            pool >= 0 && pool < static_cast<int>(pools.size()) ? q(pools[static_cast<size_t>(pool)]) : QString();
        if (!md.poolName().empty())
            poolText += (poolText.isEmpty() ? QString() : QStringLiteral(" ")) + q(md.poolName());
        if (!poolText.isEmpty())
            parts << poolText;
        if (m_ctx.store->readOnly())
            parts << q(core::text("M429"));
        m_meetLabel->setText(parts.join(QStringLiteral("  ·  ")));
        m_meetLabel->setToolTip(q(store::meetDirectoryPath(m_ctx.store->dataDir(), n)));
    } else {
        m_meetLabel->setText(QString());
        m_meetLabel->setToolTip(q(m_ctx.store->dataDir()));
    }
    setWindowTitle(t);
}

// A TFMain caption becomes the program title only when it is set, non-empty and not "."; a leading
// '$' is dropped, so "$Title" becomes "Title". updateTitle must follow so the new title shows.
void MainWindow::retranslate() {
    translateForm(this);
    if (auto s = app::Lang().formSection("TFMain"); s && s->caption && !s->caption->empty() && *s->caption != ".")
        m_programTitle = q(s->caption->front() == '$' ? s->caption->substr(1) : *s->caption);
    m_actions->setNotBuiltText(m_notBuilt->text());
    updateTitle();
}

// Closing is refused when the page keeps its edits. Otherwise the page, scoreboard and console
// state are saved, and Activated is true only when the timing driver is in heat or split mode.
void MainWindow::closeEvent(QCloseEvent* e) {
    Page* p = currentPage();
    if (p && !p->canLeave()) {
        e->ignore();
        return;
    }
    if (p)
        p->storeEdits();
    m_ctx.settings.writeInteger("Grunddaten", "ActivePanel", currentPageIndex());
    auto* board = findChild<ScoreboardWindow*>();
    m_ctx.settings.writeBool("Zeitmessanlage", "ScbServerVisible", board && board->isVisible());
    auto* timing = findChild<TimingWindow*>();
    const int mode = timing && timing->driver() ? timing->driver()->mode() : chron::ModeOff;
    m_ctx.settings.writeBool("Zeitmessanlage", "ChronSetupVisible", timing && timing->isVisible());
    m_ctx.settings.writeBool("Zeitmessanlage", "Activated", mode == chron::ModeHeat || mode == chron::ModeSplit);
    savePlacement();
    m_ctx.store->closeMeet();
    m_ctx.claim.reset();
    e->accept();
}

// The serials of meldung and resultate are summed; any change, or a notice of another writer, sets
// a flag that stays set until the current page handles it. For example, a sum of 15 that becomes
// 16 sets the flag.
void MainWindow::followOtherWriters() {
    store::Database* db = m_ctx.meetOpen() ? m_ctx.store->meet().dbMeeting() : nullptr;
    if (!db)
        return;
    // This program's timing console and windows write through the same connection: their heats
    // count as well (the page's own writes too, which costs one harmless reload).
    const bool others = db->noticeOtherWriters();
    const std::uint64_t results = db->tableSerial("meldung") + db->tableSerial("resultate");
    if (others || results != m_seenResults)
        m_othersWrote = true;
    m_seenResults = results;
    // Behind a dialog the page waits: the dialog may be working on the rows it shows.
    if (!m_othersWrote || QApplication::activeModalWidget())
        return;
    // The flag clears only when the page reports it has handled the writes, or when no page is
    // shown.
    if (Page* p = currentPage(); !p || p->othersWrote())
        m_othersWrote = false;
}

// normalGeometry gives the size the window has when not maximized; the state is stored as 2 for
// maximized, 1 for minimized and 0 for normal.
void MainWindow::savePlacement() {
    const QRect r = normalGeometry();
    app::WindowPlacement p{r.x(), r.y(), r.width(), r.height(), isMaximized() ? 2 : isMinimized() ? 1 : 0};
    const bool save = m_ctx.config().boolean("Config", "chkSaveWindows");
    app::savePlacement(m_ctx.settings, "FMain", p, save ? app::WindowSaveMode::AutoSaveOnly : app::WindowSaveMode::None,
                       true);
}

// Nothing is restored without a primary screen. A centred result keeps the current size and
// centres the window on the available area; only the maximized state is applied again.
void MainWindow::restorePlacement() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    auto r = app::restorePlacement(app::loadPlacement(m_ctx.settings, "FMain"), {avail.width(), avail.height()}, true,
                                   width(), height());
    if (r.centred) {
        move(avail.center() - rect().center());
        return;
    }
    setGeometry(r.placement.left, r.placement.top, r.placement.width, r.placement.height);
    if (r.placement.state == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// --- commands ----------------------------------------------------------------------------------

void MainWindow::cmdNewMeeting() {
    // The main-data page is shown and the store forgets the meet before the form is reset. No
    // claim is held until the new meet's first save, when the meetSaved handler takes one.
    showPage(0);
    m_ctx.store->forgetMeet();
    m_ctx.claim.reset();
    updateTitle();
    if (m_mainData)
        m_mainData->beginNewMeet();
}

// Unlike a new meet, the form is not reset; only the store and claim are cleared.
void MainWindow::cmdCloseMeeting() {
    showPage(0);
    m_ctx.store->forgetMeet();
    m_ctx.claim.reset();
    updateTitle();
}

// The meet list is rebuilt only when the delete ran successfully; the title is updated either way.
void MainWindow::cmdDelMeeting() {
    DeleteMeetDialog dlg(m_ctx, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (dlg.runDelete()) {
        showPage(0);
        if (m_mainData)
            m_mainData->rebuildMeetList();
    }
    updateTitle();
}

// The reorganisation runs as a single progress step; a failure shows its notice and ends the run,
// and the finishing notice appears only when the run completed.
void MainWindow::cmdReorgAll() {
    showPage(0);
    ProgressWindow progress(m_ctx, this, action("ActReorgAll")->text());
    auto step = [this](Status st) {
        if (!st)
            m_ctx.prompter.showNotice(st.error().text(), true);
        return st.ok();
    };
    std::vector<ProgressWindow::Step> steps;
    steps.push_back({q(app::tr("M107")), [&] { return step(m_ctx.store->reorganise()); }});
    const bool done = progress.run(steps);
    setStatusText({});
    if (done)
        m_ctx.prompter.showNotice(app::tr("M149"));
}

// A changed data directory means a different set of meets, so the list is rebuilt. Command states
// are updated in every case, since the dialog can change the quick-backup directory and the
// Special switches.
void MainWindow::cmdEditConfig() {
    ConfigDialog dlg(m_ctx, this);
    if (dlg.exec() == QDialog::Accepted && dlg.dataDirectoryChanged()) {
        showPage(0);
        if (m_mainData)
            m_mainData->rebuildMeetList();
    }
    updateCommandStates();
}

void MainWindow::cmdSetLanguage() {
    LanguageDialog dlg(m_ctx.settings, this);
    dlg.exec();
}

void MainWindow::cmdKlubBrowse() {
    ClubDialog dlg(m_ctx, this);
    dlg.exec();
}

void MainWindow::cmdSwimmers(bool base) {
    SwimmerDialog dlg(m_ctx, base, this);
    dlg.exec();
}

void MainWindow::cmdUpdateBaseSwimmers() { SwimmerDialog::updateBaseFromMeet(m_ctx, this); }

void MainWindow::cmdDisciplines() {
    DisciplineDialog dlg(m_ctx, this);
    dlg.exec();
}

// When help cannot be opened, the notice names the help file the current language uses.
void MainWindow::cmdHelp(const QString& topic) {
    if (!openHelp(topic))
        m_ctx.prompter.showNotice(app::trf("M404", app::Lang().helpFile()), true);
}

// qVersion gives the Qt version in use at run time, shown under the program title and
// WAVELO_VERSION.
void MainWindow::cmdVersionInfo() {
    QMessageBox::about(this, m_programTitle,
                       m_programTitle + QStringLiteral("\n") + QStringLiteral(WAVELO_VERSION) +
                           QStringLiteral("\nQt ") + QString::fromLatin1(qVersion()));
}

} // namespace wavelo::gui
