/*
 * Shows the lanes of a heat as rows of a grid under a bold header in row 0: read-only labels plus,
 * per lane, a time field, a status list, a judge spin box and a fee list. setLaneRange sizes the
 * rows, setRows fills them from lane data kept in m_data, and user edits mark a row dirty and
 * recount the places. While the code fills fields itself, m_filling is set so those changes do not
 * count as edits. Owners read rows through laneResult and changedRows and confirm with markSaved,
 * which also moves the baseline that Escape restores.
 */
#include "gui/LaneGrid.h"

#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace wavelo::gui {

namespace {

// The order of the columns is the grid column index of each header and field.
enum Column { ColLane, ColName, ColYear, ColClub, ColEntry, ColTime, ColStatus, ColJudge, ColFee, ColMarks, ColPlace };

QString q(const std::string& s) { return QString::fromStdString(s); }

// Only valid results are shown; the judge part is removed before formatting.
QString timeText(core::SwimTime t) {
    return meet::isValidResult(t) ? q(core::trim(core::formatTime(meet::withoutJudge(t)))) : QString();
}

// A typed time, read as the command line reads it: empty is no time; anything else must read as a
// swim time ("12133" is 1:21.33).
bool readTime(const QString& text, core::SwimTime& out) {
    const core::TypedTime t = core::readTypedTime(text.toStdString());
    out = t.value;
    return t.ok();
}

} // namespace

// Lane rows go in grid rows 1 and up, under the header.
LaneGrid::LaneGrid(QWidget* parent) : QWidget(parent) {
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(3);
    const struct {
        const char* name;
        const char* text;
    } heads[] = {{"resHdrLane", "Lane"},     {"resHdrName", "Name"},   {"resHdrYear", "Year"},
                 {"resHdrClub", "Club"},     {"resHdrEntry", "Entry"}, {"resHdrTime", "Time"},
                 {"resHdrStatus", "Status"}, {"resHdrJudge", "Judge"}, {"resHdrFee", "Penalty fee"},
                 {"resHdrMarks", "Details"}, {"resHdrPlace", "Place"}};
    for (int c = 0; c < static_cast<int>(std::size(heads)); ++c) {
        auto* l = new QLabel(QString::fromLatin1(heads[c].text), this);
        l->setObjectName(QString::fromLatin1(heads[c].name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        m_grid->addWidget(l, 0, c);
    }
    m_grid->setColumnStretch(ColName, 3);
    m_grid->setColumnStretch(ColClub, 1);
    // Row 99 takes the spare height, so the lane rows stay packed at the top.
    m_grid->setRowStretch(99, 1);
    // Watches focus for the whole application: laneLeft fires when focus leaves a row's editable
    // widgets for anything outside that row, including another window or no widget.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const int from = rowOf(old);
        if (from >= 0 && from != rowOf(now))
            Q_EMIT laneLeft(from);
    });
}

// One row per lane number from first to last: 1 to 8 gives 8 rows, and last before first gives
// none. Surplus rows are deleted from the end and missing ones are added, so the row indexes
// captured by each row's connections stay valid.
void LaneGrid::setLaneRange(int first, int last) {
    const int n = std::max(0, last - first + 1);
    if (first == m_first && n == count())
        return;
    m_first = first;
    while (count() > n) {
        Row& r = m_rows.back();
        for (QWidget* w : std::initializer_list<QWidget*>{r.lane, r.name, r.year, r.club, r.entry, r.time, r.status,
                                                          r.judge, r.fee, r.marks, r.place})
            delete w;
        m_rows.pop_back();
    }
    while (count() < n)
        buildRow(count());
    for (int i = 0; i < count(); ++i)
        row(i).lane->setText(QString::number(laneNumber(i)));
    // Tab order follows the lanes, so Tab and Enter walk the same way.
    QWidget* prev = nullptr;
    // Chains the editable widgets of every row into one tab order, lane by lane.
    for (const Row& r : m_rows)
        for (QWidget* w : std::initializer_list<QWidget*>{r.time, r.status, r.judge, r.fee}) {
            if (prev)
                setTabOrder(prev, w);
            prev = w;
        }
}

