#pragma once
// A cursor on one table: navigation in the order of an index, typed field access by name, editing
// with hooks, ranges, filters, master-detail links and cached updates.
//
// Order is a keyset: first()/last()/refresh() read the row ids of the view in index order, and
// next()/prior() walk that list while each row's values are read fresh. Code that edits or deletes
// rows while walking therefore visits every row once, in the order the walk began with. A posted
// insert joins the list right after the current row. Rows with equal keys follow the primary key.
//
// A cursor notices what other writers (another cursor, a calculation's SQL, a trigger) did to its
// table through the table's change counter: the current record is read again (when it is gone,
// the view starts over at the first record), and the next positioning (first, last, find, locate,
// bookmark) reads the order again. A walk under way keeps the order it began with.
//
// Reading has no result to carry an error in: when the engine fails under a move, a find or a
// count (a damaged page, an I/O error), the cursor throws EngineFailure rather than report the
// end of the table. Writes return their error.

#include "core/Outcome.h"
#include "core/values/Money.h"
#include "store/engine/Database.h"
#include "store/engine/Statement.h"
#include "store/engine/TableDef.h"
#include "store/engine/Value.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace wavelo::store {

// A defect of the calling code (unknown field, setting a field outside edit mode): not a user error.
class StoreError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

using Bookmark = std::int64_t; // 0: none

class Table {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    Table(Database& db, std::string name);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Opens with the stored definition.
    Status open();
    // Opens after the structure check: a missing table is created, a differing one rebuilt with
    // its data. `indexName` selects an index afterwards. Opening an open table does nothing.
    Status openChecked(const TableDef& def, const std::string& indexName = {});
    void close();
    bool isOpen() const { return m_state != State::Inactive; }

    Database& database() const { return m_db; }
    const std::string& name() const { return m_name; }
    const TableDef& def() const { return m_def; }
    State state() const { return m_state; }

    // Navigation. Moving while a record is being edited posts it first; when that fails the cursor
    // stays and the move returns false.
    bool first();
    bool last();
    bool next();
    bool prior();
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    std::int64_t recordCount() const; // rows in the view (range, link, filter expression)
    Bookmark bookmark() const { return m_rowid; }
    bool gotoBookmark(Bookmark b);
    void refresh(); // re-reads the order, stays on the current record when it still exists

    // Indexes: "" is the primary index.
    Status setIndex(const std::string& name);
    Status setIndexFields(const std::string& fields); // "KlubAbk;Name": an index led by these fields
    const IndexDef& activeIndex() const { return m_index; }
    bool findKey(const std::vector<Value>& key);     // leading fields of the active index, exact
    bool findNearest(const std::vector<Value>& key); // first record at or after the key
    // The field of the last stored record in the order of index `indexName` (empty: primary),
    // within the master link but without range or filter; the cursor does not move. Nothing for
    // an empty view. Stored rows only: with cached updates walk the cursor instead.
    std::optional<Value> lastInIndex(const std::string& field, const std::string& indexName) const;
    bool locate(const std::string& fields, const std::vector<Value>& values, bool caseInsensitive = false,
                bool partialKey = false);
    std::optional<std::vector<Value>> lookup(const std::string& fields, const std::vector<Value>& values,
                                             const std::string& resultFields) const;
    // Range on the leading fields of the active index, both ends included.
    Status setRange(const std::vector<Value>& low, const std::vector<Value>& high);
    void cancelRange();
    // Follows `master`'s current record: `detailFields` equal `masterFields` ("RN-ID;Code").
    Status setMasterLink(Table* master, const std::string& masterFields, const std::string& detailFields);

    // Filters: an expression (see FilterExpr.h) and a callback, both active while filtered.
    Status setFilter(const std::string& text);
    void setFilterCallback(std::function<bool(const Table&)> fn);
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // Fields by name (case-insensitive); an unknown name throws StoreError.
    bool hasField(const std::string& name) const;
    bool isNull(const std::string& name) const;
    Value value(const std::string& name) const;
    std::optional<std::int64_t> intValue(const std::string& name) const;
    int asInt(const std::string& name) const; // 0 when null
    bool asBool(const std::string& name) const;
    std::string asString(const std::string& name) const;
    QString asQString(const std::string& name) const;
    QDate asDate(const std::string& name) const; // invalid when null
    QTime asTime(const std::string& name) const;
    core::Money asMoney(const std::string& name) const;
    std::string displayText(const std::string& name) const;

    // Setting needs edit or insert mode (calculated fields: any time). Values are checked at post.
    void setValue(const std::string& name, Value v);
    void setNull(const std::string& name) { setValue(name, Value()); }
    void setInt(const std::string& name, std::int64_t v) { setValue(name, Value(v)); }
    void setBool(const std::string& name, bool v) { setValue(name, Value(v)); }
    void setString(const std::string& name, const std::string& v) { setValue(name, Value(v)); }
    void setString(const std::string& name, const QString& v) { setValue(name, Value(v.toStdString())); }
    void setString(const std::string& name, const char* v) { setValue(name, Value(std::string(v))); }
    void setDate(const std::string& name, const QDate& d);
    void setTime(const std::string& name, const QTime& t);
    void setMoney(const std::string& name, core::Money m) { setValue(name, Value(m.units)); }

