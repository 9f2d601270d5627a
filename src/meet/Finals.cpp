/*
 * Moves the qualifiers of an event's age group from the heats or the semi-finals into next-round
 * rows of `meldung`, and supports two editors that change those rows by hand. The qualify and
 * rebuild functions read the source round in rank order, place each qualifier on a round, heat and
 * lane from the lane settings, and insert a copied row. Rebuild first deletes the next-round rows
 * and refuses when any of them already holds a result. FinalWithdrawals and SwimOffs each load one
 * age group into lists, change only those lists in their edit calls, and write them back in save.
 * Every write path runs inside inTransaction, which first requires an open meet with a database.
 */
#include "meet/Finals.h"

#include "core/values/SwimCodes.h"
#include "meet/QueryRows.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"
#include "store/maindata/LaneOrder.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;

namespace {

constexpr int kSemi = core::stage::Semi, kFinalAfterSemi = core::stage::Final, kSwimOff = core::stage::SwimOffPrelim,
              kSemiSwimOff = core::stage::SwimOffSemi, kHeats = core::stage::Prelim;

// One kategorie row joined to its event. The code treats Finals 4 as the semi-finals scheme and
// FinalsEff as the number of groups the heats feed; ByRgCount sets the per-heat cap in
// qualifySemisInTx.
struct AgeGroup {
    int rnId = 0;
    int finals = 0, finalsEff = 0, byRgCount = 0;
};

// Looks the age group up by event number and age-group code and uses the first matching row; no
// match is an error naming both.
Outcome<AgeGroup> ageGroup(const store::Database& db, int event, int kat) {
    const auto r = rows(db,
                        "SELECT k.\"RN-ID\", k.Finals, k.FinalsEff, k.ByRgCount FROM kategorie k JOIN rennen r "
                        "ON r.\"RN-ID\" = k.\"RN-ID\" WHERE r.Nummer = ?1 AND k.Code = ?2",
                        {p(event), p(kat)});
    if (r.empty())
        return Error{"event " + std::to_string(event) + " has no age group " + std::to_string(kat), "finals", ""};
    return AgeGroup{intOf(r[0][0]), intOf(r[0][1]), intOf(r[0][2]), intOf(r[0][3])};
}

// Every database path in this file starts here: with a negative open meet number or no meet
// database, the call is refused before anything is read.
Status checkMeet(store::MeetStore& store) {
    if (store.openMeetNumber() < 0 || !store.meet().dbMeeting())
        return Error{"no meet is open", "finals", ""};
    return {};
}

// The age group the withdrawals and swim-off dialogs edit; an unknown event is refused with M62.
Outcome<AgeGroup> editedAgeGroup(store::MeetStore& store, int event, int katCode) {
    if (auto st = checkMeet(store); !st)
        return st.error();
    const store::Database& db = *store.meet().dbMeeting();
    // The event is checked on its own first, so a missing event gets the M62 code rather than the
    // age-group error from ageGroup.
    if (rows(db, "SELECT 1 FROM rennen WHERE Nummer = ?1", {p(event)}).empty())
        return Error{"event " + std::to_string(event) + " does not exist", "finals", "M62"};
    return ageGroup(db, event, katCode);
}

// The next-round row: a copy of the source row with the new round, heat and lane, the qualifying
// time as entry time and an empty result.
Status createRow(store::Database& db, std::int64_t swId, int event, int sourceRound, int kat, int round, int heat,
                 int lane, int rankOverride = 0) {
    // INSERT OR REPLACE replaces a conflicting row instead of failing the insert. RiZeit takes the
    // source Zeit (0 when NULL); Zeit, SortCode and both fees start at 0; IstZielRicht and
    // DispRang are carried over. Rang is rankOverride when it is above 0, else the source Rang.
    // Without a source row the SELECT yields nothing and no row is written.
    return db.exec(
        "INSERT OR REPLACE INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, IstVM, RiZeit, Bahn, Zeit, "
        "SortCode, IstZielRicht, Rang, DispRang, Reuegeld, MReuegeld) "
        "SELECT \"SW-ID\", Nummer, ?5, KatCode, ?6, 0, COALESCE(Zeit, 0), ?7, 0, 0, IstZielRicht, "
        "CASE WHEN ?8 > 0 THEN ?8 ELSE Rang END, DispRang, 0, 0 FROM meldung "
        "WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType = ?3 AND KatCode = ?4",
        {p(swId), p(event), p(sourceRound), p(kat), p(round), p(heat), p(lane), p(rankOverride)});
}

// Where qualifier q (from 0) of the heats goes.
struct Placement {
    int round, heat, lane;
};
// When the heats feed the semis, qualifiers alternate between heat 2 and heat 1 (q 0 to heat 2, q
// 1 to heat 1, q 2 to heat 2), and each pair shares a seed, so q 4 and q 5 both get seed 3.
Placement placeFromHeats(int finals, int finalsEff, const store::LaneSettings& lanes, int q) {
    const int n = store::laneCount(lanes);
    if (finals == 4 && finalsEff == 2)
        return {kSemi, 2 - q % 2, store::laneOfSeed(lanes, q / 2 + 1)};
    // Scheme 4 without two groups sends the heats straight to the single final, with qualifier q
    // on seed q + 1.
    if (finals == 4)
        return {kFinalAfterSemi, 1, store::laneOfSeed(lanes, q + 1)};
    // Otherwise each full set of lanes fills the next round number in tens. With 8 lanes, q 0 to 7
    // go to round 10 and q 8 to 15 go to round 20, on seeds 1 to 8 again.
    return {10 * (q / n + 1), 1, store::laneOfSeed(lanes, q % n + 1)};
}

// Unlike createRow, this writes the row from the computed NextRoundRow alone and reads no source
// row.
Status insertRow(store::Database& db, int event, int kat, const NextRoundRow& r) {
    return db.exec("INSERT OR REPLACE INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, IstVM, RiZeit, Bahn, "
                   "Zeit, SortCode, IstZielRicht, Rang, DispRang, Reuegeld, MReuegeld) VALUES (?1, ?2, ?3, ?4, ?5, 0, "
                   "?6, ?7, 0, 0, ?8, ?9, ?10, 0, 0)",
                   {p(r.swId), p(event), p(r.round), p(kat), p(r.heat), p(r.riZeit), p(r.lane), p(r.judged), p(r.rang),
                    p(r.dispRang)});
}

// Runs inside the caller's transaction and never commits; a failed insert returns its status, and
// inTransaction then skips the commit.
Status qualifyHeatsInTx(store::MeetStore& store, int event, int kat) {
    store::Database& db = *store.meet().dbMeeting();
    auto g = ageGroup(db, event, kat);
    if (!g)
        return g.error();
    // The lane settings are read once: every qualifier's lane comes from them.
    const store::LaneSettings lanes = store.mainData().lanes();
    const int n = store::laneCount(lanes);
    // With no groups or no lanes there are no qualifiers, so this returns success without writing
    // anything.
    if (g->finalsEff <= 0 || n < 1)
        return {};
    // Only the places the finals can take are read.
    const auto heat = rows(db,
                           "SELECT \"SW-ID\", SortCode, Zeit, Rang, IstZielRicht, DispRang FROM meldung WHERE Nummer = "
                           "?1 AND KatCode = ?2 AND RecType = " +
                               detail::sqlStage(core::stage::Prelim) +
                               " ORDER BY CASE WHEN Rang > 0 THEN 0 ELSE 1 END, Rang, \"SW-ID\" LIMIT ?3",
                           {p(event), p(kat), p(g->finalsEff * n)});
    std::vector<HeatsRow> in;
    in.reserve(heat.size());
    for (const auto& r : heat)
        in.push_back({r[0].toInt(), intOf(r[1]), intOf(r[2]), intOf(r[3]), intOf(r[4]) != 0, intOf(r[5])});
    // Read once for the run. When the meeting setting is on, each qualifier's heats row gets its
    // Reuegeld set from its own MReuegeld after the next-round row is in.
    const bool fee = finalistsPayNoFee(store);
    for (const NextRoundRow& row : qualifiersFromHeats(g->finals, g->finalsEff, lanes, std::move(in))) {
        if (auto st = insertRow(db, event, kat, row); !st)
            return st;
        if (fee)
            if (auto st = db.exec("UPDATE meldung SET Reuegeld = MReuegeld WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND "
                                  "RecType = " +
                                      detail::sqlStage(core::stage::Prelim) + " AND KatCode = ?3",
                                  {p(row.swId), p(event), p(kat)});
                !st)
                return st;
    }
    return {};
}

// Fills the final from the two semi heats by overall semi rank, with each heat capped. c[h] starts
// at ByRgCount, and a heat may send swimmers while c[h] is below the lane count, so with 8 lanes
// and ByRgCount 4 each heat sends at most 4. Swimmers stopped by their heat's cap get new semi
// ranks counting up from n + 1.
Status qualifySemisInTx(store::MeetStore& store, int event, int kat) {
    store::Database& db = *store.meet().dbMeeting();
    auto g = ageGroup(db, event, kat);
    if (!g)
        return g.error();
    const int n = store.mainData().laneCount();
    if (g->finals != 4 || n < 1)
        return {};
    int c0 = n + 1;
    int c[3] = {0, g->byRgCount, g->byRgCount};
    const auto semi = rows(
        db,
        "SELECT \"SW-ID\", SortCode, Zeit, Rang, Lauf FROM meldung WHERE Nummer = ?1 AND KatCode = ?2 "
        "AND RecType = " +
            detail::sqlStage(core::stage::Semi) + " ORDER BY CASE WHEN Rang > 0 THEN 0 ELSE 1 END, Rang, \"SW-ID\"",
        {p(event), p(kat)});
    int q = 0;
    bool anyOut = false;
    int lastOutRank = 0, lastNewRank = 0;
    std::vector<std::pair<std::int64_t, int>> newRanks;
    for (const auto& r : semi) {
        // The first row without a valid result (SortCode set, or Zeit of 10 or less) ends the run,
        // and so does a full final. Rows after that point are neither moved nor re-ranked, and
        // rows in heats other than 1 and 2 are passed over.
        if (q >= n || intOf(r[1]) != 0 || intOf(r[2]) <= 10)
            break;
        const int h = intOf(r[4]);
        if (h != 1 && h != 2)
            continue;
        const int rank = intOf(r[3]);
        // A heat still under its cap sends the swimmer to the final on the seed of its place
        // there, q + 1.
        if (c[h] < n) {
            ++c[h];
            // A semi rank above the lane count cannot stand in the final, so the row takes its
            // final position q + 1 as Rang.
            const int override = rank > n ? q + 1 : 0;
            if (auto st = createRow(db, r[0].toInt(), event, kSemi, kat, kFinalAfterSemi, 1,
                                    store.mainData().laneOfSeed(q + 1), override);
                !st)
                return st;
            ++q;
        } else {
            // Shared ranks stay shared while c0 keeps counting. With 8 lanes, three stopped
            // swimmers ranked 5, 5 and 6 get 9, 9 and 11.
            const int newRank = anyOut && rank == lastOutRank ? lastNewRank : c0;
            ++c0;
            anyOut = true;
            lastOutRank = rank;
            lastNewRank = newRank;
            newRanks.emplace_back(r[0].toInt(), newRank);
        }
    }
    // The new semi ranks are written only after the loop, so the loop works throughout on the
    // ranks as read.
    for (const auto& [sw, rank] : newRanks)
        if (auto st = db.exec("UPDATE meldung SET Rang = ?1 WHERE \"SW-ID\" = ?2 AND Nummer = ?3 AND RecType = " +
                                  detail::sqlStage(core::stage::Semi) +
                                  " AND "
                                  "KatCode = ?4",
                              {p(rank), p(sw), p(event), p(kat)});
            !st)
            return st;
    return {};
}

// Wraps `work` in one Transaction on the meet database. A failing meet check, a failing begin or a
// failing step returns its status before the commit; otherwise the commit's own status is the
// result.
template <typename F> Status inTransaction(store::MeetStore& store, F&& work) {
    if (auto st = checkMeet(store); !st)
        return st;
    store::Database& db = *store.meet().dbMeeting();
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status();
    if (auto st = work(db); !st)
        return st;
    return tx.commit();
}

// The swimmer facts shown on a line.
void fillPerson(const store::Database& db, FinalsLine& l) {
    const auto r =
        rows(db, "SELECT Name, Vorname, KlubAbk, Birthdate, Jahrgang FROM schwimmer WHERE \"SW-ID\" = ?1", {p(l.swId)});
    if (r.empty())
        return;
    const std::string first = r[0][1].toText();
    // A swimmer without a first name is shown by surname alone, with no trailing comma.
    l.name = r[0][0].toText() + (first.empty() ? "" : ", " + first);
    l.club = r[0][2].toText();
    const std::string birth = r[0][3].toText();
    // The year comes from the first four characters of Birthdate when it has at least four, else
    // from Jahrgang. std::atoi gives 0 for a Birthdate that does not start with digits.
    l.year = birth.size() >= 4 ? std::atoi(birth.substr(0, 4).c_str()) : intOf(r[0][4]);
}

// Orders by Rang, then by SW-ID so equal ranks keep a fixed order; a Rang of 0 sorts before every
// positive rank. The withdrawn, reserve and heat lists are kept in this order so upper_bound can
// insert into them.
bool byRank(const FinalsLine& a, const FinalsLine& b) { return a.rank != b.rank ? a.rank < b.rank : a.swId < b.swId; }

} // namespace

