/*
 * Drives the event page: a tree of periods, events, further stages and age groups on the left, and
 * on the right the editor for the selected node above the command buttons. rebuildTree loads the
 * nodes from EventStructure and keeps expansion and selection; showCurrent locates the node's
 * record on the meet's cursors, loads the matching editor and recomputes rights and button states.
 * Editing runs as setEditing(true), then edits mark the page dirty, then save writes the shown
 * node through its editor, posts it and rebuilds the tree. A new record lives in a pending tree
 * item while its cursor stays in insert state, so cancelEdit must cancel that cursor and delete
 * the item. m_busy silences onCurrentChanged while the page moves the selection itself.
 */
#include "gui/EventPage.h"

#include "app/TLanguage.h"
#include "core/values/SwimCodes.h"
#include "gui/AppContext.h"
#include "gui/EventDialogs.h"
#include "gui/EventEditors.h"
#include "gui/MainWindow.h"
#include "gui/RecordDialogs.h"
#include "meet/EventQueries.h"
#include "meet/EventStructure.h"
#include "meet/TRennTable.h"
#include "store/lifecycle/MeetStore.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// Wraps an int as a store::Value for the key lists passed to locate.
store::Value v(int i) { return store::Value(i); }

// Settings section and key under which the tree pane's width is kept between sessions.
constexpr const char* kSection = "TFEvent";
constexpr const char* kTreeWidthKey = "PnlTree";

// A language text id ("M154", "G4"): its message is the whole story for the user.
bool isLanguageText(const std::string& id) {
    // A valid id is one of M, G or S followed by at least one digit and nothing else: "M154" and
    // "G4" pass, "M" and "M15a" do not.
    return id.size() > 1 && std::string("MGS").find(id[0]) != std::string::npos &&
           std::all_of(id.begin() + 1, id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An error whose message is exactly "not confirmed"; tell shows nothing for it.
bool notConfirmed(const Error& e) { return e.message == "not confirmed"; }

} // namespace

EventPage::EventPage(AppContext& ctx, MainWindow& window, QWidget* parent)
    : Page(parent), m_ctx(ctx), m_window(window) {
    setObjectName(QStringLiteral("pgEvents"));
    // Made before the editors, since each editor holds a reference to it for its error texts.
    m_texts = new InputTexts(this);

    m_split = new QSplitter(this);
    m_split->setObjectName(QStringLiteral("evtSplitter"));
    m_tree = new EventTree;
    m_tree->setObjectName(QStringLiteral("evtTree"));
    m_split->addWidget(m_tree);

    auto* right = new QWidget;
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(6, 0, 0, 0);
    // Shown only while no meet is open; showCurrent toggles it.
    m_noMeet = new QLabel(QStringLiteral("No meet is open."));
    m_noMeet->setObjectName(QStringLiteral("evtLblNoMeet"));
    rl->addWidget(m_noMeet);
    m_title = new QLabel;
    QFont f = m_title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    m_title->setFont(f);
    m_title->setWordWrap(true);
    rl->addWidget(m_title);

    // The stack holds an empty page plus the four editors; showCurrent picks the one for the
    // selected node, or the empty page.
    m_editors = new QStackedWidget;
    m_empty = new QWidget;
    m_periodEd = new PeriodEditor(*m_texts);
    m_eventEd = new EventEditor(*m_texts);
    m_stageEd = new StageEditor(*m_texts);
    m_ageEd = new AgeGroupEditor(*m_texts);
    m_editors->addWidget(m_empty);
    // Every editor's edited signal reaches markDirty, which ignores it outside edit mode.
    for (NodeEditor* e : std::initializer_list<NodeEditor*>{m_periodEd, m_eventEd, m_stageEd, m_ageEd}) {
        m_editors->addWidget(e);
        connect(e, &NodeEditor::edited, this, &EventPage::markDirty);
    }
    // The editors sit in a scroll area above a stretch, so a short form stays at the top and a
    // tall one can scroll.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(m_editors);
    hl->addStretch();
    scroll->setWidget(holder);
    rl->addWidget(scroll, 1);
    rl->addWidget(buildButtons());
    m_split->addWidget(right);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    // The stored width (360 by default) is raised to at least 80; the right pane takes the rest
    // through its stretch factor of 1.
    const int width = m_ctx.settings.readInteger(kSection, kTreeWidthKey, 360);
    m_split->setSizes({std::max(width, 80), 900});
    // Only a moved splitter is written back by saveSplitter.
    connect(m_split, &QSplitter::splitterMoved, this, [this] { m_splitMoved = true; });

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_split);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, &EventPage::onCurrentChanged);
    connect(m_tree, &EventTree::moveRequested, this, &EventPage::moveNode);
    // Dragging a period moves nothing; a notice is shown instead.
    connect(m_tree, &EventTree::periodDragged, this, [this] { m_ctx.prompter.showNotice(app::tr("M343"), true); });

    // While editing, the page keys walk the tree, saving each node before leaving it.
    m_pageUp = new QShortcut(QKeySequence(Qt::Key_PageUp), this, [this] { moveSelection(-1); });
    // Both shortcuts start disabled and only setEditing turns them on; the widget-with-children
    // context limits them to focus inside this page.
    m_pageDown = new QShortcut(QKeySequence(Qt::Key_PageDown), this, [this] { moveSelection(1); });
    for (QShortcut* s : {m_pageUp, m_pageDown}) {
        s->setContext(Qt::WidgetWithChildrenShortcut);
        s->setEnabled(false);
    }

    // Escape while editing restores the node as stored.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] {
        // Outside edit mode Escape does nothing here.
        if (m_editing)
            cancelEdit();
    });
    escape->setContext(Qt::WidgetWithChildrenShortcut);

    // The main window's two structure actions are routed to this page.
    m_window.setHandler("ActEventCreateDefault", [this] { createDefaultStructure(); });
    m_window.setHandler("ActEventGetOld", [this] { copyStructure(); });
    // The handler id is kept so the destructor can remove the callback before the page dies.
    m_langHandler = app::Lang().addLanguageChangedHandler([this](app::TLanguage&) { retranslate(); });

    // Starts in view mode with an empty tree; refreshPage fills it once a meet is open.
    setEditing(false);
    clearAll();
}

EventPage::~EventPage() {
    // Removed first, so a later language change no longer calls into a destroyed page.
    app::Lang().removeLanguageChangedHandler(m_langHandler);
    saveSplitter();
}

