#pragma once
// Record lists (RECORDLISTS) between the meet's record lines and Lenex files of either dialect:
// the import fills existing record lines from a file's lists, the export merges the meet's records
// (or the winners of its ranking lists) into a file's lists. Both work on the element tree of the
// upper-case dialect; a Lenex 3.0 file is read into it and written from it.

#include "core/Outcome.h"
#include "exchange/LnxElement.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::exchange {

class TLenex;

// The record-list types of a file: TYPE -> NAME of the first list of that type.
std::map<std::string, std::string> recordListTypes(const TLnxObject& root);

struct RecordImportOptions {
    // Ticked rows of the mapping: the file's TYPE -> the meet's record type.
    std::map<std::string, std::string> mapping;
    enum class Ages { Exact, Subset, OpenOnly } ages = Ages::Exact;
    enum class Overwrite { KeepExisting, Replace, OnlyBetter } overwrite = Overwrite::Replace;
};
// Every type of the file mapped to the same code when the meet knows that code.
std::map<std::string, std::string> defaultRecordMapping(store::MeetStore& store, const TLnxObject& root);

struct RecordImportReport {
    int added = 0, replaced = 0;
    std::vector<Error> warnings; // RECORDs passed over, with the file and line
};
// Fills the meet's record lines from the lists of `root` in one transaction (rows without a
// fitting list or record stay as they are).
Outcome<RecordImportReport> importRecords(store::MeetStore& store, const TLnxObject& root,
                                          const RecordImportOptions& options, const std::string& fileName = {});
// Loads the file (either dialect; S43 with the file and its errors when it does not load) and imports.
Outcome<RecordImportReport> importRecordFile(store::MeetStore& store, const std::string& path,
                                             const RecordImportOptions& options);

struct RecordExportOptions {
    std::vector<std::string> types; // the meet's record types to export; empty: every type
    bool fromRanking = false;       // "Rangliste": the winners of the ranking lists
    bool integrateNew = false;      // record entries, but a faster winner replaces the entry's swim
    bool replace = true;            // "ersetzen": a list touched loses its old RECORDS first
    int clubDesignation = 0;        // 0 club code, 1 region, 2 nation, 3 club code and nation
};
struct RecordExportReport {
    std::string path;
    int lists = 0, records = 0;
};
// Merges the meet's records into the RECORDLISTS of `root` (created when missing).
Outcome<RecordExportReport> mergeRecords(store::MeetStore& store, TLnxObject& root, const RecordExportOptions& options);
// Loads the target file, merges and writes it back. The old dialect needs an existing file that
// loads (S43 otherwise) and is written as ".lxf"; Lenex 3.0 starts a new document when the file
// does not exist and writes ".lxf" (zipped) or ".lef" by the path's extension.
Outcome<RecordExportReport> exportRecordFile(store::MeetStore& store, const std::string& path,
                                             const RecordExportOptions& options, bool lenex3);

} // namespace wavelo::exchange
