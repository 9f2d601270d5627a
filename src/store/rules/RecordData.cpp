#include "store/rules/RecordData.h"

#include "core/values/TextLists.h"
#include "store/engine/TableDef.h"

namespace wavelo::store {

void TRecordData::capture(const Table& table, std::string_view fields) {
    const bool empty = table.bookmark() == 0;
    for (const auto& f : core::splitList(fields)) {
        if (f.empty() || !table.hasField(f))
            continue;
        m_values.emplace_back(f, empty ? Value() : table.value(f));
    }
}

std::optional<Value> TRecordData::lastValue(Table& table, const std::string& field, const std::string& index) {
    // Asking the database leaves the cursor's order alone; switching its index re-reads the whole
    // table, which made every insert cost as much as the table is long.
    if (!table.cachedUpdates())
        return table.lastInIndex(field, index);
    const Bookmark here = table.bookmark();
    const bool wasFiltered = table.filtered();
    const std::string oldIndex = table.activeIndex().name;
    // Switching the index drops a range; keep the active one when it already is the wanted order.
    const bool switchIndex = !equalsNoCase(oldIndex, index);
    if (wasFiltered)
        table.setFiltered(false);
    if (switchIndex)
        table.setIndex(index);
    std::optional<Value> out;
    if (table.last() && table.bookmark() != 0)
        out = table.value(field);
    if (switchIndex)
        table.setIndex(oldIndex);
    if (wasFiltered)
        table.setFiltered(true);
    if (here != 0)
        table.gotoBookmark(here);
    return out;
}

void TRecordData::captureNext(Table& table, const std::string& field, const std::string& index) {
    auto last = lastValue(table, field, index);
    const std::int64_t next = last && !last->isNull() ? last->toInt() + 1 : 1;
    for (auto& [name, v] : m_values)
        if (equalsNoCase(name, field)) {
            v = Value(next);
            return;
        }
    m_values.emplace_back(field, Value(next));
}

void TRecordData::writeTo(Table& table) const {
    for (const auto& [name, v] : m_values) {
        if (!table.hasField(name))
            continue;
        try {
            table.setValue(name, v);
        } catch (const StoreError&) {
            // A value the new record cannot take is left out.
        }
    }
}

bool TRecordData::has(std::string_view field) const {
    for (const auto& [name, v] : m_values)
        if (equalsNoCase(name, field))
            return true;
    return false;
}

Value TRecordData::value(std::string_view field) const {
    for (const auto& [name, v] : m_values)
        if (equalsNoCase(name, field))
            return v;
    return {};
}

} // namespace wavelo::store
