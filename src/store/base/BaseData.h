#pragma once
// Base data operations shared by the dialogs, imports and the command line: the discipline
// catalogue, clubs with their addresses and figures, and club designations for lists.

#include "core/Outcome.h"
#include "store/engine/Database.h"
#include "store/engine/Table.h"

#include <string>

namespace wavelo::store {

class DmoBase;
class DmoMeet;

// ---- disciplines ----

// Writes the standard catalogue. With `replace` every record is deleted first (the caller asks
// first); without it only missing ids are added. One transaction.
Status writeStandardDisciplines(Database& base, bool replace);
// Writes the standard catalogue into an empty discipline table; true when it was empty.
Outcome<bool> fillEmptyDisciplineTable(Database& base);
// Adds a user discipline with the next id of the table, at least 101; returns the id.
Outcome<int> addUserDiscipline(DmoBase& base, int factor, int distance, int stroke, const std::string& name = {});
// Standard ids keep factor, distance, stroke and id and cannot be deleted.
Status deleteDiscipline(DmoBase& base, int id);

// ---- clubs ----

enum class AddressKind { Official = 0, TeamLeader = 1, Contact = 2 };

// Club designation kinds of lists: 0 code, 1 long code, 2 short name, 3 long name, 4 region,
// 5 nation, 6 "nation, code", 7 "region, code", 8 place of the official address. Empty when the
// club is not found.
std::string clubDesignation(const Database* base, const std::string& code, int kind);

// Finds the club; with `create` a missing one is added with names "???" and a new official
// address. Returns whether the club exists afterwards. The cursor is left on the club.
Outcome<bool> findClub(DmoBase& base, const std::string& code, bool create);
// The club's figures record of the open meet, created with its two addresses when missing.
// The figures cursor is left on it.
Status ensureClubFigures(DmoMeet& meet, const std::string& code);
// The address of a kind as fields (official from the base, the others from the meet figures).
struct AddressRecord {
    bool found = false;
    std::string name, strasse, strasse2, plz, ort, state, telefonP, telefonG, telefax, email;
};
AddressRecord clubAddress(const Database* base, const Database* meet, const std::string& code, AddressKind kind);

// Checks a club before it is posted: code not empty (G45), nation known (S45). State and region
// outside the nation's lists are for the dialog to confirm (S33, S36) and are not refused here.
Status checkClub(const Table& klub);

} // namespace wavelo::store
