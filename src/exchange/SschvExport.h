#pragma once
// The Swiss federation's transfer sets written from the open meet: a club's entries, a club's
// results, and the results of all Swiss swimmers for the federation's central database. Every
// swimmer of the set has a record in lizenz.dat; each individual discipline (SSCHV code 1 to 23)
// is a slot of the swimmer's record in melden.dat or resultat.dat, a slot keeping the best time
// (and the place of a final over that of the heats); relays go to staffel.mel or staffel.res.

#include "core/Outcome.h"
#include "exchange/SschvDisk.h"

#include <map>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
} // namespace wavelo::store

namespace wavelo::exchange {

enum class SschvSet { Entries, ClubResults, Central };

struct SschvExportOptions {
    SschvSet set = SschvSet::Entries;
    std::string clubCode; // entries and club results
    sschv::Contact contact;
};

struct SschvExportReport {
    std::vector<std::string> files; // written, in the directory
    int swimmers = 0, entries = 0, relays = 0, results = 0;
    std::vector<std::string> notices; // M297 once
};

// The set's files by name (built in memory; nothing is written).
Outcome<std::map<std::string, std::string>> buildSschvSet(store::MeetStore& store, const SschvExportOptions& options,
                                                          SschvExportReport& report);
// The file names of a set.
std::vector<std::string> sschvSetFiles(SschvSet set);
// The set's title (G26, G27, G28) and the meet text shown for the directory.
std::string sschvSetTitle(SschvSet set);
std::string sschvMeetText(store::MeetStore& store, const SschvExportOptions& options);
// Write test (G24), the set's own files of an earlier export removed (other files stay), the
// files written (G39 on failure), the label file.
Outcome<SschvExportReport> exportSschvSet(store::MeetStore& store, const SschvExportOptions& options,
                                          const std::string& directory);

} // namespace wavelo::exchange