// Works without the database: takes the heats rows by value, sorts them and returns the next-round
// rows, at most finalsEff times the lane count of them.
std::vector<NextRoundRow> qualifiersFromHeats(int finals, int finalsEff, const store::LaneSettings& lanes,
                                              std::vector<HeatsRow> rows) {
    std::vector<NextRoundRow> out;
    const int n = store::laneCount(lanes);
    if (finalsEff <= 0 || n < 1)
        return out;
    // Unranked rows (Rang 0) come after the ranked ones; a row without a result never qualifies.
    std::sort(rows.begin(), rows.end(), [](const HeatsRow& a, const HeatsRow& b) {
        return std::make_tuple(a.rang <= 0, a.rang, a.swId) < std::make_tuple(b.rang <= 0, b.rang, b.swId);
    });
    const int limit = finalsEff * n;
    for (int q = 0; q < static_cast<int>(rows.size()) && q < limit; ++q) {
        const HeatsRow& r = rows[static_cast<size_t>(q)];
        // Rows with results come first after the sort, so the first row with a SortCode or a Zeit
        // of 10 or less ends the list; no row after it qualifies.
        if (r.sortCode != 0 || r.zeit <= 10)
            break;
        const Placement pl = placeFromHeats(finals, finalsEff, lanes, q);
        // In the final after semi-finals a qualifier ranked beyond the lanes takes its position.
        const int rank = pl.round == kFinalAfterSemi && r.rang > n ? q + 1 : r.rang;
        out.push_back({r.swId, pl.round, pl.heat, pl.lane, r.zeit, rank, r.judged, r.dispRang});
    }
    return out;
}

