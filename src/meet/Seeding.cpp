/*
 * Places the preliminary entries of selected events into heats and lanes. Seeding::run takes the
 * event items of the selection and, inside one transaction, either rotates lanes across events
 * (the cyclic modes, through rotateLanes and the vmteam table) or calls seedEvent for each event.
 * seedEvent reads the entries in entry-time order and gives each a seed value. It spreads them
 * over one THeatList per seeding group, fills heats with fillHeats, and reshapes them with the
 * short-heat rule, circle seeding or age-group merging. It then writes heat and lane numbers to
 * meldung. Index 0 of the final heat list is written as the highest heat number.
 */
#include "meet/Seeding.h"

#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "meet/QueryRows.h"
#include "meet/TRennTable.h"
#include "store/engine/Database.h"
#include "store/engine/Statement.h"
#include "store/lifecycle/MeetStore.h"
#include "store/schema/Schema.h"

#include <sqlite3.h>

#include <QDate>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;

// ---- heats ---------------------------------------------------------------------------------

bool THeat::append(SeedPlace place) {
    // A full heat refuses the place, so callers must check full() or open a new heat first.
    if (full())
        return false;
    m_places[static_cast<size_t>(m_count++)] = place;
    return true;
}

bool THeat::insertFront(SeedPlace place) {
    if (full())
        return false;
    // The fixed slot array keeps its size: the new place shifts the others one slot back, and the
    // empty last slot drops off.
    m_places.insert(m_places.begin(), place);
    m_places.pop_back();
    ++m_count;
    return true;
}

SeedPlace THeat::takeLast() {
    // An empty heat yields a default SeedPlace; the freed slot is reset so it reads as empty
    // again.
    if (m_count == 0)
        return {};
    SeedPlace out = m_places[static_cast<size_t>(--m_count)];
    m_places[static_cast<size_t>(m_count)] = SeedPlace{};
    return out;
}

int THeatList::entryCount() const {
    int n = 0;
    for (const auto& h : heats)
        n += h.count();
    return n + static_cast<int>(pending.size());
}

// Serial numbers come from the shared counter when one is set, so heats of different lists of one
// event never share a serial; without it the heat's index is used.
THeat THeatList::newHeat() { return THeat(lanes, serials ? (*serials)++ : static_cast<int>(heats.size())); }

void sortHeats(THeatList& list) {
    const std::int64_t d = list.direction;
    // The key is the first place's time times the direction, so with direction 1 the heat with the
    // fastest first swimmer sorts first and with -1 last. An empty heat keys as 0.
    std::stable_sort(list.heats.begin(), list.heats.end(), [d](const THeat& a, const THeat& b) {
        const std::int64_t ta = a.empty() ? 0 : a.place(0).time * d;
        const std::int64_t tb = b.empty() ? 0 : b.place(0).time * d;
        if (ta != tb)
            return ta < tb;
        // Equal keys put the fuller heat first for direction 1 and the emptier heat first for -1;
        // the serial then keeps the order stable.
        if (a.count() != b.count())
            return (b.count() - a.count()) * d < 0;
        return a.serial() < b.serial();
    });
}

void fillHeats(THeatList& list) {
    // Only the first heat opened in a list that had no heats carries the list's age code.
    bool first = list.heats.empty();
    int current = -1;
    // Pending places are taken in the order given, n to a heat, so the last heat opened holds the
    // slowest leftovers and may be partly filled.
    for (const SeedPlace& e : list.pending) {
        if (current < 0) {
            list.heats.push_back(list.newHeat());
            current = static_cast<int>(list.heats.size()) - 1;
            if (first) {
                list.heats.back().ageCode = list.code;
                first = false;
            }
        }
        THeat& h = list.heats[static_cast<size_t>(current)];
        h.append(e);
        if (h.full())
            current = -1;
    }
    list.pending.clear();
    sortHeats(list);
}

// The slowest heat is at the end for direction 1 and at the front for -1. With 8 lanes and heats
// of 8, 8, 1, one swimmer moves to give 8, 7, 2, and a second gives 8, 6, 3. Each moved place is
// the next heat's slowest and goes to the front of the slow heat, which keeps that heat in seed
// order.
void applyShortHeatRule(THeatList& list) {
    const size_t h = list.heats.size();
    if (list.lanes <= 2 || h < 2)
        return;
    THeat& slow = list.direction > 0 ? list.heats[h - 1] : list.heats[0];
    THeat& next = list.direction > 0 ? list.heats[h - 2] : list.heats[1];
    if (slow.count() == 1 && next.count() > 2)
        slow.insertFront(next.takeLast());
    if (list.lanes > 4 && slow.count() == 2 && next.count() > 3)
        slow.insertFront(next.takeLast());
}

