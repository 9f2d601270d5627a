/*
 * Works out per club the swimmers and the individual and relay starts by gender, the entry and
 * penalty fees and the licence stamps for a selection of events, and stores them in statistik.
 * Each ClubFigures setter clears m_upToDate. compute totals every club in memory, then zeroes
 * statistik and writes one row per club in a transaction. readClubFigures reads the rows back, and
 * hasLicence, penaltyFee and selectedEvents are the rules compute applies.
 */
#include "meet/Fees.h"
#include "meet/EventStructure.h"
#include "meet/QueryRows.h"
#include "meet/Results.h"
#include "meet/SelectionText.h"

#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "store/base/BaseData.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <set>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;

// A positive whole number after trimming counts as a licence; failing that, any text other than an
// empty one or exactly "0" counts as well, so "" and "0" are the only texts without one.
bool hasLicence(std::string_view lizNum) {
    const std::string t = core::trim(lizNum);
    long long n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec == std::errc() && end == t.data() + t.size() && !t.empty() && n > 0)
        return true;
    return !lizNum.empty() && lizNum != "0";
}

// Levels outside 1 to 3 give a zero fee. A level's own fee wins when set; otherwise the first fee
// is multiplied by the level, e.g. level 3 with fee3 zero and fee1 2.00 gives 6.00.
core::Money penaltyFee(int level, core::Money fee1, core::Money fee2, core::Money fee3) {
    if (level < 1 || level > 3)
        return {};
    const core::Money own = level == 1 ? fee1 : level == 2 ? fee2 : fee3;
    if (!own.isZero())
        return own;
    return fee1 * level;
}

// Walks the selection's visited items and keeps each positive event number once, in the order
// first seen. A blank selection that matches nothing returns an empty list rather than an error.
Outcome<std::vector<int>> selectedEvents(store::MeetStore& store, const std::string& selection) {
    if (store.openMeetNumber() <= 0 || !store.meet().dbMeeting())
        return makeError("no meet is open");
    const auto view = readEventStructure(*store.meet().dbMeeting(), store.base().dbStamm());
    std::vector<int> out;
    for (const auto& it : visitedItems(buildSelection(selection, false, true, view), false, view))
        if (it.event > 0 && std::find(out.begin(), out.end(), it.event) == out.end())
            out.push_back(it.event);
    if (out.empty() && !core::trim(selection).empty())
        return makeError("no event matches '" + selection + "'", "events");
    return out;
}

namespace {

// Adds with a check: a sum beyond 64 bits of ten-thousandths is an input fault, not a wrap.
bool addMoney(core::Money& sum, core::Money v) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(sum.units, v.units, &out))
        return false;
    sum.units = out;
    return true;
}

// An event's entry fee and the fees of penalty levels 1 to 3, from Startgeld, Reuegeld, Reuegeld2
// and Reuegeld3; NULLs read as 0.
struct EventFees {
    core::Money entry, fee1, fee2, fee3;
};

// One meldung row: heat is Lauf and status is SortCode, both 0 when NULL.
struct EntryRow {
    std::int64_t swId = 0;
    int event = 0, round = 0, katCode = 0, heat = 0, status = 0, reuegeld = 0, mReuegeld = 0;
};

// A club's output row with 64-bit tallies checked before narrowing: counts 0 and 1 are individual
// starts by gender, 2 and 3 relay starts; stamps 0 are unlicensed individual starts, stamps 1
// unlicensed relay legs.
struct Gathered {
    ClubFigureRow row;
    std::int64_t swimmers = 0, counts[4] = {0, 0, 0, 0}, stamps[2] = {0, 0};
};

constexpr std::int64_t kSmallIntMax = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

} // namespace

ClubFigures::ClubFigures(store::MeetStore& store) : m_store(store) {}

// Clears m_upToDate so the next compute runs again; setCountWithdrawn does the same.
void ClubFigures::setEvents(std::string selection) {
    m_events = std::move(selection);
    m_upToDate = false;
}

void ClubFigures::setCountWithdrawn(bool count) {
    m_countWithdrawn = count;
    m_upToDate = false;
}

