/*
 * Reads and edits the record lines (table rekord) of each event age group, each with an optional
 * row of up to 30 split times (rsplit). It also fills groups with lines for a list of record
 * types, and checks swims against the stored records. Lines of one group are ordered by Sort;
 * insert and generate renumber Sort so that no two lines of a group share a key during the
 * updates. Swim times are compared with record times in hundredths through hundredthsOf, and
 * equalling a record counts as breaking it. The record type named by the Rennen/ERTypVorjahr
 * setting is never reported as broken, and type names come from the built-in list merged with the
 * meet's own MemRekordTypes.
 */
#include "meet/Records.h"
#include "meet/QueryRows.h"
#include "meet/Results.h"
#include "meet/TRennTable.h"

#include "core/Prompter.h"
#include "core/values/Age.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;
using store::Database;
using store::Value;

namespace {

// Column name of split k with two digits, e.g. k = 3 gives "Split03"; reading and writing both use
// k from 1 to 30.
std::string splitField(int k) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "Split%02d", k);
    return buf;
}

// The 30 split columns of alias s, comma-separated, to follow kLineFields in a SELECT; lineOf
// reads them as columns 18 to 47.
std::string allSplitFields() {
    std::string out;
    for (int k = 1; k <= 30; ++k)
        out += (k > 1 ? ", s." : "s.") + splitField(k);
    return out;
}

Value dateValue(const QDate& d) {
    // A year of 1904 or earlier counts as no date.
    return d.isValid() && d.year() > 1904 ? Value(d.toString(Qt::ISODate).toStdString()) : Value();
}

// The 18 columns lineOf expects at indexes 0 to 17, in this order. A null time or year of birth
// reads as 0, and the last column is non-null only when the LEFT JOIN found a split row.
constexpr const char* kLineFields = "r.ID, r.\"RN-ID\", r.Code, r.Sort, r.RTyp, IFNULL(r.Zeit, 0), r.Datum, r.MName, "
                                    "r.Ort, r.MPoolname, r.MState, r.MNation, r.Name, r.Vorname, r.KlubAbk, "
                                    "IFNULL(r.Jahrgang, 0), r.Nation, s.\"REK-ID\"";

// Needs a row of kLineFields followed by allSplitFields, i.e. 48 columns.
RecordLine lineOf(const std::vector<Value>& v) {
    RecordLine l;
    l.id = v[0].toInt();
    l.rnId = intOf(v[1]);
    l.code = intOf(v[2]);
    l.sort = intOf(v[3]);
    l.type = v[4].toText();
    l.time = intOf(v[5]);
    l.date = QDate::fromString(QString::fromStdString(v[6].toText()), Qt::ISODate);
    // A stored date of 1904 or earlier reads as no date, the same rule dateValue keeps when
    // writing.
    if (l.date.isValid() && l.date.year() <= 1904)
        l.date = QDate();
    l.meetName = v[7].toText();
    l.place = v[8].toText();
    l.poolName = v[9].toText();
    l.meetState = v[10].toText();
    l.meetNation = v[11].toText();
    l.name = v[12].toText();
    l.firstName = v[13].toText();
    l.club = v[14].toText();
    l.yearOfBirth = intOf(v[15]);
    l.nation = v[16].toText();
    // writeSplits recreates or removes the split row from this flag, so it must stay true for the
    // splits to survive an update.
    l.hasSplitRow = !v[17].isNull();
    for (int k = 0; k < 30; ++k)
        l.splits[static_cast<size_t>(k)] = intOf(v[static_cast<size_t>(18 + k)]);
    return l;
}

// Both sides of every record comparison go through withoutJudge before being reduced to
// hundredths.
std::int64_t hundredthsOf(core::SwimTime t) { return core::toHundredths(withoutJudge(t)); }

} // namespace

