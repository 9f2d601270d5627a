/*
 * Edits the open meet's main data in one form whose widgets are registered by key in m_fields
 * through addField. show copies a MainData into them, valueOf reads each back as its stored
 * string, and collect builds a MainData from all of them, stopping at the first key the data
 * rejects. m_loading marks changes made by code, so they neither set m_dirty nor start the lane
 * and lock refreshes; those refreshes run collect themselves and write derived values back.
 * m_newMeet marks a meet being created before it exists. save writes through meet::saveMainData,
 * and refreshPage and rebuildMeetList keep the form and the meet list in step with the store.
 */
#include "gui/MainDataPage.h"

#include "app/TLanguage.h"
#include "core/values/Dates.h"
#include "gui/AppContext.h"
#include "gui/ConfigDialog.h"
#include "gui/FormWidgets.h"
#include "meet/PointTable.h"
#include "meet/Points.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Entry i of kLocks pairs with entry i of kLockIds, top lock first; collect and updateLocks index
// both arrays by the same i.
const char* const kLocks[] = {"chkLockRnStruct", "chkLockRnTexte", "chkLockMeld", "chkLockStartlist", "chkLockVorlauf"};
const store::MeetLock kLockIds[] = {store::MeetLock::RnStruct, store::MeetLock::RnTexte, store::MeetLock::Meld,
                                    store::MeetLock::Startlist, store::MeetLock::Vorlauf};

// A choice by position, or by stored name for combo boxes that keep one; a name the list does not
// offer (a meet restored from elsewhere) is shown as it is.
void selectComboValue(QComboBox* c, const QString& v) {
    // Stored as a position: an empty value selects 0 and "2" selects item 2.
    if (!c->property("storedByData").toBool()) {
        c->setCurrentIndex(v.isEmpty() ? 0 : v.toInt());
        return;
    }
    // MatchFixedString compares without case, so a stored name in other case still finds its item.
    int i = c->findData(v, Qt::UserRole, Qt::MatchFixedString);
    if (i < 0 && !v.isEmpty()) {
        c->addItem(v, v);
        i = c->count() - 1;
    }
    // An empty stored value that matches nothing selects item 0.
    c->setCurrentIndex(std::max(0, i));
}

QComboBox* combo(const QStringList& items) {
    auto* c = new QComboBox;
    c->addItems(items);
    return c;
}

// 0 gives 25 m and 2 gives 25 y; every other number, 1 included, gives 50 m.
QString poolText(int pool) {
    return pool == 0 ? QStringLiteral("25 m") : pool == 2 ? QStringLiteral("25 y") : QStringLiteral("50 m");
}

} // namespace

MainDataPage::MainDataPage(AppContext& ctx, QWidget* parent) : Page(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("pgMainData"));
    // Escape discards edits only when there are some; the widget-with-children context limits it
    // to focus inside this page.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] {
        if (m_dirty)
            cancel();
    });
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    auto* split = new QSplitter(this);
    auto* left = new QWidget;
    auto* leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    auto* listCaption = new QLabel(tr("Meets"));
    listCaption->setObjectName(QStringLiteral("lblMeetings"));
    m_meetList = new QListWidget;
    m_meetList->setObjectName(QStringLiteral("lbxMeetings"));
    listCaption->setBuddy(m_meetList);
    leftLay->addWidget(listCaption);
    leftLay->addWidget(m_meetList);
    // The meet number kept in each item's UserRole is what is sent, not its row.
    connect(m_meetList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* it) { Q_EMIT openMeetRequested(it->data(Qt::UserRole).toInt()); });

    auto* right = new QWidget;
    auto* rightLay = new QVBoxLayout(right);
    rightLay->setContentsMargins(0, 0, 0, 0);
    m_meetLabel = new QLabel;
    m_meetLabel->setObjectName(QStringLiteral("lblMeetDir"));
    QFont f = m_meetLabel->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    m_meetLabel->setFont(f);
    rightLay->addWidget(m_meetLabel);
    m_noMeet =
        new QLabel(QStringLiteral("No meet is open. Create one with \"New meet\" or double-click a meet in the list."));
    m_noMeet->setObjectName(QStringLiteral("lblNoMeet"));
    m_noMeet->setWordWrap(true);
    rightLay->addWidget(m_noMeet);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // On a small screen (1024 x 700) the lane columns stay reachable.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_form = buildForm();
    scroll->setWidget(m_form);
    rightLay->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_save = new QPushButton(tr("Save"));
    m_save->setObjectName(QStringLiteral("btnSave"));
    m_cancel = new QPushButton(tr("Cancel"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    rightLay->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });

    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setSizes({220, 980});
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(split);
    rebuildMeetList();
    refreshPage();
    // Meets made or deleted by another program (the command-line program, a restore) appear
    // when the user comes back to this window.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            rebuildMeetList();
    });
}

