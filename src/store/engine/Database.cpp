#include "store/engine/Database.h"

#include "store/engine/Statement.h"

#include <QChar>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <sqlite3.h>

namespace wavelo::store {

namespace {

// Meta table with one row per table: its definition text and the next auto-increment value.
constexpr const char* kMeta = "_wavelo_tables";
// 'WVLO': marks a file as ours, so a foreign SQLite file is not taken for an empty meet.
constexpr int kApplicationId = 0x57564C4F;

// Case-insensitive order that folds non-ASCII letters too (ä = Ä): the order of Qt's
// case-insensitive string comparison, which indexes built by earlier versions were sorted by. That
// compares the UTF-16 units one by one, each case-folded (the low half of a surrogate pair as the
// folded whole character); here the text is decoded and folded as it is read, so a comparison
// allocates nothing (the swimmer name indexes compare on every insert and look-up).
class FoldedUnits {
public:
    // Reads `n` bytes from `p`; the text need not end in a NUL.
    FoldedUnits(const void* p, int n) : m_p(static_cast<const unsigned char*>(p)), m_end(m_p + n) {}
    bool invalid() const { return m_invalid; }
    // The next folded unit; false at the end or at a byte sequence that is not UTF-8.
    bool next(char32_t& unit) {
        // The second unit of a character above U+FFFF, set below after its high surrogate was
        // returned.
        if (m_pending) {
            unit = m_pending;
            m_pending = 0;
            return true;
        }
        if (m_p == m_end)
            return false;
        const unsigned char c = *m_p;
        if (c < 0x80) {
            ++m_p;
            // ASCII folds only A–Z, by adding 32: 'M' (0x4D) becomes 'm' (0x6D).
            unit = c >= 'A' && c <= 'Z' ? c + 32 : c;
            return true;
        }
        // The lead byte gives the number of continuation bytes, its payload bits, and the smallest
        // code point that length may encode. A stray continuation byte or a longer lead fails.
        int extra = 0;
        char32_t cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return fail();
        }
        // `m_end - m_p` counts the lead byte too, so a value of `extra` or less means the sequence
        // is cut off.
        if (m_end - m_p <= extra)
            return fail();
        for (int i = 1; i <= extra; ++i) {
            if ((m_p[i] & 0xC0) != 0x80)
                return fail();
            // Example: C3 A4 starts with cp = 0x03, then (0x03 << 6) | 0x24 = 0xE4, which is ä.
            cp = (cp << 6) | (m_p[i] & 0x3F);
        }
        // Rejects overlong forms (C0 80 for 0), values beyond Unicode, and surrogate code points
        // written directly.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return fail();
        m_p += extra + 1;
        if (cp > 0xFFFF) {
            // Example: U+1F600 gives 0xD83D now; the folded whole code point follows on the next
            // call.
            unit = QChar::highSurrogate(cp);
            m_pending = QChar::toCaseFolded(cp);
        } else {
            unit = QChar::toCaseFolded(cp);
        }
        return true;
    }

private:
    bool fail() {
        m_invalid = true;
        return false;
    }
    const unsigned char* m_p;
    const unsigned char* m_end;
    char32_t m_pending = 0;
    bool m_invalid = false;
};

int compareNoCase(void*, int n1, const void* p1, int n2, const void* p2) {
    // Compares the two texts unit by unit. A text that is a prefix of the other sorts first: "ab"
    // against "abc" gives -1.
    FoldedUnits a(p1, n1), b(p2, n2);
    for (;;) {
        char32_t ua = 0, ub = 0;
        const bool moreA = a.next(ua), moreB = b.next(ub);
        // Once either side meets bytes that are not UTF-8, the loop is left and the whole texts
        // are compared below.
        if (a.invalid() || b.invalid())
            break;
        if (!moreA || !moreB)
            return moreA ? 1 : moreB ? -1 : 0;
        // Example: "Abc" against "aBD" folds to equal a and b, then c < d gives -1.
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    // Not UTF-8: Qt's reading of it (with replacement characters) decides, as it always did.
    const int c = QString::compare(QString::fromUtf8(static_cast<const char*>(p1), n1),
                                   QString::fromUtf8(static_cast<const char*>(p2), n2), Qt::CaseInsensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Integer field types are stored as INTEGER; every other type, memo included, as TEXT.
std::string sqlType(FieldType t) { return isIntegerType(t) ? "INTEGER" : "TEXT"; }

std::string jsonQuote(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Runs `f`, turning an engine failure under it into the error of its result.
template <typename F> auto guarded(F&& f) -> decltype(f()) {
    // Lets helpers that throw EngineFailure be called inside methods returning Outcome or Status.
    // The caught error becomes the result.
    try {
        return f();
    } catch (const EngineFailure& e) {
        return e.error();
    }
}

// Renames a damaged file (with its WAL files) to "<file>.damaged-<timestamp>"; empty when it could
// not be moved.
std::string keepAside(const QString& path) {
    QString base = path + kDamagedMark + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString name = base;
    // Two files kept aside in the same second get "-1", "-2" appended instead of colliding.
    for (int i = 1; QFileInfo::exists(name); ++i)
        name = base + "-" + QString::number(i);
    // Only a failed move of the main file counts. The WAL and shared-memory files follow it under
    // the new name when present, and their renames are not checked.
    if (!QFile::rename(path, name))
        return {};
    for (const char* suffix : {"-wal", "-shm"})
        if (QFileInfo::exists(path + suffix))
            QFile::rename(path + suffix, name + suffix);
    return name.toStdString();
}

} // namespace

// Wraps a name in double quotes and doubles any inner quote: my"t becomes "my""t".
std::string quoteIdent(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// The primary index is named "<table>$PK" and the others "<table>_<name>". For example, index
// Namen of schwimmer becomes schwimmer_Namen. createPhysical and structureMatches both rely on
// these names.
std::string indexSqlName(const std::string& table, const IndexDef& ix) {
    return ix.isPrimary() ? table + "$PK" : table + "_" + ix.name;
}

bool isStringType(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

Error Database::engineError(const std::string& where) const {
    // Before a connection exists there is no engine code, so the message names the given place or
    // the file path.
    if (!m_db)
        return makeError("database not open", where.empty() ? m_path : where);
    return engineFailure(m_db, sqlite3_extended_errcode(m_db), where);
}

Outcome<std::unique_ptr<Database>> Database::open(const std::string& dir, const std::string& fileName, Mode mode) {
    const QString qdir = QString::fromStdString(dir);
    // The directory must exist. A read-only open also needs the file.
    if (!QFileInfo(qdir).isDir())
        return makeError("directory does not exist", dir);
    const std::string path = QDir(qdir).filePath(QString::fromStdString(fileName)).toStdString();
    const QString qpath = QString::fromStdString(path);
    const QFileInfo file(qpath);
    if (mode == Mode::ReadOnly && !file.exists())
        return makeError("no database file", path);
    // A directory nobody may write to (a backup disc, a read-only share) is read as it is.
    const bool dirReadOnly = !QFileInfo(qdir).isWritable();
    // An unwritable directory is accepted for a read-write request only when the file exists. The
    // file is then opened read-only below.
    if (mode == Mode::ReadWrite && dirReadOnly && !file.exists())
        return makeError("the directory is read-only: no database can be created in it", dir);
    // SQLite takes an empty file for an empty database; ours never is one, so the data is gone.
    const QFileInfo wal(qpath + "-wal");
    // A zero-length file with no non-empty WAL beside it is refused. When writable it is moved
    // aside, so a later open finds no file and starts a new database.
    if (file.exists() && file.size() == 0 && !(wal.exists() && wal.size() > 0)) {
        if (mode == Mode::ReadOnly || dirReadOnly)
            return makeError("the database file is empty (0 bytes): its data is lost", path);
        const std::string aside = keepAside(qpath);
        if (aside.empty())
            return makeError("the database file is empty (0 bytes): its data is lost; could not move it aside", path);
        return makeError("the database file is empty (0 bytes): its data is lost; kept as " + aside, path);
    }

    std::unique_ptr<Database> db(new Database);
    db->m_dir = dir;
    db->m_path = path;
    // The connection is also read-only when the file itself cannot be written.
    db->m_readOnly = mode == Mode::ReadOnly || dirReadOnly || (file.exists() && !file.isWritable());
    int flags = db->m_readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    std::string name = path;
    if (dirReadOnly) {
        // Without a writable directory SQLite cannot make the shared-memory file of WAL mode. A file
        // that nobody can change needs none; a WAL file left beside it still holds committed rows,
        // so then the file is only opened read-only and SQLite is left to manage.
        flags |= SQLITE_OPEN_URI;
        name = QUrl::fromLocalFile(qpath).toString(QUrl::FullyEncoded).toStdString() +
               (wal.exists() && wal.size() > 0 ? "?mode=ro" : "?immutable=1");
    }
    int rc = sqlite3_open_v2(name.c_str(), &db->m_db, flags, nullptr);
    if (rc != SQLITE_OK)
        return db->engineError(path);
    // Both hooks receive this Database object. It lives on the heap, so its address stays the same
    // when the unique_ptr is returned.
    sqlite3_busy_handler(db->m_db, &Database::waitForLock, db.get());
    sqlite3_update_hook(db->m_db, &Database::onRowChange, db.get());
    // Each cursor move is its own read transaction: a larger page cache and memory-mapped reads
    // keep that from going back to the file for every row. Savepoints (one per event of a ranking
    // or an import's club) keep their page copies in memory rather than in a temporary file.
    sqlite3_exec(db->m_db, "PRAGMA cache_size=-32000; PRAGMA mmap_size=268435456; PRAGMA temp_store=MEMORY", nullptr,
                 nullptr, nullptr);
    // Registered on every connection because the case-insensitive indexes are declared with
    // WNOCASE. Statements using them fail on a connection without it.
    sqlite3_create_collation(db->m_db, "WNOCASE", SQLITE_UTF8, nullptr, compareNoCase);

    // Read the header and catalogue: a file that is not a database, or a damaged one, fails here.
    std::int64_t objects = 0, appId = 0;
    bool hasMeta = false;
    std::string problem;
    {
        // The first real read of the file. A file that is not a database, or a damaged one, fails
        // here with NOTADB or CORRUPT.
        Statement probe(db->m_db, "SELECT count(*), sum(name = '_wavelo_tables') FROM sqlite_master");
        rc = probe.ok() ? probe.step() : probe.rc();
        if (rc == SQLITE_ROW) {
            objects = probe.columnInt(0);
            hasMeta = probe.columnInt(1) > 0;
            Statement app(db->m_db, "PRAGMA application_id");
            rc = app.ok() ? app.step() : app.rc();
            if (rc == SQLITE_ROW)
                appId = app.columnInt(0);
            else
                problem = sqlite3_errmsg(db->m_db);
        } else {
            problem = sqlite3_errmsg(db->m_db);
        }
    }
    // Extended codes are masked to their primary code: SQLITE_CORRUPT_INDEX counts as
    // SQLITE_CORRUPT.
    const bool damaged = (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT;
    // Accepted are our application id, or id 0 with either an empty catalogue (a new file) or the
    // meta table. A foreign file with tables, no meta table and id 0 is refused.
    if (!damaged && problem.empty() && appId != kApplicationId && !(appId == 0 && (objects == 0 || hasMeta)))
        problem = "not a Wavelo database";
    if (!problem.empty() || damaged) {
        sqlite3_close_v2(db->m_db);
        db->m_db = nullptr;
        // A locked or unreadable file is returned as an error untouched. A damaged or foreign one
        // is moved aside, unless the connection is read-only.
        if (!damaged && problem != "not a Wavelo database")
            return makeError(problem, path); // locked, unreadable: leave the file alone
        if (db->m_readOnly)
            return makeError("damaged or not a Wavelo database (" + problem + ")", path);
        const std::string aside = keepAside(qpath);
        if (aside.empty())
            return makeError("damaged or not a Wavelo database (" + problem + "); could not move it aside", path);
        return makeError("damaged or not a Wavelo database (" + problem + "); kept as " + aside, path);
    }
    if (!db->m_readOnly) {
        // Only writable connections switch to WAL. Returning an error here drops `db`, whose
        // destructor closes the connection.
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
            if (sqlite3_exec(db->m_db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK)
                return db->engineError(path);
        }
        // The id is written once, on files that still have none; its result is not checked.
        if (appId == 0) {
            const std::string set = "PRAGMA application_id=" + std::to_string(kApplicationId);
            sqlite3_exec(db->m_db, set.c_str(), nullptr, nullptr, nullptr);
        }
        if (auto st = db->ensureMeta(); !st)
            return st.error();
    }
    // A new connection starts past every serial handed out so far: whoever remembered a serial of
    // an earlier connection to this or another file sees every table as changed.
    db->noteUnseenChange();
    // The change watch's mark is taken now: whatever another program commits from here on is seen.
    db->noticeOtherWriters();
    return db;
}

// SQLite passes the number of earlier calls for the same lock. Call 0 starts the clock and posts
// the notice. It polls every 5 ms for the first ten calls, then every 50 ms. Returning 0 after
// kLockWaitSeconds makes the waiting statement fail as busy.
int Database::waitForLock(void* self, int count) {
    auto* db = static_cast<Database*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) {
        db->m_waitSince = now;
        db->m_waiting = true;
        db->notice("Waiting for " + db->m_path + ": another program is writing to it (up to " +
                   std::to_string(kLockWaitSeconds) + " s)...");
    }
    if (now - db->m_waitSince >= std::chrono::seconds(kLockWaitSeconds)) {
        db->waitEnded();
        return 0;
    }
    sqlite3_sleep(count < 10 ? 5 : 50);
    return 1;
}

// The text goes to the connection's callback and to the program-wide one, each only when set. An
// empty text clears the waiting message.
void Database::notice(const std::string& text) const {
    if (onStatusText)
        onStatusText(text);
    if (s_lockNotice)
        s_lockNotice(text);
}

std::function<void(const std::string&)> Database::s_lockNotice;

void Database::setLockNotice(std::function<void(const std::string&)> fn) { s_lockNotice = std::move(fn); }

// A prepared statement with a flag marking it as leased, so one SQL text is stepped by only one
// caller at a time.
struct Database::CachedStatement {
    Statement st;
    bool busy = false;
};

// Beyond this many texts the cache starts again; engine SQL is a small, fixed set, so reaching it
// means texts built with values, which are not worth keeping.
static constexpr std::size_t kMaxCachedStatements = 512;

// The source is left with null pointers, so its destructor resets and frees nothing.
Database::Prepared::Prepared(Prepared&& o) noexcept : m_st(o.m_st), m_busy(o.m_busy), m_own(std::move(o.m_own)) {
    o.m_st = nullptr;
    o.m_busy = nullptr;
}

// A lease on a cached statement resets it and frees the slot. A statement held in `m_own` is just
// released.
Database::Prepared::~Prepared() {
    if (m_busy) {
        m_st->reset();
        *m_busy = false;
    }
}

// A cached, free statement is leased. A new text is prepared and cached when there is room. A
// cached but leased text, as in a query run while the same query is still being read, gets its own
// uncached statement.
Database::Prepared Database::prepared(const std::string& sql) const {
    Prepared out;
    auto it = m_statements.find(sql);
    if (it != m_statements.end() && !it->second->busy) {
        out.m_st = &it->second->st;
        out.m_busy = &it->second->busy;
        it->second->busy = true;
        return out;
    }
    if (it == m_statements.end()) {
        auto entry = std::make_shared<CachedStatement>();
        entry->st = Statement(m_db, sql);
        if (entry->st.ok()) {
            bool anyBusy = false;
            // The cache is emptied only when no entry is leased, because leases hold plain
            // pointers into the entries.
            if (m_statements.size() >= kMaxCachedStatements) {
                for (const auto& [text, e] : m_statements)
                    anyBusy = anyBusy || e->busy;
                if (!anyBusy)
                    m_statements.clear();
            }
            if (m_statements.size() < kMaxCachedStatements) {
                auto& slot = m_statements[sql];
                slot = std::move(entry);
                out.m_st = &slot->st;
                out.m_busy = &slot->busy;
                slot->busy = true;
                return out;
            }
        }
        // The aliasing shared_ptr keeps the whole entry alive while pointing at its statement. A
        // statement that failed to prepare also goes this way, so the caller sees its error.
        out.m_own = std::shared_ptr<Statement>(entry, &entry->st);
        out.m_st = out.m_own.get();
        return out;
    }
    out.m_own = std::make_shared<Statement>(m_db, sql);
    out.m_st = out.m_own.get();
    return out;
}

void Database::dropStatementCache() const { m_statements.clear(); }

// Open transaction levels are unwound before closing.
Database::~Database() {
    if (m_db) {
        while (m_depth > 0)
            rollback();
        // Cached statements are finalised first; sqlite3_close_v2 would otherwise defer the close
        // until they are.
        dropStatementCache();
        sqlite3_close_v2(m_db);
    }
}

// One row per table. The name is matched ignoring case, and the counter starts at 1.
Status Database::ensureMeta() {
    return exec(std::string("CREATE TABLE IF NOT EXISTS ") + kMeta +
                "(name TEXT PRIMARY KEY COLLATE NOCASE, definition TEXT NOT NULL, autoinc INTEGER NOT NULL DEFAULT 1)");
}

Outcome<QueryResult> Database::select(const std::string& sql, const std::vector<Param>& params) const {
    auto lease = prepared(sql);
    Statement& st = *lease;
    if (!st.ok()) {
        // A mistake in the text is the caller's; a schema that cannot be read is the file's.
        const int code = st.rc() & 0xff;
        // Codes other than ERROR and MISUSE (CORRUPT, NOMEM, IOERR and the like) are thrown as
        // EngineFailure. Guarded callers turn them back into errors.
        if (code != SQLITE_ERROR && code != SQLITE_MISUSE)
            throw EngineFailure(engineFailure(m_db, st.rc(), "query"));
        return makeError(st.error(), "query");
    }
    if (!st.tailEmpty())
        return makeError("only one statement is allowed", "query");
    // Refuses any statement that could write: "DELETE FROM x" passed to select gives an error.
    if (!st.readOnly())
        return makeError("the statement would change the database", "query");
    if (auto b = st.bindAll(params); !b)
        return b.error();
    QueryResult out;
    for (int i = 0; i < st.columnCount(); ++i)
        out.columns.push_back(st.columnName(i));
    // A failed step throws: the many callers that read a failed query as "no rows" must not.
    while (st.next()) {
        std::vector<Value> row;
        row.reserve(static_cast<size_t>(st.columnCount()));
        for (int i = 0; i < st.columnCount(); ++i)
            row.push_back(st.column(i));
        out.rows.push_back(std::move(row));
    }
    return out;
}

Status Database::exec(const std::string& sql, const std::vector<Param>& params) {
    // Advanced for every call, even one that then fails.
    ++m_serial;
    // Only row statements are kept; structure statements run once and would hold on to tables.
    auto startsWith = [&](const char* word) {
        // Compares a prefix ignoring case without skipping leading spaces. A text starting with a
        // space or a comment counts as a structure statement.
        std::size_t i = 0;
        for (; word[i]; ++i)
            if (i >= sql.size() || std::toupper(static_cast<unsigned char>(sql[i])) != word[i])
                return false;
        return true;
    };
    const bool rowStatement = startsWith("INSERT") || startsWith("UPDATE") || startsWith("DELETE");
    auto lease = rowStatement ? prepared(sql) : Prepared();
    // A structure statement is prepared here and finalised when `own` goes out of scope.
    Statement own = rowStatement ? Statement() : Statement(m_db, sql);
    Statement& st = rowStatement ? *lease : own;
    if (!st.ok())
        return makeError(st.error(), m_path);
    if (auto b = st.bindAll(params); !b)
        return b;
    // m_rowsWritten counts update-hook calls, so its growth during run() is the number of rows
    // reported for this statement.
    const std::uint64_t reported = m_rowsWritten;
    Status done = st.run();
    waitEnded();
    // Structure statements report no rows, nor does a DELETE that empties a whole table at once.
    const auto deleted = static_cast<std::uint64_t>(sqlite3_changes(m_db));
    // Example: a DELETE that removes 50 rows at once may trigger no hook call, so 50 > 0 marks an
    // unseen change. Every structure statement marks one too.
    if (!rowStatement || (startsWith("DELETE") && deleted > m_rowsWritten - reported))
        noteUnseenChange();
    return done;
}

namespace {
// One counter shared by all databases, so serials from different connections never repeat.
std::uint64_t s_changeSequence = 0; // one program, one thread: shared by every database
}

// Keyed by the lower-cased table name. unique_ptr keeps each counter's address fixed as the map
// grows.
const Database::ChangeCounter& Database::changeCounter(const std::string& table) const {
    std::string key = table;
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto& slot = m_counters[key];
    if (!slot)
        slot = std::make_unique<ChangeCounter>();
    return *slot;
}

void Database::noteUnseenChange() {
    // Takes a fresh number from the shared sequence, marking a change no per-table counter
    // recorded.
    m_unseen = ++s_changeSequence;
    ++m_serial;
}

bool Database::noticeOtherWriters() {
    // Inside a transaction the file cannot change under us; the next look sees what came.
    if (!m_db || m_depth > 0)
        return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &st, nullptr) != SQLITE_OK)
        return false;
    std::int64_t version = -1;
    if (sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    const bool changed = m_otherWrites >= 0 && version >= 0 && version != m_otherWrites;
    m_otherWrites = version;
    if (changed)
        noteUnseenChange();
    return changed;
}

// Holding the last counter and table name avoids a map look-up for each row of a run of writes to
// one table. Each row gives the counter the next shared sequence number.
void Database::onRowChange(void* self, int, const char*, const char* table, long long) {
    auto* db = static_cast<Database*>(self);
    if (!db->m_lastCounter || db->m_lastTable != table) {
        db->m_lastCounter = const_cast<ChangeCounter*>(&db->changeCounter(table));
        db->m_lastTable = table;
    }
    db->m_lastCounter->serial = ++s_changeSequence;
    ++db->m_lastCounter->rows;
    ++db->m_rowsWritten;
    ++db->m_serial;
}

Status Database::begin() {
    // The outer level uses BEGIN IMMEDIATE, which takes the write lock at once, so any busy wait
    // happens here instead of at a later write. Inner levels are savepoints named by depth: at
    // depth 1 "SAVEPOINT sp1".
    const std::string sql = m_depth == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT sp" + std::to_string(m_depth);
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    waitEnded();
    if (rc != SQLITE_OK)
        return engineError("begin transaction");
    ++m_depth;
    return {};
}

void Database::waitEnded() {
    if (m_waiting) {
        m_waiting = false;
        notice("");
    }
}

Status Database::commit() {
    if (m_depth == 0)
        return makeError("no transaction to commit");
    // At depth 2, "RELEASE sp1" ends the savepoint that begin made at depth 1. If the commit
    // fails, this level is rolled back before the error is returned.
    const std::string sql = m_depth == 1 ? "COMMIT" : "RELEASE sp" + std::to_string(m_depth - 1);
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        Error e = engineError("commit");
        rollback();
        return e;
    }
    --m_depth;
    return {};
}

Status Database::rollback() {
    if (m_depth == 0)
        return makeError("no transaction to roll back");
    noteUnseenChange(); // the rows it puts back are not reported
    // At depth 3 the text is "ROLLBACK TO sp2; RELEASE sp2", which undoes and removes that
    // savepoint. The depth drops even when the statement fails.
    std::string sql =
        m_depth == 1 ? "ROLLBACK"
                     : "ROLLBACK TO sp" + std::to_string(m_depth - 1) + "; RELEASE sp" + std::to_string(m_depth - 1);
    int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    --m_depth;
    // A failed outer ROLLBACK after SQLite already ended the transaction is harmless.
    if (rc != SQLITE_OK && sqlite3_get_autocommit(m_db) == 0)
        return engineError("rollback");
    return {};
}

bool Database::tableExists(const std::string& table) const {
    // The name is matched ignoring case.
    Statement st(m_db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name = ?1 COLLATE NOCASE");
    st.bind(1, Value(table));
    return st.next();
}

std::vector<std::string> Database::tableNames() const {
    std::vector<std::string> out;
    // Internal sqlite_ tables and the meta table are left out. The underscore is escaped because
    // it is a LIKE wildcard.
    Statement st(m_db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                       "AND name <> '_wavelo_tables' ORDER BY name COLLATE NOCASE");
    while (st.next())
        out.push_back(st.columnText(0));
    return out;
}

Outcome<std::int64_t> Database::recordCount(const std::string& table) const {
    return guarded([&]() -> Outcome<std::int64_t> {
        Statement st(m_db, "SELECT count(*) FROM " + quoteIdent(table));
        if (!st.ok())
            return makeError(st.error(), table);
        if (st.step() != SQLITE_ROW)
            return engineError("table " + table);
        return st.columnInt(0);
    });
}

Outcome<TableDef> Database::readDefinition(const std::string& table) const {
    return guarded([&]() -> Outcome<TableDef> {
        if (!tableExists(table))
            return makeError("table does not exist", table);
        // A stored definition is used when present.
        Statement meta(m_db, std::string("SELECT definition FROM ") + kMeta + " WHERE name = ?1");
        if (meta.ok()) {
            meta.bind(1, Value(table));
            if (meta.next())
                return TableDef::parse(meta.columnText(0));
        }
        // A table we did not create: describe its columns so a rebuild can copy them by name.
        TableDef def;
        Statement info(m_db, "PRAGMA table_info(" + quoteIdent(table) + ")");
        while (info.next()) {
            FieldDef f;
            f.name = info.columnText(1);
            std::string type = info.columnText(2);
            std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
            // A declared type containing INT becomes Integer ("BIGINT"); any other, such as
            // "VARCHAR(20)", becomes Memo of size 240.
            f.type = type.find("INT") != std::string::npos ? FieldType::Integer : FieldType::Memo;
            f.size = f.type == FieldType::Memo ? 240 : 0;
            f.required = info.columnInt(3) != 0;
            def.fields.push_back(f);
        }
        return def;
    });
}

// `sqlName` is the physical table and `indexPrefix` names its indexes. restructure builds a
// temporary table carrying the final table's index names.
Status Database::createPhysical(const std::string& sqlName, const std::string& indexPrefix, const TableDef& def) {
    std::string sql = "CREATE TABLE " + quoteIdent(sqlName) + " (";
    for (size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        sql += (i ? ", " : "") + quoteIdent(f.name) + " " + sqlType(f.type) + (f.required ? " NOT NULL" : "");
    }
    sql += ")";
    if (auto st = exec(sql); !st)
        return st;
    const IndexDef* pk = def.primary();
    for (const IndexDef& ix : def.indexes) {
        std::string cols;
        std::vector<std::string> used;
        for (const auto& fn : ix.fields) {
            const FieldDef* f = def.field(fn);
            cols += (cols.empty() ? "" : ", ") + quoteIdent(f ? f->name : fn);
            // WNOCASE is applied only to string fields of case-insensitive indexes.
            if (f && isStringType(f->type) && ix.caseInsensitive)
                cols += " COLLATE WNOCASE";
            if (ix.descending)
                cols += " DESC";
            used.push_back(fn);
        }
        // Equal keys of a non-unique index follow the primary key: the index carries it as a tail.
        if (!ix.unique && pk) {
            // Example: index Namen on (Name, Vorname) with primary key ID becomes (Name, Vorname,
            // ID). Fields already in the index are not repeated.
            for (const auto& fn : pk->fields) {
                if (std::none_of(used.begin(), used.end(), [&](const std::string& u) { return equalsNoCase(u, fn); }))
                    cols += ", " + quoteIdent(fn);
            }
        }
        sql = std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX " +
              quoteIdent(indexSqlName(indexPrefix, ix)) + " ON " + quoteIdent(sqlName) + " (" + cols + ")";
        if (auto st = exec(sql); !st)
            return st;
    }
    return {};
}

Status Database::storeDefinition(const std::string& table, const TableDef& def, std::int64_t autoInc) {
    // INSERT OR REPLACE lets storing again overwrite the table's existing meta row.
    return exec(std::string("INSERT OR REPLACE INTO ") + kMeta + "(name, definition, autoinc) VALUES (?1, ?2, ?3)",
                {{"", Value(table)}, {"", Value(def.toText())}, {"", Value(autoInc)}});
}

Status Database::createTable(const std::string& table, const TableDef& def) {
    // The definition is validated first. The table, its indexes and its meta row are then made in
    // one transaction, and an early return rolls it all back through the Transaction destructor.
    if (auto v = def.validate(); !v)
        return makeError(v.error().message, table);
    Transaction tx(*this);
    if (!tx.status().ok())
        return tx.status();
    if (auto st = createPhysical(table, table, def); !st)
        return st;
    if (auto st = storeDefinition(table, def, 1); !st)
        return st;
    return tx.commit();
}

Status Database::deleteTable(const std::string& table) {
    // The table and its meta row go together.
    Transaction tx(*this);
    if (auto st = exec("DROP TABLE IF EXISTS " + quoteIdent(table)); !st)
        return st;
    if (auto st = exec(std::string("DELETE FROM ") + kMeta + " WHERE name = ?1", {{"", Value(table)}}); !st)
        return st;
    return tx.commit();
}

Status Database::renameTable(const std::string& from, const std::string& to) {
    return guarded([&]() -> Status {
        auto def = readDefinition(from);
        if (!def)
            return def.error();
        // Index names carry their table's name, so the table is rebuilt under the new name.
        Transaction tx(*this);
        if (!tx.status().ok())
            return tx.status();
        // The counter carries over to the new name and stays 1 when `from` has no meta row.
        std::int64_t counter = 1;
        {
            Statement st(m_db, std::string("SELECT autoinc FROM ") + kMeta + " WHERE name = ?1");
            st.bind(1, Value(from));
            if (st.next())
                counter = st.columnInt(0);
        }
        if (auto st = createPhysical(to, to, *def); !st)
            return st;
        // Rows the new table refuses are logged in the violations table under the new name.
        if (auto c = copyRows(from, to, *def, to); !c)
            return c.error();
        if (auto st = deleteTable(from); !st)
            return st;
        if (auto st = storeDefinition(to, *def, counter); !st)
            return st;
        return tx.commit();
    });
}

Status Database::emptyTable(const std::string& table) { return exec("DELETE FROM " + quoteIdent(table)); }

Outcome<CopyReport> Database::copyRows(const std::string& from, const std::string& to, const TableDef& toDef,
                                       const std::string& label) {
    // Columns of the source by name.
    std::vector<std::string> srcCols;
    {
        Statement info(m_db, "PRAGMA table_info(" + quoteIdent(from) + ")");
        while (info.next())
            srcCols.push_back(info.columnText(1));
    }
    std::vector<const FieldDef*> common;
    std::string selectList, insertCols, params;
    // Only target fields that the source has, matched by name ignoring case, are copied. For
    // example, a String field of size 20 reads substr(CAST(col AS TEXT), 1, 20).
    for (const FieldDef& f : toDef.fields) {
        auto it =
            std::find_if(srcCols.begin(), srcCols.end(), [&](const std::string& c) { return equalsNoCase(c, f.name); });
        if (it == srcCols.end())
            continue;
        std::string expr = quoteIdent(*it);
        if (f.type == FieldType::String)
            expr = "substr(CAST(" + expr + " AS TEXT), 1, " + std::to_string(f.size) + ")";
        else if (isIntegerType(f.type))
            expr = "CAST(" + expr + " AS INTEGER)";
        else
            expr = "CAST(" + expr + " AS TEXT)";
        common.push_back(&f);
        selectList += (selectList.empty() ? "" : ", ") + expr;
        insertCols += (insertCols.empty() ? "" : ", ") + quoteIdent(f.name);
        params += (params.empty() ? "?" : ", ?");
    }
    CopyReport report;
    // With no shared column nothing is copied, the report stays zero and the violations table is
    // not created.
    if (common.empty())
        return report;
    // ORDER BY rowid copies the rows in their stored order.
    Statement src(m_db, "SELECT " + selectList + " FROM " + quoteIdent(from) + " ORDER BY rowid");
    if (!src.ok())
        return makeError(src.error(), from);
    Statement ins(m_db, "INSERT INTO " + quoteIdent(to) + " (" + insertCols + ") VALUES (" + params + ")");
    if (!ins.ok())
        return makeError(ins.error(), to);
    if (auto st = exec(std::string("CREATE TABLE IF NOT EXISTS ") + kKeyViolationsTable +
                       " (\"Table\" TEXT, \"At\" TEXT, \"Reason\" TEXT, \"Record\" TEXT)");
        !st)
        return st.error();
    Statement viol(m_db, std::string("INSERT INTO ") + kKeyViolationsTable +
                             " VALUES (?1, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), ?2, ?3)");
    int rc;
    // A row refused by a constraint is logged as a JSON object such as {"ID":5,"Name":"Max"} and
    // counted. Any other failure stops the copy.
    while ((rc = src.step()) == SQLITE_ROW) {
        ins.reset();
        for (int i = 0; i < static_cast<int>(common.size()); ++i)
            ins.bind(i + 1, src.column(i));
        int irc = ins.step();
        if (irc == SQLITE_DONE) {
            ++report.copied;
        } else if ((irc & 0xff) == SQLITE_CONSTRAINT) {
            std::string reason = sqlite3_errmsg(m_db);
            std::string rec = "{";
            for (int i = 0; i < static_cast<int>(common.size()); ++i) {
                Value v = src.column(i);
                rec += (i ? "," : "") + jsonQuote(common[static_cast<size_t>(i)]->name) + ":" +
                       (v.isNull()  ? "null"
                        : v.isInt() ? v.toText()
                                    : jsonQuote(v.toText()));
            }
            rec += "}";
            viol.reset();
            viol.bind(1, Value(label));
            viol.bind(2, Value(reason));
            viol.bind(3, Value(rec));
            if (viol.step() != SQLITE_DONE)
                return engineError(kKeyViolationsTable);
            ++report.violations;
        } else {
            return engineError(to);
        }
    }
    if (rc != SQLITE_DONE)
        return engineError(from);
    return report;
}

Outcome<CopyReport> Database::appendTable(const std::string& from, const std::string& to) {
    return guarded([&]() -> Outcome<CopyReport> {
        auto def = readDefinition(to);
        if (!def)
            return def.error();
        Transaction tx(*this);
        if (!tx.status().ok())
            return tx.status().error();
        auto r = copyRows(from, to, *def, to);
        if (!r)
            return r;
        // The counter is raised past the largest copied value: with max 40 it becomes at least 41.
        if (const FieldDef* ai = def->autoIncField()) {
            Statement mx(m_db, "SELECT coalesce(max(" + quoteIdent(ai->name) + "), 0) FROM " + quoteIdent(to));
            if (mx.next())
                if (auto st = noteAutoInc(to, mx.columnInt(0)); !st)
                    return st.error();
        }
        if (auto st = tx.commit(); !st)
            return st.error();
        return r;
    });
}

Status Database::packTable(const std::string& table) {
    // REINDEX rebuilds the table's indexes. VACUUM then compacts the whole file, not just this
    // table.
    if (auto st = exec("REINDEX " + quoteIdent(table)); !st)
        return st;
    if (m_depth > 0)
        return {}; // VACUUM cannot run inside a transaction; the reindex is the part that matters
    return exec("VACUUM");
}

Status Database::flush() {
    if (m_readOnly)
        return {};
    // A passive checkpoint copies what it can from the WAL without waiting for readers. Read-only
    // connections skip it.
    if (sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) != SQLITE_OK)
        return engineError(m_path);
    return {};
}

bool Database::structureMatches(const std::string& table, const TableDef& def) const {
    // Fields are compared in order, by name, type, size and required flag. Indexes are matched by
    // name in both directions. Then the physical columns and the index names are checked. Any
    // mismatch leads checkStructure to restructure.
    Statement meta(m_db, std::string("SELECT definition FROM ") + kMeta + " WHERE name = ?1");
    if (!meta.ok())
        return false;
    meta.bind(1, Value(table));
    if (!meta.next() || !tableExists(table))
        return false;
    auto stored = TableDef::parse(meta.columnText(0));
    if (!stored)
        return false;
    if (stored->fields.size() != def.fields.size())
        return false;
    for (size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef &s = stored->fields[i], &d = def.fields[i];
        if (!equalsNoCase(s.name, d.name) || s.type != d.type || s.size != d.size || s.required != d.required)
            return false;
    }
    if (stored->indexes.size() != def.indexes.size())
        return false;
    for (const IndexDef& s : stored->indexes) {
        const IndexDef* d = def.index(s.name);
        if (!d || d->fields != s.fields || !d->sameOptions(s))
            return false;
    }
    for (const IndexDef& d : def.indexes)
        if (!stored->index(d.name))
            return false;
    // The physical table must still be what the meta table says.
    std::vector<std::string> cols;
    Statement info(m_db, "PRAGMA table_info(" + quoteIdent(table) + ")");
    while (info.next())
        cols.push_back(info.columnText(1));
    if (cols.size() != def.fields.size())
        return false;
    for (size_t i = 0; i < cols.size(); ++i)
        if (!equalsNoCase(cols[i], def.fields[i].name))
            return false;
    for (const IndexDef& d : def.indexes) {
        Statement ix(m_db,
                     "SELECT 1 FROM sqlite_master WHERE type='index' AND name = ?1 AND tbl_name = ?2 COLLATE NOCASE");
        ix.bind(1, Value(indexSqlName(table, d)));
        ix.bind(2, Value(table));
        if (!ix.next())
            return false;
    }
    return true;
}

Outcome<CopyReport> Database::restructure(const std::string& table, const TableDef& def) {
    // Drops any leftover temporary table and the old indexes, then builds the temporary table
    // under the final index names and copies the rows across. The old table is dropped, the new
    // one renamed, and the definition stored, all in one transaction.
    return guarded([&]() -> Outcome<CopyReport> {
        if (m_readOnly)
            return makeError("database is read-only", table);
        if (auto v = def.validate(); !v)
            return makeError(v.error().message, table);
        // Example: rennen is rebuilt as "$$rennen$$".
        const std::string tmp = "$$" + table + "$$";
        std::int64_t counter = 1;
        {
            Statement st(m_db, std::string("SELECT autoinc FROM ") + kMeta + " WHERE name = ?1");
            st.bind(1, Value(table));
            if (st.next())
                counter = st.columnInt(0);
        }
        const bool hadOld = tableExists(table);
        Transaction tx(*this);
        if (!tx.status().ok())
            return tx.status().error();
        if (auto st = exec("DROP TABLE IF EXISTS " + quoteIdent(tmp)); !st)
            return st.error();
        // The old indexes go first: the new table's indexes take their names.
        std::vector<std::string> oldIndexes;
        {
            Statement ix(
                m_db,
                "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL AND tbl_name = ?1 COLLATE NOCASE");
            ix.bind(1, Value(table));
            while (ix.next())
                oldIndexes.push_back(ix.columnText(0));
        }
        for (const auto& ix : oldIndexes)
            if (auto st = exec("DROP INDEX " + quoteIdent(ix)); !st)
                return st.error();
        if (auto st = createPhysical(tmp, table, def); !st)
            return st.error();
        CopyReport report;
        if (hadOld) {
            auto r = copyRows(table, tmp, def, table);
            if (!r)
                return r.error();
            report = *r;
            if (auto st = exec("DROP TABLE " + quoteIdent(table)); !st)
                return st.error();
        }
        if (auto st = exec("ALTER TABLE " + quoteIdent(tmp) + " RENAME TO " + quoteIdent(table)); !st)
            return st.error();
        if (const FieldDef* ai = def.autoIncField()) {
            Statement mx(m_db, "SELECT coalesce(max(" + quoteIdent(ai->name) + "), 0) + 1 FROM " + quoteIdent(table));
            if (mx.next())
                counter = std::max(counter, mx.columnInt(0));
        }
        if (auto st = storeDefinition(table, def, counter); !st)
            return st.error();
        if (auto st = tx.commit(); !st)
            return st.error();
        return report;
    });
}

Status Database::checkStructure(const std::string& table, const TableDef& def) {
    return guarded([&]() -> Status {
        // The status text is shown while the table is checked and cleared afterwards, on success
        // and on failure.
        if (onStatusText)
            onStatusText("opening " + table);
        if (structureMatches(table, def)) {
            if (onStatusText)
                onStatusText("");
            return {};
        }
        auto r = restructure(table, def);
        if (onStatusText)
            onStatusText("");
        if (!r)
            return r.error();
        return {};
    });
}

Outcome<std::int64_t> Database::nextAutoInc(const std::string& table, const std::string& field) {
    ++m_serial;
    // RETURNING autoinc - 1 gives the value before the increment: counter 5 returns 5 and stores
    // 6. A missing meta row updates nothing and gives an error.
    Statement st(m_db,
                 std::string("UPDATE ") + kMeta + " SET autoinc = autoinc + 1 WHERE name = ?1 RETURNING autoinc - 1");
    st.bind(1, Value(table));
    const int rc = st.step();
    if (rc == SQLITE_DONE)
        return makeError("no auto-increment counter", table + "." + field);
    if (rc != SQLITE_ROW)
        return engineError("table " + table);
    const std::int64_t v = st.columnInt(0);
    // The statement is run to its end so the update is complete before the value is returned.
    if (auto done = st.run("table " + table); !done)
        return done.error();
    return v;
}

Status Database::noteAutoInc(const std::string& table, std::int64_t usedValue) {
    // Never lowers the counter: at 10, a used value of 3 leaves it at 10, while 12 makes it 13.
    return exec(std::string("UPDATE ") + kMeta + " SET autoinc = max(autoinc, ?1 + 1) WHERE name = ?2",
                {{"", Value(usedValue)}, {"", Value(table)}});
}

Transaction::Transaction(Database& db) : m_db(db) {
    // The result of begin is kept. The transaction counts as open only when begin succeeded.
    m_begun = db.begin();
    m_open = m_begun.ok();
}

Transaction::~Transaction() {
    // An uncommitted transaction is rolled back, so every early return in a guarded block undoes
    // its work.
    if (m_open)
        m_db.rollback();
}

Status Transaction::commit() {
    if (!m_open)
        return m_begun.ok() ? Status(makeError("transaction already ended")) : m_begun;
    m_open = false;
    return m_db.commit();
}

} // namespace wavelo::store
