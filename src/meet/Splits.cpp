/*
 * Reads, checks and stores the per-lane details of a result (split times, relay leg swimmers,
 * reaction and take-over times and a comment) in `resultate` rows keyed by swimmer, event, round
 * and KatCode. The free functions are pure formatting, parsing and checking rules for typed values
 * and the split displays. Splits reads an entry's key from `meldung`, finds or creates its details
 * row with ensureRow and updates it inside a transaction. The enter* methods merge typed values
 * into the lane's own row, check them and hand the whole set to the matching save* method.
 * writeLaneSplitFile exports 50 m lap pairs of 200 m and 400 m freestyle events per lane to a
 * tab-separated splits.txt.
 */
#include "meet/Splits.h"
#include "meet/Points.h"
#include "meet/QueryRows.h"
#include "meet/Results.h"

#include "core/settings/SafeFile.h"
#include "core/values/SwimCodes.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;
using store::Database;

namespace {

// "%02d" pads to two digits, so 1 gives "Split01" and 12 gives "Split12".
std::string numbered(const char* prefix, int k) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%02d", prefix, k);
    return buf;
}

// Built once on first use. The order is what detailsFrom indexes: 0 swimmer, 1 event, 2 round, 3
// KatCode, 4 comment, then kMaxSplits splits, kMaxLegs leg swimmer ids and kMaxLegs take-overs.
const std::string& detailColumns() {
    static const std::string cols = [] {
        std::string c = "\"SW-ID\", Nummer, RecType, KatCode, Kommentar";
        for (int k = 1; k <= kMaxSplits; ++k)
            c += ", " + numbered("Split", k);
        for (int k = 1; k <= kMaxLegs; ++k)
            c += ", " + numbered("SwID", k);
        for (int k = 1; k <= kMaxLegs; ++k)
            c += ", " + numbered("Abloes", k);
        return c;
    }();
    return cols;
}

