/*
 * A dataset-style cursor over one SQLite table. open() reads the definition and prepares the fixed
 * statements, and the visible records form a keyset: the rowids that pass the view conditions (key
 * range, master link, filter text), ordered by the current index, then primary key, then rowid.
 * Rows are loaded by rowid on demand, from pending cached changes, a read-ahead window of up to
 * kWindow rows, or a single-row select. insert() and edit() put a copy in m_buf, and post()
 * validates and writes it, or with cached updates keeps it in m_pending under a negative id until
 * applyUpdates(). Reads first call syncMaster(), which checks the database's change counters for
 * other writers and re-follows the master record, so even const readers can move the cursor.
 */
#include "store/engine/Table.h"

#include "store/engine/FilterExpr.h"
#include "store/engine/RowCheck.h"

#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace wavelo::store {

namespace {

// Splits a ';' list and drops empty parts: "A;;B;" gives {"A", "B"}, and an empty string gives an
// empty list.
std::vector<std::string> splitFields(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t p = s.find(';', start);
        std::string part = s.substr(start, p == std::string::npos ? std::string::npos : p - start);
        if (!part.empty())
            out.push_back(part);
        if (p == std::string::npos)
            break;
        start = p + 1;
    }
    return out;
}

// Only string fields get the WNOCASE collation, and only when the index or search asks for
// case-insensitivity; other types compare as stored.
std::string collate(const FieldDef& f, bool caseInsensitive) {
    return caseInsensitive && isStringType(f.type) ? " COLLATE WNOCASE" : "";
}

} // namespace

Table::Table(Database& db, std::string name) : m_db(db), m_name(std::move(name)) {}

Table::~Table() = default;

Error Table::where(const std::string& message, const std::string& field) const {
    return makeError(message, "table " + m_name + (field.empty() ? "" : ", field " + field));
}

// Does nothing on an open table. The definition is read first, because the column list, the
// statements and the default order are all built from it.
Status Table::open() {
    if (isOpen())
        return {};
    auto def = m_db.readDefinition(m_name);
    if (!def)
        return def.error();
    m_def = std::move(*def);
    // Cached field positions belong to the previous definition.
    m_fieldPos.clear();
    if (m_def.fields.empty())
        return where("table has no fields");
    // The primary index is the starting order. Without one the IndexDef is empty, and orderBy()
    // falls back to the primary key fields, then rowid.
    m_index = m_def.primary() ? *m_def.primary() : IndexDef{};
    m_columns.clear();
    for (const auto& f : m_def.fields)
        m_columns += (m_columns.empty() ? "" : ", ") + quoteIdent(f.name);
    // The state must be Browse before first() runs, since postPending() refuses to move an
    // inactive cursor and catchUp() only acts in Browse.
    m_state = State::Browse;
    // Taking the counter's serial now means catchUp() reacts only to changes made after opening.
    m_counter = &m_db.changeCounter(m_name);
    m_seen = m_db.tableSerial(*m_counter);
    prepareStatements();
    // Only the single-row select is checked; if it failed, the table is closed again so it does
    // not look open with unusable statements.
    if (!m_selRow.ok()) {
        Error e = makeError(m_selRow.error(), "table " + m_name);
        close();
        return e;
    }
    m_keysValid = false;
    m_calcValues.assign(m_calcDefs.size(), Value());
    first();
    return {};
}

// The structure is checked against the expected definition before the table is opened, and the
// index is set last because setIndex() refreshes the position.
Status Table::openChecked(const TableDef& def, const std::string& indexName) {
    if (isOpen())
        return {};
    if (auto st = m_db.checkStructure(m_name, def); !st)
        return st;
    if (auto st = open(); !st)
        return st;
    if (!indexName.empty())
        return setIndex(indexName);
    return {};
}

// Replacing the statements with empty ones finalizes them. Cached changes not yet applied are
// dropped as well. Clearing m_winIds is enough to retire the read-ahead, since fromWindow()
// ignores a window without ids.
void Table::close() {
    m_state = State::Inactive;
    m_selRow = Statement();
    m_selWindow = Statement();
    m_winIds.clear();
    m_ins = Statement();
    m_del = Statement();
    m_upd.clear();
    m_keys.clear();
    m_posOf.clear();
    m_keysValid = false;
    m_rowid = 0;
    m_row.clear();
    m_buf.clear();
    m_pending.clear();
    m_pendingInserts.clear();
}

// Prepares the statements that depend only on the field list. UPDATE statements depend on which
// fields changed and are built per change mask in writeUpdate(), so the old ones are dropped here.
void Table::prepareStatements() {
    const std::string t = quoteIdent(m_name);
    m_selRow = Statement(m_db.handle(), "SELECT " + m_columns + " FROM " + t + " WHERE rowid = ?1");
    std::string params;
    for (size_t i = 0; i < m_def.fields.size(); ++i)
        params += i ? ", ?" : "?";
    m_ins = Statement(m_db.handle(), "INSERT INTO " + t + " (" + m_columns + ") VALUES (" + params + ")");
    m_del = Statement(m_db.handle(), "DELETE FROM " + t + " WHERE rowid = ?1");
    std::string in;
    // Always kWindow placeholders. When fewer rows remain, prefetch() leaves the rest unbound, and
    // because reset() clears bindings to null they match no rowid.
    for (int i = 0; i < kWindow; ++i)
        in += i ? ", ?" : "?";
    m_selWindow =
        Statement(m_db.handle(), "SELECT rowid, " + m_columns + " FROM " + t + " WHERE rowid IN (" + in + ")");
    m_winIds.clear();
    m_upd.clear();
}

// ---- view, order and keyset ----

std::string Table::viewWhere(std::vector<Value>& params) const {
    // Joins range, master link and filter text with AND, and appends their values to params in the
    // same order as their '?' marks. For example, range "(Lauf) >= (?)" with {2} and a master link
    // on RecType with key {99} give both conditions joined and params {2, 99}. A detail with no
    // master record gets "0" and so shows nothing. With no condition the result is "1".
    std::vector<std::string> parts;
    if (!m_rangeSql.empty()) {
        parts.push_back(m_rangeSql);
        params.insert(params.end(), m_rangeParams.begin(), m_rangeParams.end());
    }
    if (m_master) {
        if (!m_masterKey) {
            parts.push_back("0");
        } else {
            for (size_t i = 0; i < m_detailFields.size(); ++i) {
                parts.push_back(quoteIdent(m_detailFields[i]) + " = ?");
                params.push_back((*m_masterKey)[i]);
            }
        }
    }
    if (m_filtered && !m_filterSql.empty()) {
        parts.push_back(m_filterSql);
        params.insert(params.end(), m_filterParams.begin(), m_filterParams.end());
    }
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : " AND ") + p;
    return out.empty() ? "1" : out;
}

std::string Table::orderBy() const { return orderBy(m_index, false); }