// Parses lines of the form CODE=Name; the code is trimmed and uppercased and the name trimmed.
std::vector<core::RecordType> parseMeetRecordTypes(std::string_view text) {
    std::vector<core::RecordType> out;
    for (const std::string& raw : core::splitList(text, '\n')) {
        const std::string line = core::trim(raw);
        const auto eq = line.find('=');
        // Lines without '=', or with nothing before it after trimming, are skipped.
        if (eq == std::string::npos || eq == 0)
            continue;
        const std::string code = core::toUpperUtf8(core::trim(line.substr(0, eq)));
        const std::string name = core::trim(line.substr(eq + 1));
        // A repeated code keeps its first position but takes the last name: "wr=A" then "WR=B"
        // yields one entry WR named B.
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& t) { return t.code == code; });
        if (it != out.end())
            it->name = name;
        else
            out.push_back({code, name});
    }
    return out;
}

// Built-in types first; a meet type with the same code renames it, a new code is appended. Without
// a meeting ini only the built-ins are returned.
std::vector<core::RecordType> meetRecordTypes(store::MeetStore& store) {
    const auto own = parseMeetRecordTypes(
        store.meetingIni() ? store.meetingIni()->readText("Rennen", "MemRekordTypes", "") : std::string());
    std::vector<core::RecordType> out = core::builtInRecordTypes();
    for (const auto& t : own) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& b) { return b.code == t.code; });
        if (it != out.end())
            it->name = t.name;
        else
            out.push_back(t);
    }
    return out;
}

std::string recordTypeName(store::MeetStore& store, std::string_view type) {
    return core::recordTypeName(type, meetRecordTypes(store));
}

// Splits on commas, semicolons, spaces and tabs, dropping empty pieces, so "wr, er" gives WR and
// ER.
std::vector<std::string> parseRecordTypeList(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    const auto flush = [&] {
        if (!cur.empty() && std::find(out.begin(), out.end(), cur) == out.end())
            out.push_back(cur);
        cur.clear();
    };
    for (char c : std::string(text)) {
        if (c == ',' || c == ';' || c == ' ' || c == '\t')
            flush();
        else
            cur += c;
    }
    flush();
    for (auto& s : out)
        s = core::toUpperUtf8(s);
    return out;
}

// Scans the lines in the given order (lines() orders by Sort) and names the first one that is not
// of lastYearType, has a valid time and is equalled or beaten in hundredths. Returns empty when
// the swim is not a valid result or nothing is beaten.
std::string brokenRecordName(const std::vector<RecordLine>& lines, core::SwimTime swim, std::string_view lastYearType,
                             const std::vector<core::RecordType>& types) {
    if (!isValidResult(swim))
        return {};
    for (const auto& l : lines)
        if (l.type != lastYearType && isValidResult(l.time) && hundredthsOf(swim) <= hundredthsOf(l.time))
            return core::recordTypeName(l.type, types);
    return {};
}

Records::Records(store::MeetStore& store, core::Prompter* ask) : m_store(store), m_ask(ask) {}

// All lines of one age group (code) of one event (RN-ID) with their splits, ordered by Sort.
std::vector<RecordLine> Records::lines(int rnId, int code) {
    std::vector<RecordLine> out;
    for (const auto& r : rows(*m_store.meet().dbMeeting(),
                              std::string("SELECT ") + kLineFields + ", " + allSplitFields() +
                                  " FROM rekord r LEFT JOIN rsplit s ON s.\"REK-ID\" = r.ID WHERE r.\"RN-ID\" = ?1 "
                                  "AND r.Code = ?2 ORDER BY r.Sort",
                              {p(rnId), p(code)}))
        out.push_back(lineOf(r));
    return out;
}

// nullopt when no line has this ID.
std::optional<RecordLine> Records::line(std::int64_t id) {
    const auto r = rows(*m_store.meet().dbMeeting(),
                        std::string("SELECT ") + kLineFields + ", " + allSplitFields() +
                            " FROM rekord r LEFT JOIN rsplit s ON s.\"REK-ID\" = r.ID WHERE r.ID = ?1",
                        {p(id)});
    if (r.empty())
        return std::nullopt;
    return lineOf(r[0]);
}

