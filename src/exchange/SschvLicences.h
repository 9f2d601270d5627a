#pragma once
// The Swiss federation's club and licence exports merged into the base data. Each export is a zip
// holding one text table ("vereinexp.txt", "lizexp.txt"): the first line names the columns,
// fields are separated by ";" and may be quoted, in UTF-8 or Windows-1252.
//
// Clubs file, columns used: VEREIN (a dotted key: part 2 the region, part 3 the state, part 4 the
// club code), SPORT_SWISS_SW, VEREINSNAME, POSTFACH, STRASSE, STRASSE2, LAND, PLZ, ORT, TELEFON,
// AUSWEICHTEL, TELEFAX, EMAIL. Licences file: LIZENZNR, SW_LIZDATUM, NACHNAME, VORNAME,
// GESCHLECHT, GEBURTSDATUM, NATION, VEREIN.
//
// The whole import is one transaction: a file that does not read, a line that cannot be stored or
// a stop by the user leaves the base data as they were.

#include "core/Outcome.h"

#include <functional>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::exchange {

struct SschvTextTable {
    std::string fileName;
    std::vector<std::string> columns; // upper case
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines; // file line of each row, from 1 (the header is line 1)
    bool hasColumn(const std::string& column) const;
    // Trimmed; empty when the table has no such column.
    std::string value(std::size_t row, const std::string& column) const;
};

// A text table from its bytes. A line with fewer fields than the header, an unclosed quote or a
// header without columns is an error naming the file and the line.
Outcome<SschvTextTable> readSschvTextTable(const std::string& bytes, const std::string& fileName);

enum class SschvTableKind { Clubs, Licences };

// A fetched file: a zip (unpacked in memory, names that could leave a directory refused) holding
// one ".txt" table, or the table itself. Which of the two exports it is comes from its columns;
// the columns an export needs must all be there.
Outcome<SschvTextTable> readSschvExport(const std::string& bytes, const std::string& fileName, SschvTableKind& kind);
// The columns each export must have.
const std::vector<std::string>& sschvRequiredColumns(SschvTableKind kind);

// A club name of at most 30 characters as it is; a longer one with the usual words shortened
// ("Schwimmclub" → "SC", ...) and then cut to 30.
std::string sschvShortClubName(const std::string& name);

struct SschvLicenceImportOptions {
    bool clearSwimmers = false; // empty the base swimmer register first
    int currentYear = 0;        // licences of earlier years are ignored; 0: this year
    // Status texts (G99 with the count every 5 clubs and 25 swimmers); returning false stops the
    // import, which then changes nothing.
    std::function<bool(const std::string&)> progress;
};

struct SschvLicenceImportReport {
    int clubsNew = 0, clubsUpdated = 0, clubsIgnored = 0;
    int swimmersNew = 0, swimmersUpdated = 0, swimmersIgnored = 0;
    int swimmersRemoved = 0;           // by the option
    std::vector<std::string> warnings; // file and line
};

// Either table may be null (only the other is imported).
Outcome<SschvLicenceImportReport> importSschvLicences(store::MeetStore& store, const SschvTextTable* clubs,
                                                      const SschvTextTable* licences,
                                                      const SschvLicenceImportOptions& options = {});

} // namespace wavelo::exchange
