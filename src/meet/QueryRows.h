#pragma once
// Small helpers for the read-only queries the meet rules run on the meet database.

#include "store/engine/Database.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace wavelo::meet::detail {

using Rows = std::vector<std::vector<store::Value>>;

// Rows of a read-only query; a query that fails reads as no rows.
inline Rows rows(const store::Database& db, const std::string& sql, const std::vector<store::Param>& params = {}) {
    auto r = db.select(sql, params);
    if (!r)
        return {};
    return std::move(r->rows); // not a copy of every row
}

inline int intOf(const store::Value& v, int def = 0) { return v.isNull() ? def : static_cast<int>(v.toInt()); }

// A stage code (RecType) spelled into SQL text, and a list of them for "IN (...)".
inline std::string sqlStage(int code) { return std::to_string(code); }
inline std::string sqlStages(std::initializer_list<int> codes) {
    std::string out;
    for (int c : codes)
        out += (out.empty() ? "" : ", ") + std::to_string(c);
    return out;
}

// A positional parameter.
inline store::Param p(store::Value v) { return store::Param{"", std::move(v)}; }

} // namespace wavelo::meet::detail
