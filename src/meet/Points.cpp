/*
 * Computes the points of entry rows with the meet's points table and stores them in
 * meldung.Punkte. A Points object loads the table once and caches what each row needs: the
 * discipline of each event, the age for each birth date, and the tenths setting. This lets
 * recompute run one SELECT over the chosen rows, collect only the rows whose stored value differs,
 * and write them with one prepared UPDATE inside a single transaction. The free functions build
 * the row filter for a caller (row ids, a WHERE text, swimmer ids, swimmers whose facts changed,
 * or the whole meet after main data changed). Each uses a fresh Points, so the main data is read
 * again on every call.
 */
#include "meet/Points.h"
#include "meet/QueryRows.h"

#include "core/values/Age.h"
#include "core/values/Dates.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "store/engine/Database.h"
#include "store/engine/Statement.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <QDate>

#include <algorithm>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;

// Mode 0 looks only at the three rounds: heat 512, semi 540, final 0 gives 540, and the entry time
// is ignored. Mode 3 with heat 500, semi 0, final 0 falls through to 500.
int pointsOverRounds(int mode, const RoundPoints& r) {
    switch (mode) {
    case 0: return std::max({r.heat, r.semi, r.final});
    case 1: return r.heat;
    case 2: return r.semi > 0 ? r.semi : r.heat;
    case 3: return r.final > 0 ? r.final : r.semi > 0 ? r.semi : r.heat;
    case 4: return r.entryTime;
    default: return 0;
    }
}

Points::Points(store::MeetStore& store) : m_store(store) {}

const TPointTable& Points::table() {
    // The flag is set before loading, so a failed load is not retried for every row; the empty
    // table then scores every swim 0.
    if (!m_loaded) {
        m_loaded = true;
        const auto& main = m_store.mainData();
        auto t = sharedPointTable(main.pointFile(), m_store.definitionsDir(), main.poolIndex());
        if (t) {
            m_table = std::move(*t);
        } else {
            m_loadError = t.error();
            // Parsing empty text yields a file table without sections, so table() can always
            // return a reference even when opening failed.
            m_table = TRBFPointTable::parse({}, main.pointFile());
        }
    }
    return *m_table;
}

const std::optional<Error>& Points::loadError() {
    table();
    return m_loadError;
}

const Points::EventFacts& Points::event(int number) {
    // Events whose discipline cannot be resolved are cached too (known stays false), so each event
    // number is queried at most once.
    auto it = m_events.find(number);
    if (it != m_events.end())
        return it->second;
    EventFacts f;
    const auto r = rows(*m_store.meet().dbMeeting(), "SELECT DiszipID FROM rennen WHERE Nummer = ?1", {p(number)});
    if (!r.empty()) {
        const int id = intOf(r[0][0]);
        const auto codes = store::disciplineCodes(m_store.base().dbStamm(), id);
        // All three codes must be non-negative; otherwise the event stays unknown and every swim
        // of it scores 0.
        if (codes.factor >= 0 && codes.distance >= 0 && codes.stroke >= 0) {
            f.discipline = Discipline{id, codes.factor, codes.distance, codes.stroke};
            f.known = true;
        }
    }
    return m_events.emplace(number, f).first->second;
}

int Points::age(const std::string& birthdate) {
    // The cache is keyed by the stored text, so the empty birth date is looked up once like any
    // other.
    auto it = m_ages.find(birthdate);
    if (it != m_ages.end())
        return it->second;
    if (!m_ageDate.isValid()) {
        m_ageDate = m_store.mainData().ageDate();
        m_ageRule = m_store.mainData().ageRule();
    }
    const QDate d = core::storedDate(birthdate);
    const int a = d.isValid() ? core::swimmerAge(d, m_ageDate, m_ageRule) : 0;
    m_ages.emplace(birthdate, a);
    return a;
}