void LaneGrid::buildRow(int i) {
    Row r;
    // Grid row i + 1, because row 0 holds the header.
    const int gridRow = i + 1;
    const auto label = [&](int col, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* l = new QLabel(this);
        l->setAlignment(a);
        m_grid->addWidget(l, gridRow, col);
        return l;
    };
    r.lane = label(ColLane, Qt::AlignRight | Qt::AlignVCenter);
    r.name = label(ColName);
    r.name->setMinimumWidth(180);
    r.year = label(ColYear, Qt::AlignCenter);
    r.club = label(ColClub);
    r.entry = label(ColEntry, Qt::AlignRight | Qt::AlignVCenter);
    r.time = new QLineEdit(this);
    r.time->setMaxLength(12);
    // Wide enough for "00:00.000" plus room for the frame.
    r.time->setFixedWidth(r.time->fontMetrics().horizontalAdvance(QStringLiteral("00:00.000")) + 16);
    r.time->setAlignment(Qt::AlignRight);
    m_grid->addWidget(r.time, gridRow, ColTime);
    r.status = new QComboBox(this);
    r.status->addItems(m_statusItems);
    r.status->setMinimumContentsLength(10);
    r.status->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_grid->addWidget(r.status, gridRow, ColStatus);
    r.judge = new QSpinBox(this);
    r.judge->setRange(0, 9);
    // A judge of 0 shows as a blank.
    r.judge->setSpecialValueText(QStringLiteral(" "));
    m_grid->addWidget(r.judge, gridRow, ColJudge);
    r.fee = new QComboBox(this);
    r.fee->addItems(m_feeItems);
    m_grid->addWidget(r.fee, gridRow, ColFee);
    r.marks = label(ColMarks, Qt::AlignCenter);
    r.place = label(ColPlace, Qt::AlignRight | Qt::AlignVCenter);
    QFont f = r.place->font();
    f.setBold(true);
    r.place->setFont(f);
    // Rows made after the grid is on screen are shown by hand; children show with their parent
    // only when they exist before it is shown.
    for (QWidget* w : std::initializer_list<QWidget*>{r.lane, r.name, r.year, r.club, r.entry, r.time, r.status,
                                                      r.judge, r.fee, r.marks, r.place}) {
        w->installEventFilter(this);
        w->show();
    }
    m_rows.push_back(r);
    // textEdited fires only on typing, so setText from fillRow or markSaved never reaches
    // timeTyped.
    connect(r.time, &QLineEdit::textEdited, this, [this, i] { timeTyped(i); });
    connect(r.status, &QComboBox::currentIndexChanged, this, [this, i] { changed(i); });
    connect(r.judge, &QSpinBox::valueChanged, this, [this, i] { changed(i); });
    connect(r.fee, &QComboBox::currentIndexChanged, this, [this, i] { changed(i); });
}

void LaneGrid::setStatusItems(const QStringList& items) {
    m_statusItems = items;
    // Refilling the lists changes their current index; m_filling keeps those changes from marking
    // rows dirty. Each row keeps its previous position.
    m_filling = true;
    for (Row& r : m_rows) {
        const int pos = r.status->currentIndex();
        r.status->clear();
        r.status->addItems(items);
        r.status->setCurrentIndex(pos);
    }
    m_filling = false;
}

void LaneGrid::setFeeItems(const QStringList& items) {
    m_feeItems = items;
    m_filling = true;
    for (Row& r : m_rows) {
        const int pos = r.fee->currentIndex();
        r.fee->clear();
        r.fee->addItems(items);
        r.fee->setCurrentIndex(pos);
    }
    m_filling = false;
}

// Shorter strings are ignored because fillRow reads the letters at positions 0, 1 and 2.
void LaneGrid::setMarkLetters(const QString& letters) {
    if (letters.size() >= 3)
        m_markLetters = letters;
}

void LaneGrid::setStatusKeys(const QStringList& letters) { m_statusKeys = letters; }

// The first key that matches the letter without regard to case; keys beyond the status items and
// empty keys never match. Returns -1 when none does.
int LaneGrid::statusOfKey(const QString& letter) const {
    for (int s = 0; s < m_statusKeys.size() && s < static_cast<int>(m_statusItems.size()); ++s)
        if (!m_statusKeys[s].isEmpty() && m_statusKeys[s].compare(letter, Qt::CaseInsensitive) == 0)
            return s;
    return -1;
}

// rows[i] belongs to grid row i; rows past the end of the list, or with row id 0, show as empty
// lanes.
void LaneGrid::setRows(const std::vector<meet::LaneRow>& rows, bool relay) {
    m_filling = true;
    m_data = rows;
    m_relay = relay;
    for (int i = 0; i < count(); ++i)
        fillRow(i);
    m_filling = false;
    updatePlaces();
}