QPushButton* EventPage::button(const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(QString::fromLatin1(name));
    // Auto-default is off, so no button of the bar becomes the default that Return would click.
    b->setAutoDefault(false);
    return b;
}

QWidget* EventPage::buildButtons() {
    auto* bar = new QWidget;
    auto* lay = new QHBoxLayout(bar);
    lay->setContentsMargins(0, 0, 0, 0);
    // Builds four navigation buttons in a row: with first 0 they are the period buttons stored in
    // m_nav[0..3] and named like "evtBtnPerFirst", with first 4 the event buttons in m_nav[4..7]
    // named like "evtBtnRnLast".
    auto nav = [this](QGridLayout* g, int first, int row) {
        auto* w = new QWidget;
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        const char* names[] = {"First", "Prior", "Next", "Last"};
        const char* marks[] = {"|<", "<", ">", ">|"};
        for (int i = 0; i < 4; ++i) {
            auto* b = button((std::string(first == 0 ? "evtBtnPer" : "evtBtnRn") + names[i]).c_str(), marks[i]);
            b->setMaximumWidth(34);
            l->addWidget(b);
            m_nav[first + i] = b;
        }
        l->addStretch();
        // The row spans the three columns of its group's grid.
        g->addWidget(w, row, 0, 1, 3);
    };
    // Adds a titled group box to the bar and hands back the grid that lays out its buttons.
    auto group = [&](const char* name, const char* text) {
        auto* g = new QGroupBox(QString::fromUtf8(text));
        g->setObjectName(QString::fromLatin1(name));
        lay->addWidget(g);
        return new QGridLayout(g);
    };
    QGridLayout* per = group("evtGrpPeriod", "Period");
    m_perNew = button("evtBtnPerNew", "New");
    m_perDel = button("evtBtnPerDel", "Delete");
    per->addWidget(m_perNew, 0, 0);
    per->addWidget(m_perDel, 0, 1);
    nav(per, 0, 1);
    QGridLayout* rn = group("evtGrpEvent", "Event");
    m_rnNew = button("evtBtnRnNew", "New");
    m_rnDel = button("evtBtnRnDel", "Delete");
    m_final = button("evtBtnFinal", "Final/main heats");
    rn->addWidget(m_rnNew, 0, 0);
    rn->addWidget(m_rnDel, 0, 1);
    rn->addWidget(m_final, 0, 2);
    nav(rn, 4, 1);
    QGridLayout* kat = group("evtGrpKat", "Age group");
    m_katNew = button("evtBtnKatNew", "New");
    m_katDel = button("evtBtnKatDel", "Delete");
    m_katStd = button("evtBtnKatStd", "Standard age group");
    m_records = button("evtBtnRekorde", "Records");
    kat->addWidget(m_katNew, 0, 0);
    kat->addWidget(m_katDel, 0, 1);
    kat->addWidget(m_katStd, 1, 0);
    kat->addWidget(m_records, 1, 1);
    lay->addStretch();
    auto* edit = new QVBoxLayout;
    m_edit = button("evtBtnEdit", "Edit");
    m_save = button("evtBtnSave", "Save");
    edit->addWidget(m_edit);
    edit->addWidget(m_save);
    edit->addStretch();
    lay->addLayout(edit);

    connect(m_edit, &QPushButton::clicked, this, &EventPage::toggleEdit);
    connect(m_save, &QPushButton::clicked, this, [this] { save(true); });
    connect(m_perNew, &QPushButton::clicked, this, &EventPage::newPeriod);
    connect(m_perDel, &QPushButton::clicked, this, &EventPage::deletePeriod);
    connect(m_rnNew, &QPushButton::clicked, this, &EventPage::newEvent);
    connect(m_rnDel, &QPushButton::clicked, this, &EventPage::deleteEvent);
    connect(m_final, &QPushButton::clicked, this, &EventPage::addFurtherStage);
    connect(m_katNew, &QPushButton::clicked, this, &EventPage::newAgeGroup);
    connect(m_katDel, &QPushButton::clicked, this, &EventPage::deleteAgeGroup);
    connect(m_katStd, &QPushButton::clicked, this, &EventPage::standardAgeGroup);
    // m_nav[i] and m_nav[4 + i] share direction order[i]: index 0 goes to the first period or
    // event, index 3 to the last.
    const Nav order[] = {Nav::First, Nav::Prior, Nav::Next, Nav::Last};
    for (int i = 0; i < 4; ++i) {
        connect(m_nav[i], &QPushButton::clicked, this, [this, to = order[i]] { navigatePeriod(to); });
        connect(m_nav[4 + i], &QPushButton::clicked, this, [this, to = order[i]] { navigateEvent(to); });
    }
    connect(m_records, &QPushButton::clicked, this, [this] {
        const NodeRef n = currentNode();
        // The node is read before saving because save can rebuild the tree; records open only
        // after a successful save.
        if (!save(true) || !(n.isEvent() || n.isAgeGroup()))
            return;
        // An event node opens the records of its first age group's code, when the event has one;
        // an age group uses its own code.
        int code = n.code;
        if (n.isEvent()) {
            meet::TRennTable cursor(*m_ctx.store->meet().dbMeeting(), m_ctx.store->base().dbStamm());
            if (cursor.gotoEvent(n.event) && !cursor.ageGroups().empty())
                code = cursor.ageGroups().front().code;
        }
        RecordEditor editor(m_ctx, n.event, code, this);
        editor.exec();
    });
    return bar;
}

// ---- page guard ------------------------------------------------------------------------------

// Another program changed the meet: the tree follows unless an age group or event is being edited.
bool EventPage::othersWrote() {
    // While editing it returns false and the tree keeps its nodes; otherwise the page refreshes
    // and reports true.
    if (m_editing)
        return false;
    refreshPage();
    return true;
}

// Leaving the page is allowed only when the shown node could be saved; save reports true outside
// edit mode.
bool EventPage::canLeave() { return save(true); }

void EventPage::storeEdits() {
    // Captured before save, which clears m_dirty.
    const bool edited = m_editing && m_dirty;
    if (!save(true))
        return;
    // The status text is set only when edited values were actually saved.
    if (edited)
        m_ctx.prompter.setStatusText(app::tr("M393"));
    saveSplitter();
    if (!m_ctx.meetOpen())
        return;
    // The age date stays within the days of the periods.
    if (auto st = structure().holdAgeDateWithinPeriods(); !st)
        tell(st.error());
}

