/*
 * Shows the event page's tree and turns drags inside it into move requests. Each item carries its
 * identity in custom data roles of column 0: NodeRef::storeIn writes them and NodeRef::of reads
 * them back. find walks every item and compares those values. startDrag records the dragged node
 * in m_dragged, both dragMoveEvent and dropEvent check the target through acceptsDrop, and
 * dropEvent only emits moveRequested without changing the tree. nodeIcon draws its 16-pixel icons
 * on first use and caches them.
 */
#include "gui/EventTree.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <array>

namespace wavelo::gui {

namespace {

// The roles count up from Qt::UserRole + 1, so they cannot clash with the roles Qt uses for text
// or icons; of and storeIn must use the same set.
enum Role { RoleLevel = Qt::UserRole + 1, RolePeriod, RoleEvent, RoleCode, RoleStage, RoleRnId };

QPixmap drawIcon(int image) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    switch (image) {
    case 0: // period: a calendar sheet
        p.setBrush(QColor(70, 120, 200));
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 12), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 6.5, 9, 6));
        break;
    case 1: // event: a lane with a swimmer
        p.setBrush(QColor(60, 160, 90));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        break;
    case 2: // age group: a small diamond
    {
        QPainterPath d;
        d.moveTo(8, 3);
        d.lineTo(13, 8);
        d.lineTo(8, 13);
        d.lineTo(3, 8);
        d.closeSubpath();
        p.setBrush(QColor(235, 150, 40));
        p.drawPath(d);
        break;
    }
    case 3: // main heats
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(QRectF(2.5, 4.5, 11, 7));
        break;
    case 4: // final: a medal
        p.setBrush(QColor(230, 190, 40));
        p.drawEllipse(QRectF(3.5, 5.5, 9, 9));
        p.drawLine(QPointF(6, 1), QPointF(8, 5.5));
        p.drawLine(QPointF(10, 1), QPointF(8, 5.5));
        break;
    default: // semi-finals: two halves
        p.setBrush(QColor(190, 120, 200));
        // Pie angles are in sixteenths of a degree: the first pie starts at 90° and spans 180°
        // (the coloured left half), the second starts at -90° and fills the right half white.
        p.drawPie(QRectF(2.5, 2.5, 11, 11), 90 * 16, 180 * 16);
        p.setBrush(Qt::white);
        p.drawPie(QRectF(2.5, 2.5, 11, 11), -90 * 16, 180 * 16);
        break;
    }
    return pm;
}

} // namespace

// A null item gives the default NodeRef, whose level -1 makes valid() false. An item without
// stored data reads 0 for every role, so it looks like period 0 with stage 0.
NodeRef NodeRef::of(const QTreeWidgetItem* item) {
    NodeRef r;
    if (!item)
        return r;
    r.level = item->data(0, RoleLevel).toInt();
    r.period = item->data(0, RolePeriod).toInt();
    r.event = item->data(0, RoleEvent).toInt();
    r.code = item->data(0, RoleCode).toInt();
    r.stage = item->data(0, RoleStage).toInt();
    r.rnId = item->data(0, RoleRnId).toInt();
    return r;
}

void NodeRef::storeIn(QTreeWidgetItem* item) const {
    item->setData(0, RoleLevel, level);
    item->setData(0, RolePeriod, period);
    item->setData(0, RoleEvent, event);
    item->setData(0, RoleCode, code);
    item->setData(0, RoleStage, stage);
    item->setData(0, RoleRnId, rnId);
}

QIcon nodeIcon(int image) {
    static std::array<QIcon, 6> icons;
    // Out-of-range images are clamped: nodeIcon(9) gives the semi-finals icon (5) and nodeIcon(-1)
    // the period icon. Each icon is drawn once and then reused.
    const size_t i = static_cast<size_t>(std::clamp(image, 0, 5));
    if (icons[i].isNull())
        icons[i] = QIcon(drawIcon(static_cast<int>(i)));
    return icons[i];
}

EventTree::EventTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setUniformRowHeights(true);
    // Event names in some languages are long: the column takes its contents' width and the tree
    // scrolls sideways rather than cutting the names off.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QTreeWidgetItem* EventTree::find(const NodeRef& ref) const {
    if (!ref.valid())
        return nullptr;
    // The iterator needs a non-const tree; it visits every item depth-first, collapsed children
    // included.
    for (QTreeWidgetItemIterator it(const_cast<EventTree*>(this)); *it; ++it) {
        const NodeRef n = NodeRef::of(*it);
        if (n.level != ref.level)
            continue;
        // Periods match on their number alone. Level-1 nodes match on event and stage, so an event
        // (stage -1) and its further stages stay apart. Age groups match on event and code. rnId
        // is never compared.
        if (ref.isPeriod() && n.period == ref.period)
            return *it;
        if (ref.level == 1 && n.event == ref.event && n.stage == ref.stage)
            return *it;
        if (ref.isAgeGroup() && n.event == ref.event && n.code == ref.code)
            return *it;
    }
    return nullptr;
}

QList<QTreeWidgetItem*> EventTree::allItems() const {
    QList<QTreeWidgetItem*> out;
    for (QTreeWidgetItemIterator it(const_cast<EventTree*>(this)); *it; ++it)
        out << *it;
    return out;
}

void EventTree::startDrag(Qt::DropActions supportedActions) {
    // Kept until the drop so acceptsDrop can compare against it. A period never starts a Qt drag
    // and only emits periodDragged; an age group starts nothing.
    m_dragged = NodeRef::of(currentItem());
    if (m_dragged.isPeriod()) {
        Q_EMIT periodDragged();
        return;
    }
    if (m_dragged.level != 1)
        return; // age groups stay with their event
    QTreeWidget::startDrag(supportedActions);
}

bool EventTree::acceptsDrop(const QTreeWidgetItem* target) const {
    const NodeRef t = NodeRef::of(target);
    // Only an event or further stage may be dropped, and only on a period or another level-1 node.
    // A drop on an age group or on the dragged node itself is refused.
    return m_dragged.level == 1 && t.valid() && t.level < 2 && !(t == m_dragged);
}

void EventTree::dragEnterEvent(QDragEnterEvent* e) {
    if (e->source() == this)
        e->accept();
    else
        e->ignore();
}

void EventTree::dragMoveEvent(QDragMoveEvent* e) {
    // Accepted only from this tree and only over a target acceptsDrop allows, so the drop
    // indicator appears only there.
    if (e->source() == this && acceptsDrop(itemAt(e->position().toPoint()))) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void EventTree::dropEvent(QDropEvent* e) {
    QTreeWidgetItem* target = itemAt(e->position().toPoint());
    if (e->source() != this || !acceptsDrop(target)) {
        e->ignore();
        return;
    }
    // Copy, not move: the view must not take the item out itself; the page rebuilds the tree
    // once the drag has ended.
    e->setDropAction(Qt::CopyAction);
    e->accept();
    // Copied before m_dragged is cleared, and captured by value. The queued call emits
    // moveRequested only after dropEvent has returned, so a receiver that rebuilds the tree does
    // not do so inside the view's drop handling.
    const NodeRef item = m_dragged, to = NodeRef::of(target);
    m_dragged = {};
    QMetaObject::invokeMethod(
        this, [this, item, to] { Q_EMIT moveRequested(item, to); }, Qt::QueuedConnection);
}

} // namespace wavelo::gui