// False when the meet has no ini; otherwise any non-zero noFinalReuegeld in section SSCHV turns it
// on.
bool finalistsPayNoFee(store::MeetStore& store) {
    return store.meetingIni() && store.meetingIni()->readInteger("SSCHV", "noFinalReuegeld", 0) != 0;
}

Status qualifyFromHeats(store::MeetStore& store, int event, int katCode) {
    return inTransaction(store, [&](store::Database&) { return qualifyHeatsInTx(store, event, katCode); });
}

Status qualifyFromSemis(store::MeetStore& store, int event, int katCode) {
    return inTransaction(store, [&](store::Database&) { return qualifySemisInTx(store, event, katCode); });
}

namespace {

Status rebuildInTx(store::MeetStore& store, store::Database& db, int event, int katCode, bool fromSemis) {
    // From the semis only the final is rebuilt. From the heats, every round the heats can feed
    // (the final, the A, B and C finals and the semi-finals) is cleared and built again.
    const std::string rounds =
        fromSemis ? "RecType = " + detail::sqlStage(core::stage::Final)
                  : "RecType IN (" +
                        detail::sqlStages({core::stage::Final, core::stage::FinalA, core::stage::FinalB,
                                           core::stage::FinalC, core::stage::Semi}) +
                        ")";
    const auto done = rows(db,
                           "SELECT COUNT(*) FROM meldung WHERE Nummer = ?1 AND KatCode = ?2 AND " + rounds +
                               " AND (Zeit > 10 OR SortCode <> 0)",
                           {p(event), p(katCode)});
    // A row counts as a result when its Zeit is above 10 or its SortCode is set. Any such row
    // stops the rebuild before anything is deleted.
    if (!done.empty() && intOf(done[0][0]) > 0)
        return Error{"results of a later round exist; they are kept", "event " + std::to_string(event), "RESULTS"};
    if (auto st =
            db.exec("DELETE FROM meldung WHERE Nummer = ?1 AND KatCode = ?2 AND " + rounds, {p(event), p(katCode)});
        !st)
        return st;
    return fromSemis ? qualifySemisInTx(store, event, katCode) : qualifyHeatsInTx(store, event, katCode);
}

} // namespace