// Indexes must stay in step with detailColumns; a row from any other column list would be read
// wrongly.
ResultDetails detailsFrom(const std::vector<store::Value>& r) {
    ResultDetails d;
    d.swId = r[0].toInt();
    d.event = intOf(r[1]);
    d.round = intOf(r[2]);
    d.katCode = intOf(r[3]);
    d.comment = r[4].toText();
    for (int k = 0; k < kMaxSplits; ++k)
        d.splits[static_cast<size_t>(k)] = intOf(r[static_cast<size_t>(5 + k)]);
    for (int k = 0; k < kMaxLegs; ++k)
        d.legs[static_cast<size_t>(k)] = r[static_cast<size_t>(5 + kMaxSplits + k)].toInt();
    for (int k = 0; k < kMaxLegs; ++k)
        d.takeOvers[static_cast<size_t>(k)] = r[static_cast<size_t>(5 + kMaxSplits + kMaxLegs + k)].toText();
    return d;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// ---- pure rules ----

std::string takeOverText(std::string_view v) {
    // The stored form is a sign and three digits. "+012" becomes "+0.12" and then "0.12"; "-003"
    // becomes "-0.03" and then "-.03"; "+105" stays "+1.05". Values shorter than two characters,
    // such as empty, come back unchanged.
    if (v == "+---")
        return " ---";
    if (v.size() < 2)
        return std::string(v);
    std::string s = std::string(v.substr(0, 2)) + "." + std::string(v.substr(2));
    if (s.rfind("-0.", 0) == 0)
        s = "-." + s.substr(3);
    else if (s.rfind("+0.", 0) == 0)
        s = "0." + s.substr(3);
    return s;
}

// Gives the stored form, an empty string for blank input, which clears the field, or nullopt when
// the text cannot be read. Spaces anywhere are removed first.
std::optional<std::string> parseTakeOver(std::string_view text) {
    std::string t;
    for (char c : text)
        if (c != ' ')
            t += c;
    if (t.empty())
        return std::string();
    // Every dash form maps to the single stored form "+---".
    if (t == "+---" || t == "---" || t == "-:--" || t == "+-.--")
        return std::string("+---");
    char sign = '+';
    if (t[0] == '+' || t[0] == '-') {
        sign = t[0];
        t.erase(0, 1);
    }
    // Already stored form: three digits.
    if (t.size() == 3 && isDigit(t[0]) && isDigit(t[1]) && isDigit(t[2]))
        return std::string(1, sign) + t;
    // Needs at most one digit before '.' or ',' and exactly two after: "0.12" gives "+012", ",05"
    // gives "+005", "-0,03" gives "-003"; "1.234" and "12.00" are refused.
    const size_t dot = t.find_first_of(".,");
    if (dot == std::string::npos || dot > 1 || t.size() - dot - 1 != 2)
        return std::nullopt;
    const std::string secs = dot == 0 ? "0" : t.substr(0, 1);
    const std::string hund = t.substr(dot + 1);
    if (!isDigit(secs[0]) || !isDigit(hund[0]) || !isDigit(hund[1]))
        return std::nullopt;
    return std::string(1, sign) + secs + hund;
}

// With a 100 m split length only even positions and the last one are shown: 8 positions give 2, 4,
// 6, 8 and 3 positions give 2, 3. Any other length shows every position.
std::vector<int> shownPositions(int positions, int splitLength) {
    std::vector<int> out;
    for (int k = 1; k <= positions; ++k)
        if (splitLength != 100 || k % 2 == 0 || k == positions)
            out.push_back(k);
    return out;
}

core::SwimTime lapTime(core::SwimTime later, core::SwimTime earlier) { return core::timeDiff(later, earlier); }

// Mode 0 is the distance label, 1 the cumulative time, 2 the lap time, 3 the take-over of leg k. A
// position outside 1 to kMaxSplits gives an empty text.
std::string splitText(const ResultDetails& d, int k, int mode) {
    if (k < 1 || k > kMaxSplits)
        return {};
    const core::SwimTime s = d.splits[static_cast<size_t>(k - 1)];
    switch (mode) {
    case 0: return std::to_string(50 * k) + "m:";
    case 1: return s == 0 ? std::string("-:--.--") : core::formatTime(withoutJudge(s));
    case 2: {
        if (s <= 0)
            return {};
        // The first lap is the first split itself; later laps need this split and the one before
        // to be positive, and a lap that is not positive shows empty.
        if (k == 1)
            return core::formatTime(withoutJudge(s));
        const core::SwimTime before = d.splits[static_cast<size_t>(k - 2)];
        if (before <= 0)
            return {};
        const core::SwimTime lap = lapTime(s, before);
        return lap > 0 ? core::formatTime(lap) : std::string();
    }
    case 3: return k <= kMaxLegs ? takeOverText(d.takeOvers[static_cast<size_t>(k - 1)]) : std::string();
    default: return {};
    }
}

// One mark per shown position. A position is set when its split exceeds 10; the last is also set
// when the lane time is a valid result, so a lane with only a finish time still marks its end.
// `complete` may be null.
std::string splitMarks(const ResultDetails* d, int positions, int splitLength, core::SwimTime laneTime,
                       bool* complete) {
    std::string marks;
    bool full = true;
    for (int k : shownPositions(positions, splitLength)) {
        const bool set =
            (d && d->splits[static_cast<size_t>(k - 1)] > 10) || (k == positions && isValidResult(laneTime));
        marks += set ? '|' : '.';
        full = full && set;
    }
    if (complete)
        *complete = full;
    return marks;
}

// One mark per leg, at most kMaxLegs; a leg counts as set when its swimmer id is nonzero.
std::string relayMarks(const ResultDetails* d, int legs, bool* complete) {
    std::string marks;
    bool full = true;
    for (int k = 0; k < std::min(legs, kMaxLegs); ++k) {
        const bool set = d && d->legs[static_cast<size_t>(k)] != 0;
        marks += set ? '|' : '.';
        full = full && set;
    }
    if (complete)
        *complete = full;
    return marks;
}

// ---- checks of typed details ----

namespace {

// The leading spaces of formatTime's padding are dropped for the error messages.
std::string shownTime(core::SwimTime t) {
    std::string s = core::formatTime(withoutJudge(t));
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

std::string splitWhere(int k) { return "split at " + std::to_string(50 * k) + " m"; }

} // namespace

Status checkSplitOrder(const std::array<core::SwimTime, kMaxSplits>& splits, int positions, core::SwimTime laneTime) {
    const int n = std::clamp(positions, 0, kMaxSplits);
    // Against the finish first: a split after it is the one typed wrong, not the finish.
    const core::SwimTime finish =
        n > 0 && splits[static_cast<size_t>(n - 1)] > 0 ? splits[static_cast<size_t>(n - 1)] : laneTime;
    // Skipped when neither the last split nor the lane time is a valid result; k stops before n,
    // so the finish split is never compared with itself.
    if (isValidResult(finish))
        for (int k = 1; k < n; ++k) {
            const core::SwimTime s = splits[static_cast<size_t>(k - 1)];
            if (s > 0 && withoutJudge(s) >= withoutJudge(finish))
                return makeError(shownTime(s) + " is not earlier than the final time " + shownTime(finish),
                                 splitWhere(k));
        }
    // `before` holds the position of the last positive split, so blank positions are skipped:
    // 30.00 at 50 m, blank at 100 m and 1:02.00 at 150 m compares 1:02.00 with 30.00. The message
    // names the earlier split's distance.
    int before = 0;
    for (int k = 1; k <= n; ++k) {
        const core::SwimTime s = splits[static_cast<size_t>(k - 1)];
        if (s <= 0)
            continue;
        if (before > 0 && withoutJudge(s) <= withoutJudge(splits[static_cast<size_t>(before - 1)]))
            return makeError(shownTime(s) + " is not later than " + shownTime(splits[static_cast<size_t>(before - 1)]) +
                                 " at " + std::to_string(50 * before) + " m: splits out of order",
                             splitWhere(k));
        before = k;
    }
    return {};
}

Outcome<std::string> typedTakeOver(std::string_view text) {
    const auto v = parseTakeOver(text);
    if (!v)
        return makeError("'" + std::string(text) +
                         "' cannot be read as a reaction or take-over time (like +0.12, -0.03)");
    // "-105" would be 1.05 s early: no timing system measures that as a take-over.
    if (v->size() == 4 && (*v)[0] == '-' && (*v)[1] != '0' && (*v)[1] != '-')
        return makeError("'" + std::string(text) + "' is earlier than -0.99 s");
    // Positive values of any second, such as "+105", the dash form "+---" and the empty clear pass
    // unchanged.
    return *v;
}

// ---- details rows ----

Splits::Splits(store::MeetStore& store) : m_store(store) {}

// The event's count of 50 m split positions from its discipline; 0 when the event is missing or
// the discipline lacks factor or distance.
int Splits::positions(int event) {
    const auto r = rows(*m_store.meet().dbMeeting(), "SELECT DiszipID FROM rennen WHERE Nummer = ?1", {p(event)});
    if (r.empty())
        return 0;
    const auto c = store::disciplineCodes(m_store.base().dbStamm(), intOf(r[0][0]));
    if (c.factor < 0 || c.distance < 0)
        return 0;
    return core::splitSegments(c.factor, c.distance);
}

std::optional<ResultDetails> Splits::find(std::int64_t swId, int event, int round, int katCode, bool fallback) {
    Database& db = *m_store.meet().dbMeeting();
    const std::string base =
        "SELECT " + detailColumns() + " FROM resultate WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType = ?3";
    // Walks back from the given round with previousRound, at most three rounds, stopping at round
    // 0; without fallback only the given round is tried. A prelim row matches any KatCode, the
    // lowest taken first; other rounds need the exact KatCode.
    for (int r = round, steps = 0; r != 0 && steps < 3; r = previousRound(r), ++steps) {
        const auto found = r == core::stage::Prelim
                               ? rows(db, base + " ORDER BY KatCode LIMIT 1", {p(swId), p(event), p(r)})
                               : rows(db, base + " AND KatCode = ?4", {p(swId), p(event), p(r), p(katCode)});
        if (!found.empty())
            return detailsFrom(found[0]);
        if (!fallback)
            break;
    }
    return std::nullopt;
}

std::optional<ResultDetails> Splits::findForEntry(std::int64_t entryRowid, bool fallback) {
    const auto key = entryKey(entryRowid);
    if (!key)
        return std::nullopt;
    return find(key->swId, key->event, key->round, key->katCode, fallback);
}

// A null Zeit is read as 0.
std::optional<Splits::EntryKey> Splits::entryKey(std::int64_t rowid) {
    const auto r =
        rows(*m_store.meet().dbMeeting(),
             "SELECT \"SW-ID\", Nummer, RecType, KatCode, IFNULL(Zeit, 0) FROM meldung WHERE rowid = ?1", {p(rowid)});
    if (r.empty())
        return std::nullopt;
    return EntryKey{r[0][0].toInt(), intOf(r[0][1]), intOf(r[0][2]), intOf(r[0][3]), intOf(r[0][4])};
}

// An existing row's KatCode is handed back, which in a prelim can differ from the entry's own; the
// updates must use it to reach that row. A new row gets the entry's KatCode and only the key
// columns.
Status Splits::ensureRow(const EntryKey& key, int& katCodeOut) {
    if (auto own = find(key.swId, key.event, key.round, key.katCode, false)) {
        katCodeOut = own->katCode;
        return {};
    }
    katCodeOut = key.katCode;
    return m_store.meet().dbMeeting()->exec(
        "INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode) VALUES (?1, ?2, ?3, ?4)",
        {p(key.swId), p(key.event), p(key.round), p(key.katCode)});
}

namespace {

Error noEntry(std::int64_t rowid) { return makeError("no such entry", "entry " + std::to_string(rowid)); }

// The assignments use ?1 to ?n for `values`; the key is appended as ?n+1 to ?n+4, so with one
// assignment the WHERE clause reads ?2 to ?5.
Status updateDetails(Database& db, const std::string& assignments, std::vector<store::Param> values, std::int64_t swId,
                     int event, int round, int katCode) {
    const size_t n = values.size();
    values.push_back(p(swId));
    values.push_back(p(event));
    values.push_back(p(round));
    values.push_back(p(katCode));
    const auto at = [&](size_t i) { return "?" + std::to_string(n + i); };
    return db.exec("UPDATE resultate SET " + assignments + " WHERE \"SW-ID\" = " + at(1) + " AND Nummer = " + at(2) +
                       " AND RecType = " + at(3) + " AND KatCode = " + at(4),
                   values);
}

} // namespace

// Every split is range-checked before the transaction opens. All kMaxSplits columns are written,
// so positions beyond the event's count are stored as given.
Status Splits::saveSplits(std::int64_t entryRowid, const std::array<core::SwimTime, kMaxSplits>& splits) {
    const auto key = entryKey(entryRowid);
    if (!key)
        return noEntry(entryRowid);
    const int n = positions(key->event);
    for (int k = 0; k < kMaxSplits; ++k)
        if (splits[static_cast<size_t>(k)] < 0 || splits[static_cast<size_t>(k)] > core::kMaxTime + 9)
            return makeError("the split time is out of range", "split " + std::to_string(k + 1));
    Database& db = *m_store.meet().dbMeeting();
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status();
    int kat = 0;
    if (auto st = ensureRow(*key, kat); !st)
        return st;
    std::string set;
    std::vector<store::Param> values;
    // The split at the last position is the finish; an event without positions leaves `meldung`
    // untouched.
    core::SwimTime finish = n > 0 ? splits[static_cast<size_t>(n - 1)] : 0;
    // The same time typed again keeps the finish judge's place of the lane.
    if (n > 0 && withoutJudge(finish) == withoutJudge(key->zeit))
        finish = key->zeit;
    for (int k = 1; k <= kMaxSplits; ++k) {
        set += (k > 1 ? ", " : "") + numbered("Split", k) + " = ?" + std::to_string(k);
        values.push_back(p(k == n ? finish : splits[static_cast<size_t>(k - 1)]));
    }
    if (auto st = updateDetails(db, set, values, key->swId, key->event, key->round, kat); !st)
        return st;
    // Only a changed finish rewrites the entry's time and recalculates its points, inside the same
    // transaction as the splits.
    if (n > 0 && finish != key->zeit) {
        if (auto st = db.exec("UPDATE meldung SET Zeit = ?1 WHERE rowid = ?2", {p(finish), p(entryRowid)}); !st)
            return st;
        if (auto st = refreshPoints(m_store, {entryRowid}); !st)
            return st;
    }
    return tx.commit();
}

Status Splits::saveComment(std::int64_t entryRowid, const std::string& comment) {
    const auto key = entryKey(entryRowid);
    if (!key)
        return noEntry(entryRowid);
    Database& db = *m_store.meet().dbMeeting();
    store::Transaction tx(db);
    int kat = 0;
    if (auto st = ensureRow(*key, kat); !st)
        return st;
    if (auto st = updateDetails(db, "Kommentar = ?1", {p(comment)}, key->swId, key->event, key->round, kat); !st)
        return st;
    return tx.commit();
}

// Every value is parsed before any write; a blank value stores empty and clears that take-over.
// Leg 1 is reported as the reaction time.
Status Splits::saveTakeOvers(std::int64_t entryRowid, const std::array<std::string, kMaxLegs>& values) {
    const auto key = entryKey(entryRowid);
    if (!key)
        return noEntry(entryRowid);
    std::string set;
    std::vector<store::Param> params;
    for (int k = 1; k <= kMaxLegs; ++k) {
        const auto v = parseTakeOver(values[static_cast<size_t>(k - 1)]);
        if (!v)
            return makeError("'" + values[static_cast<size_t>(k - 1)] + "' is not a take-over time (like +0.12)",
                             k == 1 ? "reaction time" : "take-over of leg " + std::to_string(k));
        set += (k > 1 ? ", " : "") + numbered("Abloes", k) + " = ?" + std::to_string(k);
        params.push_back(p(*v));
    }
    Database& db = *m_store.meet().dbMeeting();
    store::Transaction tx(db);
    int kat = 0;
    if (auto st = ensureRow(*key, kat); !st)
        return st;
    if (auto st = updateDetails(db, set, params, key->swId, key->event, key->round, kat); !st)
        return st;
    return tx.commit();
}

// Writes every leg column, zeros included.
Status Splits::saveLegs(std::int64_t entryRowid, const std::array<std::int64_t, kMaxLegs>& legs) {
    const auto key = entryKey(entryRowid);
    if (!key)
        return noEntry(entryRowid);
    std::string set;
    std::vector<store::Param> params;
    for (int k = 1; k <= kMaxLegs; ++k) {
        set += (k > 1 ? ", " : "") + numbered("SwID", k) + " = ?" + std::to_string(k);
        params.push_back(p(legs[static_cast<size_t>(k - 1)]));
    }
    Database& db = *m_store.meet().dbMeeting();
    store::Transaction tx(db);
    int kat = 0;
    if (auto st = ensureRow(*key, kat); !st)
        return st;
    if (auto st = updateDetails(db, set, params, key->swId, key->event, key->round, kat); !st)
        return st;
    return tx.commit();
}

// Merges the typed distances into the lane's own splits; positions not named keep their stored
// values.
Status Splits::enterSplits(std::int64_t entryRowid, const std::vector<std::pair<int, core::SwimTime>>& byDistance,
                           int splitLength) {
    const auto key = entryKey(entryRowid);
    if (!key)
        return noEntry(entryRowid);
    const int n = positions(key->event);
    if (n <= 0)
        return makeError("the event has no split positions", "event " + std::to_string(key->event));
    // The lane's own splits, never those of an earlier round shown for it.
    const auto own = find(key->swId, key->event, key->round, key->katCode, false);
    std::array<core::SwimTime, kMaxSplits> splits = own ? own->splits : std::array<core::SwimTime, kMaxSplits>{};
    for (const auto& [metres, time] : byDistance) {
        const std::string where = "split at " + std::to_string(metres) + " m";
        if (metres <= 0 || metres % 50 != 0 || metres / 50 > n)
            return makeError("the distance must be a multiple of 50 m up to " + std::to_string(50 * n) + " m", where);
        const int k = metres / 50;
        // Example: a 200 m event has 4 positions; with a 100 m split length, 100 m (k 2) is taken,
        // 150 m (k 3) is refused, 200 m (k 4) is taken as the finish.
        if (splitLength == 100 && k % 2 != 0 && k != n)
            return makeError("with a split length of 100 m only every 100 m is entered", where);
        // Tighter than saveSplits, which lets values up to kMaxTime + 9 through.
        if (time < 0 || time > core::kMaxTime)
            return makeError("the time is out of range", where);
        splits[static_cast<size_t>(k - 1)] = time;
    }
    // Checked against the entry's current time, before the blank finish is filled from it.
    if (auto st = checkSplitOrder(splits, n, key->zeit); !st)
        return st;
    // A finish split of 0 would clear the lane's time: it keeps the time it has.
    if (splits[static_cast<size_t>(n - 1)] <= 0 && isValidResult(key->zeit))
        splits[static_cast<size_t>(n - 1)] = key->zeit;
    // saveSplits reads the entry again; a finish filled from Zeit compares equal, so `meldung` and
    // the points stay as they are.
    return saveSplits(entryRowid, splits);
}

// A nullopt slot keeps the stored take-over; a present string, even an empty one, replaces it
// after typedTakeOver's checks.
Status Splits::enterTakeOvers(std::int64_t entryRowid, const std::array<std::optional<std::string>, kMaxLegs>& typed) {
    const auto key = entryKey(entryRowid);
    if (!key)
        return noEntry(entryRowid);
    const auto own = find(key->swId, key->event, key->round, key->katCode, false);
    std::array<std::string, kMaxLegs> values = own ? own->takeOvers : std::array<std::string, kMaxLegs>{};
    for (int k = 1; k <= kMaxLegs; ++k) {
        const auto& t = typed[static_cast<size_t>(k - 1)];
        if (!t)
            continue;
        auto v = typedTakeOver(*t);
        // Keeps typedTakeOver's message but names the field, leg 1 being the reaction time.
        if (!v)
            return Error{v.error().message, k == 1 ? "reaction time" : "take-over of leg " + std::to_string(k), ""};
        values[static_cast<size_t>(k - 1)] = *v;
    }
    // saveTakeOvers parses again; stored forms such as "+012" and "+---" read back unchanged.
    return saveTakeOvers(entryRowid, values);
}

// ---- lane split export ----

Outcome<std::string> writeLaneSplitFile(store::MeetStore& st, const std::string& directory) {
    // Checked first, since the path step below reads the directory's last character.
    if (directory.empty())
        return makeError("no directory for splits.txt");
    Database& db = *st.meet().dbMeeting();
    // Individual freestyle events of 200 m and 400 m.
    std::map<int, int> pairsOfEvent;
    // Keeps individual freestyle events only (factor 0): 200 m gives one lap pair per lane entry,
    // 400 m three.
    for (const auto& r : rows(db, "SELECT Nummer, DiszipID FROM rennen ORDER BY Nummer")) {
        const auto c = store::disciplineCodes(st.base().dbStamm(), intOf(r[1]));
        if (c.factor != 0 || c.stroke != core::Freestyle)
            continue;
        const int metres = core::distanceMeters(c.distance);
        if (metres == 200)
            pairsOfEvent[intOf(r[0])] = 1;
        else if (metres == 400)
            pairsOfEvent[intOf(r[0])] = 3;
    }
    // Index lane - 1; each element holds one pair of lap times in hundredths.
    std::array<std::vector<std::pair<int, int>>, 8> lanes;
    Splits splits(st);
    for (const auto& [event, pairs] : pairsOfEvent) {
        for (const auto& r :
             rows(db,
                  "SELECT \"SW-ID\", RecType, KatCode, IFNULL(Bahn, 0) FROM meldung WHERE Nummer = ?1 AND "
                  "IFNULL(SortCode, 0) = 0 AND IFNULL(Lauf, 0) <> -2 ORDER BY RecType, Lauf, Bahn",
                  {p(event)})) {
            const int lane = intOf(r[3]);
            // Only lanes 1 to 8 have columns in the file; entries on other lanes are skipped.
            if (lane < 1 || lane > 8)
                continue;
            // Only the entry's own round row is read, never an earlier round's.
            const auto d = splits.find(r[0].toInt(), event, intOf(r[1]), intOf(r[2]), false);
            if (!d)
                continue;
            // Pair b is the laps ending at positions 2b and 2b+1, each a split minus the one
            // before: for 200 m that is 50–100 m and 100–150 m, for 400 m also positions 4–5 and
            // 6–7. A pair is kept only if both laps are positive.
            for (int b = 1; b <= pairs; ++b) {
                const auto lapAt = [&](int k) {
                    const auto cur = d->splits[static_cast<size_t>(k - 1)],
                               before = d->splits[static_cast<size_t>(k - 2)];
                    return cur > 0 && before > 0 ? core::toHundredths(lapTime(cur, before)) : 0;
                };
                const int a = lapAt(2 * b), c = lapAt(2 * b + 1);
                if (a > 0 && c > 0)
                    lanes[static_cast<size_t>(lane - 1)].push_back({a, c});
            }
        }
    }
    // A header of a leading tab and the columns "1a 1b" to "8a 8b"; each row has one pair per
    // lane, two empty cells where a lane has fewer pairs, and rows run to the longest lane.
    std::string out;
    for (int lane = 1; lane <= 8; ++lane)
        out += "\t" + std::to_string(lane) + "a\t" + std::to_string(lane) + "b";
    out += "\n";
    size_t longest = 0;
    for (const auto& l : lanes)
        longest = std::max(longest, l.size());
    for (size_t i = 0; i < longest; ++i) {
        for (const auto& l : lanes)
            out += i < l.size() ? "\t" + std::to_string(l[i].first) + "\t" + std::to_string(l[i].second) : "\t\t";
        out += "\n";
    }
    // A '/' is added when missing; the file is written atomically and its full path returned.
    std::string path = directory;
    if (path.back() != '/')
        path += '/';
    path += "splits.txt";
    if (auto w = core::writeFileAtomically(path, out); !w)
        return w.error();
    return path;
}

} // namespace wavelo::meet
