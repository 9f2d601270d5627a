/*
 * The entries page: an upper grid of the meet's swimmers and relay teams and a lower grid of the
 * chosen swimmer's entries, with fields for event, time, heat and lane that are driven mostly from
 * the keyboard. refreshPage and reloadSwimmers rebuild the swimmer list only when a LoadKey of
 * database, meet, change serial, filter, sort, name order and swimmer serial differs. The chosen
 * swimmer id m_swId then drives reloadEntries, which restores the current entry by rowid.
 * showEntry copies the current entry into the fields, and updateStates enables controls from the
 * meet's locks. Typed values are written through meet::Entries and meet::Results on Enter or on
 * focus-out; a refused value stays in its field behind a message, flagged by m_eventError or
 * m_timeError, while m_busy keeps commits from nesting.
 */
#include "gui/EntryPage.h"

#include "app/TLanguage.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/Texts.h"
#include "gui/AppContext.h"
#include "gui/BaseDialogs.h"
#include "gui/EntryModels.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/MainWindow.h"
#include "gui/ScheduleDialog.h"
#include "gui/SeedDialog.h"
#include "gui/StartListDialog.h"
#include "meet/EntryQueries.h"
#include "meet/EntryRules.h"
#include "meet/Points.h"
#include "meet/Results.h"
#include "store/base/SwimmerRegister.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// Fetches a language text by id through app::tr and converts it to a QString.
QString lt(const char* id) { return q(app::tr(id)); }

// Answers declined by the user come back as errors of the question's text id; they need no notice.
bool declined(const Error& e) {
    // Declined answers are recognised by the wording of the message, not by the text id.
    return e.message == "not confirmed" || e.message.find("(cancelled)") != std::string::npos;
}

// A language text is shown as it is; other errors say where they happened.
std::string messageOf(const Error& e) { return e.textId.empty() || e.textId == "LOCK" ? e.text() : e.message; }

// Heading text ids indexed by the filter combo's position: all, individuals, relays.
const char* const kHeadingIds[] = {"M158", "M64", "S19"};

QPushButton* pushButton(const char* name, const char* text) {
    // The object name is how button() finds the button again later.
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(QString::fromLatin1(name));
    // Not auto-default, so the button never becomes a default that Enter would press while the
    // user types in a field.
    b->setAutoDefault(false);
    return b;
}

void setupGrid(QTableView* v) {
    // Read-only grids with one whole row selected at a time.
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setWordWrap(false);
    v->setAlternatingRowColors(true);
    v->verticalHeader()->hide();
    // Fixed row heights: a list of thousands of swimmers never measures its rows.
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 6 pixels of padding.
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    // The last column takes the remaining width, so only the columns before it get fixed widths.
    v->horizontalHeader()->setStretchLastSection(true);
    v->horizontalHeader()->setHighlightSections(false);
}

} // namespace

// Column titles of a grid, translated from the page's language section like a list box: the first
// line is the hint ("." for none), then one title per column.
class HeaderTexts : public QObject, public ITranslatable {
public:
    HeaderTexts(const char* name, QStringList design, std::function<void(const QStringList&)> apply, QObject* parent)
        : QObject(parent), m_texts(std::move(design)), m_apply(std::move(apply)) {
        setObjectName(QString::fromLatin1(name));
        // Applied at once, so the grid has titles before any translation arrives.
        m_apply(m_texts);
    }
    void setTexts(const std::vector<std::string>& lines) override {
        // Fewer than two lines carry no title, so the current titles stay.
        if (lines.size() < 2)
            return;
        m_texts.clear();
        // The first entry is the hint and is skipped; the rest replace all titles, so a shorter
        // list leaves the later columns without a title.
        for (std::size_t i = 1; i < lines.size(); ++i)
            m_texts << q(lines[i]);
        m_apply(m_texts);
    }
    std::string getTexts() const override {
        // Written back with "." as the hint, in the form setTexts reads.
        return (QStringLiteral(".\n") + m_texts.join(QLatin1Char('\n'))).toStdString();
    }

private:
    QStringList m_texts;
    std::function<void(const QStringList&)> m_apply;
};

EntryPage::EntryPage(AppContext& ctx, MainWindow& window, QWidget* parent)
    : Page(parent), m_ctx(ctx), m_window(window) {
    setObjectName(QStringLiteral("pgEntries"));
    buildUi();
    // The dialogs opened by main-window actions are modal and live on the stack only for the
    // duration of exec.
    m_window.setHandler("ActCalcStartlist", [this] {
        SeedDialog dlg(m_ctx, &m_window);
        dlg.exec();
    });
    m_window.setHandler("ActEventTime", [this] {
        ScheduleDialog dlg(m_ctx, &m_window);
        dlg.exec();
    });
    m_window.setHandler("ActStartlist", [this] {
        StartListDialog dlg(m_ctx, &m_window);
        dlg.exec();
    });
    // Discipline texts are built at load time, so a language change reloads the entries, keeping
    // the current one, before the heading and fields are redone; the handle is kept for removal.
    m_langHandler = app::Lang().addLanguageChangedHandler([this](app::TLanguage&) {
        if (m_ctx.meetOpen())
            reloadEntries(currentEntry());
        updateHeading();
        showEntry();
    });
}

// Unregisters the handler so it never runs against a destroyed page.
EntryPage::~EntryPage() { app::Lang().removeLanguageChangedHandler(m_langHandler); }