Status rebuildNextRound(store::MeetStore& store, int event, int katCode, bool fromSemis) {
    return inTransaction(store, [&](store::Database& db) { return rebuildInTx(store, db, event, katCode, fromSemis); });
}

// All groups share one transaction. The first group that fails, including one that already has
// results, stops the rest, and the commit is not reached.
Status rebuildNextRounds(store::MeetStore& store, const std::vector<NextRoundGroup>& groups) {
    return inTransaction(store, [&](store::Database& db) -> Status {
        for (const NextRoundGroup& g : groups)
            if (auto st = rebuildInTx(store, db, g.event, g.katCode, g.fromSemis); !st)
                return st;
        return {};
    });
}

// ---- withdrawals ---------------------------------------------------------------------------

FinalWithdrawals::FinalWithdrawals(store::MeetStore& store) : m_store(store) {}

// Rebuilds the three lists from the stored rows, replacing whatever the editor held, and sets
// m_changed back to false. Finalists are swimmers with a next-round row; withdrawn swimmers have a
// DispRang in the source round; reserves are source rows without a SortCode.
Status FinalWithdrawals::load(int event, int katCode, bool afterSemis) {
    auto g = editedAgeGroup(m_store, event, katCode);
    if (!g)
        return g.error();
    const store::Database& db = *m_store.meet().dbMeeting();
    m_event = event;
    m_kat = katCode;
    m_rnId = g->rnId;
    m_finalsScheme = g->finals;
    m_finalsEff = g->finalsEff;
    // Editing after the semis applies only to scheme 4 with two groups; any other request falls
    // back to editing after the heats.
    m_afterSemis = afterSemis && g->finals == 4 && g->finalsEff == 2;
    m_source = m_afterSemis ? kSemi : kHeats;
    m_lanes = std::max(1, m_store.mainData().laneCount());
    m_places = m_lanes;
    m_finals = std::max(1, g->finalsEff);
    // Scheme 4 is edited as one final. When the heats feed the two semi heats, the field is both
    // heats together, so 8 lanes give 16 places.
    if (g->finals == 4) {
        m_finals = 1;
        if (!m_afterSemis && g->finalsEff == 2)
            m_places = 2 * m_lanes;
    }
    m_finalists.clear();
    m_withdrawn.clear();
    m_reserves.clear();
    m_changed = false;

    // Swim-off times of the swim-off round that matches the source round are kept per swimmer and
    // shown on each line.
    std::map<std::int64_t, int> swimOff;
    for (const auto& r :
         rows(db, "SELECT \"SW-ID\", Zeit FROM meldung WHERE Nummer = ?1 AND KatCode = ?2 AND RecType = ?3",
              {p(event), p(katCode), p(m_afterSemis ? kSemiSwimOff : kSwimOff)}))
        swimOff[r[0].toInt()] = intOf(r[1]);
    // Rows come in stage order, so each swimmer's row with the lowest stage number is met first,
    // and that swimmer's later rows are skipped. Rows below the source stage are treated as
    // next-round rows.
    std::set<std::int64_t> seen;
    int k = 0;
    for (const auto& r :
         rows(db,
              "SELECT \"SW-ID\", RecType, Rang, Zeit, SortCode, DispRang FROM meldung WHERE Nummer = ?1 "
              "AND KatCode = ?2 AND RecType NOT IN (" +
                  detail::sqlStages({core::stage::SwimOffPrelim, core::stage::SwimOffSemi}) +
                  ") "
                  "ORDER BY RecType, Rang, \"SW-ID\"",
              {p(event), p(katCode)})) {
        const std::int64_t sw = r[0].toInt();
        if (!seen.insert(sw).second)
            continue;
        const int round = intOf(r[1]);
        FinalsLine line;
        line.swId = sw;
        // A finalist line shows the source round's rank, time and marks, read from that round's
        // own row; when that row is missing, they keep their defaults.
        if (round < m_source) {
            const auto src =
                rows(db,
                     "SELECT Rang, Zeit, SortCode, DispRang FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 "
                     "AND KatCode = ?3 AND RecType = ?4",
                     {p(sw), p(event), p(katCode), p(m_source)});
            if (!src.empty()) {
                line.rank = intOf(src[0][0]);
                line.time = intOf(src[0][1]);
                line.sortCode = intOf(src[0][2]);
                line.dispRang = intOf(src[0][3]);
            }
            // Finals are dealt out in reading order, m_places per final, with any surplus in the
            // last one. With 8 places and 2 finals, the 17th finalist goes to final 2.
            line.final = std::min(m_finals, k / m_places + 1);
            ++k;
        } else if (round == m_source) {
            line.rank = intOf(r[2]);
            line.time = intOf(r[3]);
            line.sortCode = intOf(r[4]);
            line.dispRang = intOf(r[5]);
        } else {
            continue;
        }
        auto so = swimOff.find(sw);
        line.swimOffTime = so == swimOff.end() ? 0 : so->second;
        fillPerson(db, line);
        // A source row with DispRang above 0 is a withdrawal, matching what save writes. A source
        // row with a SortCode is listed nowhere.
        if (round < m_source)
            m_finalists.push_back(line);
        else if (line.dispRang > 0)
            m_withdrawn.push_back(line);
        else if (line.sortCode == 0)
            m_reserves.push_back(line);
    }
    sortFinalists();
    std::stable_sort(m_withdrawn.begin(), m_withdrawn.end(), byRank);
    std::stable_sort(m_reserves.begin(), m_reserves.end(), byRank);
    return {};
}