    // Editing.
    Status insert();
    Status append() { return insert(); }
    Status edit();
    Status post();
    void cancel();
    Status remove();
    // Inserts a copy of the current record and leaves it in insert mode.
    Status duplicateRecord();

    // Hooks: a before-hook that returns an error stops the operation.
    std::function<Status(Table&)> beforeInsert, beforePost, beforeCancel, beforeDelete;
    std::function<void(Table&)> afterInsert, afterPost, afterDelete, onNewRecord, onCalcFields;
    std::function<void(Table&, const Error&)> onPostError;
    void setDisplayText(const std::string& field, std::function<std::string(const Table&)> fn);
    // A calculated field: set in onCalcFields, read like a stored one.
    void addCalculatedField(const std::string& name, FieldType type);

    // Cached updates: posts and deletes stay in the cursor until applyUpdates().
    void setCachedUpdates(bool on);
    bool cachedUpdates() const { return m_cached; }
    bool updatesPending() const { return !m_pending.empty(); }
    Status applyUpdates();
    void cancelUpdates();

private:
    int fieldPos(const std::string& name) const; // calc fields follow the stored ones
    const FieldDef& fieldAt(int pos) const;
    void prepareStatements();
    std::string viewWhere(std::vector<Value>& params) const;
    std::string orderBy() const;
    std::string orderBy(const IndexDef& index, bool reversed) const;
    void buildKeys() const;
    void ensureKeys() const;
    bool loadRow(std::int64_t rowid) const;
    void clearRow() const;
    void calc() const;
    bool settle(std::size_t from, int dir) const;
    bool positionAt(std::int64_t rowid);
    bool positionFirstMatch(const std::string& cond, const std::vector<Value>& params);
    bool postPending();
    void syncMaster() const;
    void catchUp() const;
    Status validate(const std::vector<Value>& row) const;
    Status writeInsert(std::vector<Value>& row, std::int64_t& rowid);
    Status writeUpdate(std::int64_t rowid, const std::vector<Value>& row, const std::vector<Value>& old);
    Status writeDelete(std::int64_t rowid);
    Status fail(Error e);
    Error where(const std::string& message, const std::string& field = {}) const;

    Database& m_db;
    std::string m_name;
    TableDef m_def;
    IndexDef m_index;
    State m_state = State::Inactive;
    std::string m_columns;

    std::string m_rangeSql, m_filterSql;
    std::vector<Value> m_rangeParams, m_filterParams;
    bool m_filtered = false;
    std::function<bool(const Table&)> m_filterFn;

    Table* m_master = nullptr;
    std::vector<std::string> m_masterFields, m_detailFields;
    mutable std::optional<std::vector<Value>> m_masterKey;

    // The keyset of the view and the cursor in it.
    mutable std::vector<std::int64_t> m_keys;
    mutable bool m_keysValid = false;
    mutable std::unordered_map<std::int64_t, std::size_t> m_posOf;
    mutable int m_scans = 0; // key scans since the position map was dropped
    mutable std::size_t m_pos = 0;
    mutable bool m_eof = true, m_bof = true;
    mutable std::int64_t m_rowid = 0;
    mutable std::vector<Value> m_row;
    mutable std::uint64_t m_loadedSerial = 0;
    const Database::ChangeCounter* m_counter = nullptr;
    mutable std::uint64_t m_seen = 0; // the table's change serial this cursor is up to
    mutable bool m_keysStale = false; // others changed the table since the order was read
    std::vector<Value> m_buf;

    std::vector<FieldDef> m_calcDefs;
    // Positions by the name as callers spell it: rules and imports name fields per row, and the
    // case-insensitive search over all fields was a tenth of an import.
    mutable std::unordered_map<std::string, int> m_fieldPos;
    mutable std::vector<Value> m_calcValues;
    mutable bool m_inCalc = false;
    std::map<std::string, std::function<std::string(const Table&)>> m_displayFns;

    // Rows read ahead in keyset order, one statement for many rows; valid while nothing but this
    // cursor changed the database.
    void prefetch(std::size_t from, int dir) const;
    bool fromWindow(std::int64_t rowid) const;
    void windowStore(std::int64_t rowid, const std::vector<Value>* row);
    static constexpr int kWindow = 64;
    mutable std::vector<std::int64_t> m_winIds;
    mutable std::vector<Value> m_winVals;
    mutable std::uint64_t m_winSerial = 0;
    mutable Statement m_selWindow;

    mutable Statement m_selRow;
    Statement m_ins, m_del;
    std::unordered_map<std::uint64_t, Statement> m_upd;

    bool m_cached = false;
    std::map<std::int64_t, std::optional<std::vector<Value>>> m_pending; // nullopt: deleted
    std::vector<std::int64_t> m_pendingInserts;
    std::int64_t m_nextTempId = -1;
};

} // namespace wavelo::store
