#pragma once
// Fills format strings that come from language files. The templates are outside input, so they are
// never handed to printf: a placeholder without a matching argument shows a visible marker instead.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace wavelo {

using FormatArg = std::variant<std::int64_t, std::string>;

// Understands %s, %d, %u, %x, %%, an optional '-', zero flag and width ("%2d", "%-10s", "%.2d"
// precision is read and ignored). A %d given a text, or a %s given a number, still prints the value;
// a placeholder with no argument left prints "<?>".
std::string formatText(std::string_view templ, const std::vector<FormatArg>& args);

inline FormatArg toFormatArg(const std::string& s) { return s; }
inline FormatArg toFormatArg(std::string_view s) { return std::string(s); }
inline FormatArg toFormatArg(const char* s) { return std::string(s); }
template <typename I>
requires std::is_integral_v<I> FormatArg toFormatArg(I v) { return static_cast<std::int64_t>(v); }

template <typename... A> std::string fmt(std::string_view templ, A&&... args) {
    std::vector<FormatArg> list;
    (list.push_back(toFormatArg(std::forward<A>(args))), ...);
    return formatText(templ, list);
}

} // namespace wavelo