void FinalWithdrawals::sortFinalists() {
    std::stable_sort(m_finalists.begin(), m_finalists.end(), [](const FinalsLine& a, const FinalsLine& b) {
        return a.final != b.final ? a.final < b.final : byRank(a, b);
    });
}

int FinalWithdrawals::count(int final) const {
    return static_cast<int>(std::count_if(m_finalists.begin(), m_finalists.end(),
                                          [final](const FinalsLine& l) { return l.final == final; }));
}

// Takes finalist i off, files it among the withdrawn by rank, and brings the best reserve into the
// last final. It then closes gaps from the top: each final below its places pulls up the best
// swimmer of the next one. With 2 finals of 8, withdrawing from final 1 leaves 7 and 9, and the
// best of final 2 moves up to give 8 and 8. An index out of range changes nothing and returns
// false.
bool FinalWithdrawals::withdraw(size_t i) {
    if (i >= m_finalists.size())
        return false;
    FinalsLine out = m_finalists[i];
    m_finalists.erase(m_finalists.begin() + static_cast<std::ptrdiff_t>(i));
    out.final = 0;
    m_withdrawn.insert(std::upper_bound(m_withdrawn.begin(), m_withdrawn.end(), out, byRank), out);
    if (!m_reserves.empty()) {
        FinalsLine in = m_reserves.front();
        m_reserves.erase(m_reserves.begin());
        in.final = m_finals;
        m_finalists.push_back(in);
    }
    // The finals are re-sorted on every pass so that find_if meets the best-ranked swimmer of
    // final f + 1.
    for (int f = 1; f < m_finals; ++f) {
        while (count(f) < m_places) {
            sortFinalists();
            auto best = std::find_if(m_finalists.begin(), m_finalists.end(),
                                     [f](const FinalsLine& l) { return l.final == f + 1; });
            if (best == m_finalists.end())
                break;
            best->final = f;
        }
    }
    sortFinalists();
    m_changed = true;
    return true;
}

// Brings a line back into the finals. A full field first loses its last finalist to the withdrawn
// list. The line then goes into the final it ranks into, and any overflow is passed down final by
// final. Finally, withdrawn swimmers ranked behind the last finalist become reserves with DispRang
// cleared, which catches the swimmer just bumped. For example, with one full final of 8 and rank 3
// withdrawn, reinstating rank 3 pushes the rank 9 finalist out and on to the reserves.
bool FinalWithdrawals::reinstate(FinalsLine line) {
    const int capacity = m_places * m_finals;
    if (static_cast<int>(m_finalists.size()) >= capacity && !m_finalists.empty()) {
        FinalsLine last = m_finalists.back();
        m_finalists.pop_back();
        last.final = 0;
        m_withdrawn.insert(std::upper_bound(m_withdrawn.begin(), m_withdrawn.end(), last, byRank), last);
    }
    // The final of the first finalist who ranks after the swimmer; else the first with room.
    int target = 0;
    for (const auto& f : m_finalists)
        if (byRank(line, f)) {
            target = f.final;
            break;
        }
    if (target == 0) {
        target = m_finals;
        for (int f = 1; f <= m_finals; ++f)
            if (count(f) < m_places) {
                target = f;
                break;
            }
    }
    line.final = target;
    m_finalists.push_back(line);
    sortFinalists();
    // An over-full final hands its last swimmer down to the next one.
    for (int f = target; f < m_finals; ++f) {
        if (count(f) <= m_places)
            break;
        auto last =
            std::find_if(m_finalists.rbegin(), m_finalists.rend(), [f](const FinalsLine& l) { return l.final == f; });
        last->final = f + 1;
        sortFinalists();
    }
    // Runs only while the field is full, and moves the worst withdrawn line while it ranks after
    // the last finalist, so only swimmers ranked within the field stay withdrawn.
    while (static_cast<int>(m_finalists.size()) >= capacity && !m_withdrawn.empty() && !m_finalists.empty() &&
           byRank(m_finalists.back(), m_withdrawn.back())) {
        FinalsLine back = m_withdrawn.back();
        m_withdrawn.pop_back();
        back.dispRang = 0;
        m_reserves.insert(std::upper_bound(m_reserves.begin(), m_reserves.end(), back, byRank), back);
    }
    m_changed = true;
    return true;
}

