#pragma once
// The Dutch federation's entry files: one club's individual entries ("pers" + club code + ".dbf", in
// an older and a newer layout) and relay entries ("es" + club code + ".dbf") as dBase tables. Read
// through the one entries import (each entry to the meet event of its number, checked for gender and
// kind; failures listed and skipped); written for one club of the meet.

#include "core/values/SwimTime.h"
#include "exchange/Dbf.h"
#include "exchange/DbfEntries.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::exchange {

// The field lists of the tables, as "NAME,TYPE,WIDTH;..." (width 0 for N, D and L).
extern const char* const kKnzbIndividualNew;
extern const char* const kKnzbIndividualOld;
std::string knzbRelayFields(bool oldFormat);

// "0.34.56" is 34.56, "1.02.34" 1:02.34; "0." and empty text are no time.
core::SwimTime knzbTime(std::string_view text);
// The entry time as the files write it: "0.34.56", "1.02.34"; no time (or the largest) gives "0."
// for an individual entry and "" for a relay.
std::string knzbTimeText(core::SwimTime t, bool relay);
// The year of birth of a start number's first two digits: 20yy when that is not after `refYear`,
// else 19yy; 0 when they are no number.
int knzbBirthYear(std::string_view startNumber, int refYear);

// A directory's tables: the individual table (the first *.dbf with the individual fields) and the
// relay table when there is one.
struct KnzbDisk {
    std::string dir;
    std::optional<DbfTable> individual, relay;
    std::string startField; // STARTNR or STARTNO
    std::vector<std::string> notes;

    // A directory without an individual table, or with a table that does not read, is refused (M119
    // with the reasons, file and record named).
    static Outcome<KnzbDisk> open(const std::string& dir);
    // M243 and the tables' file names.
    std::string infoText() const;
};

class KnzbSource : public DbfDiskSource {
public:
    KnzbSource(const KnzbDisk& disk, store::MeetStore& store, std::string clubCode)
        : DbfDiskSource(store), m_disk(disk), m_code(std::move(clubCode)) {}

    Status build(DbfEntryTree& tree) override;

protected:
    std::string fileName() const override { return m_disk.individual->fileName(); }

private:
    const KnzbDisk& m_disk;
    std::string m_code;
};

// Refuses an empty club code (M138), then reads the directory and imports it.
Outcome<LenexImportReport> importKnzbDirectory(store::MeetStore& store, const std::string& dir,
                                               const std::string& clubCode, const LenexImportOptions& options);

struct KnzbExportOptions {
    std::string clubCode;
    bool oldFormat = false; // "altes Datenformat"
    bool clear = false;     // empty the directory first
};

struct KnzbExportReport {
    std::string individualFile, relayFile;
    int swimmers = 0, entries = 0, relays = 0;
    std::vector<std::string> warnings;
};

// Writes both tables of the club's entries into `dir`; nothing is written when the club is unknown
// (M138) or a table cannot be made (G39).
Outcome<KnzbExportReport> exportKnzb(store::MeetStore& store, const KnzbExportOptions& options, const std::string& dir);

} // namespace wavelo::exchange
