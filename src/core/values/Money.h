#pragma once
// Money amounts: 64-bit fixed point with four decimals, never floating point.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::core {

struct Money {
    std::int64_t units = 0; // 1/10000 of the currency unit

    static constexpr std::int64_t kScale = 10000;
    static Money fromCents(std::int64_t cents) { return {cents * 100}; }
    bool isZero() const { return units == 0; }
    Money operator+(Money o) const { return {units + o.units}; }
    Money operator-(Money o) const { return {units - o.units}; }
    Money operator*(std::int64_t n) const { return {units * n}; }
    Money& operator+=(Money o) {
        units += o.units;
        return *this;
    }
    auto operator<=>(const Money&) const = default;
};

struct MoneyFormat {
    bool blankZero = false; // zero gives "" instead of "-.--"
    std::string currency;   // put in front with two blanks when not empty
};

// "#,##0.00" rounded half away from zero, then ".00" shown as ".-".
std::string moneyText(Money m, const MoneyFormat& f = {});
// Reads "1234.5", "1'234.50", "1,234.50", "12,50" (a lone comma with at most two decimals is the
// decimal point). Nothing but digits, one sign and separators is accepted.
std::optional<Money> parseMoney(std::string_view text);

struct Currency {
    const char* code;
    const char* name;
};
const std::vector<Currency>& currencies();
inline const char* defaultCurrency() { return "USD"; }

} // namespace wavelo::core
