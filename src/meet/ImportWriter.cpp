/*
 * Writes an entries import straight through prepared statements, with lookups served from memory
 * instead of table searches. It keeps the swimmers under their club, name and first name, and
 * keeps the (SW-ID, Nummer, RecType) keys of all entry and result-detail rows in RowKeys. load
 * must run first: it fills these maps, the highest SW-ID and both key indexes. findOrAddSwimmer,
 * row and write then consult and extend them as they insert. Rows holds one table's statements and
 * field positions, and its values vectors are indexed like the table's fields. row reads or builds
 * a Row, set fills its fields, and write inserts it or updates only what changed.
 */
#include "meet/ImportWriter.h"

#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "store/data/DmoMeet.h"
#include "store/engine/Database.h"
#include "store/engine/RowCheck.h"
#include "store/engine/Statement.h"
#include "store/engine/Table.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/TableTriggers.h"

#include <QDate>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <deque>

namespace wavelo::meet {

using store::Value;

namespace {

// Gives 0 for a null or non-ISO date. findOrAddSwimmer also uses 0 for an invalid birth date, so
// swimmers without a usable date match each other.
int yearOf(const Value& date) {
    if (date.isNull())
        return 0;
    const QDate d = QDate::fromString(QString::fromStdString(date.toText()), Qt::ISODate);
    return d.isValid() ? d.year() : 0;
}

} // namespace

// The (rowid, KatCode) of every row under its key (SW-ID, Nummer, RecType), in the order they were
// added, which is rowid order. A large import holds millions of them: one flat record each, chained
// per hash bucket, instead of a tree node and a list per key.
class RowKeys {
public:
    struct Key {
        std::int64_t swId;
        int number, recType;
    };
    // With no buckets left, the next add starts again at 64 buckets.
    void clear() {
        m_items.clear();
        m_heads.clear();
    }
    void add(const Key& k, std::int64_t rowid, std::int64_t kat) {
        // The bucket count doubles once items reach it, so chains stay short. The first add (0 >=
        // 0) creates 64 buckets, and the count stays a power of two, which the mask in bucket
        // needs.
        if (m_items.size() >= m_heads.size())
            rehash(std::max<std::size_t>(64, m_heads.size() * 2));
        m_items.push_back({k.swId, rowid, kat, k.number, k.recType, kNone});
        link(static_cast<std::int32_t>(m_items.size() - 1));
    }
    // Calls fn(rowid, kat) for the key's rows in the order they were added, until fn returns true.
    template <typename Fn> void forEach(const Key& k, Fn fn) const {
        // Before any add there are no buckets, and bucket would mask with size - 1 wrapped around,
        // so the walk is skipped.
        if (m_heads.empty())
            return;
        for (std::int32_t i = m_heads[bucket(k)]; i != kNone; i = m_items[static_cast<std::size_t>(i)].next) {
            const Item& it = m_items[static_cast<std::size_t>(i)];
            // Different keys can share a bucket, so the whole key is compared. fn's true ends the
            // walk at that row.
            if (it.swId == k.swId && it.number == k.number && it.recType == k.recType && fn(it.rowid, it.kat))
                return;
        }
    }
    // The callback returns false each time, so the whole chain is walked and every row of the key
    // is counted.
    std::size_t count(const Key& k) const {
        std::size_t n = 0;
        forEach(k, [&](std::int64_t, std::int64_t) {
            ++n;
            return false;
        });
        return n;
    }

private:
    static constexpr std::int32_t kNone = -1;
    struct Item {
        std::int64_t swId, rowid, kat;
        int number, recType;
        std::int32_t next;
    };
    std::size_t bucket(const Key& k) const {
        // Mixes SW-ID, number and record type into one word. The bits from 17 up are then masked
        // to the bucket count, which is valid only for a power-of-two count.
        std::uint64_t h = static_cast<std::uint64_t>(k.swId) * 0x9E3779B97F4A7C15ull;
        h ^= (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.number)) << 8) ^
             static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.recType));
        h *= 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(h >> 17) & (m_heads.size() - 1);
    }
    // Appends item i at the end of its bucket's chain, so a key's rows stay in the order added.
    void link(std::int32_t i) {
        Item& it = m_items[static_cast<std::size_t>(i)];
        it.next = kNone;
        // Walks to the chain's end, a cost of one step per row already in the bucket. row()
        // depends on the order this keeps: for a key, the first row added is met first.
        std::int32_t* slot = &m_heads[bucket({it.swId, it.number, it.recType})];
        while (*slot != kNone)
            slot = &m_items[static_cast<std::size_t>(*slot)].next;
        *slot = i;
    }
    // Relinks in m_items order, which is add order, so every chain keeps its rows in the order
    // they were added.
    void rehash(std::size_t size) {
        m_heads.assign(size, kNone);
        for (std::size_t i = 0; i < m_items.size(); ++i)
            link(static_cast<std::int32_t>(i));
    }
    std::deque<Item> m_items; // a deque grows without a second copy of everything
    std::vector<std::int32_t> m_heads;
};

