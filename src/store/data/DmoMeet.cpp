/*
 * Opens the meet database of one meet directory and keeps one Table cursor per meet table, keyed
 * by component name. open walks the schema's meet tables, skipping optional ones absent from the
 * file, and adds two display cursors. It links detail cursors to their masters and attaches
 * calculated lookup fields fed by cached queries against the base and meet databases. Rules and
 * triggers are installed last. openOptional adds one optional table later and installs its rules
 * only the first time. A failure is recorded and opening goes on, so open returns the first
 * failure.
 */
#include "store/data/DmoMeet.h"

#include "store/data/DmoBase.h"
#include "store/rules/Lookups.h"
#include "store/rules/TableRules.h"
#include "store/rules/TableTriggers.h"
#include "store/schema/Schema.h"

#include <array>

namespace wavelo::store {

namespace {

// Values looked up by one key, read again whenever the database may have changed.
// Rows of one table by key, kept until that table changes (another table's writes, as an import's
// entries, leave it valid).
struct LookupCache {
    explicit LookupCache(std::string t) : table(std::move(t)) {}
    std::string table;
    // The change serial of `table` when `rows` was filled. Any difference from the database's
    // current serial drops every cached row at once.
    std::uint64_t serial = 0;
    std::map<std::int64_t, std::vector<Value>> rows;

