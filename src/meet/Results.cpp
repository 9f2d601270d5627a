/*
 * Turns stored entry-row values into what result lists and the result screen show, and carries out
 * the result screen's edits on the meet database. The free functions are pure rules over values
 * that callers have already read: times with a judge digit, statuses, fee levels, ranks, heat
 * designations and places. Results reads and writes meldung and resultate through rows and exec.
 * It builds every heat filter from the heatCondition and heatParams pair, whose placeholder order
 * must stay in step. Writes run in a store::Transaction, points are refreshed before the commit,
 * and onStatusChanged fires only after it. The optional Prompter decides conflicts, and without it
 * each question ends in a refusal or cancel.
 */
#include "meet/Results.h"
#include "meet/EntryRules.h"
#include "meet/Points.h"
#include "meet/QueryRows.h"

#include "core/Prompter.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;
using store::Database;
using store::Value;

// Only values above the judge-only range are formatted, and the judge's digit is dropped first, so
// 623042 formats exactly as 623040 would.
std::string resultTimeText(core::SwimTime zeit) {
    if (!isValidResult(zeit))
        return {};
    return core::formatTime(withoutJudge(zeit));
}

int pointsForStatus(int points, int sortCode) { return core::pointsAfterStatus(points, sortCode); }

int pointsForStatusWord(int points, std::string_view word) {
    // Trimmed and upper-cased before comparing, so " dq10 " counts as DQ10. With 95 points, DQ10
    // leaves 95 - 9 = 86 and DQ20 leaves 95 - 19 = 76, since integer division rounds the deduction
    // down.
    const std::string w = core::toUpperUtf8(core::trim(word));
    if (w == "DQFULL")
        return 0;
    if (w == "DQ10")
        return points - points / 10;
    if (w == "DQ20")
        return points - points / 5;
    return points;
}

// ---- display rules ----

int feeLevel(bool noFinalReuegeld, int round, int reuegeld, int mReuegeld, const std::vector<int>& ownAndPrevious) {
    // Without final fees the row's own column decides: the heats use reuegeld, every other round
    // uses mReuegeld, and ownAndPrevious is ignored.
    if (noFinalReuegeld)
        return round == core::stage::Prelim ? reuegeld : mReuegeld;
    // Otherwise the highest value wins: reuegeld 1 with ownAndPrevious {0, 2} gives 2, and an
    // empty list leaves reuegeld.
    int level = reuegeld;
    for (int v : ownAndPrevious)
        level = std::max(level, v);
    return level;
}

std::string feeMarker(int level, const std::string& replacementCode) {
    if (level <= 0)
        return {};
    if (!replacementCode.empty())
        return replacementCode;
    // The asterisk count is capped at nine: level 3 gives "***", and level 12 gives nine
    // asterisks.
    return std::string(static_cast<size_t>(std::min(level, 9)), '*');
}

bool isDisqualification(int sortCode) { return sortCode == 2 || sortCode == 5 || sortCode == 7 || sortCode == 8; }

bool timeShown(int sortCode, bool hasFeeMarker, const DisplayOptions& options) {
    // A fee marker hides the time unless limitMissTimes asks for such times to be printed.
    const bool feeHides = hasFeeMarker && !options.limitMissTimes;
    if (sortCode == 0 || sortCode == 1)
        return !feeHides;
    if (isDisqualification(sortCode))
        return options.disqualifiedTimes && !feeHides;
    // Statuses that are neither regular (0, 1) nor disqualifications never show a time.
    return false;
}

int shownRank(int rang, int dispRang) { return dispRang > 0 ? dispRang : rang; }

int sortRank(int round, int sortCode, int rang, int dispRang) {
    // Any status on a heats row pushes it to 9999, so it sorts after every ranked row; later
    // rounds keep their rank even with a status.
    if (round == core::stage::Prelim && sortCode != 0)
        return 9999;
    return shownRank(rang, dispRang);
}

std::string rankText(int sortCode, bool shown, int rank, int suppressRank) {
    // A status label wins over everything else, even when the time is hidden.
    if (sortCode != 0)
        return core::statusLabel(sortCode);
    // A row that was never ranked has no place to show, whatever else is true of it.
    if (!shown || rank == suppressRank || rank <= 0)
        return {};
    return std::to_string(rank) + ".";
}

