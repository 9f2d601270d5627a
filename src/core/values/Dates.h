#pragma once
// The program's long and short date texts. Patterns use the settings' letters: d, dd (day),
// ddd, dddd (short and long weekday), m, mm (month), mmm, mmmm (short and long month), yy, yyyy;
// text in single or double quotes is copied as it stands. Month and weekday names come from the
// loaded language, the two patterns from the settings, so every module writes a date the same way.

#include <QDate>

#include <string>
#include <string_view>
#include <vector>

namespace wavelo::core {

struct DateNames {
    std::vector<std::string> longMonths;  // January first, 12 names
    std::vector<std::string> shortMonths; // 12 names
    std::vector<std::string> longDays;    // Sunday first, 7 names
    std::vector<std::string> shortDays;   // Sunday first, 7 names

    static DateNames english();
};

// Lists with the wrong number of names keep the names installed before.
void setDateNames(const DateNames& names);
const DateNames& dateNames();

// An empty pattern keeps the one installed before.
void setDateFormats(const std::string& longPattern, const std::string& shortPattern);
const std::string& longDatePattern();  // default "dddd, d. mmmm yyyy"
const std::string& shortDatePattern(); // default "dd.mm.yyyy"

// Empty for an invalid date.
std::string formatDate(const QDate& date, const std::string& pattern);
std::string longDate(const QDate& date);
std::string shortDate(const QDate& date);

// "yyyy-MM-dd" as the tables keep a date, read as Qt's ISO reading does (any punctuation between
// the parts, anything after them but a digit ignored); invalid for anything else. Ranking and points read one per row,
// so this does not go through Qt's general date parser. "yyyyMMdd" with `compact`, as the settings keep it.
QDate storedDate(std::string_view text, bool compact = false);

} // namespace wavelo::core
