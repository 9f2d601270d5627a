#pragma once
// Swim times as stored in every table:
//   value = minutes*600000 + seconds*10000 + tenths*1000 + flag*100 + hundredths*10 + judge
// `flag` marks a time taken to the tenth only (its hundredths digit is then 0); `judge` is the finish
// judge's place in result times and 0 elsewhere. Integer order is time order. 0 is no time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wavelo::core {

using SwimTime = std::int32_t;

constexpr SwimTime kNoTime = 0;
constexpr SwimTime kMaxTime = 35999090; // 59:59.99, also "no entry time"
constexpr SwimTime kTenthsFlag = 100;

// Any value below 11 counts as no time where results are tested.
constexpr bool hasTime(SwimTime v) { return v >= 11; }
constexpr bool missingHundredths(SwimTime v) { return (v % 1000) / 100 == 1; }
constexpr int judgeDigit(SwimTime v) { return v % 10; }

constexpr std::int32_t toHundredths(SwimTime v) { return (v / 1000) * 10 + ((v % 1000) / 10) % 10; }
constexpr SwimTime fromHundredths(std::int32_t h) { return (h / 10) * 1000 + (h % 10) * 10; }

constexpr SwimTime makeTime(int minutes, int seconds, int tenths, int hundredths, bool noHundredths = false) {
    return minutes * 600000 + seconds * 10000 + tenths * 1000 + (noHundredths ? 100 : hundredths * 10);
}

// Reads the text forms people type: "1:23.45", "23,45", "23.4" (no hundredths given: 0),
// "23.4x" (hundredths missing: flag set), "99:99.99" (the largest time). Fewer than two parts gives 0,
// and so does a seconds field of 60 or more after minutes ("1:60.00" is not 2:00.00: a typing slip
// must not turn into another time); seconds alone count on ("62.34" is 1:02.34). timeTextProblem says
// why.
SwimTime parseTime(std::string_view text);
// Why parseTime cannot read `text` (too few parts, seconds of 60 or more after minutes), in words for
// the user;
// empty otherwise. A text may still read as 0 ("0:00.00").
std::string timeTextProblem(std::string_view text);

// A time as a user types it: the results page, the entry time field and the command line all read
// typed times here. Text with separators reads as parseTime does, and is refused where
// timeTextProblem names a problem. Digits alone are read from the right: the last two are the
// hundredths, the two before them the seconds, the rest the minutes ("12133" is 1:21.33, "5834" is
// 58.34, "834" is 8.34); fewer than three or more than six digits, or seconds of 60 or more after
// minutes, are refused. Blank text is no time (value 0, no problem). A text that reads as no time or
// as more than 59:59.99 is refused too, and so is any character but digits, ':', '.' and ',' (a
// trailing '*' or 'x' marks missing hundredths as in "23.4*"); `problem` says why in words for the user.
struct TypedTime {
    SwimTime value = 0;
    std::string problem; // empty: read
    bool ok() const { return problem.empty(); }
};
TypedTime readTypedTime(std::string_view text);

// " 1:23.45", "   23.45", "   23.4*"; empty for no time. Negative values (differences) get a '-'.
std::string formatTime(SwimTime v, bool withHundredths = true);

// a - b with a borrow between hundredths and tenths. When either lacks hundredths the result is
// the difference in tenths, flagged.
SwimTime timeDiff(SwimTime a, SwimTime b);

// Strict reading of a stored value given as text (command line, settings): digits only, in range.
std::optional<SwimTime> parseTimeValue(std::string_view text);

} // namespace wavelo::core