int Points::pointsOf(int number, int gender, int swimmerAge, core::SwimTime zeit, int sortCode) {
    const EventFacts& e = event(number);
    // A time of 10 or less counts as no time. An unknown event returns 0 before the table is
    // touched.
    if (!e.known || zeit <= 10)
        return 0;
    if (!m_tenthsRead) {
        m_tenths = m_store.mainData().pointsFromTenths();
        m_tenthsRead = true;
    }
    // Integer division truncates and never rounds up: 123456 becomes 123000.
    if (m_tenths)
        zeit = zeit / 1000 * 1000;
    // The status rule is applied to the table's value, after the discipline, gender and age
    // lookup.
    return core::pointsAfterStatus(table().points(e.discipline, gender, zeit, swimmerAge), sortCode);
}

Outcome<int> Points::recompute(const std::string& where, const std::vector<store::Param>& params) {
    store::Database& db = *m_store.meet().dbMeeting();
    // One transaction covers the read and every update, so a failure part way leaves no
    // half-written set of points.
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    // Straight through two prepared statements: a large meet has 20,000 rows, and turning each into
    // values and parameter lists cost as much as working out its points.
    struct Change {
        std::int64_t rowid;
        int points;
    };
    // Changes are gathered first and written only after the SELECT's block has ended, so no row is
    // updated while the query is still stepping over meldung.
    std::vector<Change> changes;
    {
        // The LEFT JOIN keeps entries whose swimmer row is missing; they score with gender 0 and
        // age 0. The columns are 0 rowid, 1 event, 2 time, 3 status, 4 gender, 5 birth date, 6
        // stored points.
        auto sel = db.prepared("SELECT m.rowid, m.Nummer, IFNULL(m.Zeit, 0), IFNULL(m.SortCode, 0), "
                               "IFNULL(s.Geschlecht, 0), IFNULL(s.Birthdate, ''), m.Punkte FROM meldung m LEFT JOIN "
                               "schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\"" +
                               (where.empty() ? std::string() : " WHERE " + where));
        if (!sel->ok())
            return makeError(sel->error(), "query");
        if (auto b = sel->bindAll(params); !b)
            return b.error();
        while (sel->next()) {
            const int points = pointsOf(static_cast<int>(sel->columnInt(1)), static_cast<int>(sel->columnInt(4)),
                                        age(sel->columnText(5)), static_cast<core::SwimTime>(sel->columnInt(2)),
                                        static_cast<int>(sel->columnInt(3)));
            // A NULL Punkte is always written, even when the computed value is 0, so every visited
            // row ends up holding a value.
            if (!sel->columnIsNull(6) && sel->columnInt(6) == points)
                continue;
            changes.push_back({sel->columnInt(0), points});
        }
    }
    if (!changes.empty()) {
        auto up = db.prepared("UPDATE meldung SET Punkte = ?1 WHERE rowid = ?2");
        if (!up->ok())
            return makeError(up->error(), "meldung");
        for (const Change& c : changes) {
            up->bind(1, store::Value(c.points));
            up->bind(2, store::Value(c.rowid));
            if (auto st = up->run("meldung"); !st)
                return st.error();
            // Reset lets the same prepared statement be bound and run again for the next change.
            up->reset();
        }
    }
    if (auto st = tx.commit(); !st)
        return st.error();
    // Counts the rows written, not the rows read.
    return static_cast<int>(changes.size());
}

Status Points::checkHasBaseTimes() {
    const TPointTable& t = table();
    // Tables that are not file tables, such as the built-in IPS years, always pass.
    const auto* file = dynamic_cast<const TRBFPointTable*>(&t);
    if (!file)
        return {};
    for (const auto& section : file->sections)
        for (const auto& [key, base] : section.base)
            if (base != 0)
                return {};
    const std::string& name = m_store.mainData().pointFile();
    const std::string& dir = m_store.definitionsDir();
    // Joins with exactly one slash: "defs" or "defs/" with "lenpunkte.len" both give
    // "defs/lenpunkte.len"; an empty directory gives the bare name.
    const std::string where = dir.empty() ? name : dir.back() == '/' ? dir + name : dir + "/" + name;
    // When the table could not be opened, that reason is reported instead of the more general
    // no-base-times message.
    if (m_loadError)
        return makeError("the points table cannot be used (" + m_loadError->text() + "); no points value was changed",
                         where);
    return makeError("the points table holds no base times; no points value was changed", where);
}