void EntryPage::buildUi() {
    // Both models are children of the page and go with it.
    m_swimmers = new SwimmerListModel(this);
    m_entries = new EntryListModel(this);

    // Swimmers and relay teams.
    auto* upper = new QWidget;
    auto* ul = new QVBoxLayout(upper);
    ul->setContentsMargins(0, 0, 0, 0);
    m_heading = new QLabel;
    m_heading->setObjectName(QStringLiteral("entLblHeading"));
    QFont f = m_heading->font();
    f.setBold(true);
    // Heading 15% larger and bold; the same font is reused for the count label.
    f.setPointSizeF(f.pointSizeF() * 1.15);
    m_heading->setFont(f);
    ul->addWidget(m_heading);

    auto* choices = new QHBoxLayout;
    m_filter = new QComboBox;
    m_filter->setObjectName(QStringLiteral("entRgrSwFilter"));
    // The combo index is passed straight to the query as the filter and compared with
    // SwimmerListModel::All, so the item order must match those filter values.
    m_filter->addItems({QStringLiteral("all"), QStringLiteral("individuals only"), QStringLiteral("relays only")});
    m_sort = new QComboBox;
    m_sort->setObjectName(QStringLiteral("entRgrSwSort"));
    // The sort index goes to the query unchanged; refreshPage clamps a stored value to 0..5 for
    // these six items.
    m_sort->addItems({QStringLiteral("Name"), QStringLiteral("Club"), QStringLiteral("Licence no."),
                      QStringLiteral("Swimmer no."), QStringLiteral("Date of birth"), QStringLiteral("Nation")});
    m_swimmerField = new QLineEdit;
    m_swimmerField->setObjectName(QStringLiteral("entEdtSwimmer"));
    m_swimmerField->setMaximumWidth(120);
    m_swimmerField->setToolTip(
        QStringLiteral("Swimmer number, or '.' and the licence number; Enter shows the entries"));
    choices->addWidget(buddyLabel("entLblSwimmer", "Swimmer no.", m_swimmerField));
    choices->addWidget(m_swimmerField);
    choices->addSpacing(12);
    choices->addWidget(buddyLabel("entLblFilter", "Show", m_filter));
    choices->addWidget(m_filter);
    choices->addWidget(buddyLabel("entLblSort", "Order", m_sort));
    choices->addWidget(m_sort);
    choices->addStretch();
    auto* swEdit = pushButton("entBtnSwEdit", "Edit");
    auto* swNew = pushButton("entBtnSwNew", "New swimmer");
    auto* swDel = pushButton("entBtnSwDel", "Delete swimmer");
    auto* klub = pushButton("entBtnKlubEdit", "Edit club");
    for (auto* b : {swEdit, swNew, swDel, klub})
        choices->addWidget(b);
    ul->addLayout(choices);

    m_swimmerView = new QTableView;
    m_swimmerView->setObjectName(QStringLiteral("entGrdSwimmers"));
    m_swimmerView->setModel(m_swimmers);
    setupGrid(m_swimmerView);
    ul->addWidget(m_swimmerView, 1);
    // The object name ties the titles to their translation section; the design titles stand until
    // a translation replaces them.
    m_swimmerHeaders = new HeaderTexts(
        "entColsSwimmers",
        {QStringLiteral("No."), QStringLiteral("Name"), QStringLiteral("Year"), QStringLiteral("Club"),
         QStringLiteral("Nation"), QStringLiteral("Licence")},
        [this](const QStringList& h) { m_swimmers->setHeaders(h); }, this);
    // Widths for the first five columns only; the sixth stretches as the last section.
    const int widths[] = {60, 260, 60, 90, 60};
    for (int i = 0; i < 5; ++i)
        m_swimmerView->setColumnWidth(i, widths[i]);

    // Entries of the current swimmer.
    auto* lower = new QWidget;
    auto* ll = new QVBoxLayout(lower);
    ll->setContentsMargins(0, 0, 0, 0);
    auto* countRow = new QHBoxLayout;
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("entLblCount"));
    m_count->setFont(f);
    countRow->addWidget(m_count);
    countRow->addStretch();
    m_times = pushButton("entBtnTimes", "Times");
    // Checkable: its toggled state decides whether the time column shows results.
    m_times->setCheckable(true);
    m_times->setToolTip(QStringLiteral("Show and edit the heats result instead of the entry time"));
    countRow->addWidget(m_times);
    ll->addLayout(countRow);

    m_entryView = new QTableView;
    m_entryView->setObjectName(QStringLiteral("entGrdEntries"));
    m_entryView->setModel(m_entries);
    setupGrid(m_entryView);
    ll->addWidget(m_entryView, 1);
    m_entryHeaders = new HeaderTexts(
        "entColsEntries",
        {QStringLiteral("No."), QStringLiteral("Discipline"), QStringLiteral("Team"), QStringLiteral("Age group"),
         QStringLiteral("Entry time"), QStringLiteral("Status"), QStringLiteral("Heat/Lane"), QStringLiteral("Heats")},
        [this](const QStringList& h) { m_entries->setHeaders(h); }, this);
    // Seven widths; the eighth column stretches.
    const int ewidths[] = {50, 230, 50, 110, 90, 150, 80};
    for (int i = 0; i < 7; ++i)
        m_entryView->setColumnWidth(i, ewidths[i]);

    auto* editRow = new QHBoxLayout;
    m_eventField = new QLineEdit;
    m_eventField->setObjectName(QStringLiteral("entEdtEvent"));
    m_eventField->setMinimumWidth(320);
    m_eventField->setToolTip(QStringLiteral("Event number, or distance and stroke (\"100 BR\")"));
    m_timeField = new QLineEdit;
    m_timeField->setObjectName(QStringLiteral("entEdtTime"));
    m_timeField->setMaximumWidth(100);
    m_heatField = new QLineEdit;
    m_heatField->setObjectName(QStringLiteral("entEdtHeat"));
    m_heatField->setMaximumWidth(50);
    // Heat accepts -1..999; commitHeatLane treats -1 as closing the editor without a move.
    m_heatField->setValidator(new QIntValidator(-1, 999, m_heatField));
    m_laneField = new QLineEdit;
    m_laneField->setObjectName(QStringLiteral("entEdtLane"));
    m_laneField->setMaximumWidth(50);
    // Lanes 0..10; a lane outside the pool is clamped when the heat changes.
    m_laneField->setValidator(new QIntValidator(0, 10, m_laneField));
    m_heatField->setToolTip(QStringLiteral("Double-click the entry to place it by hand"));
    m_laneField->setToolTip(m_heatField->toolTip());
    editRow->addWidget(buddyLabel("entLblEvent", "Event", m_eventField));
    editRow->addWidget(m_eventField, 1);
    editRow->addWidget(buddyLabel("entLblTime", "Time", m_timeField));
    editRow->addWidget(m_timeField);
    editRow->addWidget(buddyLabel("entLblHeat", "Heat", m_heatField));
    editRow->addWidget(m_heatField);
    editRow->addWidget(buddyLabel("entLblLane", "Lane", m_laneField));
    editRow->addWidget(m_laneField);
    ll->addLayout(editRow);

    auto* buttons = new QHBoxLayout;
    auto* newEntryButton = pushButton("entBtnNew", "New entry");
    newEntryButton->setToolTip(QStringLiteral("Ctrl+Shift+N"));
    auto* delEntry = pushButton("entBtnDel", "Delete entry");
    auto* delAll = pushButton("entBtnDelAll", "Delete all");
    auto* forfeit = pushButton("entBtnForfeitAll", "All did not start");
    m_code = new QToolButton;
    m_code->setObjectName(QStringLiteral("entBtnCode"));
    m_code->setText(QStringLiteral("Code"));
    m_code->setPopupMode(QToolButton::InstantPopup);
    m_code->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_codeMenu = new QMenu(m_code);
    m_codeGroup = new QActionGroup(m_codeMenu);
    m_codeGroup->setExclusive(true);
    const char* codeTexts[] = {"valid time",
                               "out of competition",
                               "disqualified",
                               "did not start",
                               "did not finish",
                               "disqualified (unsporting conduct)",
                               "did not start without excuse",
                               "disqualified (10% deduction)",
                               "disqualified (20% deduction)"};
    // Each action carries its position 0..8 as data, which setStatusOfEntry passes on as the sort
    // code; the exclusive group keeps one mark at most.
    for (int i = 0; i < 9; ++i) {
        QAction* a = m_codeMenu->addAction(QString::fromLatin1(codeTexts[i]));
        a->setObjectName(QStringLiteral("entActCode%1").arg(i));
        a->setCheckable(true);
        a->setData(i);
        m_codeGroup->addAction(a);
    }
    m_code->setMenu(m_codeMenu);
    // Before the menu opens, the check mark is set to the current entry's sort code; with no row
    // or a pending new entry, -1 leaves none checked.
    connect(m_codeMenu, &QMenu::aboutToShow, this, [this] {
        const int row = m_entryView->currentIndex().row();
        const int sc = row >= 0 && !m_newEntry ? m_entries->line(row).sortCode : -1;
        for (QAction* a : m_codeGroup->actions())
            a->setChecked(a->data().toInt() == sc);
    });
    connect(m_codeGroup, &QActionGroup::triggered, this, [this](QAction* a) { setStatusOfEntry(a->data().toInt()); });
    for (QWidget* b : std::initializer_list<QWidget*>{newEntryButton, delEntry, delAll, forfeit, m_code})
        buttons->addWidget(b);
    buttons->addStretch();
    ll->addLayout(buttons);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(upper);
    split->addWidget(lower);
    // The swimmer list gets three parts of the height to the entries' two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({480, 320});
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(split);
    // The keyboard flow is the fast way in; it says so where the user types.
    auto* keys = new QLabel(QStringLiteral("Swimmer number and Enter; event (number, or e.g. \"100 BR\") and Enter; "
                                           "entry time and Enter: the next entry waits. Esc leaves a field. "
                                           "Double-click heat or lane to place by hand. Ctrl+N/E/D: new, edit, "
                                           "delete swimmer; with Shift: the entry."),
                            this);
    keys->setObjectName(QStringLiteral("entLblKeys"));
    keys->setWordWrap(true);
    lay->addWidget(keys);

    // Wiring.
    connect(m_filter, &QComboBox::activated, this, [this] {
        saveChoices();
        reloadSwimmers(true);
        updateStates();
    });
    connect(m_sort, &QComboBox::activated, this, [this] {
        saveChoices();
        reloadSwimmers(true);
        updateStates();
    });
    // Row changes in the swimmer grid switch the entries below; code that sets rows itself blocks
    // this signal where it reloads on its own.
    connect(m_swimmerView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) { swimmerChosen(cur.row()); });
    connect(m_entryView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) { entryChosen(cur.row()); });
    // Any double-click on an entry opens heat and lane for editing, subject to the checks in
    // editHeatLane.
    connect(m_entryView, &QTableView::doubleClicked, this, [this] { editHeatLane(); });
    // showEntry refills the time field with the value the column now shows, dropping anything
    // typed in it.
    connect(m_times, &QPushButton::toggled, this, [this](bool on) {
        m_entries->setShowResults(on);
        showEntry();
    });
    connect(newEntryButton, &QPushButton::clicked, this, &EntryPage::newEntry);
    connect(delEntry, &QPushButton::clicked, this, &EntryPage::deleteEntry);
    connect(delAll, &QPushButton::clicked, this, &EntryPage::deleteAllEntries);
    connect(forfeit, &QPushButton::clicked, this, &EntryPage::forfeitAllEntries);
    connect(swEdit, &QPushButton::clicked, this, [this] { editSwimmer(false); });
    connect(swNew, &QPushButton::clicked, this, [this] { editSwimmer(true); });
    connect(swDel, &QPushButton::clicked, this, &EntryPage::deleteSwimmer);
    connect(klub, &QPushButton::clicked, this, &EntryPage::editClub);
    // Key and focus events of these five fields go through eventFilter below.
    for (QLineEdit* e : {m_swimmerField, m_eventField, m_timeField, m_heatField, m_laneField})
        e->installEventFilter(this);

    const auto shortcut = [this](const char* keys, auto fn) {
        auto* s = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        // Active only while the focus is inside this page, so the same keys stay free on other
        // pages.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, fn);
    };
    shortcut("Ctrl+N", [this] { editSwimmer(true); });
    shortcut("Ctrl+E", [this] { editSwimmer(false); });
    shortcut("Ctrl+D", [this] { deleteSwimmer(); });
    shortcut("Ctrl+Shift+N", [this] { newEntry(); });
    // Only an existing entry with an enabled event field is jumped to; a new entry already has the
    // focus there.
    shortcut("Ctrl+Shift+E", [this] {
        if (currentEntry() && m_eventField->isEnabled()) {
            m_eventField->setFocus();
            m_eventField->selectAll();
        }
    });
    shortcut("Ctrl+Shift+D", [this] { deleteEntry(); });
    // Initial heading and disabled controls, before any meet is loaded.
    updateHeading();
    showEntry();
}

