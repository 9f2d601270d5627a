#pragma once
// The entries page: the meet's swimmers and relay teams above, the entries of the current one
// below, typed in by keyboard: swimmer number, Enter, event, Enter, entry time, Enter, next event.
// Every check and change goes through meet::Entries (and meet::Results for heat and lane by
// hand); the page only shows, asks and keeps the cursor where the user has to correct something.

#include "gui/Page.h"

#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class QActionGroup;

namespace wavelo::meet {
class Entries;
}

namespace wavelo::gui {

struct AppContext;
class MainWindow;
class SwimmerListModel;
class EntryListModel;
class HeaderTexts;

class EntryPage : public Page {
    Q_OBJECT
public:
    // Installs the handlers of the commands this page starts into `window`.
    EntryPage(AppContext& ctx, MainWindow& window, QWidget* parent = nullptr);
    ~EntryPage() override;

    bool canLeave() override;
    bool othersWrote() override;
    void storeEdits() override;
    void refreshPage() override;
    void takeFocus() override;

    // For tests and scripts.
    QLineEdit* swimmerField() const { return m_swimmerField; }
    QLineEdit* eventField() const { return m_eventField; }
    QLineEdit* timeField() const { return m_timeField; }
    QLineEdit* heatField() const { return m_heatField; }
    QLineEdit* laneField() const { return m_laneField; }
    QTableView* swimmerView() const { return m_swimmerView; }
    QTableView* entryView() const { return m_entryView; }
    QComboBox* filterBox() const { return m_filter; }
    QComboBox* sortBox() const { return m_sort; }
    QLabel* headingLabel() const { return m_heading; }
    QLabel* countLabel() const { return m_count; }
    QPushButton* button(const char* objectName) const;
    std::int64_t currentSwimmer() const { return m_swId; }
    std::int64_t currentEntry() const; // rowid; 0 while a new entry is typed or none is chosen
    bool typingNewEntry() const { return m_newEntry; }
    // Selects the swimmer of that number as Enter in the swimmer field does; false when unknown.
    bool chooseSwimmer(std::int64_t swId);
    // Starts a new entry of the current swimmer (the "new entry" button).
    void newEntry();
    // Heat and lane become editable (double click on the entry).
    bool editHeatLane();
    void setStatusOfEntry(int sortCode);
    void deleteEntry();
    void deleteAllEntries();
    void forfeitAllEntries();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    void reloadSwimmers(bool force);
    void reloadEntries(std::int64_t keepRowid = 0);
    void swimmerChosen(int row);
    void entryChosen(int row);
    void showEntry();
    void updateHeading();
    void updateStates();
    void saveChoices();
    meet::Entries entries();

    // Field handlers; each returns false when the field keeps the cursor.
    bool swimmerEntered();
    bool commitEvent();
    bool commitTime();
    bool commitHeatLane();
    void abandonEvent();
    void abandonHeatLane();
    void nextEntry();
    void fieldError(QLineEdit* field, const QString& typed, const QString& message);
    void refocus(QWidget* w);
    void showError(const std::string& text);
    void editSwimmer(bool createNew);
    void deleteSwimmer();
    void editClub();

    AppContext& m_ctx;
    MainWindow& m_window;
    QString m_lastNameSearch; // Enter again on the same name goes to the next swimmer it fits
    SwimmerListModel* m_swimmers = nullptr;
    EntryListModel* m_entries = nullptr;
    HeaderTexts* m_swimmerHeaders = nullptr;
    HeaderTexts* m_entryHeaders = nullptr;

    QLabel* m_heading = nullptr;
    QComboBox* m_filter = nullptr;
    QComboBox* m_sort = nullptr;
    QLineEdit* m_swimmerField = nullptr;
    QTableView* m_swimmerView = nullptr;
    QTableView* m_entryView = nullptr;
    QLineEdit* m_eventField = nullptr;
    QLineEdit* m_timeField = nullptr;
    QLineEdit* m_heatField = nullptr;
    QLineEdit* m_laneField = nullptr;
    QLabel* m_eventText = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_code = nullptr;
    QMenu* m_codeMenu = nullptr;
    QActionGroup* m_codeGroup = nullptr;
    QPushButton* m_times = nullptr;

    std::int64_t m_swId = 0;
    bool m_newEntry = false;
    bool m_eventError = false; // the event field shows a refusal and keeps the cursor
    bool m_timeError = false;
    bool m_busy = false; // a question or a commit is under way: focus changes are not commits
    bool m_heatLaneOpen = false;
    // What the swimmer list was read for; a refresh with the same state reads nothing.
    struct LoadKey {
        const void* db = nullptr;
        int meet = 0;
        std::uint64_t serial = 0;
        int filter = -1, sort = -1, order = -1;
        // The register's own counter: it never repeats, not even in a meet opened anew.
        std::uint64_t swimmers = 0;
        bool operator==(const LoadKey&) const = default;
    } m_loaded;
    std::uint64_t m_entriesSerial = 0;
    std::int64_t m_entriesOf = -1;
    int m_langHandler = 0;
};

} // namespace wavelo::gui
