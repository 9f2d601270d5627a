/*
 * Owns one prepared SQLite statement and finalizes it on destruction or move-assignment; the type
 * is move-only. Preparation never throws: the constructor records the result code and message,
 * ok() tells whether a statement exists, and tailEmpty() tells whether more SQL followed the first
 * statement. Values go in through bind or bindAll. There are three ways to execute: step() returns
 * the raw code, next() reads rows and throws EngineFailure on any failure, and run() steps to the
 * end and returns a Status. engineFailure turns SQLite result codes into messages a user can act
 * on, with the database file as the place.
 */
#include "store/engine/Statement.h"

#include "store/engine/Database.h"

#include <cctype>
#include <sqlite3.h>

namespace wavelo::store {

// The place is the main database file plus context, with context left out when it equals the file
// name. The switch uses rc & 0xff, the primary code, so extended codes such as
// SQLITE_BUSY_SNAPSHOT get the BUSY text. SQLite's own message is kept in parentheses.
Error engineFailure(sqlite3* db, int rc, const std::string& context) {
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    std::string where = file && *file ? file : "";
    if (!context.empty() && context != where)
        where += (where.empty() ? "" : ", ") + context;
    std::string message = db ? sqlite3_errmsg(db) : "database not open";
    switch (rc & 0xff) {
    case SQLITE_READONLY: message = "the data directory is read-only: nothing can be changed (" + message + ")"; break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        message = "another program kept the database locked for longer than the " + std::to_string(kLockWaitSeconds) +
                  " s this one waits; try again when it has finished (" + message + ")";
        break;
    case SQLITE_FULL: message = "the disk is full (" + message + ")"; break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: message = "the database file is damaged (" + message + ")"; break;
    default: break;
    }
    return makeError(message, where);
}

Statement::Statement(sqlite3* db, const std::string& sql) : m_db(db) {
    const char* tail = nullptr;
    // The length passed includes the terminating nul, which SQLite accepts for nul-terminated
    // input; tail receives where the first statement ends.
    m_rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()) + 1, &m_stmt, &tail);
    if (m_rc != SQLITE_OK) {
        m_error = sqlite3_errmsg(db);
        // On failure m_stmt is left null, which is what ok() and the executing methods test for.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return;
    }
    // SQL that holds only blanks or comments prepares with SQLITE_OK but no statement, so it is
    // recorded as a misuse with its own message.
    if (!m_stmt) {
        m_error = "empty statement";
        m_rc = SQLITE_MISUSE;
        return;
    }
    // Anything after the first statement other than blanks, semicolons and comments counts.
    if (tail && *tail) {
        sqlite3_stmt* next = nullptr;
        const char* rest = tail;
        while (rest && *rest) {
            const char* t2 = nullptr;
            // Each piece of the remainder is prepared in turn. A piece that fails to prepare or
            // yields a real statement marks the tail as not empty, while blanks, semicolons and
            // comments yield no statement and only move t2 forward.
            if (sqlite3_prepare_v2(db, rest, -1, &next, &t2) != SQLITE_OK || next) {
                m_tailEmpty = false;
                sqlite3_finalize(next);
                break;
            }
            // If prepare made no progress, the loop stops instead of spinning on the same text.
            if (t2 == rest)
                break;
            rest = t2;
        }
    }
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

// The source's handle is nulled so its destructor does not finalize the statement that now belongs
// to this object.
Statement::Statement(Statement&& o) noexcept
    : m_db(o.m_db), m_stmt(o.m_stmt), m_rc(o.m_rc), m_tailEmpty(o.m_tailEmpty), m_error(std::move(o.m_error)) {
    o.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept {
    if (this != &o) {
        // The statement already owned is finalized before the other's is taken, so nothing leaks
        // on assignment.
        sqlite3_finalize(m_stmt);
        m_db = o.m_db;
        m_stmt = o.m_stmt;
        m_rc = o.m_rc;
        m_tailEmpty = o.m_tailEmpty;
        m_error = std::move(o.m_error);
        o.m_stmt = nullptr;
    }
    return *this;
}

// An unprepared statement counts as not read-only.
bool Statement::readOnly() const { return m_stmt && sqlite3_stmt_readonly(m_stmt) != 0; }

// A Value is bound as null, 64-bit integer, or text; any Value that is neither null nor int must
// have textPtr() non-null. SQLITE_TRANSIENT makes SQLite copy the text, so the Value may go away
// after binding.
void Statement::bind(int index, const Value& v) {
    if (v.isNull())
        sqlite3_bind_null(m_stmt, index);
    else if (v.isInt())
        sqlite3_bind_int64(m_stmt, index, v.toInt());
    else {
        const std::string* s = v.textPtr();
        sqlite3_bind_text(m_stmt, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    }
}

// The number of parameters must match exactly. Unnamed entries take positions in sequence, and the
// counter advances past named ones too: for {a, ":x", b}, a goes to 1, ":x" to whatever index
// SQLite gives that name, and b to 3. A name must be written as it appears in the SQL, prefix
// included.
Status Statement::bindAll(const std::vector<Param>& params) {
    const int count = sqlite3_bind_parameter_count(m_stmt);
    if (count != static_cast<int>(params.size()))
        return makeError("the statement takes " + std::to_string(count) + " parameters, " +
                             std::to_string(params.size()) + " given",
                         "query");
    int next = 1;
    for (const auto& p : params) {
        int index = next++;
        if (!p.name.empty()) {
            index = sqlite3_bind_parameter_index(m_stmt, p.name.c_str());
            if (index == 0)
                return makeError("no parameter " + p.name, "query");
        }
        bind(index, p.value);
    }
    return {};
}

// Without a prepared statement this returns SQLITE_MISUSE instead of calling SQLite with null.
int Statement::step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE; }

bool Statement::next() {
    if (!m_stmt)
        throw EngineFailure(makeError(m_error.empty() ? "statement not prepared" : m_error,
                                      m_db ? sqlite3_db_filename(m_db, "main") : ""));
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error is built before the reset, which could alter the connection's message; the reset
    // leaves the statement ready to be bound and stepped again.
    Error e = engineFailure(m_db, rc);
    sqlite3_reset(m_stmt);
    throw EngineFailure(std::move(e));
}

Status Statement::run(const std::string& context) {
    if (!m_stmt)
        return makeError(m_error.empty() ? "statement not prepared" : m_error, context);
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE)
        return {};
    Error e = engineFailure(m_db, rc, context);
    sqlite3_reset(m_stmt);
    return e;
}

// Besides rewinding, this clears every binding to null, so each use after reset() must bind all
// parameters again.
void Statement::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

std::string Statement::columnName(int i) const {
    const char* n = sqlite3_column_name(m_stmt, i);
    return n ? n : "";
}

// Only null and integer keep their type; floats and blobs come back as text through columnText.
Value Statement::column(int i) const {
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: return Value(static_cast<std::int64_t>(sqlite3_column_int64(m_stmt, i)));
    default: return Value(columnText(i));
    }
}

std::int64_t Statement::columnInt(int i) const { return sqlite3_column_int64(m_stmt, i); }

// The byte count is read after sqlite3_column_text has converted the value, so it gives the text's
// length and embedded nul bytes are kept.
std::string Statement::columnText(int i) const {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(m_stmt, i))) : std::string();
}

// The view points into SQLite's buffer, which the next step, reset or finalize invalidates.
std::string_view Statement::columnView(int i) const {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return t ? std::string_view(t, static_cast<size_t>(sqlite3_column_bytes(m_stmt, i))) : std::string_view();
}

bool Statement::columnIsNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }

} // namespace wavelo::store
