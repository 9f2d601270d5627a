#include "store/rules/TableTriggers.h"

#include "core/values/SwimCodes.h"
#include "store/engine/Database.h"
#include "store/engine/Table.h"

#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace wavelo::store {

namespace {

constexpr const char* kFactorFunction = "wavelo_discipline_factor";

struct Trigger {
    const char* table;
    const char* name; // null: "wavelo_<table>_defaults"
    std::string body; // everything after "ON main.<table>"
};

std::string stageText(int code) { return std::to_string(code); }

// The age-group rules, for an insert and for an update alike.
const char* kAgeGroupRule =
    " WHEN NEW.Finals IS NULL OR NEW.MaxJahr < NEW.MinJahr OR NEW.Geschlecht IS NULL OR "
    "(IFNULL(NEW.Finals, 0) < 4 AND NEW.ByRgCount IS NOT 0) OR (IFNULL(NEW.Finals, 0) <= 0 AND NEW.ForceFinal IS "
    "NOT 0) BEGIN UPDATE kategorie SET Finals = IFNULL(Finals, 0), "
    "MaxJahr = CASE WHEN MaxJahr < MinJahr THEN MinJahr ELSE MaxJahr END, "
    "Geschlecht = IFNULL(Geschlecht, (SELECT Geschlecht FROM rennen WHERE \"RN-ID\" = NEW.\"RN-ID\")), "
    "ByRgCount = CASE WHEN IFNULL(Finals, 0) < 4 THEN 0 ELSE ByRgCount END, "
    "ForceFinal = CASE WHEN IFNULL(Finals, 0) <= 0 THEN 0 ELSE ForceFinal END WHERE rowid = NEW.rowid; END";

std::string recordRule() {
    return std::string(" WHEN NEW.Jahrgang IS NOT 0 AND ") + kFactorFunction +
           "((SELECT DiszipID FROM rennen WHERE \"RN-ID\" = NEW.\"RN-ID\")) > 0 BEGIN UPDATE rekord SET "
           "Jahrgang = 0 WHERE rowid = NEW.rowid; END";
}

// One list, table by table; a trigger whose table is missing (the tables only some meets have) is
// left out until the table exists.
std::vector<Trigger> ruleTriggers() {
    const std::string prelim = stageText(core::stage::Prelim);
    return {
        // Events: deleting one deletes its age groups (and, through them, records and splits).
        {"rennen", "wavelo_rennen_delete",
         "AFTER DELETE ON main.rennen BEGIN DELETE FROM kategorie WHERE \"RN-ID\" = OLD.\"RN-ID\"; END"},

        // Age groups: posted values are put right; a deleted group takes its records along.
        {"kategorie", "wavelo_kategorie_delete",
         "AFTER DELETE ON main.kategorie BEGIN DELETE FROM rekord WHERE \"RN-ID\" = OLD.\"RN-ID\" AND "
         "Code = OLD.Code; END"},
        {"kategorie", "wavelo_kategorie_insert", std::string("AFTER INSERT ON main.kategorie") + kAgeGroupRule},
        {"kategorie", "wavelo_kategorie_update", std::string("AFTER UPDATE ON main.kategorie") + kAgeGroupRule},

        // Records: a relay record has no year of birth; a deleted record takes its splits along.
        {"rekord", "wavelo_rekord_delete",
         "AFTER DELETE ON main.rekord BEGIN DELETE FROM rsplit WHERE \"REK-ID\" = OLD.ID; END"},
        {"rekord", "wavelo_rekord_insert", "AFTER INSERT ON main.rekord" + recordRule()},
        {"rekord", "wavelo_rekord_update", "AFTER UPDATE ON main.rekord" + recordRule()},

        // Entries: a deleted entry takes its result details along (for the heats found without the
        // age group, which the heats ranking assigns later). The copies a ranking keeps in further
        // age groups (heat -2) share the entry's result details and leave them alone.
        {"meldung", "wavelo_meldung_delete",
         "AFTER DELETE ON main.meldung WHEN OLD.Lauf IS NOT -2 BEGIN DELETE FROM resultate WHERE "
         "\"SW-ID\" = OLD.\"SW-ID\" AND Nummer = OLD.Nummer AND RecType = OLD.RecType AND (OLD.RecType = " +
             prelim + " OR KatCode = OLD.KatCode); END"},
    };
}

// One insert trigger per table of newRowDefaults(): the fields left empty get their default.
std::vector<Trigger> defaultTriggers() {
    std::vector<Trigger> out;
    for (const auto& d : newRowDefaults()) {
        if (!out.empty() && std::string(out.back().table) == d.table)
            continue;
        std::string when, set;
        for (const auto& f : newRowDefaults()) {
            if (std::string(f.table) != d.table)
                continue;
            const std::string col = quoteIdent(f.field);
            when += (when.empty() ? "" : " OR ") + ("NEW." + col) + " IS NULL";
            set += (set.empty() ? "" : ", ") + col + " = IFNULL(" + col + ", " + std::to_string(f.value) + ")";
        }
        out.push_back({d.table, nullptr,
                       std::string("AFTER INSERT ON main.") + d.table + " WHEN " + when + " BEGIN UPDATE " + d.table +
                           " SET " + set + " WHERE rowid = NEW.rowid; END"});
    }
    return out;
}

void factorFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* fn = static_cast<DisciplineFactorFn*>(sqlite3_user_data(ctx));
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL || !fn || !*fn) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    sqlite3_result_int(ctx, (*fn)(sqlite3_value_int(argv[0])));
}

void dropFactor(void* p) { delete static_cast<DisciplineFactorFn*>(p); }

} // namespace

const std::vector<NewRowDefault>& newRowDefaults() {
    // Entries: unseeded (heat -1, lane 0), unswum, valid, no penalty, not a team entry. Swimmers
    // and relay teams: individual. Club teams of team scoring: team 1, men, no heat.
    static const std::vector<NewRowDefault> list{{"meldung", "Lauf", -1},        {"meldung", "Bahn", 0},
                                                 {"meldung", "Zeit", 0},         {"meldung", "SortCode", 0},
                                                 {"meldung", "MReuegeld", 0},    {"meldung", "IstVM", 0},
                                                 {"schwimmer", "IstStaffel", 0}, {"vmteam", "TeamNr", 1},
                                                 {"vmteam", "Geschlecht", 0},    {"vmteam", "Lauf", 0}};
    return list;
}

void fillNewRowDefaults(Table& t) {
    for (const auto& d : newRowDefaults())
        if (equalsNoCase(t.name(), d.table) && t.isNull(d.field))
            t.setInt(d.field, d.value);
}

Status installRuleTriggers(Database& meet, DisciplineFactorFn factor) {
    auto* fn = new DisciplineFactorFn(std::move(factor));
    if (sqlite3_create_function_v2(meet.handle(), kFactorFunction, 1, SQLITE_UTF8, fn, factorFunction, nullptr, nullptr,
                                   dropFactor) != SQLITE_OK)
        return meet.engineError("rule function " + std::string(kFactorFunction));
    auto triggers = ruleTriggers();
    for (auto& t : defaultTriggers())
        triggers.push_back(std::move(t));
    for (const auto& t : triggers) {
        if (!meet.tableExists(t.table))
            continue;
        const std::string name = t.name ? t.name : std::string("wavelo_") + t.table + "_defaults";
        if (auto st = meet.exec("CREATE TEMP TRIGGER IF NOT EXISTS " + name + " " + t.body); !st)
            return makeError(st.error().message, "rule " + name);
    }
    return {};
}

} // namespace wavelo::store
