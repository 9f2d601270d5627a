/*
 * Two table models, each filled by one query and turned into text only when a view asks for a
 * cell. SwimmerListModel holds the swimmer and relay rows together with a map from swimmer id to
 * row position, rebuilt on every load, so lookups by id need no scan. Its name search folds case
 * and accents on both sides before comparing. EntryListModel holds one swimmer's entry lines plus
 * a parallel vector of discipline texts built at load time, and its time column switches between
 * entry time and result. Both models reset fully on load and clear, and take their column titles
 * from setHeaders.
 */
#include "gui/EntryModels.h"

#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/EntryRules.h"
#include "store/engine/Database.h"
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"

namespace wavelo::gui {

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// ---- swimmers ----

void SwimmerListModel::load(const store::Database& db, int filter, int sort, bool firstNameFirst) {
    // A full reset makes attached views drop their current index and selection, so a caller that
    // wants to keep a row must set it again afterwards.
    beginResetModel();
    m_rows = meet::EntryQueries(db).swimmers(filter, sort, firstNameFirst);
    // The id index is rebuilt from scratch; if two rows carried the same id, emplace keeps the
    // first position.
    m_index.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_index.emplace(m_rows[i].id, static_cast<int>(i));
    endResetModel();
}

void SwimmerListModel::clear() {
    beginResetModel();
    m_rows.clear();
    m_index.clear();
    endResetModel();
}

int SwimmerListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

// Six columns, matching the cases in data(): number, name, year, club, nation, licence.
int SwimmerListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant SwimmerListModel::data(const QModelIndex& index, int role) const {
    // Rows past the end can be asked for by a view between a reset and its repaint; they give an
    // empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const meet::SwimmerRow& r = m_rows[static_cast<size_t>(index.row())];
    // Only the number column is right-aligned; other columns fall back to the view's default.
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return QString::number(r.id);
    case 1:
        // Relay teams and rows without a first name show the stored name unchanged; the others are
        // composed by core::swimmerName in the name style read from the rule context on each call,
        // so a style change shows at the next repaint.
        return r.relay || r.first.empty() ? q(r.name)
                                          : q(core::swimmerName(r.name, r.first, store::ruleContext().nameStyle));
    // The first four characters of the birth date serve as the year; substr from position 0 never
    // throws, and a shorter date is shown as far as it goes.
    case 2: return r.relay ? QString() : q(r.birth.substr(0, 4));
    case 3: return q(r.club);
    case 4: return q(r.nation);
    case 5: return q(r.licence);
    default: return {};
    }
}

namespace {
// Decomposes to NFD so an accented letter becomes its base letter plus combining marks, drops
// those marks, case-folds the rest and collapses whitespace: "Müller  Anna" becomes "muller anna".
QString folded(const QString& text) {
    QString out;
    for (QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toCaseFolded();
    return out.simplified();
}
} // namespace

std::vector<int> SwimmerListModel::rowsNamed(const QString& text) const {
    std::vector<int> out;
    const QString want = folded(text);
    // Input that folds to nothing, such as blanks only, matches no row rather than every row.
    if (want.isEmpty())
        return out;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const auto& r = m_rows[i];
        // Names are folded anew on every call, once per row.
        const QString last = folded(q(r.name)), first = folded(q(r.first));
        // Four prefix forms are tried: last name, "last, first", first name and "first last". With
        // names Müller and Anna, "muller, a" matches through the second form and "anna m" through
        // the fourth.
        if (last.startsWith(want) || (last + QStringLiteral(", ") + first).startsWith(want) ||
            (!first.isEmpty() && first.startsWith(want)) || (first + QLatin1Char(' ') + last).startsWith(want))
            out.push_back(static_cast<int>(i));
    }
    return out;
}

QVariant SwimmerListModel::headerData(int section, Qt::Orientation o, int role) const {
    // Vertical headers and roles other than display go to the base class; a section beyond the
    // given titles shows an empty title.
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    return section < m_headers.size() ? m_headers[section] : QString();
}

