#pragma once
// The Quebec federation's club files: a club's entries come as three dBase tables (the club, its
// swimmers and its relays, one field per discipline holding the entry time) and go through the one
// entries import; the meet's results go back as four tables (individual and relay, preliminary and
// final stages, the time and splits of each discipline in one text field) and res.txt.

#include "core/values/SwimTime.h"
#include "exchange/Dbf.h"
#include "exchange/DbfEntries.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::exchange {

struct AquabecCode {
    const char* code;
    std::int64_t discId; // base discipline; 0 for the relay codes no discipline fills
    int width;           // of the result field
    int distance;        // metres of the race (relays: of one leg)
};
// In field order: the 22 individual codes, and the 7 relay codes of the result tables (the first
// five also of the entries table).
const std::vector<AquabecCode>& aquabecIndividualCodes();
const std::vector<AquabecCode>& aquabecRelayCodes();

// An entry field: its first 8 characters, trimmed; "N9" (any case) is entered without time (the
// largest time); a leading letter (a status some programs keep before a time) reads as "0".
core::SwimTime aquabecTime(std::string_view field);
// One 9-character cell: tens of minutes, minutes, ":", seconds, ".", hundredths, a blank.
std::string aquabecCell(core::SwimTime t);
// The result text: the time's cell with its status letter (E, Q, A), then the split cells, trailing
// blanks removed, cut to `width`.
std::string aquabecResultField(core::SwimTime t, int sortCode, const std::vector<core::SwimTime>& splits, int width);
// The status letter of a result status, or 0 for none.
char aquabecStatusLetter(int sortCode);
// Four legs of 18 characters: "J.DOE" cut or padded to 14, the age in 3, a blank; in capitals.
std::string aquabecMembers(const std::vector<std::pair<std::string, int>>& legs);

struct AquabecDisk {
    std::string dir;
    std::optional<DbfTable> club, swimmers, relays;
    static Outcome<AquabecDisk> open(const std::string& dir);
    std::string clubCode() const;
    std::string infoText() const;
};

class AquabecSource : public DbfDiskSource {
public:
    AquabecSource(const AquabecDisk& disk, store::MeetStore& store) : DbfDiskSource(store), m_disk(disk) {}
    // Federation keys (CLE) of the swimmers read, stored with them.
    Status storeExtras(store::MeetStore& store, LenexImportReport& report) override;

    Status build(DbfEntryTree& tree) override;

protected:
    std::string fileName() const override { return m_disk.swimmers->fileName(); }

private:
    const AquabecDisk& m_disk;
    struct Key {
        std::string surname, firstName, cle;
        int gender = 0;
        QDate birth;
    };
    std::vector<Key> m_keys;
    std::string m_code;
};

Outcome<LenexImportReport> importAquabecDirectory(store::MeetStore& store, const std::string& dir,
                                                  const LenexImportOptions& options);

struct AquabecExportOptions {
    std::string clubCode; // empty: all clubs
    bool clear = false;
};

struct AquabecExportReport {
    std::vector<std::string> files;
    int swimmers = 0, relays = 0, results = 0;
    std::vector<std::string> warnings;
};

Outcome<AquabecExportReport> exportAquabecResults(store::MeetStore& store, const AquabecExportOptions& options,
                                                  const std::string& dir);

} // namespace wavelo::exchange
