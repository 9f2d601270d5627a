#pragma once
// What the readers of the dBase entry files share: the meet's events with their disciplines, the
// rule that finds an event for a discipline, gender and age, the element tree the one entries import
// takes (one club, its swimmers, relays and entries), and the list of entries no event takes.

#include "core/values/SwimTime.h"
#include "exchange/EntriesImport.h"
#include "exchange/EntryDisk.h"

#include <QDate>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::exchange {

struct DbfEvent {
    int number = 0;
    std::int64_t discId = 0;
    int factor = 0, distance = 0, stroke = 0, gender = 2, minAge = 0, maxAge = 0;
    bool discKnown = false;
    std::string discName;
};

struct DbfClub {
    std::string code, name, street, zip, place, contact;
};

class DbfEntryTree {
public:
    explicit DbfEntryTree(store::MeetStore& store);

    const std::vector<DbfEvent>& events() const { return m_events; }
    const DbfEvent* event(int number) const;
    // The first event of the discipline whose gender is mixed or the swimmer's and whose ages take
    // `age` (bounds of 0 are open).
    const DbfEvent* eventFor(std::int64_t discId, int gender, int age) const;
    // The discipline's name from the base catalogue ("" when unknown).
    std::string disciplineName(std::int64_t discId) const;
    const QDate& ageDate() const { return m_ageDate; }
    int ageRule() const { return m_ageRule; }
    int refYear() const { return m_refYear; }

    // The one club of the tree; contact items left empty are not written.
    TLnxObject* club(const DbfClub& c);
    TLnxObject* person(const std::string& surname, const std::string& firstName, int gender, const QDate& birth,
                       const std::string& licence, int line);
    TLnxObject* relay(const std::string& name, int gender, int birthYear, int line);
    // An entry of `owner` into the meet event `number`; without a time when `t` is none.
    TLnxObject* entry(TLnxObject* owner, int number, core::SwimTime t, int line);
    // The invalid-entries line: name, year of birth, what, entry time (tab-separated).
    void invalid(const std::string& name, int birthYear, const std::string& what, core::SwimTime t);

    // The federation key of a PERSON (no place for it in the tree).
    void setQuebecKey(const TLnxObject* person, const std::string& key) { m_quebec[person->id()] = key; }
    std::string quebecKey(int personId) const {
        auto it = m_quebec.find(personId);
        return it == m_quebec.end() ? std::string() : it->second;
    }
    store::MeetStore& store() { return m_store; }

    std::unique_ptr<TLnxObject> take() { return std::move(m_root); }
    std::vector<std::string>& log() { return m_log; }
    int skipped() const { return m_skipped; }

private:
    TLnxObject* eventElement(int number);

    store::MeetStore& m_store;
    std::vector<DbfEvent> m_events;
    std::map<std::int64_t, std::string> m_discNames;
    QDate m_ageDate;
    int m_ageRule = 0, m_refYear = 0;
    std::unique_ptr<TLnxObject> m_root;
    TLnxObject* m_club = nullptr;
    TLnxCollection* m_eventList = nullptr;
    std::map<int, TLnxObject*> m_eventElements;
    std::map<int, std::string> m_quebec;
    std::vector<std::string> m_log;
    int m_skipped = 0, m_nextPerson = 0, m_nextRelay = 0, m_nextEvent = 0;
};

// The base for the dBase formats' sources: the tree is built by `build`, the invalid-entries lines
// go into the import's log.
class DbfDiskSource : public EntriesSource {
public:
    explicit DbfDiskSource(store::MeetStore& store) : m_store(store) {}
    Status toLenex(TLenex& doc) override;
    bool carriesResults() const override { return false; }
    Status storeExtras(store::MeetStore& store, LenexImportReport& report) override;

    virtual Status build(DbfEntryTree& tree) = 0;

protected:
    virtual std::string fileName() const = 0;
    store::MeetStore& m_store;
    std::vector<std::string> m_log;
    int m_skipped = 0;
};

// A federation reader over the tree a dBase format builds: the entry-disk import walks its swimmers,
// relay teams and entries; the relay legs are stored with the club's data. Built when the import
// prepares it, against the meet it imports into.
class DbfMeldDisk : public TMeldDisk {
public:
    using Builder = std::function<Status(DbfEntryTree& tree)>;
    DbfMeldDisk(std::string clubCode, std::string clubName, EntryDiskAddress address, std::string info, Builder build);

    bool prepare() override;
    void firstSwimmer() override;
    void nextSwimmer() override;
    void firstEntry() override;
    void nextEntry() override;
    bool endOfSwimmers() const override;
    bool endOfEntries() const override;
    Status storeClubData(store::MeetStore& store) override;

private:
    struct Prepared {
        Swimmer swimmer, stored;
        int person = 0; // PERSON id in the tree; 0 for relay teams
        std::vector<Entry> entries;
        std::vector<std::map<int, int>> legs; // per entry: leg -> PERSON id
    };
    void showSwimmer();
    void showEntry();

    Builder m_build;
    std::vector<Prepared> m_prepared;
    std::size_t m_swimmerAt = 0, m_entryAt = 0;
};

// The entry-disk import's report as the common import's: the entries no event took lead the log.
LenexImportReport lenexReportOf(const EntryDiskReport& report);
// The reason of a reader's failure without the M119 text the entry-disk import puts before it.
Error withoutM119(const Error& e);

// Removes the files (not directories) of `dir`, creating it when missing; the count of files it held.
Outcome<int> prepareTransferDir(const std::string& dir, bool clear);

} // namespace wavelo::exchange
