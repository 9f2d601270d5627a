#pragma once
// DSV files written from the open meet: the definitions list (the invitation), the club entry
// lists, the meet result list and the club result lists, in format 7 (UTF-8, the element and field
// order of the federation's description) or format 4 (the ANSI code page, the lists of old). The
// meet is read once through the Lenex export's tree, so both formats see the same rounds, ranks,
// splits and relay swimmers.

#include "core/Outcome.h"
#include "exchange/LenexExport.h"

#include <QTime>

#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::exchange {

enum class DsvExportKind { Definition, Entries, Results, ClubResults };

struct DsvExportOptions {
    DsvExportKind kind = DsvExportKind::Results;
    int format = 7;        // 7 or 4 (format 4 has no definitions list)
    bool zip = false;      // each file packed into a ".zip" of the same name
    std::string clubMask;  // entries and club results: mask over "nation,region,code"
    std::string organizer; // VERANSTALTER
    std::string host;      // AUSRICHTER
    LenexContact contact;  // the host's contact and the entry address
    QDate deadline;        // MELDESCHLUSS
    QTime deadlineTime;    // ... its time of day; 18:00 when not given
};

struct DsvExportReport {
    std::vector<std::string> files;
    int events = 0, clubs = 0, persons = 0, relays = 0, entries = 0, results = 0;
    std::vector<std::string> warnings;
};

// Writes `path`; the per-club kinds write one file per club, named after `path` with the club's
// name added when there is more than one club.
Outcome<DsvExportReport> exportDsv(store::MeetStore& store, const DsvExportOptions& options, const std::string& path);

// The lines of one file of the kind (for one club of the per-club kinds, `clubIndex` in the tree's
// club order); the writer's text is what exportDsv saves.
struct DsvDocument {
    std::string clubName; // per-club kinds
    std::vector<std::string> lines;
};
Outcome<std::vector<DsvDocument>> buildDsvDocuments(store::MeetStore& store, const DsvExportOptions& options,
                                                    DsvExportReport& report);

} // namespace wavelo::exchange