// Event number to RN-ID; 0 when no event has that number.
int Records::rnIdOf(int number) {
    const auto r = rows(*m_store.meet().dbMeeting(), "SELECT \"RN-ID\" FROM rennen WHERE Nummer = ?1", {p(number)});
    return r.empty() ? 0 : intOf(r[0][0]);
}

// Number of split positions of the event's discipline, the final time included. Returns 1, i.e.
// only the final time, when the event is unknown or its discipline's factor or distance is
// negative.
int Records::splitPositions(int rnId) {
    const auto r = rows(*m_store.meet().dbMeeting(), "SELECT DiszipID FROM rennen WHERE \"RN-ID\" = ?1", {p(rnId)});
    if (r.empty())
        return 1;
    const auto codes = store::disciplineCodes(m_store.base().dbStamm(), intOf(r[0][0]));
    if (codes.factor < 0 || codes.distance < 0)
        return 1;
    return core::splitSegments(codes.factor, codes.distance);
}

// Raises Sort by one for every line of the group at or after `from`, freeing that key for insert;
// the first failed update ends the loop with its error.
Status Records::moveDown(int rnId, int code, int from) {
    Database& db = *m_store.meet().dbMeeting();
    // From the last line backwards, so every line moves onto a free key.
    for (const auto& r : rows(db,
                              "SELECT ID, Sort FROM rekord WHERE \"RN-ID\" = ?1 AND Code = ?2 AND Sort >= ?3 ORDER "
                              "BY Sort DESC",
                              {p(rnId), p(code), p(from)}))
        if (auto st = db.exec("UPDATE rekord SET Sort = Sort + 1 WHERE ID = ?1", {p(r[0])}); !st)
            return st;
    return {};
}

namespace {

// The old split row is always deleted first, so a line whose hasSplitRow is false ends with no
// splits. Parameter ?1 is the ID and ?2 to ?31 are splits 1 to 30.
Status writeSplits(Database& db, std::int64_t id, const RecordLine& l) {
    if (auto st = db.exec("DELETE FROM rsplit WHERE \"REK-ID\" = ?1", {p(id)}); !st)
        return st;
    if (!l.hasSplitRow)
        return {};
    std::string cols = "\"REK-ID\"", vals = "?1";
    std::vector<store::Param> ps{p(id)};
    for (int k = 1; k <= 30; ++k) {
        cols += ", " + splitField(k);
        vals += ", ?" + std::to_string(k + 1);
        ps.push_back(p(l.splits[static_cast<size_t>(k - 1)]));
    }
    return db.exec("INSERT INTO rsplit (" + cols + ") VALUES (" + vals + ")", ps);
}

// The 13 values for ?1 to ?13, in the order both kSetFields and the INSERT in insert expect. A
// date that dateValue turns into null is stored as null.
std::vector<store::Param> fieldParams(const RecordLine& l) {
    return {p(l.type),      p(l.time),       dateValue(l.date).isNull() ? p(Value()) : p(dateValue(l.date)),
            p(l.meetName),  p(l.place),      p(l.poolName),
            p(l.meetState), p(l.meetNation), p(l.name),
            p(l.firstName), p(l.club),       p(l.yearOfBirth),
            p(l.nation)};
}

constexpr const char* kSetFields = "RTyp = ?1, Zeit = ?2, Datum = ?3, MName = ?4, Ort = ?5, MPoolname = ?6, "
                                   "MState = ?7, MNation = ?8, Name = ?9, Vorname = ?10, KlubAbk = ?11, "
                                   "Jahrgang = ?12, Nation = ?13";

// Run before every write: the type must be nonblank and at most 5 bytes (size counts UTF-8 bytes).
// The time and each split must lie between 0 and kMaxTime + 9.
Status checkLine(const RecordLine& l) {
    const std::string where = "record " + (l.type.empty() ? std::string("?") : l.type);
    if (core::trim(l.type).empty())
        return makeError("a record line needs a record type", where);
    if (l.type.size() > 5)
        return makeError("a record type has at most 5 characters", where);
    if (l.time < 0 || l.time > core::kMaxTime + 9)
        return makeError("the record time is out of range", where);
    for (auto s : l.splits)
        if (s < 0 || s > core::kMaxTime + 9)
            return makeError("a split time is out of range", where);
    return {};
}

} // namespace