// Decides how much to redo: nothing loaded beyond states when no meet or a pending record, a full
// rebuild when meet or signature differ, an editor reload when only the change serial moved, and
// otherwise just rights and states.
void EventPage::refreshPage() {
    if (!m_ctx.meetOpen()) {
        // m_meet of -1 means the tree is already empty, so clearAll runs once per closed meet.
        if (m_meet != -1)
            clearAll();
        updateStates();
        return;
    }
    if (m_pending != Pending::None) {
        updateStates();
        return; // a new record is being typed: the tree keeps its node
    }
    // The tree is a function of what the signature holds: compared on every switch (one query),
    // it is rebuilt only when that changed, whoever changed it.
    const bool otherMeet = m_meet != m_ctx.store->openMeetNumber();
    const std::uint64_t serial = m_ctx.store->meet().dbMeeting()->changeSerial();
    // The signature joins meet number, language, distance unit and structure serial, e.g. meet 12,
    // language 1 and serial 5 give "12|1|<unit>|5".
    if (otherMeet || structureSignature() != m_signature) {
        // For another meet nothing of the old tree is kept: no selection, no remembered expansion.
        rebuildTree(otherMeet ? NodeRef{} : currentNode(), otherMeet);
        return;
    }
    if (serial != m_serial) {
        m_serial = serial;
        // Values typed but not saved are not overwritten by the reload.
        if (!m_dirty)
            showCurrent(); // fees, titles or entries may have changed elsewhere
        return;
    }
    // Only the locks may have changed (they live in the meet's settings).
    applyRights();
    updateStates();
}

void EventPage::saveSplitter() {
    // The width is written only after the user moved the splitter, and only once per move.
    if (!m_splitMoved || m_split->sizes().isEmpty())
        return;
    m_splitMoved = false;
    m_ctx.settings.writeInteger(kSection, kTreeWidthKey, m_split->sizes().front());
}

// ---- tree ------------------------------------------------------------------------------------

meet::EventStructure EventPage::structure() const {
    // A new helper on every call, handed the store, the prompter and one boolean read from the
    // configuration.
    return meet::EventStructure(*m_ctx.store, &m_ctx.prompter, m_ctx.config().boolean("Config", "chkConfDelRenn"));
}

std::string EventPage::structureSignature() {
    return std::to_string(m_ctx.store->openMeetNumber()) + "|" + std::to_string(app::Lang().currentLanguage()) + "|" +
           m_ctx.store->mainData().distanceUnit() + "|" +
           std::to_string(meet::EventQueries(*m_ctx.store->meet().dbMeeting()).structureSerial());
}

// m_busy makes onCurrentChanged return at once, so no save is tried and no editor reloaded;
// callers call showCurrent when they need it.
void EventPage::selectQuietly(QTreeWidgetItem* item) {
    m_busy = true;
    m_tree->setCurrentItem(item);
    m_busy = false;
}

void EventPage::rebuildTree(const NodeRef& select, bool fresh) {
    std::set<int> expandedEvents, collapsedPeriods;
    // Events are remembered when expanded and periods when collapsed, so after a rebuild new
    // periods come up expanded and new events collapsed.
    if (!fresh)
        for (QTreeWidgetItem* it : m_tree->allItems()) {
            const NodeRef n = NodeRef::of(it);
            if (n.isEvent() && it->isExpanded())
                expandedEvents.insert(n.event);
            if (n.isPeriod() && !it->isExpanded())
                collapsedPeriods.insert(n.period);
        }
    m_busy = true;
    m_tree->clear();
    // The pending item dies with clear(), so the pending state goes with it.
    m_pendingItem = nullptr;
    m_pending = Pending::None;
    const int meet = m_ctx.store->openMeetNumber();
    // The discipline choice is refilled only when meet, distance unit or language changed since
    // the last fill.
    const std::string discKey =
        std::to_string(meet) + m_ctx.store->mainData().distanceUnit() + std::to_string(app::Lang().currentLanguage());
    if (discKey != m_disciplinesFor) {
        m_eventEd->fillDisciplines(m_ctx.store->base().dbStamm(), m_ctx.store->mainData().distanceUnit());
        m_disciplinesFor = discKey;
    }
    auto nodes = structure().loadTree();
    // On failure the error is told and the tree stays empty.
    if (!nodes)
        tell(nodes.error());
    QTreeWidgetItem *period = nullptr, *event = nullptr;
    QList<QTreeWidgetItem*> roots;
    if (nodes)
        for (const auto& n : *nodes) {
            // The nodes arrive flat and in order: a level 0 period, then its level 1 nodes, each
            // event followed by its level 2 age groups, so the parent is the last period or event
            // seen.
            QTreeWidgetItem* parent = n.level == 0 ? nullptr : n.level == 1 ? period : event;
            // A child without a parent above it is dropped rather than shown at the top.
            if (n.level > 0 && !parent)
                continue;
            auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
            it->setText(0, q(n.label));
            it->setToolTip(0, q(n.label));
            it->setIcon(0, nodeIcon(n.image));
            NodeRef{n.level, n.period, n.event, n.code, n.stage, n.rnId}.storeIn(it);
            if (n.level == 0) {
                period = it;
                event = nullptr;
                roots << it;
            } else if (n.level == 1) {
                // Only a level 1 node with stage -1 is an event; a stage node clears event, so
                // level 2 nodes after it are dropped until the next event.
                event = n.stage == -1 ? it : nullptr;
            }
        }
    // The periods are added in one call after the whole tree is built.
    m_tree->addTopLevelItems(roots);
    for (QTreeWidgetItem* it : m_tree->allItems()) {
        const NodeRef n = NodeRef::of(it);
        if (n.isPeriod())
            it->setExpanded(!collapsedPeriods.count(n.period));
        else if (n.isEvent())
            it->setExpanded(expandedEvents.count(n.event) > 0);
    }
    m_busy = false;
    // What the tree was built from is kept so refreshPage can tell whether a rebuild is due.
    m_meet = meet;
    m_signature = structureSignature();
    m_serial = m_ctx.store->meet().dbMeeting()->changeSerial();
    ++m_builds;

    // Fallbacks in order: the node itself, then an age group's event, then the node's period, then
    // the first period.
    QTreeWidgetItem* sel = m_tree->find(select);
    if (!sel && select.isAgeGroup())
        sel = m_tree->find(NodeRef{1, select.period, select.event, 0, -1, select.rnId});
    if (!sel && select.valid())
        sel = periodItem(select.period);
    if (!sel)
        sel = m_tree->topLevelItem(0);
    // Selected quietly, then showCurrent loads the editor once.
    selectQuietly(sel);
    if (sel)
        m_tree->scrollToItem(sel);
    showCurrent();
}

