#pragma once
// The check every row passes before it is written: required fields, text sizes, number ranges,
// dates and times as the field types allow. Cursors run it at post; bulk writers that bypass the
// cursors run the same one, so a value a cursor refuses is refused by them too, in the same words.

#include "core/Outcome.h"
#include "store/engine/TableDef.h"
#include "store/engine/Value.h"

#include <string>
#include <vector>

namespace wavelo::store {

// `row` holds the values of `def`'s fields in their order; the error names `table` and the field.
Status checkRow(const TableDef& def, const std::vector<Value>& row, const std::string& table);

} // namespace wavelo::store