// One table written past its cursor: the statements a cursor would run, and for the entries and
// their details the keys of every row, so that a look-up is a search in memory.
struct ImportWriter::Rows {
    // Columns follow def.fields. insertSql binds and selectSql reads values by field position, so
    // a Row's values line up with the table definition.
    Rows(store::Database& database, store::Table& table) : db(database), cursor(table), def(table.def()) {
        for (const auto& f : def.fields)
            columns += (columns.empty() ? "" : ", ") + store::quoteIdent(f.name);
        std::string params;
        for (std::size_t i = 0; i < def.fields.size(); ++i)
            params += i ? ", ?" : "?";
        name = cursor.name();
        insertSql = "INSERT INTO " + store::quoteIdent(name) + " (" + columns + ") VALUES (" + params + ")";
        selectSql = "SELECT " + columns + " FROM " + store::quoteIdent(name) + " WHERE rowid = ?1";
    }

    // A field the table lacks throws StoreError instead of returning a Status, through whichever
    // caller asked.
    int pos(const char* field) const {
        const int p = def.fieldIndex(field);
        if (p < 0)
            throw store::StoreError("table " + name + " has no field " + field);
        return p;
    }

    // ORDER BY rowid adds each key's existing rows in rowid order, ahead of any rows this writer
    // inserts later.
    Status loadKeys() {
        keys.clear();
        auto lease = db.prepared("SELECT rowid, \"SW-ID\", Nummer, RecType, KatCode FROM " + store::quoteIdent(name) +
                                 " ORDER BY rowid");
        store::Statement& st = *lease;
        while (st.next())
            keys.add({st.columnInt(1), static_cast<int>(st.columnInt(2)), static_cast<int>(st.columnInt(3))},
                     st.columnInt(0), st.columnInt(4));
        return {};
    }

    // A rowid with no row is reported as deleted by another user of the table.
    Outcome<std::vector<Value>> read(std::int64_t rowid) {
        auto lease = db.prepared(selectSql);
        store::Statement& st = *lease;
        st.bind(1, Value(rowid));
        if (!st.next())
            return makeError("the record was deleted by another user of the table", "table " + name);
        std::vector<Value> out;
        out.reserve(def.fields.size());
        for (int i = 0; i < static_cast<int>(def.fields.size()); ++i)
            out.push_back(st.column(i));
        return out;
    }

    // Constraint failures come as extended codes. Masking with 0xff gives the primary code, for
    // example SQLITE_CONSTRAINT_UNIQUE (2067) & 0xff = 19, SQLITE_CONSTRAINT. Such failures become
    // a key violation with the engine's message; other codes become an engine error. Only a
    // finished step (SQLITE_DONE) touches the database.
    Status finish(int rc) {
        db.waitEnded();
        if (rc != SQLITE_DONE) {
            if ((rc & 0xff) == SQLITE_CONSTRAINT)
                return makeError(std::string("key violation (") + sqlite3_errmsg(db.handle()) + ")", "table " + name);
            return db.engineError("table " + name);
        }
        db.touch();
        return {};
    }