// Lists the index fields with their collation and direction, then any primary key fields the index
// does not cover, then rowid, so no two rows tie and the keyset order is stable. With reversed
// every part flips: an ascending index (Name) over primary key (Id) gives "Name, Id, rowid" and
// reversed "Name DESC, Id DESC, rowid DESC". A descending index that is reversed comes out
// ascending.
std::string Table::orderBy(const IndexDef& index, bool reversed) const {
    std::string out;
    std::vector<std::string> used;
    const char* up = reversed ? " DESC" : "";
    for (const auto& fn : index.fields) {
        const FieldDef* f = m_def.field(fn);
        // An index field missing from the definition is skipped rather than reported.
        if (!f)
            continue;
        out += (out.empty() ? "" : ", ") + quoteIdent(f->name) + collate(*f, index.caseInsensitive) +
               (index.descending != reversed ? " DESC" : "");
        used.push_back(f->name);
    }
    if (const IndexDef* pk = m_def.primary()) {
        for (const auto& fn : pk->fields)
            if (std::none_of(used.begin(), used.end(), [&](const std::string& u) { return equalsNoCase(u, fn); }))
                out += (out.empty() ? "" : ", ") + quoteIdent(fn) + up;
    }
    return out + (out.empty() ? "rowid" : ", rowid") + up;
}

// Reads the field's value in the last row of the named index's order, within the master link only;
// the key range and filter are not applied. Returns nullopt when the index is unknown, the name is
// a calculated field, a detail has no master record, or no row matches. An unknown field name
// throws StoreError from fieldPos().
std::optional<Value> Table::lastInIndex(const std::string& field, const std::string& indexName) const {
    const IndexDef* ix = m_def.index(indexName);
    const int pos = fieldPos(field);
    if (!ix || pos < 0 || pos >= static_cast<int>(m_def.fields.size()))
        return std::nullopt;
    syncMaster();
    std::vector<Value> params;
    std::string where = "1";
    if (m_master) {
        if (!m_masterKey)
            return std::nullopt;
        for (size_t i = 0; i < m_detailFields.size(); ++i) {
            where += " AND " + quoteIdent(m_detailFields[i]) + " = ?";
            params.push_back((*m_masterKey)[i]);
        }
    }
    auto lease = m_db.prepared("SELECT " + quoteIdent(m_def.fields[static_cast<size_t>(pos)].name) + " FROM " +
                               quoteIdent(m_name) + " WHERE " + where + " ORDER BY " + orderBy(*ix, true) + " LIMIT 1");
    Statement& st = *lease;
    for (size_t i = 0; i < params.size(); ++i)
        st.bind(static_cast<int>(i) + 1, params[i]);
    if (!st.next())
        return std::nullopt;
    return st.column(0);
}

// Reads every rowid of the view in order. Pending cached inserts follow at the end, and rows
// deleted in cache mode stay in the list because loadRow() reports them as missing and settle()
// steps over them. Recording the table serial keeps catchUp() from rebuilding again for changes
// this read already includes. m_pos is not touched here.
void Table::buildKeys() const {
    std::vector<Value> params;
    const std::string sql =
        "SELECT rowid FROM " + quoteIdent(m_name) + " WHERE " + viewWhere(params) + " ORDER BY " + orderBy();
    m_keys.clear();
    m_posOf.clear();
    auto lease = m_db.prepared(sql);
    Statement& st = *lease;
    for (size_t i = 0; i < params.size(); ++i)
        st.bind(static_cast<int>(i) + 1, params[i]);
    while (st.next())
        m_keys.push_back(st.columnInt(0));
    if (m_cached)
        for (auto id : m_pendingInserts)
            m_keys.push_back(id);
    m_keysValid = true;
    m_keysStale = false;
    if (m_counter)
        m_seen = m_db.tableSerial(*m_counter);
}

// Rebuilds only when the keyset was invalidated, then finds the current rowid again; if it is no
// longer in the view, the position falls back to 0.
void Table::ensureKeys() const {
    if (m_keysValid)
        return;
    buildKeys();
    m_pos = 0;
    if (m_rowid != 0) {
        auto it = std::find(m_keys.begin(), m_keys.end(), m_rowid);
        if (it != m_keys.end())
            m_pos = static_cast<size_t>(it - m_keys.begin());
    }
}

// m_rowid 0 means no current record; next(), isEmpty() and edit() rely on that.
void Table::clearRow() const {
    m_rowid = 0;
    m_row.assign(m_def.fields.size(), Value());
    m_calcValues.assign(m_calcDefs.size(), Value());
}

// Looks in three places in turn: the pending cached change (a pending delete answers false at
// once), the read-ahead window, and the single-row select. False also means the row no longer
// exists. m_loadedSerial keeps the database change serial of a loaded row, which edit() compares
// to decide whether to read it again.
bool Table::loadRow(std::int64_t rowid) const {
    if (m_cached) {
        auto it = m_pending.find(rowid);
        if (it != m_pending.end()) {
            if (!it->second)
                return false;
            m_row = *it->second;
            m_rowid = rowid;
            calc();
            return true;
        }
    }
    if (fromWindow(rowid)) {
        m_rowid = rowid;
        m_loadedSerial = m_winSerial;
        calc();
        return true;
    }
    m_selRow.reset();
    m_selRow.bind(1, Value(rowid));
    if (!m_selRow.next())
        return false;
    const size_t n = m_def.fields.size();
    m_row.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_row[i] = m_selRow.column(static_cast<int>(i));
    // The reset releases the statement's read on the database between loads.
    m_selRow.reset();
    m_rowid = rowid;
    m_loadedSerial = m_db.changeSerial();
    calc();
    return true;
}

// Values of calculated fields are cleared, then filled by onCalcFields through setValue(). The
// const_cast lets the const loaders run the callback.
void Table::calc() const {
    if (m_calcDefs.empty() || !onCalcFields)
        return;
    m_calcValues.assign(m_calcDefs.size(), Value());
    m_inCalc = true;
    onCalcFields(const_cast<Table&>(*this));
    m_inCalc = false;
}

// The window is valid only while the database change serial is the one it was read at. Values lie
// flat, n per row: with 5 fields, window entry 2 holds values 10 to 14.
bool Table::fromWindow(std::int64_t rowid) const {
    if (m_winSerial != m_db.changeSerial() || m_winIds.empty())
        return false;
    const size_t n = m_def.fields.size();
    for (size_t w = 0; w < m_winIds.size(); ++w) {
        if (m_winIds[w] != rowid)
            continue;
        m_row.resize(n);
        std::copy(m_winVals.begin() + static_cast<long>(w * n), m_winVals.begin() + static_cast<long>((w + 1) * n),
                  m_row.begin());
        return true;
    }
    return false;
}