void EventPage::clearAll() {
    m_busy = true;
    m_tree->clear();
    m_busy = false;
    m_pending = Pending::None;
    m_pendingItem = nullptr;
    // -1 marks that no meet is shown, which refreshPage checks before clearing again.
    m_meet = -1;
    m_serial = 0;
    m_signature.clear();
    m_editing = false;
    m_dirty = false;
    m_shown = {};
    setEditing(false);
    showCurrent();
}

QTreeWidgetItem* EventPage::periodItem(int period) const {
    // A linear search over the top-level items by period number; null when no period has it.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (NodeRef::of(m_tree->topLevelItem(i)).period == period)
            return m_tree->topLevelItem(i);
    return nullptr;
}

// The event node of an event or one of its age groups.
QTreeWidgetItem* EventPage::eventItem(const NodeRef& ref) const {
    // The current item is reused when it is the node asked for, sparing a search; an age group is
    // then replaced by its parent event, other nodes are returned as found.
    QTreeWidgetItem* it = m_tree->currentItem();
    if (!it || !(NodeRef::of(it) == ref))
        it = m_tree->find(ref);
    if (it && ref.isAgeGroup())
        it = it->parent();
    return it;
}

NodeRef EventPage::currentNode() const { return NodeRef::of(m_tree->currentItem()); }

QTreeWidgetItem* EventPage::addPendingItem(QTreeWidgetItem* parent, const NodeRef& ref, int image) {
    // Without a parent the placeholder becomes a new top-level item after the last period.
    auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    it->setText(0, q(app::tr("G11")));
    it->setIcon(0, nodeIcon(image));
    ref.storeIn(it);
    if (parent)
        parent->setExpanded(true);
    // Selected quietly; the callers set m_pending and call showCurrent themselves.
    m_pendingItem = it;
    selectQuietly(it);
    m_tree->scrollToItem(it);
    return it;
}

// ---- selection and editors -------------------------------------------------------------------

void EventPage::onCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (m_busy)
        return;
    // With unsaved values the selection is put back on the node being edited first, so a refused
    // save leaves the user on the field at fault.
    if (previous && (m_dirty || m_pending != Pending::None)) {
        // The selection moves only once the node shown is saved; saving may rebuild the tree.
        const NodeRef target = NodeRef::of(current);
        selectQuietly(previous);
        if (!save(false))
            return;
        // The target is found again by reference because the save may have rebuilt the tree; when
        // it is gone, the rebuilt selection stays.
        if (QTreeWidgetItem* t = m_tree->find(target)) {
            selectQuietly(t);
            showCurrent();
        }
        return;
    }
    showCurrent();
}

bool EventPage::selectNode(const NodeRef& ref) {
    QTreeWidgetItem* it = m_tree->find(ref);
    if (!it)
        return false;
    // Not quiet, so onCurrentChanged may save first; the result is false when that save was
    // refused and the selection stayed.
    m_tree->setCurrentItem(it);
    return currentNode() == ref;
}

void EventPage::showCurrent() {
    QTreeWidgetItem* it = m_tree->currentItem();
    const bool open = m_ctx.meetOpen();
    m_noMeet->setVisible(!open);
    m_shown = NodeRef::of(it);
    // Cleared because the editor is reloaded from the store below.
    m_dirty = false;
    m_title->setText(it ? it->text(0) : QString());
    if (!open || !it) {
        m_editors->setCurrentWidget(m_empty);
        m_facts = {};
        updateStates();
        return;
    }
    // A pending node has no posted record: a period form starts empty, an event or age group is
    // the cursor's record in insert state.
    const bool pending = it == m_pendingItem;
    auto& meet = m_ctx.store->meet();
    const NodeRef& n = m_shown;
    bool found = true;
    if (n.isPeriod()) {
        if (pending)
            m_periodEd->clear();
        else if ((found = meet.tblAbschn().locate("Nummer", {v(n.period)})))
            m_periodEd->load(meet.tblAbschn());
        m_editors->setCurrentWidget(m_periodEd);
    } else if (n.isEvent()) {
        // A pending event is loaded from the cursor as it stands, without locating.
        if (pending || (found = meet.tblRenn().locate("RN-ID", {v(n.rnId)})))
            m_eventEd->load(meet.tblRenn());
        m_editors->setCurrentWidget(m_eventEd);
    } else if (n.isStage()) {
        // A stage record is found by the event's RN-ID and the stage number as RecType.
        if ((found = meet.tblRennX().locate("RN-ID;RecType", {v(n.rnId), v(n.stage)})))
            m_stageEd->load(meet.tblRennX());
        m_editors->setCurrentWidget(m_stageEd);
    } else {
        // The event's row is located first, then the age group by its code; a pending age group is
        // already the inserted record.
        if (!pending)
            found = meet.tblRenn().locate("RN-ID", {v(n.rnId)}) && meet.tblKat().locate("Code", {v(n.code)});
        if (found)
            m_ageEd->load(meet.tblKat(), m_ctx.store->mainData().poolIndex());
        m_editors->setCurrentWidget(m_ageEd);
    }
    // A record not found leaves the empty page, though the title still shows the tree's label.
    if (!found)
        m_editors->setCurrentWidget(m_empty);
    // Facts come before rights, since applyRights reads m_facts.
    loadFacts(n);
    applyRights();
    updateStates();
}

void EventPage::loadFacts(const NodeRef& n) {
    m_facts = {};
    // Periods and empty selections have no facts; they stay at their defaults.
    if (!n.valid() || n.isPeriod() || !m_ctx.meetOpen())
        return;
    const store::Database& d = *m_ctx.store->meet().dbMeeting();
    m_facts.hasEntries = meet::eventHasEntries(d, n.event);
    const meet::EventFacts f = meet::EventQueries(d).facts(n.rnId);
    m_facts.mixed = f.gender == core::Mixed;
    m_facts.ageGroups = f.ageGroups;
    m_facts.oneOpenAgeGroup = f.oneOpenAgeGroup;
    // A pending event is not posted yet, so mixed follows the gender chosen in its editor.
    if (m_pending == Pending::Event && m_pendingItem == m_tree->currentItem())
        m_facts.mixed = m_eventEd->gender() == core::Mixed;
}

bool EventPage::structureLocked() const {
    // With no meet open the structure counts as locked.
    return !m_ctx.meetOpen() || m_ctx.store->mainData().isLocked(store::MeetLock::RnStruct);
}

