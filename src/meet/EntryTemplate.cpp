/*
 * Replaces each placeholder in a certificate or label template with the matching entry text in one
 * left-to-right scan. Every other character is copied as it stands.
 */
#include "meet/EntryTemplate.h"

#include <utility>
#include <vector>

namespace wavelo::meet {

std::string fillEntryTemplate(std::string_view templ, const EntryTemplateValues& v) {
    // At each '@' the keys are tried in this order and the first one whose whole text starts there
    // wins. A later key that begins with an earlier key is therefore never reached.
    const std::vector<std::pair<std::string_view, const std::string*>> placeholders = {
        {"@NAME@", &v.name},
        {"@AGE@", &v.age},
        {"@CLUB_SHORT@", &v.clubShort},
        {"@CLUB_LONG@", &v.clubLong},
        {"@CLUB_NAME@", &v.clubName},
        {"@CLUB_FULLNAME@", &v.clubFullName},
        {"@CLUB_REGION", &v.clubRegion},
        {"@TIME@", &v.time},
        {"@PRE_TIME@", &v.preTime},
        {"@RANK@", &v.rank},
        {"@POINTS@", &v.points},
        {"@EVENT_NUMB@", &v.eventNumber},
        {"@EVENT_TEXT@", &v.eventText},
        {"@EVENT_DATE@", &v.eventDate},
        {"@EVENT_DATE_SHORT@", &v.eventDateShort},
        {"@SEX_TEXT@", &v.sexText},
        {"@CAT_TEXT@", &v.catText},
        {"@RELAY_NAMES@", &v.relayNames},
    };
    std::string out;
    size_t i = 0;
    while (i < templ.size()) {
        bool replaced = false;
        if (templ[i] == '@')
            for (const auto& [key, value] : placeholders)
                if (templ.substr(i, key.size()) == key) {
                    out += *value;
                    i += key.size();
                    replaced = true;
                    break;
                }
        if (!replaced)
            out += templ[i++];
    }
    return out;
}

} // namespace wavelo::meet
