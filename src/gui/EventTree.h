#pragma once
// The tree of the event page: periods as roots, their events and further stages as children, the
// age groups under their event. Dragging only reports what the user wants moved; the page moves it
// through the event structure and rebuilds the tree.

#include <QTreeWidget>

namespace wavelo::gui {

// The identity of a node, kept in its item.
struct NodeRef {
    int level = -1; // 0 period, 1 event or further stage, 2 age group
    int period = 0;
    int event = 0;  // event number
    int code = 0;   // age-group code
    int stage = -1; // further stage's code; -1 for periods, events and age groups
    int rnId = 0;

    static NodeRef of(const QTreeWidgetItem* item);
    void storeIn(QTreeWidgetItem* item) const;
    bool valid() const { return level >= 0; }
    bool isPeriod() const { return level == 0; }
    bool isEvent() const { return level == 1 && stage == -1; }
    bool isStage() const { return level == 1 && stage != -1; }
    bool isAgeGroup() const { return level == 2; }
    bool operator==(const NodeRef&) const = default;
};

// 0 period, 1 event, 2 age group, 3 main heats (99), 4 final (9), 5 semi-finals (50).
QIcon nodeIcon(int image);

class EventTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit EventTree(QWidget* parent = nullptr);

    QTreeWidgetItem* find(const NodeRef& ref) const;
    // Every item in display order, collapsed ones included.
    QList<QTreeWidgetItem*> allItems() const;

Q_SIGNALS:
    // `target` is a period (the item becomes its first child) or an event or further stage (the
    // item goes before it).
    void moveRequested(const NodeRef& item, const NodeRef& target);
    void periodDragged();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool acceptsDrop(const QTreeWidgetItem* target) const;
    NodeRef m_dragged;
};

} // namespace wavelo::gui