bool EventPage::titlesLocked() const {
    // With no meet open the titles count as locked.
    return !m_ctx.meetOpen() || m_ctx.store->mainData().isLocked(store::MeetLock::RnTexte);
}

void EventPage::applyRights() {
    EditRights r;
    r.editing = m_editing;
    r.structureLocked = structureLocked();
    r.titlesLocked = titlesLocked();
    r.eventHasEntries = m_facts.hasEntries;
    r.mixedEvent = m_facts.mixed;
    // Only the visible editor gets the rights; the empty page is no NodeEditor and is skipped.
    if (auto* e = qobject_cast<NodeEditor*>(m_editors->currentWidget()))
        e->setRights(r);
}

void EventPage::updateStates() {
    const bool open = m_ctx.meetOpen();
    const NodeRef n = open ? currentNode() : NodeRef{};
    const bool structure = open && !structureLocked();
    const bool titles = open && !titlesLocked();
    const bool teamCompetition = open && m_ctx.store->mainData().teamCompetitionType() != 0;
    QTreeWidgetItem* cur = m_tree->currentItem();
    // The edit button swaps between two language texts for starting and ending edit mode.
    m_edit->setText(q(app::tr(m_editing ? "G94" : "G43")));
    // Starting to edit needs unlocked titles, but while editing the button stays usable so the
    // user can leave.
    m_edit->setEnabled(n.valid() && (titles || m_editing));
    m_save->setEnabled(m_editing);
    m_perNew->setEnabled(structure);
    // A period can be deleted only when it holds no nodes.
    m_perDel->setEnabled(structure && n.isPeriod() && cur && cur->childCount() == 0);
    // A period node needs a number above 0; a new period's placeholder has 0.
    m_rnNew->setEnabled(structure && n.valid() && (n.period > 0 || !n.isPeriod()));
    // A further stage can be deleted even when the structure is locked.
    m_rnDel->setEnabled(n.isStage() || (structure && (n.isEvent() || n.isAgeGroup())));
    // Further stages are added to events, age groups or a semifinal stage, and not in a team
    // competition.
    m_final->setEnabled(titles && !teamCompetition &&
                        (n.isEvent() || n.isAgeGroup() || (n.isStage() && n.stage == core::stage::Semi)));
    m_katNew->setEnabled(structure && (n.isEvent() || n.isAgeGroup()));
    // At least two age groups must exist before one can be deleted.
    m_katDel->setEnabled(structure && n.isAgeGroup() && m_facts.ageGroups >= 2);
    m_katStd->setEnabled(structure && (n.isEvent() || n.isAgeGroup()) && !m_facts.oneOpenAgeGroup);
    m_records->setEnabled(n.isEvent() || n.isAgeGroup());
    const bool anyPeriod = open && m_tree->topLevelItemCount() > 0;
    // All eight navigation buttons, four for periods and four for events.
    for (int i = 0; i < 8; ++i)
        m_nav[i]->setEnabled(anyPeriod);
    m_tree->setDragEnabled(structure);
}

void EventPage::setEditing(bool on) {
    m_editing = on;
    // The page keys walk the tree only in edit mode.
    m_pageUp->setEnabled(on);
    m_pageDown->setEnabled(on);
    applyRights();
    updateStates();
}

void EventPage::markDirty() {
    // Language switches refill choices; only what is typed while editing counts.
    if (!m_editing)
        return;
    m_dirty = true;
    // A mixed event offers the gender of its age groups.
    if (m_editors->currentWidget() == m_eventEd)
        m_facts.mixed = m_eventEd->gender() == core::Mixed;
}

void EventPage::retranslate() {
    m_eventEd->retranslateChoices();
    m_ageEd->retranslateChoices();
    m_edit->setText(q(app::tr(m_editing ? "G94" : "G43")));
    // A rebuild would drop a pending item or typed values, so the tree then keeps its old labels.
    if (!m_ctx.meetOpen() || m_pending != Pending::None || m_dirty)
        return;
    // Labels and discipline names follow the language.
    rebuildTree(currentNode());
}

// ---- save ------------------------------------------------------------------------------------

bool EventPage::refuse(QWidget* field, const QString& text) {
    // Returns false in every case, so the save helpers can return its result directly.
    m_ctx.prompter.showNotice(text.toStdString(), true);
    if (field) {
        field->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(field))
            e->selectAll();
    }
    return false;
}

bool EventPage::save(bool leaveEditMode) {
    // Nothing to save counts as success.
    if (!m_ctx.meetOpen() || !m_editing) {
        return true;
    }
    // Nothing typed and nothing pending: only the edit mode may end.
    if (!m_dirty && m_pending == Pending::None) {
        if (leaveEditMode)
            setEditing(false);
        return true;
    }
    // m_shown is the node the editor was loaded for, which may differ from the current item while
    // the selection moves.
    const NodeRef ref = m_shown;
    NodeRef after = ref;
    bool ok = false;
    if (ref.isPeriod())
        ok = savePeriodNode(ref, &after);
    else if (ref.isEvent())
        ok = saveEventNode(ref, &after);
    else if (ref.isStage())
        ok = saveStageNode(ref, &after);
    else if (ref.isAgeGroup())
        ok = saveAgeGroupNode(ref, &after);
    // On failure pending, dirty and edit state stay, so the user can correct the value.
    if (!ok)
        return false;
    m_pending = Pending::None;
    m_pendingItem = nullptr;
    m_dirty = false;
    if (leaveEditMode)
        m_editing = false;
    // The tree is rebuilt around the saved node, whose reference may have changed (e.g. a new
    // number); setEditing then updates shortcuts, rights and buttons.
    rebuildTree(after);
    setEditing(m_editing);
    return true;
}

bool EventPage::savePeriodNode(const NodeRef& ref, NodeRef* after) {
    meet::PeriodEdit e;
    QString title;
    InputError err;
    // Values that do not parse are refused before anything is stored.
    if (!m_periodEd->read(&e.number, &e.date, &e.time, &title, &err))
        return refuse(err.field, err.text);
    e.title = title.toStdString();
    meet::EventStructure es = structure();
    // A new period is added; an existing one is saved under its old number, so its number itself
    // can change.
    const Status st =
        m_pending == Pending::Period ? es.addPeriod(e.number, e.date, e.time, e.title) : es.savePeriod(ref.period, e);
    if (!st) {
        const Error& x = st.error();
        // Errors point at the number field; an error with text id "G4" shows that language text
        // directly.
        return refuse(m_periodEd->numberField(), x.textId == "G4" ? q(app::tr("G4")) : q(x.text()));
    }
    *after = NodeRef{0, e.number};
    return true;
}