// No read-ahead with cached updates, since pending rows would differ from the stored ones. When
// the fresh window already holds the row at from, nothing is read; otherwise up to kWindow rowids
// from from in direction dir are fetched with one query. SQLite may return them in any order, and
// fromWindow() looks them up by id.
void Table::prefetch(size_t from, int dir) const {
    if (m_cached || !m_selWindow.ok())
        return;
    if (m_winSerial == m_db.changeSerial() &&
        std::find(m_winIds.begin(), m_winIds.end(), m_keys[from]) != m_winIds.end())
        return;
    m_winIds.clear();
    m_winVals.clear();
    // reset() clears every binding, so near the end of the keyset the placeholders that are not
    // bound stay null.
    m_selWindow.reset();
    int k = 1;
    for (std::ptrdiff_t p = static_cast<std::ptrdiff_t>(from);
         k <= kWindow && p >= 0 && p < static_cast<std::ptrdiff_t>(m_keys.size()); p += dir)
        m_selWindow.bind(k++, Value(m_keys[static_cast<size_t>(p)]));
    const int cols = static_cast<int>(m_def.fields.size());
    while (m_selWindow.next()) {
        m_winIds.push_back(m_selWindow.columnInt(0));
        for (int c = 0; c < cols; ++c)
            m_winVals.push_back(m_selWindow.column(c + 1));
    }
    m_selWindow.reset();
    m_winSerial = m_db.changeSerial();
}

// Keeps the read-ahead rows valid across this cursor's own change of one row.
void Table::windowStore(std::int64_t rowid, const std::vector<Value>* row) {
    // An updated row's values are copied into its window entry, and a deleted row's id is set to
    // 0. The window is then stamped with the current serial, which this cursor's own write has
    // just advanced and which would otherwise make the window look stale.
    const size_t n = m_def.fields.size();
    for (size_t w = 0; w < m_winIds.size(); ++w) {
        if (m_winIds[w] != rowid)
            continue;
        if (row)
            std::copy(row->begin(), row->end(), m_winVals.begin() + static_cast<long>(w * n));
        else
            m_winIds[w] = 0;
    }
    m_winSerial = m_db.changeSerial();
}

// Moves from keyset position `from` in direction `dir` to the first row that still exists and
// passes the filter callback.
bool Table::settle(size_t from, int dir) const {
    // Rows that can no longer be loaded and rows the filter callback refuses are stepped over. On
    // false m_pos is unchanged, but m_row may hold the last row tried, so callers reload or clear
    // it.
    for (std::ptrdiff_t p = static_cast<std::ptrdiff_t>(from); p >= 0 && p < static_cast<std::ptrdiff_t>(m_keys.size());
         p += dir) {
        prefetch(static_cast<size_t>(p), dir);
        if (!loadRow(m_keys[static_cast<size_t>(p)]))
            continue;
        if (m_filtered && m_filterFn && !m_filterFn(*this))
            continue;
        m_pos = static_cast<size_t>(p);
        return true;
    }
    return false;
}

// Another writer changed the table since this cursor last looked: the current record is read
// again, and the order at the next positioning.
void Table::catchUp() const {
    // Does nothing while editing or inserting, so another writer never disturbs a record being
    // changed. The keyset is only marked stale here, and positionAt() rebuilds it when it next
    // positions.
    if (!m_counter || m_state != State::Browse)
        return;
    const std::uint64_t now = m_db.tableSerial(*m_counter);
    if (now == m_seen)
        return;
    m_seen = now;
    m_keysStale = true;
    if (m_rowid != 0 && loadRow(m_rowid))
        return;
    // The record is gone, or the view was empty: start over, as refresh() would.
    if (m_master && !m_masterKey && m_keysValid)
        return; // a detail without a master record stays empty
    // A current record that could not be reloaded, or an empty view, moves the cursor to the first
    // record of a freshly read view.
    buildKeys();
    m_bof = true;
    m_eof = !settle(0, 1);
    if (m_eof)
        clearRow();
}

// Runs before every read, so a detail always shows the rows that match the master's current
// record. The master key is nullopt when the master is closed or has no record. The keyset is
// rebuilt and the cursor put on the first matching row only when that key changed or the keyset is
// invalid.
void Table::syncMaster() const {
    catchUp();
    if (!m_master || m_state != State::Browse)
        return;
    // A chain of links (splits follow records follow age groups) settles from the top down.
    if (m_master->isOpen())
        m_master->syncMaster();
    std::optional<std::vector<Value>> key;
    if (m_master->isOpen() && m_master->m_rowid != 0) {
        key.emplace();
        for (const auto& f : m_masterFields)
            key->push_back(m_master->value(f));
    }
    // Two nullopt keys compare equal, so a detail whose master stays without a record is not
    // rebuilt each time it is read.
    if (key == m_masterKey && m_keysValid)
        return;
    m_masterKey = key;
    buildKeys();
    m_bof = true;
    if (!settle(0, 1)) {
        clearRow();
        m_eof = true;
    } else {
        m_eof = false;
    }
}

// Posts an edit or insert in progress. Returns false when that post fails or the table is not
// open, and the navigation methods then leave the cursor where it is.
bool Table::postPending() {
    if (m_state == State::Edit || m_state == State::Insert)
        return post().ok();
    return m_state == State::Browse;
}

bool Table::first() {
    if (!postPending())
        return false;
    // Dropping the master key and the keyset makes syncMaster() rebuild even when the master
    // record has not changed.
    if (m_master)
        m_masterKey.reset(), m_keysValid = false;
    if (m_master) {
        syncMaster();
        return !m_eof;
    }
    buildKeys();
    m_bof = true;
    if (settle(0, 1)) {
        m_eof = false;
        return true;
    }
    clearRow();
    m_eof = true;
    return false;
}

bool Table::last() {
    if (!postPending())
        return false;
    syncMaster();
    buildKeys();
    // After last() succeeds, eof stays true and only bof is cleared.
    m_eof = true;
    if (!m_keys.empty() && settle(m_keys.size() - 1, -1)) {
        m_bof = false;
        return true;
    }
    clearRow();
    m_bof = true;
    return false;
}

bool Table::next() {
    if (!postPending())
        return false;
    syncMaster();
    ensureKeys();
    // With no current record the view is empty, and next() reports end of file.
    if (m_rowid == 0) {
        m_eof = true;
        return false;
    }
    const std::int64_t here = m_rowid;
    if (settle(m_pos + 1, 1)) {
        m_bof = false;
        return true;
    }
    // Stay on the last record.
    if (!loadRow(here))
        clearRow();
    m_eof = true;
    return false;
}

bool Table::prior() {
    if (!postPending())
        return false;
    syncMaster();
    ensureKeys();
    // On the first position or with no record there is nothing before, and the record stays as it
    // is.
    if (m_rowid == 0 || m_pos == 0) {
        m_bof = true;
        return false;
    }
    const std::int64_t here = m_rowid;
    if (settle(m_pos - 1, -1)) {
        m_eof = false;
        return true;
    }
    if (!loadRow(here))
        clearRow();
    m_bof = true;
    return false;
}

