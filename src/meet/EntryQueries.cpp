/*
 * Read-only queries on the meet database that turn rows of the swimmer, entry, event and category
 * tables into SwimmerRow, EntryLine and ClubSwimmerRow values. The two swimmer list queries share
 * one column list and one row converter. Most queries use the rows helper, while clubSwimmers
 * calls select directly and returns its error.
 */
#include "meet/EntryQueries.h"

#include "core/values/SwimCodes.h"
#include "meet/QueryRows.h"
#include "store/engine/Database.h"

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;

namespace {

// The indexes follow the column order of kSwimmerColumns, so the two must be changed together.
SwimmerRow swimmerOf(const std::vector<store::Value>& v) {
    SwimmerRow row;
    row.id = v[0].toInt();
    row.name = v[1].toText();
    row.first = v[2].toText();
    row.birth = v[3].toText();
    row.club = v[4].toText();
    row.nation = v[5].toText();
    row.licence = v[6].toText();
    row.relay = intOf(v[7]) != 0;
    return row;
}

constexpr const char* kSwimmerColumns =
    "SELECT \"SW-ID\", Name, Vorname, Birthdate, KlubAbk, Nation, LizNum, IstStaffel FROM schwimmer";

} // namespace

std::vector<SwimmerRow> EntryQueries::swimmers(int filter, int sort, bool firstNameFirst) const {
    std::string sql = kSwimmerColumns;
    // Individuals also match a NULL relay flag, while Relays need a non-null true flag. Any other
    // filter adds no WHERE clause.
    if (filter == Individuals)
        sql += " WHERE (IstStaffel IS NULL OR NOT IstStaffel)";
    else if (filter == Relays)
        sql += " WHERE (IstStaffel AND IstStaffel IS NOT NULL)";
    const char* names = firstNameFirst ? "Vorname, Name" : "Name, Vorname";
    switch (sort) {
    case ByClub: sql += std::string(" ORDER BY KlubAbk, ") + names; break;
    case ByLicence: sql += " ORDER BY LizNum"; break;
    case ByNumber: sql += " ORDER BY \"SW-ID\""; break;
    case ByBirthDate: sql += " ORDER BY Birthdate"; break;
    case ByNation: sql += " ORDER BY Nation"; break;
    default: sql += std::string(" ORDER BY ") + names; break;
    }
    // The swimmer id is the last tiebreaker, so equal sort keys still come out in a fixed order.
    // ByNumber already sorts by it.
    if (sort != ByNumber)
        sql += ", \"SW-ID\"";
    std::vector<SwimmerRow> out;
    const auto found = rows(m_db, sql);
    out.reserve(found.size());
    for (const auto& v : found)
        out.push_back(swimmerOf(v));
    return out;
}

std::vector<SwimmerRow> EntryQueries::swimmersOfKind(bool relays) const {
    std::vector<SwimmerRow> out;
    // IFNULL counts a missing relay flag as 0, so swimmers without the flag are listed with the
    // individuals.
    for (const auto& v :
         rows(m_db, std::string(kSwimmerColumns) + " WHERE IFNULL(IstStaffel, 0) = ?1 ORDER BY Name, Vorname",
              {p(relays ? 1 : 0)}))
        out.push_back(swimmerOf(v));
    return out;
}

std::int64_t EntryQueries::swimmerBookmark(std::int64_t swId) const {
    const auto r = rows(m_db, "SELECT rowid FROM schwimmer WHERE \"SW-ID\" = ?1", {p(swId)});
    // Returns -1 when no swimmer has this id.
    return r.empty() ? -1 : r[0][0].toInt();
}

std::uint64_t EntryQueries::swimmerSerial() const { return m_db.tableSerial("schwimmer"); }

std::vector<EntryLine> EntryQueries::entriesOf(std::int64_t swId) const {
    // The LEFT JOINs keep entries whose event or category row is missing. The category is joined
    // only when KatCode > 0. Only prelim-stage records are read, and entries whose heat is -2 are
    // left out.
    const std::string sql =
        "SELECT m.rowid, m.Nummer, r.DiszipID, m.IstVM, k.MinJahr, k.MaxJahr, m.RiZeit, m.Zeit, m.SortCode, m.Lauf, "
        "m.Bahn FROM meldung m LEFT JOIN rennen r ON r.Nummer = m.Nummer "
        "LEFT JOIN kategorie k ON k.\"RN-ID\" = r.\"RN-ID\" AND k.Code = m.KatCode AND m.KatCode > 0 "
        "WHERE m.\"SW-ID\" = ?1 AND m.RecType = ?2 AND (m.Lauf IS NULL OR m.Lauf <> -2) ORDER BY m.Nummer";
    std::vector<EntryLine> out;
    for (const auto& v : rows(m_db, sql, {p(swId), p(core::stage::Prelim)})) {
        EntryLine e;
        e.rowid = v[0].toInt();
        e.event = intOf(v[1]);
        // Here -1 marks a value missing from a join (no event, no category) or a NULL heat.
        e.disciplineId = intOf(v[2], -1);
        e.istVM = intOf(v[3]) != 0;
        e.katMin = intOf(v[4], -1);
        e.katMax = intOf(v[5], -1);
        e.riZeit = intOf(v[6]);
        e.zeit = intOf(v[7]);
        e.sortCode = intOf(v[8]);
        e.lauf = intOf(v[9], -1);
        e.bahn = intOf(v[10]);
        out.push_back(e);
    }
    return out;
}

Outcome<std::vector<ClubSwimmerRow>> EntryQueries::clubSwimmers(const std::string& club) const {
    auto stored = m_db.select("SELECT \"SW-ID\", Name, IFNULL(Vorname, ''), IFNULL(IstStaffel, 0), IFNULL(LizNum, '') "
                              "FROM schwimmer WHERE KlubAbk = ?1 COLLATE NOCASE AND Name IS NOT NULL",
                              {p(club)});
    if (!stored)
        return stored.error();
    std::vector<ClubSwimmerRow> out;
    out.reserve(stored->rows.size());
    for (const auto& row : stored->rows)
        out.push_back({row[0].toInt(), row[1].toText(), row[2].toText(), row[4].toText(), row[3].toInt()});
    return out;
}

std::unordered_map<std::string, int> EntryQueries::genderOfLicences() const {
    std::unordered_map<std::string, int> out;
    // emplace keeps the first row for a licence and rows come in rowid order, so with duplicate
    // licences the earliest stored swimmer's gender wins. A NULL gender reads as 0.
    for (const auto& row :
         rows(m_db, "SELECT LizNum, IFNULL(Geschlecht, 0) FROM schwimmer WHERE IFNULL(IstStaffel, 0) = "
                    "0 AND LizNum IS NOT NULL ORDER BY rowid"))
        out.emplace(row[0].toText(), static_cast<int>(row[1].toInt()));
    return out;
}

} // namespace wavelo::meet