std::string qualificationMark(int round, bool semiRowFound, bool semiTimeShown, int semiRang, int lanes) {
    if (round != core::stage::Final || !semiRowFound || !semiTimeShown)
        return {};
    // With 8 lanes, semi-final ranks 1 to 8 get "Q" and rank 9 or below gets "q".
    return semiRang <= lanes ? "Q" : "q";
}

core::SwimTime bestValidTime(int round, const std::map<int, std::pair<core::SwimTime, int>>& rounds) {
    int r = round;
    // Walks back through previousRound: a final with neither time nor status looks at the
    // semi-final row, then at the heats row, where previousRound returns 0 and the walk ends. The
    // step == 3 test caps the walk at four rows. The last row looked at is returned even when its
    // time is not valid, and a round missing from the map yields 0.
    for (int step = 0;; ++step) {
        const auto it = rounds.find(r);
        if (it == rounds.end())
            return 0;
        const auto [zeit, status] = it->second;
        if (isValidResult(zeit) || status != 0 || step == 3 || previousRound(r) == 0)
            return zeit;
        r = previousRound(r);
    }
}

std::vector<int> screenPlaces(const std::vector<ScreenLane>& lanes) {
    struct Key {
        int status;
        std::int64_t time;
        int judge;
        size_t lane;
    };
    std::vector<Key> keys;
    // Only occupied lanes of regular swimmers with a valid time get a key; every other lane keeps
    // place 0.
    for (size_t i = 0; i < lanes.size(); ++i)
        if (lanes[i].occupied && lanes[i].sortCode == 0 && isValidResult(withoutJudge(lanes[i].time)))
            keys.push_back({lanes[i].sortCode, withoutJudge(lanes[i].time), lanes[i].judge, i});
    // The key text "%.2d-%.10d-%d" sorts like the triple; a negative part (never stored) sorts first.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.status, a.time, a.judge) < std::tie(b.status, b.time, b.judge);
    });
    std::vector<int> places(lanes.size(), 0);
    const size_t i = 0;
    int place = 0, counted = 0;
    // Keys with equal status, time and judge share a place, and the next place skips: times
    // 1:00.00, 1:00.00 and 1:01.00 give 1, 1 and 3. A different judge digit breaks a tie between
    // equal times.
    for (size_t k = i; k < keys.size(); ++k) {
        ++counted;
        const bool same = k > i && keys[k].status == keys[k - 1].status && keys[k].time == keys[k - 1].time &&
                          keys[k].judge == keys[k - 1].judge;
        if (!same)
            place = counted;
        places[keys[k].lane] = place;
    }
    return places;
}

// ---- heat designations ----

namespace {

// Parses a whole signed decimal and allows one leading '+': "+3" gives 3, while "", "+", "3a" or
// an overflowing number give def.
int numberOr(std::string_view s, int def) {
    int v = 0;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (!s.empty() && s[0] == '+')
        ++b;
    auto [ptr, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || ptr != e || b == e)
        return def;
    return v;
}

} // namespace