// Adds a line at position `at` of its age group inside one transaction and returns the new ID.
// Fails when the event has no age group with that code.
Outcome<std::int64_t> Records::insert(RecordLine l, int at) {
    if (auto st = checkLine(l); !st)
        return st.error();
    Database& db = *m_store.meet().dbMeeting();
    if (rows(db, "SELECT 1 FROM kategorie WHERE \"RN-ID\" = ?1 AND Code = ?2", {p(l.rnId), p(l.code)}).empty())
        return makeError("no such age group",
                         "event RN-ID " + std::to_string(l.rnId) + ", age group " + std::to_string(l.code));
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    const auto last =
        rows(db, "SELECT IFNULL(MAX(Sort), 0) FROM rekord WHERE \"RN-ID\" = ?1 AND Code = ?2", {p(l.rnId), p(l.code)});
    const int lastSort = last.empty() ? 0 : intOf(last[0][0]);
    if (at < 1 || at > lastSort) {
        l.sort = lastSort + 1;
    } else {
        if (auto st = moveDown(l.rnId, l.code, at); !st)
            return st.error();
        l.sort = at;
    }
    auto id = db.nextAutoInc("rekord", "ID");
    if (!id)
        return id.error();
    // ID, RN-ID, Code and Sort bind ?14 to ?17 after the 13 field values.
    auto ps = fieldParams(l);
    ps.push_back(p(*id));
    ps.push_back(p(l.rnId));
    ps.push_back(p(l.code));
    ps.push_back(p(l.sort));
    if (auto st = db.exec("INSERT INTO rekord (RTyp, Zeit, Datum, MName, Ort, MPoolname, MState, MNation, Name, "
                          "Vorname, KlubAbk, Jahrgang, Nation, ID, \"RN-ID\", Code, Sort) VALUES (?1, ?2, ?3, ?4, "
                          "?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)",
                          ps);
        !st)
        return st.error();
    if (auto st = writeSplits(db, *id, l); !st)
        return st.error();
    if (auto st = tx.commit(); !st)
        return st.error();
    return *id;
}

// Rewrites the 13 fields and the splits of an existing line; RN-ID, Code and Sort stay as stored,
// so update never moves a line. The ID binds ?14.
Status Records::update(const RecordLine& l) {
    if (auto st = checkLine(l); !st)
        return st;
    Database& db = *m_store.meet().dbMeeting();
    if (rows(db, "SELECT 1 FROM rekord WHERE ID = ?1", {p(l.id)}).empty())
        return makeError("no such record line", "record " + std::to_string(l.id));
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status();
    auto ps = fieldParams(l);
    ps.push_back(p(l.id));
    if (auto st = db.exec(std::string("UPDATE rekord SET ") + kSetFields + " WHERE ID = ?14", ps); !st)
        return st;
    if (auto st = writeSplits(db, l.id, l); !st)
        return st;
    return tx.commit();
}

Status Records::remove(std::int64_t id) {
    Database& db = *m_store.meet().dbMeeting();
    if (rows(db, "SELECT 1 FROM rekord WHERE ID = ?1", {p(id)}).empty())
        return makeError("no such record line", "record " + std::to_string(id));
    return db.exec("DELETE FROM rekord WHERE ID = ?1", {p(id)}); // the splits go with it
}