QPushButton* EntryPage::button(const char* objectName) const {
    // Looked up by object name on each call.
    return findChild<QPushButton*>(QString::fromLatin1(objectName));
}

meet::Entries EntryPage::entries() {
    // A fresh meet::Entries on each call, reading the "chkConfDelMeld" setting anew so a changed
    // setting takes effect at once.
    return meet::Entries(*m_ctx.store, &m_ctx.prompter, m_ctx.config().boolean("Config", "chkConfDelMeld"));
}

std::int64_t EntryPage::currentEntry() const {
    // While a new entry is pending there is no entry to change, so commits take 0 as an insert.
    if (m_newEntry)
        return 0;
    const int row = m_entryView->currentIndex().row();
    return row >= 0 && row < m_entries->rowCount() ? m_entries->line(row).rowid : 0;
}

// ---- loading ----

void EntryPage::refreshPage() {
    // Without a meet everything is emptied; m_entriesOf becomes -1 so it can never equal m_swId
    // and the next refresh with a meet reloads the entries.
    if (!m_ctx.meetOpen()) {
        m_loaded = {};
        m_swId = 0;
        m_newEntry = false;
        m_swimmers->clear();
        m_entries->clear();
        m_entriesOf = -1;
        updateHeading();
        showEntry();
        return;
    }
    // A first load or a different meet number reads that meet's stored filter and sort, clamped to
    // the combo ranges, with 0 when the meet has no settings file.
    if (!m_loaded.db || m_loaded.meet != m_ctx.store->openMeetNumber()) {
        // Another meet: its own choices, and no swimmer number of the last one.
        m_swimmerField->clear();
        m_lastNameSearch.clear();
        core::TVelIniFile* ini = m_ctx.store->meetingIni();
        m_filter->setCurrentIndex(std::clamp(ini ? ini->readInteger("Grunddaten", "RgrSwFilter", 0) : 0, 0, 2));
        m_sort->setCurrentIndex(std::clamp(ini ? ini->readInteger("Grunddaten", "RgrSwSort", 0) : 0, 0, 5));
    }
    // Returns early when the LoadKey is unchanged.
    reloadSwimmers(false);
    const std::uint64_t serial = m_ctx.store->meet().dbMeeting()->changeSerial();
    // Entries reload only when they belong to another swimmer or the database changed since they
    // were loaded; otherwise a refresh leaves the fields and anything typed in them alone.
    if (m_entriesOf != m_swId || serial != m_entriesSerial) {
        reloadEntries(currentEntry());
        showEntry();
    }
    updateStates();
}