HeatRef parseHeatDesignation(std::string_view text, int event, bool hasFinals, bool hasSemis,
                             const std::vector<int>& katCodes) {
    HeatRef h;
    h.event = event;
    const std::string t = core::trim(text);
    // Only the first space or comma splits, so "B 2" and "B,2" both give the token "B" and the
    // age-group position "2".
    const size_t end = t.find_first_of(" ,");
    const std::string first = t.substr(0, end);
    std::string second;
    if (end != std::string::npos)
        second = core::trim(std::string_view(t).substr(end + 1));
    const std::string up = core::toUpperUtf8(first);
    const auto afterLetter = [&](int round) {
        h.round = round;
        // The digits after the letter give the heat, at least 1, so "H" and "H0" both mean heat 1.
        h.heat = std::max(1, numberOr(std::string_view(up).substr(1), 1));
    };
    if (up.empty()) {
        h.round = core::stage::Prelim;
        h.heat = 1;
    } else if (up == "A" || up == "B" || up == "C") {
        h.round = up == "A" ? core::stage::FinalA : up == "B" ? core::stage::FinalB : core::stage::FinalC;
        h.heat = 1;
    } else if (up == "F") {
        h.round = core::stage::Final;
        h.heat = 1;
    } else if (up[0] == 'H' || up[0] == 'S') {
        afterLetter(core::stage::Semi);
    } else if (up[0] == 'X') {
        afterLetter(core::stage::SwimOffPrelim);
    } else if (up[0] == 'Y') {
        afterLetter(core::stage::SwimOffSemi);
    } else {
        h.round = core::stage::Prelim;
        // A bare number is a heats heat number; negatives become 0, and unreadable text becomes 1.
        h.heat = std::max(0, numberOr(up, 1));
    }
    const bool finalRound = h.round == core::stage::FinalA || h.round == core::stage::FinalB ||
                            h.round == core::stage::FinalC || h.round == core::stage::Final ||
                            h.round == core::stage::SwimOffPrelim;
    // A final, swim-off or semi-final token that the event does not hold is read again as a heats
    // number, so "A" falls back to heat 1 of the heats.
    if ((finalRound && !hasFinals) ||
        ((h.round == core::stage::Semi || h.round == core::stage::SwimOffSemi) && !hasSemis)) {
        h.round = core::stage::Prelim;
        h.heat = std::max(0, numberOr(up, 1));
    }
    if (h.round != core::stage::Prelim) {
        // The age group is picked by position: with katCodes {11, 12}, "B 2" gives 12 and "B 5"
        // falls back to 11. With no codes katCode stays 0, which heatCondition treats as no
        // age-group filter.
        const int pos = second.empty() ? 1 : numberOr(second, 1);
        if (pos >= 1 && pos <= static_cast<int>(katCodes.size()))
            h.katCode = katCodes[static_cast<size_t>(pos - 1)];
        else if (!katCodes.empty())
            h.katCode = katCodes.front();
    }
    return h;
}

// ---- the result screen's operations ----

namespace {

std::string heatWhere(const HeatRef& h, int lane) {
    // Builds location text for error messages; a negative lane leaves the lane out.
    return "event " + std::to_string(h.event) + ", round " + std::to_string(h.round) + ", heat " +
           std::to_string(h.heat) + (lane >= 0 ? ", lane " + std::to_string(lane) : std::string());
}

// Rows of a heat: heats rows stand by themselves (copies in further age groups have heat -2);
// later rounds also by age group when one is named.
std::string heatCondition(const HeatRef& h) {
    // Placeholders ?1 to ?4 must match the order in which heatParams pushes values. Callers that
    // add a condition number it from the parameter count.
    std::string c = "Nummer = ?1 AND RecType = ?2 AND Lauf = ?3";
    if (h.round != core::stage::Prelim && h.katCode > 0)
        c += " AND KatCode = ?4";
    return c;
}

std::vector<store::Param> heatParams(const HeatRef& h) {
    std::vector<store::Param> ps{p(h.event), p(h.round), p(h.heat)};
    if (h.round != core::stage::Prelim && h.katCode > 0)
        ps.push_back(p(h.katCode));
    return ps;
}

int splitPositions(store::MeetStore& st, int event) {
    // Returns the number of split segments of the event's discipline, which is also the index of
    // the finish split. It gives 0 when the event or valid discipline codes are missing, and then
    // saveLanes writes no split.
    const auto r = rows(*st.meet().dbMeeting(), "SELECT DiszipID FROM rennen WHERE Nummer = ?1", {p(event)});
    if (r.empty())
        return 0;
    const auto codes = store::disciplineCodes(st.base().dbStamm(), intOf(r[0][0]));
    if (codes.factor < 0 || codes.distance < 0)
        return 0;
    return core::splitSegments(codes.factor, codes.distance);
}

std::string splitField(int k) {
    char buf[16];
    // k = 4 gives "Split04".
    std::snprintf(buf, sizeof buf, "Split%02d", k);
    return buf;
}

std::string occupantText(Database& db, std::int64_t swId) {
    const auto r = rows(db, "SELECT Name, Vorname, Birthdate, KlubAbk FROM schwimmer WHERE \"SW-ID\" = ?1", {p(swId)});
    // An unknown swimmer is shown by its id.
    if (r.empty())
        return std::to_string(swId);
    const std::string first = r[0][1].toText();
    const std::string name =
        first.empty() ? r[0][0].toText() : core::swimmerName(r[0][0].toText(), first, store::ruleContext().nameStyle);
    const QDate birth = QDate::fromString(QString::fromStdString(r[0][2].toText()), Qt::ISODate);
    char yy[8];
    // Two-digit birth year: a birth in 2007 gives "07", and a missing or unreadable date gives
    // "00".
    std::snprintf(yy, sizeof yy, "%02d", birth.isValid() ? birth.year() % 100 : 0);
    return name + ", " + yy + " " + r[0][3].toText();
}

// Name only; lateEntry uses it to prefix its error messages.
std::string swimmerLabel(Database& db, std::int64_t swId) {
    const auto r = rows(db, "SELECT Name, Vorname FROM schwimmer WHERE \"SW-ID\" = ?1", {p(swId)});
    if (r.empty())
        return std::to_string(swId);
    const std::string first = r[0][1].toText();
    return first.empty() ? r[0][0].toText()
                         : core::swimmerName(r[0][0].toText(), first, store::ruleContext().nameStyle);
}

} // namespace

