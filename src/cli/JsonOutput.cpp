/*
 * Converts the tab-separated text that commands print into JSON. tsvToJson cuts the output into
 * blocks at empty lines; a block whose first line has a tab is a table, turned by table into an
 * array of objects keyed by its header, and other blocks become text lines. One table with no text
 * prints as a bare array; anything else becomes an object with "ok": true and then "value", "text"
 * or "tables". Cells that pass isWholeNumber print as JSON numbers, everything else as escaped
 * strings.
 */
#include "cli/JsonOutput.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace wavelo::cli {

namespace {

using Line = std::vector<std::string>;

// Empty fields are kept: "a\t\tb" gives three fields, and empty text gives one empty field.
std::vector<std::string> splitOn(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == sep) {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

void quoted(std::ostream& os, const std::string& s) {
    os << '"';
    for (const char ch : s) {
        // Unsigned so that UTF-8 bytes of 0x80 and above pass through unchanged instead of
        // counting as control characters.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': os << "\\\""; break;
        case '\\': os << "\\\\"; break;
        case '\n': os << "\\n"; break;
        case '\r': os << "\\r"; break;
        case '\t': os << "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                os << buf;
            } else {
                os << ch;
            }
        }
    }
    os << '"';
}

// A whole number without leading zeros (and short enough for every JSON reader) is a number.
bool isWholeNumber(const std::string& s) {
    std::size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
    // At most 15 digits, so every such value fits a double exactly; "007" fails, "0" and "-12"
    // pass.
    if (i >= s.size() || s.size() - i > 15)
        return false;
    if (s[i] == '0' && s.size() - i > 1)
        return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

void value(std::ostream& os, const std::string& s) {
    if (isWholeNumber(s))
        os << s;
    else
        quoted(os, s);
}

// The header names the columns; a short row leaves the rest empty, a long one keeps its extra
// fields in the last column.
void table(std::ostream& os, const std::vector<std::string>& lines) {
    // Never empty here: tables are built from non-empty blocks only.
    const Line head = splitOn(lines.front(), '\t');
    os << '[';
    for (std::size_t r = 1; r < lines.size(); ++r) {
        Line cells = splitOn(lines[r], '\t');
        // With a two-column header, "a\tb\tc" becomes "a" and "b\tc".
        while (cells.size() > head.size() && cells.size() > 1) {
            cells[cells.size() - 2] += "\t" + cells.back();
            cells.pop_back();
        }
        os << (r > 1 ? ", " : "") << '{';
        for (std::size_t c = 0; c < head.size(); ++c) {
            os << (c ? ", " : "");
            // An empty header name becomes column1, column2 and so on by position.
            quoted(os, head[c].empty() ? "column" + std::to_string(c + 1) : head[c]);
            os << ": ";
            value(os, c < cells.size() ? cells[c] : std::string());
        }
        os << '}';
    }
    os << ']';
}

} // namespace

void writeJsonString(std::ostream& os, const std::string& s) { quoted(os, s); }
void writeJsonCell(std::ostream& os, const std::string& s) { value(os, s); }

std::string tsvToJson(const std::string& printed) {
    std::vector<std::string> lines = splitOn(printed, '\n');
    // Trailing empty lines are dropped so they do not count as a block.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    // Blocks between empty lines: a block whose first line has a tab is a table.
    std::vector<std::vector<std::string>> tables;
    std::vector<std::string> text;
    for (std::size_t i = 0; i < lines.size();) {
        if (lines[i].empty()) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < lines.size() && !lines[end].empty())
            ++end;
        if (lines[i].find('\t') != std::string::npos)
            tables.emplace_back(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(end));
        else
            text.insert(text.end(), lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(end));
        i = end;
    }
    std::ostringstream os;
    if (tables.size() == 1 && text.empty()) {
        table(os, tables.front());
        os << '\n';
        return os.str();
    }
    os << "{\"ok\": true";
    // A "value" needs exactly one text line that is a whole number; "events" followed by "18" is
    // two lines and becomes a text array.
    if (text.size() == 1 && isWholeNumber(text.front())) {
        os << ", \"value\": " << text.front();
    } else if (!text.empty()) {
        os << ", \"text\": [";
        for (std::size_t i = 0; i < text.size(); ++i) {
            os << (i ? ", " : "");
            quoted(os, text[i]);
        }
        os << ']';
    }
    if (!tables.empty()) {
        os << ", \"tables\": [";
        for (std::size_t i = 0; i < tables.size(); ++i) {
            os << (i ? ", " : "");
            table(os, tables[i]);
        }
        os << ']';
    }
    os << "}\n";
    return os.str();
}

} // namespace wavelo::cli