// eof(), bof() and isEmpty() follow the master first, so their answers match the master's current
// record.
bool Table::eof() const {
    syncMaster();
    return m_eof;
}

bool Table::bof() const {
    syncMaster();
    return m_bof;
}

bool Table::isEmpty() const {
    syncMaster();
    // While editing or inserting, the table does not count as empty even without a stored record.
    return m_rowid == 0 && m_state == State::Browse;
}

// The count comes from SQL and ignores the filter callback. In cache mode each pending insert
// (negative id) adds 1, each pending delete subtracts 1, and pending updates change nothing: 10
// stored rows with 2 pending inserts and 1 pending delete count as 11.
std::int64_t Table::recordCount() const {
    syncMaster();
    std::vector<Value> params;
    auto lease = m_db.prepared("SELECT count(*) FROM " + quoteIdent(m_name) + " WHERE " + viewWhere(params));
    Statement& st = *lease;
    for (size_t i = 0; i < params.size(); ++i)
        st.bind(static_cast<int>(i) + 1, params[i]);
    std::int64_t n = st.next() ? st.columnInt(0) : 0;
    if (m_cached)
        for (const auto& [id, row] : m_pending)
            n += id < 0 ? 1 : row ? 0 : -1;
    return n;
}

// At most two attempts; the second runs on a rebuilt keyset, for a row inserted since the order
// was read. Returns false when the row is not in the view or cannot be loaded.
bool Table::positionAt(std::int64_t rowid) {
    catchUp();
    if (m_keysStale)
        m_keysValid = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ensureKeys();
        // Building the position map costs far more than a scan of the keys, and an insert in the
        // middle of the order drops it; so scan a few times before building it again.
        std::optional<std::size_t> at;
        // m_scans counts linear scans made while no map exists; the ninth lookup builds m_posOf,
        // and later lookups use it until an insert in the middle or a delete clears it.
        if (m_posOf.empty() && ++m_scans <= 8) {
            auto k = std::find(m_keys.begin(), m_keys.end(), rowid);
            if (k != m_keys.end())
                at = static_cast<std::size_t>(k - m_keys.begin());
        } else {
            if (m_posOf.empty()) {
                for (size_t i = 0; i < m_keys.size(); ++i)
                    m_posOf.emplace(m_keys[i], i);
                m_scans = 0;
            }
            if (auto it = m_posOf.find(rowid); it != m_posOf.end())
                at = it->second;
        }
        if (at && loadRow(rowid)) {
            m_pos = *at;
            m_eof = m_bof = false;
            return true;
        }
        // Inserted since the order was read: read it again.
        m_keysValid = false;
    }
    return false;
}

bool Table::gotoBookmark(Bookmark b) {
    // A bookmark is a rowid; 0 means none.
    if (!postPending() || b == 0)
        return false;
    return positionAt(b);
}

// Reads the view again and keeps the current record when it is still in it, otherwise goes to the
// first record.
void Table::refresh() {
    if (!isOpen())
        return;
    const std::int64_t here = m_rowid;
    m_keysValid = false;
    if (here != 0 && positionAt(here))
        return;
    first();
}

// ---- indexes, ranges, links, filters ----

Status Table::setIndex(const std::string& name) {
    // A range is written in terms of the index fields, so changing the index drops it.
    const IndexDef* ix = m_def.index(name);
    if (!ix)
        return where("no index '" + name + "'");
    if (!postPending())
        return where("the current record could not be posted");
    m_index = *ix;
    m_rangeSql.clear();
    m_rangeParams.clear();
    refresh();
    return {};
}

// Picks the first index whose leading fields match the ';' list in any case: "Lauf;Name" matches
// an index on (Lauf, Name, Id). An empty list matches the first index.
Status Table::setIndexFields(const std::string& fields) {
    const auto wanted = splitFields(fields);
    for (const auto& ix : m_def.indexes) {
        if (ix.fields.size() < wanted.size())
            continue;
        bool match = true;
        for (size_t i = 0; i < wanted.size() && match; ++i)
            match = equalsNoCase(ix.fields[i], wanted[i]);
        if (match)
            return setIndex(ix.name);
    }
    return where("no index for fields '" + fields + "'");
}

// Candidates come back in view order. cond's values are appended after the view's because cond
// follows the view conditions in the SQL. Each candidate must still be loadable and pass the
// filter callback; the first that does becomes current.
bool Table::positionFirstMatch(const std::string& cond, const std::vector<Value>& condParams) {
    if (!postPending())
        return false;
    syncMaster();
    std::vector<Value> params;
    const std::string sql = "SELECT rowid FROM " + quoteIdent(m_name) + " WHERE " + viewWhere(params) + " AND " + cond +
                            " ORDER BY " + orderBy();
    params.insert(params.end(), condParams.begin(), condParams.end());
    auto lease = m_db.prepared(sql);
    Statement& st = *lease;
    for (size_t i = 0; i < params.size(); ++i)
        st.bind(static_cast<int>(i) + 1, params[i]);
    while (st.next()) {
        std::int64_t id = st.columnInt(0);
        if (!positionAt(id))
            continue;
        if (m_filtered && m_filterFn && !m_filterFn(*this))
            continue;
        return true;
    }
    return false;
}

bool Table::findKey(const std::vector<Value>& key) {
    // Keys longer than the index are cut to its length, and shorter ones compare only the leading
    // fields: key {3} on an index (Lauf, Name) tests only Lauf.
    const size_t n = std::min(key.size(), m_index.fields.size());
    std::string cond;
    for (size_t i = 0; i < n; ++i) {
        const FieldDef* f = m_def.field(m_index.fields[i]);
        cond += (i ? " AND " : "") + quoteIdent(m_index.fields[i]) + (f ? collate(*f, m_index.caseInsensitive) : "") +
                " = ?";
    }
    if (n == 0)
        return false;
    return positionFirstMatch(cond, std::vector<Value>(key.begin(), key.begin() + static_cast<long>(n)));
}