// Goes back to m_data, which holds what was loaded or last confirmed by markSaved, and selects the
// time for retyping.
void LaneGrid::restoreRow(int i) {
    if (i < 0 || i >= count())
        return;
    m_filling = true;
    fillRow(i);
    m_filling = false;
    row(i).time->selectAll();
    updatePlaces();
}

void LaneGrid::fillRow(int i) {
    const std::vector<meet::LaneRow>& rows = m_data;
    Row& r = row(i);
    // An empty lane gets row id 0, blank texts and disabled inputs, so it can never be dirty or
    // produce a place.
    const meet::LaneRow* d = i < static_cast<int>(rows.size()) && rows[static_cast<size_t>(i)].rowid != 0
                                 ? &rows[static_cast<size_t>(i)]
                                 : nullptr;
    r.rowid = d ? d->rowid : 0;
    r.dirty = false;
    r.name->setText(d ? q(d->name) : QString());
    // Two digits of the birth year: 2009 shows as "09"; relays show no year.
    r.year->setText(d && !m_relay && d->birthYear > 0
                        ? QStringLiteral("%1").arg(d->birthYear % 100, 2, 10, QLatin1Char('0'))
                        : QString());
    r.club->setText(d ? q(d->club) : QString());
    // Entry times show only when above 0 and below core::kMaxTime.
    r.entry->setText(d && d->entryTime > 0 && d->entryTime < core::kMaxTime ? timeText(d->entryTime) : QString());
    r.time->setText(d ? timeText(d->zeit) : QString());
    // Stored indexes are clamped into the list, so a value beyond the items selects the last one.
    r.status->setCurrentIndex(d ? std::clamp(d->sortCode, 0, std::max(0, r.status->count() - 1)) : 0);
    r.judge->setValue(d ? meet::judgePlace(d->zeit) : 0);
    r.fee->setCurrentIndex(d ? std::clamp(d->mReuegeld, 0, std::max(0, r.fee->count() - 1)) : 0);
    QString marks;
    if (d && d->hasComment)
        marks += m_markLetters[0];
    if (d && d->hasSplits)
        marks += m_markLetters[1];
    if (d && d->hasRelayNames)
        marks += m_markLetters[2];
    r.marks->setText(marks);
    for (QWidget* w : std::initializer_list<QWidget*>{r.time, r.status, r.judge, r.fee})
        w->setEnabled(d != nullptr);
}

// Only the editable widgets identify a row; isAncestorOf also matches their inner children, such
// as the spin box's text field. Returns -1 otherwise.
int LaneGrid::rowOf(const QWidget* w) const {
    if (!w)
        return -1;
    for (int i = 0; i < count(); ++i) {
        const Row& r = row(i);
        for (const QWidget* x : std::initializer_list<const QWidget*>{r.time, r.status, r.judge, r.fee})
            if (w == x || x->isAncestorOf(w))
                return i;
    }
    return -1;
}

int LaneGrid::focusRow() const { return rowOf(QApplication::focusWidget()); }

// False when the typed time does not read; callers should then not store the lane.
bool LaneGrid::laneResult(int i, meet::LaneResult& out) const {
    const Row& r = row(i);
    out.lane = laneNumber(i);
    if (!readTime(r.time->text(), out.time))
        return false;
    out.sortCode = std::max(0, r.status->currentIndex());
    out.judge = r.judge->value();
    out.feeLevel = std::max(0, r.fee->currentIndex());
    return true;
}

std::vector<int> LaneGrid::changedRows() const {
    std::vector<int> out;
    // Dirty rows of empty lanes are left out.
    for (int i = 0; i < count(); ++i)
        if (row(i).dirty && row(i).rowid != 0)
            out.push_back(i);
    return out;
}

// After a store: the typed time is rewritten in its formatted form and m_data takes the stored
// values as the new baseline. When the time does not read, only the dirty flag is cleared.
void LaneGrid::markSaved(int i) {
    Row& r = row(i);
    meet::LaneResult stored;
    if (laneResult(i, stored)) {
        const QString shown = timeText(stored.time);
        if (r.time->text() != shown)
            r.time->setText(shown);
        // What Escape goes back to from now on.
        if (i < static_cast<int>(m_data.size())) {
            meet::LaneRow& d = m_data[static_cast<size_t>(i)];
            d.zeit = meet::composeResult(stored.time, stored.judge);
            d.sortCode = stored.sortCode;
            d.mReuegeld = stored.feeLevel;
        }
    }
    r.dirty = false;
}

