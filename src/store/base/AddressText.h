#pragma once
// Address texts of clubs for lists, labels and letters.

#include <string>

namespace wavelo::store {

struct AddressFields {
    std::string name;
    std::string strasse;
    std::string strasse2;
    std::string plz;
    std::string ort;
    std::string state;
};

// Street lines, then place: "Ort, State PLZ" for USA, CAN and AUS, else "PLZ Ort"; the nation's
// name on a last line when the club's nation is not the caller's home nation.
std::string addressBlock(const AddressFields& a, const std::string& clubNation, const std::string& homeNation);

enum ClubAddressType { ClubAddressLongName = 0, ClubAddressShortName = 1, ClubAddressNoName = 2 };
// The block with the address name first; the club's name above it when the name differs from both
// club names and `withClubName` is asked.
std::string addressBlockWithName(const AddressFields& a, const std::string& clubNation, const std::string& homeNation,
                                 const std::string& clubLong, const std::string& clubShort, bool withClubName,
                                 int clubAddressType);

std::string faxText(const std::string& number, bool withPrefix);

} // namespace wavelo::store
