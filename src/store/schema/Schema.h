#pragma once
// The catalogue of meet and base tables and the read-only queries on the meet database.

#include "store/engine/TableDef.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::store::schema {

struct TableSpec {
    const char* name;       // table name ("meldung")
    const char* component;  // cursor name in the data module ("TblMeld")
    const char* definition; // structure definition text
    bool optional;          // created only when the meet uses it (club teams, accreditation)
};

const std::vector<TableSpec>& meetTables();
const std::vector<TableSpec>& baseTables();

// A built-in definition that fails validation is a defect of the program; what() reads
// "TStruct Error: <table>: <message>". The program shows it and ends.
class StructError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The parsed, validated definition of a built-in table; throws StructError when it is invalid and
// std::out_of_range for an unknown name.
const TableDef& meetDefinition(std::string_view table);
const TableDef& baseDefinition(std::string_view table);
const TableSpec& meetSpec(std::string_view table);
const TableSpec& baseSpec(std::string_view table);
// Parses and validates one definition text, throwing StructError.
TableDef checkedDefinition(const std::string& table, const std::string& text);

// The read-only queries of the meet database; parameters are bound (":PNummer", ":PSWID", ?1).
inline constexpr const char* kQueryRecordTypes = "select distinct RTYP from REKORD where ZEIT > 0 order by RTYP";
inline constexpr const char* kQueryHeatsFrom =
    "select Lauf from meldung where Lauf >= ?1 and RecType = 99 and Nummer = ?2 group by Lauf order by Lauf";
inline constexpr const char* kQueryMaxHeat = "select max(Lauf) from meldung where RecType = 99 and Nummer = :PNummer";
inline constexpr const char* kQuerySwimmerEvents =
    "select Nummer from meldung where RecType = 99 and meldung.\"SW-ID\" = :PSWID and Lauf <> -2";

} // namespace wavelo::store::schema
