#pragma once
// The Swiss federation's transfer sets, version V4.5: the record layouts shared by the entries
// disk reader and the writers of the three sets, and the entries disk reader.

#include "exchange/EntryDisk.h"
#include "exchange/VelBinFile.h"

#include <QDate>

#include <map>
#include <string>

namespace wavelo::exchange {

namespace sschv {
inline constexpr const char* kEntries = "MELDE-TRANSFER/V4.5";
inline constexpr const char* kClubResults = "RESULTAT-TRANSFER/V4.5";
inline constexpr const char* kCentral = "RESULTATE-AN-CENTRO/V4.5";

inline constexpr int kSlots = 23;          // individual disciplines by SSCHV code 1..23
inline constexpr int kFirstRelayCode = 24; // relay codes 24..46
inline constexpr int kLastRelayCode = 46;
inline constexpr std::size_t kLicence = 56; // lizenz.dat record
inline constexpr std::size_t kLicenceCentral = 62;
inline constexpr std::size_t kEntrySlot = 10;  // melden.dat: time and event number
inline constexpr std::size_t kResultSlot = 10; // resultat.dat of club results: time and place
inline constexpr std::size_t kCentralSlot = 8; // resultat.dat of central results: time
inline constexpr std::size_t kRankSlot = 4;    // rang.dat: place and two blanks
inline constexpr std::size_t kRelayEntry = 44; // staffel.mel
inline constexpr std::size_t kAddresses = 364; // adressen.dat

// The creator's contact written into id.dat.
struct Contact {
    std::string name, street, place, phone;
};

// Header of id.dat: signature, creator, meet name, date, course digit ('1' 25 m, '2' 50 m), free
// text, contact. What follows the header depends on the set.
void writeHeader(TVelBinFile& f, const std::string& signature, const std::string& creator, const std::string& meetName,
                 const QDate& date, char course, const std::string& freeText, const Contact& contact);

// Postal codes as the files split them: country part (8) and number (8).
std::pair<std::string, std::string> splitPostalCode(const std::string& stored);
std::string joinPostalCode(const std::string& country, const std::string& number);

// A date "dd.mm.yyyy" by its character positions; invalid when the parts are no numbers.
QDate readDate(const std::string& text);
} // namespace sschv

// "SSCHV Meldediskette": id.dat, lizenz.dat, adressen.dat and melden.dat (staffel.mel optional).
class SschvDisk : public TMeldDisk {
public:
    static Outcome<std::unique_ptr<TMeldDisk>> open(const EntryDiskParams& params);
    // The same from the files' bytes by their lower-case names (staffel.mel may be missing).
    static Outcome<std::unique_ptr<TMeldDisk>> fromFiles(const std::map<std::string, std::string>& files,
                                                         const EntryDiskParams& params);

    void firstSwimmer() override;
    void nextSwimmer() override;
    void firstEntry() override;
    void nextEntry() override;
    bool endOfSwimmers() const override;
    bool endOfEntries() const override;
    Status storeClubData(store::MeetStore& store) override;

    struct Person {
        std::string surname, firstName, street, postalCode, place, phonePrivate, phoneBusiness;
    };

private:
    void loadSwimmer();
    void loadEntry();

    std::string m_dir;
    std::string m_lizenz, m_melden, m_staffel;
    std::string m_region;
    Person m_teamLeader, m_contact;
    std::size_t m_swimmers = 0, m_relays = 0;
    std::size_t m_index = 0; // swimmers first, then relays
    int m_slot = 0;          // 1..23; 24 past the last
    bool m_relayEntryDone = false;
};

EntryDiskFormat sschvEntryDiskFormat();

} // namespace wavelo::exchange
