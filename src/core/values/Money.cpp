/*
 * Formats and parses fixed-point money amounts and holds the built-in currency list. moneyText
 * rounds the four-decimal units to cents, groups the whole part with commas and shows whole
 * amounts with ".-". parseMoney removes blanks, takes one leading sign, picks the decimal
 * separator and builds the units digit by digit. currencies builds its list once, on the first
 * call, and hands out the same list afterwards.
 */
#include "core/values/Money.h"

#include <cctype>
#include <cstdlib>

namespace wavelo::core {

std::string moneyText(Money m, const MoneyFormat& f) {
    std::string text;
    // Only an exact zero gets the blank or "-.--" form; a tiny nonzero amount such as 30 units
    // rounds to 0 cents and prints as "0.-".
    if (m.isZero()) {
        if (f.blankZero)
            return {};
        text = "-.--";
    } else {
        const bool negative = m.units < 0;
        std::int64_t a = negative ? -m.units : m.units;
        // Units are 1/10000, so adding 50 before dividing by 100 rounds to cents: 12345 units give
        // 123 cents, 12350 give 124. The sign is put back afterwards, which makes negatives round
        // away from zero as well.
        std::int64_t cents = (a + 50) / 100; // half away from zero
        std::string whole = std::to_string(cents / 100);
        std::string grouped;
        for (size_t i = 0; i < whole.size(); ++i) {
            // A comma goes before a digit when the digits left from it are a multiple of three:
            // "1234567" gets commas before positions 1 and 4, giving "1,234,567".
            if (i > 0 && (whole.size() - i) % 3 == 0)
                grouped += ',';
            grouped += whole[i];
        }
        int frac = static_cast<int>(cents % 100);
        // Cents below 10 are padded, so 5 cents print as ".05".
        text = (negative ? "-" : "") + grouped + "." + (frac < 10 ? "0" : "") + std::to_string(frac);
        if (text.size() >= 3 && text.compare(text.size() - 3, 3, ".00") == 0)
            text.replace(text.size() - 3, 3, ".-");
    }
    // The currency prefix also goes on "-.--"; a blank zero has already returned without one.
    if (!f.currency.empty())
        text = f.currency + "  " + text;
    return text;
}

std::optional<Money> parseMoney(std::string_view text) {
    std::string t;
    // Blanks anywhere are dropped, so "1 234.50" reads like "1234.50".
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            t += c;
    if (t.empty())
        return std::nullopt;
    bool negative = false;
    // Only one leading sign is taken; any later sign fails the digit test below.
    if (t[0] == '-' || t[0] == '+') {
        negative = t[0] == '-';
        t.erase(0, 1);
    }
    // The decimal point is the last '.' or a ',' followed by one or two digits only.
    size_t point = t.rfind('.');
    size_t comma = t.rfind(',');
    // A comma counts as the point only when there is no '.' and at most two characters follow the
    // last comma: "12,50" is 12.50, while "1,234" has three and reads as 1234.
    if (point == std::string::npos && comma != std::string::npos && t.size() - comma - 1 <= 2)
        point = comma;
    std::int64_t whole = 0, frac = 0;
    int fracDigits = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        // Only the chosen point is skipped; any other '.' fails the digit test, so "1.234.5" is
        // refused.
        if (i == point)
            continue;
        if (c == ',' || c == '\'') {
            // Grouping marks after the point are refused, as in "1.2,3".
            if (point != std::string::npos && i > point)
                return std::nullopt;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        if (point != std::string::npos && i > point) {
            // More than four decimals cannot be held in 1/10000 units and are refused.
            if (++fracDigits > 4)
                return std::nullopt;
            frac = frac * 10 + (c - '0');
        } else {
            if (whole > 900000000000000LL)
                return std::nullopt;
            whole = whole * 10 + (c - '0');
        }
    }
    // The decimals are scaled up to four digits: "12.5" gives frac 5, then 5000, and units 125000.
    for (int i = fracDigits; i < 4; ++i)
        frac *= 10;
    std::int64_t units = whole * Money::kScale + frac;
    return Money{negative ? -units : units};
}

const std::vector<Currency>& currencies() {
    static const std::vector<Currency> list = {
        {"USD", "US Dollars"},         {"EUR", "Euro"},
        {"AUD", "Australia Dollars"},  {"CAD", "Canada Dollars"},
        {"CHF", "Switzerland Franks"}, {"DKK", "Denmark Kroner"},
        {"FIM", "Finland Markka"},     {"GBP", "Great Britain Pounds"},
        {"GRD", "Greece Drachmas"},    {"ILS", "Israel New Shekels"},
        {"ISK", "Iceland Krona"},      {"JPY", "Japan Yen"},
        {"NOK", "Norway Kroner"},      {"NZD", "New Zealand Dollars"},
        {"PLN", "Polish Zloty"},       {"RUR", "Russia Rubles"},
        {"SEK", "Sweden Krona"},       {"ZAR", "South Africa Rand"},
    };
    return list;
}

} // namespace wavelo::core