// ask may be null; each prompt below checks it and treats a missing prompter as a refusal or
// cancel.
Results::Results(store::MeetStore& store, core::Prompter* ask) : m_store(store), m_ask(ask) {}

bool Results::heatExists(const HeatRef& heat) {
    return !rows(*m_store.meet().dbMeeting(), "SELECT 1 FROM meldung WHERE " + heatCondition(heat) + " LIMIT 1",
                 heatParams(heat))
                .empty();
}

Outcome<HeatRef> Results::heatFromDesignation(int event, std::string_view text) {
    Database& db = *m_store.meet().dbMeeting();
    std::vector<int> codes;
    bool finals = false, semis = false;
    // Age-group codes come sorted by code, so designation positions count in that order. Any
    // Finals value above 0 enables finals, and a value of 4 in any age group enables semi-finals.
    for (const auto& r : rows(db,
                              "SELECT k.Code, IFNULL(k.Finals, 0) FROM kategorie k JOIN rennen r ON r.\"RN-ID\" = "
                              "k.\"RN-ID\" WHERE r.Nummer = ?1 ORDER BY k.Code",
                              {p(event)})) {
        codes.push_back(intOf(r[0]));
        finals = finals || intOf(r[1]) > 0;
        semis = semis || intOf(r[1]) == 4;
    }
    const HeatRef h = parseHeatDesignation(text, event, finals, semis, codes);
    if (!heatExists(h))
        return Error{core::text("M166"), "event " + std::to_string(event) + ", heat " + std::string(text), "M166"};
    return h;
}

Outcome<HeatRef> Results::stepHeat(const HeatRef& heat, bool forward) {
    const auto past = [&] {
        return forward ? Error{core::text("M167"), heatWhere(heat, -1), "M167"}
                       : Error{core::text("M168"), heatWhere(heat, -1), "M168"};
    };
    HeatRef next = heat;
    switch (heat.round) {
    case core::stage::FinalA:
    case core::stage::FinalB:
    case core::stage::FinalC: {
        std::vector<int> held;
        // Finals A, B and C that have a heat 1 in this age group form a cycle in that order, so
        // going forward from the last one held wraps to the first.
        for (int r : {core::stage::FinalA, core::stage::FinalB, core::stage::FinalC})
            if (heatExists({heat.event, r, 1, heat.katCode}))
                held.push_back(r);
        if (held.empty())
            return past();
        auto it = std::find(held.begin(), held.end(), heat.round);
        // A current final that is not among those held counts as position 0 before stepping.
        size_t i = it == held.end() ? 0 : static_cast<size_t>(it - held.begin());
        i = forward ? (i + 1) % held.size() : (i + held.size() - 1) % held.size();
        next.round = held[i];
        next.heat = 1;
        return next;
    }
    // Semi-finals have heats 1 and 2; either direction flips between them without checking that
    // the other heat exists.
    case core::stage::Semi: next.heat = heat.heat == 1 ? 2 : 1; return next;
    case core::stage::SwimOffPrelim:
    case core::stage::SwimOffSemi:
        // Swim-offs step by one and fail when the step goes below 1 or reaches a heat without a
        // row.
        next.heat = heat.heat + (forward ? 1 : -1);
        if (next.heat < 1 || !heatExists(next))
            return past();
        return next;
    default: {
        const auto all = heats(heat.event, heat.round, heat.katCode);
        if (forward) {
            // With heats {1, 2, 4}, forward from 2 gives 4 and backward from 3 gives 2; the
            // numbers need not be contiguous or include the current heat.
            const auto it = std::upper_bound(all.begin(), all.end(), heat.heat);
            if (it == all.end())
                return past();
            next.heat = *it;
        } else {
            const auto it = std::lower_bound(all.begin(), all.end(), heat.heat);
            if (it == all.begin())
                return past();
            next.heat = *std::prev(it);
        }
        return next;
    }
    }
}