// Both reinstate calls return false for an index out of range; otherwise the line leaves its list
// before reinstate places it.
bool FinalWithdrawals::reinstateWithdrawn(size_t index) {
    if (index >= m_withdrawn.size())
        return false;
    FinalsLine l = m_withdrawn[index];
    m_withdrawn.erase(m_withdrawn.begin() + static_cast<std::ptrdiff_t>(index));
    return reinstate(l);
}

bool FinalWithdrawals::reinstateReserve(size_t index) {
    if (index >= m_reserves.size())
        return false;
    FinalsLine l = m_reserves[index];
    m_reserves.erase(m_reserves.begin() + static_cast<std::ptrdiff_t>(index));
    return reinstate(l);
}

// Swaps the swimmer with the best swimmer of the next final, so both finals keep their counts; if
// the next final is empty, the swimmer simply moves down. The last final cannot move on. Indices
// shift with the sort at the end.
bool FinalWithdrawals::moveToNextFinal(size_t i) {
    if (i >= m_finalists.size() || m_finalists[i].final >= m_finals)
        return false;
    const int f = m_finalists[i].final;
    auto best =
        std::find_if(m_finalists.begin(), m_finalists.end(), [f](const FinalsLine& l) { return l.final == f + 1; });
    m_finalists[i].final = f + 1;
    if (best != m_finalists.end())
        best->final = f;
    sortFinalists();
    m_changed = true;
    return true;
}

// The mirror of moveToNextFinal: trades with the worst-ranked swimmer of the previous final, and
// final 1 cannot move up.
bool FinalWithdrawals::moveToPreviousFinal(size_t i) {
    if (i >= m_finalists.size() || m_finalists[i].final <= 1)
        return false;
    const int f = m_finalists[i].final;
    auto last =
        std::find_if(m_finalists.rbegin(), m_finalists.rend(), [f](const FinalsLine& l) { return l.final == f - 1; });
    m_finalists[i].final = f - 1;
    if (last != m_finalists.rend())
        last->final = f;
    sortFinalists();
    m_changed = true;
    return true;
}

// Refused after the semis or with no finalists. Every withdrawal is taken back, then the finalists
// are dealt into finals by rank alone, m_places per final, which undoes any moves between finals.
bool FinalWithdrawals::reset() {
    if (m_finalists.empty() || m_afterSemis)
        return false;
    // Each reinstate takes the first withdrawn line off the list, so this loop ends; any lines it
    // moves to the reserves stay there.
    while (!m_withdrawn.empty())
        reinstateWithdrawn(0);
    std::stable_sort(m_finalists.begin(), m_finalists.end(), byRank);
    for (size_t k = 0; k < m_finalists.size(); ++k)
        m_finalists[k].final = std::min(m_finals, static_cast<int>(k) / m_places + 1);
    m_changed = true;
    return true;
}

// After the semis, and in scheme 4, every finalist goes to the final after the semis; otherwise
// the round is the A-final stage times the final number. When the heats feed the semis, save
// replaces this placement.
int FinalWithdrawals::nextRoundOf(int final) const {
    if (m_afterSemis || m_finalsScheme == 4)
        return kFinalAfterSemi;
    return core::stage::FinalA * final; // the A, B and C finals, one apart
}

