#pragma once

#include "gui/CommandRegistry.h"

#include <QMainWindow>

#include <cstdint>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QStackedWidget;
class QLabel;
class QToolBar;

namespace wavelo::timing {
class ScoreboardService;
}

namespace wavelo::gui {

struct AppContext;
class Page;
class MainDataPage;
class EventPage;
class EntryPage;
class ResultPage;

// The main window: the command list with its menus and tool bar, the four pages (main data, event
// structure, entries, results) and the status bar. Every command passes the page guard. The pages
// install the handlers of the commands they start (setHandler).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~MainWindow() override;

    ActionList* actionList() const { return m_actions; }
    QAction* action(const std::string& name) const { return m_actions->action(name); }
    QStackedWidget* pages() const { return m_pages; }
    int currentPageIndex() const;
    Page* currentPage() const;
    MainDataPage* mainDataPage() const { return m_mainData; }
    EventPage* eventPage() const { return m_eventPage; }
    EntryPage* entryPage() const { return m_entryPage; }
    ResultPage* resultPage() const { return m_resultPage; }
    // Puts `page` in place of the page at `index` (tests use their own pages).
    void replacePage(int index, Page* page);

    // Runs a command through the page guard; false when the page refused to be left.
    bool runCommand(const std::string& name);
    // The code a command runs (replaces the built-in one).
    void setHandler(const std::string& name, std::function<void()> fn);
    void showPage(int index);

    // After the window is shown: reopen the last meet when configured, then the saved page.
    void startUp();
    // The first-run choices (create a meet, restore, import an invitation, language).
    void showStartPage();
    // The Lenex import window with the file already read (a file opened from the desktop).
    void importLenexFile(const QString& path);
    void setStatusText(const QString& text);
    void openMeet(int number);
    // Looks whether another program (the timing console, a script, a second desktop) committed to
    // the open meet and lets the page shown follow it. A timer calls it twice a second.
    void followOtherWriters();
    void updateCommandStates();
    void retranslate();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    void installHandlers();
    void updateTitle();
    void savePlacement();
    void restorePlacement();

    void cmdNewMeeting();
    void cmdOpenMeeting();
    void cmdCloseMeeting();
    void cmdDelMeeting();
    void cmdReorgAll();
    void cmdEditConfig();
    void cmdSetLanguage();
    void cmdKlubBrowse();
    void cmdSwimmers(bool base);
    void cmdDisciplines();
    void cmdUpdateBaseSwimmers();
    void cmdVersionInfo();
    void cmdHelp(const QString& topic);

    AppContext& m_ctx;
    class AutoBackup* m_autoBackup = nullptr;
    std::unique_ptr<timing::ScoreboardService> m_scoreboard;
    ActionList* m_actions = nullptr;
    QStackedWidget* m_pages = nullptr;
    MainDataPage* m_mainData = nullptr;
    EventPage* m_eventPage = nullptr;
    EntryPage* m_entryPage = nullptr;
    ResultPage* m_resultPage = nullptr;
    QLabel* m_meetLabel = nullptr;
    QLabel* m_notBuilt = nullptr;
    QToolBar* m_toolBar = nullptr;
    std::map<std::string, std::function<void()>> m_handlers;
    QString m_programTitle = QStringLiteral("Wavelo Meet");
    int m_langHandler = 0;
    bool m_othersWrote = false;      // seen, but the page could not show it yet
    std::uint64_t m_seenResults = 0; // this connection's entry and result writes at the last look
};

} // namespace wavelo::gui