std::vector<int> Results::heats(int event, int round, int katCode) {
    // Lauf > 0 leaves out rows without a heat and the copies in further age groups.
    std::string sql = "SELECT DISTINCT Lauf FROM meldung WHERE Nummer = ?1 AND RecType = ?2 AND Lauf > 0";
    std::vector<store::Param> ps{p(event), p(round)};
    if (round != core::stage::Prelim && katCode > 0) {
        sql += " AND KatCode = ?3";
        ps.push_back(p(katCode));
    }
    std::vector<int> out;
    for (const auto& r : rows(*m_store.meet().dbMeeting(), sql + " ORDER BY Lauf", ps))
        out.push_back(intOf(r[0]));
    return out;
}

std::vector<LaneRow> Results::laneRows(const HeatRef& heat) {
    Database& db = *m_store.meet().dbMeeting();
    const int first = m_store.mainData().firstLane(), last = m_store.mainData().lastLane();
    std::vector<LaneRow> out;
    // Creates one blank row per lane first, so empty lanes come back with rowid 0 and a lane's
    // vector index is lane - first.
    for (int lane = first; lane <= last; ++lane) {
        LaneRow row;
        row.lane = lane;
        out.push_back(row);
    }
    // The subquery sums flags from the swimmer's details row for this event and round. Heats rows
    // match that row in any age group, later rounds only in their own.
    const auto r =
        rows(db,
             "SELECT m.rowid, m.\"SW-ID\", m.Bahn, m.RiZeit, m.Zeit, m.SortCode, m.MReuegeld, s.Name, "
             "s.Vorname, s.Birthdate, s.KlubAbk, s.IstStaffel, (SELECT (IFNULL(x.Kommentar, '') <> '') + "
             "2 * (IFNULL(x.Split01, 0) > 0) + 4 * (IFNULL(x.SwID01, 0) > 0) FROM resultate x WHERE "
             "x.\"SW-ID\" = m.\"SW-ID\" AND x.Nummer = m.Nummer AND x.RecType = m.RecType AND (m.RecType = " +
                 detail::sqlStage(core::stage::Prelim) +
                 " "
                 "OR x.KatCode = m.KatCode) LIMIT 1) FROM meldung m LEFT JOIN schwimmer s ON s.\"SW-ID\" = "
                 "m.\"SW-ID\" WHERE m." +
                 heatCondition(heat) + " ORDER BY m.Bahn",
             heatParams(heat));
    for (const auto& v : r) {
        const int lane = intOf(v[2]);
        // Rows in a lane outside the meet's lane range are dropped.
        if (lane < first || lane > last)
            continue;
        LaneRow& row = out[static_cast<size_t>(lane - first)];
        row.rowid = v[0].toInt();
        row.swId = v[1].toInt();
        row.entryTime = intOf(v[3]);
        row.zeit = intOf(v[4]);
        row.sortCode = intOf(v[5]);
        row.mReuegeld = intOf(v[6]);
        const std::string firstName = v[8].toText();
        row.name = firstName.empty() ? v[7].toText()
                                     : core::swimmerName(v[7].toText(), firstName, store::ruleContext().nameStyle);
        const QDate birth = QDate::fromString(QString::fromStdString(v[9].toText()), Qt::ISODate);
        // Birth year only for individual swimmers (IstStaffel 0) with a readable date; relays and
        // bad dates give 0.
        row.birthYear = intOf(v[11]) == 0 && birth.isValid() ? birth.year() : 0;
        row.club = v[10].toText();
        const int details = intOf(v[12]); // comment 1, splits 2, relay names 4
        row.hasComment = details & 1;
        row.hasSplits = details & 2;
        row.hasRelayNames = details & 4;
    }
    return out;
}

