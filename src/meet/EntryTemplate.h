#pragma once
// The placeholders of the text templates of certificates and labels, filled from one entry.
// "@CLUB_REGION" has no closing '@' (kept for existing templates).

#include <string>
#include <string_view>

namespace wavelo::meet {

struct EntryTemplateValues {
    std::string name; // the relay legs' names when asked for them, else the swimmer's name text
    std::string age;
    std::string clubShort, clubLong, clubName, clubFullName, clubRegion; // club texts of kinds 0 to 4
    std::string time, preTime, rank, points;
    std::string eventNumber, eventText, eventDate, eventDateShort;
    std::string sexText, catText, relayNames;
};

// One pass over the template: a value that itself contains a placeholder is not expanded again.
std::string fillEntryTemplate(std::string_view templ, const EntryTemplateValues& v);

} // namespace wavelo::meet