// Replaces the splits from the first position on, and at most splitPositions of them may be given.
// With two positions and splits a, b, the time becomes b, and if a is valid split 2 is set to b.
// With only a, the time stays and split 2 becomes that time. With one position there is no
// intermediate split, so any split row is removed.
Status Records::saveSplits(std::int64_t id, const std::vector<core::SwimTime>& splits) {
    auto l = line(id);
    if (!l)
        return makeError("no such record line", "record " + std::to_string(id));
    const int n = splitPositions(l->rnId);
    if (static_cast<int>(splits.size()) > n)
        return makeError("the discipline has " + std::to_string(n) + " split positions, " +
                             std::to_string(splits.size()) + " were given",
                         "record " + std::to_string(id));
    l->splits.fill(0);
    for (size_t k = 0; k < splits.size(); ++k)
        l->splits[k] = splits[k];
    // Only a full set of splits overrides the line's time; fewer splits leave it as stored.
    if (!splits.empty())
        l->time = splits.size() == static_cast<size_t>(n) ? splits.back() : l->time;
    l->hasSplitRow = false;
    // Only the intermediate positions decide whether a split row is kept; the last position always
    // mirrors the time.
    for (int k = 0; k + 1 < n; ++k)
        l->hasSplitRow = l->hasSplitRow || isValidResult(l->splits[static_cast<size_t>(k)]);
    if (l->hasSplitRow)
        l->splits[static_cast<size_t>(n - 1)] = l->time;
    return update(*l);
}