void EntryPage::reloadSwimmers(bool force) {
    const store::Database* db = m_ctx.store->meet().dbMeeting();
    // Everything that decides the list's contents; an equal key means the list on screen is
    // current.
    LoadKey key{db,
                m_ctx.store->openMeetNumber(),
                db->changeSerial(),
                m_filter->currentIndex(),
                m_sort->currentIndex(),
                m_ctx.config().integer("Config", "CBSwSearchOrder")};
    key.swimmers = meet::EntryQueries(*db).swimmerSerial();
    // Forced reloads come from the filter and sort choices and from edits made in dialogs.
    if (!force && key == m_loaded)
        return;
    // Another meet forgets the swimmer of the last one.
    if (key.db != m_loaded.db || key.meet != m_loaded.meet)
        m_swId = 0;
    m_loaded = key;
    // The swimmer to find again after the reset; 0 after a change of meet.
    const std::int64_t keep = m_swId;
    {
        // Blocked so the reset and the restored selection do not call swimmerChosen; the entries
        // are reloaded once below instead.
        const QSignalBlocker block(m_swimmerView->selectionModel());
        m_swimmers->load(*db, key.filter, key.sort, key.order == 1);
    }
    int row = m_swimmers->rowOf(keep);
    // A swimmer no longer listed, deleted or filtered out, falls back to the first row; an empty
    // list leaves -1 and idAt gives 0.
    if (row < 0 && m_swimmers->rowCount() > 0)
        row = 0;
    if (row >= 0) {
        const QSignalBlocker block(m_swimmerView->selectionModel());
        // Column 1 so the name is scrolled into view.
        m_swimmerView->setCurrentIndex(m_swimmers->index(row, 1));
        m_swimmerView->scrollTo(m_swimmers->index(row, 1));
    }
    const std::int64_t now = m_swimmers->idAt(row);
    // Only a change of swimmer drops a pending new entry.
    if (now != m_swId)
        m_newEntry = false;
    m_swId = now;
    // A pending new entry keeps no current row; otherwise the current entry is found again by its
    // rowid.
    reloadEntries(m_newEntry ? 0 : currentEntry());
    showEntry();
    updateHeading();
}

void EntryPage::reloadEntries(std::int64_t keepRowid) {
    {
        // Blocked so restoring the current row does not run entryChosen and reset a pending new
        // entry.
        const QSignalBlocker block(m_entryView->selectionModel());
        if (m_ctx.meetOpen() && m_swId > 0)
            m_entries->load(*m_ctx.store->meet().dbMeeting(), m_ctx.store->base().dbStamm(), m_swId);
        else
            m_entries->clear();
        // The kept rowid's row if it still exists, otherwise the first row, but no row at all
        // while a new entry is pending.
        int row = keepRowid ? m_entries->rowOf(keepRowid) : -1;
        if (row < 0 && m_entries->rowCount() > 0 && !m_newEntry)
            row = 0;
        if (row >= 0)
            m_entryView->setCurrentIndex(m_entries->index(row, 0));
    }
    // Swimmer and serial are recorded for refreshPage's comparison.
    m_entriesOf = m_swId;
    m_entriesSerial = m_ctx.meetOpen() ? m_ctx.store->meet().dbMeeting()->changeSerial() : 0;
    const int n = m_entries->rowCount();
    // Zero entries show the language text "G44" in place of a digit.
    m_count->setText((n ? QString::number(n) : lt("G44")) + QLatin1Char(' ') + lt("M44"));
}

void EntryPage::updateHeading() {
    // Clamped, so an unexpected combo index can never read past kHeadingIds.
    const int filter = std::clamp(m_filter->currentIndex(), 0, 2);
    const int n = m_swimmers->rowCount();
    // With the relays filter and 12 rows this reads the relays heading, ": 12".
    m_heading->setText(QStringLiteral("%1: %2").arg(lt(kHeadingIds[filter]), n ? QString::number(n) : lt("G44")));
    const int e = m_entries->rowCount();
    // Repeats reloadEntries' count text so a language change renews it too.
    m_count->setText((e ? QString::number(e) : lt("G44")) + QLatin1Char(' ') + lt("M44"));
}

void EntryPage::saveChoices() {
    // Only with an open meet; failures to write the settings are ignored.
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr) {
        (void)ini->writeInteger("Grunddaten", "RgrSwFilter", m_filter->currentIndex());
        (void)ini->writeInteger("Grunddaten", "RgrSwSort", m_sort->currentIndex());
    }
}