    // checkRow runs before anything is bound, so a refused row never reaches the table. rowid is
    // set only after a successful step.
    Status insert(const std::vector<Value>& values, std::int64_t& rowid) {
        if (auto st = store::checkRow(def, values, name); !st)
            return st;
        auto lease = db.prepared(insertSql);
        store::Statement& st = *lease;
        for (std::size_t i = 0; i < values.size(); ++i)
            st.bind(static_cast<int>(i) + 1, values[i]);
        const int rc = st.step();
        if (auto done = finish(rc); !done)
            return done;
        rowid = sqlite3_last_insert_rowid(db.handle());
        return {};
    }

    // Only the differing fields go into SET, and a field past the end of old counts as changed.
    // For example, if only field 3 differs, the SQL has one assignment bound as ?1 and the rowid
    // as ?2. With nothing changed, success is returned without a statement.
    Status update(std::int64_t rowid, const std::vector<Value>& values, const std::vector<Value>& old) {
        if (auto st = store::checkRow(def, values, name); !st)
            return st;
        std::string set;
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (i >= old.size() || !(values[i] == old[i])) {
                set += (set.empty() ? "" : ", ") + store::quoteIdent(def.fields[i].name) + " = ?";
                changed.push_back(i);
            }
        if (changed.empty())
            return {};
        auto lease = db.prepared("UPDATE " + store::quoteIdent(name) + " SET " + set + " WHERE rowid = ?");
        store::Statement& st = *lease;
        int k = 1;
        for (std::size_t i : changed)
            st.bind(k++, values[i]);
        st.bind(k, Value(rowid));
        const int rc = st.step();
        if (auto done = finish(rc); !done)
            return done;
        // The step succeeded but touched no row, so the row was gone before the update.
        if (sqlite3_changes(db.handle()) == 0)
            return makeError("the record was deleted by another user of the table", "table " + name);
        return {};
    }

    store::Database& db;
    store::Table& cursor;
    store::TableDef def;
    std::string name, columns, insertSql, selectSql;
    RowKeys keys;
};

// One Rows each for entries, result details and swimmers. Their key indexes stay empty until load.
ImportWriter::ImportWriter(store::MeetStore& store)
    : m_store(store), m_db(*store.meet().dbMeeting()), m_swimTable(store.meet().tblSwim()) {
    m_entries = std::make_unique<Rows>(m_db, store.meet().tblMeld());
    m_details = std::make_unique<Rows>(m_db, store.meet().tblRes());
    m_swimmerRows = std::make_unique<Rows>(m_db, m_swimTable);
}

ImportWriter::~ImportWriter() = default;

// The unit separator 0x1f keeps the parts apart, so club "AB" with name "C" and club "A" with name
// "BC" give different keys.
std::string ImportWriter::swimmerKey(const std::string& club, const std::string& name, const std::string& first) {
    std::string k;
    k.reserve(club.size() + name.size() + first.size() + 2);
    k += club;
    k += '\x1f';
    k += name;
    k += '\x1f';
    k += first;
    return k;
}

// ORDER BY SW-ID leaves each name's id list ascending, so findOrAddSwimmer's first match has the
// lowest SW-ID. m_lastSwId ends as the highest id. The event cache is cleared too.
Status ImportWriter::load() {
    m_swimmers.clear();
    m_byName.clear();
    m_events.clear();
    m_lastSwId = 0;
    auto lease = m_db.prepared("SELECT rowid, \"SW-ID\", KlubAbk, Name, Vorname, Geschlecht, IstStaffel, Birthdate "
                               "FROM schwimmer ORDER BY \"SW-ID\"");
    store::Statement& st = *lease;
    while (st.next()) {
        Swimmer s;
        const std::int64_t id = st.columnInt(1);
        s.rowid = st.columnInt(0);
        s.facts.name = st.columnText(3);
        s.facts.first = st.columnText(4);
        s.facts.gender = st.column(5);
        // The gender is kept both as an int for matching and as the stored Value for swimmer().
        s.gender = static_cast<int>(s.facts.gender.toInt());
        s.relay = st.columnInt(6) != 0;
        s.facts.birthdate = st.column(7);
        s.birthYear = yearOf(s.facts.birthdate);
        m_byName[swimmerKey(st.columnText(2), s.facts.name, s.facts.first)].push_back(id);
        m_swimmers[id] = std::move(s);
        m_lastSwId = std::max(m_lastSwId, id);
    }
    if (auto st2 = m_entries->loadKeys(); !st2)
        return st2;
    return m_details->loadKeys();
}

