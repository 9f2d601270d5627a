#pragma once
// A prepared SQLite statement owned by its scope.

#include "core/Outcome.h"
#include "store/engine/Value.h"

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace wavelo::store {

struct Param;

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
    int step();
    void reset();

    int columnCount() const;
    std::string columnName(int i) const;
    Value column(int i) const;
    std::int64_t columnInt(int i) const;
    std::string columnText(int i) const;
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
