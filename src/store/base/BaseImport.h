#pragma once
// Base data from tab-separated text files: the first line names the columns, values are trimmed
// and NUL characters count as blanks. Each file is read in one transaction: a file that cannot be
// read as a whole leaves the base data as they were; single clubs or swimmers that cannot be
// stored are reported by line and the import goes on.

#include "core/Outcome.h"

#include <functional>
#include <string>
#include <vector>

namespace wavelo::store {

class DmoBase;

struct ImportProblem {
    int line = 0;        // line of the file, from 1 (the header is line 1)
    std::string message; // what went wrong, naming the value
};

struct BaseImportReport {
    int imported = 0;
    int skipped = 0;
    std::vector<ImportProblem> problems;
};

struct BaseImportOptions {
    std::string femaleCode = "W"; // SEX value of women (swimmers file), compared ignoring case
    bool birthYearOnly = false;   // BIRTHDATE holds a four-digit year, else "yyyymmdd"
    std::function<void(int percent)> progress;
    std::function<void(const std::string&)> status;
};

// Clubs file: CODE, LSC, NATION, NAME, SHORTNAME, ADDRESS1, ADDRESS2, ZIP, PLACE, STATE, PHONE, FAX,
// EMAIL. The club table and the club addresses are replaced.
Outcome<BaseImportReport> importClubsFile(DmoBase& base, const std::string& path, const BaseImportOptions& opt = {});
// Swimmers file: REGISTRATIONID, LASTNAME, FIRSTNAME, SEX, CODE, BIRTHDATE. The base swimmers are
// replaced.
Outcome<BaseImportReport> importSwimmersFile(DmoBase& base, const std::string& path, const BaseImportOptions& opt = {});
// The Quebec set: can_quebec_clubs.txt and can_quebec_swimmers.txt in `dir`.
Outcome<BaseImportReport> importQuebec(DmoBase& base, const std::string& dir, const BaseImportOptions& opt = {});

// A parsed text table, for the readers above and their tests.
struct TextTable {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows; // row i is file line i + 2
    std::string value(size_t row, const std::string& column) const;
    bool hasColumn(const std::string& column) const;
};
Outcome<TextTable> readTextTable(const std::string& path);

} // namespace wavelo::store