// Takes up to the three fastest heats and deals their places out again in turn. With 8 lanes and
// three full heats, seed q goes to circle heat q % 3, so seeds 1, 4, 7 and so on swim together.
// The new heats replace the same number of heats at the fast end of the list.
void circleSeed(THeatList& list) {
    const int h = static_cast<int>(list.heats.size());
    const int n = list.lanes;
    if (h == 0 || n < 1)
        return;
    const int e = list.entryCount();
    // k is at most 3, at most the heats the entries need, and at most the heats present.
    const int k = std::min({3, (e - 1) / n + 1, h});
    std::vector<THeat> circle;
    for (int i = 0; i < k; ++i)
        circle.push_back(list.newHeat());
    for (int q = 0; q < 3 * n; ++q) {
        const int rank = q / n;
        if (rank >= h)
            break;
        const THeat& src = list.heats[static_cast<size_t>(list.direction > 0 ? rank : h - 1 - rank)];
        const SeedPlace& place = src.place(q % n);
        // Empty slots carry a negative id and are not dealt out.
        if (place.id >= 0)
            circle[static_cast<size_t>(q % k)].append(place);
    }
    if (list.direction > 0) {
        list.heats.erase(list.heats.begin(), list.heats.begin() + k);
        list.heats.insert(list.heats.begin(), circle.begin(), circle.end());
    } else {
        list.heats.erase(list.heats.end() - k, list.heats.end());
        // Inserted in reverse for direction -1 so that circle heat 0, holding the top seed, again
        // ends at the fast end of the list.
        list.heats.insert(list.heats.end(), circle.rbegin(), circle.rend());
    }
}

// Fills the age group's heat with catch-all entries no faster than its slowest swimmer, taking the
// slowest pending one when none qualifies. It stops while the catch-all still holds more than one
// heat's worth of lanes.
void topUpMainHeat(THeat& main, THeatList& catchAll) {
    if (main.empty())
        return;
    const std::int64_t t = main.place(main.count() - 1).time;
    const size_t n = static_cast<size_t>(catchAll.lanes);
    while (!main.full() && catchAll.pending.size() > n) {
        auto it = std::find_if(catchAll.pending.begin(), catchAll.pending.end(),
                               [t](const SeedPlace& s) { return s.time >= t; });
        if (it == catchAll.pending.end())
            it = catchAll.pending.end() - 1;
        main.append(*it);
        catchAll.pending.erase(it);
    }
}

// Full heats of the group are inserted before the last heat of `last` when that heat is only
// partly filled, otherwise at the end. The group's leftover swimmers then fill that partial heat,
// opening new heats as needed. For example, with 8 lanes a partial heat of 3 plus 6 leftovers
// becomes one full heat and a new heat of 1.
void mergeAgeGroup(THeatList& last, const THeatList& group) {
    size_t at = last.heats.size();
    if (at > 0 && !last.heats.back().full())
        --at;
    size_t g = 0;
    for (; g < group.heats.size() && group.heats[g].full(); ++g)
        last.heats.insert(last.heats.begin() + static_cast<std::ptrdiff_t>(at++), group.heats[g]);
    // The leftover swimmers of the age group join the partly filled heat at the end.
    int current = !last.heats.empty() && !last.heats.back().full() ? static_cast<int>(last.heats.size()) - 1 : -1;
    for (; g < group.heats.size(); ++g) {
        const THeat& rest = group.heats[g];
        for (int i = 0; i < rest.count(); ++i) {
            if (current < 0) {
                last.heats.push_back(last.newHeat());
                current = static_cast<int>(last.heats.size()) - 1;
            }
            THeat& h = last.heats[static_cast<size_t>(current)];
            h.append(rest.place(i));
            if (h.full())
                current = -1;
        }
    }
}

// ---- the seeding run -----------------------------------------------------------------------

