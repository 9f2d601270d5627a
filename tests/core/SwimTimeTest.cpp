/*
 * Checks SwimTime, an integer time value, through parsing of typed text, strict parsing of stored
 * numbers, fixed-width printing, differences and conversion to hundredths. The cases show the
 * layout: tenths of a second times 1000, plus the hundredth digit times 10, plus 100 when the
 * hundredth is missing. So 23.45 is 234050 and 23.4x is 234100, and integer order stays time
 * order.
 */
#include "core/values/SwimTime.h"

#include <gtest/gtest.h>

using namespace wavelo::core;

struct ParseCase {
    const char* text;
    SwimTime value;
};

TEST(SwimTime, ParsesTypedTexts) {
    // Seconds without a fraction read as 0. Both 99:99.99 and 59:59.99 read as kMaxTime.
    const ParseCase cases[] = {
        {"1:23.45", 834050},
        {"23.45", 234050},
        {"23,45", 234050},
        {"23", 0},
        {"23.4", 234000},
        {"23.4x", 234100},
        {"99:99.99", kMaxTime},
        {"99:99,99", kMaxTime},
        {"", 0},
        {"1:02:03.4", 634000}, // parts between minutes and seconds are ignored
        {" 59:59.99", kMaxTime},
        {"0:00.01", 10},
        {"12:00.0 ", 7200000},
        // Seconds of 60 or more after minutes are a typing slip, not the next minute; seconds alone
        // count on.
        {"1:60.00", 0},
        {"75.12", 751020},
        {"0:59.99", 599090},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTime(c.text), c.value) << c.text;
    // timeTextProblem explains why a text was refused; only key phrases are checked, so the
    // wording around them may change.
    EXPECT_NE(timeTextProblem("1:60.00").find("below 60"), std::string::npos);
    EXPECT_NE(timeTextProblem("23").find("seconds and hundredths"), std::string::npos);
    for (const char* fine : {"99:99.99", "1:59.99", "0:00.00", "62.34"})
        EXPECT_EQ(timeTextProblem(fine), "") << fine;
}

// What a timekeeper types: digits and separators, or the printed mark of missing hundredths; a
// stray letter is refused instead of being read as 0 in its part.
TEST(SwimTime, TypedTimesRefuseStrayCharacters) {
    const ParseCase read[] = {
        {"1:02.34", 623040}, {" 58,20 ", 582000}, {"23.4*", 234100}, {"23.4x", 234100}, {"12133", 813030},
    };
    // A '*' or 'x' marks a missing hundredth, and plain digits read as a packed time: 12133 is
    // 1:21.33, which is 813030.
    for (const auto& c : read) {
        const TypedTime t = readTypedTime(c.text);
        EXPECT_TRUE(t.ok()) << c.text << ": " << t.problem;
        EXPECT_EQ(t.value, c.value) << c.text;
    }
    // The refused texts hold a letter in any part, a sign, a unit, a mark before a digit, or a
    // mark after a full hundredth. Every refused text has value 0.
    for (const char* bad : {"1:2a.33", "1:02.3a4", "1:02.34x", "-1:02.34", "1:02.34s", "l:02.34", "1:02.*4", "x.45"}) {
        const TypedTime t = readTypedTime(bad);
        EXPECT_FALSE(t.ok()) << bad;
        EXPECT_EQ(t.value, 0) << bad;
        EXPECT_NE(t.problem.find("only digits"), std::string::npos) << bad << ": " << t.problem;
    }
}

TEST(SwimTime, PrintsFixedWidth) {
    const ParseCase cases[] = {
        {" 1:23.45", 834050}, {"   23.45", 234050}, {"   23.4*", 234100},    {"", 0}, {"", 100}, {"59:59.99", kMaxTime},
        {"   00.01", 10},     {"   23.45", 234051}, {"100:00.00", 60000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatTime(c.value), c.text) << c.value;
    // With false the hundredth digit is left off.
    EXPECT_EQ(formatTime(834050, false), " 1:23.4");
}

TEST(SwimTime, RoundTripsEveryHundredthOfAMinute) {
    // Every hundredth from 0.01 s to 59.99 s must survive both conversions and a print-and-parse
    // round trip. ASSERT stops at the first failing value.
    for (std::int32_t h = 1; h < 6000; ++h) {
        SwimTime v = fromHundredths(h);
        ASSERT_EQ(toHundredths(v), h);
        ASSERT_EQ(parseTime(formatTime(v)), v) << formatTime(v);
    }
}

TEST(SwimTime, DifferenceBorrowsAndKeepsTheFlag) {
    // Subtraction borrows digit by digit. 23.45 minus 23.47 gives -920, one tenth below zero plus
    // 8 hundredths, which prints as -00.02. The missing-hundredth flag survives as 100 when the
    // rest cancels.
    EXPECT_EQ(timeDiff(234050, 234070), -920); // two hundredths below zero
    EXPECT_EQ(toHundredths(timeDiff(234050, 234070)), -2);
    EXPECT_EQ(formatTime(timeDiff(234050, 234070)), "  -00.02");
    EXPECT_EQ(timeDiff(234050, 234100), 100); // zero tenths, flagged
    EXPECT_EQ(timeDiff(834050, 234050), 600000);
    EXPECT_EQ(timeDiff(235010, 234090), 20);
    EXPECT_EQ(formatTime(timeDiff(233100, 234050)), "  -00.1*");
}

TEST(SwimTime, IntegerOrderIsTimeOrder) {
    EXPECT_LT(parseTime("23.45"), parseTime("23.4x"));
    EXPECT_LT(parseTime("23.4x"), parseTime("23.50"));
    // The cut of hasTime lies between 10 and 11.
    EXPECT_FALSE(hasTime(10));
    EXPECT_TRUE(hasTime(11));
}

TEST(SwimTime, StrictValueReading) {
    // parseTimeValue reads a stored integer strictly. Any non-digit, empty text or a number beyond
    // the integer range yields nothing.
    EXPECT_EQ(parseTimeValue("834050"), 834050);
    EXPECT_FALSE(parseTimeValue("abc"));
    EXPECT_FALSE(parseTimeValue("12a"));
    EXPECT_FALSE(parseTimeValue(""));
    EXPECT_FALSE(parseTimeValue("99999999999"));
}