Status Results::saveLanes(const HeatRef& heat, const std::vector<LaneResult>& lanes) {
    Database& db = *m_store.meet().dbMeeting();
    const int n = splitPositions(m_store, heat.event);
    std::vector<int> statusChanged;
    std::vector<std::int64_t> written;
    // Everything below runs in one transaction. Any early return leaves it uncommitted, so an
    // error in a later lane also takes back the earlier lanes' writes.
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status();
    for (const LaneResult& l : lanes) {
        const std::string where = heatWhere(heat, l.lane);
        if (l.sortCode < 0 || l.sortCode >= core::kStatusCount)
            return makeError("status " + std::to_string(l.sortCode) + " is not a result status (0 to 8)", where);
        // A typed time may still carry a judge digit, hence the limit kMaxTime + 9.
        if (l.time < 0 || l.time > core::kMaxTime + 9)
            return makeError("the time is out of range", where);
        if (l.judge < 0 || l.judge > 9)
            return makeError("the finish judge's place must be 0 to 9", where);
        auto ps = heatParams(heat);
        ps.push_back(p(l.lane));
        // The lane placeholder follows the heat parameters: ?4 for heats, and ?5 when an age group
        // is part of the condition.
        const std::string laneParam = "?" + std::to_string(ps.size());
        const auto found = rows(db,
                                "SELECT rowid, \"SW-ID\", KatCode, SortCode FROM meldung WHERE " + heatCondition(heat) +
                                    " AND Bahn = " + laneParam,
                                ps);
        if (found.empty())
            return makeError("no swimmer in this lane", where);
        if (found.size() > 1)
            return makeError("two swimmers share this lane", where);
        const std::int64_t rowid = found[0][0].toInt();
        written.push_back(rowid);
        // An empty time with judge 0 clears the result; otherwise the typed judge digit is
        // replaced. For example, 1:02.34 (623040) with judge 2 is stored as 623042, and judge 3
        // with no time is stored as 3, which is no valid result.
        const core::SwimTime zeit = l.time == 0 && l.judge == 0 ? 0 : composeResult(l.time, l.judge);
        if (auto st = db.exec("UPDATE meldung SET Zeit = ?1, SortCode = ?2, MReuegeld = ?3 WHERE rowid = ?4",
                              {p(zeit), p(l.sortCode), p(l.feeLevel), p(rowid)});
            !st)
            return st;
        if (n > 0) {
            // The finish split is the lane's time; heats rows share one details row across age groups.
            const std::string f = splitField(n);
            // The IFNULL comparison skips details rows whose finish split already equals the time.
            // For heats no KatCode filter is added, so every age group's row follows.
            std::string sql = "UPDATE resultate SET " + f +
                              " = ?1 WHERE \"SW-ID\" = ?2 AND Nummer = ?3 AND RecType = ?4 AND "
                              "IFNULL(" +
                              f + ", 0) <> ?1";
            std::vector<store::Param> sp{p(zeit), p(found[0][1]), p(heat.event), p(heat.round)};
            if (heat.round != core::stage::Prelim) {
                sql += " AND KatCode = ?5";
                sp.push_back(p(found[0][2]));
            }
            if (auto st = db.exec(sql, sp); !st)
                return st;
        }
        // Compared with the status read before this lane's update, so only real changes are
        // reported to listeners.
        if (intOf(found[0][3]) != l.sortCode)
            statusChanged.push_back(l.lane);
    }
    if (heat.round != core::stage::Prelim && !lanes.empty())
        if (auto st = db.exec("UPDATE rennen SET FinalsChanged = 1 WHERE Nummer = ?1", {p(heat.event)}); !st)
            return st;
    // Points are refreshed inside the transaction, so they commit or vanish together with the
    // times.
    if (auto st = refreshPoints(m_store, written); !st)
        return st;
    if (auto st = tx.commit(); !st)
        return st;
    // Listeners run only after the commit, so they see the saved rows.
    if (onStatusChanged)
        for (int lane : statusChanged)
            onStatusChanged(heat, lane);
    return {};
}