    const std::vector<Value>& get(const Database* db, const std::string& sql, std::int64_t key, size_t width) {
        // Without a database this static empty vector is returned. Callers check the size, so
        // their lookup simply does nothing.
        static const std::vector<Value> none;
        if (!db)
            return none;
        if (const auto now = db->tableSerial(table); serial != now) {
            rows.clear();
            serial = now;
        }
        auto it = rows.find(key);
        if (it == rows.end()) {
            // A key with no row still gets an entry of `width` default Values. It is cached like a
            // found row, so repeated misses run no query until the table changes.
            std::vector<Value> row(width);
            if (auto r = db->select(sql, {{"", Value(key)}}); r && !r->rows.empty())
                row = r->rows.front();
            it = rows.emplace(key, std::move(row)).first;
        }
        return it->second;
    }
};

} // namespace

DmoMeet::~DmoMeet() { close(); }

Table& DmoMeet::get(const std::string& component) {
    // Unlike table(), an unknown or closed component throws StoreError instead of returning
    // nullptr.
    auto it = m_tables.find(component);
    if (it == m_tables.end() || !it->second->isOpen())
        throw StoreError("meet table " + component + " is not open");
    return *it->second;
}

Table* DmoMeet::table(std::string_view name) {
    for (auto& [component, t] : m_tables)
        if (equalsNoCase(component, name) || equalsNoCase(t->name(), name))
            if (t->isOpen())
                return t.get();
    return nullptr;
}

Status DmoMeet::openTable(const std::string& component, const std::string& table, const std::string& index) {
    // operator[] makes an empty slot for a new component. The Table object is created once and
    // reopened on later calls, so pointers to it stay valid.
    auto& slot = m_tables[component];
    if (!slot)
        slot = std::make_unique<Table>(*m_db, table);
    return slot->openChecked(schema::meetDefinition(table), index);
}

Status DmoMeet::open(const std::string& meetDir, bool readOnly) {
    close();
    auto db = Database::open(meetDir, kMeetDbFile, readOnly ? Database::Mode::ReadOnly : Database::Mode::ReadWrite);
    if (!db)
        return db.error();
    m_db = std::move(*db);
    m_dir = meetDir;
    Status result;
    // Keeps the first failure only; later ones are dropped while the other tables still open.
    auto keep = [&](Status st) {
        if (!st && result)
            result = st;
    };
    for (const auto& spec : schema::meetTables()) {
        if (spec.optional && !m_db->tableExists(spec.name))
            continue;
        const std::string name = spec.name;
        // Only `schwimmer` opens in the configured swimmer order. An empty index means primary
        // order.
        keep(openTable(spec.component, name, name == "schwimmer" ? m_swimmerIndex : std::string()));
    }
    keep(openTable("TblRennShow", "rennen", ""));
    keep(openTable("TblSwimShow", "schwimmer", "Namen"));
    // Address rows, like the base address table, are held as cached updates.
    if (Table* adr = table("TblMeAdr"))
        adr->setCachedUpdates(true);
    // Each master link is set only when both cursors opened, so a missing table leaves its detail
    // unlinked, not failing.
    if (table("TblRenn") && table("TblKat"))
        keep(tblKat().setMasterLink(&tblRenn(), "RN-ID", "RN-ID"));
    if (table("TblKat") && table("TblRekord"))
        keep(tblRekord().setMasterLink(&tblKat(), "RN-ID;Code", "RN-ID;Code"));
    if (table("TblRekord") && table("TblRSplit"))
        keep(tblRSplit().setMasterLink(&tblRekord(), "ID", "REK-ID"));
    attachLookups();
    installMeetRules(*this, m_base);
    keep(installTriggers());
    return result;
}

Status DmoMeet::openOptional(std::string_view name) {
    if (!m_db)
        return makeError("no meet is open");
    const auto& spec = schema::meetSpec(name);
    // Measured before openTable so the table's rules are added only on the first open. The
    // triggers are reinstalled for the whole database.
    const bool wasOpen = table(spec.component) != nullptr;
    Status st = openTable(spec.component, spec.name, "");
    if (st && !wasOpen) {
        installMeetTableRules(*this, m_base, spec.component);
        st = installTriggers();
    }
    return st;
}

Status DmoMeet::installTriggers() {
    DmoBase* base = m_base;
    return installRuleTriggers(*m_db,
                               [base](int id) { return disciplineFactor(base ? base->dbStamm() : nullptr, id); });
}

void DmoMeet::attachLookups() {
    auto diszip = std::make_shared<LookupCache>("disziplin");
    auto renn = std::make_shared<LookupCache>("rennen");
    DmoBase* base = m_base;
    static const std::string kDiszipSql = "SELECT Faktor, Distanz, Lage FROM disziplin WHERE ID = ?1";
    static const std::string kRennSql = "SELECT MinAlter, MaxAlter, Geschlecht, DiszipID FROM rennen WHERE Nummer = ?1";
    if (Table* t = table("TblRenn")) {
        for (const char* f : {"Faktor", "Distanz", "Lage"})
            t->addCalculatedField(f, FieldType::SmallInt);
        // The callback captures the shared caches and the base module pointer, not `this`. The
        // disziplin rows come from the base database.
        t->onCalcFields = [diszip, base](Table& r) {
            if (r.isNull("DiszipID"))
                return;
            // Without a base module the lookup gets a null database and returns an empty vector,
            // so the size check leaves the fields unset.
            const auto& v = diszip->get(base ? base->dbStamm() : nullptr, kDiszipSql, r.asInt("DiszipID"), 3);
            if (v.size() == 3) {
                r.setValue("Faktor", v[0]);
                r.setValue("Distanz", v[1]);
                r.setValue("Lage", v[2]);
            }
        };
        // Run after the fields and callback are attached, so the rows now shown carry the
        // looked-up values.
        t->refresh();
    }
    if (Table* t = table("TblMeld")) {
        for (const char* f : {"Distanz", "Lage", "Faktor", "MinAlter", "MaxAlter", "Geschlecht"})
            t->addCalculatedField(f, FieldType::SmallInt);
        Database* meetDb = m_db.get();
        t->onCalcFields = [diszip, renn, base, meetDb](Table& m) {
            if (m.isNull("Nummer"))
                return;
            // The event row comes from the meet's own rennen table by Nummer. Age and gender are
            // set before the discipline lookup, so an event without DiszipID still gets them.
            const auto& ev = renn->get(meetDb, kRennSql, m.asInt("Nummer"), 4);
            if (ev.size() != 4)
                return;
            m.setValue("MinAlter", ev[0]);
            m.setValue("MaxAlter", ev[1]);
            m.setValue("Geschlecht", ev[2]);
            if (ev[3].isNull())
                return;
            const auto& d = diszip->get(base ? base->dbStamm() : nullptr, kDiszipSql, ev[3].toInt(), 3);
            if (d.size() == 3) {
                m.setValue("Faktor", d[0]);
                m.setValue("Distanz", d[1]);
                m.setValue("Lage", d[2]);
            }
        };
        t->refresh();
    }
}

void DmoMeet::close() {
    // Details before their masters.
    for (const char* c : {"TblRSplit", "TblRekord", "TblKat"})
        m_tables.erase(c);
    m_tables.clear();
    m_db.reset();
    m_dir.clear();
}

// The new cursor shares the database and table name. It takes the active index only when that is
// not the primary one. If open fails, the cursor is returned unopened.
std::unique_ptr<Table> DmoMeet::makeCursor(const Table& like) {
    auto t = std::make_unique<Table>(like.database(), like.name());
    if (t->open().ok() && !like.activeIndex().isPrimary())
        t->setIndex(like.activeIndex().name);
    return t;
}

} // namespace wavelo::store
