#pragma once
// Record-filter expressions as the tables use them ("IstStaffel", "not IstStaffel and
// (Geschlecht = 1)", "RecType=99 and Lauf>-2", "KatCode = 3", "IstStaffel is null"), turned into
// an SQL condition. Field names are checked against the table; text literals become bound values.
//
//   expr   := and ("or" and)*
//   and    := not ("and" not)*
//   not    := "not" not | cmp
//   cmp    := primary [ "is" ["not"] "null" | op literal ]
//   primary:= "(" expr ")" | field          (a bare boolean field means true)

#include "core/Outcome.h"
#include "store/engine/TableDef.h"
#include "store/engine/Value.h"

#include <string>
#include <string_view>
#include <vector>

namespace wavelo::store {

struct SqlCondition {
    std::string sql;
    std::vector<Value> params;
};

Outcome<SqlCondition> filterToSql(std::string_view text, const TableDef& def);

} // namespace wavelo::store