// The qobject_cast order matters: QAbstractButton covers both the lock check boxes and the radio
// buttons. Spin boxes and buttons also refresh the derived lane and lock fields; markDirty ignores
// changes made while m_loading is set.
void MainDataPage::addField(const std::string& key, QWidget* w) {
    w->setObjectName(q(key));
    m_fields[key] = w;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        connect(e, &QLineEdit::textEdited, this, &MainDataPage::markDirty);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        // Only the user's choice counts: a language switch refills the items.
        connect(c, &QComboBox::activated, this, &MainDataPage::markDirty);
    else if (auto* s = qobject_cast<QSpinBox*>(w))
        connect(s, &QSpinBox::valueChanged, this, [this] {
            markDirty();
            updateLaneFields();
        });
    else if (auto* d = qobject_cast<QDateEdit*>(w))
        connect(d, &QDateEdit::dateChanged, this, &MainDataPage::markDirty);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        connect(b, &QAbstractButton::toggled, this, [this] {
            markDirty();
            updateLaneFields();
            updateLocks();
        });
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        connect(p, &QPlainTextEdit::textChanged, this, &MainDataPage::markDirty);
}

QWidget* MainDataPage::buildForm() {
    auto* form = new QWidget;
    auto* grid = new QGridLayout(form);

    // The meet.
    auto* meet = new QGroupBox(tr("Meet"));
    meet->setObjectName(QStringLiteral("grpMeeting"));
    auto* ml = new QFormLayout(meet);
    // The lambda captures ml by reference, so when ml is reassigned further down, the later rows
    // go into the fees group.
    auto line = [&](const char* key, const char* lbl, const char* text, int maxLen = 0) {
        auto* e = new QLineEdit;
        e->setMinimumWidth(60);
        if (maxLen)
            e->setMaxLength(maxLen);
        addField(key, e);
        ml->addRow(buddyLabel(lbl, text, e), e);
        return e;
    };
    line("edtBez", "lblBez", "Name", 0);
    line("EPoolName", "lblPoolName", "Pool", 0);
    line("edtOrt", "lblOrt", "Place", 0);
    line("ENation", "lblNation", "Nation", 3);
    line("EState", "lblState", "State", 0);
    line("edtCurrency", "lblCurrency", "Currency", 3);
    auto* date = new QDateEdit;
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    addField("edtDatum", date);
    ml->addRow(buddyLabel("lblDatum", "Age date", date), date);
    auto* meetType = combo({"FINA Veranstaltung", "Masters Meet", "US High School Meet", "College Meet"});
    addField("CBMeetType", meetType);
    ml->addRow(buddyLabel("lblMeetType", "Meet type", meetType), meetType);
    auto* ageRule =
        combo({"Year of birth only", "Age on the exact date", "POR: year of birth, end of season (30.9.)",
               "CAN/Quebec: age on 31.12. of the season (1.9.-31.8.)", "LUX: year of birth, start of season (16.9.)"});
    addField("CBCalcAgeType", ageRule);
    ml->addRow(buddyLabel("lblCalcAgeType", "Age rule", ageRule), ageRule);
    auto* ageInfo = combo({"Year of birth", "Age"});
    addField("RgrAgeInfo", ageInfo);
    ml->addRow(buddyLabel("lblAgeInfo", "Show ages as", ageInfo), ageInfo);
    auto* head = new QPlainTextEdit;
    head->setMaximumHeight(70);
    addField("memKopfz", head);
    ml->addRow(buddyLabel("lblKopfz", "Header lines", head), head);
    grid->addWidget(meet, 0, 0, 2, 1);

    // Pool and lanes.
    auto* pool = new QGroupBox(tr("Pool and lanes"));
    pool->setObjectName(QStringLiteral("grpBahnen"));
    auto* pl = new QGridLayout(pool);
    // The index is stored: 0, 1 or 2 in this order, the same numbers poolText reads.
    auto* course = combo({"25 m", "50 m", "25 yd"});
    addField("RgrBahnLaenge", course);
    pl->addWidget(buddyLabel("lblBahnLaenge", "Pool length", course), 0, 0);
    pl->addWidget(course, 0, 1, 1, 3);
    auto spin = [&](const char* key) {
        auto* s = new QSpinBox;
        // 0 to 10 for every lane spin box, including the "from" and "to" lanes.
        s->setRange(0, 10);
        addField(key, s);
        return s;
    };
    auto* from = spin("edtBahnVon");
    auto* to = spin("edtBahnBis");
    pl->addWidget(buddyLabel("lblBahnVon", "Lanes from", from), 1, 0);
    pl->addWidget(from, 1, 1);
    pl->addWidget(buddyLabel("lblBahnBis", "to", to), 1, 2);
    pl->addWidget(to, 1, 3);
    auto* rules = new QRadioButton(tr("Lane order by the rules"));
    auto* user = new QRadioButton(tr("User-defined lane order"));
    addField("rboNachRegl", rules);
    addField("rboUserSpec", user);
    pl->addWidget(rules, 2, 0, 1, 4);
    pl->addWidget(user, 3, 0, 1, 4);
    auto* lanes = new QGridLayout;
    // Lanes 1 to 5 use grid rows 0 and 1, lanes 6 to 10 rows 2 and 3. For lane 7 the label goes to
    // row 2 and the box to row 3, column 1.
    for (int i = 1; i <= 10; ++i) {
        auto* s = spin(("edtBahn" + std::to_string(i)).c_str());
        // A value of 0 shows as blank.
        s->setSpecialValueText(QStringLiteral(" "));
        s->setMaximumWidth(64);
        auto* l = new QLabel(QString::number(i) + QLatin1Char('.'));
        lanes->addWidget(l, (i - 1) / 5 * 2, (i - 1) % 5);
        lanes->addWidget(s, (i - 1) / 5 * 2 + 1, (i - 1) % 5);
    }
    pl->addLayout(lanes, 4, 0, 1, 4);
    grid->addWidget(pool, 0, 1);

    // Timing.
    auto* timing = new QGroupBox(tr("Timing"));
    timing->setObjectName(QStringLiteral("grpTiming"));
    auto* tl = new QFormLayout(timing);
    auto* mode = combo({"Automatic", "Manual, three watches per lane", "Manual, one watch and finish judge"});
    addField("grpZeitMess", mode);
    tl->addRow(buddyLabel("lblZeitMess", "Timing", mode), mode);
    auto* split = combo({"50 m", "100 m", "25 m"});
    addField("grpPadDist", split);
    tl->addRow(buddyLabel("lblPadDist", "Split length", split), split);
    auto* pts = combo({"Hundredths", "Tenths"});
    addField("grpLenPkt", pts);
    tl->addRow(buddyLabel("lblLenPkt", "Times for points", pts), pts);
    // The points table is kept by its stored name (a file of the definitions directory or a
    // built-in table), not by its position in the list.
    auto* table = new QComboBox;
    table->setProperty("storedByData", true);
    for (const auto& c : meet::pointTableChoices(m_ctx.store->definitionsDir()))
        table->addItem(q(c.caption), q(c.stored));
    addField("PointFile", table);
    tl->addRow(buddyLabel("lblPointFile", "Points table", table), table);
    grid->addWidget(timing, 1, 1);

    // Locks.
    auto* locks = new QGroupBox(tr("Locks"));
    locks->setObjectName(QStringLiteral("grpLocks"));
    auto* ll = new QVBoxLayout(locks);
    const char* lockTexts[] = {"Event structure", "Event titles", "Entries", "Start lists", "Preliminaries"};
    for (int i = 0; i < 5; ++i) {
        auto* c = new QCheckBox(QString::fromLatin1(lockTexts[i]));
        addField(kLocks[i], c);
        ll->addWidget(c);
    }
    ll->addStretch();
    grid->addWidget(locks, 2, 1);

    // Fees and entry rules.
    auto* rules2 = new QGroupBox(tr("Fees and entry rules"));
    rules2->setObjectName(QStringLiteral("grpEntryRules"));
    // From here the line lambda adds its rows to this group.
    ml = new QFormLayout(rules2);
    line("ESwimmerFee", "lblSwimmerFee", "Fee per swimmer");
    line("ERelayFee", "lblRelayFee", "Fee per relay team");
    line("EClubFee", "lblClubFee", "Fee per club");
    line("edtMaxIEntries", "lblMaxIEntries", "Max. individual entries");
    line("edtMaxREntries", "lblMaxREntries", "Max. relay entries");
    line("edtMaxIREntries", "lblMaxIREntries", "Max. entries together");
    line("edtEntryTimesFrom", "lblEntryTimesFrom", "Entry times from")
        ->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    line("edtCorrectTo", "lblCorrectTo", "Entry time correction %");
    line("edtStandardsFrom", "lblStandardsFrom", "Standards from")->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    line("edtStandardsTo", "lblStandardsTo", "Standards to")->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    line("edtStandardsReached", "lblStandardsReached", "Standard reached %");
    grid->addWidget(rules2, 2, 0);
    // The empty row below the groups takes the spare height, so the groups stay at the top.
    grid->setRowStretch(3, 1);
    return form;
}