Status ClubFigures::compute(const std::function<bool(const std::string&)>& progress) {
    if (m_upToDate)
        return {};
    if (m_store.openMeetNumber() <= 0 || !m_store.meet().dbMeeting())
        return makeError("no meet is open");
    store::Database& db = *m_store.meet().dbMeeting();
    const store::Database* base = m_store.base().dbStamm();

    // The selected events; an empty selection is every event.
    const auto events = selectedEvents(m_store, m_events);
    if (!events)
        return events.error();
    const std::set<int> selected(events->begin(), events->end());
    std::map<int, EventFees> fees;
    for (const auto& r : rows(db, "SELECT Nummer, IFNULL(Startgeld, 0), IFNULL(Reuegeld, 0), IFNULL(Reuegeld2, 0), "
                                  "IFNULL(Reuegeld3, 0) FROM rennen"))
        fees[intOf(r[0])] = EventFees{{r[1].toInt()}, {r[2].toInt()}, {r[3].toInt()}, {r[4].toInt()}};
    // Read from the meet's ini, section SSCHV; false when there is no ini.
    const bool noFinalFee = m_store.meetingIni() && m_store.meetingIni()->readBool("SSCHV", "noFinalReuegeld", false);

    std::map<std::int64_t, std::vector<EntryRow>> entries;
    for (const auto& r : rows(db, "SELECT \"SW-ID\", Nummer, RecType, KatCode, IFNULL(Lauf, 0), IFNULL(SortCode, 0), "
                                  "IFNULL(Reuegeld, 0), IFNULL(MReuegeld, 0) FROM meldung "
                                  "ORDER BY \"SW-ID\", Nummer, RecType, KatCode"))
        entries[r[0].toInt()].push_back(EntryRow{r[0].toInt(), intOf(r[1]), intOf(r[2]), intOf(r[3]), intOf(r[4]),
                                                 intOf(r[5]), intOf(r[6]), intOf(r[7])});
    std::map<std::int64_t, bool> licensed;
    // Ordered by KlubAbk so each club's swimmers are adjacent; the gather loop below opens a new
    // club whenever the code changes.
    const auto swimmers = rows(db, "SELECT \"SW-ID\", IFNULL(KlubAbk, ''), IFNULL(Geschlecht, 0), "
                                   "IFNULL(IstStaffel, 0), IFNULL(LizNum, '') FROM schwimmer "
                                   "ORDER BY KlubAbk, Name, Vorname, \"SW-ID\"");
    for (const auto& r : swimmers)
        licensed[r[0].toInt()] = hasLicence(r[4].toText());

    // The relay legs of a relay entry, from its result details.
    auto legsWithoutLicence = [&](const EntryRow& e) {
        // Builds SwID01 to SwID09 and SwID10, then counts the legs of the relay's detail row that
        // name a known swimmer without licence; ids of 0 or below and unknown ids are skipped, and
        // no detail row gives 0.
        std::string cols;
        for (int leg = 1; leg <= 10; ++leg)
            cols += std::string(leg > 1 ? ", " : "") + (leg < 10 ? "SwID0" : "SwID") + std::to_string(leg);
        const auto r = rows(
            db,
            "SELECT " + cols + " FROM resultate WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType = ?3 AND KatCode = ?4",
            {p(e.swId), p(e.event), p(e.round), p(e.katCode)});
        int n = 0;
        if (!r.empty())
            for (const auto& v : r[0]) {
                const std::int64_t leg = v.toInt();
                if (leg <= 0)
                    continue;
                auto it = licensed.find(leg);
                if (it != licensed.end() && !it->second)
                    ++n;
            }
        return n;
    };

    // Gather every club in memory first, so a sum too large refuses the run before anything is
    // written.
    std::vector<Gathered> clubs;
    for (const auto& s : swimmers) {
        const std::string club = s[1].toText();
        // Swimmers without a club code are left out of every figure.
        if (core::trim(club).empty())
            continue;
        if (clubs.empty() || clubs.back().row.club != club) {
            clubs.emplace_back();
            clubs.back().row.club = club;
        }
        Gathered& g = clubs.back();
        const std::int64_t swId = s[0].toInt();
        const bool relay = s[3].toInt() != 0;
        // Clamping then %2 folds the gender into two slots: 1 stays 1, anything else ends in slot
        // 0 (e.g. 7 clamps to 2, and 2 % 2 = 0).
        const int gender = std::clamp(intOf(s[2]), 0, 2) % 2;
        const bool licence = hasLicence(s[4].toText());
        if (!relay)
            ++(gender == 0 ? g.row.swimmers[0] : g.row.swimmers[1]);
        // The per-swimmer or per-relay fee is charged once, with the swimmer's first counted
        // entry.
        bool firstCounted = true;
        auto it = entries.find(swId);
        if (it == entries.end())
            continue;
        for (const EntryRow& e : it->second) {
            auto fee = fees.find(e.event);
            // A start counts only in the Prelim round, with a heat other than -2, in a selected
            // event, and with status 3 only when withdrawn entries are counted.
            const bool counted = e.round == core::stage::Prelim && e.heat != -2 && selected.count(e.event) &&
                                 (m_countWithdrawn || e.status != 3);
            bool ok = true;
            if (counted) {
                if (relay) {
                    if (firstCounted)
                        ok = ok && addMoney(g.row.entryFees, m_store.mainData().fee(store::FeeKind::Relay));
                    g.stamps[1] += legsWithoutLicence(e);
                    ++g.counts[2 + gender];
                } else {
                    // Stamps count per start, so an unlicensed swimmer with three starts adds
                    // three.
                    if (!licence)
                        ++g.stamps[0];
                    if (firstCounted)
                        ok = ok && addMoney(g.row.entryFees, m_store.mainData().fee(store::FeeKind::Swimmer));
                    ++g.counts[gender];
                }
                firstCounted = false;
                if (fee != fees.end())
                    ok = ok && addMoney(g.row.entryFees, fee->second.entry);
            }
            // Penalty fees do not depend on `counted`: any row with heat -1 or above whose event
            // is in rennen adds its level's fee.
            if (e.heat >= -1 && fee != fees.end()) {
                // The row's own level: a marker a final carries over from its heat is paid once.
                const int level = feeLevel(noFinalFee, e.round, e.reuegeld, e.mReuegeld, {e.reuegeld});
                ok = ok && addMoney(g.row.penaltyFees,
                                    penaltyFee(level, fee->second.fee1, fee->second.fee2, fee->second.fee3));
            }
            // Returns before the transaction below begins, so nothing has been written.
            if (!ok)
                return makeError("the fees of club " + club + " are too large to be added up", "statistik");
        }
    }
    // The club fee once per club, then range checks, e.g. 40000 individual starts exceed 32767 and
    // refuse the run.
    for (Gathered& g : clubs) {
        if (!addMoney(g.row.entryFees, m_store.mainData().fee(store::FeeKind::Club)))
            return makeError("the fees of club " + g.row.club + " are too large to be added up", "statistik");
        for (int i = 0; i < 4; ++i)
            if (g.counts[i] > kSmallIntMax)
                return makeError("club " + g.row.club + " has more entries than the figures can hold", "statistik");
        if (g.stamps[0] > kSmallIntMax || g.stamps[1] > kSmallIntMax ||
            g.row.swimmers[0] + static_cast<std::int64_t>(g.row.swimmers[1]) > kIntMax)
            return makeError("club " + g.row.club + " has more swims than the figures can hold", "statistik");
        g.row.individual[0] = static_cast<int>(g.counts[0]);
        g.row.individual[1] = static_cast<int>(g.counts[1]);
        g.row.relays[0] = static_cast<int>(g.counts[2]);
        g.row.relays[1] = static_cast<int>(g.counts[3]);
        g.row.individualStamps = static_cast<int>(g.stamps[0]);
        g.row.relayStamps = static_cast<int>(g.stamps[1]);
        // True only with a counted start; a club whose swimmers have entries only outside the
        // selection stays false.
        g.row.hasEntries = g.counts[0] + g.counts[1] + g.counts[2] + g.counts[3] > 0;
    }

    store::Transaction tx(db);
    if (!tx.status())
        return tx.status();
    // Zeroes every club's row first, so clubs with no swimmers in this run keep no figures from an
    // earlier one.
    if (auto st = db.exec("UPDATE statistik SET Schwimmer0 = 0, Schwimmer1 = 0, Einzel0 = 0, Einzel1 = 0, "
                          "Staffel0 = 0, Staffel1 = 0, Startgeld = 0, Reuegeld = 0, ELizMarken = 0, "
                          "SLizMarken = 0, HasMeldungen = 0");
        !st)
        return st;
    bool cancelled = false;
    for (const Gathered& g : clubs) {
        const ClubFigureRow& c = g.row;
        // A false from progress stops the loop; the zeroes and the clubs written so far are still
        // committed, but m_upToDate stays false and the caller gets a CANCEL error.
        if (progress && !progress(c.club + "   " + store::clubLongName(base, c.club))) {
            cancelled = true;
            break;
        }
        if (auto found = store::findClub(m_store.base(), c.club, true); !found)
            return found.error();
        // The UPDATE below matches by KlubAbk; ensureClubFigures is called first for each club,
        // and its error ends the run.
        if (auto st = store::ensureClubFigures(m_store.meet(), c.club); !st)
            return st;
        if (auto st = db.exec("UPDATE statistik SET Schwimmer0 = ?1, Schwimmer1 = ?2, Einzel0 = ?3, Einzel1 = ?4, "
                              "Staffel0 = ?5, Staffel1 = ?6, Startgeld = ?7, Reuegeld = ?8, ELizMarken = ?9, "
                              "SLizMarken = ?10, HasMeldungen = ?11 WHERE KlubAbk = ?12",
                              {p(c.swimmers[0]), p(c.swimmers[1]), p(c.individual[0]), p(c.individual[1]),
                               p(c.relays[0]), p(c.relays[1]), p(c.entryFees.units), p(c.penaltyFees.units),
                               p(c.individualStamps), p(c.relayStamps), p(c.hasEntries), p(c.club)});
            !st)
            return st;
    }
    if (auto st = tx.commit(); !st)
        return st;
    m_upToDate = !cancelled;
    if (cancelled)
        return makeError("cancelled", "", "CANCEL");
    return {};
}