Outcome<ImportWriter::SwimmerMatch> ImportWriter::findOrAddSwimmer(const store::SwimmerKey& key) {
    Rows& sw = *m_swimmerRows;
    const int keyYear = key.birthdate.isValid() ? key.birthdate.year() : 0;
    // operator[] creates an empty list for a new name. A new swimmer's id is pushed into that same
    // list further down.
    auto& ids = m_byName[swimmerKey(key.klubAbk, key.name, key.vorname)];
    for (const std::int64_t id : ids) {
        const Swimmer& s = m_swimmers.at(id);
        // Name, first name and club already match through the key string; gender, relay flag and
        // year of birth must match too.
        if (s.gender != key.gender || s.relay != key.relay || s.birthYear != keyYear)
            continue;
        // The row is re-read and only LizNum replaced, so update writes at most that one field,
        // and nothing when the licence is unchanged.
        auto old = sw.read(s.rowid);
        if (!old)
            return old.error();
        std::vector<Value> values = *old;
        values[static_cast<std::size_t>(sw.pos("LizNum"))] = Value(key.lizNum);
        if (auto st = sw.update(s.rowid, values, *old); !st)
            return st.error();
        return SwimmerMatch{id, false};
    }
    // A new swimmer takes the number after the highest one, as the register numbers them.
    const std::int64_t id = m_lastSwId + 1;
    // Fields not set below stay null.
    std::vector<Value> values(sw.def.fields.size());
    auto put = [&](const char* field, Value v) { values[static_cast<std::size_t>(sw.pos(field))] = std::move(v); };
    put("SW-ID", Value(id));
    put("Name", Value(key.name));
    put("Vorname", Value(key.vorname));
    put("KlubAbk", Value(key.klubAbk));
    put("Nation", Value(key.nation));
    put("Geschlecht", Value(key.gender));
    // An invalid birth date is stored as null.
    put("Birthdate", key.birthdate.isValid() ? Value(key.birthdate.toString(Qt::ISODate).toStdString()) : Value());
    put("IstStaffel", Value(key.relay));
    put("LizNum", Value(key.lizNum));
    std::int64_t rowid = 0;
    if (auto st = sw.insert(values, rowid); !st)
        return st.error();
    Swimmer s;
    s.rowid = rowid;
    s.gender = key.gender;
    s.relay = key.relay;
    s.birthYear = keyYear;
    // facts take the Values as put into the row, so swimmer() returns what was written.
    s.facts = {key.name, key.vorname, values[static_cast<std::size_t>(sw.pos("Geschlecht"))],
               values[static_cast<std::size_t>(sw.pos("Birthdate"))]};
    ids.push_back(id);
    m_swimmers[id] = std::move(s);
    m_lastSwId = id;
    return SwimmerMatch{id, true};
}

// Gives nullptr for an SW-ID neither loaded nor added by this writer.
const ImportWriter::SwimmerFacts* ImportWriter::swimmer(std::int64_t id) const {
    auto it = m_swimmers.find(id);
    return it == m_swimmers.end() ? nullptr : &it->second.facts;
}

// A miss or a failed select is cached as none as well, so each event number is queried once per
// writer.
std::optional<std::array<int, 3>> ImportWriter::event(int number) {
    auto it = m_events.find(number);
    if (it == m_events.end()) {
        std::optional<std::array<int, 3>> facts;
        auto r =
            m_db.select("SELECT Geschlecht, MinAlter, MaxAlter FROM rennen WHERE Nummer = ?1", {{"", Value(number)}});
        if (r && !r->rows.empty())
            facts = std::array<int, 3>{static_cast<int>(r->rows[0][0].toInt()), static_cast<int>(r->rows[0][1].toInt()),
                                       static_cast<int>(r->rows[0][2].toInt())};
        it = m_events.emplace(number, facts).first;
    }
    return it->second;
}