bool EventPage::saveEventNode(const NodeRef& ref, NodeRef* after) {
    store::Table& renn = m_ctx.store->meet().tblRenn();
    const bool inserting = m_pending == Pending::Event;
    // An existing event is located and put in edit state here; a new one is already in insert
    // state from newEvent.
    if (!inserting) {
        if (!renn.locate("RN-ID", {v(ref.rnId)}))
            return refuse(nullptr, q(app::tr("M152")));
        if (auto st = renn.edit(); !st)
            return refuse(nullptr, q(app::tr("M152") + "\n" + st.error().text()));
    }
    InputError err;
    // writeTo stores nothing when it refuses a value; only an edit is cancelled, an insert stays
    // for correction.
    if (!m_eventEd->writeTo(renn, &err)) {
        if (!inserting)
            renn.cancel();
        return refuse(err.field, err.text);
    }
    if (auto st = renn.post(); !st) {
        // A new event stays in insert state, so its inherited age groups stay with it.
        if (!inserting)
            renn.cancel();
        return refuse(m_eventEd->findChild<QLineEdit*>(QStringLiteral("evtRnNummer")),
                      q(app::tr("M152") + "\n" + st.error().text()));
    }
    // Read after posting, since the user may have changed the number.
    const int rnId = renn.asInt("RN-ID");
    const int number = renn.asInt("Nummer");
    m_pending = Pending::None;
    // A failure of the follow-up step is told, but the save counts as done because the record is
    // posted.
    if (auto st = structure().saveEvent(rnId); !st)
        tell(st.error());
    *after = NodeRef{1, ref.period, number, 0, -1, rnId};
    return true;
}

bool EventPage::saveStageNode(const NodeRef& ref, NodeRef* after) {
    store::Table& x = m_ctx.store->meet().tblRennX();
    // Stages are never pending: each save edits an existing record and the node stays the same.
    if (!x.locate("RN-ID;RecType", {v(ref.rnId), v(ref.stage)}))
        return refuse(nullptr, q(app::tr("M152")));
    if (auto st = x.edit(); !st)
        return refuse(nullptr, q(app::tr("M152") + "\n" + st.error().text()));
    InputError err;
    if (!m_stageEd->writeTo(x, &err)) {
        // Cancelled so the cursor leaves edit state before the notice.
        x.cancel();
        return refuse(err.field, err.text);
    }
    if (auto st = x.post(); !st) {
        x.cancel();
        return refuse(nullptr, q(app::tr("M152") + "\n" + st.error().text()));
    }
    *after = ref;
    return true;
}

bool EventPage::saveAgeGroupNode(const NodeRef& ref, NodeRef* after) {
    auto& meet = m_ctx.store->meet();
    store::Table& kat = meet.tblKat();
    const bool inserting = m_pending == Pending::AgeGroup;
    if (!inserting) {
        // As in showCurrent, the event's row is located before the age group.
        if (!meet.tblRenn().locate("RN-ID", {v(ref.rnId)}) || !kat.locate("Code", {v(ref.code)}))
            return refuse(nullptr, q(app::tr("M152")));
        if (auto st = kat.edit(); !st)
            return refuse(nullptr, q(app::tr("M152") + "\n" + st.error().text()));
    }
    InputError err;
    if (!m_ageEd->writeTo(kat, &err)) {
        // An insert is not cancelled, so the new age group's values remain for correction.
        if (!inserting)
            kat.cancel();
        return refuse(err.field, err.text);
    }
    if (auto st = kat.post(); !st) {
        if (!inserting)
            kat.cancel();
        return refuse(nullptr, q(app::tr("M152") + "\n" + st.error().text()));
    }
    // Read after posting; the code may have been changed in the form.
    const int code = kat.asInt("Code");
    m_pending = Pending::None;
    // The event above the age group is saved too: its age groups checked, stages that no longer
    // fit its finals dropped.
    if (auto st = structure().saveEvent(ref.rnId); !st)
        tell(st.error());
    *after = NodeRef{2, ref.period, ref.event, code, -1, ref.rnId};
    return true;
}

void EventPage::toggleEdit() {
    // The edit button doubles as cancel while editing.
    if (m_editing) {
        cancelEdit();
        return;
    }
    if (!currentNode().valid())
        return;
    setEditing(true);
    // The first field that can be changed takes the keyboard.
    for (QWidget* c : m_editors->currentWidget()->findChildren<QWidget*>())
        if (c->isEnabled() && (c->focusPolicy() & Qt::TabFocus)) {
            c->setFocus();
            break;
        }
}

void EventPage::cancelEdit() {
    if (m_pending != Pending::None) {
        auto& meet = m_ctx.store->meet();
        // Events and age groups are pending as cursor inserts and are cancelled; a pending period
        // has no cursor record.
        if (m_pending == Pending::Event)
            meet.tblRenn().cancel();
        else if (m_pending == Pending::AgeGroup)
            meet.tblKat().cancel();
        m_pending = Pending::None;
        // Deleting the current item changes the selection, which must not trigger a save.
        m_busy = true;
        delete m_pendingItem;
        m_pendingItem = nullptr;
        m_busy = false;
        // Back to the node selected before New, or the first period when it is gone.
        QTreeWidgetItem* back = m_tree->find(m_beforeNew);
        selectQuietly(back ? back : m_tree->topLevelItem(0));
    }
    m_dirty = false;
    m_editing = false;
    // Stored values are reloaded before setEditing(false) turns the fields read-only.
    showCurrent();
    setEditing(false);
}

void EventPage::moveSelection(int step) {
    if (!m_editing)
        return;
    const QList<QTreeWidgetItem*> all = m_tree->allItems();
    // Walks the flat order of all items: at 3 with step -1 goes to 2; at either end nothing
    // happens.
    const qsizetype at = all.indexOf(m_tree->currentItem());
    const qsizetype to = at + step;
    if (at < 0 || to < 0 || to >= all.size())
        return;
    // Not quiet, so onCurrentChanged saves the node being left.
    m_tree->setCurrentItem(all[to]);
}

// ---- commands --------------------------------------------------------------------------------

void EventPage::tell(const Error& e) {
    if (notConfirmed(e))
        return;
    QString text;
    // "LOCK" uses the page's lock text, a language text id its message as is, any other error its
    // full text.
    if (e.textId == "LOCK")
        text = m_texts->text(InputTexts::Locked);
    else if (isLanguageText(e.textId))
        text = q(e.message);
    else
        text = q(e.text());
    m_ctx.prompter.showNotice(text.toStdString(), true);
}

