#pragma once
// Small text rules shared by the imports: UTF-8 cuts to a field's size, blank trimming, and a
// Lenex CONTACT into an address record.

#include "exchange/LnxElement.h"
#include "store/engine/Table.h"

#include <string>

namespace wavelo::exchange {

// The first `n` characters of UTF-8 text.
inline std::string cutChars(const std::string& s, std::size_t n) {
    std::size_t chars = 0, i = 0;
    for (; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == n)
                break;
            ++chars;
        }
    return s.substr(0, i);
}

inline std::string trimBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(0, 1);
    return s;
}

// A CONTACT into an address record that is in insert or edit state.
inline void fillAddress(store::Table& adr, const TLnxObject* contact) {
    auto put = [&](const char* field, int tag, std::size_t size) {
        adr.setString(field, cutChars(contact->text(tag), size));
    };
    adr.setString("Name", cutChars(trimBlanks(contact->text(lnx::FNAME) + " " + contact->text(lnx::NAME)), 40));
    put("Strasse", lnx::STREET, 40);
    put("Strasse2", lnx::STREET2, 40);
    put("PLZ", lnx::ZIP, 15);
    put("Ort", lnx::PLACE, 30);
    put("State", lnx::STATE, 4);
    put("TelefonP", lnx::PHONE, 20);
    put("Telefax", lnx::FAX, 20);
    put("E-Mail", lnx::EMAIL, 60);
    adr.setString("TelefonG", "");
}

} // namespace wavelo::exchange