QWidget* MainDataPage::field(const std::string& key) const {
    auto it = m_fields.find(key);
    return it == m_fields.end() ? nullptr : it->second;
}

// The same conversions as show, except that a date edit parses the text and a button is checked
// only by "1". An unknown key sets nothing, but still marks the page dirty.
void MainDataPage::setFieldText(const std::string& key, const QString& value) {
    QWidget* w = field(key);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(value);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        selectComboValue(c, value);
    else if (auto* s = qobject_cast<QSpinBox*>(w))
        s->setValue(value.toInt());
    else if (auto* d = qobject_cast<QDateEdit*>(w))
        d->setDate(store::parseMainDate(value.toStdString()));
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setChecked(value == QLatin1String("1"));
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(value);
    markDirty();
}

// Returns each field in its stored form: a date as yyyyMMdd, a button as "1" or "0", and an
// unknown key as empty.
QString MainDataPage::valueOf(const std::string& key) const {
    QWidget* w = field(key);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().trimmed();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->property("storedByData").toBool() ? c->currentData().toString() : QString::number(c->currentIndex());
    // The keys edtBahn1 to edtBahn10 give an empty value while disabled; edtBahnVon and edtBahnBis
    // always give their number.
    if (auto* s = qobject_cast<QSpinBox*>(w))
        return s->isEnabled() || key.rfind("edtBahn", 0) != 0 || key == "edtBahnVon" || key == "edtBahnBis"
                   ? QString::number(s->value())
                   : QString();
    if (auto* d = qobject_cast<QDateEdit*>(w))
        return d->date().toString(QStringLiteral("yyyyMMdd"));
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return p->toPlainText();
    return {};
}

