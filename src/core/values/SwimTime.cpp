/*
 * Converts swim times between the packed integer form and the texts people type or print.
 * parseTime splits text on ':', '.' and ',' and builds the value from the last parts, and
 * timeTextProblem repeats its checks to explain a refusal. readTypedTime has a digits-only path,
 * and for other text it runs strayCharacters, then timeTextProblem, then parseTime, range-checking
 * the result on both paths. formatTime and timeDiff keep the flag for missing hundredths through
 * printing and subtraction.
 */
#include "core/values/SwimTime.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

namespace wavelo::core {

namespace {
// Surrounding blanks are ignored. Anything that is not entirely an int, including an empty part,
// reads as 0.
int readInt(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    int v = 0;
    auto [p, ec] = std::from_chars(s.data() + a, s.data() + b, v);
    if (ec != std::errc() || p != s.data() + b)
        return 0;
    return v;
}
// A typed time holds digits and separators only; the last part may end in the mark of missing
// hundredths as times are printed ("23.4*"). Anything else is a slip of the keyboard: read as it
// stands, "1:2a.33" would store 1:00.33 without a word.
std::string strayCharacters(std::string_view t) {
    // The position of the last separator is where a trailing mark for missing hundredths may
    // follow.
    const std::size_t lastSep = t.find_last_of(":.,");
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.' || c == ',')
            continue;
        // "23.4*" or "23.4x": one digit after the last separator, then the mark, then nothing.
        const bool mark = (c == '*' || c == 'x' || c == 'X') && lastSep != std::string_view::npos && i == lastSep + 2 &&
                          i + 1 == t.size() && std::isdigit(static_cast<unsigned char>(t[lastSep + 1]));
        // Any other character, or a mark in another place, is refused: "1:2a.33" and "23.45*" both
        // fail.
        if (!mark)
            return "only digits with ':' and '.' make a time, like 1:02.34";
    }
    return {};
}

} // namespace

SwimTime parseTime(std::string_view text) {
    std::string t(text);
    // Only the exact untrimmed text matches the largest time.
    if (t == "99:99.99" || t == "99:99,99")
        return kMaxTime;
    std::vector<std::string_view> parts;
    std::string_view rest = t;
    size_t start = 0;
    // Reaching the end closes the last part: "1:02.34" gives "1", "02" and "34", and "58.20" gives
    // "58" and "20".
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == ':' || rest[i] == '.' || rest[i] == ',') {
            parts.push_back(rest.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() < 2)
        return kNoTime;
    // Minutes come from the first part and seconds from the second-to-last, so with four parts any
    // middle part is ignored.
    int minutes = parts.size() >= 3 ? readInt(parts.front()) : 0;
    int seconds = readInt(parts[parts.size() - 2]);
    std::string_view last = parts.back();
    while (!last.empty() && std::isspace(static_cast<unsigned char>(last.front())))
        last.remove_prefix(1);
    while (!last.empty() && std::isspace(static_cast<unsigned char>(last.back())))
        last.remove_suffix(1);
    int tenths = 0, hundredths = 0;
    bool flag = false;
    // Only the first two characters of the last part count: "345" gives tenths 3 and hundredths 4.
    // A non-digit second character such as '*' or 'x' sets the flag instead.
    if (!last.empty() && std::isdigit(static_cast<unsigned char>(last[0])))
        tenths = last[0] - '0';
    if (last.size() >= 2) {
        if (std::isdigit(static_cast<unsigned char>(last[1])))
            hundredths = last[1] - '0';
        else
            flag = true;
    }
    // With a minutes field, seconds of 60 or more are a typing slip ("1:60.00" is not 2:00.00); a
    // time typed in seconds alone ("62.34") is the plain count of seconds.
    if (minutes < 0 || seconds < 0 || (parts.size() >= 3 && seconds > 59))
        return kNoTime;
    // "1:02.34" gives 600000 + 20000 + 3000 + 40 = 623040. A flagged time adds 100 in place of the
    // hundredths digit.
    long long v = 600000LL * minutes + 10000LL * seconds + 1000LL * tenths + (flag ? 100 : 10 * hundredths);
    if (v > 0x7fffffffLL)
        return kNoTime;
    return static_cast<SwimTime>(v);
}

std::string timeTextProblem(std::string_view text) {
    if (text == "99:99.99" || text == "99:99,99")
        return {};
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == ':' || text[i] == '.' || text[i] == ',') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    if (parts.size() < 2)
        return "a time needs seconds and hundredths, like 1:02.34 or 58.20";
    // This is the same 60-seconds test that makes parseTime return no time, here turned into
    // words.
    if (const int seconds = readInt(parts[parts.size() - 2]); parts.size() >= 3 && seconds >= 60)
        return "the seconds (" + std::to_string(seconds) + ") must be below 60, like 1:02.34";
    return {};
}

