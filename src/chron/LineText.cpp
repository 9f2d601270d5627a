/*
 * String helpers for fixed-column wire formats. Positions are 1-based and inclusive, and
 * out-of-range requests give empty results instead of failing. The file also has tolerant number
 * reading, trimming, control detection and time-shape checking, plus a printable excerpt of input
 * for warning texts.
 */
#include "chron/LineText.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace wavelo::chron {

std::string_view textPart(std::string_view s, std::size_t from, std::size_t to) {
    // Position 0, a start past the end, or an end before the start gives empty; substr clips an
    // end past the text, so textPart("QA12", 3, 10) is "12".
    if (from < 1 || from > s.size() || to < from)
        return {};
    return s.substr(from - 1, to - from + 1);
}

char charAt(std::string_view s, std::size_t pos) { return pos >= 1 && pos <= s.size() ? s[pos - 1] : '\0'; }

int lineNumber(std::string_view text) {
    text = trimBlanks(text);
    if (text.empty())
        return 0;
    int v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars accepts a leading '-' but not '+', so " -3 " gives -3 while "+3" and "3x" give 0.
    return ec == std::errc() && p == text.data() + text.size() ? v : 0;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::string_view trimControls(std::string_view s) {
    // Every byte up to 0x20 counts, blank included; bytes from 0x80 are compared as unsigned and
    // kept.
    auto weak = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!s.empty() && weak(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && weak(s.back()))
        s.remove_suffix(1);
    return s;
}

bool hasControl(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool blankOrTimeText(std::string_view s) {
    s = trimBlanks(s);
    if (s.empty())
        return true;
    std::size_t i = 0;
    auto digits = [&](std::size_t most) {
        std::size_t n = 0;
        while (i < s.size() && n < most && std::isdigit(static_cast<unsigned char>(s[i]))) {
            ++i;
            ++n;
        }
        return n;
    };
    // One to three leading digits; with a colon the minutes must be at most two digits, and
    // exactly two second digits must follow.
    std::size_t lead = digits(3);
    if (lead == 0)
        return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (lead > 2 || digits(2) != 2)
            return false;
    }
    // A '.' or ',' separator is required and must end in one or two fraction digits: "102.89" and
    // "1:02,3" pass, "59", "1234.5" and "1:2.34" fail.
    if (i >= s.size() || (s[i] != '.' && s[i] != ','))
        return false;
    ++i;
    std::size_t frac = digits(2);
    return frac >= 1 && i == s.size();
}

std::string excerpt(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size() && i < 40; ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    // Only the first 40 input bytes are shown; "..." marks that more followed.
    if (s.size() > 40)
        out += "...";
    return out;
}

} // namespace wavelo::chron
