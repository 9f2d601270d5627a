#pragma once
// A database of keyed tables bound to one directory: one SQLite file per directory
// (`meeting.sqlite` in a meet directory, `base.sqlite` in the data directory).
//
// Every table's definition text is kept in the meta table `_wavelo_tables`, so the structure check
// compares type, size, required flag and index options exactly, and the auto-increment counter of
// a table survives a rebuild. Each posted record is committed when post returns (WAL journal,
// synchronous=NORMAL); work over many rows runs inside a Transaction.

#include "core/Outcome.h"
#include "store/engine/Statement.h"
#include "store/engine/TableDef.h"
#include "store/engine/Value.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace wavelo::store {

class Statement;

inline constexpr const char* kMeetDbFile = "meeting.sqlite";
inline constexpr const char* kBaseDbFile = "base.sqlite";
inline constexpr const char* kKeyViolationsTable = "KeyViolations";
// Marks a database file moved aside because it was damaged: "meeting.sqlite.damaged-20250101-120000".
inline constexpr const char* kDamagedMark = ".damaged-";
// How long a writer waits for another program's write to end before it gives up.
inline constexpr int kLockWaitSeconds = 30;

// Rows of a read-only query with their column names.
struct QueryResult {
    std::vector<std::string> columns;
    std::vector<std::vector<Value>> rows;
};

// A named parameter (":PNummer") or, with an empty name, the next positional one.
struct Param {
    std::string name;
    Value value;
};

// What an append or a rebuild copied and what it kept aside as key violations.
struct CopyReport {
    std::int64_t copied = 0;
    std::int64_t violations = 0;
};

class Database {
public:
    enum class Mode { ReadWrite, ReadOnly };

    // Opens (read-write: creates) `dir/fileName`. A damaged file or one that is not ours is never
    // overwritten: in read-write mode it is renamed to "<file>.damaged-<timestamp>" and the error
    // names both files. An empty (0-byte) file counts as damaged. In a directory that cannot be
    // written the file opens read-only; changes then fail with a message that says so.
    static Outcome<std::unique_ptr<Database>> open(const std::string& dir, const std::string& fileName,
                                                   Mode mode = Mode::ReadWrite);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& directory() const { return m_dir; }
    const std::string& filePath() const { return m_path; }
    bool readOnly() const { return m_readOnly; }
    sqlite3* handle() const { return m_db; }

    // The four read-only queries and the CLI: exactly one statement that does not write;
    // parameters are always bound, never pasted into the text. A mistake in the text is an error of
    // the result; the engine failing under the query (damaged file, I/O) throws EngineFailure, so
    // that it can never be read as "no rows".
    Outcome<QueryResult> select(const std::string& sql, const std::vector<Param>& params = {}) const;
    // Statements of the engine itself (DDL, bulk updates); marks every cursor's view stale.
    Status exec(const std::string& sql, const std::vector<Param>& params = {});

    // Transactions nest: the outermost is BEGIN IMMEDIATE/COMMIT, inner ones are savepoints.
    Status begin();
    Status commit();
    Status rollback();
    int transactionDepth() const { return m_depth; }

    // Structure of the tables.
    bool tableExists(const std::string& table) const;
    std::vector<std::string> tableNames() const; // user tables, sorted; meta table left out
    Outcome<std::int64_t> recordCount(const std::string& table) const;
    // The stored definition; a table without a stored one (foreign, older) is described from
    // SQLite's own catalogue as far as it goes. Fails for a missing table.
    Outcome<TableDef> readDefinition(const std::string& table) const;
    Status createTable(const std::string& table, const TableDef& def);
    Status deleteTable(const std::string& table);
    Status renameTable(const std::string& from, const std::string& to);
    Status emptyTable(const std::string& table);
    // Copies every record of `from` into `to`, field by field where the names agree. Records that
    // collide with a key or lack a required value go to the KeyViolations table.
    Outcome<CopyReport> appendTable(const std::string& from, const std::string& to);
    Status packTable(const std::string& table); // REINDEX; VACUUM of the whole file
    Status flush();                             // WAL checkpoint

    // Whether the stored structure equals `def` (names case-insensitive, types, sizes, required
    // flags, index fields and options exact).
    bool structureMatches(const std::string& table, const TableDef& def) const;
    // Rebuilds the table to `def` keeping its data, in one transaction: when anything fails the old
    // table stays exactly as it was.
    Outcome<CopyReport> restructure(const std::string& table, const TableDef& def);
    // Opens with structure check: creates a missing table, rebuilds a differing one.
    Status checkStructure(const std::string& table, const TableDef& def);

