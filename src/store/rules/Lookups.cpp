/*
 * Answers single base-data questions through `row`, which binds one key to ?1 and returns only the
 * first row found. A null database or a missing row both give the same empty result, and each
 * caller turns that into its own "not found" value.
 */
#include "store/rules/Lookups.h"

#include "core/values/SwimCodes.h"

namespace wavelo::store {

namespace {
std::vector<Value> row(const Database* db, const std::string& sql, const Value& key) {
    if (!db)
        return {};
    // The empty parameter name binds the key to ?1.
    auto r = db->select(sql, {{"", key}});
    if (!r || r->rows.empty())
        return {};
    return r->rows.front();
}

std::string clubField(const Database* base, const std::string& code, const char* field) {
    auto r = row(base, std::string("SELECT ") + field + " FROM klub WHERE KlubAbk = ?1", Value(code));
    return r.empty() ? std::string("??") : r[0].toText();
}
} // namespace

std::optional<core::DisciplineText> disciplineById(const Database* base, int id) {
    auto r = row(base, "SELECT Faktor, Distanz, Lage, Bezeichnung, SSCHV FROM disziplin WHERE ID = ?1", Value(id));
    if (r.empty())
        return std::nullopt;
    core::DisciplineText d;
    d.factor = static_cast<int>(r[0].toInt());
    d.distance = static_cast<int>(r[1].toInt());
    d.stroke = static_cast<int>(r[2].toInt());
    d.bezeichnung = r[3].toText();
    d.sschv = static_cast<int>(r[4].toInt());
    return d;
}

std::string disciplineTextById(const Database* base, int id, char unit) {
    const auto d = disciplineById(base, id);
    return d ? core::disciplineText(*d, unit) : core::unknownDisciplineText();
}

int disciplineFactor(const Database* base, int id) {
    auto r = row(base, "SELECT Faktor FROM disziplin WHERE ID = ?1", Value(id));
    return r.empty() ? 0 : static_cast<int>(r[0].toInt());
}

DisciplineCodes disciplineCodes(const Database* base, int id) {
    auto r = row(base, "SELECT Faktor, Distanz, Lage FROM disziplin WHERE ID = ?1", Value(id));
    if (r.empty())
        return {};
    // When nothing is found, the default DisciplineCodes gives -1 for all three codes.
    return {static_cast<int>(r[0].toInt()), static_cast<int>(r[1].toInt()), static_cast<int>(r[2].toInt())};
}

std::string clubLongName(const Database* base, const std::string& code) { return clubField(base, code, "Name60"); }
std::string clubShortName(const Database* base, const std::string& code) { return clubField(base, code, "Name30"); }

std::optional<std::string> clubShortNameAnyCase(const Database* base, const std::string& code) {
    // COLLATE NOCASE lets the code match in any case. If more than one club matches, the first row
    // is used.
    auto r = row(base, "SELECT Name30 FROM klub WHERE KlubAbk = ?1 COLLATE NOCASE", Value(code));
    if (r.empty())
        return std::nullopt;
    return r[0].toText();
}

std::vector<std::pair<int, std::string>> disciplineCatalogue(const Database* base, char unit) {
    std::vector<std::pair<int, std::string>> out;
    if (!base)
        return out;
    auto r = base->select("SELECT ID, Faktor, Distanz, Lage, Bezeichnung, SSCHV FROM disziplin ORDER BY Faktor, Lage, "
                          "Distanz, ID");
    if (!r)
        return out;
    for (const auto& v : r->rows) {
        core::DisciplineText d;
        // Column 0 holds the ID, so each catalogue field sits one column further right than in
        // disciplineById.
        d.factor = static_cast<int>(v[1].toInt());
        d.distance = static_cast<int>(v[2].toInt());
        d.stroke = static_cast<int>(v[3].toInt());
        d.bezeichnung = v[4].toText();
        d.sschv = static_cast<int>(v[5].toInt());
        out.emplace_back(static_cast<int>(v[0].toInt()), core::disciplineText(d, unit));
    }
    return out;
}

std::string clubNation(const Database* base, const std::string& code) {
    auto r = row(base, "SELECT Nation FROM klub WHERE KlubAbk = ?1", Value(code));
    return r.empty() ? std::string() : r[0].toText();
}

} // namespace wavelo::store
