#pragma once
// The structure of one table: fields and indexes, read from the short definition text that the
// program holds for every table.
//
//   Nummer,ftSmallInt,0,J          field line: name, type, size, required flag (J/N)
//   Titel,ftString,100,N
//   @INDEXES@
//   ,Nummer                        primary index: empty name, always unique
//   Daten,Datum;Zeit,ixUnique      secondary index: name, fields, options
//
// A secondary index without options is case-insensitive and not unique.

#include "core/Outcome.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::store {

enum class FieldType { SmallInt, Integer, AutoInc, Boolean, String, Memo, Date, Time, Currency };

const char* fieldTypeName(FieldType t); // "ftSmallInt"
std::optional<FieldType> fieldTypeFromName(std::string_view name);
bool isIntegerType(FieldType t); // stored as an integer column

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Integer;
    int size = 0;
    bool required = false;

    bool operator==(const FieldDef&) const = default;
};

struct IndexDef {
    std::string name; // empty for the primary index
    std::vector<std::string> fields;
    bool unique = false;
    bool descending = false;
    bool caseInsensitive = false;

    bool isPrimary() const { return name.empty(); }
    bool sameOptions(const IndexDef& o) const {
        return unique == o.unique && descending == o.descending && caseInsensitive == o.caseInsensitive;
    }
    bool operator==(const IndexDef&) const = default;
};

class TableDef {
public:
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes; // [0] is the primary index when there is one

    // Reads the definition text. Only the syntax is checked here; see validate().
    static Outcome<TableDef> parse(std::string_view text);
    // The checks of a definition in their fixed order; the first failure is returned with its
    // message ("No fields", "No primary key", "Field3:  Double Fieldname", ...).
    Status validate() const;
    // Parse and validate in one go.
    static Outcome<TableDef> fromText(std::string_view text);
    // Writes the definition text back; parse(toText()) gives the same definition.
    std::string toText() const;

    int fieldIndex(std::string_view name) const; // case-insensitive; -1 when absent
    const FieldDef* field(std::string_view name) const;
    const IndexDef* index(std::string_view name) const; // "" is the primary index
    const IndexDef* primary() const { return indexes.empty() || !indexes[0].isPrimary() ? nullptr : &indexes[0]; }
    const FieldDef* autoIncField() const;
};

bool equalsNoCase(std::string_view a, std::string_view b);

} // namespace wavelo::store