Outcome<std::int64_t> Results::lateEntry(int event, std::int64_t swId, int heat, int lane, bool newHeat) {
    Database& db = *m_store.meet().dbMeeting();
    const std::string name = swimmerLabel(db, swId);
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    Entries entries(m_store);
    int sortCode = 0;
    // Of the entry faults, only the one named RnNrMustBeHC may be accepted by the user, and only
    // when a prompter exists; accepting enters the swimmer with status 1.
    if (auto st = entries.checkEntry(swId, event, 0); !st) {
        Error e = st.error();
        e.message = name + ": " + e.message;
        // Out of competition is the user's choice, asked as for any entry that does not fit.
        if (entryFault(st.error()) != EntryFault::RnNrMustBeHC || !m_ask || !m_ask->askYesNo(e.message))
            return e;
        sortCode = 1;
    }
    if (newHeat) {
        const auto r = rows(db,
                            "SELECT MAX(Lauf) FROM meldung WHERE Nummer = ?1 AND RecType = " +
                                detail::sqlStage(core::stage::Prelim),
                            {p(event)});
        // A new heat is one above the highest heats number. max(0, ...) turns a maximum of -1 from
        // unseeded rows into 0, giving heat 1.
        heat = std::max(0, r.empty() ? 0 : intOf(r[0][0])) + 1;
    }
    // The row is inserted unseeded (heat -1, lane 0) with entry time kMaxTime. The move below
    // therefore sees no origin and offers only withdraw or cancel for an occupant.
    if (auto st = db.exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, SortCode, Lauf, Bahn, Zeit, "
                          "MReuegeld, IstVM, RiZeit) VALUES (?1, ?2, ?5, 0, ?3, -1, 0, 0, 0, 0, ?4)",
                          {p(swId), p(event), p(sortCode), p(core::kMaxTime), p(core::stage::Prelim)});
        !st) {
        Error e = st.error();
        e.message = name + ": " + e.message;
        return e;
    }
    const auto id = rows(db, "SELECT last_insert_rowid()");
    const std::int64_t rowid = id.empty() ? 0 : id[0][0].toInt();
    if (auto st = move(rowid, heat, lane, Conflict::Ask); !st)
        return st.error(); // the transaction takes the new row away again
    if (auto st = tx.commit(); !st)
        return st.error();
    return rowid;
}