void SwimmerListModel::setHeaders(const QStringList& h) {
    m_headers = h;
    // Tells attached views to repaint all six column titles.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

std::int64_t SwimmerListModel::idAt(int row) const {
    // A row out of range, including -1, gives 0, which the page treats as no swimmer.
    return row >= 0 && row < rowCount() ? m_rows[static_cast<size_t>(row)].id : 0;
}

bool SwimmerListModel::relayAt(int row) const {
    // Out-of-range rows count as not a relay.
    return row >= 0 && row < rowCount() && m_rows[static_cast<size_t>(row)].relay;
}

int SwimmerListModel::rowOf(std::int64_t id) const {
    // Uses the index built in load; an id filtered out or not in the meet gives -1.
    auto it = m_index.find(id);
    return it == m_index.end() ? -1 : it->second;
}

// ---- entries of one swimmer ----

void EntryListModel::load(const store::Database& db, const store::Database* base, std::int64_t swId) {
    // m_disciplines is filled in step with m_rows, so element i of both belongs to the same entry;
    // data() and disciplineAt rely on that.
    beginResetModel();
    m_rows.clear();
    m_disciplines.clear();
    m_rows = meet::EntryQueries(db).entriesOf(swId);
    // A negative discipline id gets a fixed placeholder text; otherwise the text comes from the
    // base database, which may be null, in the configured distance unit.
    for (const auto& e : m_rows)
        m_disciplines.push_back(
            e.disciplineId < 0 ? QString::fromLatin1(core::unknownDisciplineText())
                               : q(store::disciplineTextById(base, e.disciplineId, store::ruleContext().distanceUnit)));
    endResetModel();
}

void EntryListModel::clear() {
    beginResetModel();
    m_rows.clear();
    m_disciplines.clear();
    endResetModel();
}

void EntryListModel::setShowResults(bool on) {
    // No change, no signals.
    if (on == m_results)
        return;
    m_results = on;
    // Only the Time column depends on the flag, so only its title and its cells are announced as
    // changed.
    Q_EMIT headerDataChanged(Qt::Horizontal, Time, Time);
    // An empty model has no valid index to name, so it gets only the header signal.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, Time), index(rowCount() - 1, Time));
}

int EntryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int EntryListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const EntryLine& e = line(index.row());
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case Number:
        case Time:
        case Heats: return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case HeatLane:
        case Team: return QVariant(Qt::AlignCenter);
        default: return {};
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Number: return QString::number(e.event);
    case Discipline: return m_disciplines[static_cast<size_t>(index.row())];
    // Lines flagged istVM show the language text "S52"; others stay blank.
    case Team: return e.istVM ? q(core::text("S52")) : QString();
    // A negative lower age bound means no age group and shows nothing.
    case AgeGroup: return e.katMin < 0 ? QString() : q(core::ageRangeText(e.katMin, e.katMax, false));
    // With results on this column shows zeit, otherwise riZeit; the Heats column shows zeit in
    // both cases.
    case Time: return q(m_results ? meet::entryTimeText(e.zeit) : meet::entryTimeText(e.riZeit));
    // Sort code 0 shows an empty status.
    case Status: return e.sortCode == 0 ? QString() : q(core::statusLabel(e.sortCode));
    // Heat and lane as "heat/lane": heat 3, lane 5 gives "3/5"; a negative heat means not placed.
    case HeatLane: return e.lauf >= 0 ? QStringLiteral("%1/%2").arg(e.lauf).arg(e.bahn) : QString();
    case Heats: return q(meet::entryTimeText(e.zeit));
    default: return {};
    }
}

QVariant EntryListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    // The Time title is a language text chosen by the results flag rather than an entry of
    // m_headers.
    if (section == Time)
        return q(core::text(m_results ? "M247" : "S53"));
    return section < m_headers.size() ? m_headers[section] : QString();
}

void EntryListModel::setHeaders(const QStringList& h) {
    m_headers = h;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int EntryListModel::rowOf(std::int64_t rowid) const {
    // A linear scan over one swimmer's entries; the first row with the rowid wins.
    for (int i = 0; i < rowCount(); ++i)
        if (m_rows[static_cast<size_t>(i)].rowid == rowid)
            return i;
    return -1;
}

QString EntryListModel::disciplineAt(int row) const {
    // Rows out of range give an empty text.
    return row >= 0 && row < rowCount() ? m_disciplines[static_cast<size_t>(row)] : QString();
}

} // namespace wavelo::gui
