#pragma once
// The record rules that need nothing but the rows themselves: delete cascades, defaults of new
// rows and the normalisation of age groups. They run inside SQLite as temporary triggers of the
// meet connection, so every write on it gets them, whether a cursor posts or a calculation runs
// SQL, and a cascade is part of the delete statement: when the delete fails, nothing of it stays
// done. Being temporary, they never reach the stored file; other programs see the tables as they
// always were.
//
// Rules that need the program's context (the record the user was on, numbering in an index order,
// the swimmer browse cursor, derived display fields) stay with the cursors (TableRules.h).

#include "core/Outcome.h"

#include <functional>
#include <vector>

namespace wavelo::store {

class Database;
class Table;

// The value a new row of `table` gets in `field` when it arrives without one. One list for both
// sides: the insert triggers write it into stored rows, and the data module's cursors show it in a
// record being inserted before it is posted.
struct NewRowDefault {
    const char* table;
    const char* field;
    int value;
};
const std::vector<NewRowDefault>& newRowDefaults();
// Fills the defaults of the cursor's table into the record it is inserting (as an onNewRecord hook).
void fillNewRowDefaults(Table& inserting);

// Answers the relay factor of a discipline id (0 when absent) for the record rule; may be empty.
using DisciplineFactorFn = std::function<int(int disciplineId)>;

// Creates the triggers of every rule table the database has (the meet's, and the swimmer register
// of the base), and the SQL function they ask about disciplines. Run again after a table was
// created; triggers already there are kept.
Status installRuleTriggers(Database& db, DisciplineFactorFn factor);

} // namespace wavelo::store