// m_loading stays set through the loop, so no field change triggers the refreshes or marks the
// page dirty; the refreshes run once at the end.
void MainDataPage::show(const store::MainData& d) {
    m_loading = true;
    for (auto& [key, w] : m_fields) {
        const QString v = q(d.get(key));
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // A line edit whose key is a date kind shows stored yyyyMMdd as yyyy-MM-dd; text that
            // is no valid date is shown as it is.
            const auto* k = store::findMainKey(key);
            QDate date =
                k && k->kind == store::MainKeyKind::Date ? QDate::fromString(v, QStringLiteral("yyyyMMdd")) : QDate();
            e->setText(date.isValid() ? date.toString(Qt::ISODate) : v);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            selectComboValue(c, v);
        } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
            s->setValue(v.toInt());
        } else if (auto* de = qobject_cast<QDateEdit*>(w)) {
            // Every date edit shows the age date, whatever its stored text.
            de->setDate(d.ageDate());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setChecked(v == QLatin1String("1") || v == QLatin1String("true"));
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            p->setPlainText(v);
        }
    }
    m_loading = false;
    updateLaneFields();
    updateLocks();
    m_dirty = false;
}

std::optional<store::MainData> MainDataPage::collect(std::string* failedKey, std::string* message) const {
    // Starts from the stored data of an open, existing meet, so keys without a field keep their
    // values; a new meet starts from the defaults.
    store::MainData d =
        m_ctx.meetOpen() && !m_newMeet ? m_ctx.store->mainData() : store::MainData::defaults(&m_ctx.settings);
    // Locks are cleared in chain order from the top, so an implied lock is never cleared before
    // the one that implies it; set them last so the other values are in place.
    std::vector<std::string> order;
    // Non-lock keys go in the order of mainKeys, and only keys that have a field. The locks follow
    // from index 4 down to 0.
    for (const auto& k : store::mainKeys())
        if (m_fields.count(k.key) && std::string(k.key).rfind("chkLock", 0) != 0)
            order.push_back(k.key);
    for (int i = 4; i >= 0; --i)
        order.push_back(kLocks[i]);
    for (const auto& key : order) {
        std::string value = valueOf(key).toStdString();
        // A lock shown set because a lock above implies it is not stored as set by itself.
        if (key.rfind("chkLock", 0) == 0 && !field(key)->isEnabledTo(m_form))
            value = "0";
        // Writing "0" to a lock that is implied but not set itself is skipped.
        if (key.rfind("chkLock", 0) == 0 && value == "0") {
            const int i = static_cast<int>(std::find(std::begin(kLocks), std::end(kLocks), key) - std::begin(kLocks));
            if (d.isLocked(kLockIds[i]) && !d.lockSet(kLockIds[i]))
                continue; // implied by a lock above it; shown set
        }
        auto st = d.set(key, value);
        // The first rejected value stops the collection; the key and a "caption: 'value': reason"
        // message go back for the notice and the focus.
        if (!st) {
            if (failedKey)
                *failedKey = key;
            if (message)
                *message = fieldCaption(key) + ": '" + value + "': " + st.error().message;
            return std::nullopt;
        }
    }
    return d;
}