// A row-value comparison such as (Lauf, Name) >= (?, ?) finds the first record at or after the key
// in index order; a descending index uses <=. With an empty key it goes to the first record.
bool Table::findNearest(const std::vector<Value>& key) {
    std::string lhs, rhs;
    size_t n = std::min(key.size(), m_index.fields.size());
    for (size_t i = 0; i < n; ++i) {
        const FieldDef* f = m_def.field(m_index.fields[i]);
        // The collation goes with the values: on the column side SQLite cannot seek the index with
        // a row value and walks it from the start instead.
        lhs += (i ? ", " : "") + quoteIdent(m_index.fields[i]);
        rhs += std::string(i ? ", ?" : "?") + (f ? collate(*f, m_index.caseInsensitive) : "");
    }
    if (n == 0)
        return first();
    const char* op = m_index.descending ? " <= " : " >= ";
    if (positionFirstMatch("(" + lhs + ")" + op + "(" + rhs + ")",
                           std::vector<Value>(key.begin(), key.begin() + static_cast<long>(n))))
        return true;
    // Past the end: stay on the last record. Asked of the database, because re-reading the
    // whole order here made every miss (an import adding rows at the end) as slow as the table is long.
    if (!(m_filtered && m_filterFn) && !m_cached) {
        std::vector<Value> params;
        auto lease = m_db.prepared("SELECT rowid FROM " + quoteIdent(m_name) + " WHERE " + viewWhere(params) +
                                   " ORDER BY " + orderBy(m_index, true) + " LIMIT 1");
        Statement& st = *lease;
        for (size_t i = 0; i < params.size(); ++i)
            st.bind(static_cast<int>(i) + 1, params[i]);
        const std::int64_t id = st.next() ? st.columnInt(0) : 0;
        st.reset();
        if (id != 0 && positionAt(id)) {
            m_eof = true;
            return false;
        }
        if (id == 0) {
            clearRow();
            m_eof = m_bof = true;
            return false;
        }
    }
    // Reached when the filter callback or cached updates are in use, or when the last record could
    // not be positioned on.
    last();
    return false;
}

// Each named field must have exactly one value, otherwise StoreError is thrown. With partialKey a
// string field matches on a prefix, and the value is bound twice, for length(?) and for the
// comparison: "Mül" finds "Müller". A null value becomes IS NULL and binds nothing.
bool Table::locate(const std::string& fields, const std::vector<Value>& values, bool caseInsensitive, bool partialKey) {
    const auto names = splitFields(fields);
    if (names.size() != values.size())
        throw StoreError("locate on " + m_name + ": " + std::to_string(names.size()) + " fields but " +
                         std::to_string(values.size()) + " values");
    std::string cond;
    std::vector<Value> params;
    for (size_t i = 0; i < names.size(); ++i) {
        const FieldDef& f = fieldAt(fieldPos(names[i]));
        const std::string col = quoteIdent(f.name) + collate(f, caseInsensitive);
        cond += i ? " AND " : "";
        if (partialKey && isStringType(f.type)) {
            cond += "substr(" + quoteIdent(f.name) + ", 1, length(?))" + collate(f, caseInsensitive) + " = ?";
            params.push_back(values[i]);
        } else if (values[i].isNull()) {
            cond += quoteIdent(f.name) + " IS NULL";
            continue;
        } else {
            cond += col + " = ?";
        }
        params.push_back(values[i]);
    }
    return positionFirstMatch(cond, params);
}

// Does not move the cursor. The whole table is searched, ignoring range, master link and filter,
// with exact comparison and no collation; the first match in the current order is returned. Values
// beyond the named fields are ignored, and an empty field list searches every row.
std::optional<std::vector<Value>> Table::lookup(const std::string& fields, const std::vector<Value>& values,
                                                const std::string& resultFields) const {
    const auto names = splitFields(fields);
    const auto results = splitFields(resultFields);
    std::string cond, cols;
    std::vector<Value> params;
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
        const FieldDef& f = fieldAt(fieldPos(names[i]));
        cond += (i ? " AND " : "") + quoteIdent(f.name) + (values[i].isNull() ? " IS NULL" : " = ?");
        if (!values[i].isNull())
            params.push_back(values[i]);
    }
    for (const auto& r : results)
        cols += (cols.empty() ? "" : ", ") + quoteIdent(fieldAt(fieldPos(r)).name);
    auto lease = m_db.prepared("SELECT " + cols + " FROM " + quoteIdent(m_name) +
                               (cond.empty() ? "" : " WHERE " + cond) + " ORDER BY " + orderBy() + " LIMIT 1");
    Statement& st = *lease;
    for (size_t i = 0; i < params.size(); ++i)
        st.bind(static_cast<int>(i) + 1, params[i]);
    if (!st.next())
        return std::nullopt;
    std::vector<Value> out;
    for (int i = 0; i < st.columnCount(); ++i)
        out.push_back(st.column(i));
    return out;
}

// low and high are leading parts of the index key, of up to as many values as the index has
// fields, and either may be empty. On an index (Lauf, Name), low {2} and high {4} give "(Lauf) >=
// (?) AND (Lauf) <= (?)" with params {2, 4}; a descending index swaps the operators.
Status Table::setRange(const std::vector<Value>& low, const std::vector<Value>& high) {
    const size_t n = std::max(low.size(), high.size());
    if (n == 0 || n > m_index.fields.size())
        return where("a range needs 1 to " + std::to_string(m_index.fields.size()) + " key values");
    auto side = [&](const std::vector<Value>& key, const char* op, std::vector<Value>& params) {
        std::string lhs, rhs;
        for (size_t i = 0; i < key.size(); ++i) {
            const FieldDef* f = m_def.field(m_index.fields[i]);
            lhs += (i ? ", " : "") + quoteIdent(m_index.fields[i]);
            rhs += std::string(i ? ", ?" : "?") + (f ? collate(*f, m_index.caseInsensitive) : "");
            params.push_back(key[i]);
        }
        return key.empty() ? std::string() : "(" + lhs + ") " + op + " (" + rhs + ")";
    };
    const bool desc = m_index.descending;
    std::vector<Value> params;
    std::string lo = side(low, desc ? "<=" : ">=", params);
    std::string hi = side(high, desc ? ">=" : "<=", params);
    m_rangeSql = lo.empty() ? hi : hi.empty() ? lo : lo + " AND " + hi;
    m_rangeParams = std::move(params);
    m_keysValid = false;
    first();
    return {};
}

void Table::cancelRange() {
    m_rangeSql.clear();
    m_rangeParams.clear();
    refresh();
}

// A null master unlinks the table. Both lists must name the same number of fields. Detail fields
// are checked here, while master fields are read later through the master's value(), which throws
// StoreError for an unknown name.
Status Table::setMasterLink(Table* master, const std::string& masterFields, const std::string& detailFields) {
    if (!master) {
        m_master = nullptr;
        m_masterKey.reset();
        refresh();
        return {};
    }
    auto mf = splitFields(masterFields), df = splitFields(detailFields);
    if (mf.size() != df.size() || mf.empty())
        return where("master link needs as many master as detail fields");
    for (const auto& f : df)
        if (!m_def.field(f))
            return where("unknown field in master link", f);
    m_master = master;
    m_masterFields = std::move(mf);
    m_detailFields = std::move(df);
    m_masterKey.reset();
    m_keysValid = false;
    first();
    return {};
}

// The text is parsed at once, so an error is reported here and the filter in force is kept. With
// filtering off the condition is only stored, taking effect when setFiltered(true) is called.
Status Table::setFilter(const std::string& text) {
    if (text.empty()) {
        m_filterSql.clear();
        m_filterParams.clear();
    } else {
        auto cond = filterToSql(text, m_def);
        if (!cond)
            return makeError(cond.error().message, "table " + m_name + ", " + cond.error().where);
        m_filterSql = cond->sql;
        m_filterParams = cond->params;
    }
    if (m_filtered)
        refresh();
    return {};
}

