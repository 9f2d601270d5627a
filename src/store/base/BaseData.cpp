/*
 * Works on the base data: the discipline catalogue, the clubs in TblKlub with their addresses, and
 * the per-meet club figures in TblStat. The standard disciplines are written by SQL inside one
 * transaction, while user disciplines, clubs and figures go through table cursors. Each cursor
 * write inserts, sets the fields and posts, and cancels the pending record when the post fails.
 * The readers clubDesignation and clubAddress use firstRow, so an empty result stands for "not
 * found".
 */
#include "store/base/BaseData.h"

#include "core/values/Nations.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "store/base/DisciplineCatalogue.h"
#include "store/data/DmoBase.h"
#include "store/data/DmoMeet.h"

namespace wavelo::store {

namespace {
std::vector<Value> firstRow(const Database* db, const std::string& sql, const std::vector<Param>& params) {
    if (!db)
        return {};
    auto r = db->select(sql, params);
    // A null database, a failed query and no matching row all give an empty vector, so callers
    // cannot tell them apart.
    if (!r || r->rows.empty())
        return {};
    return r->rows.front();
}
} // namespace

Status writeStandardDisciplines(Database& base, bool replace) {
    Transaction tx(base);
    if (!tx.status())
        return tx.status();
    // The delete runs inside the same transaction as the inserts that follow.
    if (replace)
        if (auto st = base.exec("DELETE FROM disziplin"); !st)
            return st;
    for (const auto& d : standardDisciplines()) {
        // INSERT OR IGNORE keeps rows whose id already exists, so without `replace` only missing
        // ids are added; names are left empty and Malus is 0.
        auto st = base.exec("INSERT OR IGNORE INTO disziplin (ID, Bezeichnung, Faktor, Distanz, Lage, SSCHV, Malus) "
                            "VALUES (?1, '', ?2, ?3, ?4, ?5, 0)",
                            {{"", Value(d.id)},
                             {"", Value(d.factor)},
                             {"", Value(d.distance)},
                             {"", Value(d.stroke)},
                             {"", Value(d.sschv)}});
        if (!st)
            return st;
    }
    return tx.commit();
}

Outcome<bool> fillEmptyDisciplineTable(Database& base) {
    // A failed count is passed on as an error; any existing row means nothing is written and false
    // is returned.
    auto n = base.recordCount("disziplin");
    if (!n)
        return n.error();
    if (*n > 0)
        return false;
    if (auto st = writeStandardDisciplines(base, false); !st)
        return st.error();
    return true;
}

Outcome<int> addUserDiscipline(DmoBase& base, int factor, int distance, int stroke, const std::string& name) {
    Table* d = base.table("TblDiszip");
    if (!d)
        return makeError("the discipline table is not open", "disziplin");
    if (auto st = d->insert(); !st)
        return st.error();
    // The freshly inserted record's ID minus one goes in, so the result is that ID or 101,
    // whichever is larger: an ID of 57 gives 101, an ID of 130 gives 130.
    const int id = nextUserDisciplineId(d->asInt("ID") - 1);
    d->setInt("ID", id);
    d->setInt("Faktor", factor);
    d->setInt("Distanz", distance);
    d->setInt("Lage", stroke);
    d->setInt("SSCHV", 0);
    if (!name.empty()) {
        // A free name makes the discipline one of its own kind.
        d->setString("Bezeichnung", name);
        // A given name overrides the stroke passed in with 6.
        d->setInt("Lage", 6);
    }
    // The post's own error is dropped and G4 is reported instead.
    if (auto st = d->post(); !st) {
        d->cancel();
        return Error{core::text("G4"), "disziplin", "G4"};
    }
    return id;
}

Status deleteDiscipline(DmoBase& base, int id) {
    // Ids 1..100 are refused before the table is touched.
    if (isStandardDisciplineId(id))
        return Error{core::text("G17"), "disziplin ID " + std::to_string(id) + " is a standard discipline", "G17"};
    Table* d = base.table("TblDiszip");
    if (!d)
        return makeError("the discipline table is not open", "disziplin");
    // locate moves the cursor onto the record that remove then deletes.
    if (!d->locate("ID", {Value(id)}))
        return makeError("no discipline with id " + std::to_string(id), "disziplin");
    return d->remove();
}

std::string clubDesignation(const Database* base, const std::string& code, int kind) {
    auto r = firstRow(base,
                      "SELECT k.KlubAbk, k.AbkLang, k.Name30, k.Name60, k.Region, k.Nation, a.Ort FROM klub k "
                      "LEFT JOIN adressen a ON a.\"AD-ID\" = k.MainAdr WHERE k.KlubAbk = ?1",
                      {{"", Value(code)}});
    if (r.empty())
        return {};
    // Each kind picks a column of the SELECT by position. Kinds 6 and 7 join two of them, e.g.
    // nation "CAN" and code "XYZ" give "CAN, XYZ". An unknown kind falls back to the code.
    switch (kind) {
    case 0: return r[0].toText();
    case 1: return r[1].toText();
    case 2: return r[2].toText();
    case 3: return r[3].toText();
    case 4: return r[4].toText();
    case 5: return r[5].toText();
    case 6: return r[5].toText() + ", " + r[0].toText();
    case 7: return r[4].toText() + ", " + r[0].toText();
    case 8: return r[6].toText();
    default: return r[0].toText();
    }
}

Outcome<bool> findClub(DmoBase& base, const std::string& code, bool create) {
    Table* klub = base.table("TblKlub");
    if (!klub)
        return makeError("the club table is not open", "klub");
    // The code is trimmed and upper-cased both for the lookup and for the stored record.
    const std::string upper = core::toUpperUtf8(core::trim(code));
    if (klub->locate("KlubAbk", {Value(upper)}))
        return true;
    // An empty code is never created, even with `create`.
    if (!create || upper.empty())
        return false;
    // The club rules start the official address with the next AD-ID.
    if (auto st = klub->insert(); !st)
        return st.error();
    klub->setString("KlubAbk", upper);
    klub->setString("Name60", "???");
    klub->setString("Name30", "???");
    if (auto st = klub->post(); !st) {
        klub->cancel();
        return st.error();
    }
    return true;
}

Status ensureClubFigures(DmoMeet& meet, const std::string& code) {
    Table* stat = meet.table("TblStat");
    if (!stat)
        return makeError("the club figures table is not open", "statistik");
    // An existing record is left as it is, with the cursor on it.
    if (stat->locate("KlubAbk", {Value(code)}))
        return {};
    if (auto st = stat->insert(); !st)
        return st;
    stat->setString("KlubAbk", code);
    if (auto st = stat->post(); !st) {
        stat->cancel();
        return st;
    }
    return {};
}

AddressRecord clubAddress(const Database* base, const Database* meet, const std::string& code, AddressKind kind) {
    // The order of these columns must match the indexes read at the end of clubAddress.
    static const std::string cols =
        "a.Name, a.Strasse, a.Strasse2, a.PLZ, a.Ort, a.State, a.TelefonP, a.TelefonG, a.Telefax, a.\"E-Mail\"";
    std::vector<Value> r;
    // The official address comes from the base through klub.MainAdr. Contact uses
    // statistik.KontaktAdr of the meet, and any other kind uses MSChefAdr.
    if (kind == AddressKind::Official)
        r = firstRow(base,
                     "SELECT " + cols + " FROM klub k JOIN adressen a ON a.\"AD-ID\" = k.MainAdr WHERE k.KlubAbk = ?1",
                     {{"", Value(code)}});
    else
        r = firstRow(meet,
                     "SELECT " + cols + " FROM statistik s JOIN adressen a ON a.\"AD-ID\" = s." +
                         (kind == AddressKind::Contact ? "KontaktAdr" : "MSChefAdr") + " WHERE s.KlubAbk = ?1",
                     {{"", Value(code)}});
    AddressRecord a;
    // Fewer than ten values means no address was found; `found` stays false and every field stays
    // empty.
    if (r.size() < 10)
        return a;
    a.found = true;
    a.name = r[0].toText(), a.strasse = r[1].toText(), a.strasse2 = r[2].toText(), a.plz = r[3].toText();
    a.ort = r[4].toText(), a.state = r[5].toText(), a.telefonP = r[6].toText(), a.telefonG = r[7].toText();
    a.telefax = r[8].toText(), a.email = r[9].toText();
    return a;
}

Status checkClub(const Table& klub) {
    if (core::trim(klub.asString("KlubAbk")).empty())
        return Error{core::text("G45"), "klub KlubAbk", "G45"};
    const std::string nation = klub.asString("Nation");
    // The nation is upper-cased for the lookup; an empty nation is accepted.
    if (!nation.empty() && core::Nations::instance().nationName(core::toUpperUtf8(nation)).empty())
        return Error{core::text("S45"), "klub Nation '" + nation + "'", "S45"};
    return {};
}

} // namespace wavelo::store
