#pragma once
// A prepared SQLite statement owned by its scope.

#include "core/Outcome.h"
#include "store/engine/Value.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace wavelo::store {

struct Param;

// The engine failed under an operation that has no way to report it but to stop: a cursor move or a
// read query on a damaged or unreadable file, a lock that stayed past its wait. Such a failure is
// never to be taken for "no more rows".
class EngineFailure : public std::runtime_error {
public:
    explicit EngineFailure(Error e) : std::runtime_error(e.text()), m_error(std::move(e)) {}
    const Error& error() const { return m_error; }

private:
    Error m_error;
};

// The error of a failed SQLite call on `db` (`rc` its result code) in words a user can act on, with
// the database file and `context` (table, statement) as the place.
Error engineFailure(sqlite3* db, int rc, const std::string& context = {});

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const std::string& sql);
    ~Statement();
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    int rc() const { return m_rc; }
    const std::string& error() const { return m_error; }
    bool tailEmpty() const { return m_tailEmpty; }
    bool readOnly() const;

    void bind(int index, const Value& v);
    Status bindAll(const std::vector<Param>& params);
    // The raw result of one step, for callers that handle particular results (key violations).
    int step();
    // One step of a reading statement: true for a row, false when done; any other result throws
    // EngineFailure.
    bool next();
    // Steps a writing statement to its end; an error names the file and `context`.
    Status run(const std::string& context = {});
    void reset();

    int columnCount() const;
    std::string columnName(int i) const;
    Value column(int i) const;
    std::int64_t columnInt(int i) const;
    std::string columnText(int i) const;
    // The column's bytes as text, valid until the next step: for readers that only look at them.
    std::string_view columnView(int i) const;
    bool columnIsNull(int i) const;
    sqlite3_stmt* handle() const { return m_stmt; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = 0;
    bool m_tailEmpty = true;
    std::string m_error;
};

} // namespace wavelo::store