namespace {

struct EntryRow {
    std::int64_t swId = 0;
    int katCode = 0;
    int riZeit = 0;
    int sortCode = 0;
    int age = core::kNoBirthAge;
};

// An ISO birth date wins over the Jahrgang year. Relays get their age from the year only; a
// swimmer with a full date is aged under the meet's age rule. With neither date nor year, the age
// is kNoBirthAge.
int ageOf(const store::Value& birth, const store::Value& jahrgang, bool relay, const store::MainData& md) {
    const QDate date = QDate::fromString(QString::fromStdString(birth.toText()), Qt::ISODate);
    int year = date.isValid() ? date.year() : intOf(jahrgang);
    if (relay)
        return year > 0 ? core::relayAge(year, md.ageDate()) : core::kNoBirthAge;
    if (date.isValid())
        return core::swimmerAge(date, md.ageDate(), md.ageRule());
    return year > 0 ? core::ageFromYear(year, md.ageDate()) : core::kNoBirthAge;
}

Error seedError(const std::string& what, int event) {
    return Error{what, "seeding event " + std::to_string(event), ""};
}

// Result values of the source event for mode 3, by swimmer; swimmers without one are left out.
std::map<std::int64_t, std::int64_t> sourceValues(const store::Database& db, int source) {
    struct Row {
        int sortCode, zeit;
    };
    std::map<std::int64_t, std::pair<int, Row>> first;   // swimmer -> (round, row)
    std::map<std::pair<std::int64_t, int>, Row> byRound; // (swimmer, round) -> row
    for (const auto& r : rows(db,
                              "SELECT \"SW-ID\", RecType, SortCode, Zeit FROM meldung WHERE Nummer = ?1 "
                              "ORDER BY KatCode, RecType, SortCode, Zeit, \"SW-ID\"",
                              {p(source)})) {
        const std::int64_t sw = r[0].toInt();
        const int rec = intOf(r[1]);
        const Row row{intOf(r[2]), intOf(r[3])};
        // try_emplace keeps the first row per swimmer and per swimmer and round, in the order
        // KatCode, RecType, SortCode, Zeit.
        first.try_emplace(sw, rec, row);
        byRound.try_emplace({sw, rec}, row);
    }
    std::map<std::int64_t, std::int64_t> out;
    for (const auto& [sw, fr] : first) {
        int rec = fr.first;
        Row row = fr.second;
        // A first round with a Zeit of 10 or less and SortCode 0 falls back from Final to Semi,
        // and from any other round to Prelim, stopping at Prelim or where the swimmer has no row.
        // Only a Zeit above 10 is kept.
        for (int step = 0; step < 3 && row.zeit <= 10 && row.sortCode == 0 && rec != core::stage::Prelim; ++step) {
            rec = rec == core::stage::Final ? core::stage::Semi : core::stage::Prelim;
            auto it = byRound.find({sw, rec});
            if (it == byRound.end())
                break;
            row = it->second;
        }
        if (row.zeit > 10)
            out[sw] = row.zeit;
    }
    return out;
}

} // namespace

Seeding::Seeding(store::MeetStore& store) : m_store(store) {}

Outcome<SeedReport> Seeding::run(std::string_view selection, const SeedOptions& options,
                                 const std::function<bool(int)>& onEvent) {
    // The start-list lock refuses seeding and un-seeding alike.
    if (m_store.openMeetNumber() < 0 || !m_store.meet().dbMeeting())
        return Error{"no meet is open", "seeding", ""};
    if (m_store.mainData().isLocked(store::MeetLock::Startlist))
        return Error{"start lists are locked", "meet", "LOCK"};
    if (!options.remove && options.mode == SeedMode::ByResults && options.sourceEvent <= 0)
        return Error{"seeding by results needs the source event", "seeding", ""};
    store::Database& db = *m_store.meet().dbMeeting();

    std::vector<std::pair<int, int>> events; // (number, RN-ID) of the items of stage -1
    {
        TRennTable rt(db, m_store.base().dbStamm(), m_store.meetingIni());
        // Only items of stage -1, the events themselves, are seeded here; further stages in the
        // selection are passed over.
        rt.select(selection, false, true); // an empty selection seeds every event
        while (rt.next())
            if (rt.stage() == -1)
                events.emplace_back(rt.number(), rt.rnId());
    }
    SeedReport report;
    // One transaction covers every event, so an error in any event returns before commit.
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    // The cyclic modes seed all selected events together through rotateLanes and skip seedEvent
    // entirely.
    if (options.mode == SeedMode::Cyclic || options.mode == SeedMode::CyclicGenderNumbered) {
        std::vector<int> numbers;
        for (const auto& e : events)
            numbers.push_back(e.first);
        if (auto st = rotateLanes(numbers, options.mode == SeedMode::CyclicGenderNumbered, report); !st)
            return st.error();
        report.events = static_cast<int>(numbers.size());
        db.touch();
        if (auto st = tx.commit(); !st)
            return st.error();
        return report;
    }
    for (const auto& [number, rnId] : events) {
        // A false return from the callback stops before this event; events already seeded are
        // still committed and the report is marked cancelled.
        if (onEvent && !onEvent(number)) {
            report.cancelled = true;
            break;
        }
        if (auto st = seedEvent(number, rnId, options, report); !st)
            return st.error();
        ++report.events;
    }
    db.touch();
    if (auto st = tx.commit(); !st)
        return st.error();
    return report;
}