// Mode 0 deletes every line first, mode 1 deletes lines whose type is not listed, and mode 2
// deletes nothing. Listed types are then placed at Sort 1 to N of the filled groups, with missing
// ones inserted. Everything runs in one transaction.
Outcome<Records::Counts> Records::generate(const std::vector<std::string>& typesIn, std::string_view selection,
                                           bool allAgeGroups, int mode) {
    if (mode < 0 || mode > 2)
        return makeError("the mode is 0 (delete all first), 1 (delete types not listed) or 2 (add)");
    // Mode 0 needs a yes to M334; without a prompter, or on no, it returns an error coded M334
    // before anything is read or written.
    if (mode == 0 && !(m_ask && m_ask->askYesNo(core::text("M334"))))
        return Error{core::text("M334"), "", "M334"};
    std::vector<std::string> types;
    // Empty and repeated types are dropped, keeping the first order; type b (counted from 0)
    // targets Sort b + 1.
    for (const auto& t : typesIn)
        if (!t.empty() && std::find(types.begin(), types.end(), t) == types.end())
            types.push_back(t);
    for (const auto& t : types)
        if (t.size() > 5)
            return makeError("a record type has at most 5 characters", t);
    Database& db = *m_store.meet().dbMeeting();
    TRennTable cursor(db, m_store.base().dbStamm(), m_store.meetingIni());
    cursor.select(selection, true, true);
    Counts counts;
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    std::set<int> done;
    while (cursor.next()) {
        // Only cursor rows of stage -1 count, and an event number seen before is skipped.
        if (cursor.stage() != -1 || !done.insert(cursor.number()).second)
            continue;
        if (m_ask)
            m_ask->setStatusText(core::text("M28") + std::to_string(cursor.number()));
        const int rnId = cursor.rnId();
        bool first = true;
        for (const auto& g : cursor.ageGroups()) {
            auto existing = lines(rnId, g.code);
            // a. deletions by mode
            std::vector<RecordLine> kept;
            for (const auto& l : existing) {
                const bool listed = std::find(types.begin(), types.end(), l.type) != types.end();
                // Mode 1 also keeps the "$" type even when it is not listed.
                if (mode == 0 || (mode == 1 && !listed && l.type != "$")) {
                    if (auto st = db.exec("DELETE FROM rekord WHERE ID = ?1", {p(l.id)}); !st)
                        return st.error();
                    ++counts.deleted;
                } else {
                    kept.push_back(l);
                }
            }
            // Only the event's first age group receives the listed types unless allAgeGroups is
            // set; the other groups are only pruned and moved.
            const bool fill = first || allAgeGroups;
            first = false;
            // b. the final positions: listed types by their place, the others 100 before their old one.
            std::map<std::int64_t, int> target;
            std::set<int> used;
            // Reserving Sort 1 to N keeps moved lines off the listed positions.
            if (fill)
                for (size_t b = 0; b < types.size(); ++b)
                    used.insert(static_cast<int>(b + 1));
            // With types WR, ER and kept lines X at Sort 1, WR at 3 and WR at 5, X goes to -99 and
            // the first WR to 1. The second WR finds 1 taken and goes to -95, and ER is inserted
            // at 2 below. In a group that is not filled, each kept line goes 100 (or a further
            // multiple of 100) below its old Sort.
            for (const auto& l : kept) {
                const auto it = std::find(types.begin(), types.end(), l.type);
                if (fill && it != types.end() && std::none_of(target.begin(), target.end(), [&](const auto& t) {
                        return t.second == static_cast<int>(it - types.begin()) + 1;
                    })) {
                    target[l.id] = static_cast<int>(it - types.begin()) + 1;
                    continue;
                }
                int s = l.sort - 100;
                while (used.count(s))
                    s -= 100;
                used.insert(s);
                target[l.id] = s;
            }
            // Every kept line first to a key of its own below all others, then to its place.
            int parked = -30000;
            // The parked keys count up from -30000, one per kept line, so no update of the second
            // pass meets a line still holding its target key; target is then applied in ID order.
            for (const auto& l : kept)
                if (auto st = db.exec("UPDATE rekord SET Sort = ?1 WHERE ID = ?2", {p(parked++), p(l.id)}); !st)
                    return st.error();
            for (const auto& [id, s] : target)
                if (auto st = db.exec("UPDATE rekord SET Sort = ?1 WHERE ID = ?2", {p(s), p(id)}); !st)
                    return st.error();
            if (!fill)
                continue;
            // A listed position already held counts as updated; a missing one gets a new line
            // carrying only the type, time 0 and year 0.
            for (size_t b = 0; b < types.size(); ++b) {
                const int sort = static_cast<int>(b + 1);
                const bool present =
                    std::any_of(target.begin(), target.end(), [&](const auto& t) { return t.second == sort; });
                if (present) {
                    ++counts.updated;
                    continue;
                }
                auto id = db.nextAutoInc("rekord", "ID");
                if (!id)
                    return id.error();
                if (auto st = db.exec("INSERT INTO rekord (ID, \"RN-ID\", Code, Sort, RTyp, Zeit, Jahrgang) VALUES "
                                      "(?1, ?2, ?3, ?4, ?5, 0, 0)",
                                      {p(*id), p(rnId), p(g.code), p(sort), p(types[b])});
                    !st)
                    return st.error();
                ++counts.added;
            }
        }
    }
    // Any earlier error returns before this commit.
    if (auto st = tx.commit(); !st)
        return st.error();
    if (m_ask)
        m_ask->setStatusText(core::textFmt("M336", counts.added, counts.updated, counts.deleted));
    return counts;
}

