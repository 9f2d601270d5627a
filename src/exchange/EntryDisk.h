#pragma once
// Federation entry disks: one club's entries as a set of files in one directory, read by a
// federation's reader (TMeldDisk) and stored through the common entries import, so that clubs,
// swimmers and entries are found or made by the same rules as for every other entries file.
//
// Adding a format (a reader in its own files):
//
//   #include "exchange/EntryDisk.h"
//   class KnzbDisk : public TMeldDisk { ... };      // the walk over swimmers and entries
//   static const EntryDiskRegistrar knzbFormat({
//       "KNZB Meldungen DBF-Dateien",               // name: shown, remembered, --format takes it
//       "knzb",                                      // short key for --format
//       20,                                          // place in the list (SSCHV is 10)
//       true,                                        // the user must give a club code
//       [](const EntryDiskParams& p) -> Outcome<std::unique_ptr<TMeldDisk>> { ... }});
//
// The registrar runs when the program starts, but only when the linker keeps its object file: a
// static library keeps an object file only when something refers to it, so put the registrar in a
// file the programs use anyway (next to the format's import or export functions), or call
// registerEntryDiskFormat() from such a function. The window "Einlesen Meldediskette" and
// `wavelo-cli import disk` offer every registered format.

#include "core/Outcome.h"
#include "core/values/SwimTime.h"
#include "exchange/EntriesImport.h"

#include <QDate>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
} // namespace wavelo::store

namespace wavelo::exchange {

struct EntryDiskAddress {
    std::string name, street, postalCode, place, phonePrivate, phoneBusiness;
};

// What a reader needs of the open meet: its events by discipline (in the order of index
// `Disziplinen`: discipline, minimum age, number) and the base disciplines.
struct EntryDiskMeet {
    struct Event {
        int number = 0, diszipId = 0, gender = 0, minAge = 0, maxAge = 0;
    };
    struct Discipline {
        int id = 0, factor = 0, distance = 0, stroke = 0, sschv = 0;
        std::string name;
    };
    std::vector<Event> events;
    std::map<int, Discipline> disciplines; // by ID
    QDate ageDate;
    int ageRule = 0;
    store::MeetStore* store = nullptr;

    static EntryDiskMeet load(store::MeetStore& store);
    const Event* event(int number) const;
    // The first discipline whose SSCHV code is `code`; 0 when none.
    int disciplineOfSschv(int code) const;
    std::string disciplineName(int diszipId) const;
};

// The reader of one federation's disk: the club, an information text, and a walk over swimmers
// (relay teams among them, flagged) and their entries.
class TMeldDisk {
public:
    struct Swimmer {
        std::string surname, firstName, licence, quebecCle;
        int gender = 0; // 0 men, 1 women, 2 mixed
        int age = 0;
        QDate birthDate;
        bool relay = false;
    };
    struct Entry {
        int event = 0; // meet event number; 0 or -1: none
        core::SwimTime time = 0;
    };

    virtual ~TMeldDisk() = default;

    void setMeet(const EntryDiskMeet* meet) { m_meet = meet; }

    const std::string& clubCode() const { return m_clubCode; }
    const std::string& clubName() const { return m_clubName; }
    const EntryDiskAddress& clubAddress() const { return m_clubAddress; }
    const std::string& info() const { return m_info; }
    // "surname firstname\tyear of birth\tdiscipline\tentry time" per entry no meet event takes.
    const std::vector<std::string>& invalidEntries() const { return m_invalid; }
    // What the reader found odd on the disk (a time that does not read, an unknown code), with the
    // file and record; the import goes on and shows them at its end.
    const std::vector<std::string>& warnings() const { return m_warnings; }
    const Swimmer& swimmer() const { return m_swimmer; }
    const Entry& entry() const { return m_entry; }

    virtual void firstSwimmer() = 0;
    virtual void nextSwimmer() = 0;
    virtual void firstEntry() = 0;
    virtual void nextEntry() = 0;
    virtual bool endOfSwimmers() const = 0;
    virtual bool endOfEntries() const = 0;
    // Before the walk; false stops the import.
    virtual bool prepare() { return true; }
    // After the walk.
    virtual void finish() {}
    // What the disk holds beyond clubs, swimmers and entries (the club's addresses for this meet),
    // stored inside the import's transaction; an error undoes the import.
    virtual Status storeClubData(store::MeetStore& store) {
        (void)store;
        return Status::success();
    }

protected:
    // Proper-cases individual swimmers' names; relay names are kept as they are.
    void setSwimmer(Swimmer s);
    // Also sets the age by the meet's age rule.
    void setBirthDate(const QDate& date);
    // Also sets the birth date: 1 January of the age date's year minus the age.
    void setAge(int age);
    // The meet event for the current swimmer in discipline `diszipId`: the first event of the
    // discipline whose gender is mixed or the swimmer's and whose ages hold the swimmer's age; -1
    // (and a line in the invalid-entries list) when there is none.
    int findEvent(int diszipId, core::SwimTime time);

    const EntryDiskMeet* m_meet = nullptr;
    std::string m_clubCode, m_clubName, m_info;
    EntryDiskAddress m_clubAddress;
    std::vector<std::string> m_invalid, m_warnings;
    Swimmer m_swimmer;
    Entry m_entry;
};

struct EntryDiskParams {
    std::string directory;
    std::string clubCode; // formats that need it
    const EntryDiskMeet* meet = nullptr;
};

using EntryDiskOpener = std::function<Outcome<std::unique_ptr<TMeldDisk>>(const EntryDiskParams&)>;

struct EntryDiskFormat {
    std::string name; // "SSCHV Meldediskette": shown, remembered in the settings
    std::string key;  // "ssch": for the command line
    int order = 100;
    bool needsClubCode = false;
    EntryDiskOpener open;
};

void registerEntryDiskFormat(EntryDiskFormat format);
// In their order; the SSCHV disk is always there.
std::vector<EntryDiskFormat> entryDiskFormats();
// By name or key, ignoring case.
std::optional<EntryDiskFormat> findEntryDiskFormat(const std::string& nameOrKey);

struct EntryDiskRegistrar {
    explicit EntryDiskRegistrar(EntryDiskFormat format) { registerEntryDiskFormat(std::move(format)); }
};

// The import's outcome: the common import's counts and log, and the entries no event took.
struct EntryDiskReport {
    LenexImportReport import;
    std::string clubCode, clubName;
    std::vector<std::string> invalidEntries;
    int swimmersNew() const { return import.swimmersNew + import.relaysNew; }
    int swimmersExisting() const { return import.swimmersExisting + import.relaysExisting; }
};

// Opens the disk of `format` in the directory; any failure is M119 with the reason.
Outcome<std::unique_ptr<TMeldDisk>> openEntryDisk(const EntryDiskFormat& format, const EntryDiskParams& params);
// "club code - club name", the information text and M120.
std::string entryDiskQuestion(const TMeldDisk& disk);
// The final message (M121, M122, M123, M44).
std::string entryDiskSummary(const EntryDiskReport& report);
// Refused (M335) while the meet has a team competition; one transaction.
Outcome<EntryDiskReport> importEntryDisk(store::MeetStore& store, TMeldDisk& disk,
                                         const LenexImportOptions& options = {});
// Open, import: the command line's path.
Outcome<EntryDiskReport> importEntryDiskDir(store::MeetStore& store, const EntryDiskFormat& format,
                                            const std::string& directory, const std::string& clubCode = {});

} // namespace wavelo::exchange
