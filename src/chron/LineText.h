#pragma once
// Small text helpers shared by the line decoders: 1-based character positions as the wire formats
// are written down, numbers that read as 0 when they are not numbers, and a printable excerpt of
// damaged input for warnings.

#include "core/values/SwimTime.h"

#include <string>
#include <string_view>

namespace wavelo::chron {

// Characters `from` to `to` (1-based, inclusive); shorter when the text ends first.
std::string_view textPart(std::string_view s, std::size_t from, std::size_t to);
// Character `pos` (1-based); NUL beyond the text.
char charAt(std::string_view s, std::size_t pos);
// A decimal number with blanks around it; 0 when it is not one. A sign is kept, so callers can
// refuse negative counts instead of reading them as 0.
int lineNumber(std::string_view text);
// Without leading and trailing blanks.
std::string_view trimBlanks(std::string_view s);
// Without leading and trailing blanks and control characters.
std::string_view trimControls(std::string_view s);
bool hasControl(std::string_view s);
bool startsWithNoCase(std::string_view s, std::string_view prefix);
// True for a blank field or a time as consoles print it: "59.87", "1:02.34", "102.89", "0.00",
// with blanks around it. Used to tell a garbled time from no time.
bool blankOrTimeText(std::string_view s);
// Up to 40 characters of `s` with control and non-ASCII bytes written as \xNN.
std::string excerpt(std::string_view s);

} // namespace wavelo::chron