// Rewrites the next-round rows from the lists in one transaction. It marks the event's finals as
// changed, deletes every row below the source stage except the swim-offs, and creates one row per
// finalist copied from that finalist's source row. DispRang in the source round then records the
// lists: 0 for finalists and reserves, and places after the finalists for the withdrawn.
Status FinalWithdrawals::save() {
    return inTransaction(m_store, [&](store::Database& db) -> Status {
        if (auto st = db.exec("UPDATE rennen SET FinalsChanged = 1 WHERE Nummer = ?1", {p(m_event)}); !st)
            return st;
        if (auto st = db.exec("DELETE FROM meldung WHERE Nummer = ?1 AND KatCode = ?2 AND RecType < ?3 AND "
                              "RecType NOT IN (" +
                                  detail::sqlStages({core::stage::SwimOffPrelim, core::stage::SwimOffSemi}) + ")",
                              {p(m_event), p(m_kat), p(m_source)});
            !st)
            return st;
        const bool semis = !m_afterSemis && m_finalsScheme == 4 && m_finalsEff == 2;
        std::map<int, int> inFinal;
        for (size_t q = 0; q < m_finalists.size(); ++q) {
            const FinalsLine& l = m_finalists[q];
            if (auto st =
                    db.exec("UPDATE meldung SET DispRang = 0 WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND KatCode = ?3 "
                            "AND RecType = ?4",
                            {p(l.swId), p(m_event), p(m_kat), p(m_source)});
                !st)
                return st;
            // Finalists are sorted by final and then rank, so pos follows rank order within each
            // final and the seeds 1, 2 and on follow it.
            const int pos = inFinal[l.final]++;
            Placement pl{nextRoundOf(l.final), 1, m_store.mainData().laneOfSeed(pos + 1)};
            // When the heats feed the semis, the list is one field dealt alternately into heats 2
            // and 1, as placeFromHeats does.
            if (semis)
                pl = {kSemi, 2 - static_cast<int>(q % 2), m_store.mainData().laneOfSeed(static_cast<int>(q / 2) + 1)};
            // Same rule as in qualifiersFromHeats: in the final after the semis, a rank beyond the
            // lanes becomes the position q + 1.
            const int override = pl.round == kFinalAfterSemi && l.rank > m_lanes ? static_cast<int>(q) + 1 : 0;
            if (auto st = createRow(db, l.swId, m_event, m_source, m_kat, pl.round, pl.heat, pl.lane, override); !st)
                return st;
        }
        const int finalists = static_cast<int>(m_finalists.size());
        // Withdrawn swimmers are numbered on after the finalists: with 8 finalists, two withdrawn
        // swimmers get DispRang 9 and 10, which load reads back as withdrawals.
        for (size_t i = 0; i < m_withdrawn.size(); ++i)
            if (auto st =
                    db.exec("UPDATE meldung SET DispRang = ?1 WHERE \"SW-ID\" = ?2 AND Nummer = ?3 AND KatCode = ?4 "
                            "AND RecType = ?5",
                            {p(static_cast<int>(i) + finalists + 1), p(m_withdrawn[i].swId), p(m_event), p(m_kat),
                             p(m_source)});
                !st)
                return st;
        for (const auto& r : m_reserves)
            if (auto st =
                    db.exec("UPDATE meldung SET DispRang = 0 WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND KatCode = ?3 "
                            "AND RecType = ?4",
                            {p(r.swId), p(m_event), p(m_kat), p(m_source)});
                !st)
                return st;
        m_changed = false;
        return Status{};
    });
}

// ---- swim-offs -----------------------------------------------------------------------------

SwimOffs::SwimOffs(store::MeetStore& store) : m_store(store) {}

// Loads one age group's swim-off heats. Candidates are the swimmers with a row in the source round
// or a lower stage, excluding the swim-offs, whose first row read has no SortCode; each is shown
// with the source round's rank and time when that row exists. Swimmers who already have a stored
// swim-off row are moved from the remaining list into their heat.
Status SwimOffs::load(int event, int katCode, bool afterSemis) {
    auto g = editedAgeGroup(m_store, event, katCode);
    if (!g)
        return g.error();
    const store::Database& db = *m_store.meet().dbMeeting();
    m_event = event;
    m_kat = katCode;
    m_rnId = g->rnId;
    m_round = afterSemis ? kSemiSwimOff : kSwimOff;
    const int source = afterSemis ? kSemi : kHeats;
    m_lanes = std::max(1, m_store.mainData().laneCount());
    m_remaining.clear();
    m_heats.clear();
    m_changed = false;
    std::set<std::int64_t> seen;
    for (const auto& r :
         rows(db,
              // A finalist is met at the final's row first; the line shows the
              // source round's rank and time, which is what a swim-off settles.
              "SELECT m.\"SW-ID\", IFNULL((SELECT s.Rang FROM meldung s WHERE s.\"SW-ID\" = m.\"SW-ID\" AND "
              "s.Nummer = m.Nummer AND s.KatCode = m.KatCode AND s.RecType = ?3 LIMIT 1), m.Rang), "
              "IFNULL((SELECT s.Zeit FROM meldung s WHERE s.\"SW-ID\" = m.\"SW-ID\" AND s.Nummer = m.Nummer "
              "AND s.KatCode = m.KatCode AND s.RecType = ?3 LIMIT 1), m.Zeit), m.SortCode FROM meldung m "
              "WHERE m.Nummer = ?1 AND m.KatCode = ?2 AND m.RecType <= ?3 AND m.RecType NOT IN (" +
                  detail::sqlStages({core::stage::SwimOffPrelim, core::stage::SwimOffSemi}) +
                  ") "
                  "ORDER BY m.RecType, m.Rang, m.\"SW-ID\"",
              {p(event), p(katCode), p(source)})) {
        if (!seen.insert(r[0].toInt()).second || intOf(r[3]) != 0)
            continue;
        FinalsLine l;
        l.swId = r[0].toInt();
        l.rank = intOf(r[1]);
        l.time = intOf(r[2]);
        fillPerson(db, l);
        m_remaining.push_back(l);
    }
    std::stable_sort(m_remaining.begin(), m_remaining.end(), byRank);
    // Stored swim-off rows come in heat and lane order. A row whose swimmer is not a candidate is
    // left out of the heats, and save later deletes it.
    for (const auto& r :
         rows(db,
              "SELECT \"SW-ID\", Lauf, Zeit FROM meldung WHERE Nummer = ?1 AND KatCode = ?2 AND RecType = ?3 "
              "ORDER BY Lauf, Bahn",
              {p(event), p(katCode), p(m_round)})) {
        auto it = std::find_if(m_remaining.begin(), m_remaining.end(),
                               [&](const FinalsLine& l) { return l.swId == r[0].toInt(); });
        if (it == m_remaining.end())
            continue;
        // A stored heat number of 0 or less is read as heat 1, and m_heats grows to the highest
        // heat number met.
        const int heat = std::max(1, intOf(r[1]));
        if (static_cast<int>(m_heats.size()) < heat)
            m_heats.resize(static_cast<size_t>(heat));
        FinalsLine l = *it;
        l.swimOffTime = intOf(r[2]);
        m_heats[static_cast<size_t>(heat - 1)].push_back(l);
        m_remaining.erase(it);
    }
    // Heat numbers without swimmers close up.
    m_heats.erase(std::remove_if(m_heats.begin(), m_heats.end(), [](const auto& h) { return h.empty(); }),
                  m_heats.end());
    for (auto& h : m_heats)
        std::stable_sort(h.begin(), h.end(), byRank);
    return {};
}