void Table::setFilterCallback(std::function<bool(const Table&)> fn) {
    m_filterFn = std::move(fn);
    if (m_filtered)
        refresh();
}

// The flag switches both the filter text and the filter callback.
void Table::setFiltered(bool on) {
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (isOpen()) {
        m_keysValid = false;
        first();
    }
}

// ---- fields ----

int Table::fieldPos(const std::string& name) const {
    // Positions are cached under the exact name as given, so different spellings of one field get
    // separate entries. Calculated fields follow the declared ones: with 5 fields, the second
    // calculated field is at 6. An unknown name throws StoreError.
    if (auto known = m_fieldPos.find(name); known != m_fieldPos.end())
        return known->second;
    int i = m_def.fieldIndex(name);
    for (size_t c = 0; i < 0 && c < m_calcDefs.size(); ++c)
        if (equalsNoCase(m_calcDefs[c].name, name))
            i = static_cast<int>(m_def.fields.size() + c);
    if (i < 0)
        throw StoreError("table " + m_name + " has no field '" + name + "'");
    m_fieldPos.emplace(name, i);
    return i;
}

// pos must come from fieldPos(); it is not range-checked.
const FieldDef& Table::fieldAt(int pos) const {
    const size_t p = static_cast<size_t>(pos);
    return p < m_def.fields.size() ? m_def.fields[p] : m_calcDefs[p - m_def.fields.size()];
}

bool Table::hasField(const std::string& name) const {
    if (m_def.fieldIndex(name) >= 0)
        return true;
    return std::any_of(m_calcDefs.begin(), m_calcDefs.end(),
                       [&](const FieldDef& f) { return equalsNoCase(f.name, name); });
}

Value Table::value(const std::string& name) const {
    const int pos = fieldPos(name);
    const size_t p = static_cast<size_t>(pos);
    syncMaster();
    if (p >= m_def.fields.size())
        return m_calcValues.size() > p - m_def.fields.size() ? m_calcValues[p - m_def.fields.size()] : Value();
    // While editing or inserting, reads see the buffer being edited rather than the stored values.
    const auto& row = (m_state == State::Edit || m_state == State::Insert) ? m_buf : m_row;
    return p < row.size() ? row[p] : Value();
}

bool Table::isNull(const std::string& name) const { return value(name).isNull(); }

