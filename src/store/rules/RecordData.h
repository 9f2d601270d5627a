#pragma once
// The copy-forward snapshot taken just before a record is inserted: the values the current record
// has in some fields, and for some fields the next number after the last record in the order of an
// index. Written into the new record right after the insert, so a new record inherits the settings
// of the one the user was on and gets the next free number.

#include "store/engine/Table.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wavelo::store {

class TRecordData {
public:
    // Remembers the current record's values of the ';'-separated fields (none when the table is
    // empty). Fields the table does not have are left out.
    void capture(const Table& table, std::string_view fields);
    // Remembers the value of `field` in the last record by `index` plus 1, or 1 for an empty view.
    // The filter is switched off and the index selected meanwhile; both and the position are
    // restored afterwards.
    void captureNext(Table& table, const std::string& field, const std::string& index = {});
    // Writes every remembered value into the record being inserted; values the table refuses
    // are skipped.
    void writeTo(Table& table) const;

    void clear() { m_values.clear(); }
    bool has(std::string_view field) const;
    Value value(std::string_view field) const;

    // The last value of `field` by `index` in the view, or nullopt for an empty view; same
    // save-and-restore as captureNext.
    static std::optional<Value> lastValue(Table& table, const std::string& field, const std::string& index = {});

private:
    std::vector<std::pair<std::string, Value>> m_values;
};

} // namespace wavelo::store