bool EventPage::refuseWhenLocked() {
    // With no meet open it refuses silently.
    if (!m_ctx.meetOpen())
        return true;
    if (!structureLocked())
        return false;
    m_ctx.prompter.showNotice(m_texts->text(InputTexts::Locked).toStdString(), true);
    return true;
}

void EventPage::newPeriod() {
    if (!m_ctx.meetOpen() || !save(false) || refuseWhenLocked())
        return;
    m_beforeNew = currentNode();
    // The placeholder is a top-level period numbered 0, appended after the others.
    addPendingItem(nullptr, NodeRef{0, 0}, 0);
    m_pending = Pending::Period;
    // m_editing is set before showCurrent so the form opens editable.
    m_editing = true;
    showCurrent();
    setEditing(true);
    m_periodEd->numberField()->setFocus();
}

void EventPage::deletePeriod() {
    const NodeRef n = currentNode();
    if (!n.isPeriod())
        return;
    // A pending period is dropped by cancelling, with nothing to delete in the store.
    if (m_pending == Pending::Period && m_tree->currentItem() == m_pendingItem) {
        cancelEdit();
        return;
    }
    if (!save(false))
        return;
    QTreeWidgetItem* it = periodItem(n.period);
    // The index is taken from the old tree: with periods at 0, 1, 2, deleting 1 selects the old
    // item 2, deleting 2 selects item 1; rebuildTree's fallbacks handle the rest.
    const int index = it ? m_tree->indexOfTopLevelItem(it) : 0;
    if (auto st = structure().deletePeriod(n.period); !st) {
        tell(st.error());
        return;
    }
    QTreeWidgetItem* next =
        m_tree->topLevelItem(index + 1) ? m_tree->topLevelItem(index + 1) : m_tree->topLevelItem(index - 1);
    rebuildTree(NodeRef::of(next));
}

void EventPage::newEvent() {
    const NodeRef n = currentNode();
    if (!m_ctx.meetOpen() || !n.valid() || !save(false) || refuseWhenLocked())
        return;
    const NodeRef cur = currentNode(); // the save may have rebuilt the tree
    QTreeWidgetItem* period = periodItem(cur.period);
    // The period must exist and have a number above 0; a pending period's placeholder has 0.
    if (!period || cur.period <= 0)
        return;
    auto& meet = m_ctx.store->meet();
    const store::Database& d = *meet.dbMeeting();
    // The event made current decides what the new one inherits: the selected one, or the
    // period's first event, or the meet's last.
    const meet::EventQueries events(d);
    // Stage and age group nodes carry their event's RN-ID, so any node below an event inherits
    // from that event.
    int from = cur.isPeriod() ? 0 : cur.rnId;
    if (!from)
        from = events.inheritFrom(cur.period);
    store::Table& renn = meet.tblRenn();
    // The cursor is positioned before insert; with no event to inherit from it stays where it was.
    if (from)
        renn.locate("RN-ID", {v(from)});
    if (auto st = renn.insert(); !st) {
        tell(st.error());
        return;
    }
    // The new event goes into the current period, last in its order (Sort = number of nodes
    // there), on the period's date.
    renn.setInt("ANummer", cur.period);
    renn.setInt("Sort", period->childCount());
    renn.setDate("Datum", events.periodDate(cur.period));
    m_beforeNew = cur;
    // Number and RN-ID are read from the inserted record.
    addPendingItem(period, NodeRef{1, cur.period, renn.asInt("Nummer"), 0, -1, renn.asInt("RN-ID")}, 1);
    m_pending = Pending::Event;
    m_editing = true;
    showCurrent();
    setEditing(true);
    // Set after showCurrent, which clears it.
    m_dirty = true;
    if (auto* e = m_eventEd->findChild<QLineEdit*>(QStringLiteral("evtRnNummer"))) {
        e->setFocus();
        e->selectAll();
    }
}

void EventPage::deleteEvent() {
    const NodeRef n = currentNode();
    if (!n.valid() || n.isPeriod())
        return;
    // For an age group this is its event's item.
    QTreeWidgetItem* ev = eventItem(n);
    // A pending event is dropped by cancelling its insert.
    if (m_pending == Pending::Event && ev == m_pendingItem) {
        cancelEdit();
        return;
    }
    if (!save(false))
        return;
    const NodeRef cur = currentNode();
    meet::EventStructure es = structure();
    // A stage node deletes only that stage, and its event is selected afterwards.
    if (cur.isStage()) {
        if (auto st = es.deleteFurtherStage(cur.rnId, cur.stage); !st) {
            tell(st.error());
            return;
        }
        rebuildTree(NodeRef{1, cur.period, cur.event, 0, -1, cur.rnId});
        return;
    }
    // What follows the event in its period is selected afterwards.
    QTreeWidgetItem* item = eventItem(cur);
    NodeRef next{0, cur.period};
    if (item && item->parent()) {
        QTreeWidgetItem* p = item->parent();
        const int at = p->indexOfChild(item);
        // The next event in the period, else the previous one, else the period itself.
        if (QTreeWidgetItem* s = p->child(at + 1) ? p->child(at + 1) : p->child(at - 1))
            next = NodeRef::of(s);
    }
    if (auto st = es.deleteEvent(cur.event); !st) {
        tell(st.error());
        return;
    }
    rebuildTree(next);
}

void EventPage::addFurtherStage() {
    if (!m_ctx.meetOpen() || !save(false))
        return;
    const NodeRef n = currentNode();
    if (!(n.isEvent() || n.isAgeGroup() || (n.isStage() && n.stage == core::stage::Semi)))
        return;
    // The new stage's number comes back and its node is selected after the rebuild.
    auto r = structure().addFurtherStage(n.rnId, n.isStage(), n.period);
    if (!r) {
        tell(r.error());
        return;
    }
    rebuildTree(NodeRef{1, n.period, n.event, 0, *r, n.rnId});
}