Status Results::move(std::int64_t rowid, int toHeat, int toLane, Conflict onConflict) {
    Database& db = *m_store.meet().dbMeeting();
    const auto failed = [](const std::string& why) { return Error{core::text("M163") + " " + why, "", "M163"}; };
    const auto self =
        rows(db, "SELECT \"SW-ID\", Nummer, RecType, Lauf, Bahn FROM meldung WHERE rowid = ?1", {p(rowid)});
    if (self.empty())
        return failed("(no such entry)");
    const std::int64_t swId = self[0][0].toInt();
    const int event = intOf(self[0][1]);
    const int fromHeat = intOf(self[0][3]), fromLane = intOf(self[0][4]);
    // Only rows whose RecType is 99, the heats, may move.
    if (intOf(self[0][2]) != 99)
        return failed("(only swimmers of the heats move between heats and lanes)");
    // A row without a heat (Lauf 0 or below) has no lane to send an occupant back to, so swaps are
    // ruled out for it.
    const bool hasOrigin = fromHeat > 0;
    // Heat 0 is accepted; the lane must lie in the meet's lane range, or the move is refused with
    // G45.
    if (toHeat < 0 || toLane < m_store.mainData().firstLane() || toLane > m_store.mainData().lastLane())
        return Error{core::text("G45"), "heat " + std::to_string(toHeat) + ", lane " + std::to_string(toLane), "G45"};

    store::Transaction tx(db);
    if (!tx.status())
        return tx.status();
    // The mover itself is excluded, so a move into its own lane finds no occupant.
    const auto occ = rows(db,
                          "SELECT rowid, \"SW-ID\", Zeit, SortCode, MReuegeld FROM meldung WHERE Nummer = ?1 AND "
                          "RecType = " +
                              detail::sqlStage(core::stage::Prelim) + " AND Lauf = ?2 AND Bahn = ?3 AND rowid <> ?4",
                          {p(event), p(toHeat), p(toLane), p(rowid)});
    Conflict action = Conflict::Cancel;
    if (!occ.empty()) {
        const std::int64_t occId = occ[0][1].toInt();
        const std::string who = occupantText(db, occId);
        if (!hasOrigin) {
            if (onConflict == Conflict::Ask) {
                const bool yes = m_ask && m_ask->askYesNo(core::textFmt("M186", toHeat, toLane, who));
                action = yes ? Conflict::Withdraw : Conflict::Cancel;
            } else {
                action = onConflict == Conflict::Withdraw ? Conflict::Withdraw : Conflict::Cancel;
            }
        } else if (onConflict == Conflict::Ask) {
            const int occStatus = intOf(occ[0][3]);
            // The preselected answer follows the occupant: withdrawn (status 3) suggests withdraw,
            // no valid time suggests swap, and a valid time suggests swap with results.
            const int preset = occStatus == 3 ? 1 : !isValidResult(intOf(occ[0][2])) ? 2 : 3;
            const std::string parts = core::text("M369");
            std::vector<std::string> captions{core::text("G94"), core::listItem(parts, 1), core::listItem(parts, 2),
                                              core::listItem(parts, 3)};
            const int choice =
                m_ask ? m_ask->askChoice(core::textFmt("M368", toHeat, toLane, who), captions, 0, preset) : 0;
            // Choice 0, or no prompter at all, cancels.
            action = choice == 1   ? Conflict::Withdraw
                     : choice == 2 ? Conflict::Swap
                     : choice == 3 ? Conflict::SwapWithResults
                                   : Conflict::Cancel;
        } else {
            // A caller's explicit choice is used as given once the mover has an origin.
            action = onConflict;
        }
        if (action == Conflict::Cancel)
            return failed("(cancelled)");
        // An explicit swap for an unseeded mover is refused, because there is no heat or lane to
        // give the occupant.
        if ((action == Conflict::Swap || action == Conflict::SwapWithResults) && !hasOrigin)
            return failed("(an entry without heat cannot be swapped)");
        const std::int64_t occRow = occ[0][0].toInt();
        Status st;
        // A withdrawn occupant gets status 3 and becomes unseeded; a swapped one takes the mover's
        // old heat and lane.
        if (action == Conflict::Withdraw)
            st = db.exec("UPDATE meldung SET SortCode = 3, Lauf = -1, Bahn = 0 WHERE rowid = ?1", {p(occRow)});
        else
            st = db.exec("UPDATE meldung SET Lauf = ?1, Bahn = ?2 WHERE rowid = ?3",
                         {p(fromHeat), p(fromLane), p(occRow)});
        if (!st)
            return failed("(" + st.error().text() + ")");
        if (action == Conflict::SwapWithResults) {
            // The times were taken in the lanes: they stay with the lanes, and so do the details.
            const auto mine = rows(db, "SELECT Zeit, SortCode, MReuegeld FROM meldung WHERE rowid = ?1", {p(rowid)});
            if (mine.empty())
                return failed("");
            if (auto s1 = db.exec("UPDATE meldung SET Zeit = ?1, SortCode = ?2, MReuegeld = ?3 WHERE rowid = ?4",
                                  {p(occ[0][2]), p(occ[0][3]), p(occ[0][4]), p(rowid)});
                !s1)
                return failed("(" + s1.error().text() + ")");
            if (auto s2 = db.exec("UPDATE meldung SET Zeit = ?1, SortCode = ?2, MReuegeld = ?3 WHERE rowid = ?4",
                                  {p(mine[0][0]), p(mine[0][1]), p(mine[0][2]), p(occRow)});
                !s2)
                return failed("(" + s2.error().text() + ")");
            const std::string own =
                "UPDATE resultate SET \"SW-ID\" = ?1 WHERE \"SW-ID\" = ?2 AND Nummer = ?3 AND RecType = " +
                detail::sqlStage(core::stage::Prelim);
            // Details rows change owners through negative ids. The mover's rows become -occId and
            // the occupant's become -swId, then each negative id becomes its positive counterpart,
            // so the two sets never merge midway.
            for (const auto& step :
                 {std::pair{-occId, swId}, std::pair{-swId, occId}, std::pair{occId, -occId}, std::pair{swId, -swId}})
                if (auto s3 = db.exec(own, {p(step.first), p(step.second), p(event)}); !s3)
                    return failed("(" + s3.error().text() + ")");
            // Points of both rows are refreshed because their times and statuses were exchanged.
            if (auto s4 = refreshPoints(m_store, {rowid, occRow}); !s4)
                return failed("(" + s4.error().text() + ")");
        }
    }
    // The mover takes the target lane only after the occupant has been dealt with, and also when
    // there was no occupant.
    if (auto st = db.exec("UPDATE meldung SET Lauf = ?1, Bahn = ?2 WHERE rowid = ?3", {p(toHeat), p(toLane), p(rowid)});
        !st)
        return failed("(" + st.error().text() + ")");
    if (auto st = tx.commit(); !st)
        return failed("(" + st.error().text() + ")");
    return {};
}

} // namespace wavelo::meet