// Builds a result's comment: its own comment or an earlier round's, else the record broken when
// the swimmer has the group's best time, then any swim-off times.
std::string Records::resultComment(int event, int katCode, std::int64_t swId, int round, int sortRank,
                                   bool wholeEvent) {
    Database& db = *m_store.meet().dbMeeting();
    // 1. The own comment, else that of the earlier rounds (final, semi-final, heats).
    const auto commentOf = [&](int r) {
        // In the heats (Prelim) the KatCode is not compared, only the swimmer, event and round.
        const auto c = rows(db,
                            "SELECT IFNULL(Kommentar, '') FROM resultate WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND "
                            "RecType = ?3 AND (RecType = " +
                                detail::sqlStage(core::stage::Prelim) + " OR KatCode = ?4)",
                            {p(swId), p(event), p(r), p(katCode)});
        return c.empty() ? std::string() : core::trim(c[0][0].toText());
    };
    std::string comment = commentOf(round);
    // Follows previousRound until it gives 0, e.g. a final without a comment tries each earlier
    // round in turn.
    for (int r = previousRound(round); comment.empty() && r != 0; r = previousRound(r))
        comment = commentOf(r);
    // 2. The record of the best of the age group.
    if (comment.empty() && (sortRank == 1 || round != core::stage::Prelim)) {
        const std::string group = wholeEvent ? std::string() : " AND KatCode = ?2";
        std::vector<store::Param> ps{p(event)};
        if (!wholeEvent)
            ps.push_back(p(katCode));
        const auto fastest = rows(db,
                                  "SELECT Zeit FROM meldung WHERE Nummer = ?1" + group +
                                      " AND IFNULL(SortCode, 0) IN (0, 1) AND Zeit > 10",
                                  ps);
        // -1 marks that no qualifying row was found.
        std::int64_t best = -1;
        for (const auto& r : fastest) {
            const std::int64_t h = hundredthsOf(intOf(r[0]));
            best = best < 0 ? h : std::min(best, h);
        }
        core::SwimTime own = 0;
        for (const auto& r : rows(db,
                                  "SELECT Zeit FROM meldung WHERE Nummer = ?1 AND \"SW-ID\" = ?2 AND "
                                  "IFNULL(SortCode, 0) IN (0, 1) AND Zeit > 10",
                                  {p(event), p(swId)}))
            if (own == 0 || hundredthsOf(intOf(r[0])) < hundredthsOf(own))
                own = intOf(r[0]);
        if (own > 0 && best >= 0 && hundredthsOf(own) == best) {
            const std::string lastYear =
                m_store.meetingIni() ? m_store.meetingIni()->readString("Rennen", "ERTypVorjahr", "") : std::string();
            comment = brokenRecordName(lines(rnIdOf(event), katCode), own, lastYear, meetRecordTypes(m_store));
        }
    }
    // 3. "." hides the record.
    if (comment == ".")
        comment.clear();
    // 4. Swim-off times follow.
    for (const auto& r : rows(db,
                              "SELECT Zeit FROM meldung WHERE Nummer = ?1 AND \"SW-ID\" = ?2 AND RecType IN (" +
                                  detail::sqlStages({core::stage::SwimOffPrelim, core::stage::SwimOffSemi}) +
                                  ") AND Zeit > 10 ORDER BY RecType",
                              {p(event), p(swId)}))
        comment += (comment.empty() ? "" : ", ") + core::textFmt("M348", core::trim(resultTimeText(intOf(r[0]))));
    return comment;
}

// Takes the fastest status 0/1 time above 10 in the age group. Returns the type and display name
// of the first line by Sort that this time equals or beats, skipping the ERTypVorjahr type.
// nullopt when there is no such time or no such line.
std::optional<std::pair<std::string, std::string>> Records::brokenBy(int event, int katCode) {
    Database& db = *m_store.meet().dbMeeting();
    const auto best = rows(db,
                           "SELECT Zeit FROM meldung WHERE Nummer = ?1 AND KatCode = ?2 AND IFNULL(SortCode, 0) IN "
                           "(0, 1) AND Zeit > 10",
                           {p(event), p(katCode)});
    core::SwimTime fastest = 0;
    for (const auto& r : best)
        if (fastest == 0 || hundredthsOf(intOf(r[0])) < hundredthsOf(fastest))
            fastest = intOf(r[0]);
    if (fastest == 0)
        return std::nullopt;
    const std::string lastYear =
        m_store.meetingIni() ? m_store.meetingIni()->readString("Rennen", "ERTypVorjahr", "") : std::string();
    for (const auto& l : lines(rnIdOf(event), katCode))
        if (l.type != lastYear && isValidResult(l.time) && hundredthsOf(fastest) <= hundredthsOf(l.time))
            return std::pair{l.type, core::recordTypeName(l.type, meetRecordTypes(m_store))};
    return std::nullopt;
}