TypedTime readTypedTime(std::string_view text) {
    std::size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1])))
        --b;
    const std::string_view t = text.substr(a, b - a);
    TypedTime out;
    if (t.empty())
        return out;
    const bool digitsOnly = t.find_first_not_of("0123456789") == std::string_view::npos;
    if (digitsOnly) {
        // Without separators only 3 to 6 digits are read.
        if (t.size() < 3 || t.size() > 6) {
            out.problem = "type the time with separators (1:21.33) or as 3 to 6 digits (12133 is 1:21.33)";
            return out;
        }
        // "12133" gives hundredths 33, seconds "21" and minutes "1". "834" gives seconds "8" and
        // no minutes. "5834" reads as 58.34, since four digits or fewer have no minutes and so no
        // 59-second limit.
        const int hundredths = (t[t.size() - 1] - '0') + 10 * (t[t.size() - 2] - '0');
        const int seconds = readInt(t.substr(t.size() > 4 ? t.size() - 4 : 0, t.size() > 4 ? 2 : t.size() - 2));
        const int minutes = t.size() > 4 ? readInt(t.substr(0, t.size() - 4)) : 0;
        if (t.size() > 4 && seconds > 59) {
            out.problem = "the seconds (" + std::to_string(seconds) + ") must be below 60, like 1:02.34";
            return out;
        }
        out.value = makeTime(minutes, seconds, hundredths / 10, hundredths % 10);
    } else {
        if (std::string why = strayCharacters(t); !why.empty()) {
            out.problem = std::move(why);
            return out;
        }
        if (std::string why = timeTextProblem(t); !why.empty()) {
            out.problem = std::move(why);
            return out;
        }
        out.value = parseTime(t);
    }
    // This check covers both paths: a time that reads as zero, such as "0:00.00", and anything
    // above 59:59.99 are refused. "99:99.99" maps to kMaxTime and passes.
    if (out.value <= 0 || out.value > kMaxTime) {
        out.problem = "not a swim time between 0:00.01 and 59:59.99";
        out.value = 0;
    }
    return out;
}

std::string formatTime(SwimTime v, bool withHundredths) {
    if (v < 0) {
        // Differences: print the magnitude, keeping the flag for missing hundredths.
        SwimTime pos;
        // A negative flagged difference keeps the flag in its last three digits: -2900 (three
        // tenths, flagged) gives 100 here, becomes 3100 and prints as "  -00.3*".
        if (((v % 1000) + 1000) % 1000 == kTenthsFlag)
            pos = -((v - kTenthsFlag) / 1000) * 1000 + kTenthsFlag;
        else
            pos = fromHundredths(-toHundredths(v));
        std::string s = formatTime(pos, withHundredths);
        size_t firstDigit = s.find_first_not_of(' ');
        // Printing a magnitude of no time gives an empty string, which is returned without a sign.
        if (firstDigit == std::string::npos)
            return s;
        if (firstDigit > 0)
            s[firstDigit - 1] = '-';
        else
            s.insert(0, "-");
        return s;
    }
    // With no tenths or above and no hundredths digit there is nothing to show, so flag-only and
    // judge-only values also print empty.
    if (v / 1000 == 0 && (v % 100) / 10 == 0)
        return {};
    int minutes = v / 600000;
    int seconds = (v / 10000) % 60;
    int tenths = (v / 1000) % 10;
    bool flag = missingHundredths(v);
    int hundredths = (v / 10) % 10;
    char buf[48];
    if (withHundredths) {
        if (flag)
            std::snprintf(buf, sizeof buf, "%2d:%02d.%d*", minutes, seconds, tenths);
        else
            std::snprintf(buf, sizeof buf, "%2d:%02d.%d%d", minutes, seconds, tenths, hundredths);
    } else {
        std::snprintf(buf, sizeof buf, "%2d:%02d.%d", minutes, seconds, tenths);
    }
    std::string s = buf;
    // Zero minutes are blanked: " 0:23.45" becomes "   23.45", which leaves room for a '-' before
    // the first digit.
    if (s.compare(0, 3, " 0:") == 0)
        s.replace(0, 3, "   ");
    return s;
}

SwimTime timeDiff(SwimTime a, SwimTime b) {
    if (!missingHundredths(a) && !missingHundredths(b)) {
        // Whole tenths are subtracted, then hundredths with a borrow: 1:02.34 minus 1:02.28 gives
        // tenths 1 and hundredths -4, which becomes 0 and 6, that is 60 (0.06). Judge digits are
        // dropped.
        int tenths = a / 1000 - b / 1000;
        int hundredths = (a / 10) % 10 - (b / 10) % 10;
        if (hundredths < 0) {
            hundredths += 10;
            tenths -= 1;
        }
        return tenths * 1000 + hundredths * 10;
    }
    // When either time lacks hundredths, only the tenths are subtracted and the result is flagged.
    return (a / 1000 - b / 1000) * 1000 + kTenthsFlag;
}

std::optional<SwimTime> parseTimeValue(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    long long v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be one integer within ±0x7fffffff; a partial read or an out-of-range
    // value gives no result.
    if (ec != std::errc() || p != text.data() + text.size() || v < -0x7fffffffLL || v > 0x7fffffffLL)
        return std::nullopt;
    return static_cast<SwimTime>(v);
}

} // namespace wavelo::core