void EventPage::newAgeGroup() {
    const NodeRef n = currentNode();
    if (!m_ctx.meetOpen() || !(n.isEvent() || n.isAgeGroup()) || !save(false) || refuseWhenLocked())
        return;
    const NodeRef cur = currentNode();
    QTreeWidgetItem* ev = eventItem(cur);
    if (!ev || !(cur.isEvent() || cur.isAgeGroup()))
        return;
    auto& meet = m_ctx.store->meet();
    store::Table& kat = meet.tblKat();
    // Without the event's row located no age group is inserted.
    if (!meet.tblRenn().locate("RN-ID", {v(cur.rnId)}))
        return;
    // The new age group takes its settings from the selected one, or the event's first.
    if (cur.isAgeGroup())
        kat.locate("Code", {v(cur.code)});
    else
        kat.first();
    if (auto st = kat.insert(); !st) {
        tell(st.error());
        return;
    }
    m_beforeNew = cur;
    // The code is read from the inserted record.
    addPendingItem(ev, NodeRef{2, cur.period, cur.event, kat.asInt("Code"), -1, cur.rnId}, 2);
    m_pending = Pending::AgeGroup;
    m_editing = true;
    showCurrent();
    setEditing(true);
    m_dirty = true;
    // The minimum year field takes the focus, found by its object name.
    if (auto* s = m_ageEd->findChild<QWidget*>(QStringLiteral("evtKatMinJahr")))
        s->setFocus();
}

void EventPage::deleteAgeGroup() {
    const NodeRef n = currentNode();
    if (!n.isAgeGroup())
        return;
    // A pending age group is dropped by cancelling its insert.
    if (m_pending == Pending::AgeGroup && m_tree->currentItem() == m_pendingItem) {
        cancelEdit();
        return;
    }
    if (!save(false))
        return;
    const NodeRef cur = currentNode();
    // The code of the age group to select next comes back.
    auto r = structure().deleteAgeGroup(cur.rnId, cur.code);
    if (!r) {
        tell(r.error());
        return;
    }
    rebuildTree(NodeRef{2, cur.period, cur.event, *r, -1, cur.rnId});
}

void EventPage::standardAgeGroup() {
    const NodeRef n = currentNode();
    if (!(n.isEvent() || n.isAgeGroup()) || !save(false))
        return;
    const NodeRef cur = currentNode();
    if (auto st = structure().standardAgeGroup(cur.rnId); !st) {
        tell(st.error());
        return;
    }
    // Selects code 1; when no such age group exists, rebuildTree falls back to the event.
    rebuildTree(NodeRef{2, cur.period, cur.event, 1, -1, cur.rnId});
}

void EventPage::navigateEvent(Nav to) {
    const QList<QTreeWidgetItem*> all = m_tree->allItems();
    QList<int> events;
    // Positions of the event nodes in the flat order of all items.
    for (int i = 0; i < all.size(); ++i)
        if (NodeRef::of(all[i]).isEvent())
            events << i;
    if (events.isEmpty())
        return;
    const NodeRef cur = currentNode();
    // An age group starts from its event; a period or stage starts from itself.
    QTreeWidgetItem* here = cur.isAgeGroup() ? m_tree->currentItem()->parent() : m_tree->currentItem();
    const int at = static_cast<int>(all.indexOf(here));
    int target = -1;
    switch (to) {
    case Nav::First: target = events.front(); break;
    case Nav::Last: target = events.back(); break;
    case Nav::Next:
        // The first event after here; with events at 1, 4 and 7 and here at 4, Next gives 7.
        for (int i : events)
            if (i > at) {
                target = i;
                break;
            }
        break;
    case Nav::Prior:
        // The last event before here; in the same example Prior gives 1.
        for (int i : events)
            if (i < at)
                target = i;
        break;
    }
    // At either end there is no move.
    if (target < 0 || all[target] == here)
        return;
    QTreeWidgetItem* item = all[target];
    // The age group of the same code, when the target event has one.
    if (cur.isAgeGroup())
        for (int c = 0; c < item->childCount(); ++c)
            if (NodeRef::of(item->child(c)).code == cur.code) {
                item = item->child(c);
                break;
            }
    // selectNode goes through onCurrentChanged, so the node being left is saved first.
    selectNode(NodeRef::of(item));
}

void EventPage::navigatePeriod(Nav to) {
    const int count = m_tree->topLevelItemCount();
    if (count == 0)
        return;
    const NodeRef cur = currentNode();
    QTreeWidgetItem* here = periodItem(cur.period);
    // With no period found at is -1: Next and Prior then both land on the first period.
    const int at = here ? m_tree->indexOfTopLevelItem(here) : -1;
    int target = 0;
    switch (to) {
    case Nav::First: target = 0; break;
    case Nav::Last: target = count - 1; break;
    // Clamped at the ends; from an event in the last period, Next selects that period itself.
    case Nav::Next: target = std::min(at + 1, count - 1); break;
    case Nav::Prior: target = std::max(at - 1, 0); break;
    }
    if (QTreeWidgetItem* it = m_tree->topLevelItem(target); it && it != m_tree->currentItem())
        selectNode(NodeRef::of(it));
}

void EventPage::moveNode(const NodeRef& item, const NodeRef& target) {
    if (!m_ctx.meetOpen())
        return;
    // Periods cannot be moved by dragging.
    if (item.isPeriod()) {
        m_ctx.prompter.showNotice(app::tr("M343"), true);
        return;
    }
    // Only level 1 nodes, events and stages, move, and never onto an age group.
    if (item.level != 1 || !target.valid() || target.isAgeGroup() || !save(false))
        return;
    // Dropped on a period it moves into that period; otherwise it is placed next to the target
    // event or stage.
    Status st = target.isPeriod() ? structure().moveItem(item.event, item.stage, target.period)
                                  : structure().moveItem(item.event, item.stage, target.period,
                                                         std::pair{target.event, target.stage});
    if (!st) {
        tell(st.error());
        return;
    }
    // The moved node is selected again under its new period.
    NodeRef moved = item;
    moved.period = target.period;
    rebuildTree(moved);
}

void EventPage::createDefaultStructure() {
    if (!m_ctx.meetOpen() || refuseWhenLocked())
        return;
    auto st = structure().createStandardStructure();
    // The status text is cleared whether the build succeeded or not.
    m_ctx.prompter.setStatusText({});
    if (!st) {
        tell(st.error());
        return;
    }
    // A fresh rebuild: no expansion is carried over and the first period is selected.
    rebuildTree({}, true);
}

void EventPage::copyStructure() {
    if (!m_ctx.meetOpen() || refuseWhenLocked())
        return;
    EventMeetDialog dlg(m_ctx, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const int n = dlg.selectedMeet();
    // No meet chosen, or the open meet itself, copies nothing.
    if (n <= 0 || n == m_ctx.store->openMeetNumber())
        return;
    auto st = structure().copyStructureFrom(n);
    if (!st) {
        tell(st.error());
        return;
    }
    rebuildTree({}, true);
}

void EventPage::takeFocus() { m_tree->setFocus(); }

} // namespace wavelo::gui