// A preliminary key with more than one row falls back to the cursor, matching the cursor's choice.
// Otherwise the chain is walked: a preliminary takes its first row, and a later round takes the
// first row of katCode. For example, rows of the key under kat 2 then kat 3 with katCode 3 skip
// the first and take the second.
Outcome<ImportWriter::Row> ImportWriter::row(Kind kind, std::int64_t swId, int number, int recType, int katCode) {
    Rows& t = rows(kind);
    const bool prelim = recType == core::stage::Prelim;
    Row out;
    const RowKeys::Key key{swId, number, recType};
    if (prelim && t.keys.count(key) > 1) {
        // Preliminaries in several age groups: the one a cursor's search meets first.
        if (t.cursor.locate("SW-ID;Nummer;RecType", {Value(swId), Value(number), Value(recType)}))
            out.rowid = t.cursor.bookmark();
    } else {
        t.keys.forEach(key, [&](std::int64_t rowid, std::int64_t kat) {
            if (prelim || kat == katCode)
                out.rowid = rowid;
            return out.rowid != 0;
        });
    }
    // values and original start equal. write diffs against original to send only the changed
    // fields.
    if (out.stored()) {
        auto values = t.read(out.rowid);
        if (!values)
            return values.error();
        out.values = *values;
        out.original = std::move(*values);
        return out;
    }
    // A new row starts all null. Entries then get the new-row defaults of their table, matched by
    // name ignoring case. The key fields are set last, so a default cannot overwrite them.
    out.values.assign(t.def.fields.size(), Value());
    if (kind == Kind::Entry)
        for (const auto& d : store::newRowDefaults())
            if (store::equalsNoCase(t.name, d.table))
                out.values[static_cast<std::size_t>(t.pos(d.field))] = Value(d.value);
    out.values[static_cast<std::size_t>(t.pos("SW-ID"))] = Value(swId);
    out.values[static_cast<std::size_t>(t.pos("Nummer"))] = Value(number);
    out.values[static_cast<std::size_t>(t.pos("RecType"))] = Value(recType);
    out.values[static_cast<std::size_t>(t.pos("KatCode"))] = Value(katCode);
    return out;
}

void ImportWriter::set(Kind kind, Row& row, const char* field, Value value) const {
    row.values[static_cast<std::size_t>(rows(kind).pos(field))] = std::move(value);
}

Status ImportWriter::write(Kind kind, Row& row) {
    Rows& t = rows(kind);
    if (row.stored())
        return t.update(row.rowid, row.values, row.original);
    const std::int64_t swId = row.values[static_cast<std::size_t>(t.pos("SW-ID"))].toInt();
    const int number = static_cast<int>(row.values[static_cast<std::size_t>(t.pos("Nummer"))].toInt());
    const int recType = static_cast<int>(row.values[static_cast<std::size_t>(t.pos("RecType"))].toInt());
    const std::int64_t katCode = row.values[static_cast<std::size_t>(t.pos("KatCode"))].toInt();
    const RowKeys::Key key{swId, number, recType};
    // An entry key used twice is refused as the entry rules refuse it.
    if (kind == Kind::Entry) {
        bool taken = false;
        // Assigning and returning taken stops the walk at the first row of the same key and age
        // group. The same key under another age group is not refused.
        t.keys.forEach(key, [&](std::int64_t, std::int64_t kat) { return taken = kat == katCode; });
        if (taken)
            return makeError(core::text("M112"), "meldung", "M112");
    }
    // After the insert, the key is added to the index so later row() calls find this row. original
    // is set so the next write only sends changes.
    if (auto st = t.insert(row.values, row.rowid); !st)
        return st;
    t.keys.add(key, row.rowid, katCode);
    row.original = row.values;
    return {};
}

} // namespace wavelo::meet
