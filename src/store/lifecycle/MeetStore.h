#pragma once
// Where meets live and what happens from program start to an open meet and back: the data and
// definitions directories, the base database, the meet list, opening, creating, closing and
// deleting meets, data-version upgrades, reorganising and the repairs.
//
// Layout: <data>/base.sqlite, <data>/M0001/meeting.sqlite and <data>/M0001/meeting.ini.

#include "core/Outcome.h"
#include "core/settings/TVelIniFile.h"
#include "core/values/TVelMask.h"
#include "store/data/DmoBase.h"
#include "store/data/DmoMeet.h"
#include "store/maindata/MainData.h"

#include <QDate>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wavelo::store {

std::string meetDirectoryName(int number); // "M0007"
std::string meetDirectoryPath(const std::string& dataDir, int number);
// A directory counts as a meet when named M + four digits (> 0) and it holds meeting.ini.
bool isMeetDirectory(const std::string& dataDir, const std::string& name);
// The smallest number from 1 whose meet directory does not exist.
int firstFreeMeetNumber(const std::string& dataDir);
// Removes every "M????" directory without meeting.ini and meet tables that holds no file at all.
int removeEmptyMeetCandidates(const std::string& dataDir);

struct MeetListEntry {
    int number = 0;
    std::string name, place, state, nation;
    QDate date;
    int pool = 1;
    std::string sortKey; // newest first, then by number
};
std::vector<MeetListEntry> meetList(const std::string& dataDir);

// A meet directory's database file moved aside as damaged (the newest when there are several) while
// no database took its place; empty when there is none. Such a meet stays closed: opening it would
// start an empty meet over the lost one.
std::string keptDamagedDatabase(const std::string& meetDir);

// What `meet check` found: SQLite's integrity check (with the program's collation) and the
// consistency checks of the repair, counted without changing anything.
struct MeetCheck {
    std::string file;                   // the database checked
    std::vector<std::string> integrity; // "ok", or the problems SQLite reports
    struct Finding {
        std::string what;
        std::int64_t count = 0;
    };
    std::vector<Finding> findings; // only checks that found something
    bool sound() const { return integrity.size() == 1 && integrity.front() == "ok" && findings.empty(); }
};
// Checks meet n's database, read-only; a database kept aside as damaged is checked in its place.
Outcome<MeetCheck> checkMeetDatabase(const std::string& dataDir, int n);

struct DeleteParts {
    bool entries = false;
    bool swimmers = false;       // implies entries
    bool eventStructure = false; // implies entries
    core::TVelMask clubMask, regionMask, nationMask;
};

class MeetStore {
public:
    // `programSettings` (may be null) holds `Meeting`/`LastMT-ID`, `Grunddaten`/`AppVersion` and
    // the default nation and currency.
    MeetStore(std::string dataDir, core::IniFileBase* programSettings = nullptr);
    ~MeetStore();

    // Program start: creates the data and definitions directories (G2 when that fails), opens the
    // base database and removes empty meet-directory candidates.
    Status startUp(const std::string& definitionsDir = {});
    Status openBase();
    const std::string& dataDir() const { return m_dataDir; }
    // Where points tables and other definitions files are looked for (set by startUp).
    const std::string& definitionsDir() const { return m_defsDir; }
    void setDefinitionsDir(std::string dir) { m_defsDir = std::move(dir); }

    // n = -1 creates a meet with the first free number. Returns the open meet's number. A table
    // that fails to open leaves that table closed; the meet counts as open all the same.
    // An opened meet becomes the program settings' last meet (`Meeting`/`LastMT-ID`). `readOnly`
    // opens an existing meet for looking only: its database and its settings are never written.
    Outcome<int> openMeet(int n, bool readOnly = false);
    // The open meet was opened read-only, or its files cannot be written.
    bool readOnly() const;
    // Closes the meet and leaves the last meet as it is, as a program ending or switching meets does.
    void closeMeet();
    // Closes the meet at the user's wish: when it is still the last meet, none is (the next start
    // opens nothing).
    void forgetMeet();
    int openMeetNumber() const { return m_open; }
    bool allTablesOpen() const { return m_allTablesOpen; }
    const std::string& openError() const { return m_openError; }

    DmoBase& base() { return m_base; }
    DmoMeet& meet() { return *m_meet; }
    core::TVelIniFile* meetingIni() { return m_ini.get(); }
    MainData& mainData() { return m_main; }

    // Writes the main data; when the age date moved while events exist, `moveDates` is asked
    // (M222 with the old and new date) and on yes every period and event date moves by the same
    // number of days, in one transaction. Without an open meet a new one is created first.
    Status saveMainData(const MainData& data, const std::function<bool(const std::string&)>& moveDates = {});

    Status deleteMeet(int n);
    Status deleteParts(const DeleteParts& parts);

    // Refused (with the reason) when not every meet table opened: it would delete rows whose
    // partner "is missing" only because its table is closed.
    Status repairConsistency();
    Status baseRepair();
    Status reorganise();
    Status switchDataDirectory(const std::string& dir);

    // Steps the last upgrade ran, in order (for the status line and tests).
    const std::vector<std::string>& upgradeLog() const { return m_upgradeLog; }
    std::function<void(const std::string&)> onStatus;

private:
    void status(const std::string& text);
    Status upgradeBase();
    Status upgradeMeet();
    void rememberLastMeet(int n);
    Status swimmerFix(Database& db, const std::string& statusText);
    Status repairAddresses(Database& db);

    std::string m_dataDir;
    std::string m_defsDir;
    core::IniFileBase* m_program = nullptr;
    DmoBase m_base;
    std::unique_ptr<DmoMeet> m_meet;
    std::unique_ptr<core::TVelIniFile> m_ini;
    MainData m_main;
    int m_open = -1;
    bool m_allTablesOpen = false;
    std::string m_openError;
    std::vector<std::string> m_upgradeLog;
};

} // namespace wavelo::store