// For one meldung row, gives at most one notice per age group: the first line by Sort that its
// time equals or beats. Empty when the row is missing, its time is not valid, or its status is not
// 0 or 1.
std::vector<RecordNotice> Records::beatenBy(std::int64_t rowid) {
    Database& db = *m_store.meet().dbMeeting();
    const auto found = rows(db,
                            "SELECT m.Nummer, m.RecType, IFNULL(m.KatCode, 0), IFNULL(m.Zeit, 0), "
                            "IFNULL(m.SortCode, 0), s.Birthdate, IFNULL(s.Geschlecht, 0), IFNULL(s.IstStaffel, 0) "
                            "FROM meldung m LEFT JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" WHERE m.rowid = ?1",
                            {p(rowid)});
    std::vector<RecordNotice> out;
    if (found.empty())
        return out;
    const auto& v = found[0];
    const int event = intOf(v[0]), round = intOf(v[1]), katCode = intOf(v[2]);
    const core::SwimTime zeit = intOf(v[3]);
    const int status = intOf(v[4]);
    if (!isValidResult(zeit) || (status != 0 && status != 1))
        return out;
    const int rnId = rnIdOf(event);
    std::vector<int> groups;
    if (round != core::stage::Prelim) {
        groups.push_back(katCode);
    } else {
        // Heats rows get their age group only when ranked: the groups the swimmer fits count.
        const store::MainData& main = m_store.mainData();
        const QDate birth = QDate::fromString(QString::fromStdString(v[5].toText()), Qt::ISODate);
        const bool relay = intOf(v[7]) != 0;
        // A relay's age comes from the birth year, or kNoBirthAge without a valid birth date; a
        // single swimmer's age follows the meet's age date and rule.
        const int age = relay ? (birth.isValid() ? core::relayAge(birth.year(), main.ageDate()) : core::kNoBirthAge)
                              : core::swimmerAge(birth, main.ageDate(), main.ageRule());
        // Missing bounds read as 0 and 99 and a missing group gender as 2; genderFits then decides
        // with the swimmer's gender, read as 0 when null.
        for (const auto& g : rows(db,
                                  "SELECT Code, IFNULL(Geschlecht, 2), IFNULL(MinJahr, 0), IFNULL(MaxJahr, 99) FROM "
                                  "kategorie WHERE \"RN-ID\" = ?1 ORDER BY Code",
                                  {p(rnId)}))
            if (intOf(g[2]) <= age && age <= intOf(g[3]) && core::genderFits(intOf(v[6]), intOf(g[1])))
                groups.push_back(intOf(g[0]));
    }
    const std::string lastYear =
        m_store.meetingIni() ? m_store.meetingIni()->readString("Rennen", "ERTypVorjahr", "") : std::string();
    const auto types = meetRecordTypes(m_store);
    for (int code : groups)
        for (const auto& l : lines(rnId, code))
            if (l.type != lastYear && isValidResult(l.time) && hundredthsOf(zeit) <= hundredthsOf(l.time)) {
                out.push_back({code, l.type, core::recordTypeName(l.type, types), l.time});
                // Only the first beaten line of a group is reported.
                break;
            }
    return out;
}

// For each selected event at stage -1 and each of its age groups in code order, adds the record
// brokenBy finds; groups without one are left out.
std::vector<Records::Broken> Records::brokenIn(std::string_view selection) {
    Database& db = *m_store.meet().dbMeeting();
    TRennTable cursor(db, m_store.base().dbStamm(), m_store.meetingIni());
    cursor.select(std::string(selection), true, true);
    std::vector<int> events;
    while (cursor.next())
        if (cursor.stage() == -1)
            events.push_back(cursor.number());
    std::vector<Broken> out;
    for (int event : events)
        for (const auto& g : rows(db,
                                  "SELECT k.Code FROM kategorie k JOIN rennen r ON r.\"RN-ID\" = k.\"RN-ID\" WHERE "
                                  "r.Nummer = ?1 ORDER BY k.Code",
                                  {p(event)}))
            if (auto b = brokenBy(event, intOf(g[0])))
                out.push_back({event, intOf(g[0]), b->first, b->second});
    return out;
}

} // namespace wavelo::meet
