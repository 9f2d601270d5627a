#pragma once
// The rules that run whenever a record of a meet or base table is inserted, posted, cancelled or
// deleted, and the derived display fields, as far as they need the program's context: the record
// the cursor was on, numbering in an index order, the swimmer browse cursor, lookups in the base
// database. They hang on the data modules' cursors. The rules that need only the rows (cascades,
// defaults of new rows, age-group normalisation) are triggers of the connection and run for
// every writer alike: TableTriggers.h.

#include "core/Outcome.h"
#include "store/engine/Table.h"

#include <string_view>

namespace wavelo::store {

class DmoMeet;
class DmoBase;

// Attaches the rules of every open meet cursor. `base` (may be null) answers discipline and club
// lookups.
void installMeetRules(DmoMeet& meet, DmoBase* base);
// The rules of one meet cursor ("TblVmTeam"), for tables opened later.
void installMeetTableRules(DmoMeet& meet, DmoBase* base, std::string_view component);
// Attaches the rules of the base cursors (clubs with their addresses, disciplines, swimmers).
void installBaseRules(DmoBase& base);

// Swimmer and relay-team rules of one cursor on a swimmer register (both meet cursors and the
// base register get them). `base` answers club lookups.
class TSwimTableEvents {
public:
    static void attach(Table& swimmers, const Database* base);
};

// Address numbering: the next AD-ID in primary order, pending cached inserts included.
void attachAddressRules(Table& addresses);

// Deletes the age groups of an event; the delete triggers take their records and the records'
// splits along in the same statement.
Status deleteAgeGroupsOfEvent(Database& meet, int rnId);
// Deletes the records of one age group (their splits go with them).
Status deleteRecordsOfAgeGroup(Database& meet, int rnId, int code);

// The result record of an entry: for the preliminaries by SW-ID, Nummer and RecType; for other
// stages by all four key fields. With `create`, a found record is put in edit state and a missing
// one started with the entry's key values. Returns whether the result cursor is on (or inserting)
// that record.
bool findResultOfEntry(Table& results, const Table& entry, bool create);
bool findResultOfKey(Table& results, std::int64_t swId, int nummer, int recType, int katCode);

} // namespace wavelo::store
