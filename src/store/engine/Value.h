/*
 * Holds one field as a variant of nothing, a 64-bit integer or a string. Ints and bools widen to
 * the integer, so Value(true) == Value(1), while Value(1) != Value("1") because the defaulted
 * equality compares the held alternative first.
 */
#pragma once
// One field value as the engine stores it: null, a whole number (integers, booleans, money in
// 1/10000) or text (strings, memos, dates "YYYY-MM-DD", times "HH:MM:SS[.zzz]").

#include <cstdint>
#include <string>
#include <variant>

namespace wavelo::store {

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : m_v(std::int64_t{v}) {}
    Value(std::int64_t v) : m_v(v) {}
    Value(bool v) : m_v(std::int64_t{v ? 1 : 0}) {}
    Value(std::string v) : m_v(std::move(v)) {}
    Value(const char* v) : m_v(std::string(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_v); }
    bool isInt() const { return std::holds_alternative<std::int64_t>(m_v); }
    bool isText() const { return std::holds_alternative<std::string>(m_v); }
    // Text is read by std::stoll, which skips leading spaces and stops at the first non-digit: "42
    // m" gives 42, while "abc" and null give 0.
    std::int64_t toInt() const {
        if (isInt())
            return std::get<std::int64_t>(m_v);
        if (isText()) {
            try {
                return std::stoll(std::get<std::string>(m_v));
            } catch (...) {
                return 0;
            }
        }
        return 0;
    }
    std::string toText() const {
        if (isText())
            return std::get<std::string>(m_v);
        if (isInt())
            return std::to_string(std::get<std::int64_t>(m_v));
        return {};
    }
    // Points into the value only when it holds text, otherwise null; nothing is converted.
    const std::string* textPtr() const { return std::get_if<std::string>(&m_v); }
    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, std::int64_t, std::string> m_v;
};

} // namespace wavelo::store