// The caption the user sees beside the field (its internal key when it has none).
std::string MainDataPage::fieldCaption(const std::string& key) const {
    if (QWidget* w = field(key))
        for (QLabel* l : m_form->findChildren<QLabel*>())
            if (l->buddy() == w)
                return l->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed().toStdString();
    return key;
}

// When the current values do not collect, the lane fields are left as they are.
void MainDataPage::updateLaneFields() {
    if (m_loading)
        return;
    std::string failed;
    auto d = collect(&failed, nullptr);
    if (!d)
        return;
    m_loading = true;
    auto* from = static_cast<QSpinBox*>(field("edtBahnVon"));
    auto* to = static_cast<QSpinBox*>(field("edtBahnBis"));
    auto lanes = store::normalizedLanes(d->lanes());
    // The "to" lane is written before "from"; m_loading keeps these setValue calls from running
    // this refresh again.
    if (to->value() != lanes.last)
        to->setValue(lanes.last);
    if (from->value() != lanes.first)
        from->setValue(lanes.first);
    const bool userSpec = static_cast<QAbstractButton*>(field("rboUserSpec"))->isChecked();
    const int n = d->laneCount();
    // Boxes past the lane count are zeroed and disabled. Within it they are editable only with the
    // user-defined order and an editable form; with the rules' order each shows the data's lane
    // for that position.
    for (int i = 1; i <= 10; ++i) {
        auto* s = static_cast<QSpinBox*>(field("edtBahn" + std::to_string(i)));
        const bool within = i <= n;
        s->setEnabled(within && userSpec && m_form->isEnabled());
        if (!within)
            s->setValue(0);
        else if (!userSpec)
            s->setValue(d->laneOfSeed(i));
    }
    m_loading = false;
}

// An implied lock is shown checked and disabled. A box that was implied and no longer is takes its
// own stored flag. Any other box keeps what the user set.
void MainDataPage::updateLocks() {
    if (m_loading)
        return;
    auto d = collect(nullptr, nullptr);
    if (!d)
        return;
    m_loading = true;
    for (int i = 0; i < 5; ++i) {
        auto* c = static_cast<QCheckBox*>(field(kLocks[i]));
        const bool implied = d->isLocked(kLockIds[i]) && !d->lockSet(kLockIds[i]);
        const bool wasImplied = !c->isEnabledTo(m_form);
        if (implied)
            c->setChecked(true);
        else if (wasImplied)
            c->setChecked(d->lockSet(kLockIds[i]));
        c->setEnabled(!implied && m_form->isEnabled());
    }
    m_loading = false;
}

void MainDataPage::setEditable(bool on) {
    m_form->setEnabled(on);
    m_save->setEnabled(on);
    m_cancel->setEnabled(on);
}

void MainDataPage::markDirty() {
    if (!m_loading)
        m_dirty = true;
}

// show clears m_dirty, so the page is marked dirty again afterwards; leaving or saving then stores
// the new meet.
void MainDataPage::beginNewMeet() {
    m_newMeet = true;
    setEditable(true);
    m_noMeet->hide();
    m_meetLabel->show();
    show(store::MainData::defaults(&m_ctx.settings));
    m_meetLabel->setText(QStringLiteral("M???\?/"));
    m_dirty = true;
    field("edtBez")->setFocus();
}