void EntryPage::swimmerChosen(int row) {
    const std::int64_t id = m_swimmers->idAt(row);
    // The same swimmer with entries already loaded for it: nothing to do, so a repeated signal
    // keeps the current entry and anything typed.
    if (id == m_swId && m_entriesOf == id)
        return;
    m_swId = id;
    m_newEntry = false;
    // Without a rowid to keep, the first entry becomes current.
    reloadEntries();
    showEntry();
}

void EntryPage::entryChosen(int row) {
    // A row of -1 comes from a cleared selection and keeps a pending new entry.
    if (row >= 0)
        m_newEntry = false;
    showEntry();
}

// Fills the edit fields from the current entry; every pending refusal is dropped.
void EntryPage::showEntry() {
    // Whatever the fields showed is replaced, so no refused text remains to retry.
    m_eventError = m_timeError = false;
    m_heatLaneOpen = false;
    const int row = m_newEntry ? -1 : m_entryView->currentIndex().row();
    if (row < 0 || row >= m_entries->rowCount() || !m_ctx.meetOpen()) {
        m_eventField->clear();
        m_timeField->clear();
        m_heatField->clear();
        m_laneField->clear();
    } else {
        const EntryLine& e = m_entries->line(row);
        // The event field shows eventFieldText for the entry's event number.
        m_eventField->setText(q(entries().eventFieldText(std::to_string(e.event), e.event)));
        // Cursor at 0 so a long event text shows its start.
        m_eventField->setCursorPosition(0);
        m_timeField->setText(q(meet::entryTimeText(m_entries->showResults() ? e.zeit : e.riZeit)));
        // An unplaced entry, heat below 0, leaves heat and lane empty.
        m_heatField->setText(e.lauf >= 0 ? QString::number(e.lauf) : QString());
        m_laneField->setText(e.lauf >= 0 ? QString::number(e.bahn) : QString());
    }
    for (QLineEdit* f : {m_eventField, m_timeField, m_heatField, m_laneField})
        f->setModified(false);
    updateStates();
}

void EntryPage::updateStates() {
    const bool open = m_ctx.meetOpen();
    const auto& md = m_ctx.store->mainData();
    // Without an open meet every lock counts as set.
    const bool meldLocked = !open || md.isLocked(store::MeetLock::Meld);
    const bool startLocked = !open || md.isLocked(store::MeetLock::Startlist);
    const bool prelimLocked = !open || md.isLocked(store::MeetLock::Vorlauf);
    const bool hasSwimmer = open && m_swId > 0;
    const bool hasEntries = open && m_entries->rowCount() > 0;
    const bool onEntry = currentEntry() != 0;
    button("entBtnNew")->setEnabled(hasSwimmer && !meldLocked);
    button("entBtnDel")->setEnabled(hasEntries && onEntry && !meldLocked);
    button("entBtnDelAll")->setEnabled(hasEntries && !meldLocked);
    button("entBtnForfeitAll")->setEnabled(hasEntries && !startLocked);
    m_code->setEnabled(hasEntries && onEntry && !prelimLocked);
    button("entBtnSwEdit")->setEnabled(hasSwimmer);
    button("entBtnSwNew")->setEnabled(open);
    // A swimmer can be deleted only while he has no entries, the same check deleteSwimmer makes.
    button("entBtnSwDel")->setEnabled(hasSwimmer && !hasEntries);
    button("entBtnKlubEdit")->setEnabled(hasSwimmer);
    m_swimmerField->setEnabled(open);
    m_filter->setEnabled(open);
    m_sort->setEnabled(open);
    // The event field is enabled on any entry or a new one but writable only while entries are not
    // locked, so a locked entry can still be read and selected.
    m_eventField->setReadOnly(!((m_newEntry || onEntry) && !meldLocked));
    m_eventField->setEnabled(m_newEntry || onEntry);
    // The time field follows the lock of what it edits: the heats lock for results, the entries
    // lock for entry times.
    m_timeField->setEnabled(onEntry && !(m_entries->showResults() ? prelimLocked : meldLocked));
    // Heat and lane are enabled only between editHeatLane and a commit or abandon.
    m_heatField->setEnabled(m_heatLaneOpen);
    m_laneField->setEnabled(m_heatLaneOpen);
}

// ---- the swimmer field ----

bool EntryPage::chooseSwimmer(std::int64_t swId) {
    // Swimmers hidden by the current filter are not in the model, so rowOf gives -1 for them.
    int row = m_swimmers->rowOf(swId);
    if (row < 0 && m_filter->currentIndex() != SwimmerListModel::All) {
        // Hidden by the filter: show everybody rather than refuse a swimmer who exists.
        m_filter->setCurrentIndex(SwimmerListModel::All);
        saveChoices();
        reloadSwimmers(true);
        row = m_swimmers->rowOf(swId);
    }
    if (row < 0)
        return false;
    // Setting the row emits currentRowChanged, which already runs swimmerChosen; the direct call
    // then returns early, and covers a row that was current already.
    m_swimmerView->setCurrentIndex(m_swimmers->index(row, 1));
    m_swimmerView->scrollTo(m_swimmers->index(row, 1));
    swimmerChosen(row);
    return true;
}

