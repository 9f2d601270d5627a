#pragma once
// Ages of swimmers for a meet, and the texts of age ranges of events and age groups.

#include <QDate>
#include <string>

namespace wavelo::core {

enum AgeRule {
    AgeByYear = 0,          // year of the age date - year of birth
    AgeByExactDate = 1,     // less one before the birthday
    AgeBySeasonEndPor = 2,  // plus one after 30 September
    AgeBySeasonQuebec = 3,  // less one before September
    AgeBySeasonStartLux = 4 // less one on or before 15 September
};
constexpr int kAgeRuleCount = 5;
const char* ageRuleLabel(int rule);

constexpr int kNoBirthAge = 99;
// A null birth date gives 99. An unknown rule counts by year.
int swimmerAge(const QDate& birth, const QDate& ageDate, int rule);
// A relay team counts by year, whatever the rule.
int relayAge(int birthYear, const QDate& ageDate);
// Age from a year of birth; with `unknownAsMinus` a year of 0 or 99 gives -1.
int ageFromYear(int birthYear, const QDate& ageDate, bool unknownAsMinus = false);

// Age range text (rules 1..7 of the range table). `rangeGender` is the age group's gender and
// `eventGender` the event's; when both are given and differ, the gender is appended.
std::string ageRangeText(int minAge, int maxAge, bool longForm, int rangeGender = -1, int eventGender = -1);

// "%d. Mannschaft" with the number, then ", " and the gender name when a gender is given.
std::string teamText(int number, int gender = -1);

} // namespace wavelo::core