std::optional<std::int64_t> Table::intValue(const std::string& name) const {
    Value v = value(name);
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

// The 64-bit value is narrowed to int; asBool treats any non-zero value as true.
int Table::asInt(const std::string& name) const { return static_cast<int>(value(name).toInt()); }
bool Table::asBool(const std::string& name) const { return value(name).toInt() != 0; }
std::string Table::asString(const std::string& name) const { return value(name).toText(); }
QString Table::asQString(const std::string& name) const { return QString::fromStdString(value(name).toText()); }
core::Money Table::asMoney(const std::string& name) const { return core::Money{value(name).toInt()}; }

// Dates are stored as ISO text; text that does not parse gives an invalid QDate.
QDate Table::asDate(const std::string& name) const {
    Value v = value(name);
    return v.isNull() ? QDate() : QDate::fromString(QString::fromStdString(v.toText()), Qt::ISODate);
}

QTime Table::asTime(const std::string& name) const {
    Value v = value(name);
    if (v.isNull())
        return QTime();
    const QString s = QString::fromStdString(v.toText());
    return QTime::fromString(s, s.size() > 8 ? "HH:mm:ss.zzz" : "HH:mm:ss");
}

// A display function registered for the field, matched in any case, takes precedence. Otherwise
// dates show as dd.MM.yyyy, times only to the minute, and booleans as "True" or "False".
std::string Table::displayText(const std::string& name) const {
    for (const auto& [field, fn] : m_displayFns)
        if (equalsNoCase(field, name))
            return fn(*this);
    const FieldDef& f = fieldAt(fieldPos(name));
    Value v = value(name);
    if (v.isNull())
        return {};
    switch (f.type) {
    case FieldType::Date: return asDate(name).toString("dd.MM.yyyy").toStdString();
    case FieldType::Time: return asTime(name).toString("HH:mm").toStdString();
    case FieldType::Currency: return core::moneyText(asMoney(name));
    case FieldType::Boolean: return v.toInt() ? "True" : "False";
    default: return v.toText();
    }
}

// Calculated fields may be set in any state, which is how onCalcFields fills them. Stored fields
// may be set only in Edit or Insert, where m_buf already has one slot per field.
void Table::setValue(const std::string& name, Value v) {
    const size_t p = static_cast<size_t>(fieldPos(name));
    if (p >= m_def.fields.size()) {
        m_calcValues.resize(m_calcDefs.size());
        m_calcValues[p - m_def.fields.size()] = std::move(v);
        return;
    }
    if (m_state != State::Edit && m_state != State::Insert)
        throw StoreError("table " + m_name + " is not in edit or insert mode (setting " + name + ")");
    m_buf[p] = std::move(v);
}

void Table::setDate(const std::string& name, const QDate& d) {
    setValue(name, d.isValid() ? Value(d.toString(Qt::ISODate).toStdString()) : Value());
}

void Table::setTime(const std::string& name, const QTime& t) {
    if (!t.isValid())
        return setValue(name, Value());
    // Milliseconds are written only when non-zero, which keeps the text at 8 characters that
    // asTime() and checkRow() read as HH:mm:ss.
    setValue(name, Value(t.toString(t.msec() ? "HH:mm:ss.zzz" : "HH:mm:ss").toStdString()));
}

void Table::setDisplayText(const std::string& field, std::function<std::string(const Table&)> fn) {
    m_displayFns[field] = std::move(fn);
}

// The field goes after the declared ones and any calculated fields before it, with size 0 and not
// required.
void Table::addCalculatedField(const std::string& name, FieldType type) {
    m_calcDefs.push_back(FieldDef{name, type, 0, false});
    m_calcValues.resize(m_calcDefs.size());
}

// ---- editing ----

Status Table::fail(Error e) {
    // Reports the error to onPostError and then returns it, so the caller still receives it.
    if (onPostError)
        onPostError(*this, e);
    return e;
}

// The new record exists only in m_buf until post(). Detail link fields are taken from the master
// key at this point, and onNewRecord may then set or override values.
Status Table::insert() {
    if (!isOpen())
        return where("table is not open");
    if (!postPending())
        return where("the current record could not be posted");
    // A detail takes its key from the master's current record, which may have moved since.
    syncMaster();
    if (beforeInsert)
        if (auto st = beforeInsert(*this); !st)
            return st;
    m_buf.assign(m_def.fields.size(), Value());
    m_state = State::Insert;
    if (m_master && m_masterKey)
        for (size_t i = 0; i < m_detailFields.size(); ++i)
            m_buf[static_cast<size_t>(m_def.fieldIndex(m_detailFields[i]))] = (*m_masterKey)[i];
    if (onNewRecord)
        onNewRecord(*this);
    if (afterInsert)
        afterInsert(*this);
    return {};
}

// Does nothing when already editing. The row is read again when the database changed after it was
// loaded, so the edit starts from its stored values.
Status Table::edit() {
    if (m_state == State::Edit || m_state == State::Insert)
        return {};
    if (!isOpen())
        return where("table is not open");
    syncMaster();
    if (m_rowid == 0)
        return where("no current record to edit");
    // Read the record again when anything may have changed it since it was shown.
    if (m_loadedSerial != m_db.changeSerial() && !loadRow(m_rowid))
        return where("the record was deleted by another user of the table");
    // m_row stays as loaded; writeUpdate() compares the buffer with it to find the changed fields.
    m_buf = m_row;
    m_state = State::Edit;
    return {};
}

Status Table::validate(const std::vector<Value>& row) const { return checkRow(m_def, row, m_name); }

// With an AutoInc field, the number and the insert share one transaction and are committed
// together. A null number is taken from nextAutoInc(); a given one is passed to noteAutoInc(). A
// constraint result is reported as a key violation. rowid receives the rowid SQLite assigned.
Status Table::writeInsert(std::vector<Value>& row, std::int64_t& rowid) {
    const FieldDef* ai = m_def.autoIncField();
    std::optional<Transaction> tx;
    if (ai) {
        tx.emplace(m_db);
        if (!tx->status().ok())
            return tx->status();
        const size_t p = static_cast<size_t>(m_def.fieldIndex(ai->name));
        if (row[p].isNull()) {
            auto next = m_db.nextAutoInc(m_name, ai->name);
            if (!next)
                return next.error();
            row[p] = Value(*next);
        } else if (auto st = m_db.noteAutoInc(m_name, row[p].toInt()); !st) {
            return st;
        }
    }
    m_ins.reset();
    for (size_t i = 0; i < row.size(); ++i)
        m_ins.bind(static_cast<int>(i) + 1, row[i]);
    const int rc = m_ins.step();
    m_ins.reset();
    m_db.waitEnded();
    if (rc != SQLITE_DONE) {
        if ((rc & 0xff) == SQLITE_CONSTRAINT)
            return where(std::string("key violation (") + sqlite3_errmsg(m_db.handle()) + ")");
        return m_db.engineError("table " + m_name);
    }
    rowid = sqlite3_last_insert_rowid(m_db.handle());
    m_db.touch();
    if (tx)
        return tx->commit();
    return {};
}

// Bit i of the mask is set when field i changed, or for every field when old is shorter than the
// row; a table with more than 64 fields that has any change sets every bit and rewrites all
// fields. Changing fields 0 and 3 gives mask 9 and "SET f0 = ?, f3 = ? WHERE rowid = ?", a
// statement cached under that mask. With no change nothing is written.
Status Table::writeUpdate(std::int64_t rowid, const std::vector<Value>& row, const std::vector<Value>& old) {
    const size_t n = m_def.fields.size();
    std::uint64_t mask = 0;
    for (size_t i = 0; i < n; ++i)
        if (i >= 64 || i >= old.size() || !(row[i] == old[i]))
            mask |= i >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << i);
    if (mask == 0)
        return {};
    auto it = m_upd.find(mask);
    if (it == m_upd.end()) {
        std::string set;
        for (size_t i = 0; i < n; ++i)
            if (i >= 64 ? mask == ~std::uint64_t{0} : (mask >> i) & 1)
                set += (set.empty() ? "" : ", ") + quoteIdent(m_def.fields[i].name) + " = ?";
        it = m_upd
                 .emplace(mask,
                          Statement(m_db.handle(), "UPDATE " + quoteIdent(m_name) + " SET " + set + " WHERE rowid = ?"))
                 .first;
    }
    Statement& st = it->second;
    st.reset();
    int k = 1;
    for (size_t i = 0; i < n; ++i)
        if (i >= 64 ? mask == ~std::uint64_t{0} : (mask >> i) & 1)
            st.bind(k++, row[i]);
    st.bind(k, Value(rowid));
    const int rc = st.step();
    st.reset();
    m_db.waitEnded();
    if (rc != SQLITE_DONE) {
        if ((rc & 0xff) == SQLITE_CONSTRAINT)
            return where(std::string("key violation (") + sqlite3_errmsg(m_db.handle()) + ")");
        return m_db.engineError("table " + m_name);
    }
    // No row changed means the rowid is gone, so the update is reported as a deleted record.
    if (sqlite3_changes(m_db.handle()) == 0)
        return where("the record was deleted by another user of the table");
    m_db.touch();
    if (const FieldDef* ai = m_def.autoIncField())
        return m_db.noteAutoInc(m_name, row[static_cast<size_t>(m_def.fieldIndex(ai->name))].toInt());
    return {};
}

// Deleting a rowid that no longer exists is not reported as an error.
Status Table::writeDelete(std::int64_t rowid) {
    m_del.reset();
    m_del.bind(1, Value(rowid));
    const int rc = m_del.step();
    m_del.reset();
    m_db.waitEnded();
    if (rc != SQLITE_DONE)
        return m_db.engineError("table " + m_name);
    m_db.touch();
    return {};
}

// beforePost may refuse, and checkRow() then validates the buffer. In cache mode the change goes
// into m_pending; otherwise it is written at once.
Status Table::post() {
    if (m_state != State::Edit && m_state != State::Insert)
        return {};
    if (beforePost)
        if (auto st = beforePost(*this); !st)
            return fail(st.error());
    if (auto st = validate(m_buf); !st)
        return fail(st.error());
    const bool inserting = m_state == State::Insert;
    // Both flags are read before the write, which advances the serials they compare.
    const bool windowFresh = m_winSerial == m_db.changeSerial();
    // This cursor's own write keeps it up to date; a trigger that wrote the row again is read back.
    const bool upToDate = m_counter && m_db.tableSerial(*m_counter) == m_seen;
    // The table's row counter before the write. An advance of more than one during this post means
    // more was written than this cursor's own row, and the row is read back afterwards.
    const std::uint64_t rowsBefore = m_counter ? m_counter->rows : 0;
    std::int64_t rowid = m_rowid;
    if (m_cached) {
        if (inserting) {
            // Each pending insert takes m_nextTempId and leaves one less for the next. Negative
            // ids are what remove(), recordCount() and applyUpdates() treat as pending inserts.
            rowid = m_nextTempId--;
            m_pendingInserts.push_back(rowid);
        }
        m_pending[rowid] = m_buf;
    } else if (inserting) {
        if (auto st = writeInsert(m_buf, rowid); !st)
            return fail(st.error());
    } else {
        if (auto st = writeUpdate(rowid, m_buf, m_row); !st)
            return fail(st.error());
    }
    if (windowFresh && !m_cached)
        windowStore(inserting ? 0 : rowid, &m_buf);
    m_row = std::move(m_buf);
    m_buf.clear();
    m_state = State::Browse;
    m_loadedSerial = m_db.changeSerial();
    if (inserting) {
        if (m_keysValid) {
            // The new key goes right after the current record, or at the end when there is none.
            // Keys {7, 9, 4} with m_pos 1 become {7, 9, new, 4}; since 4 moved, the position map
            // is dropped.
            size_t at = m_rowid == 0 || m_keys.empty() ? m_keys.size() : std::min(m_pos + 1, m_keys.size());
            m_keys.insert(m_keys.begin() + static_cast<long>(at), rowid);
            // Appending keeps every other position; an insert in between shifts them.
            if (at + 1 == m_keys.size() && !m_posOf.empty())
                m_posOf.emplace(rowid, at);
            else {
                m_posOf.clear();
                m_scans = 0;
            }
            m_pos = at;
        }
        m_rowid = rowid;
        m_eof = m_bof = false;
    }
    bool reread = false;
    if (m_counter && !m_cached) {
        // m_seen advances only when no other writer came in between, so catchUp() still notices
        // their changes.
        if (upToDate)
            m_seen = m_db.tableSerial(*m_counter);
        if (m_counter->rows - rowsBefore > 1) {
            // A serial of 0 makes the window stale, so loadRow() reads the row from the database.
            m_winSerial = 0; // the read-ahead holds the row as this cursor wrote it
            reread = loadRow(rowid);
        }
    }
    if (!reread)
        calc();
    if (afterPost)
        afterPost(*this);
    return {};
}

