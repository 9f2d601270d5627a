/*
 * Checks the age helpers with cases on each side of the dates where an age changes, then the texts
 * for age ranges, genders and team numbers.
 */
#include "core/values/Age.h"

#include <gtest/gtest.h>

using namespace wavelo::core;

namespace {
QDate d(int y, int m, int day) { return QDate(y, m, day); }
} // namespace

TEST(Age, RulesAroundTheirBoundaries) {
    struct Case {
        QDate birth, ageDate;
        int rule, age;
    };
    // Rule 0 takes the difference of the years alone, and rule 1 counts whole years up to the
    // birthday. Rules 2 to 4 change the age on a fixed day of the year. For a birth on 1 January
    // 2010 the test expects these changes: under rule 2, 14 becomes 15 on 1 October; under rule 3,
    // 13 becomes 14 on 1 September; under rule 4, 13 becomes 14 on 16 September. An invalid birth
    // date yields 99.
    const Case cases[] = {
        {d(2010, 12, 15), d(2024, 12, 10), 0, 14},
        {d(2010, 12, 15), d(2024, 12, 10), 1, 13}, // birthday not yet reached
        {d(2010, 12, 10), d(2024, 12, 10), 1, 14}, // on the birthday
        {d(2010, 12, 11), d(2024, 12, 10), 1, 13}, // the birthday tomorrow
        {d(2010, 12, 9), d(2024, 12, 10), 1, 14},  // the birthday yesterday
        {d(2012, 2, 29), d(2024, 2, 28), 1, 11},   // born on a leap day: the day before it
        {d(2012, 2, 29), d(2024, 2, 29), 1, 12},   // on it
        {d(2012, 2, 29), d(2023, 3, 1), 1, 11},    // a year without it: "02.29" has passed by 1 March
        {d(2010, 12, 10), d(2024, 12, 10), 0, 14}, // rule 0 counts years only, birthday or not
        {d(2010, 12, 11), d(2024, 12, 10), 0, 14},
        {d(2010, 1, 1), d(2024, 9, 30), 2, 14},
        {d(2010, 1, 1), d(2024, 10, 1), 2, 15},
        {d(2010, 1, 1), d(2024, 8, 31), 3, 13},
        {d(2010, 1, 1), d(2024, 9, 1), 3, 14},
        {d(2010, 1, 1), d(2024, 9, 15), 4, 13},
        {d(2010, 1, 1), d(2024, 9, 16), 4, 14},
        {QDate(), d(2024, 9, 16), 1, 99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(swimmerAge(c.birth, c.ageDate, c.rule), c.age)
            << c.birth.toString().toStdString() << " rule " << c.rule;
    EXPECT_EQ(relayAge(1960, d(2024, 1, 1)), 64);
    // A birth year of 99 or 0 yields -1 rather than an age.
    EXPECT_EQ(ageFromYear(99, d(2024, 1, 1), true), -1);
    EXPECT_EQ(ageFromYear(0, d(2024, 1, 1), true), -1);
    EXPECT_EQ(ageFromYear(2000, d(2024, 1, 1), true), 24);
}

TEST(Age, RangeTexts) {
    struct Case {
        int lo, hi;
        const char* shortText;
        const char* longText;
    };
    // A lower bound of 0 with an upper bound of 99 or 999 reads as the general category, and 0 to
    // 0 reads as a dash. Bounds of 100 or more switch the long text to the AK. form.
    const Case cases[] = {
        {0, 99, "allg.", "allg. Kategorie"},
        {0, 999, "allg.", "allg. Kategorie"},
        {0, 0, "-", "-"},
        {12, 12, "12", "12 Jahre"},
        {11, 12, "11-12", "11 - 12 Jahre"},
        {18, 99, "18 +", "18 Jahre und älter"},
        {120, 159, "120+", "AK.  120 - 159"},
        {100, 119, "100+", "AK.  100 - 119"},
        {0, 10, "- 10", "10 Jahre und jünger"},
        {0, 200, "- 200", "AK. 200 und jünger"},
        {160, 999, "160 +", "AK. 160 und älter"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ageRangeText(c.lo, c.hi, false), c.shortText) << c.lo << "-" << c.hi;
        EXPECT_EQ(ageRangeText(c.lo, c.hi, true), c.longText) << c.lo << "-" << c.hi;
    }
    // The gender pair 1, 2 appends the short D or the long Damen, while 1, 1 appends nothing.
    EXPECT_EQ(ageRangeText(11, 12, false, 1, 2), "11-12, D");
    EXPECT_EQ(ageRangeText(11, 12, true, 1, 2), "11 - 12 Jahre, Damen");
    EXPECT_EQ(ageRangeText(11, 12, true, 1, 1), "11 - 12 Jahre");
    EXPECT_EQ(teamText(2), "2. Mannschaft");
    EXPECT_EQ(teamText(1, 0), "1. Mannschaft, Herren");
}