Status Seeding::seedEvent(int number, int rnId, const SeedOptions& o, SeedReport& report) {
    store::Database& db = *m_store.meet().dbMeeting();
    const store::MainData& md = m_store.mainData();
    // Main-heat numbers of all age groups are cleared first, so a group that gets no main heat
    // this time does not keep an old number.
    if (auto st = db.exec("UPDATE kategorie SET HauptLaufNr = 0 WHERE \"RN-ID\" = ?1", {p(rnId)}); !st)
        return st;
    if (o.remove) {
        // Entries whose Lauf, with NULL read as -1, is -2 or lower are left as they are, both here
        // and in the seeding query below.
        if (auto st = db.exec("UPDATE meldung SET Bahn = 0, Lauf = -1 WHERE Nummer = ?1 AND RecType = " +
                                  detail::sqlStage(core::stage::Prelim) +
                                  " AND "
                                  "COALESCE(Lauf, -1) > -2",
                              {p(number)});
            !st)
            return st;
        return db.exec("UPDATE rennen SET Lauefe = 0 WHERE Nummer = ?1", {p(number)});
    }
    const int n = md.laneCount();
    if (n < 1)
        return seedError("the meet has no lanes", number);
    const store::LaneSettings laneSettings = md.lanes();
    const int direction = o.fastHeatsFirst ? -1 : 1;
    const auto ev = rows(db, "SELECT CheckFinal FROM rennen WHERE Nummer = ?1", {p(number)});
    const bool checkFinal = !ev.empty() && intOf(ev[0][0]) != 0;

    const auto groups =
        rows(db, "SELECT Code, MinJahr, MaxJahr FROM kategorie WHERE \"RN-ID\" = ?1 ORDER BY Code", {p(rnId)});
    // Age groups seed apart only in the two age-group modes, only without CheckFinal, and only
    // when the event has more than one age group.
    const bool perGroup = (o.mode == SeedMode::MainHeatPerAgeGroup || o.mode == SeedMode::GroupedByAgeGroup) &&
                          !checkFinal && groups.size() > 1;

    // Entries in Richtzeit order (ties by the primary key); ages only where age groups seed apart.
    std::vector<EntryRow> entries;
    const std::string select =
        perGroup ? "SELECT m.\"SW-ID\", m.KatCode, m.RiZeit, m.SortCode, s.Birthdate, s.Jahrgang, s.IstStaffel "
                   "FROM meldung m LEFT JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" "
                 : "SELECT m.\"SW-ID\", m.KatCode, m.RiZeit, m.SortCode FROM meldung m ";
    for (const auto& r : rows(db,
                              select + "WHERE m.Nummer = ?1 AND m.RecType = " + detail::sqlStage(core::stage::Prelim) +
                                  " AND COALESCE(m.Lauf, -1) > -2 "
                                  "ORDER BY COALESCE(m.RiZeit, 0), m.\"SW-ID\", m.KatCode",
                              {p(number)}))
        entries.push_back({r[0].toInt(), intOf(r[1]), intOf(r[2]), intOf(r[3]),
                           perGroup ? ageOf(r[4], r[5], intOf(r[6]) != 0, md) : core::kNoBirthAge});

    // Seed values: timed entries first, then the untimed ones in their order, above every time.
    std::vector<std::pair<size_t, std::int64_t>> order; // (entry index, seed value)
    if (o.mode == SeedMode::ByResults) {
        const auto values = sourceValues(db, o.sourceEvent);
        std::vector<std::pair<size_t, std::int64_t>> untimed;
        for (size_t i = 0; i < entries.size(); ++i) {
            auto it = values.find(entries[i].swId);
            (it != values.end() ? order : untimed).emplace_back(i, it != values.end() ? it->second : 0);
        }
        // The stable sort keeps entry order among equal result values.
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        for (size_t u = 0; u < untimed.size(); ++u)
            order.emplace_back(untimed[u].first, kUntimedSeedBase + static_cast<std::int64_t>(u));
    } else {
        // Entries come sorted by RiZeit, with NULL read as 0, so the timed ones are picked in
        // rising time, keeping the seed values ascending as fillHeats expects.
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].riZeit > 0)
                order.emplace_back(i, entries[i].riZeit);
        std::int64_t u = 0;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].riZeit <= 0)
                order.emplace_back(i, kUntimedSeedBase + u++);
    }

    // Seeding groups.
    int serials = 0;
    // All lists share one serial counter for their heats.
    auto makeList = [&](int code, int minAge, int maxAge) {
        THeatList l;
        l.lanes = n;
        l.direction = direction;
        l.code = code;
        l.minAge = minAge;
        l.maxAge = maxAge;
        l.serials = &serials;
        return l;
    };
    std::vector<THeatList> lists;
    if (perGroup) {
        for (const auto& g : groups)
            lists.push_back(makeList(intOf(g[0]), intOf(g[1]), intOf(g[2])));
        // Youngest group first by maximum age, or oldest first when asked; the catch-all list of
        // mode MainHeatPerAgeGroup always stays last.
        std::stable_sort(lists.begin(), lists.end(),
                         [](const THeatList& a, const THeatList& b) { return a.maxAge < b.maxAge; });
        if (o.oldestFirst)
            std::reverse(lists.begin(), lists.end());
        if (o.mode == SeedMode::MainHeatPerAgeGroup)
            lists.push_back(makeList(0, 0, 99));
    } else {
        lists.push_back(makeList(0, 0, 999));
    }
    // Fast heats first in mode 2: each age group is built slow-first and merged in the reverse
    // age-group order, and the merged list is turned round at the end; so the age groups still
    // follow the chosen order and each one's fastest heat comes first.
    const bool turnRound = perGroup && o.mode == SeedMode::GroupedByAgeGroup && direction < 0;
    if (turnRound)
        for (auto& l : lists)
            l.direction = 1;

    // Distribution.
    std::vector<size_t> withdrawn;
    const size_t lastList = lists.size() - 1;
    for (const auto& [i, seed] : order) {
        const EntryRow& e = entries[i];
        // Entries with SortCode 3 are not placed; they are written below with heat -1 and lane 0.
        if (e.sortCode == 3) {
            withdrawn.push_back(i);
            continue;
        }
        // An entry matching no earlier list goes to the last one, whose own age range is not
        // checked; with a single list every entry lands there.
        size_t target = lastList;
        for (size_t l = 0; l < lastList; ++l)
            if (lists[l].minAge <= e.age && e.age <= lists[l].maxAge) {
                target = l;
                break;
            }
        lists[target].pending.push_back({seed, static_cast<std::int64_t>(i)});
        // Once an age group holds a heat's worth of entries, maxAge becomes -1 so entries of age 0
        // or more no longer match it and go to the catch-all.
        if (o.mode == SeedMode::MainHeatPerAgeGroup && perGroup && target != lastList &&
            static_cast<int>(lists[target].pending.size()) >= n)
            lists[target].maxAge = -1;
    }

    // Heats.
    THeatList* result = &lists.back();
    // Each age group's single heat is topped up before the catch-all is filled, so the catch-all
    // loses those swimmers first. The main heats are then put in front of the catch-all heats,
    // which gives them the highest heat numbers unless sortHeats mixes them in by time.
    if (perGroup && o.mode == SeedMode::MainHeatPerAgeGroup) {
        THeatList& all = lists.back();
        for (size_t l = 0; l < lastList; ++l) {
            fillHeats(lists[l]);
            if (!lists[l].heats.empty())
                topUpMainHeat(lists[l].heats.front(), all);
        }
        fillHeats(all);
        for (size_t l = 0; l < lastList; ++l)
            if (!lists[l].heats.empty())
                all.heats.insert(all.heats.begin(), lists[l].heats.front());
        if (!o.mainHeatsAtEnd)
            sortHeats(all);
    } else if (perGroup) {
        std::vector<size_t> idx(lists.size());
        for (size_t l = 0; l < idx.size(); ++l)
            idx[l] = l;
        if (turnRound)
            std::reverse(idx.begin(), idx.end());
        // The list at the end of the order is filled first and takes the others' full heats after
        // its own, while all leftovers collect in the partial heats at the end.
        result = &lists[idx.back()];
        fillHeats(*result);
        for (size_t k = idx.size() - 1; k-- > 0;) {
            fillHeats(lists[idx[k]]);
            mergeAgeGroup(*result, lists[idx[k]]);
        }
        if (turnRound) {
            std::reverse(result->heats.begin(), result->heats.end());
            result->direction = -1;
        }
    } else {
        fillHeats(lists.front());
        result = &lists.front();
    }
    THeatList& L = *result;
    // With CheckFinal the short-heat rule applies only beyond three heats, before circle seeding;
    // otherwise it always applies.
    if (checkFinal) {
        if (L.heats.size() > 3)
            applyShortHeatRule(L);
        circleSeed(L);
    } else {
        applyShortHeatRule(L);
    }

    // Write back.
    store::Statement put(db.handle(), "UPDATE meldung SET Lauf = ?1, Bahn = ?2 WHERE \"SW-ID\" = ?3 AND Nummer = ?4 "
                                      "AND RecType = " +
                                          detail::sqlStage(core::stage::Prelim) + " AND KatCode = ?5");
    if (!put.ok())
        return seedError(put.error(), number);
    auto write = [&](const EntryRow& e, int heat, int lane) -> Status {
        put.bind(1, store::Value(heat));
        put.bind(2, store::Value(lane));
        put.bind(3, store::Value(e.swId));
        put.bind(4, store::Value(number));
        put.bind(5, store::Value(e.katCode));
        const int rc = put.step();
        put.reset();
        // Any step result other than SQLITE_DONE fails the whole event, and with it the
        // transaction in run.
        if (rc != SQLITE_DONE)
            return db.engineError("meldung");
        return {};
    };
    for (size_t i : withdrawn)
        if (auto st = write(entries[i], -1, 0); !st)
            return st;
    const int h = static_cast<int>(L.heats.size());
    for (int i = 0; i < h; ++i) {
        const THeat& heat = L.heats[static_cast<size_t>(i)];
        // A heat carrying an age code gives that age group its main-heat number.
        if (heat.ageCode > 0)
            if (auto st = db.exec("UPDATE kategorie SET HauptLaufNr = ?1 WHERE \"RN-ID\" = ?2 AND Code = ?3",
                                  {p(h - i), p(rnId), p(heat.ageCode)});
                !st)
                return st;
        for (int q = 0; q < heat.lanes(); ++q) {
            const SeedPlace& place = heat.place(q);
            if (place.id < 0)
                continue;
            // Heat numbers count down from the list's front, and the slot position, starting at 1,
            // is turned into a lane by the meet's lane settings.
            if (auto st = write(entries[static_cast<size_t>(place.id)], h - i, store::laneOfSeed(laneSettings, q + 1));
                !st)
                return st;
            ++report.entries;
        }
    }
    // The event's heat count is the number of heats written, 0 when it has no entries.
    return db.exec("UPDATE rennen SET Lauefe = ?1 WHERE Nummer = ?2", {p(h), p(number)});
}