// beforeCancel may refuse. m_row is untouched, so the record shows its stored values again; a
// cancelled insert leaves the cursor where it was before insert().
void Table::cancel() {
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (beforeCancel)
        if (auto st = beforeCancel(*this); !st)
            return;
    m_buf.clear();
    m_state = State::Browse;
}

// Removing during an insert only cancels it; an edit in progress is cancelled and the stored
// record deleted. In cache mode a pending insert is dropped outright and a stored row is marked
// deleted. The cursor then goes to the next record, else the previous one with eof set, else
// nothing.
Status Table::remove() {
    if (m_state == State::Insert) {
        cancel();
        return {};
    }
    if (m_state == State::Edit)
        cancel();
    syncMaster();
    if (m_rowid == 0)
        return where("no current record to delete");
    if (beforeDelete)
        if (auto st = beforeDelete(*this); !st)
            return st;
    const std::int64_t id = m_rowid;
    if (m_cached) {
        if (id < 0) {
            m_pending.erase(id);
            m_pendingInserts.erase(std::remove(m_pendingInserts.begin(), m_pendingInserts.end(), id),
                                   m_pendingInserts.end());
        } else {
            m_pending[id] = std::nullopt;
        }
    } else {
        const bool windowFresh = m_winSerial == m_db.changeSerial();
        const bool upToDate = m_counter && m_db.tableSerial(*m_counter) == m_seen;
        if (auto st = writeDelete(id); !st)
            return st;
        if (windowFresh)
            windowStore(id, nullptr);
        if (upToDate)
            m_seen = m_db.tableSerial(*m_counter);
    }
    ensureKeys();
    // The deleted key is taken out at its position, and the map is dropped since every later
    // position shifts down by one.
    if (m_pos < m_keys.size() && m_keys[m_pos] == id) {
        m_keys.erase(m_keys.begin() + static_cast<long>(m_pos));
        m_posOf.clear();
    }
    if (settle(m_pos, 1)) {
        m_eof = false;
    } else if (m_pos > 0 && settle(m_pos - 1, -1)) {
        m_eof = true;
    } else {
        clearRow();
        m_eof = m_bof = true;
    }
    if (afterDelete)
        afterDelete(*this);
    return {};
}

// Values are copied before insert() runs, since insert() may post the edit in progress. Copying
// skips AutoInc fields, so the new record gets its own number at post.
Status Table::duplicateRecord() {
    syncMaster();
    if (m_rowid == 0)
        return where("no current record to duplicate");
    std::vector<Value> copy = m_state == State::Browse ? m_row : m_buf;
    if (auto st = insert(); !st)
        return st;
    for (size_t i = 0; i < copy.size(); ++i)
        if (m_def.fields[i].type != FieldType::AutoInc)
            m_buf[i] = copy[i];
    return {};
}

// ---- cached updates ----

void Table::setCachedUpdates(bool on) {
    // Turning cached updates off discards every pending change.
    if (m_cached == on)
        return;
    if (!on)
        cancelUpdates();
    m_cached = on;
}

// Writes every pending change in one transaction: updates and deletes of stored rows in rowid
// order, then inserts in the order they were made. On an error it returns with the pending changes
// kept. After commit the current record's temporary id is replaced by its real rowid, and the view
// is refreshed.
Status Table::applyUpdates() {
    if (m_state == State::Edit || m_state == State::Insert)
        if (auto st = post(); !st)
            return st;
    if (m_pending.empty())
        return {};
    Transaction tx(m_db);
    if (!tx.status().ok())
        return tx.status();
    std::map<std::int64_t, std::int64_t> newIds;
    for (auto& [id, row] : m_pending) {
        if (id < 0)
            continue;
        if (!row) {
            if (auto st = writeDelete(id); !st)
                return st;
        } else {
            // Each update compares against the row as stored now, so only fields that differ are
            // written; if the row cannot be read, before stays empty and all fields are written.
            Statement old(m_db.handle(), "SELECT " + m_columns + " FROM " + quoteIdent(m_name) + " WHERE rowid = ?1");
            old.bind(1, Value(id));
            std::vector<Value> before;
            if (old.next())
                for (int i = 0; i < old.columnCount(); ++i)
                    before.push_back(old.column(i));
            if (auto st = writeUpdate(id, *row, before); !st)
                return st;
        }
    }
    for (auto id : m_pendingInserts) {
        // Each pending insert id has an entry in m_pending, because remove() erases a pending
        // insert from both lists together.
        std::vector<Value> row = *m_pending[id];
        std::int64_t rowid = 0;
        if (auto st = writeInsert(row, rowid); !st)
            return st;
        newIds[id] = rowid;
    }
    if (auto st = tx.commit(); !st)
        return st;
    const std::int64_t here = m_rowid < 0 && newIds.count(m_rowid) ? newIds[m_rowid] : m_rowid;
    m_pending.clear();
    m_pendingInserts.clear();
    m_rowid = here;
    refresh();
    return {};
}

// A negative current rowid belonged to a pending insert that no longer exists, so it is cleared
// and refresh() goes to the first record.
void Table::cancelUpdates() {
    cancel();
    m_pending.clear();
    m_pendingInserts.clear();
    if (isOpen()) {
        if (m_rowid < 0)
            m_rowid = 0;
        refresh();
    }
}

} // namespace wavelo::store
