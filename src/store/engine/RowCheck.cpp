/*
 * Checks one row of values against a table definition before it is written, going through the
 * fields in order and stopping at the first value that breaks a rule. A null passes unless the
 * field is required, and a required AutoInc field is exempt. Integer kinds are checked for type
 * and range, strings for length in UTF-8 characters, and dates and times by parsing them with Qt.
 * Every other field type passes unchecked. The error's place names the table and the field.
 */
#include "store/engine/RowCheck.h"

#include "store/engine/Database.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <limits>

namespace wavelo::store {

namespace {

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), which gives one per
// character: "Müller" is 7 bytes but 6 characters.
std::size_t utf8Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

Error where(const std::string& table, const std::string& message, const std::string& field) {
    return makeError(message, "table " + table + (field.empty() ? "" : ", field " + field));
}

} // namespace

// Requires row to hold at least one value per field of def, in field order; row[i] is not
// bounds-checked.
Status checkRow(const TableDef& def, const std::vector<Value>& row, const std::string& table) {
    for (size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        const Value& v = row[i];
        if (v.isNull()) {
            if (f.required && f.type != FieldType::AutoInc)
                return where(table, "a value is required", f.name);
            continue;
        }
        // Only the integer kinds leave the switch with break; they are checked against lo..hi
        // after it, and every other case continues straight to the next field.
        std::int64_t lo = 0, hi = 0;
        switch (f.type) {
        case FieldType::SmallInt: lo = -32768, hi = 32767; break;
        case FieldType::Integer:
        case FieldType::AutoInc:
            lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
            break;
        case FieldType::Boolean: lo = 0, hi = 1; break;
        case FieldType::String:
            // The limit is f.size characters, not bytes: with size 5, "Müller" is refused as 6
            // characters.
            if (utf8Length(v.toText()) > static_cast<size_t>(f.size))
                return where(table,
                             "text of " + std::to_string(utf8Length(v.toText())) + " characters is longer than " +
                                 std::to_string(f.size),
                             f.name);
            continue;
        case FieldType::Date:
            if (!QDate::fromString(QString::fromStdString(v.toText()), Qt::ISODate).isValid())
                return where(table, "'" + v.toText() + "' is not a date", f.name);
            continue;
        case FieldType::Time: {
            const QString s = QString::fromStdString(v.toText());
            // The format is picked from the length, as Table::asTime does: longer than "HH:mm:ss"
            // (8 characters) means milliseconds are present, as in "12:30:05.250".
            if (!QTime::fromString(s, s.size() > 8 ? "HH:mm:ss.zzz" : "HH:mm:ss").isValid())
                return where(table, "'" + v.toText() + "' is not a time of day", f.name);
            continue;
        }
        default: continue;
        }
        // The value must already be an integer Value; text such as "12" in an Integer field is
        // refused as not a whole number.
        if (!v.isInt())
            return where(table, "'" + v.toText() + "' is not a whole number", f.name);
        // A Boolean accepts only 0 and 1, so 2 fails here with the range "0..1".
        if (v.toInt() < lo || v.toInt() > hi)
            return where(table,
                         "value " + v.toText() + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi),
                         f.name);
    }
    return {};
}

} // namespace wavelo::store
