/*
 * Reads a table's definition text into fields and indexes, checks it, and writes it back as text.
 * parse() takes the text line by line, trims each line, treats every line after the @INDEXES@
 * marker as an index line and splits each line at commas. It checks only the syntax; validate()
 * then applies the structural checks in a fixed order, and fromText() runs the two in sequence.
 * The kTypeNames table serves both parse() and toText() for converting between a FieldType and its
 * name. All name matching goes through equalsNoCase.
 */
#include "store/engine/TableDef.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace wavelo::store {

namespace {

struct TypeName {
    FieldType type;
    const char* name;
};
// Lists all nine FieldType values, so both lookups scan the same pairs; type names match
// case-insensitively in fieldTypeFromName.
constexpr TypeName kTypeNames[] = {
    {FieldType::SmallInt, "ftSmallInt"}, {FieldType::Integer, "ftInteger"}, {FieldType::AutoInc, "ftAutoInc"},
    {FieldType::Boolean, "ftBoolean"},   {FieldType::String, "ftString"},   {FieldType::Memo, "ftMemo"},
    {FieldType::Date, "ftDate"},         {FieldType::Time, "ftTime"},       {FieldType::Currency, "ftCurrency"},
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Empty pieces are kept and every piece is trimmed: "a, ,b" gives "a", "", "b", and an empty input
// gives one empty string.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.emplace_back(trim(s.substr(start, p == std::string_view::npos ? p : p - start)));
        if (p == std::string_view::npos)
            break;
        start = p + 1;
    }
    return out;
}

} // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

const char* fieldTypeName(FieldType t) {
    for (const auto& tn : kTypeNames)
        if (tn.type == t)
            return tn.name;
    return "?";
}

std::optional<FieldType> fieldTypeFromName(std::string_view name) {
    for (const auto& tn : kTypeNames)
        if (equalsNoCase(tn.name, name))
            return tn.type;
    return std::nullopt;
}

// Currency counts as an integer column because money is stored as its integer units (see
// setMoney).
bool isIntegerType(FieldType t) {
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::AutoInc || t == FieldType::Boolean ||
           t == FieldType::Currency;
}

Outcome<TableDef> TableDef::parse(std::string_view text) {
    TableDef def;
    bool inIndexes = false;
    int lineNo = 0;
    size_t start = 0;
    // Using <= reads a last line that has no newline; setting start past the end stops the loop.
    // Empty text yields one blank line and so an empty definition.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = trim(text.substr(start, end == std::string_view::npos ? end : end - start));
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        ++lineNo;
        // Line numbers start at 1 and count blank lines, so the message points at the real line of
        // the text.
        const std::string where = "definition line " + std::to_string(lineNo);
        if (line.empty())
            continue;
        // The marker is compared after trimming; a second marker line is skipped like the first.
        if (line == "@INDEXES@") {
            inIndexes = true;
            continue;
        }
        auto parts = split(line, ',');
        if (!inIndexes) {
            if (parts.size() != 4)
                return makeError("a field line needs name, type, size and required flag", where);
            FieldDef f;
            f.name = parts[0];
            auto type = fieldTypeFromName(parts[1]);
            if (!type)
                return makeError("unknown field type '" + parts[1] + "'", where);
            f.type = *type;
            try {
                size_t used = 0;
                // The used-length check rejects input such as "10x"; out-of-range values throw too
                // and land in the catch. Negative sizes pass here and are rejected by validate().
                f.size = std::stoi(parts[2], &used);
                if (used != parts[2].size())
                    throw std::invalid_argument("size");
            } catch (const std::exception&) {
                return makeError("field size '" + parts[2] + "' is not a number", where);
            }
            // Unlike type names, the flag is case-sensitive: only "J" or "N".
            if (parts[3] != "J" && parts[3] != "N")
                return makeError("required flag must be J or N", where);
            f.required = parts[3] == "J";
            // Checked after type, size and flag, so a line with several faults reports the earlier
            // ones first.
            if (f.name.empty())
                return makeError("field without a name", where);
            def.fields.push_back(std::move(f));
        } else {
            if (parts.size() < 2 || parts.size() > 3)
                return makeError("an index line needs a name, its fields and optionally options", where);
            IndexDef ix;
            ix.name = parts[0];
            // An empty field list stays empty instead of becoming one empty name; validate() then
            // reports it.
            if (!parts[1].empty())
                ix.fields = split(parts[1], ';');
            if (parts.size() == 3) {
                // Options may be separated by spaces, semicolons or both; empty pieces from
                // doubled separators are skipped.
                for (auto word : split(parts[2], ' ')) {
                    for (auto w : split(word, ';')) {
                        if (w.empty())
                            continue;
                        if (w == "ixUnique" || w == "ixPrimary")
                            ix.unique = true;
                        else if (w == "ixDescending")
                            ix.descending = true;
                        else if (w == "ixCaseInsensitive")
                            ix.caseInsensitive = true;
                        else if (w == "ixNone")
                            continue;
                        else
                            return makeError("unknown index option '" + w + "'", where);
                    }
                }
            } else if (!ix.isPrimary()) {
                // The case-insensitive default applies only when the options part is absent; an
                // explicit "ixNone" suppresses it, which is what toText() relies on.
                ix.caseInsensitive = true;
            }
            // A primary index is unique whatever its options say.
            if (ix.isPrimary())
                ix.unique = true;
            def.indexes.push_back(std::move(ix));
        }
    }
    // The primary index comes first wherever it was written.
    auto it = std::find_if(def.indexes.begin(), def.indexes.end(), [](const IndexDef& i) { return i.isPrimary(); });
    // Only the first primary index moves: [A, "", B] becomes ["", A, B]. Any further primary stays
    // in place, where validate() reports it as a duplicate.
    if (it != def.indexes.end() && it != def.indexes.begin())
        std::rotate(def.indexes.begin(), it, it + 1);
    return def;
}

