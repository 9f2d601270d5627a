#pragma once
// One import for every file format that brings entries or results: a format's reader translates its
// file into the element tree of the Lenex dialect, and the Lenex import does the rest (event check,
// clubs, find-or-create of swimmers and relays, entries, results with splits and relay legs, the
// operation log), in one transaction, so each format gets the same rules and the same messages.

#include "core/Outcome.h"
#include "exchange/Lenex.h"
#include "exchange/LenexImport.h"

#include <string>

namespace wavelo::store {
class MeetStore;
} // namespace wavelo::store

namespace wavelo::exchange {

class EntriesSource {
public:
    virtual ~EntriesSource() = default;
    // Fills `doc` with the file's competition (through TLenex::adoptTree). An error refuses the file
    // before anything is stored.
    virtual Status toLenex(TLenex& doc) = 0;
    // Whether the file carries results (kept with their times) rather than entries.
    virtual bool carriesResults() const = 0;
    // What the file holds beyond the tree (fees, qualifying times), stored inside the import's
    // transactions; an error undoes the whole import.
    virtual Status storeExtras(store::MeetStore& store, LenexImportReport& report) {
        (void)store;
        (void)report;
        return Status::success();
    }
    // Settings of the meet outside its database, written once the import has been committed.
    virtual void storeSettings(store::MeetStore& store, LenexImportReport& report) {
        (void)store;
        (void)report;
    }
};

// Builds the tree, selects its competition and runs the Lenex import with `options` (keepResults
// is set from the source).
Outcome<LenexImportReport> importEntries(store::MeetStore& store, EntriesSource& source, LenexImportOptions options);

} // namespace wavelo::exchange