    // Next auto-increment value of a table (counter kept in the meta table); bumps it.
    Outcome<std::int64_t> nextAutoInc(const std::string& table, const std::string& field);
    Status noteAutoInc(const std::string& table, std::int64_t usedValue);

    // Changes whenever any row of the database may have changed; cursors compare it.
    std::uint64_t changeSerial() const { return m_serial; }
    void touch() { ++m_serial; }

    // Per table: moves with every row any statement of this connection writes (a cursor's, a
    // calculation's, a trigger's), and with what no row reports (structure statements, emptied
    // tables, rollbacks). Cursors read it to notice other writers; `rows` counts the rows written.
    // Serials come from one sequence for the whole program, so they never come back.
    struct ChangeCounter {
        std::uint64_t serial = 0;
        std::uint64_t rows = 0;
    };
    // The counter of a table (any case of its name); the reference stays valid while the
    // database is open.
    const ChangeCounter& changeCounter(const std::string& table) const;
    std::uint64_t tableSerial(const ChangeCounter& c) const { return c.serial > m_unseen ? c.serial : m_unseen; }
    std::uint64_t tableSerial(const std::string& table) const { return tableSerial(changeCounter(table)); }
    // For changes made behind SQLite's row reports: every table counts as changed.
    void noteUnseenChange();
    // The change watch for what other programs commit to the same file: true (and every table
    // counts as changed, so cursors read again) when another connection wrote since the last look
    // (the first mark is taken when the database opens). Cheap enough to call several times a second.
    bool noticeOtherWriters();

    // A prepared statement kept by the connection for reuse (imports and rules run the same few
    // statements thousands of times; preparing is most of their cost). The lease resets the
    // statement and its bindings when it ends; a text already leased gets a statement of its own.
    class Prepared {
    public:
        Prepared(Prepared&& o) noexcept;
        Prepared(const Prepared&) = delete;
        Prepared& operator=(const Prepared&) = delete;
        Prepared& operator=(Prepared&&) = delete;
        ~Prepared();
        Statement& operator*() const { return *m_st; }
        Statement* operator->() const { return m_st; }

    private:
        friend class Database;
        Prepared() = default;
        Statement* m_st = nullptr;
        bool* m_busy = nullptr;
        std::shared_ptr<Statement> m_own;
    };
    Prepared prepared(const std::string& sql) const;

    // Status text hook ("opening meldung"); the program shows it in its status bar.
    std::function<void(const std::string&)> onStatusText;
    // A writer that finds the database locked by another program waits up to kLockWaitSeconds.
    // When the wait begins the notice gets a text that says so (and onStatusText too), when it
    // gives up an empty text. For the command line, which has no status bar.
    static void setLockNotice(std::function<void(const std::string&)> fn);
    // Clears the waiting notice once the lock was had.
    void waitEnded();

    Error engineError(const std::string& where) const;

private:
    Database() = default;
    static int waitForLock(void* self, int count);
    void notice(const std::string& text) const;
    static std::function<void(const std::string&)> s_lockNotice;
    Status ensureMeta();
    Status storeDefinition(const std::string& table, const TableDef& def, std::int64_t autoInc);
    Status createPhysical(const std::string& sqlName, const std::string& indexPrefix, const TableDef& def);
    Outcome<CopyReport> copyRows(const std::string& from, const std::string& to, const TableDef& toDef,
                                 const std::string& label);

    struct CachedStatement;
    void dropStatementCache() const;

    sqlite3* m_db = nullptr;
    mutable std::unordered_map<std::string, std::shared_ptr<CachedStatement>> m_statements;
    std::string m_dir, m_path;
    bool m_readOnly = false;
    int m_depth = 0;
    std::chrono::steady_clock::time_point m_waitSince;
    bool m_waiting = false;
    std::uint64_t m_serial = 1;

    static void onRowChange(void* self, int op, const char* db, const char* table, long long rowid);
    mutable std::unordered_map<std::string, std::unique_ptr<ChangeCounter>> m_counters; // by lower-case name
    std::string m_lastTable;
    ChangeCounter* m_lastCounter = nullptr;
    std::uint64_t m_unseen = 0;
    std::int64_t m_otherWrites = -1; // PRAGMA data_version at the last look
    std::uint64_t m_rowsWritten = 0;
};

// Runs many changes as one: rolled back unless commit() is called.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    const Status& status() const { return m_begun; } // failure to begin
    Status commit();

private:
    Database& m_db;
    Status m_begun;
    bool m_open = false;
};

// Helpers for SQL text built by the engine.
std::string quoteIdent(const std::string& name);
std::string indexSqlName(const std::string& table, const IndexDef& ix);
bool isStringType(FieldType t);

} // namespace wavelo::store
