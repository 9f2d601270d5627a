#pragma once
// Data versions of meet and base files are compared as texts: "7.06" < "7.50" < "A0001" < "A0002".

#include <string_view>

namespace wavelo::store {

inline constexpr std::string_view kDataVersion = "A0002";
inline constexpr std::string_view kDefaultFileVersion = "7.01";

inline bool versionBelow(std::string_view version, std::string_view limit) { return version < limit; }

} // namespace wavelo::store
