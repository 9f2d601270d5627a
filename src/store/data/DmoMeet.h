#pragma once
// The meet data module: the meet database of one meet directory and one cursor per meet table for
// as long as the meet is open, with the links and lookup fields the pages and rules rely on.
//
//   TblKat follows TblRenn (RN-ID), TblRekord follows TblKat (RN-ID;Code),
//   TblRSplit follows TblRekord (REK-ID = ID).
//   TblRenn looks up Faktor, Distanz, Lage from the base disziplin by DiszipID; TblMeld looks up
//   Distanz, Lage, Faktor, MinAlter, MaxAlter, Geschlecht of its event by Nummer.

#include "core/Outcome.h"
#include "store/engine/Database.h"
#include "store/engine/Table.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace wavelo::store {

class DmoBase;

class DmoMeet {
public:
    explicit DmoMeet(DmoBase* base = nullptr) : m_base(base) {}
    ~DmoMeet();

    // Opens `meetDir/meeting.sqlite`; every meet table is opened with structure check. The tables
    // used only by some meets (vmteam, acZone, acType) are opened when present.
    // Read-only: nothing can be written through this connection (another desktop edits the meet).
    Status open(const std::string& meetDir, bool readOnly = false);
    // Creates (or checks) and opens one of the tables used only by some meets.
    Status openOptional(std::string_view table);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const std::string& directory() const { return m_dir; }

    void setSwimmerIndex(const std::string& index) { m_swimmerIndex = index; }

    Database* dbMeeting() const { return m_db.get(); }
    Table& tblAbschn() { return get("TblAbschn"); }
    Table& tblRenn() { return get("TblRenn"); }
    Table& tblRennX() { return get("TblRennX"); }
    Table& tblKat() { return get("TblKat"); }
    Table& tblRekord() { return get("TblRekord"); }
    Table& tblRSplit() { return get("TblRSplit"); }
    Table& tblSwim() { return get("TblSwim"); }
    Table& tblMeld() { return get("TblMeld"); }
    Table& tblRes() { return get("TblRes"); }
    Table& tblMeAdr() { return get("TblMeAdr"); }
    Table& tblStat() { return get("TblStat"); }
    Table& tblMkStruc() { return get("TblMkStruc"); }
    Table& tblMkRef() { return get("TblMkRef"); }
    Table& tblVmTeam() { return get("TblVmTeam"); }
    Table& tblAcZone() { return get("TblAcZone"); }
    Table& tblAcType() { return get("TblAcType"); }
    Table& tblRennShow() { return get("TblRennShow"); }
    Table& tblSwimShow() { return get("TblSwimShow"); }
    // By component ("TblMeld") or table name ("meldung"); nullptr when not open.
    Table* table(std::string_view name);

    // A further cursor on the same table and index, owned by the caller.
    std::unique_ptr<Table> makeCursor(const Table& like);

private:
    Table& get(const std::string& component);
    Status openTable(const std::string& component, const std::string& table, const std::string& index);
    void attachLookups();
    Status installTriggers();

    DmoBase* m_base = nullptr;
    std::unique_ptr<Database> m_db;
    std::string m_dir;
    std::map<std::string, std::unique_ptr<Table>> m_tables;
    std::string m_swimmerIndex = "Namen";
};

} // namespace wavelo::store