Outcome<int> Points::recomputeEvent(int number) { return recompute("m.Nummer = ?1", {p(number)}); }

Outcome<int> Points::recomputeRows(const std::vector<std::int64_t>& rowids) {
    // An empty list returns at once, without opening a transaction.
    if (rowids.empty())
        return 0;
    // One statement text for any rows: prepared once, not parsed again for every heat.
    std::string ids;
    for (std::int64_t id : rowids)
        ids += (ids.empty() ? "[" : ",") + std::to_string(id);
    return recompute("m.rowid IN (SELECT value FROM json_each(?1))", {p(ids + "]")});
}

Status refreshPoints(store::MeetStore& store, const std::vector<std::int64_t>& rowids) {
    if (rowids.empty())
        return {};
    Points points(store);
    if (auto n = points.recomputeRows(rowids); !n)
        return n.error();
    return {};
}

Status refreshPoints(store::MeetStore& store, const std::string& where, const std::vector<store::Param>& params) {
    Points points(store);
    if (auto n = points.recompute(where, params); !n)
        return n.error();
    return {};
}

Status refreshPointsOfSwimmers(store::MeetStore& store, const std::vector<std::int64_t>& swIds) {
    if (swIds.empty())
        return {};
    std::string in;
    for (std::int64_t id : swIds)
        in += (in.empty() ? "" : ", ") + std::to_string(id);
    Points points(store);
    if (auto n = points.recompute("m.\"SW-ID\" IN (" + in + ")"); !n)
        return n.error();
    return {};
}

SwimmerFacts swimmerFacts(store::MeetStore& store) {
    SwimmerFacts out;
    if (auto r = store.meet().dbMeeting()->select(
            "SELECT \"SW-ID\", IFNULL(Geschlecht, 0), IFNULL(Birthdate, '') FROM schwimmer"))
        for (const auto& row : r->rows)
            out[row[0].toInt()] = {static_cast<int>(row[1].toInt()), row[2].toText()};
    return out;
}

Status refreshPointsAfterSwimmerEdits(store::MeetStore& store, const SwimmerFacts& before) {
    std::vector<std::int64_t> changed;
    for (const auto& [id, facts] : swimmerFacts(store))
        if (auto it = before.find(id); it != before.end() && it->second != facts)
            changed.push_back(id);
    return refreshPointsOfSwimmers(store, changed);
}

Status saveMainData(store::MeetStore& store, const store::MainData& data,
                    const std::function<bool(const std::string&)>& moveDates) {
    // If no meet was open before the save, the points are always recomputed.
    const bool wasOpen = store.openMeetNumber() > 0;
    // This is a copy, because the comparison below needs the values from before the save.
    const store::MainData before = store.mainData();
    if (auto st = store.saveMainData(data, moveDates); !st)
        return st;
    const store::MainData& after = store.mainData();
    // File names are compared ignoring case, so switching between "LenPunkte.len" and
    // "lenpunkte.len" triggers no recomputation.
    const bool changed = !wasOpen || core::toLowerUtf8(before.pointFile()) != core::toLowerUtf8(after.pointFile()) ||
                         before.poolIndex() != after.poolIndex() ||
                         before.pointsFromTenths() != after.pointsFromTenths();
    if (!changed)
        return {};
    Points points(store);
    if (auto n = points.recompute(); !n)
        return n.error();
    return {};
}

} // namespace wavelo::meet
