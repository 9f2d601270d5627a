/*
 * Fills an open meet with generated data. It first saves a meet name and lane settings to the main
 * data, then opens one transaction and inserts sessions, events with one age group each, swimmers,
 * individual entries, and relay teams with their entries, all through five prepared statements.
 * Every random value comes from one generator seeded from the options and drawn in a fixed order,
 * so equal options give equal data. The event plans built while writing events are reused to pick
 * entries and to derive entry and result times. Any failed insert returns an error before the
 * commit at the end.
 */
#include "meet/SyntheticMeet.h"

#include "core/values/SwimTime.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <sqlite3.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace wavelo::meet {

namespace {

// A prepared statement that is finalized on every path.
class Stmt {
public:
    // A failed preparation is only recorded here; callers must check ok() before binding, as
    // fillSyntheticMeet does for all five statements.
    Stmt(sqlite3* db, const char* sql) { m_ok = sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) == SQLITE_OK; }
    ~Stmt() { sqlite3_finalize(m_st); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool ok() const { return m_ok; }
    Stmt& bind(int i, std::int64_t v) {
        sqlite3_bind_int64(m_st, i, v);
        return *this;
    }
    // Each bind returns the statement so that binds chain. SQLITE_TRANSIENT makes SQLite copy the
    // text, so temporary strings bound within a chain are fine.
    Stmt& bind(int i, const std::string& v) {
        sqlite3_bind_text(m_st, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Only SQLITE_DONE counts as success. Resetting and clearing the bindings after every step
    // lets the same statement insert the next row.
    bool run() {
        const bool done = sqlite3_step(m_st) == SQLITE_DONE;
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
        return done;
    }

private:
    sqlite3_stmt* m_st = nullptr;
    bool m_ok = false;
};

// segments is the factor the per-50 time is multiplied by; for relays it is four legs times the
// leg's factor.
struct EventPlan {
    int number = 0, discipline = 0, gender = 0, finals = 0, segments = 1, stroke = 0;
    bool relay = false;
};

// Standard disciplines: (id, distance index, stroke) of individual events, id of relays.
constexpr int kIndividual[][3] = {{1, 1, 0},  {2, 2, 0},  {3, 3, 0},  {4, 4, 0},  {5, 5, 0},  {9, 1, 2},  {10, 2, 2},
                                  {11, 3, 2}, {12, 1, 3}, {13, 2, 3}, {15, 1, 1}, {16, 2, 1}, {17, 3, 1}, {18, 3, 4}};
constexpr int kRelays[][2] = {{21, 1}, {24, 2}, {27, 1}, {36, 1}, {26, 3}};
constexpr int kSegments[] = {1, 1, 2, 4, 8, 16};                   // by distance index 0..5
constexpr int kPer50[] = {300000, 360000, 400000, 340000, 370000}; // 0:30.00 .. by stroke

} // namespace

Status fillSyntheticMeet(store::MeetStore& store, const SyntheticOptions& o) {
    // Without an open meet nothing is touched.
    store::Database* db = store.meet().dbMeeting();
    if (!db)
        return Error{"no meet is open", "fillSyntheticMeet", ""};
    {
        store::MainData d = store.mainData();
        // Exports refuse a meet without a name, as they would for a user.
        if (auto st = d.set("edtBez", "Masters Worlds"); !st.ok())
            return st;
        if (auto st = d.set("RgrBahnLaenge", "1"); !st.ok())
            return st;
        if (auto st = d.set("edtBahnVon", "1"); !st.ok())
            return st;
        if (auto st = d.set("edtBahnBis", std::to_string(o.lanes)); !st.ok())
            return st;
        if (auto st = store.saveMainData(d); !st.ok())
            return st;
    }
    // All later draws come from this one generator, so the insertion order below also fixes the
    // data produced.
    std::mt19937 rng(o.seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };

    store::Transaction tx(*db);
    if (!tx.status().ok())
        return tx.status();
    sqlite3* h = db->handle();
    // Sessions and events are on the meet's own date.
    const std::string date = store.mainData().ageDate().toString(Qt::ISODate).toStdString();

    Stmt period(h, "INSERT INTO abschnitte (Nummer, Datum, Zeit, Titel) VALUES (?1, ?2, ?3, ?4)");
    Stmt event(h, "INSERT INTO rennen (Nummer, \"RN-ID\", ANummer, Sort, Datum, DiszipID, Geschlecht, Lauefe, "
                  "ZeitSumme, CheckFinal, MinAlter, MaxAlter, FinalsChanged) VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?6, 0, 0, "
                  "?7, 0, 99, 0)");
    Stmt group(
        h, "INSERT INTO kategorie (\"RN-ID\", Code, Geschlecht, MinJahr, MaxJahr, Finals, FinalsEff, "
           "ForceFinal, HauptLaufNr, ByRgCount, FinalOrder, Total) VALUES (?1, 1, ?2, 0, 99, ?3, 0, 0, 0, ?4, 0, 0)");
    Stmt swimmer(h,
                 "INSERT INTO schwimmer (\"SW-ID\", Name, Vorname, Birthdate, Jahrgang, Geschlecht, KlubAbk, Nation, "
                 "IstStaffel) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'SUI', ?8)");
    Stmt entry(h,
               "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, IstVM, RiZeit, Bahn, Zeit, SortCode, "
               "IstZielRicht, Rang, DispRang, Reuegeld, MReuegeld) VALUES (?1, ?2, 99, 1, -1, 0, ?3, 0, ?4, ?5, 0, 0, "
               "0, 0, 0)");
    if (!period.ok() || !event.ok() || !group.ok() || !swimmer.ok() || !entry.ok())
        return db->engineError("fillSyntheticMeet");

    for (int p = 1; p <= o.periods; ++p) {
        // Odd periods start at 08:00 and even ones at 14:00; an hour below 10 gets a leading zero,
        // giving "08:00:00".
        const int minutes = 8 * 60 + (p % 2 == 0 ? 6 * 60 : 0);
        const std::string time = (minutes / 60 < 10 ? "0" : "") + std::to_string(minutes / 60) + ":00:00";
        if (!period.bind(1, p).bind(2, date).bind(3, time).bind(4, "Period " + std::to_string(p)).run())
            return db->engineError("abschnitte");
    }
    std::vector<EventPlan> events;
    // Ceiling division: 60 events over 4 periods gives 15 per period. The max guards against zero
    // periods.
    const int perPeriod = (o.events + o.periods - 1) / std::max(1, o.periods);
    int finalsTurn = 0;
    for (int k = 1; k <= o.events; ++k) {
        EventPlan e;
        e.number = k;
        // Odd k is gender 0 and even k is gender 1. The individual index (k-1)/2 makes events 1
        // and 2 share a discipline, one per gender.
        e.gender = (k - 1) % 2;
        e.relay = isSyntheticRelayEvent(k);
        if (e.relay) {
            // Relay disciplines cycle with k/10. k=10 picks index 1 ({24, 2}), so segments is 4 *
            // kSegments[2] = 8.
            const auto& r = kRelays[(k / 10) % std::size(kRelays)];
            e.discipline = r[0];
            e.segments = 4 * kSegments[r[1]];
        } else {
            const auto& d = kIndividual[(k - 1) / 2 % std::size(kIndividual)];
            e.discipline = d[0];
            e.segments = kSegments[d[1]];
            e.stroke = d[2];
        }
        // Only every fifth individual event gets finals. Multiples of 10 are relays, so k=5, 15,
        // 25 and 35 get 1, 2, 3 and 4, and the cycle then repeats.
        if (k % 5 == 0 && !e.relay)
            e.finals = finalsTurn++ % 4 + 1;
        events.push_back(e);
        // With 15 per period, event 16 lands in period 2 with sort (16-1)%15 = 0. The min keeps
        // overflow events in the last period.
        const int p = std::min(o.periods, (k - 1) / std::max(1, perPeriod) + 1);
        // ?1 fills both Nummer and RN-ID, so an event's RN-ID equals its number.
        if (!event.bind(1, k)
                 .bind(2, p)
                 .bind(3, (k - 1) % perPeriod)
                 .bind(4, date)
                 .bind(5, e.discipline)
                 .bind(6, e.gender)
                 .bind(7, e.finals > 0 ? 1 : 0)
                 .run())
            return db->engineError("rennen");
        // Each event gets one open age group (code 1). ByRgCount is 3 only when Finals is 4.
        if (!group.bind(1, k).bind(2, e.gender).bind(3, e.finals).bind(4, e.finals == 4 ? 3 : 0).run())
            return db->engineError("kategorie");
    }

    // Club codes start at C1000; swimmer s belongs to club s % clubs.
    auto club = [](int c) { return "C" + std::to_string(1000 + c); };
    std::vector<int> byGender[2];
    for (int s = 1; s <= o.swimmers; ++s) {
        // Odd ids are gender 1 and even ids gender 0. byGender later pairs each event only with
        // swimmers of its gender.
        const int gender = s % 2;
        byGender[gender].push_back(s);
        const int year = uniform(1980, 2014);
        // Months 1..9 and days 10..19 always form a valid ISO date, for example "2001-03-15".
        const std::string birth =
            std::to_string(year) + "-0" + std::to_string(uniform(1, 9)) + "-1" + std::to_string(uniform(0, 9));
        if (!swimmer.bind(1, s)
                 .bind(2, "Swimmer" + std::to_string(s))
                 .bind(3, gender ? "Eva" : "Max")
                 .bind(4, birth)
                 .bind(5, year)
                 .bind(6, gender)
                 .bind(7, club(s % std::max(1, o.clubs)))
                 .bind(8, 0)
                 .run())
            return db->engineError("schwimmer");
    }

    // Returns 0 for the untimed share of entries. Otherwise it converts the stroke's per-50 value
    // (women add 30000 to the stored value) to hundredths, multiplies by segments, then scales by
    // 100..145 %. Example: H hundredths per 50 over 2 segments gives 2H..2.9H. The result is
    // capped at 359999 hundredths.
    auto entryTime = [&](const EventPlan& e) -> int {
        if (chance(o.untimedShare))
            return 0;
        const int per50 = kPer50[e.stroke] + (e.gender == 1 ? 30000 : 0);
        const int hundredths = core::toHundredths(per50) * e.segments * uniform(100, 145) / 100 / (e.relay ? 1 : 1);
        return core::fromHundredths(std::min(hundredths, 359999));
    };
    // Status 0 is a normal result. If results are not requested, the time is 0. About 2% of
    // entries get status 2 or 3 (half each) and no time. Otherwise the base is the entry time, or
    // 1.3 × per-50 × segments for untimed entries, scaled by 94..106 %.
    auto result = [&](int riZeit, const EventPlan& e, int& status) -> int {
        status = 0;
        if (!o.results)
            return 0;
        if (chance(0.02)) {
            status = chance(0.5) ? 2 : 3;
            return 0;
        }
        int base =
            riZeit > 0 ? core::toHundredths(riZeit) : core::toHundredths(kPer50[e.stroke]) * e.segments * 13 / 10;
        return core::fromHundredths(std::min(base * uniform(94, 106) / 100, 359999));
    };

    std::vector<const EventPlan*> individual, relay;
    for (const auto& e : events)
        (e.relay ? relay : individual).push_back(&e);
    // Holds the (swimmer, event) pairs already written. A repeated draw is skipped, so a swimmer
    // enters an event at most once.
    std::set<std::pair<int, int>> entered;
    int made = 0, attempts = 0;
    // Attempts are capped at 20 × entries, so the loop ends even when the gender pools cannot
    // supply that many distinct pairs; fewer entries may then be written.
    while (made < o.entries && !individual.empty() && attempts < o.entries * 20) {
        ++attempts;
        const EventPlan& e = *individual[static_cast<size_t>(uniform(0, static_cast<int>(individual.size()) - 1))];
        const auto& pool = byGender[e.gender];
        if (pool.empty())
            continue;
        const int s = pool[static_cast<size_t>(uniform(0, static_cast<int>(pool.size()) - 1))];
        if (!entered.insert({s, e.number}).second)
            continue;
        const int ri = entryTime(e);
        int status = 0;
        const int zeit = result(ri, e, status);
        // The status from result() is stored in SortCode.
        if (!entry.bind(1, s).bind(2, e.number).bind(3, ri).bind(4, zeit).bind(5, status).run())
            return db->engineError("meldung");
        ++made;
    }
    // Relay team ids continue after the last swimmer id.
    int teamId = o.swimmers;
    for (int r = 0; r < o.relayEntries && !relay.empty(); ++r) {
        // Relay entries cycle through the relay events. Each full cycle moves to the next club,
        // and after all clubs the team number rises. Example: with 6 relay events and 300 clubs,
        // r=0..5 are team 1 of C1000, r=6 starts C1001, and r=1800 would be team 2 of C1000.
        const EventPlan& e = *relay[static_cast<size_t>(r) % relay.size()];
        const int c = (r / static_cast<int>(relay.size())) % std::max(1, o.clubs);
        const int team = (r / static_cast<int>(relay.size())) / std::max(1, o.clubs) + 1;
        ++teamId;
        // A team is a schwimmer row with IstStaffel 1. It is named after its club and team number
        // and takes the event's gender.
        if (!swimmer.bind(1, teamId)
                 .bind(2, club(c) + " " + std::to_string(team))
                 .bind(3, "")
                 .bind(4, "")
                 .bind(5, 0)
                 .bind(6, e.gender)
                 .bind(7, club(c))
                 .bind(8, 1)
                 .run())
            return db->engineError("schwimmer");
        const int ri = entryTime(e);
        int status = 0;
        const int zeit = result(ri, e, status);
        if (!entry.bind(1, teamId).bind(2, e.number).bind(3, ri).bind(4, zeit).bind(5, status).run())
            return db->engineError("meldung");
    }
    db->touch();
    // The commit happens only here, after every insert succeeded.
    return tx.commit();
}

} // namespace wavelo::meet