Status TableDef::validate() const {
    if (fields.empty())
        return makeError("No fields");
    // primary() looks only at indexes[0], so it depends on the reordering done in parse().
    const IndexDef* pk = primary();
    if (!pk || pk->fields.empty())
        return makeError("No primary key");
    for (size_t i = 0; i < fields.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (equalsNoCase(fields[i].name, fields[j].name))
                return makeError("Field" + std::to_string(i) + ":  Double Fieldname");
    for (const auto& f : fields) {
        switch (f.type) {
        case FieldType::String:
            if (f.size < 1 || f.size > 255)
                return makeError(f.name + ":  Fieldsize must be 1-255");
            break;
        case FieldType::Memo:
            if (f.size < 1 || f.size > 240)
                return makeError(f.name + ":  Fieldsize must be 1-240");
            break;
        default:
            // Every type other than String and Memo must have size 0.
            if (f.size != 0)
                return makeError(f.name + ":  Fieldsize must be 0");
        }
    }
    // The primary key fields must be the leading fields in the same order. For a key
    // "Nummer;Zeit", fields[0] must be Nummer and fields[1] must be Zeit. The size check keeps
    // fields[i] in bounds.
    if (pk->fields.size() > fields.size())
        return makeError("Fields for Primary-Key must be first");
    for (size_t i = 0; i < pk->fields.size(); ++i)
        if (!equalsNoCase(pk->fields[i], fields[i].name))
            return makeError("Fields for Primary-Key must be first");
    // Starts at 1 to skip the primary index. A secondary index is a duplicate when its name equals
    // a field name or an earlier index name, or when it is empty (a second primary).
    for (size_t i = 1; i < indexes.size(); ++i) {
        const IndexDef& ix = indexes[i];
        bool dup = fieldIndex(ix.name) >= 0 || ix.isPrimary();
        for (size_t j = 1; j < i && !dup; ++j)
            dup = equalsNoCase(indexes[j].name, ix.name);
        if (dup)
            return makeError(ix.name + ":  Double Index-/Fieldname");
        if (ix.fields.empty())
            return makeError(ix.name + ":  undefined Field");
        for (const auto& fn : ix.fields)
            if (fieldIndex(fn) < 0)
                return makeError(ix.name + ":  undefined Field");
    }
    return {};
}

Outcome<TableDef> TableDef::fromText(std::string_view text) {
    auto def = parse(text);
    if (!def)
        return def;
    if (auto st = def->validate(); !st)
        return st.error();
    return def;
}

std::string TableDef::toText() const {
    std::string out;
    for (const auto& f : fields)
        out +=
            f.name + "," + fieldTypeName(f.type) + "," + std::to_string(f.size) + "," + (f.required ? "J" : "N") + "\n";
    out += "@INDEXES@\n";
    for (const auto& ix : indexes) {
        out += ix.name + ",";
        for (size_t i = 0; i < ix.fields.size(); ++i)
            out += (i ? ";" : "") + ix.fields[i];
        std::string opts;
        // Uniqueness of the primary index is implied, so it is not written; parse() sets it again.
        if (!ix.isPrimary() && ix.unique)
            opts += "ixUnique ";
        if (ix.descending)
            opts += "ixDescending ";
        if (ix.caseInsensitive)
            opts += "ixCaseInsensitive ";
        if (!opts.empty()) {
            // Drops the trailing space left by the last option.
            opts.pop_back();
            out += "," + opts;
        } else if (!ix.isPrimary()) {
            // Without options a secondary index would read back as case-insensitive.
            out += ",ixNone";
        }
        out += "\n";
    }
    return out;
}

// Linear scan; the first field whose name matches case-insensitively wins.
int TableDef::fieldIndex(std::string_view name) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (equalsNoCase(fields[i].name, name))
            return static_cast<int>(i);
    return -1;
}

const FieldDef* TableDef::field(std::string_view name) const {
    int i = fieldIndex(name);
    return i < 0 ? nullptr : &fields[static_cast<size_t>(i)];
}

const IndexDef* TableDef::index(std::string_view name) const {
    for (const auto& ix : indexes)
        if (equalsNoCase(ix.name, name))
            return &ix;
    return nullptr;
}

// Returns only the first AutoInc field when several exist.
const FieldDef* TableDef::autoIncField() const {
    for (const auto& f : fields)
        if (f.type == FieldType::AutoInc)
            return &f;
    return nullptr;
}

} // namespace wavelo::store
