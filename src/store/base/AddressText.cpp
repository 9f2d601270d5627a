/*
 * Builds the multi-line postal address text of a club from AddressFields. addressBlock joins the
 * trimmed street lines and a place line whose order depends on the club's nation code. It adds the
 * nation's name when that nation differs from the home nation. addressBlockWithName puts the
 * address name, and optionally a club name, above that block. Both results pass through trim and
 * collapseBreaks, so empty fields leave no blank lines.
 */
#include "store/base/AddressText.h"

#include "core/values/Nations.h"
#include "core/values/TextLists.h"

namespace wavelo::store {

namespace {
// Each pass removes one newline of a "\n\n" pair until none is left, e.g. "A\n\n\nB" becomes
// "A\n\nB", then "A\nB".
std::string collapseBreaks(std::string s) {
    size_t pos;
    while ((pos = s.find("\n\n")) != std::string::npos)
        s.erase(pos, 1);
    return s;
}
} // namespace

std::string addressBlock(const AddressFields& a, const std::string& clubNation, const std::string& homeNation) {
    std::string text = core::trim(core::trim(a.strasse) + "\n" + core::trim(a.strasse2)) + "\n";
    const std::string nation = core::toUpperUtf8(clubNation);
    if (nation == "USA" || nation == "CAN" || nation == "AUS") {
        // The comma form needs a place and a state or zip; otherwise the parts are joined by
        // spaces and trimmed, e.g. ort "" with state "CA" and plz "90210" gives "CA 90210".
        if (!a.ort.empty() && !(a.state + a.plz).empty())
            text += a.ort + ", " + a.state + " " + a.plz;
        else
            text += core::trim(a.ort + " " + a.state + " " + a.plz);
    } else {
        text += a.plz + " " + a.ort;
    }
    // Both nations are upper-cased, so the comparison ignores case; an empty club nation never
    // adds a line.
    if (!nation.empty() && nation != core::toUpperUtf8(homeNation))
        text += "\n" + core::Nations::instance().nationName(nation);
    return collapseBreaks(core::trim(text));
}

std::string addressBlockWithName(const AddressFields& a, const std::string& clubNation, const std::string& homeNation,
                                 const std::string& clubLong, const std::string& clubShort, bool withClubName,
                                 int clubAddressType) {
    std::string text = a.name + "\n" + addressBlock(a, clubNation, homeNation);
    // ClubAddressNoName or any other type value adds no club line.
    if (withClubName && a.name != clubLong && a.name != clubShort) {
        if (clubAddressType == ClubAddressLongName)
            text = clubLong + "\n" + text;
        else if (clubAddressType == ClubAddressShortName)
            text = clubShort + "\n" + text;
    }
    return collapseBreaks(core::trim(text));
}

std::string faxText(const std::string& number, bool withPrefix) { return withPrefix ? "Fax " + number : number; }

} // namespace wavelo::store
