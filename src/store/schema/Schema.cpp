/*
 * Turns the definition texts of the catalogue into checked TableDef values on demand and answers
 * lookups by table name. Each built-in definition is parsed at most once per process. The parsed
 * result is kept behind a mutex and keyed by the address of its catalogue entry.
 */
#include "store/schema/Schema.h"

#include <map>
#include <mutex>

namespace wavelo::store::schema {

// A parse failure becomes a StructError whose text names the table, so the message shows which
// built-in definition is broken.
TableDef checkedDefinition(const std::string& table, const std::string& text) {
    auto def = TableDef::fromText(text);
    if (!def)
        throw StructError("TStruct Error: " + table + ": " + def.error().text());
    return *def;
}

namespace {

// Linear scan that ignores case and returns the first matching entry; an unknown name throws
// std::out_of_range.
const TableSpec& findSpec(const std::vector<TableSpec>& list, std::string_view table) {
    for (const auto& s : list)
        if (equalsNoCase(s.name, table))
            return s;
    throw std::out_of_range("no built-in table '" + std::string(table) + "'");
}

// std::map never moves its elements, so the returned reference stays valid after later insertions.
// A definition that throws is not stored, so the next call parses it again.
const TableDef& cachedDefinition(const std::vector<TableSpec>& list, std::string_view table) {
    static std::mutex mutex;
    static std::map<const TableSpec*, TableDef> cache;
    const TableSpec& spec = findSpec(list, table);
    std::lock_guard lock(mutex);
    auto it = cache.find(&spec);
    if (it == cache.end())
        it = cache.emplace(&spec, checkedDefinition(spec.name, spec.definition)).first;
    return it->second;
}

} // namespace

const TableDef& meetDefinition(std::string_view table) { return cachedDefinition(meetTables(), table); }
const TableDef& baseDefinition(std::string_view table) { return cachedDefinition(baseTables(), table); }
const TableSpec& meetSpec(std::string_view table) { return findSpec(meetTables(), table); }
const TableSpec& baseSpec(std::string_view table) { return findSpec(baseTables(), table); }

} // namespace wavelo::store::schema
