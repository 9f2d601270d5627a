#pragma once
// The event structure page: the tree of periods, events, further stages and age groups on the
// left, the editor of the selected node on the right. Every change goes through the meet's cursors
// (their rules fill new records) and EventStructure (checks, deletes, moves); the page keeps the
// tree in step and tells the user why a save or command was refused.

#include "gui/EventTree.h"
#include "gui/Page.h"

#include <cstdint>
#include <string>

class QLabel;
class QPushButton;
class QShortcut;
class QSplitter;
class QStackedWidget;

namespace wavelo {
struct Error;
namespace meet {
class EventStructure;
}
} // namespace wavelo

namespace wavelo::gui {

struct AppContext;
class MainWindow;
class InputTexts;
class NodeEditor;
class PeriodEditor;
class EventEditor;
class StageEditor;
class AgeGroupEditor;

class EventPage : public Page {
    Q_OBJECT
public:
    // Installs the handlers of the commands this page starts into `window`.
    EventPage(AppContext& ctx, MainWindow& window, QWidget* parent = nullptr);
    ~EventPage() override;

    bool canLeave() override;
    bool othersWrote() override;
    void storeEdits() override;
    void refreshPage() override;
    void takeFocus() override;

    // The page's commands, as its buttons run them. Each saves the node shown first and does
    // nothing when that fails.
    // Saves the node shown; false when refused (the user has been told and the node stays).
    bool save(bool leaveEditMode = true);
    void toggleEdit(); // "Bearbeiten" / cancel
    void cancelEdit();
    void newPeriod();
    void deletePeriod();
    void newEvent();
    void deleteEvent();
    void addFurtherStage(); // "Final/Hauptlauf"
    void newAgeGroup();
    void deleteAgeGroup();
    void standardAgeGroup(); // "Kat. Standard"
    enum class Nav { First, Prior, Next, Last };
    void navigateEvent(Nav to);
    void navigatePeriod(Nav to);
    // Drag and drop: `item` (an event or further stage) onto a period (first child) or before an
    // event or further stage.
    void moveNode(const NodeRef& item, const NodeRef& target);
    void createDefaultStructure(); // ActEventCreateDefault
    void copyStructure();          // ActEventGetOld

    bool isEditing() const { return m_editing; }
    EventTree* tree() const { return m_tree; }
    NodeRef currentNode() const;
    // Selects a node as a click would (saving the node shown first); false when it stays.
    bool selectNode(const NodeRef& ref);
    // How often the tree was built from the tables.
    int treeBuilds() const { return m_builds; }

private:
    enum class Pending { None, Period, Event, AgeGroup };
    struct Facts {
        bool hasEntries = false;
        bool mixed = false;
        int ageGroups = 0;
        bool oneOpenAgeGroup = false;
    };

    QWidget* buildButtons();
    QPushButton* button(const char* name, const char* text);
    void onCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void showCurrent();
    void loadFacts(const NodeRef& ref);
    void applyRights();
    void updateStates();
    void setEditing(bool on);
    void markDirty();
    void retranslate();
    void clearAll();
    void saveSplitter();

    bool savePeriodNode(const NodeRef& ref, NodeRef* after);
    bool saveEventNode(const NodeRef& ref, NodeRef* after);
    bool saveStageNode(const NodeRef& ref, NodeRef* after);
    bool saveAgeGroupNode(const NodeRef& ref, NodeRef* after);
    bool refuse(QWidget* field, const QString& text);
    bool structureLocked() const;
    bool titlesLocked() const;
    bool refuseWhenLocked();

    // The tree from the tables; `select` is shown afterwards (else the first period). `fresh`
    // expands the periods only, as after opening a meet.
    void rebuildTree(const NodeRef& select, bool fresh = false);
    // What the tree shows, as one text: a rebuild is needed only when it changed.
    std::string structureSignature();
    void selectQuietly(QTreeWidgetItem* item);
    QTreeWidgetItem* addPendingItem(QTreeWidgetItem* parent, const NodeRef& ref, int image);
    QTreeWidgetItem* periodItem(int period) const;
    QTreeWidgetItem* eventItem(const NodeRef& ref) const;
    void moveSelection(int step);

    meet::EventStructure structure() const;
    void tell(const Error& e);

    AppContext& m_ctx;
    MainWindow& m_window;
    InputTexts* m_texts = nullptr;
    QSplitter* m_split = nullptr;
    EventTree* m_tree = nullptr;
    QLabel* m_noMeet = nullptr;
    QLabel* m_title = nullptr;
    QStackedWidget* m_editors = nullptr;
    QWidget* m_empty = nullptr;
    PeriodEditor* m_periodEd = nullptr;
    EventEditor* m_eventEd = nullptr;
    StageEditor* m_stageEd = nullptr;
    AgeGroupEditor* m_ageEd = nullptr;
    QPushButton *m_edit = nullptr, *m_save = nullptr;
    QPushButton *m_perNew = nullptr, *m_perDel = nullptr, *m_rnNew = nullptr, *m_rnDel = nullptr, *m_final = nullptr;
    QPushButton *m_katNew = nullptr, *m_katDel = nullptr, *m_katStd = nullptr, *m_records = nullptr;
    QPushButton* m_nav[8] = {};
    QShortcut *m_pageUp = nullptr, *m_pageDown = nullptr;

    bool m_editing = false;
    bool m_dirty = false;
    bool m_busy = false;
    bool m_splitMoved = false;
    Pending m_pending = Pending::None;
    QTreeWidgetItem* m_pendingItem = nullptr;
    NodeRef m_beforeNew;
    NodeRef m_shown;
    Facts m_facts;

    int m_meet = -1;
    std::uint64_t m_serial = 0;
    std::string m_signature;
    std::string m_disciplinesFor;
    int m_builds = 0;
    int m_langHandler = 0;
};

} // namespace wavelo::gui