bool EntryPage::swimmerEntered() {
    // Returns false whenever no swimmer was chosen, leaving the field as typed.
    if (!m_ctx.meetOpen())
        return false;
    const QString text = m_swimmerField->text().trimmed();
    if (text.isEmpty())
        return false;
    std::int64_t id = 0;
    // A leading '.' marks a licence number; r holds an error, an empty value when no swimmer has
    // that licence, or the swimmer id.
    if (text.startsWith(QLatin1Char('.'))) {
        auto r = store::takeSwimmerByLicence(text.toStdString(), m_ctx.store->meet().tblSwim(),
                                             m_ctx.store->base().tblOrgSwim(), {});
        if (!r) {
            showError(messageOf(r.error()));
            return false;
        }
        if (!*r) {
            showError(app::tr("M161"));
            return false;
        }
        id = **r;
        reloadSwimmers(false); // a swimmer taken from the base register is new in the list
    } else {
        bool ok = false;
        // A whole number is a swimmer id; any other text is taken as a name.
        id = text.toLongLong(&ok);
        if (!ok) {
            // A name: the first swimmer it fits, and the next one each time Enter is pressed again.
            std::vector<int> rows = m_swimmers->rowsNamed(text);
            if (rows.empty() && m_filter->currentIndex() != SwimmerListModel::All) {
                m_filter->setCurrentIndex(SwimmerListModel::All);
                saveChoices();
                reloadSwimmers(true);
                rows = m_swimmers->rowsNamed(text);
            }
            if (rows.empty()) {
                showError(core::textFmt("M390", text.toStdString()));
                return false;
            }
            const int current = m_swimmerView->currentIndex().row();
            int row = rows.front();
            // Repeating the same text steps to the first match below the current row, and back to
            // the first match when none is below: with matches at rows 4, 9 and 15, current 9
            // gives 15 and current 15 gives 4.
            if (text == m_lastNameSearch)
                for (int r : rows)
                    if (r > current) {
                        row = r;
                        break;
                    }
            m_lastNameSearch = text;
            id = m_swimmers->idAt(row);
            // Several matches are counted in the status bar so the user knows Enter will step on.
            if (rows.size() > 1)
                m_window.statusBar()->showMessage(
                    q(core::textFmt("M391", std::to_string(rows.size()), text.toStdString())));
        }
    }
    // An id that is not listed even without the filter is refused.
    if (!chooseSwimmer(id)) {
        showError(app::tr("M136"));
        return false;
    }
    m_swimmerField->selectAll();
    // A new entry waits: the entries above are changed only by choosing one of them, never by
    // typing on after the swimmer number.
    newEntry();
    // True once the swimmer is chosen and a new entry is waiting.
    return true;
}

// ---- entering an event ----

void EntryPage::newEntry() {
    // A new entry needs an open meet, a chosen swimmer and entries that are not locked.
    if (!m_ctx.meetOpen() || m_swId <= 0 || m_ctx.store->mainData().isLocked(store::MeetLock::Meld))
        return;
    {
        // clear() also drops the current index, so currentEntry and showEntry see no row; blocked
        // so no row-change handler runs.
        const QSignalBlocker block(m_entryView->selectionModel());
        m_entryView->selectionModel()->clear();
    }
    m_newEntry = true;
    showEntry();
    m_eventField->setFocus();
}

void EntryPage::fieldError(QLineEdit* field, const QString& typed, const QString& message) {
    // The field shows the typed text, ": " and the message, e.g. "100 XY: <message>"; typedPart
    // later cuts at the first ": " to get the typed text back.
    field->setText(typed + QStringLiteral(": ") + message);
    // Marked unmodified so that only the error flag asks for a retry.
    field->setModified(false);
    field->setCursorPosition(0);
    field->selectAll();
    if (field == m_eventField)
        m_eventError = true;
    else
        m_timeError = true;
    refocus(field);
}

void EntryPage::refocus(QWidget* w) {
    // The focus is set at once and again from the timer, see below.
    w->setFocus();
    // A click elsewhere moves the focus after this handler returns; take it back then.
    QTimer::singleShot(0, w, [w] { w->setFocus(); });
}

void EntryPage::showError(const std::string& text) { m_ctx.prompter.showNotice(text, true); }

// The text of a refused event: only what the user typed, not the message shown behind it.
static QString typedPart(const QString& fieldText, bool hadError) {
    // Unedited refused text still carries the message; once the user edits it, the whole text
    // counts as typed.
    if (!hadError)
        return fieldText.trimmed();
    const int cut = fieldText.indexOf(QStringLiteral(": "));
    return (cut < 0 ? fieldText : fieldText.left(cut)).trimmed();
}

bool EntryPage::commitEvent() {
    // A prompt shown during a write can take the focus, and the resulting focus-out must not start
    // a second commit.
    if (m_busy)
        return false;
    // A refused event counts as changed even when untouched, so Enter retries it.
    const bool changed = m_eventField->isModified() || m_eventError;
    if (!changed) {
        if (!m_newEntry)
            return true;
        abandonEvent(); // nothing typed: the new entry goes away
        return false;
    }
    // The message is cut off only while the refused text has not been edited since.
    const QString typed = typedPart(m_eventField->text(), m_eventError && !m_eventField->isModified());
    if (typed.isEmpty()) {
        abandonEvent(); // an empty field on a new entry cancels it; an existing one keeps its event
        return false;
    }
    // m_busy is reset on every return below.
    QScopedValueRollback<bool> busy(m_busy, true);
    auto te = entries();
    Outcome<std::int64_t> done = std::int64_t{0};
    int number = -1;
    if (m_newEntry) {
        // A new entry gets its rowid from enter; a changed event keeps the entry's rowid.
        done = te.enter(m_swId, typed.toStdString());
    } else {
        const std::int64_t rowid = currentEntry();
        auto r = te.changeEvent(rowid, typed.toStdString());
        if (r)
            done = rowid;
        else
            done = r.error();
    }
    if (!done) {
        const Error& err = done.error();
        // Faults of the event number are handled in the field; any other error falls through.
        switch (meet::entryFault(err)) {
        // The refusal stays in the field with the message, and the focus returns to it.
        case meet::EntryFault::RnNrNotValid: fieldError(m_eventField, typed, q(err.message)); return false;
        case meet::EntryFault::RnNrMustBeHC:
            // Answered no: the entry stays invalid and the user corrects the event.
            m_eventField->setText(typed);
            m_eventField->selectAll();
            m_eventError = true;
            refocus(m_eventField);
            return false;
        case meet::EntryFault::None: break;
        }
        // A declined question leaves the entry as it was, so the fields show it again.
        if (declined(err)) {
            // The entry keeps its event, heat and result; the field shows them again.
            showEntry();
            refocus(m_eventField);
            return false;
        }
        // Any other error is shown as a notice and the pending new entry is dropped.
        showError(messageOf(err));
        abandonEvent();
        return false;
    }
    // The list is reloaded onto the written entry before the field is rewritten from it.
    m_newEntry = false;
    reloadEntries(*done);
    const int row = m_entries->rowOf(*done);
    // The event number of the written entry; -1 if its row is not found.
    number = row >= 0 ? m_entries->line(row).event : -1;
    showEntry();
    // The field is rewritten from the typed text and the event number found, replacing showEntry's
    // text.
    m_eventField->setText(q(te.eventFieldText(typed.toStdString(), number)));
    m_eventField->setCursorPosition(0);
    // Unmodified so a later focus-out does not commit the same text again.
    m_eventField->setModified(false);
    return true;
}

