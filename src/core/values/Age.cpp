/*
 * Turns birth dates or years into a swimmer's age under one of the age rules, and builds the short
 * and long texts of age ranges and relay team names. The texts take their templates and gender
 * names from the installed label lists and fill them through fmt, so loading a language changes
 * every range text without touching this code.
 */
#include "core/values/Age.h"

#include "core/values/Labels.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextFormat.h"

#include <array>
#include <cstdio>

namespace wavelo::core {

// The labels are indexed by the AgeRule values; a rule outside 0..kAgeRuleCount-1 gives an empty
// text instead of reading past the array.
const char* ageRuleLabel(int rule) {
    static const std::array<const char*, kAgeRuleCount> labels = {
        "nur Jahrgang berücksichtigen",
        "Alter bezüglich genauem Datum",
        "POR: nur Jahrgang, bezüglich Ende der Saison (30.9.)",
        "CAN/Quebec: Alter bezüglich 31.12. in laufender Saison (1.9. - 31.8.)",
        "LUX: nur Jahrgang, bezüglich Beginn der Saison (16.9.)",
    };
    return rule >= 0 && rule < kAgeRuleCount ? labels[static_cast<size_t>(rule)] : "";
}

namespace {
// Month and day compared as the text "mm.dd", i.e. as the number mm*100+dd.
int monthDay(const QDate& d) { return d.month() * 100 + d.day(); }
} // namespace

// Starts from the difference of the years and corrects it by one where the rule asks. Example for
// AgeByExactDate: born 2010-05-20 with age date 2024-03-01 gives 14, and 520 > 301 makes it 13.
// Under AgeBySeasonEndPor an age date of 2024-10-05 gives 1005 > 930, so one year is added.
int swimmerAge(const QDate& birth, const QDate& ageDate, int rule) {
    if (!birth.isValid() || !ageDate.isValid())
        return kNoBirthAge;
    int age = ageDate.year() - birth.year();
    switch (rule) {
    case AgeByExactDate:
        if (monthDay(birth) > monthDay(ageDate))
            --age;
        break;
    case AgeBySeasonEndPor:
        if (monthDay(ageDate) > 930)
            ++age;
        break;
    case AgeBySeasonQuebec:
        if (ageDate.month() < 9)
            --age;
        break;
    case AgeBySeasonStartLux:
        if (monthDay(ageDate) <= 915)
            --age;
        break;
    default: break;
    }
    return age;
}

int relayAge(int birthYear, const QDate& ageDate) { return ageDate.year() - birthYear; }

int ageFromYear(int birthYear, const QDate& ageDate, bool unknownAsMinus) {
    if (unknownAsMinus && (birthYear == 0 || birthYear == 99))
        return -1;
    return ageDate.year() - birthYear;
}

namespace {
bool isOpenMax(int max) { return max == 99 || max == 999; }
bool isSumMax(int max) {
    switch (max) {
    case 119:
    case 159:
    case 199:
    case 239:
    case 279:
    case 319:
    case 359:
    case 399: return true;
    default: return false;
    }
}
// An index past the end falls back to the first entry, so a language that gives a single template
// uses it for both styles; an empty list gives an empty text.
std::string slot(const std::vector<std::string>& list, size_t i) {
    return i < list.size() ? list[i] : (list.empty() ? std::string() : list.front());
}
} // namespace

std::string ageRangeText(int minAge, int maxAge, bool longForm, int rangeGender, int eventGender) {
    const SwimLabels& l = swimLabels();
    // Masters relays give sums of ages: their texts use the second style.
    const size_t style = (minAge >= 100 || maxAge > 118) ? 1 : 0;
    const std::string years = slot(l.yearsTemplate, style);
    std::string text;
    // The branches are tried in order, so a minimum of 0 with an open maximum is caught before the
    // general ones. In short form, 12 to 99 reads "12 +", 12 to 14 reads "12-14", and 0 to 12
    // falls to the last branch as "- 12".
    if (minAge == 0 && isOpenMax(maxAge))
        text = slot(l.openAge, longForm ? 1 : 0);
    else if (minAge == 0 && maxAge == 0)
        text = "-";
    else if (minAge == maxAge)
        text = longForm ? fmt(years, std::to_string(minAge)) : std::to_string(minAge);
    else if (minAge > 0 && isOpenMax(maxAge))
        text = longForm ? fmt(slot(l.olderTemplate, style), minAge) : std::to_string(minAge) + " +";
    else if (minAge > 0 && isSumMax(maxAge))
        text = longForm ? fmt(years, std::to_string(minAge) + " - " + std::to_string(maxAge))
                        : std::to_string(minAge) + "+";
    else if (minAge > 0)
        text = longForm ? fmt(years, std::to_string(minAge) + " - " + std::to_string(maxAge))
                        : std::to_string(minAge) + "-" + std::to_string(maxAge);
    else
        text = longForm ? fmt(slot(l.youngerTemplate, style), maxAge) : "- " + std::to_string(maxAge);
    // A range whose gender matches its event's, or where either gender is unknown, gets no gender
    // text.
    if (rangeGender >= 0 && eventGender >= 0 && rangeGender != eventGender)
        text += ", " + (longForm ? genderName(rangeGender) : genderLetter(rangeGender));
    return text;
}

std::string teamText(int number, int gender) {
    std::string text = fmt(swimLabels().teamTemplate, number);
    if (gender >= 0)
        text += ", " + genderName(gender);
    return text;
}

} // namespace wavelo::core
