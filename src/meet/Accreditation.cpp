/*
 * Reads and writes a meet's accreditation: the zone list, the person type list, and each swimmer's
 * type and own zones. A list of zones is stored as comma-joined upper-case text; zoneItems splits
 * it and zoneText joins it. The two save methods check the whole input before they write anything.
 * They then create any missing tables and replace the list in one transaction. Saving zones also
 * removes vanished zone ids from every stored type and from every swimmer's own zones. The readers
 * return an empty list while a table does not exist.
 */
#include "meet/Accreditation.h"

#include "core/values/TextLists.h"
#include "meet/QueryRows.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"
#include "store/schema/Schema.h"

#include <QString>
#include <algorithm>
#include <map>
#include <set>

namespace wavelo::meet {

using detail::p;
using detail::rows;

namespace {

// Trims and upper-cases through QString, so letters beyond ASCII change case too; " pd " becomes
// "PD".
std::string upper(const std::string& s) { return QString::fromStdString(s).trimmed().toUpper().toStdString(); }

// The caller passes the id already upper-cased. row is zero-based, and the message shows row + 1.
// The length is counted in QString units, not bytes, so an empty id fails here.
Status checkId(const std::string& id, const std::string& what, size_t row) {
    const std::string at = what + " " + std::to_string(row + 1);
    if (id.empty() || QString::fromStdString(id).size() > 6)
        return makeError(at + ": the id must have 1 to 6 characters, not '" + id + "'", what);
    // These four characters are exactly the ones zoneItems splits on. An id holding one would come
    // back as two ids after a store and read.
    if (id.find_first_of(" ,;\t") != std::string::npos)
        return makeError(at + ": the id '" + id + "' must not hold blanks, commas or semicolons", what);
    return {};
}

// Only the length is checked; an empty name passes.
Status checkName(const std::string& name, const std::string& what, size_t row) {
    if (QString::fromStdString(name).size() > 30)
        return makeError(what + " " + std::to_string(row + 1) + ": the name has more than 30 characters", what);
    return {};
}

// Runs `body` in one transaction: everything or nothing is stored.
template <typename F> Status inTransaction(store::Database& db, F body) {
    // If the transaction cannot start, its status is returned and body never runs.
    store::Transaction t(db);
    if (!t.status())
        return t.status();
    // When body fails, its error is returned before commit is reached.
    if (auto st = body(); !st)
        return st;
    return t.commit();
}

} // namespace

// Every separator ends an item. An empty item (two separators in a row) is dropped, and so is a
// repeat after upper-casing, which keeps the first position. Example: "pd; cr,PD  x" gives PD at
// ';', nothing at the blank, CR at ',', a dropped repeat of PD, nothing, then X at the end:
// {"PD","CR","X"}. Bytes of multibyte UTF-8 are never separators, so they pass through unchanged.
std::vector<std::string> zoneItems(const std::string& text) {
    std::vector<std::string> out;
    std::string item;
    auto flush = [&] {
        const std::string u = upper(item);
        if (!u.empty() && std::find(out.begin(), out.end(), u) == out.end())
            out.push_back(u);
        item.clear();
    };
    for (char c : text) {
        if (c == ',' || c == ';' || c == ' ' || c == '\t')
            flush();
        else
            item += c;
    }
    // Takes the last item, which has no separator after it.
    flush();
    return out;
}

// Joins with commas and no blanks, keeping order and repeats; {"PD","CR"} gives "PD,CR" and an
// empty list gives "".
std::string zoneText(const std::vector<std::string>& zones) {
    std::string s;
    for (const auto& z : zones)
        s += (s.empty() ? "" : ",") + z;
    return s;
}

Accreditation::Accreditation(store::MeetStore& store) : m_store(store) {}

// Creates each of the two tables from the schema definition, and only if it is missing. It stops
// at the first failure, so acZone can exist while acType does not.
Status Accreditation::ensureTables() {
    if (m_store.openMeetNumber() <= 0 || !m_store.meet().dbMeeting())
        return makeError("no meet is open");
    store::Database& db = *m_store.meet().dbMeeting();
    for (const char* t : {"acZone", "acType"})
        if (!db.tableExists(t))
            if (auto st = db.createTable(t, store::schema::meetDefinition(t)); !st)
                return st;
    return {};
}

// A missing table gives an empty list, not an error; a NULL name reads as "".
Outcome<std::vector<AccessZone>> Accreditation::zones() const {
    if (m_store.openMeetNumber() <= 0 || !m_store.meet().dbMeeting())
        return makeError("no meet is open");
    const store::Database& db = *m_store.meet().dbMeeting();
    std::vector<AccessZone> out;
    if (!db.tableExists("acZone"))
        return out;
    for (const auto& r : rows(db, "SELECT Id, IFNULL(Bezeichnung, '') FROM acZone ORDER BY Id"))
        out.push_back({r[0].toText(), r[1].toText()});
    return out;
}

Outcome<std::vector<AccessType>> Accreditation::types() const {
    if (m_store.openMeetNumber() <= 0 || !m_store.meet().dbMeeting())
        return makeError("no meet is open");
    const store::Database& db = *m_store.meet().dbMeeting();
    std::vector<AccessType> out;
    if (!db.tableExists("acType"))
        return out;
    // The stored text goes through zoneItems, so the returned ids are upper case and appear once
    // each.
    for (const auto& r : rows(db, "SELECT Id, IFNULL(Bezeichnung, ''), IFNULL(Zones, '') FROM acType ORDER BY Id"))
        out.push_back({r[0].toText(), r[1].toText(), zoneItems(r[2].toText())});
    return out;
}

// The whole input is checked first. Ids are upper-cased before the checks, so "pd" and "PD" count
// as the same id twice.
Status Accreditation::saveZones(const std::vector<AccessZone>& zones) {
    std::set<std::string> ids;
    for (size_t i = 0; i < zones.size(); ++i) {
        const std::string id = upper(zones[i].id);
        if (auto st = checkId(id, "zone", i); !st)
            return st;
        if (auto st = checkName(zones[i].name, "zone", i); !st)
            return st;
        if (!ids.insert(id).second)
            return makeError("zone " + std::to_string(i + 1) + ": the id '" + id + "' is there twice", "zone");
    }
    // The tables are created outside the transaction below, so a save that fails later can still
    // leave them created.
    if (auto st = ensureTables(); !st)
        return st;
    store::Database& db = *m_store.meet().dbMeeting();
    // Types and persons are read before the transaction starts, and keep filters their zone lists
    // against the new ids.
    auto types = this->types();
    if (!types)
        return types.error();
    // Only swimmers with their own zones are touched; the others follow their type.
    auto persons = rows(db, "SELECT \"SW-ID\", AcZones FROM schwimmer WHERE IFNULL(AcZones, '') <> ''");
    // Keeps the ids that stay, in their order. A type holding {"PD","PR"} under new ids
    // {"PD","CR"} keeps "PD".
    auto keep = [&](const std::vector<std::string>& z) {
        std::vector<std::string> out;
        for (const auto& id : z)
            if (ids.count(id))
                out.push_back(id);
        return out;
    };
    return inTransaction(db, [&]() -> Status {
        if (auto st = db.exec("DELETE FROM acZone"); !st)
            return st;
        for (const auto& z : zones)
            if (auto st = db.exec("INSERT INTO acZone (Id, Bezeichnung) VALUES (?1, ?2)", {p(upper(z.id)), p(z.name)});
                !st)
                return st;
        for (const auto& t : *types)
            if (auto st = db.exec("UPDATE acType SET Zones = ?1 WHERE Id = ?2", {p(zoneText(keep(t.zones))), p(t.id)});
                !st)
                return st;
        // A person whose own zones all vanish is stored with "". persons() then gives that person
        // the type's zones.
        for (const auto& r : persons)
            if (auto st = db.exec("UPDATE schwimmer SET AcZones = ?1 WHERE \"SW-ID\" = ?2",
                                  {p(zoneText(keep(zoneItems(r[1].toText())))), p(r[0].toInt())});
                !st)
                return st;
        return {};
    });
}

Status Accreditation::saveTypes(const std::vector<AccessType>& types) {
    // Reading the zones fails when no meet is open, so that error comes before any check of the
    // input.
    auto zones = this->zones();
    if (!zones)
        return zones.error();
    std::set<std::string> known;
    for (const auto& z : *zones)
        known.insert(z.id);
    std::set<std::string> ids;
    for (size_t i = 0; i < types.size(); ++i) {
        const std::string id = upper(types[i].id);
        if (auto st = checkId(id, "person type", i); !st)
            return st;
        if (auto st = checkName(types[i].name, "person type", i); !st)
            return st;
        if (!ids.insert(id).second)
            return makeError("person type " + std::to_string(i + 1) + ": the id '" + id + "' is there twice",
                             "person type");
        // References are compared upper-cased; the message shows the zone as it was typed.
        for (const auto& z : types[i].zones)
            if (!known.count(upper(z)))
                return makeError("person type " + std::to_string(i + 1) + " (" + id + "): there is no zone '" + z + "'",
                                 "person type");
        // The limit is in bytes of the comma-joined list as given, repeats included.
        if (zoneText(types[i].zones).size() > 100)
            return makeError("person type " + std::to_string(i + 1) + ": the zone list is longer than 100 characters",
                             "person type");
    }
    if (auto st = ensureTables(); !st)
        return st;
    store::Database& db = *m_store.meet().dbMeeting();
    return inTransaction(db, [&]() -> Status {
        if (auto st = db.exec("DELETE FROM acType"); !st)
            return st;
        // Zones are stored upper-cased but with repeats; types() drops the repeats when it reads
        // them back.
        for (const auto& t : types) {
            std::vector<std::string> z;
            for (const auto& id : t.zones)
                z.push_back(upper(id));
            if (auto st = db.exec("INSERT INTO acType (Id, Bezeichnung, Zones) VALUES (?1, ?2, ?3)",
                                  {p(upper(t.id)), p(t.name), p(zoneText(z))});
                !st)
                return st;
        }
        return {};
    });
}

Outcome<std::vector<AccreditedPerson>> Accreditation::persons(const std::vector<std::string>& types) const {
    // types() also fails when no meet is open, which guards the dereference of dbMeeting below.
    auto known = this->types();
    if (!known)
        return known.error();
    std::map<std::string, std::vector<std::string>> typeZones;
    for (const auto& t : *known)
        typeZones[t.id] = t.zones;
    std::set<std::string> chosen;
    for (const auto& t : types)
        chosen.insert(upper(t));
    std::vector<AccreditedPerson> out;
    for (const auto& r :
         rows(*m_store.meet().dbMeeting(), "SELECT \"SW-ID\", Name, IFNULL(Vorname, ''), IFNULL(Birthdate, ''), "
                                           "IFNULL(KlubAbk, ''), AcType, IFNULL(AcZones, '') FROM schwimmer "
                                           "WHERE IFNULL(AcType, '') <> '' ORDER BY Name, Vorname, \"SW-ID\"")) {
        AccreditedPerson a;
        a.swId = r[0].toInt();
        a.name = r[1].toText();
        a.firstName = r[2].toText();
        a.birthdate = r[3].toText();
        a.club = r[4].toText();
        a.type = upper(r[5].toText());
        // The type filter is applied before the zones are resolved. With chosen empty, every
        // person with a type is listed.
        if (!chosen.empty() && !chosen.count(a.type))
            continue;
        a.zones = zoneItems(r[6].toText());
        // Own zones count only if the stored text yields at least one item. Otherwise the type's
        // zones apply, and an unknown type yields an empty list through the map's default.
        a.ownZones = !a.zones.empty();
        if (!a.ownZones)
            a.zones = typeZones[a.type];
        out.push_back(std::move(a));
    }
    return out;
}

// With an empty type, both AcType and AcZones are cleared, and the zones given are neither checked
// nor stored.
Status Accreditation::setPerson(std::int64_t swId, const std::string& type, const std::vector<std::string>& zones) {
    if (m_store.openMeetNumber() <= 0 || !m_store.meet().dbMeeting())
        return makeError("no meet is open");
    store::Database& db = *m_store.meet().dbMeeting();
    if (rows(db, "SELECT 1 FROM schwimmer WHERE \"SW-ID\" = ?1", {p(swId)}).empty())
        return makeError("there is no swimmer " + std::to_string(swId) + " in the meet", "swimmer");
    // A type of blanks only trims to empty and so clears the accreditation.
    const std::string t = upper(type);
    if (!t.empty()) {
        auto known = types();
        if (!known)
            return known.error();
        if (std::none_of(known->begin(), known->end(), [&](const AccessType& k) { return k.id == t; }))
            return makeError("there is no person type '" + type + "'", "person type");
        auto z = this->zones();
        if (!z)
            return z.error();
        // Compared upper-cased against the stored ids, which saveZones keeps in upper case.
        for (const auto& id : zones)
            if (std::none_of(z->begin(), z->end(), [&](const AccessZone& k) { return k.id == upper(id); }))
                return makeError("there is no zone '" + id + "'", "zone");
    }
    std::vector<std::string> own;
    for (const auto& id : zones)
        own.push_back(upper(id));
    // Own zones are stored without removing repeats; an empty list stores "", meaning the type's
    // zones.
    return db.exec("UPDATE schwimmer SET AcType = ?1, AcZones = ?2 WHERE \"SW-ID\" = ?3",
                   {p(t), p(t.empty() ? std::string() : zoneText(own)), p(swId)});
}

} // namespace wavelo::meet
