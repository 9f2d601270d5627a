#pragma once
// A Lenex results file, whoever wrote it, turned into the Swiss federation's central results set
// ("RESULTATE-AN-CENTRO/V4.5") without touching any meet: the swimmers of the Swiss clubs with
// their best time and place per individual discipline, the first legs of their relays in the
// stroke the first swimmer swam, and the relays with their legs by record number.
//
// The records are those the central results export of a meet writes (rang.dat: 23 places as an
// integer and two blanks each, 92 bytes a swimmer), so the federation reads both sets alike.

#include "core/Outcome.h"
#include "exchange/SschvDisk.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace wavelo::store {
class Database;
}

namespace wavelo::exchange {

class TLenex;

// The SSCHV code of each discipline of the base catalogue, by relay factor index, stroke code and
// distance index (all as the catalogue stores them).
class SschvSlots {
public:
    static Outcome<SschvSlots> fromBase(const store::Database& base);
    void add(int factor, int stroke, int distanceIndex, int code);
    // The code of (legs, metres, Lenex stroke "FR", "BA", ...); 0 when the catalogue has none.
    int slotOf(int legs, int meters, const std::string& stroke) const;

private:
    std::map<std::tuple<int, int, int>, int> m_codes;
};

struct LenexToSschvOptions {
    sschv::Contact contact;
};

struct LenexToSschvReport {
    int clubs = 0;    // Swiss clubs taken
    int swimmers = 0; // lizenz.dat records
    int results = 0;  // filled slots
    int relays = 0;   // staffel.res records
    std::vector<std::string> notices;
};

// The five files by name, built in memory from the document's selected competition (the first
// when none is selected). Fails with M418 when the competition has no clubs.
Outcome<std::map<std::string, std::string>>
buildLenexToSschv(TLenex& doc, const SschvSlots& slots, const LenexToSschvOptions& options, LenexToSschvReport& report);

// The files of a central results set; the caller asks M419 before an earlier set is replaced.
std::vector<std::string> lenexToSschvFiles();

// Write test (G24), the files of any earlier transfer set removed (other files stay), the five
// files and the label written.
Outcome<LenexToSschvReport> writeLenexToSschv(TLenex& doc, const SschvSlots& slots, const LenexToSschvOptions& options,
                                              const std::string& directory);

} // namespace wavelo::exchange
