#pragma once
// The base data module: the base database in the data directory and its cursors.

#include "core/Outcome.h"
#include "store/engine/Database.h"
#include "store/engine/Table.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace wavelo::store {

class DmoBase {
public:
    DmoBase() = default;
    ~DmoBase();

    // Opens `dataDir/base.sqlite`, every base table with structure check (created or rebuilt).
    Status open(const std::string& dataDir);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // The configured swimmer order: "Namen" or "Vornamen".
    void setSwimmerIndex(const std::string& index) { m_swimmerIndex = index; }

    Database* dbStamm() const { return m_db.get(); }
    Table& tblKlub() { return *m_tables.at("TblKlub"); }
    Table& tblAdr() { return *m_tables.at("TblAdr"); }
    Table& tblDiszip() { return *m_tables.at("TblDiszip"); }
    Table& tblOrgSwim() { return *m_tables.at("TblOrgSwim"); }
    // By component ("TblKlub") or table name ("klub"); nullptr when not open.
    Table* table(std::string_view name);

private:
    std::unique_ptr<Database> m_db;
    std::map<std::string, std::unique_ptr<Table>> m_tables;
    std::string m_swimmerIndex = "Namen";
};

} // namespace wavelo::store
