/*
 * Keeps the installed month and weekday names and the long and short date patterns in
 * function-local statics. It formats dates by scanning a pattern for runs of d, m and y, and it
 * reads the dates that the tables and settings store. The names start as English and the patterns
 * as the defaults until setDateNames or setDateFormats replaces them. formatDate reads whatever is
 * installed at the moment of the call.
 */
#include "core/values/Dates.h"

#include <cctype>
#include <string_view>

namespace wavelo::core {

namespace {

DateNames& names() {
    static DateNames n = DateNames::english();
    return n;
}

std::string& longPattern() {
    static std::string p = "dddd, d. mmmm yyyy";
    return p;
}

std::string& shortPattern() {
    static std::string p = "dd.mm.yyyy";
    return p;
}

std::string twoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string nameAt(const std::vector<std::string>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : std::string();
}

} // namespace

DateNames DateNames::english() {
    return {{"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
             "November", "December"},
            {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
            {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
            {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}};
}

void setDateNames(const DateNames& n) {
    // A list is taken only when it has exactly the expected count, so a short month list cannot
    // leave later months without a name.
    auto take = [](std::vector<std::string>& to, const std::vector<std::string>& from, size_t count) {
        if (from.size() == count)
            to = from;
    };
    take(names().longMonths, n.longMonths, 12);
    take(names().shortMonths, n.shortMonths, 12);
    take(names().longDays, n.longDays, 7);
    take(names().shortDays, n.shortDays, 7);
}

const DateNames& dateNames() { return names(); }

void setDateFormats(const std::string& longP, const std::string& shortP) {
    if (!longP.empty())
        longPattern() = longP;
    if (!shortP.empty())
        shortPattern() = shortP;
}

const std::string& longDatePattern() { return longPattern(); }
const std::string& shortDatePattern() { return shortPattern(); }

std::string formatDate(const QDate& date, const std::string& pattern) {
    if (!date.isValid())
        return {};
    const DateNames& n = names();
    // Qt counts weekdays from Monday = 1; the names start with Sunday.
    const int weekday = date.dayOfWeek() % 7;
    std::string out;
    const std::string_view p(pattern);
    size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        // A quoted part is copied without its quotes; a quote with no partner copies the rest of
        // the pattern and ends the scan.
        if (c == '\'' || c == '"') {
            const size_t end = p.find(c, i + 1);
            const size_t stop = end == std::string_view::npos ? p.size() : end;
            out.append(p.substr(i + 1, stop - i - 1));
            i = stop == p.size() ? stop : stop + 1;
            continue;
        }
        const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower != 'd' && lower != 'm' && lower != 'y') {
            out += c;
            ++i;
            continue;
        }
        // A run counts the same letter in either case, so "Dd" is a two-letter day; a d or m run
        // longer than four still gives the long name.
        size_t run = 1;
        while (i + run < p.size() &&
               (p[i + run] == c || p[i + run] == static_cast<char>(lower - 'a' + 'A') || p[i + run] == lower))
            ++run;
        i += run;
        if (lower == 'd') {
            if (run == 1)
                out += std::to_string(date.day());
            else if (run == 2)
                out += twoDigits(date.day());
            else if (run == 3)
                out += nameAt(n.shortDays, weekday);
            else
                out += nameAt(n.longDays, weekday);
        } else if (lower == 'm') {
            if (run == 1)
                out += std::to_string(date.month());
            else if (run == 2)
                out += twoDigits(date.month());
            else if (run == 3)
                out += nameAt(n.shortMonths, date.month() - 1);
            else
                out += nameAt(n.longMonths, date.month() - 1);
        } else {
            // One or two y give the last two digits of the year (2024 gives "24"); three or more
            // give the full year.
            out += run <= 2 ? twoDigits(date.year() % 100) : std::to_string(date.year());
        }
    }
    return out;
}

std::string longDate(const QDate& date) { return formatDate(date, longPattern()); }
std::string shortDate(const QDate& date) { return formatDate(date, shortPattern()); }

QDate storedDate(std::string_view text, bool compact) {
    // Reads n digits starting at `at` into out, and fails past the end of the text or on any
    // non-digit.
    auto digits = [&](std::size_t at, std::size_t n, int& out) {
        if (at + n > text.size())
            return false;
        out = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    // Qt's ISO reading takes any punctuation between the parts.
    auto punct = [](char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; };
    int y = 0, m = 0, d = 0;
    // The size checks come first so the index reads cannot leave the text. "2024-03-05T10:00" is
    // accepted because 'T' is not a digit, while "2024-03-051" is refused; in compact form only
    // exactly eight digits such as "20240305" pass.
    const bool ok = compact
                        ? text.size() == 8 && digits(0, 4, y) && digits(4, 2, m) && digits(6, 2, d)
                        : text.size() >= 10 && punct(text[4]) && punct(text[7]) && digits(0, 4, y) && digits(5, 2, m) &&
                              digits(8, 2, d) && (text.size() == 10 || text[10] < '0' || text[10] > '9');
    // Digits that make no calendar date, such as 2024-02-30, give an invalid QDate through Qt's
    // own check.
    return ok ? QDate(y, m, d) : QDate();
}

} // namespace wavelo::core
