/*
 * Opens the base database in a data directory and gives each base table in the schema its own
 * cursor, checking and rebuilding its structure as needed. It then installs the base rules and the
 * rule triggers. The cursors stay in a map keyed by component name until close.
 */
#include "store/data/DmoBase.h"

#include "store/rules/Lookups.h"
#include "store/rules/TableRules.h"
#include "store/rules/TableTriggers.h"
#include "store/schema/Schema.h"

namespace wavelo::store {

DmoBase::~DmoBase() { close(); }

Status DmoBase::open(const std::string& dataDir) {
    close();
    auto db = Database::open(dataDir, kBaseDbFile);
    if (!db)
        return db.error();
    m_db = std::move(*db);
    Status result;
    for (const auto& spec : schema::baseTables()) {
        const TableDef& def = schema::baseDefinition(spec.name);
        auto table = std::make_unique<Table>(*m_db, spec.name);
        std::string index;
        if (std::string_view(spec.component) == "TblOrgSwim")
            index = m_swimmerIndex;
        else if (std::string_view(spec.component) == "TblDiszip")
            index = "Disziplinen";
        // A failed check does not stop the loop. Only the first failure is kept in `result`, so
        // the remaining tables still open.
        Status st = table->openChecked(def, index);
        if (!st && result)
            result = st;
        if (std::string_view(spec.component) == "TblAdr")
            table->setCachedUpdates(true);
        m_tables[spec.component] = std::move(table);
    }
    installBaseRules(*this);
    const Database* self = m_db.get();
    if (auto st = installRuleTriggers(*m_db, [self](int id) { return disciplineFactor(self, id); }); !st && result)
        result = st;
    return result;
}

void DmoBase::close() {
    // The cursors are destroyed before the database they were built on, because each Table was
    // constructed over `*m_db`.
    m_tables.clear();
    m_db.reset();
}

Table* DmoBase::table(std::string_view name) {
    for (auto& [component, t] : m_tables)
        if (equalsNoCase(component, name) || equalsNoCase(t->name(), name))
            return t->isOpen() ? t.get() : nullptr;
    return nullptr;
}

} // namespace wavelo::store