// Rows come in KlubAbk order; withEntriesOnly skips rows whose HasMeldungen is 0, and the long
// name comes from the base data for each row kept.
Outcome<std::vector<ClubFigureRow>> readClubFigures(store::MeetStore& store, bool withEntriesOnly) {
    if (store.openMeetNumber() <= 0 || !store.meet().dbMeeting())
        return makeError("no meet is open");
    auto r = store.meet().dbMeeting()->select(
        "SELECT KlubAbk, IFNULL(Schwimmer0, 0), IFNULL(Schwimmer1, 0), IFNULL(Einzel0, 0), IFNULL(Einzel1, 0), "
        "IFNULL(Staffel0, 0), IFNULL(Staffel1, 0), IFNULL(Startgeld, 0), IFNULL(Reuegeld, 0), "
        "IFNULL(ELizMarken, 0), IFNULL(SLizMarken, 0), IFNULL(HasMeldungen, 0) FROM statistik ORDER BY KlubAbk");
    if (!r)
        return r.error();
    std::vector<ClubFigureRow> out;
    for (const auto& row : r->rows) {
        ClubFigureRow c;
        c.club = row[0].toText();
        c.hasEntries = row[11].toInt() != 0;
        if (withEntriesOnly && !c.hasEntries)
            continue;
        c.name = store::clubLongName(store.base().dbStamm(), c.club);
        c.swimmers[0] = intOf(row[1]);
        c.swimmers[1] = intOf(row[2]);
        c.individual[0] = intOf(row[3]);
        c.individual[1] = intOf(row[4]);
        c.relays[0] = intOf(row[5]);
        c.relays[1] = intOf(row[6]);
        c.entryFees = core::Money{row[7].toInt()};
        c.penaltyFees = core::Money{row[8].toInt()};
        c.individualStamps = intOf(row[9]);
        c.relayStamps = intOf(row[10]);
        out.push_back(std::move(c));
    }
    return out;
}

} // namespace wavelo::meet