// The formatted reading of the typed time, or empty; *ok, when given, tells whether the text read
// at all.
QString LaneGrid::readingOf(int i, bool* ok) const {
    core::SwimTime t = 0;
    const bool read = readTime(row(i).time->text(), t);
    if (ok)
        *ok = read;
    return read ? timeText(t) : QString();
}

void LaneGrid::timeTyped(int i) {
    if (m_filling)
        return;
    Row& r = row(i);
    core::SwimTime t = 0;
    // A time typed into a lane that did not start or finish is a swim after all: the status that
    // hides every time goes back to a valid time.
    if (readTime(r.time->text(), t) && meet::isValidResult(t)) {
        const int status = r.status->currentIndex();
        // Only status indexes 3, 4 and 6 are reset; the other statuses are left as chosen.
        if (status == 3 || status == 4 || status == 6)
            r.status->setCurrentIndex(0);
    }
    changed(i);
    Q_EMIT timeEdited(i);
}

void LaneGrid::focusTime(int i) {
    if (i < 0 || i >= count())
        return;
    row(i).time->setFocus(Qt::OtherFocusReason);
    row(i).time->selectAll();
}

void LaneGrid::changed(int i) {
    if (m_filling)
        return;
    row(i).dirty = true;
    updatePlaces();
}

// Recounts every row from the screen: empty lanes and unreadable times take part with default
// values, and the places come from meet::screenPlaces; a row without a positive place shows none.
void LaneGrid::updatePlaces() {
    std::vector<meet::ScreenLane> lanes;
    for (const Row& r : m_rows) {
        meet::ScreenLane s;
        s.occupied = r.rowid != 0;
        core::SwimTime t = 0;
        if (s.occupied && readTime(r.time->text(), t)) {
            s.time = meet::withoutJudge(t);
            s.sortCode = std::max(0, r.status->currentIndex());
            s.judge = r.judge->value();
        }
        lanes.push_back(s);
    }
    const auto places = meet::screenPlaces(lanes);
    for (int i = 0; i < count(); ++i) {
        const int p = i < static_cast<int>(places.size()) ? places[static_cast<size_t>(i)] : 0;
        row(i).place->setText(p > 0 ? QStringLiteral("%1.").arg(p) : QString());
    }
}

// Context menus work on every widget of a row, labels included; keys only on the editable ones.
bool LaneGrid::eventFilter(QObject* watched, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (e->type() == QEvent::ContextMenu) {
        int i = rowOf(w);
        for (int k = 0; i < 0 && k < count(); ++k) {
            const Row& r = row(k);
            for (const QWidget* x :
                 std::initializer_list<const QWidget*>{r.lane, r.name, r.year, r.club, r.entry, r.marks, r.place})
                if (x == w)
                    i = k;
        }
        if (i >= 0) {
            Q_EMIT laneMenu(i, static_cast<QContextMenuEvent*>(e)->globalPos());
            return true;
        }
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    const int i = rowOf(w);
    if (i < 0)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // The keypad flag is ignored, so Enter on the keypad counts as plain.
    const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (k->key() == Qt::Key_Escape && plain) {
        // An open status list closes first; otherwise the lane goes back to what is stored.
        if (auto* c = qobject_cast<QComboBox*>(w); c && c->view() && c->view()->isVisible())
            return false;
        restoreRow(i);
        focusTime(i);
        return true;
    }
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && plain) {
        // An open status list takes Enter for its choice first.
        if (auto* c = qobject_cast<QComboBox*>(w); c && c->view() && c->view()->isVisible())
            return false;
        Q_EMIT laneEnter(i);
        return true;
    }
    // Up and Down move between lane times only from the time field; at the first or last lane they
    // are still consumed, so the cursor stays.
    if (w == row(i).time && plain) {
        if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) {
            const int to = i + (k->key() == Qt::Key_Down ? 1 : -1);
            if (to >= 0 && to < count())
                focusTime(to);
            return true;
        }
    }
    const QString text = k->text();
    // Letters are consumed in the time field too, so they never end up in the time text; a letter
    // that is not a status key only beeps.
    if ((w == row(i).time || w == row(i).status) && (plain || k->modifiers() == Qt::ShiftModifier) &&
        text.size() == 1 && text[0].isLetter()) {
        // Statuses are chosen by their key letter; the cursor stays where it is, so Enter stores
        // the lane with its time and status.
        const int status = statusOfKey(text);
        if (status >= 0)
            row(i).status->setCurrentIndex(status);
        else
            QApplication::beep();
        return true;
    }
    return false;
}

} // namespace wavelo::gui