// Places a remaining swimmer into a heat at its rank position. Refused for a bad index or heat, or
// when the heat already holds as many swimmers as there are lanes.
bool SwimOffs::addSwimmer(size_t index, size_t heat) {
    if (index >= m_remaining.size() || heat >= m_heats.size() || static_cast<int>(m_heats[heat].size()) >= m_lanes)
        return false;
    auto& h = m_heats[heat];
    const FinalsLine l = m_remaining[index];
    h.insert(std::upper_bound(h.begin(), h.end(), l, byRank), l);
    m_remaining.erase(m_remaining.begin() + static_cast<std::ptrdiff_t>(index));
    m_changed = true;
    return true;
}

// Sends the swimmer back among the remaining swimmers in rank order.
bool SwimOffs::removeSwimmer(size_t heat, size_t index) {
    if (heat >= m_heats.size() || index >= m_heats[heat].size())
        return false;
    const FinalsLine l = m_heats[heat][index];
    m_heats[heat].erase(m_heats[heat].begin() + static_cast<std::ptrdiff_t>(index));
    m_remaining.insert(std::upper_bound(m_remaining.begin(), m_remaining.end(), l, byRank), l);
    m_changed = true;
    return true;
}

// The new heat is empty and last; its index is returned for use with addSwimmer.
size_t SwimOffs::newHeat() {
    m_heats.emplace_back();
    m_changed = true;
    return m_heats.size() - 1;
}

// The heat's swimmers go back to the remaining list first. Later heats move up one index and are
// saved under the lower heat number.
bool SwimOffs::deleteHeat(size_t heat) {
    if (heat >= m_heats.size())
        return false;
    while (!m_heats[heat].empty())
        removeSwimmer(heat, 0);
    m_heats.erase(m_heats.begin() + static_cast<std::ptrdiff_t>(heat));
    m_changed = true;
    return true;
}

// Writes the heats as listed. Heat numbers are list positions from 1, and a swimmer's lane is the
// seed of its position in the heat, so the best-ranked swimmer gets seed 1's lane. Existing rows
// get only Lauf and Bahn changed, so a recorded swim-off time is kept; new rows start with every
// result field at 0.
Status SwimOffs::save() {
    return inTransaction(m_store, [&](store::Database& db) -> Status {
        std::set<std::int64_t> listed;
        for (size_t h = 0; h < m_heats.size(); ++h)
            for (size_t k = 0; k < m_heats[h].size(); ++k) {
                const std::int64_t sw = m_heats[h][k].swId;
                listed.insert(sw);
                const int lane = m_store.mainData().laneOfSeed(static_cast<int>(k) + 1);
                const std::vector<store::Param> key{p(sw), p(m_event), p(m_round), p(m_kat)};
                const bool exists = !rows(db,
                                          "SELECT 1 FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND "
                                          "RecType = ?3 AND KatCode = ?4",
                                          key)
                                         .empty();
                auto params = key;
                params.push_back(p(static_cast<int>(h) + 1));
                params.push_back(p(lane));
                auto st =
                    exists ? db.exec("UPDATE meldung SET Lauf = ?5, Bahn = ?6 WHERE \"SW-ID\" = ?1 AND Nummer = ?2 "
                                     "AND RecType = ?3 AND KatCode = ?4",
                                     params)
                           : db.exec("INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, IstVM, RiZeit, "
                                     "Bahn, Zeit, SortCode, IstZielRicht, Rang, DispRang, Reuegeld, MReuegeld) VALUES "
                                     "(?1, ?2, ?3, ?4, ?5, 0, 0, ?6, 0, 0, 0, 0, 0, 0, 0)",
                                     params);
                if (!st)
                    return st;
            }
        // Afterwards, swim-off rows of swimmers no longer in any heat are deleted.
        for (const auto& r :
             rows(db, "SELECT \"SW-ID\" FROM meldung WHERE Nummer = ?1 AND KatCode = ?2 AND RecType = ?3",
                  {p(m_event), p(m_kat), p(m_round)}))
            if (!listed.count(r[0].toInt()))
                if (auto st = db.exec("DELETE FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND KatCode = ?3 AND "
                                      "RecType = ?4",
                                      {p(r[0].toInt()), p(m_event), p(m_kat), p(m_round)});
                    !st)
                    return st;
        // As in FinalWithdrawals::save, the event is marked with FinalsChanged once the rows are
        // written.
        if (auto st = db.exec("UPDATE rennen SET FinalsChanged = 1 WHERE Nummer = ?1", {p(m_event)}); !st)
            return st;
        m_changed = false;
        return Status{};
    });
}

} // namespace wavelo::meet
