#pragma once
// Small text helpers shared by many modules: semicolon lists, number lists, name folding.

#include <string>
#include <string_view>
#include <vector>

namespace wavelo::core {

// Semicolon lists: items counted from 1; empty items count.
std::vector<std::string> splitList(std::string_view text, char sep = ';');
int listCount(std::string_view text, char sep = ';');
std::string listItem(std::string_view text, int n, char sep = ';');
std::string joinList(const std::vector<std::string>& items, char sep = ';');

// Number lists: "1-3,5 7" gives 1,2,3,5,7. Items are separated by ',', ';' or blanks; '-' between two
// numbers means every number between. Numbers are clamped to 1..32767, so a range typed by mistake
// cannot exhaust memory. A range written downwards is not expanded: both ends are kept.
std::vector<int> expandNumberList(std::string_view text);
std::string expandNumberListText(std::string_view text, char sep = ';');

// Name folding for sorting and matching: umlauts become two letters, accented letters lose the accent.
// Other characters outside 32..127 stay, or become a blank when `blankOthers` is set. UTF-8 in and out.
std::string foldName(std::string_view text, bool blankOthers = false);

// Lower case, then upper case at the start and after each blank or '-'.
std::string capitalizeName(std::string_view text);

std::string toUpperUtf8(std::string_view text);
std::string toLowerUtf8(std::string_view text);
std::string trim(std::string_view text);

// How swimmer names are shown; the program configuration fills this.
struct NameStyle {
    bool familyUpper = false; // family name in upper case
    bool comma = true;        // "%s, %s" rather than "%s %s"
    bool familyFirst = true;  // family name first
};

// `shortFirst` is set when a report column is too narrow: "Christian" becomes "Ch.", "Anna" "A.".
std::string swimmerName(std::string_view family, std::string_view first, const NameStyle& style,
                        bool shortFirst = false);
std::string shortFirstName(std::string_view first);

} // namespace wavelo::core