namespace {

std::string idField(int k) {
    char buf[8];
    // Two digits give the column names Id01 to Id28.
    std::snprintf(buf, sizeof buf, "Id%02d", k);
    return buf;
}

} // namespace

// Builds one team per club and position set (or uses stored ones in the gender-numbered mode) and
// gives each team member a lane shifted by the event's position.
Status Seeding::rotateLanes(std::vector<int> events, bool genderNumbered, SeedReport& report) {
    store::Database& db = *m_store.meet().dbMeeting();
    const store::MainData& md = m_store.mainData();
    const int n = md.laneCount();
    const int first = md.firstLane(), last = md.lastLane();
    if (n < 1)
        return Error{"the meet has no lanes", "lane rotation", ""};
    std::sort(events.begin(), events.end());
    // Duplicate event numbers are dropped, and in the plain mode the sorted order decides which
    // event is position 1 to 28.
    events.erase(std::unique(events.begin(), events.end()), events.end());
    const std::set<int> selected(events.begin(), events.end());
    constexpr int kPositions = 28;
    // A team holds 28 members (Id01..Id28): an event beyond them would have no member to rotate,
    // and silently passing it over leaves its entries unseeded.
    if (!genderNumbered && events.size() > static_cast<size_t>(kPositions))
        return Error{"cyclic lane rotation takes at most " + std::to_string(kPositions) + " events; " +
                         std::to_string(events.size()) + " are selected",
                     "lane rotation", ""};
    // In the gender-numbered mode, position k of gender g is event g * 100 + k, so every event
    // number must end in 01 to 28.
    if (genderNumbered)
        for (int e : events)
            if (e % 100 < 1 || e % 100 > kPositions)
                return Error{"event " + std::to_string(e) + " is not numbered gender x 100 + 1 to " +
                                 std::to_string(kPositions),
                             "lane rotation", ""};
    if (!db.tableExists("vmteam"))
        if (auto st = db.createTable("vmteam", store::schema::meetDefinition("vmteam")); !st)
            return st;

    struct Team {
        std::int64_t vmId = 0;
        std::string club;
        int gender = 0, heat = 0, startLane = 0;
        std::array<std::int64_t, kPositions + 1> ids{};
    };
    std::vector<Team> teams;
    // The plain mode rebuilds vmteam from the current start lists; the gender-numbered mode keeps
    // the table as stored.
    if (!genderNumbered) {
        if (auto st = db.exec("DELETE FROM vmteam"); !st)
            return st;
        const size_t positions = std::min<size_t>(events.size(), kPositions);
        for (size_t k = 1; k <= positions; ++k) {
            const auto entries =
                rows(db,
                     "SELECT m.\"SW-ID\", s.KlubAbk, m.Lauf, m.Bahn FROM meldung m LEFT JOIN schwimmer s "
                     "ON s.\"SW-ID\" = m.\"SW-ID\" WHERE m.Nummer = ?1 AND m.RecType = " +
                         detail::sqlStage(core::stage::Prelim) +
                         " "
                         "ORDER BY COALESCE(m.RiZeit, 0), m.\"SW-ID\", m.KatCode",
                     {p(events[k - 1])});
            int running = 0;
            for (const auto& e : entries) {
                const std::string club = e[1].toText();
                // The lowest event number decides the teams: each of its entries founds a team and
                // brings its current heat and lane as the team's start.
                if (k == 1) {
                    Team t;
                    t.club = club;
                    t.heat = intOf(e[2]);
                    t.startLane = intOf(e[3]);
                    t.ids[1] = e[0].toInt();
                    t.vmId = ++running; // the running number, kept as TeamNr
                    teams.push_back(t);
                    continue;
                }
                // The first team of the club (in table order) still free at this position.
                for (auto& t : teams)
                    if (t.club == club && t.ids[k] == 0) {
                        t.ids[k] = e[0].toInt();
                        break;
                    }
            }
        }
        // Teams without a heat follow the last team of the start list.
        int heat = 0, lane = 0;
        // Finds the latest heat and lane among the teams that already have a heat, compared heat
        // first.
        for (const auto& t : teams)
            if (t.heat > 0 && std::tie(t.heat, t.startLane) > std::tie(heat, lane)) {
                heat = t.heat;
                lane = t.startLane;
            }
        // Each team without a heat takes the following lane, moving on to lane 1 of a new heat
        // once the lane reaches the lane count.
        for (auto& t : teams)
            if (t.heat <= 0) {
                lane = lane + 1;
                if (heat < 1)
                    heat = 1;
                if (lane >= n) {
                    ++heat;
                    lane = 1;
                }
                t.heat = heat;
                t.startLane = lane;
            }
        for (const auto& t : teams) {
            std::string cols = "KlubAbk, Geschlecht, TeamNr, Lauf, Startbahn";
            std::string vals = "?1, 0, ?2, ?3, ?4";
            // Parameters ?1 to ?4 are the team fields and ?5 to ?32 the 28 member ids, with 0
            // where a position is empty.
            std::vector<store::Param> params{p(t.club), p(static_cast<int>(t.vmId)), p(t.heat), p(t.startLane)};
            for (int k = 1; k <= kPositions; ++k) {
                cols += ", " + idField(k);
                params.push_back(p(t.ids[static_cast<size_t>(k)]));
                vals += ", ?" + std::to_string(params.size());
            }
            if (auto st = db.exec("INSERT INTO vmteam (" + cols + ") VALUES (" + vals + ")", params); !st)
                return st;
        }
    }
    // Read the teams back (mode 5 uses the rows as they are).
    teams.clear();
    {
        std::string cols = "KlubAbk, COALESCE(Geschlecht, 0), COALESCE(Lauf, 0), COALESCE(Startbahn, 0)";
        for (int k = 1; k <= kPositions; ++k)
            cols += ", COALESCE(" + idField(k) + ", 0)";
        for (const auto& r : rows(db, "SELECT " + cols + " FROM vmteam ORDER BY KlubAbk, Geschlecht, TeamNr")) {
            Team t;
            t.club = r[0].toText();
            t.gender = intOf(r[1]);
            t.heat = intOf(r[2]);
            t.startLane = intOf(r[3]);
            for (int k = 1; k <= kPositions; ++k)
                t.ids[static_cast<size_t>(k)] = r[static_cast<size_t>(3 + k)].toInt();
            teams.push_back(t);
        }
    }
    // Every preliminary entry of the selected events is unseeded first, so only entries reached
    // through a team get a heat.
    for (int e : events)
        if (auto st = db.exec("UPDATE meldung SET Bahn = 0, Lauf = -1 WHERE Nummer = ?1 AND RecType = " +
                                  detail::sqlStage(core::stage::Prelim),
                              {p(e)});
            !st)
            return st;
    // The highest start heat per gender bounds the heat numbers reached when lanes wrap.
    std::map<int, int> hmax;
    for (const auto& t : teams)
        hmax[t.gender] = std::max(hmax[t.gender], t.heat);
    auto eventAt = [&](int gender, int k) -> int {
        if (genderNumbered) {
            const int number = gender * 100 + k;
            return selected.count(number) ? number : 0;
        }
        return k <= static_cast<int>(events.size()) ? events[static_cast<size_t>(k - 1)] : 0;
    };
    std::set<std::tuple<int, int, int>> handled;
    for (const auto& t : teams) {
        // Teams without a heat or lane, or whose start lane lies outside the meet's lanes, are
        // skipped; only the first team on each gender, heat and lane is used.
        if (t.heat == 0 || t.startLane == 0 || t.startLane < first || t.startLane > last)
            continue;
        if (!handled.insert({t.gender, t.heat, t.startLane}).second)
            continue;
        for (int k = 1; k <= kPositions; ++k) {
            const int event = eventAt(t.gender, k);
            const std::int64_t sw = t.ids[static_cast<size_t>(k)];
            if (event == 0 || sw == 0)
                continue;
            // With lanes 1 to 8, a team starting in heat 2, lane 6 swims position 5 in lane 10,
            // which wraps to heat 3, lane 2. With a highest heat of 2, that becomes heat 1.
            int lane = t.startLane + k - 1;
            int heat = t.heat;
            while (lane > last) {
                lane -= n;
                ++heat;
            }
            while (hmax[t.gender] > 0 && heat > hmax[t.gender])
                heat -= hmax[t.gender];
            if (auto st = db.exec("UPDATE meldung SET Lauf = ?1, Bahn = ?2 WHERE \"SW-ID\" = ?3 AND Nummer = ?4 AND "
                                  "RecType = " +
                                      detail::sqlStage(core::stage::Prelim),
                                  {p(heat), p(lane), p(sw), p(event)});
                !st)
                return st;
        }
    }
    // Entries still at Lauf -1 after the rotation are reported with their name, first name
    // appended when present, and club.
    for (int e : events)
        for (const auto& r :
             rows(db,
                  "SELECT m.\"SW-ID\", s.Name, s.Vorname, s.KlubAbk FROM meldung m LEFT JOIN schwimmer s "
                  "ON s.\"SW-ID\" = m.\"SW-ID\" WHERE m.Nummer = ?1 AND m.RecType = " +
                      detail::sqlStage(core::stage::Prelim) +
                      " AND m.Lauf = -1 "
                      "ORDER BY m.\"SW-ID\"",
                  {p(e)})) {
            const std::string firstName = r[2].toText();
            report.unplaced.push_back(
                {e, r[0].toInt(), r[1].toText() + (firstName.empty() ? "" : " " + firstName), r[3].toText()});
        }
    // The report counts entries with a heat above 0 in every selected event, including those of
    // the stored teams.
    for (int e : events) {
        const auto c = rows(db,
                            "SELECT COUNT(*) FROM meldung WHERE Nummer = ?1 AND RecType = " +
                                detail::sqlStage(core::stage::Prelim) + " AND Lauf > 0",
                            {p(e)});
        report.entries += c.empty() ? 0 : intOf(c[0][0]);
    }
    return {};
}

} // namespace wavelo::meet