void EntryPage::abandonEvent() {
    m_newEntry = false;
    const QSignalBlocker block(m_entryView->selectionModel());
    // With no current row, as after a pending new entry, the last entry becomes current so the
    // fields show something.
    if (!m_entryView->currentIndex().isValid() && m_entries->rowCount() > 0)
        m_entryView->setCurrentIndex(m_entries->index(m_entries->rowCount() - 1, 0));
    showEntry();
}

bool EntryPage::commitTime() {
    if (m_busy)
        return false;
    // Nothing typed and nothing refused: success, so Enter moves on.
    if (!(m_timeField->isModified() || m_timeError))
        return true;
    const std::int64_t rowid = currentEntry();
    // Without a written entry there is no time to set.
    if (!rowid)
        return true;
    const QString typed = typedPart(m_timeField->text(), m_timeError && !m_timeField->isModified());
    // An empty field passes 0 to setEntryTime; any other text must read as a positive time.
    core::SwimTime t = 0;
    if (!typed.isEmpty()) {
        const core::TypedTime read = core::readTypedTime(typed.toStdString());
        t = read.value;
        if (!read.ok() || t <= 0) {
            fieldError(m_timeField, typed, lt("M382"));
            return false;
        }
    }
    QScopedValueRollback<bool> busy(m_busy, true);
    // The flag chooses whether the result or the entry time is written.
    if (auto st = entries().setEntryTime(rowid, t, m_entries->showResults()); !st) {
        fieldError(m_timeField, typed, q(messageOf(st.error())));
        return false;
    }
    reloadEntries(rowid);
    showEntry();
    return true;
}

// After an entry time the next entry is always a new one: stepping onto the next existing entry
// would let the next event typed replace it.
void EntryPage::nextEntry() { newEntry(); }

// ---- heat and lane by hand ----

bool EntryPage::editHeatLane() {
    const int row = m_newEntry ? -1 : m_entryView->currentIndex().row();
    // Placing needs an existing entry, an open meet and an unlocked start list.
    if (row < 0 || !m_ctx.meetOpen() || m_ctx.store->mainData().isLocked(store::MeetLock::Startlist))
        return false;
    // Only entries with a positive event number can be placed in a heat.
    if (m_entries->line(row).event <= 0)
        return false;
    m_heatLaneOpen = true;
    updateStates();
    m_heatField->setFocus();
    m_heatField->selectAll();
    return true;
}

void EntryPage::abandonHeatLane() {
    m_heatLaneOpen = false;
    showEntry();
}

bool EntryPage::commitHeatLane() {
    // True when nothing is left open, so canLeave can go on; a commit already running is not
    // repeated.
    if (!m_heatLaneOpen || m_busy)
        return true;
    const int row = m_entryView->currentIndex().row();
    if (row < 0) {
        abandonHeatLane();
        return true;
    }
    // A copy, since reloadEntries below replaces the rows.
    const EntryLine e = m_entries->line(row);
    bool okHeat = false, okLane = false;
    const int heat = m_heatField->text().trimmed().toInt(&okHeat);
    int lane = m_laneField->text().trimmed().toInt(&okLane);
    // An unreadable heat, heat -1, or the same heat and lane as now closes the editor without
    // writing.
    if (!okHeat || heat == -1 || (heat == e.lauf && okLane && lane == e.bahn)) {
        abandonHeatLane();
        return true;
    }
    // A missing lane becomes 0.
    if (!okLane)
        lane = 0;
    const auto& md = m_ctx.store->mainData();
    // A move to another heat clamps the lane into the pool's lanes; with lanes 1 to 8, lane 0
    // becomes 1 and lane 10 becomes 8. Within the same heat the lane goes through unclamped.
    if (heat != e.lauf)
        lane = std::clamp(lane, md.firstLane(), md.lastLane());
    QScopedValueRollback<bool> busy(m_busy, true);
    meet::Results results(*m_ctx.store, &m_ctx.prompter);
    if (auto st = results.move(e.rowid, heat, lane); !st) {
        if (!declined(st.error()))
            showError(messageOf(st.error()));
        // On failure the lane field shows the lane actually tried, and the editor stays open.
        m_laneField->setText(QString::number(lane));
        refocus(m_heatField);
        return false;
    }
    m_heatLaneOpen = false;
    reloadEntries(e.rowid);
    showEntry();
    return true;
}

// ---- statuses and deletes ----

void EntryPage::setStatusOfEntry(int sortCode) {
    const std::int64_t rowid = currentEntry();
    if (!rowid)
        return;
    // Errors with text id "M197" are not shown; the list reloads even after a failure so it shows
    // what the database holds.
    if (auto st = entries().setStatus(rowid, sortCode); !st && st.error().textId != "M197")
        showError(messageOf(st.error()));
    reloadEntries(rowid);
    showEntry();
}

void EntryPage::deleteEntry() {
    const std::int64_t rowid = currentEntry();
    if (!rowid)
        return;
    const int row = m_entryView->currentIndex().row();
    if (auto st = entries().deleteEntry(rowid); !st) {
        if (!declined(st.error()))
            showError(messageOf(st.error()));
        return;
    }
    // m_entries still holds the old list here, so row - 1 is the entry above the deleted one;
    // deleting the first row keeps nothing and the new first row becomes current.
    reloadEntries(row > 0 ? m_entries->line(row - 1).rowid : 0);
    showEntry();
}

void EntryPage::deleteAllEntries() {
    if (m_swId <= 0 || m_entries->rowCount() == 0)
        return;
    auto r = entries().deleteAllEntries(m_swId);
    if (!r) {
        if (!declined(r.error()))
            showError(messageOf(r.error()));
        return;
    }
    // Success can carry notices, and each one is shown.
    for (const auto& notice : *r)
        showError(notice);
    reloadEntries();
    showEntry();
}

void EntryPage::forfeitAllEntries() {
    if (m_swId <= 0 || m_entries->rowCount() == 0)
        return;
    if (auto st = entries().forfeitAll(m_swId); !st && !declined(st.error()))
        showError(messageOf(st.error()));
    // Reloaded whatever the outcome, keeping the current entry.
    reloadEntries(currentEntry());
    showEntry();
}

// ---- swimmers and clubs ----

