#pragma once
// The two grids of the entries page as table models over one query each: the meet's swimmers and
// relay teams (thousands of rows: only what a view asks for is turned into text), and the entries
// of one swimmer.

#include "meet/EntryQueries.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace wavelo::store {
class Database;
}

namespace wavelo::gui {

class SwimmerListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Filter {
        All = meet::EntryQueries::All,
        Individuals = meet::EntryQueries::Individuals,
        Relays = meet::EntryQueries::Relays
    };

    using QAbstractTableModel::QAbstractTableModel;

    // One query; `firstNameFirst` is the configured swimmer order.
    void load(const store::Database& db, int filter, int sort, bool firstNameFirst);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void setHeaders(const QStringList& h);

    std::int64_t idAt(int row) const;
    bool relayAt(int row) const;
    int rowOf(std::int64_t id) const; // -1 when not listed
    // Rows in list order whose last name, "last, first" or first name begins with `text`, case and
    // accents ignored ("arn" finds Arnold, "müller, a" finds Anna Müller).
    std::vector<int> rowsNamed(const QString& text) const;

private:
    std::vector<meet::SwimmerRow> m_rows;
    std::unordered_map<std::int64_t, int> m_index;
    QStringList m_headers;
};

using EntryLine = meet::EntryLine;

class EntryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, Discipline, Team, AgeGroup, Time, Status, HeatLane, Heats, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // `base` may be null (discipline texts then read "??").
    void load(const store::Database& db, const store::Database* base, std::int64_t swId);
    void clear();
    // The time column shows the preliminary result instead of the entry time.
    void setShowResults(bool on);
    bool showResults() const { return m_results; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void setHeaders(const QStringList& h);

    const EntryLine& line(int row) const { return m_rows[static_cast<size_t>(row)]; }
    int rowOf(std::int64_t rowid) const;
    QString disciplineAt(int row) const;

private:
    std::vector<EntryLine> m_rows;
    std::vector<QString> m_disciplines;
    QStringList m_headers;
    bool m_results = false;
};

} // namespace wavelo::gui
