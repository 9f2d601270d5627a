// Date texts: the settings' pattern letters with the loaded language's names.

#include "core/values/Dates.h"

#include <gtest/gtest.h>

using namespace wavelo::core;

namespace {

DateNames german() {
    return {{"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
             "Dezember"},
            {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
            {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
            {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"}};
}

class DatesTest : public ::testing::Test {
protected:
    void TearDown() override {
        setDateNames(DateNames::english());
        setDateFormats("dddd, d. mmmm yyyy", "dd.mm.yyyy");
    }
};

} // namespace

TEST_F(DatesTest, PatternLettersWithGermanNames) {
    setDateNames(german());
    const QDate saturday(2026, 10, 17), sunday(2026, 3, 1);
    struct Case {
        const char* pattern;
        QDate date;
        const char* expected;
    } cases[] = {
        {"dddd, d. mmmm yyyy", saturday, "Samstag, 17. Oktober 2026"},
        {"ddd d.m.yy", saturday, "Sa 17.10.26"},
        {"dd.mm.yyyy", sunday, "01.03.2026"},
        {"d. mmm yyyy", sunday, "1. Mär 2026"},
        {"dddd", sunday, "Sonntag"}, // the names start with Sunday, Qt's weekdays with Monday
        {"mmmm d, yyyy", QDate(2026, 12, 31), "Dezember 31, 2026"},
        {"'Tag' d", saturday, "Tag 17"}, // quoted text is copied, its letters are not pattern letters
        {"\"am\" dd.MM.yyyy", saturday, "am 17.10.2026"},
        {"yy", QDate(2005, 1, 1), "05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDate(c.date, c.pattern), c.expected) << c.pattern;
}

TEST_F(DatesTest, InstalledFormatsAndRefusedLists) {
    setDateFormats("d.m.yyyy", "");
    EXPECT_EQ(longDate(QDate(2024, 3, 5)), "5.3.2024");
    EXPECT_EQ(shortDate(QDate(2024, 3, 5)), "05.03.2024"); // an empty pattern keeps the one before
    EXPECT_EQ(shortDate(QDate()), "");
    DateNames wrong = german();
    wrong.longMonths.pop_back(); // 11 names: a broken language text must not shift the months
    setDateNames(wrong);
    EXPECT_EQ(formatDate(QDate(2026, 12, 6), "mmmm dddd"), "December Sonntag");
}

// The fast reading of stored dates must agree with Qt's ISO reading on what the tables hold.
TEST(StoredDate, AgreesWithQtOnStoredForms) {
    const char* const samples[] = {
        "2012-03-05", "2012-03-05T10:00:00", "2012-03-05 10:00", "2012-02-30", "2012-3-5",  "2012-03-051", "",
        "20120305",   "2012/03/05",          "abcd-ef-gh",       "1899-12-30", "2024-02-29"};
    for (const char* s : samples)
        EXPECT_EQ(storedDate(s), QDate::fromString(QString::fromLatin1(s), Qt::ISODate)) << s;
    EXPECT_EQ(storedDate("20120305", true), QDate(2012, 3, 5));
    EXPECT_FALSE(storedDate("2012030", true).isValid());
    EXPECT_FALSE(storedDate("20121305", true).isValid());
}