void EntryPage::editSwimmer(bool createNew) {
    if (!m_ctx.meetOpen())
        return;
    // The dialog opens on the current swimmer only if one is chosen and not creating a new one.
    SwimmerDialog dlg(m_ctx, false, &m_window);
    if (createNew) {
        dlg.startNew();
    } else if (m_swId > 0) {
        // Column 0 of the dialog's grid carries a bookmark in UserRole; the current swimmer's row
        // is selected by matching it.
        const std::int64_t bookmark = meet::EntryQueries(*m_ctx.store->meet().dbMeeting()).swimmerBookmark(m_swId);
        for (int i = 0; i < dlg.grid()->rowCount(); ++i)
            if (auto* it = dlg.grid()->item(i, 0); it && it->data(Qt::UserRole).toLongLong() == bookmark) {
                dlg.grid()->setCurrentCell(i, 0);
                break;
            }
    }
    // A changed gender or birth date changes the points of the swimmer's results.
    const auto before = meet::swimmerFacts(*m_ctx.store);
    dlg.exec();
    if (auto st = meet::refreshPointsAfterSwimmerEdits(*m_ctx.store, before); !st)
        showError(messageOf(st.error()));
    // Forced, since the dialog may have added, changed or deleted swimmers.
    reloadSwimmers(true);
    updateStates();
}

void EntryPage::deleteSwimmer() {
    // Only a swimmer without entries is deleted here.
    if (m_swId <= 0 || m_entries->rowCount() > 0)
        return;
    store::Table& sw = m_ctx.store->meet().tblSwim();
    // The table is positioned on the swimmer; a swimmer not found does nothing.
    if (!sw.locate("SW-ID", {store::Value(m_swId)}))
        return;
    // deleteMeetSwimmer is given the positioned table and a yes/no callback for its questions.
    auto st = store::deleteMeetSwimmer(m_ctx.store->meet(), sw,
                                       [this](const std::string& t) { return m_ctx.prompter.askYesNo(t); });
    if (!st && !declined(st.error()))
        showError(messageOf(st.error()));
    reloadSwimmers(true);
    updateStates();
}

void EntryPage::editClub() {
    if (m_swId <= 0)
        return;
    const int row = m_swimmers->rowOf(m_swId);
    // The club code is the displayed text of column 3; a swimmer not listed gives row -1 and an
    // empty code.
    const QString code = m_swimmers->data(m_swimmers->index(row, 3), Qt::DisplayRole).toString();
    ClubDialog dlg(m_ctx, &m_window);
    bool found = false;
    // Matched against the trimmed text of the dialog's column 0; an empty code searches nothing.
    for (int i = 0; i < dlg.grid()->rowCount() && !code.isEmpty(); ++i)
        if (auto* it = dlg.grid()->item(i, 0); it && it->text().trimmed() == code) {
            dlg.grid()->setCurrentCell(i, 0);
            found = true;
            break;
        }
    if (!found && !code.isEmpty()) {
        // Not in the register yet: the club is created with the swimmer's code.
        dlg.startNew();
        if (QLineEdit* e = dlg.editor("KlubAbk"))
            e->setText(code);
    }
    // The list is reloaded since the club's data may have changed.
    dlg.exec();
    reloadSwimmers(true);
}

// ---- page guard and keys ----

// Another program changed the meet: the lists follow unless something typed is not yet written.
bool EntryPage::othersWrote() {
    // False tells the caller that the refresh was left out because typed text is pending.
    if (m_busy || m_eventField->isModified() || m_timeField->isModified())
        return false;
    refreshPage();
    return true;
}

bool EntryPage::canLeave() {
    if (m_busy)
        return false;
    // A refusal keeps its field and the cursor; the page is left only when nothing is refused.
    if (m_eventField->isModified() || m_eventError) {
        // commitEvent sets m_eventError when it refuses the text.
        commitEvent();
        if (m_eventError)
            return false;
    }
    if (m_timeField->isModified() || m_timeError) {
        commitTime();
        if (m_timeError)
            return false;
    }
    // An open heat and lane editor is committed or closed; it stays open only when the move
    // failed.
    if (m_heatLaneOpen)
        commitHeatLane();
    return !m_heatLaneOpen;
}

void EntryPage::storeEdits() {
    // An empty new entry is dropped; anything typed stays for canLeave to commit.
    if (m_newEntry && m_eventField->text().trimmed().isEmpty())
        abandonEvent();
}

bool EntryPage::eventFilter(QObject* o, QEvent* ev) {
    if (ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(ev)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        const bool esc = key == Qt::Key_Escape;
        // Enter in the swimmer field is consumed so it goes nowhere else.
        if (o == m_swimmerField && enter) {
            swimmerEntered();
            return true;
        }
        if (o == m_eventField && (enter || esc)) {
            if (esc)
                abandonEvent();
            else if (commitEvent() && currentEntry()) {
                m_timeField->setFocus();
                m_timeField->selectAll();
            }
            return true;
        }
        if (o == m_timeField && (enter || esc)) {
            // Esc in the time field refills it from the entry, dropping what was typed.
            if (esc)
                showEntry();
            else if (commitTime())
                nextEntry();
            return true;
        }
        if ((o == m_heatField || o == m_laneField) && (enter || esc)) {
            if (esc) {
                abandonHeatLane();
            } else if (o == m_heatField) {
                m_laneField->setFocus();
                m_laneField->selectAll();
            } else {
                commitHeatLane();
            }
            return true;
        }
    } else if (ev->type() == QEvent::FocusOut && !m_busy) {
        // Refused or typed text is committed when the focus really leaves its field.
        const auto reason = static_cast<QFocusEvent*>(ev)->reason();
        // A menu, a message box or another window takes the focus for a moment: not leaving.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return false;
        // The widget the focus is moving to.
        QWidget* next = QApplication::focusWidget();
        if (o == m_eventField && (m_eventField->isModified() || m_eventError)) {
            commitEvent();
        } else if (o == m_timeField && (m_timeField->isModified() || m_timeError)) {
            commitTime();
        } else if ((o == m_heatField || o == m_laneField) && m_heatLaneOpen) {
            // Moving between the two fields, or to the delete buttons, is not leaving them.
            if (next == m_heatField || next == m_laneField || next == button("entBtnDel") ||
                next == button("entBtnDelAll"))
                return false;
            commitHeatLane();
        }
    }
    // Focus-out is never consumed; it goes on to the Page filter.
    return Page::eventFilter(o, ev);
}

// The page opens with the focus in the swimmer field, where the keyboard flow starts.
void EntryPage::takeFocus() { m_swimmerField->setFocus(); }

} // namespace wavelo::gui