// Only checks the values; nothing is saved here. A failing field gets focus and the page is not
// left.
bool MainDataPage::canLeave() {
    if (!m_dirty)
        return true;
    std::string key, message;
    if (collect(&key, &message))
        return true;
    m_ctx.prompter.showNotice(message, true);
    if (QWidget* w = field(key))
        w->setFocus();
    return false;
}

// Leaving the page is its save: the status line says so, and Escape or Cancel before leaving
// brings the stored values back.
void MainDataPage::storeEdits() {
    if (m_dirty && (m_newMeet || m_ctx.meetOpen()) && save())
        m_ctx.prompter.setStatusText(app::tr("M392"));
}

bool MainDataPage::save() {
    // Without an open meet only a new meet is saved; nothing else may create one.
    if (!m_ctx.meetOpen() && !m_newMeet)
        return false;
    std::string key, message;
    auto d = collect(&key, &message);
    if (!d) {
        m_ctx.prompter.showNotice(message, true);
        if (QWidget* w = field(key))
            w->setFocus();
        return false;
    }
    // Questions that come up while saving go to the user as yes/no prompts.
    auto st = meet::saveMainData(*m_ctx.store, *d, [this](const std::string& q) { return m_ctx.prompter.askYesNo(q); });
    if (!st) {
        m_ctx.prompter.showNotice(st.error().text(), true);
        return false;
    }
    // m_newMeet is cleared before refreshPage, which would otherwise return without reloading.
    m_newMeet = false;
    m_dirty = false;
    rebuildMeetList();
    refreshPage();
    Q_EMIT meetSaved();
    return true;
}

void MainDataPage::cancel() {
    // A new meet with no meet open is dropped; clearing m_newMeet lets refreshPage show the empty
    // state.
    if (m_newMeet && !m_ctx.meetOpen()) {
        m_newMeet = false;
        m_dirty = false;
        refreshPage();
        return;
    }
    m_dirty = false;
    refreshPage();
}

void MainDataPage::refreshPage() {
    // While a new meet is being made, its unsaved values are not overwritten.
    if (m_newMeet)
        return;
    rebuildMeetList();
    const bool open = m_ctx.meetOpen();
    setEditable(open);
    if (open) {
        show(m_ctx.store->mainData());
        m_meetLabel->setText(q(store::meetDirectoryName(m_ctx.store->openMeetNumber())) + QStringLiteral("/ ") +
                             q(m_ctx.store->mainData().name()));
    } else {
        show(store::MainData::defaults(&m_ctx.settings));
        m_meetLabel->setText(QString());
    }
    m_noMeet->setVisible(!open);
    m_meetLabel->setVisible(open);
    // The list row of the open meet becomes current, if the list has it.
    const int n = m_ctx.store->openMeetNumber();
    for (int i = 0; i < m_meetList->count(); ++i)
        if (m_meetList->item(i)->data(Qt::UserRole).toInt() == n)
            m_meetList->setCurrentRow(i);
}

void MainDataPage::rebuildMeetList() {
    const auto meets = store::meetList(m_ctx.store->dataDir());
    QStringList texts;
    for (const auto& e : meets) {
        const QString name = e.name.empty() ? QStringLiteral("New Meeting") : q(e.name);
        // Numbers are padded to four digits, so meet 7 shows as "0007".
        texts << QStringLiteral("%1  %2\n      %3, %4")
                     .arg(e.number, 4, 10, QLatin1Char('0'))
                     .arg(name)
                     .arg(poolText(e.pool), q(core::shortDate(e.date)));
    }
    QStringList shown;
    for (int i = 0; i < m_meetList->count(); ++i)
        shown << m_meetList->item(i)->text();
    if (shown == texts)
        return; // unchanged: the user's mark stays where it is
    // The marked meet is found again by number, not by row, after the list is refilled.
    const QVariant marked = m_meetList->currentItem() ? m_meetList->currentItem()->data(Qt::UserRole) : QVariant();
    m_meetList->clear();
    for (std::size_t i = 0; i < meets.size(); ++i) {
        auto* it = new QListWidgetItem(texts[static_cast<int>(i)]);
        it->setData(Qt::UserRole, meets[i].number);
        m_meetList->addItem(it);
        if (marked.isValid() && marked.toInt() == meets[i].number)
            m_meetList->setCurrentItem(it);
    }
}

} // namespace wavelo::gui
