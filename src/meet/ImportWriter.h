#pragma once
// The writes of an entries import, made in bulk. The keys of the meet's swimmers, entries and
// result details are read once into memory; swimmers are matched against them by the import's
// rules, and new or changed rows go out through prepared statements inside the caller's
// transaction. The rows come out as a cursor would write them: the same defaults of a new row,
// the same numbering, the same checks with the same messages, only the fields that changed.
//
// While a writer lives, nothing else may add or re-key the meet's swimmers, entries or result
// details: it would not see those rows. Cursors notice the writer's rows as any other writer's.

#include "core/Outcome.h"
#include "store/base/SwimmerRegister.h"
#include "store/engine/TableDef.h"
#include "store/engine/Value.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace wavelo::store {
class Database;
class MeetStore;
class Table;
} // namespace wavelo::store

namespace wavelo::meet {

class ImportWriter {
public:
    explicit ImportWriter(store::MeetStore& store);
    ~ImportWriter();
    ImportWriter(const ImportWriter&) = delete;
    ImportWriter& operator=(const ImportWriter&) = delete;

    // Reads the keys of the swimmers, entries and result details of the open meet.
    Status load();

    // The swimmer with the key's club, name and first name (exactly as written), gender, relay
    // flag and year of birth, the lowest SW-ID among several; its licence becomes the key's.
    // Without one, the key is added as a new swimmer under the next SW-ID.
    struct SwimmerMatch {
        std::int64_t id = 0;
        bool added = false;
    };
    Outcome<SwimmerMatch> findOrAddSwimmer(const store::SwimmerKey& key);

    // The stored name, first name, gender and birth date of a swimmer of the meet.
    struct SwimmerFacts {
        std::string name, first;
        store::Value gender, birthdate;
    };
    const SwimmerFacts* swimmer(std::int64_t id) const;

    // Gender, lowest and highest age of the event with this number; none when it is not in the meet.
    std::optional<std::array<int, 3>> event(int number);

    // A row of the entries (meldung) or of their result details (resultate): its rowid (0 while it
    // is not stored) and the values of its fields.
    enum class Kind { Entry, Details };
    struct Row {
        std::int64_t rowid = 0;
        std::vector<store::Value> values;
        std::vector<store::Value> original; // as stored, to write only what changed
        bool stored() const { return rowid != 0; }
    };
    // The row of a swimmer's round: for the preliminaries in any age group, for later rounds in
    // `katCode`'s. When there is none, a new row with the key and the defaults of a new row.
    Outcome<Row> row(Kind kind, std::int64_t swId, int number, int recType, int katCode);
    void set(Kind kind, Row& row, const char* field, store::Value value) const;
    // Inserts a new row; of a stored one, writes the fields that changed.
    Status write(Kind kind, Row& row);

private:
    struct Swimmer {
        std::int64_t rowid = 0;
        int gender = 0, birthYear = 0;
        bool relay = false;
        SwimmerFacts facts;
    };
    struct Rows;
    Rows& rows(Kind kind) { return kind == Kind::Entry ? *m_entries : *m_details; }
    const Rows& rows(Kind kind) const { return kind == Kind::Entry ? *m_entries : *m_details; }
    static std::string swimmerKey(const std::string& club, const std::string& name, const std::string& first);

    store::MeetStore& m_store;
    store::Database& m_db;
    store::Table& m_swimTable;
    std::unique_ptr<Rows> m_entries, m_details, m_swimmerRows;
    std::unordered_map<std::int64_t, Swimmer> m_swimmers;                // by SW-ID
    std::unordered_map<std::string, std::vector<std::int64_t>> m_byName; // club, name, first -> SW-IDs, ascending
    std::int64_t m_lastSwId = 0;
    std::map<int, std::optional<std::array<int, 3>>> m_events;
};

} // namespace wavelo::meet
