/*
 * Ranks the rounds of an event's age groups and builds the rows of the rounds that follow from
 * those places. rankGroup, finalsEffective and feeLevelFromLimits are pure rules over rows already
 * in ranking order. The Ranking commands read meldung and kategorie, apply those rules and write
 * back only the values that differ. heatsRanking, semiFinalRanking and finalsRanking go through
 * forSelection, which holds one transaction and one swimmer cache for the whole selection:
 * rankHeats then skips its own transaction, while rankSemis and rankFinals open theirs inside it.
 * notRanked runs the same rankers with nobody to ask and never commits, reporting the events that
 * would change or cannot be ranked.
 */
#include "meet/Ranking.h"
#include "meet/Finals.h"
#include "meet/Points.h"
#include "meet/QueryRows.h"
#include "meet/Results.h"
#include "meet/TRennTable.h"

#include "core/Prompter.h"
#include "core/values/Age.h"
#include "core/values/Dates.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "store/engine/Statement.h"
#include "store/lifecycle/MeetStore.h"
#include "store/maindata/LaneOrder.h"
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"

#include <QDate>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;
using store::Database;

// ---- pure rules ----

std::vector<RankOutput> rankGroup(const std::vector<RankInput>& in, int& count) {
    // There is one output slot per input row, so callers look up a row's rank at the row's own
    // position. Slots this function never fills keep RankOutput's defaults.
    std::vector<RankOutput> out(in.size());
    count = 0;
    if (in.empty())
        return out;
    // The input must already be in ranking order (round, status, time). When even the first row
    // has no valid time and a status of 0 or 1, no row can hold a place. Every slot then stays
    // default and count stays 0, which callers treat as a group that cannot be ranked.
    if (!isValidResult(in[0].zeit) && in[0].sortCode <= 1)
        return out;
    int next = 1;
    size_t i = 0;
    while (i < in.size()) {
        size_t j = i + 1;
        // A tie run is rows with the same round, the same status and the same time to the
        // hundredth. zeit / 10 drops the last digit, so the judge digit alone never splits rows
        // here.
        while (j < in.size() && in[j].round == in[i].round && in[j].sortCode == in[i].sortCode &&
               in[j].zeit / 10 == in[i].zeit / 10)
            ++j;
        const size_t size = j - i;
        if (size == 1) {
            out[i] = {next, false};
        } else {
            // Both flags must hold for the whole run before the judge's order may break the tie.
            bool oneHeat = true, allJudged = true;
            for (size_t k = i; k < j; ++k) {
                oneHeat = oneHeat && in[k].heat == in[i].heat;
                allJudged = allJudged && judgePlace(in[k].zeit) != 0;
            }
            // Example: next is 4 and three tied rows from one heat have judge places 2, 1 and 3.
            // They get ranks 5, 4 and 6, and all three are marked judge-decided.
            if (oneHeat && allJudged) {
                // Rank = next + how many rows the judge placed before this one.
                for (size_t k = i; k < j; ++k) {
                    int before = 0;
                    for (size_t m = i; m < j; ++m)
                        before += judgePlace(in[m].zeit) < judgePlace(in[k].zeit) ? 1 : 0;
                    out[k] = {next + before, true};
                }
            } else {
                // Otherwise every row of the run shares the place. With next 4 and three tied rows
                // from different heats, all three get 4.
                for (size_t k = i; k < j; ++k)
                    out[k] = {next, false};
            }
        }
        // Places move on by the run's size, so ties leave gaps: after three rows tied at 4, the
        // next row gets 7. Places also run on across a change of round.
        next += static_cast<int>(size);
        i = j;
    }
    // Once the first row was rankable, count is the number of rows passed, status rows included.
    count = next - 1;
    return out;
}

// Maps the stored finals scheme to the number of finals it asks for. Scheme 4, the scheme
// rankSemis treats as having semi-finals, asks for 2. Any scheme outside 1 to 4 asks for none.
int finalsWanted(int finals) {
    switch (finals) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 2;
    default: return 0;
    }
}

int finalsEffective(int finals, int total, int lanes, bool forceFinal) {
    const int c = finalsWanted(finals);
    // Nobody ranked means nobody to swim a final, whatever the scheme or the force flag say.
    if (total <= 0)
        return 0;
    // The wanted number stands in these cases: it is one final or none, the group forces it, no
    // lane count is set, or enough swimmers ranked to fill every final.
    if (c <= 1 || forceFinal || lanes <= 0 || total >= c * lanes)
        return c;
    // Otherwise there are only as many finals as the ranked swimmers fill, rounded up. Scheme 3
    // with 8 lanes and 10 ranked gives (10 - 1) / 8 + 1 = 2.
    return (total - 1) / lanes + 1;
}

// The fee level counts the leading limits the time is above, and a limit of 0 or less ends the
// count. With limits {6000, 6500, 0}, zeit 6200 gives 1 and zeit 7000 gives 2. A zeit of 0 stops
// at the first positive limit and gives 0. The stored MReuegeld level is a floor the result never
// drops below.
int feeLevelFromLimits(core::SwimTime zeit, int mReuegeld, const std::array<int, 3>& limits) {
    int i = 0;
    for (int limit : limits) {
        if (limit <= 0 || limit >= zeit)
            break;
        ++i;
    }
    return std::max(mReuegeld, i);
}

// ---- the commands ----

namespace {

// Holds one kategorie row as the rankers need it. Gender 2 and maxAge 99 match the fallbacks
// ageGroupsOf passes to intOf for those columns.
struct AgeGroup {
    int code = 0, gender = 2, minAge = 0, maxAge = 99, finals = 0;
    bool force = false;
    std::array<int, 3> limits{};
};

// Groups come ordered by code, and that order decides where an entry goes in rankHeatsInRun: its
// lowest fitting code takes its own row, and each higher one gets a copy.
std::vector<AgeGroup> ageGroupsOf(Database& db, int event) {
    std::vector<AgeGroup> out;
    for (const auto& r : rows(db,
                              "SELECT k.Code, k.Geschlecht, k.MinJahr, k.MaxJahr, k.Finals, k.ForceFinal, k.Limite1, "
                              "k.Limite2, k.Limite3 FROM kategorie k JOIN rennen r ON r.\"RN-ID\" = k.\"RN-ID\" WHERE "
                              "r.Nummer = ?1 ORDER BY k.Code",
                              {p(event)})) {
        AgeGroup g;
        g.code = intOf(r[0]);
        g.gender = intOf(r[1], 2);
        g.minAge = intOf(r[2]);
        g.maxAge = intOf(r[3], 99);
        g.finals = intOf(r[4]);
        g.force = intOf(r[5]) != 0;
        g.limits = {intOf(r[6]), intOf(r[7]), intOf(r[8])};
        out.push_back(g);
    }
    return out;
}

// The primary key after the index fields, as the engine orders equal keys.
constexpr const char* kKeyOrder = "\"SW-ID\", Nummer, RecType, KatCode";

} // namespace

// m_ask may be null. Status lines and questions then go without a prompter.
Ranking::Ranking(store::MeetStore& store, core::Prompter* ask) : m_store(store), m_ask(ask) {}
Ranking::~Ranking() = default;

// Every status line is kept in m_status as well as shown, so a run without a prompter still has
// its log.
void Ranking::status(const std::string& text) {
    m_status.push_back(text);
    if (m_ask)
        m_ask->setStatusText(text);
}

// Gives the event number with its discipline text. An event missing from rennen gets the
// unknown-discipline text instead of an error.
std::string Ranking::eventLine(int event) {
    Database& db = *m_store.meet().dbMeeting();
    const auto r = rows(db, "SELECT DiszipID FROM rennen WHERE Nummer = ?1", {p(event)});
    const std::string discipline = r.empty() ? std::string(core::unknownDisciplineText())
                                             : store::disciplineTextById(m_store.base().dbStamm(), intOf(r[0][0]),
                                                                         m_store.mainData().distanceUnit());
    return core::text("S18") + std::to_string(event) + "  " + discipline;
}

Outcome<bool> Ranking::forSelection(std::string_view selection, Outcome<bool> (Ranking::*fn)(int)) {
    // The "for all" answer to the no-time question belongs to one run, so it is cleared before the
    // first event.
    m_noTimeMode = 0;
    // The run is one transaction (each event's own becomes a savepoint in it), so a run stopped by
    // a crash leaves all its events ranked or none. Ranking every event of a meet takes well under
    // a second; a cancelled run keeps the events it finished.
    store::Transaction run(*m_store.meet().dbMeeting());
    if (!run.status())
        return run.status().error();
    // Swimmers and the points table are read once for all the run's events.
    m_cache.reset();
    // m_inRun tells rankHeats to use this transaction and this cache. The Leave guard clears the
    // flag on every return, error returns included.
    m_inRun = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_inRun};
    TRennTable cursor(*m_store.meet().dbMeeting(), m_store.base().dbStamm(), m_store.meetingIni());
    cursor.select(selection, true, true);
    bool completed = true;
    while (completed && cursor.next()) {
        // Only cursor rows whose stage is -1 are ranked; every other cursor row is passed over.
        if (cursor.stage() != -1)
            continue;
        // A cancel becomes a false result. That ends the loop but still reaches the commit, so the
        // events ranked before the cancel stay.
        auto r = isCancelled() ? Outcome<bool>(false) : (this->*fn)(cursor.number());
        // An error returns before the commit, so the run's transaction is never committed.
        if (!r)
            return r;
        completed = *r;
    }
    if (auto st = run.commit(); !st)
        return st.error();
    // false tells the caller that the run stopped early: by a cancel, by a stop at the no-time
    // question, or by a ranker that returned false.
    return completed;
}

Outcome<std::vector<int>> Ranking::notRanked(Round round, std::string_view selection) {
    Database& db = *m_store.meet().dbMeeting();
    // Nobody is asked: each question takes the answer that changes nothing.
    struct Trial {
        Ranking& r;
        core::Prompter* ask;
        bool inRun;
        ~Trial() {
            r.m_ask = ask;
            r.m_trial = false;
            r.m_inRun = inRun;
            r.m_cache.reset();
        }
    } restore{*this, m_ask, m_inRun};
    // With no prompter, each question falls to the answer that changes nothing.
    // mayReplaceLaterRounds declines, and the no-time question leaves the swimmer as he is.
    m_ask = nullptr;
    m_trial = true;
    m_noTimeMode = 0;
    // Never committed: whatever the ranking writes in here is rolled back when it ends.
    store::Transaction trial(db);
    if (!trial.status())
        return trial.status().error();
    m_cache.reset();
    m_inRun = true;
    std::vector<int> out;
    {
        TRennTable cursor(db, m_store.base().dbStamm(), m_store.meetingIni());
        cursor.select(selection, true, true);
        while (cursor.next()) {
            if (cursor.stage() != -1)
                continue;
            const int event = cursor.number();
            // m_unrankable is judged per event here, so it is reset before each event.
            m_unrankable = 0;
            // The engine's total change counter is read before and after the ranker. The rankers
            // skip rows whose values stay, so an event with nothing new shows no change.
            const long long before = sqlite3_total_changes64(db.handle());
            auto r = round == Round::Heats   ? rankHeats(event)
                     : round == Round::Semis ? rankSemis(event)
                                             : rankFinals(event);
            if (!r)
                return r.error();
            // An event is reported when a group could not be ranked, when rows to rebuild were
            // refused, or when any row would be written.
            if (m_unrankable > 0 || sqlite3_total_changes64(db.handle()) != before)
                out.push_back(event);
        }
    }
    // The trial rankers called eventDone. Clearing the summary keeps their counts out of the
    // report of the next real run.
    m_summary = {};
    return out;
}

// Adds the places the event's rankers counted to the run summary. The rankers reset m_eventPlaces
// when they start and call this only after their writes succeeded.
void Ranking::eventDone() {
    ++m_summary.events;
    m_summary.places += m_eventPlaces;
    m_eventPlaces = 0;
}

Outcome<bool> Ranking::heatsRanking(std::string_view selection) { return forSelection(selection, &Ranking::rankHeats); }
Outcome<bool> Ranking::semiFinalRanking(std::string_view selection) {
    return forSelection(selection, &Ranking::rankSemis);
}
Outcome<bool> Ranking::finalsRanking(std::string_view selection) {
    return forSelection(selection, &Ranking::rankFinals);
}

// What replacing the later rounds throws away, round by round: "8 results of the A - Final".
std::string Ranking::lostResults(int event, int limit) {
    Database& db = *m_store.meet().dbMeeting();
    // A later round has a lower RecType than limit. A row counts as a lost result when it holds a
    // time above 10 or a status above 1. Rounds come highest RecType first.
    const auto counts = rows(db,
                             "SELECT RecType, COUNT(*) FROM meldung WHERE Nummer = ?1 AND RecType < ?2 AND "
                             "(IFNULL(Zeit, 0) > 10 OR IFNULL(SortCode, 0) > 1) GROUP BY RecType ORDER BY RecType DESC",
                             {p(event), p(limit)});
    std::string out;
    for (const auto& c : counts) {
        const int stage = intOf(c[0]);
        std::string name;
        switch (stage) {
        case core::stage::FinalA:
        case core::stage::FinalB:
        // The three lettered finals use their long stage text. Every other round takes an item of
        // the M198 list: 3 for the final, 2 for the semi-final, 5 for any other round.
        case core::stage::FinalC: name = core::trim(core::stageLongText(stage, 1)); break;
        case core::stage::Final: name = core::listItem(core::text("M198"), 3); break;
        case core::stage::Semi: name = core::listItem(core::text("M198"), 2); break;
        default: name = core::listItem(core::text("M198"), 5); break;
        }
        // Each round becomes one M385 entry holding its count and round name, and the entries are
        // joined with commas.
        out += (out.empty() ? "" : ", ") + core::textFmt("M385", intOf(c[1]), name);
    }
    return out;
}

// Returns Nothing when no row of a later round exists, Allowed when those rows may be rebuilt, and
// Declined when the user says no or there is nobody to ask.
Ranking::Replace Ranking::mayReplaceLaterRounds(int event, int limit, const std::string& line) {
    Database& db = *m_store.meet().dbMeeting();
    status(core::text("M87"));
    const auto later = rows(db,
                            "SELECT COUNT(*), SUM(CASE WHEN IFNULL(Zeit, 0) > 0 THEN 1 ELSE 0 END) FROM meldung WHERE "
                            "Nummer = ?1 AND RecType < ?2",
                            {p(event), p(limit)});
    if (later.empty() || intOf(later[0][0]) == 0)
        return Replace::Nothing;
    const auto ev = rows(db, "SELECT IFNULL(FinalsChanged, 0) FROM rennen WHERE Nummer = ?1", {p(event)});
    // A set FinalsChanged flag calls for the question even when no later row holds a time.
    // rankHeatsInRun clears the flag after a successful rebuild.
    const bool changed = !ev.empty() && intOf(ev[0][0]) != 0;
    // Asked when any row to be replaced holds a time, not only the first one: a result further down
    // would otherwise go without a word.
    if ((changed || intOf(later[0][1]) > 0) && !replaceWithoutAsking) {
        const std::string round =
            core::toUpperUtf8(core::listItem(core::text("M198"), limit == core::stage::Prelim ? 1 : 2));
        std::string question = core::textFmt("M193", line, round);
        if (const std::string lost = lostResults(event, limit); !lost.empty())
            question += "\n" + core::textFmt("M386", lost, event);
        // With no prompter the answer counts as no.
        if (!(m_ask && m_ask->askYesNo(question))) {
            // Rows to be rebuilt that nobody may replace: what stands there is out of date.
            if (m_trial && changed)
                ++m_unrankable;
            return Replace::Declined;
        }
    }
    return Replace::Allowed;
}

// Results go first, then the entry rows of the same rounds. Rows of round limit and above are
// kept.
Status Ranking::deleteLaterRounds(int event, int limit) {
    Database& db = *m_store.meet().dbMeeting();
    if (auto st = db.exec("DELETE FROM resultate WHERE Nummer = ?1 AND RecType < ?2", {p(event), p(limit)}); !st)
        return st;
    return db.exec("DELETE FROM meldung WHERE Nummer = ?1 AND RecType < ?2", {p(event), p(limit)});
}

// Per-run data: each swimmer's gender and two ages, plus the points table. cache() builds it once,
// and every event of the run shares it.
struct Ranking::RunCache {
    struct Swimmer {
        int gender = 0;
        int age = 0;       // for the age groups
        int pointsAge = 0; // for the points table: 0 without a birth date, relays too
    };
    std::unordered_map<std::int64_t, Swimmer> swimmers;
    Swimmer unknown; // an entry whose swimmer is missing
    Points points;
    explicit RunCache(store::MeetStore& store) : points(store) {}
};

Ranking::RunCache& Ranking::cache() {
    if (m_cache)
        return *m_cache;
    // Built on first use. forSelection, notRanked and rankHeats outside a run drop it, so that
    // changed swimmers are read again.
    m_cache = std::make_unique<RunCache>(m_store);
    // Every swimmer of the meet in one pass: far cheaper than finding each entry's swimmer by key.
    const QDate ageDate = m_store.mainData().ageDate();
    const int ageRule = m_store.mainData().ageRule();
    // Ages are stored per birth-date text and relay flag, since many swimmers share a birth date.
    std::map<std::pair<std::string, bool>, std::pair<int, int>> ages;
    auto ageOf = [&](const std::string& birthdate, bool relay) {
        const auto key = std::make_pair(birthdate, relay);
        auto it = ages.find(key);
        if (it == ages.end()) {
            const QDate birth = core::storedDate(birthdate);
            // A relay team's age comes from relayAge of its birth year, or is kNoBirthAge when the
            // date is invalid. A single swimmer goes through swimmerAge even with an invalid date.
            // The points age is 0 for any invalid date.
            const int age = relay ? (birth.isValid() ? core::relayAge(birth.year(), ageDate) : core::kNoBirthAge)
                                  : core::swimmerAge(birth, ageDate, ageRule);
            const int pointsAge = birth.isValid() ? core::swimmerAge(birth, ageDate, ageRule) : 0;
            it = ages.emplace(key, std::make_pair(age, pointsAge)).first;
        }
        return it->second;
    };
    Database& db = *m_store.meet().dbMeeting();
    store::Statement q(db.handle(), "SELECT \"SW-ID\", Birthdate, IFNULL(Geschlecht, 0), IFNULL(IstStaffel, 0) FROM "
                                    "schwimmer");
    // When the statement fails, the map stays empty and every entry falls back to the unknown
    // swimmer.
    if (q.ok()) {
        while (q.next()) {
            RunCache::Swimmer s;
            s.gender = static_cast<int>(q.columnInt(2));
            std::tie(s.age, s.pointsAge) = ageOf(q.columnText(1), q.columnInt(3) != 0);
            m_cache->swimmers.emplace(q.columnInt(0), std::move(s));
        }
    }
    // The unknown swimmer gets the ages an empty birth date gives a single swimmer.
    std::tie(m_cache->unknown.age, m_cache->unknown.pointsAge) = ageOf({}, false);
    return *m_cache;
}

namespace {

// A column that may be empty, as read for comparing a stored row with the one to be written.
constexpr std::int64_t kNull = std::numeric_limits<std::int64_t>::min();
// An empty column reads as kNull, so it equals only another empty column and never a stored 0.
std::int64_t nullable(const store::Statement& q, int i) { return q.columnIsNull(i) ? kNull : q.columnInt(i); }

// A row statement prepared once for the event, its values bound as they are.
class RowWriter {
public:
    RowWriter(Database& db, const std::string& sql) : m_lease(db.prepared(sql)) {}
    // Binds the values in order, starting at ?1. sqlite3_reset keeps earlier bindings, so each
    // call must pass a value for every parameter of its statement.
    Status run(std::initializer_list<std::int64_t> values) {
        store::Statement& st = *m_lease;
        // When the statement failed to prepare, every call reports that error and never steps.
        if (!st.ok())
            return makeError(st.error(), "meldung");
        sqlite3_stmt* h = st.handle();
        sqlite3_reset(h);
        int i = 0;
        for (std::int64_t v : values)
            sqlite3_bind_int64(h, ++i, v);
        return st.run("meldung");
    }

private:
    Database::Prepared m_lease;
};

} // namespace

// The heats of an event, read once: every entry is assigned to its age groups (copies for further
// groups), every group ranked and qualified in memory, then each row written only when something
// of it changed, so ranking again with nothing new writes nothing. Every question and the last
// cancel check come before the first write: a run stopped at them leaves the event as it was.
Outcome<bool> Ranking::rankHeatsInRun(int event, const std::string& line) {
    Database& db = *m_store.meet().dbMeeting();
    // The question comes before anything is read or written. A no leaves the event untouched and
    // returns true, so the run goes on with the next event.
    const Replace replace = mayReplaceLaterRounds(event, core::stage::Prelim, line);
    if (replace == Replace::Declined)
        return true;
    RunCache& run = cache();
    const auto groups = ageGroupsOf(db, event);

    // The IFNULL fallbacks of -1 mark an empty rank, DispRang, fee or points. A stored empty
    // therefore always differs from a computed value and gets written. katCode -1 marks an entry
    // with no group stored.
    struct Entry {
        std::int64_t rowid = 0, swId = 0;
        int zeit = 0, sortCode = 0, katCode = -1, heat = 0, mReuegeld = 0;
        int rang = -1, judged = 0, dispRang = -1, reuegeld = -1, punkte = -1; // -1: empty
        // As stored, for comparing copies.
        std::int64_t istVM = kNull, riZeit = kNull, bahn = kNull, rawZeit = kNull, rawMReuegeld = kNull;
        const RunCache::Swimmer* swimmer = nullptr;
    };
    // entries holds the entrants' own rows. oldCopies holds the rows with Lauf -2, which an
    // earlier ranking made for further age groups; the copy insert below sets that -2.
    std::vector<Entry> entries, oldCopies;
    {
        auto lease =
            db.prepared("SELECT rowid, \"SW-ID\", IFNULL(Zeit, 0), IFNULL(SortCode, 0), IFNULL(KatCode, -1), "
                        "IFNULL(Lauf, 0), IFNULL(MReuegeld, 0), IFNULL(Rang, -1), IFNULL(IstZielRicht, 0), "
                        "IFNULL(DispRang, -1), IFNULL(Reuegeld, -1), IFNULL(Punkte, -1), IstVM, RiZeit, Bahn, Zeit, "
                        "MReuegeld FROM meldung WHERE Nummer = ?1 AND RecType = " +
                        detail::sqlStage(core::stage::Prelim) + " ORDER BY Lauf, Bahn, \"SW-ID\", KatCode");
        store::Statement& q = *lease;
        if (!q.ok())
            return makeError(q.error(), "meldung");
        q.bind(1, store::Value(event));
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            Entry e;
            e.rowid = q.columnInt(0);
            e.swId = q.columnInt(1);
            e.zeit = static_cast<int>(q.columnInt(2));
            e.sortCode = static_cast<int>(q.columnInt(3));
            e.katCode = static_cast<int>(q.columnInt(4));
            e.heat = static_cast<int>(q.columnInt(5));
            e.mReuegeld = static_cast<int>(q.columnInt(6));
            e.rang = static_cast<int>(q.columnInt(7));
            e.judged = static_cast<int>(q.columnInt(8));
            e.dispRang = static_cast<int>(q.columnInt(9));
            e.reuegeld = static_cast<int>(q.columnInt(10));
            e.punkte = static_cast<int>(q.columnInt(11));
            e.istVM = nullable(q, 12);
            e.riZeit = nullable(q, 13);
            e.bahn = nullable(q, 14);
            e.rawZeit = nullable(q, 15);
            e.rawMReuegeld = nullable(q, 16);
            const auto sw = run.swimmers.find(e.swId);
            // An entry whose swimmer is missing from schwimmer takes the unknown swimmer's ages
            // and gender.
            e.swimmer = sw == run.swimmers.end() ? &run.unknown : &sw->second;
            // The extra rows of an earlier assignment are made again below, or kept where equal.
            (e.heat == -2 ? oldCopies : entries).push_back(e);
        }
        // A step that ends in anything but SQLITE_DONE is an engine error, not the end of the
        // rows.
        if (rc != SQLITE_DONE)
            return db.engineError("meldung");
    }

    // One row to write: either the entry's own row in its first fitting group, or a copy for each
    // further group. The rank, fee and points fields are filled by the passes below.
    struct Row {
        size_t entry; // index into `entries`
        int katCode = 0;
        bool copy = false;
        int sortCode = 0;
        int rang = 0, reuegeld = 0;
        bool judged = false;
        int punkte = 0;
    };
    std::vector<Row> out;
    out.reserve(entries.size() + entries.size() / 4);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        int sortCode = e.sortCode;
        std::vector<int> matches;
        // An entry fits every group whose age range holds its age and whose gender genderFits
        // accepts.
        for (const AgeGroup& g : groups)
            if (g.minAge <= e.swimmer->age && e.swimmer->age <= g.maxAge &&
                core::genderFits(e.swimmer->gender, g.gender))
                matches.push_back(g.code);
        if (matches.empty()) {
            // An entry that fits no group is filed under the code core::stage::Prelim, which the
            // passes below treat as the no-age-group bucket. It gets at least status 1, the status
            // ListOptions skips as out of competition.
            out.push_back({i, core::stage::Prelim, false, sortCode <= 0 ? 1 : sortCode});
            continue;
        }
        // The entry is asked about only when it has no valid time and status 0, and the run has
        // not chosen to leave all such entries (mode 2). Mode 1 marks the entry without asking.
        // With no prompter the entry is left.
        if (!isValidResult(e.zeit) && sortCode == 0 && m_noTimeMode != 2) {
            int choice = m_noTimeMode == 1 ? 0 : 2;
            if (m_noTimeMode == 0 && m_ask) {
                const auto who = rows(db, "SELECT Name, Vorname FROM schwimmer WHERE \"SW-ID\" = ?1", {p(e.swId)});
                const std::string family = who.empty() ? std::to_string(e.swId) : who[0][0].toText();
                const std::string first = who.empty() ? std::string() : who[0][1].toText();
                const std::string name =
                    first.empty() ? family : core::swimmerName(family, first, store::ruleContext().nameStyle);
                const std::vector<std::string> captions{core::text("G141"), core::text("G143"), core::text("G142"),
                                                        core::text("G144"), core::text("G94")};
                // Enter leaves the swimmer: marking "did not start" is a result, given only on purpose.
                choice = m_ask->askChoice(core::textFmt("M89", line, name), captions, 4, 2);
            }
            // A negative choice or choice 4 returns before any write, so nothing of this event
            // changes.
            if (choice < 0 || choice == 4)
                return false;
            // m_noTimeMode lives on through the later events of the run. Choice 1 marks every
            // later such entry, and choice 3 leaves them all unasked.
            if (choice == 1)
                m_noTimeMode = 1;
            if (choice == 3)
                m_noTimeMode = 2;
            // Marking gives the entry's rows status 3. Choice 2 keeps status 0, so the entry keeps
            // no valid time.
            if (choice == 0 || choice == 1)
                sortCode = 3;
        }
        // The first match takes the entry's own row; each further match becomes a copy.
        for (size_t k = 0; k < matches.size(); ++k)
            out.push_back({i, matches[k], k > 0, sortCode});
    }

    // Rank each group in `Zeiten` order: status, time, then the primary key.
    std::map<int, std::vector<size_t>> byGroup;
    for (size_t r = 0; r < out.size(); ++r)
        byGroup[out[r].katCode].push_back(r);
    // The sort is stable, so rows equal in status, time and SW-ID keep the read order of heat,
    // lane, SW-ID and KatCode.
    auto inZeitenOrder = [&](std::vector<size_t>& members) {
        std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) {
            const Entry& ea = entries[out[a].entry];
            const Entry& eb = entries[out[b].entry];
            return std::make_tuple(out[a].sortCode, ea.zeit, ea.swId) <
                   std::make_tuple(out[b].sortCode, eb.zeit, eb.swId);
        });
    };
    // Ranked count per group code. Qualification and kategorie.Total read it below.
    std::map<int, int> totals;
    for (const AgeGroup& g : groups) {
        auto it = byGroup.find(g.code);
        if (it == byGroup.end())
            continue;
        std::vector<size_t>& members = it->second;
        inZeitenOrder(members);
        std::vector<RankInput> in;
        in.reserve(members.size());
        for (size_t r : members) {
            const Entry& e = entries[out[r].entry];
            in.push_back({core::stage::Prelim, out[r].sortCode, e.zeit, e.heat});
        }
        int count = 0;
        const auto ranks = rankGroup(in, count);
        // A group with rows but no rankable first row counts toward m_unrankable, which notRanked
        // reports.
        if (count == 0)
            ++m_unrankable;
        totals[g.code] = count;
        m_eventPlaces += count;
        for (size_t k = 0; k < members.size(); ++k) {
            Row& row = out[members[k]];
            const Entry& e = entries[row.entry];
            row.rang = ranks[k].rang;
            row.judged = ranks[k].judgeDecided;
            // A group that cannot be ranked loses its old ranks: they belong to results that changed.
            row.reuegeld = count == 0 ? std::max(0, e.reuegeld) : feeLevelFromLimits(in[k].zeit, e.mReuegeld, g.limits);
        }
    }
    // The no-age-group bucket is never looked up by a real group code, so it is numbered here
    // instead.
    if (auto it = byGroup.find(core::stage::Prelim); it != byGroup.end()) {
        // Without an age group: numbered in time order, no ties.
        std::vector<size_t>& members = it->second;
        inZeitenOrder(members);
        int n = 0;
        for (size_t r : members) {
            out[r].rang = ++n;
            // Their fee stays as stored, and an empty fee is written as 0.
            out[r].reuegeld = std::max(0, entries[out[r].entry].reuegeld);
        }
    }

    // The number of finals and the qualifiers of each age group, from the ranks just made.
    const store::LaneSettings lanes = m_store.mainData().lanes();
    const int laneCount = store::laneCount(lanes);
    const bool noFinalFee = finalistsPayNoFee(m_store);
    struct Later {
        NextRoundRow row;
        int katCode = 0, punkte = 0;
    };
    std::vector<Later> later;
    std::map<int, int> effective;
    for (const AgeGroup& g : groups) {
        // A group with no ranked row has a total of 0 and so no finals.
        const int total = totals.count(g.code) ? totals[g.code] : 0;
        const int eff = finalsEffective(g.finals, total, laneCount, g.force);
        effective[g.code] = eff;
        if (total <= 0 || eff <= 0)
            continue;
        std::vector<HeatsRow> heats;
        std::map<std::int64_t, size_t> rowOf;
        for (size_t r : byGroup[g.code]) {
            const Entry& e = entries[out[r].entry];
            heats.push_back({e.swId, out[r].sortCode, e.zeit, out[r].rang, out[r].judged, 0});
            rowOf.emplace(e.swId, r);
        }
        // qualifiersFromHeats gets the group's heat rows in rank order and returns the rows of the
        // next round. rowOf finds each qualifier's heat row again by SW-ID, since a swimmer has
        // one row per group.
        for (const NextRoundRow& q : qualifiersFromHeats(g.finals, eff, lanes, std::move(heats))) {
            const Entry& e = entries[out[rowOf[q.swId]].entry];
            // A next-round row starts with the points of time 0 and status 0.
            later.push_back({q, g.code, run.points.pointsOf(event, e.swimmer->gender, e.swimmer->pointsAge, 0, 0)});
            // When finalists pay no fee, a qualifier's heat row keeps only its MReuegeld level,
            // and the limits no longer count.
            if (noFinalFee)
                out[rowOf[q.swId]].reuegeld = e.mReuegeld;
        }
    }

    // Points follow the status the ranking sets; computing them here writes each row once.
    for (Row& row : out) {
        const Entry& e = entries[row.entry];
        // Each row's points use its own status, so a status of 3 set at the no-time question is
        // counted here.
        row.punkte = run.points.pointsOf(event, e.swimmer->gender, e.swimmer->pointsAge, e.zeit, row.sortCode);
    }

    // This is the last cancel check. Every later step writes, so a cancel here leaves the event as
    // it was read.
    if (isCancelled())
        return false;

    // ---- writing: only what differs from the stored rows ----
    if (replace == Replace::Allowed)
        if (auto st =
                db.exec("DELETE FROM resultate WHERE Nummer = ?1 AND RecType < ?2", {p(event), p(core::stage::Prelim)});
            !st)
            return st.error();
    RowWriter remove(db, "DELETE FROM meldung WHERE rowid = ?1");
    // Extra rows no swimmer needs any more go first, so no key the main rows take meets an old one.
    std::map<std::pair<std::int64_t, int>, const Entry*> copyAt;
    // Stored copies indexed by swimmer and group, so the second pass can compare a planned copy
    // with the one already there.
    for (const Entry& c : oldCopies)
        copyAt[{c.swId, c.katCode}] = &c;
    std::set<std::pair<std::int64_t, int>> wanted;
    for (const Row& row : out)
        if (row.copy)
            wanted.insert({entries[row.entry].swId, row.katCode});
    // A stored copy for a group the swimmer no longer needs is deleted.
    for (const Entry& c : oldCopies)
        if (!wanted.count({c.swId, c.katCode}))
            if (auto st = remove.run({c.rowid}); !st)
                return st.error();

    // Only the columns that change are set: each indexed column set costs an index entry.
    RowWriter full(db, "UPDATE meldung SET KatCode = ?2, SortCode = ?3, IstZielRicht = ?4, Rang = ?5, DispRang = 0, "
                       "Reuegeld = ?6, Punkte = ?7 WHERE rowid = ?1");
    // Used when neither KatCode nor SortCode changes. It leaves those columns alone, so their
    // index entries are not touched.
    RowWriter ranks(db, "UPDATE meldung SET IstZielRicht = ?2, Rang = ?3, DispRang = 0, Reuegeld = ?4, Punkte = ?5 "
                        "WHERE rowid = ?1");
    // A copy takes the stored columns from the entry's own row, and its new group, status, ranks,
    // fee and points from the bound values. Lauf -2 marks it for the next ranking.
    RowWriter copy(db, "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, IstVM, RiZeit, "
                       "Bahn, Zeit, SortCode, IstZielRicht, Rang, DispRang, Reuegeld, MReuegeld, Punkte) SELECT "
                       "\"SW-ID\", Nummer, RecType, ?2, -2, IstVM, RiZeit, Bahn, Zeit, ?3, ?4, ?5, 0, ?6, MReuegeld, "
                       "?7 FROM meldung WHERE rowid = ?1");
    // A stored DispRang other than 0 also counts as a difference, since every write resets
    // DispRang to 0.
    auto sameValues = [](const Entry& e, const Row& row) {
        return e.sortCode == row.sortCode && e.rang == row.rang && (e.judged != 0) == row.judged && e.dispRang == 0 &&
               e.reuegeld == row.reuegeld && e.punkte == row.punkte;
    };
    // Own rows are written first and copies second. An own row moving to another group frees its
    // old key, which includes KatCode, before a copy may take that key.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Row& row : out) {
            if (row.copy != (pass == 1))
                continue;
            const Entry& e = entries[row.entry];
            const std::int64_t judged = row.judged ? 1 : 0;
            if (row.copy) {
                auto it = copyAt.find({e.swId, row.katCode});
                if (it != copyAt.end()) {
                    const Entry& c = *it->second;
                    // A stored copy stays only when its ranks and the columns copied from the own
                    // row still match. Otherwise it is deleted and inserted again.
                    if (sameValues(c, row) && c.istVM == e.istVM && c.riZeit == e.riZeit && c.bahn == e.bahn &&
                        c.rawZeit == e.rawZeit && c.rawMReuegeld == e.rawMReuegeld)
                        continue;
                    if (auto st = remove.run({c.rowid}); !st)
                        return st.error();
                }
                if (auto st =
                        copy.run({e.rowid, row.katCode, row.sortCode, judged, row.rang, row.reuegeld, row.punkte});
                    !st)
                    return st.error();
                continue;
            }
            if (e.katCode == row.katCode && sameValues(e, row))
                continue;
            // A row whose group or status changed takes the full update; a row with only new
            // ranks, fee or points takes the shorter one.
            auto st = e.katCode == row.katCode && e.sortCode == row.sortCode
                          ? ranks.run({e.rowid, judged, row.rang, row.reuegeld, row.punkte})
                          : full.run({e.rowid, row.katCode, row.sortCode, judged, row.rang, row.reuegeld, row.punkte});
            if (!st)
                return st.error();
        }
    }

    for (const AgeGroup& g : groups) {
        const int total = totals.count(g.code) ? totals[g.code] : 0;
        // The IS NOT checks write only groups whose numbers changed, and they count an empty
        // column as different from any number.
        if (auto st = db.exec("UPDATE kategorie SET Total = ?1, FinalsEff = ?2 WHERE Code = ?3 AND \"RN-ID\" = (SELECT "
                              "\"RN-ID\" FROM rennen WHERE Nummer = ?4) AND (Total IS NOT ?1 OR FinalsEff IS NOT ?2)",
                              {p(total), p(effective[g.code]), p(g.code), p(event)});
            !st)
            return st.error();
    }

    // The later rounds: rows equal to what qualification makes stay, the others are made again;
    // swim-offs and rows of swimmers who no longer qualify go.
    if (replace == Replace::Allowed || !later.empty()) {
        using Key = std::tuple<std::int64_t, int, int>; // SW-ID, round, age group
        std::map<Key, const Later*> planned;
        for (const Later& l : later)
            planned[{l.row.swId, l.row.round, l.katCode}] = &l;
        std::set<Key> keep;
        // With Replace::Nothing no later row exists, so the read is skipped and every planned row
        // is inserted.
        if (replace == Replace::Allowed) {
            store::Statement q(db.handle(),
                               "SELECT rowid, \"SW-ID\", RecType, KatCode, Lauf, IstVM, RiZeit, Bahn, Zeit, "
                               "SortCode, IstZielRicht, Rang, DispRang, Reuegeld, MReuegeld, Punkte FROM "
                               "meldung WHERE Nummer = ?1 AND RecType < ?2");
            q.bind(1, store::Value(event));
            q.bind(2, store::Value(core::stage::Prelim));
            std::vector<std::int64_t> stale;
            while (q.next()) {
                const Key key{q.columnInt(1), static_cast<int>(q.columnInt(2)), static_cast<int>(q.columnInt(3))};
                auto it = planned.find(key);
                if (it != planned.end()) {
                    const NextRoundRow& r = it->second->row;
                    // The wanted values, in the selected column order from Lauf on: heat, IstVM 0,
                    // RiZeit, lane, Zeit 0, SortCode 0, judge flag, rank, DispRang, Reuegeld 0,
                    // MReuegeld 0, points. A stored row equal in all twelve stays.
                    const std::vector<std::int64_t> want{r.heat,   0,      r.riZeit,   r.lane, 0, 0,
                                                         r.judged, r.rang, r.dispRang, 0,      0, it->second->punkte};
                    bool same = true;
                    for (int i = 0; i < 12 && same; ++i)
                        same = nullable(q, 4 + i) == want[static_cast<size_t>(i)];
                    if (same) {
                        keep.insert(key);
                        continue;
                    }
                }
                // Every other later row is collected and deleted once the read is done, not while
                // the statement is still stepping.
                stale.push_back(q.columnInt(0));
            }
            for (std::int64_t id : stale)
                if (auto st = remove.run({id}); !st)
                    return st.error();
        }
        RowWriter insert(db,
                         "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, IstVM, RiZeit, Bahn, Zeit, "
                         "SortCode, IstZielRicht, Rang, DispRang, Reuegeld, MReuegeld, Punkte) VALUES (?1, ?2, ?3, "
                         "?4, ?5, 0, ?6, ?7, 0, 0, ?8, ?9, ?10, 0, 0, ?11)");
        for (const Later& l : later) {
            const NextRoundRow& r = l.row;
            if (keep.count({r.swId, r.round, l.katCode}))
                continue;
            if (auto st = insert.run({r.swId, event, r.round, l.katCode, r.heat, r.riZeit, r.lane, r.judged ? 1 : 0,
                                      r.rang, r.dispRang, l.punkte});
                !st)
                return st.error();
        }
    }
    // Clearing FinalsChanged means the next rebuild asks only for stored times. The condition
    // leaves a row that is already clear unwritten.
    if (auto st = db.exec("UPDATE rennen SET FinalsChanged = 0 WHERE Nummer = ?1 AND (FinalsChanged IS NULL OR "
                          "FinalsChanged <> 0)",
                          {p(event)});
        !st)
        return st.error();
    db.touch();
    return true;
}

// Ranks one group over rounds roundLow to roundHigh from its stored rows. It writes back ranks,
// judge flags and, with fees, fee levels, and reports the ranked count through total when that
// pointer is given.
Status Ranking::rankAgeGroup(int event, int katCode, int roundLow, int roundHigh, int* total, bool fees) {
    Database& db = *m_store.meet().dbMeeting();
    std::array<int, 3> limits{};
    // Limits are read only when fees are written. Without fees, the level worked out below is
    // never written.
    if (fees) {
        const auto lim = rows(db,
                              "SELECT k.Limite1, k.Limite2, k.Limite3 FROM kategorie k JOIN rennen r ON r.\"RN-ID\" = "
                              "k.\"RN-ID\" WHERE r.Nummer = ?1 AND k.Code = ?2",
                              {p(event), p(katCode)});
        if (!lim.empty())
            limits = {intOf(lim[0][0]), intOf(lim[0][1]), intOf(lim[0][2])};
    }
    // Rows are ordered by round, status and time, then by the key order, which is the order
    // rankGroup expects. Rows tied at the hundredth stay next to each other, since the judge digit
    // only orders them within the tie.
    const auto group =
        rows(db,
             std::string("SELECT rowid, RecType, IFNULL(SortCode, 0), IFNULL(Zeit, 0), IFNULL(Lauf, 0), "
                         "IFNULL(MReuegeld, 0), IFNULL(Rang, -1), IFNULL(IstZielRicht, -1), IFNULL(DispRang, -1), "
                         "IFNULL(Reuegeld, -1) FROM meldung WHERE Nummer = ?1 AND KatCode = ?2 AND "
                         "RecType BETWEEN ?3 AND ?4 ORDER BY RecType, IFNULL(SortCode, 0), IFNULL(Zeit, 0), ") +
                 kKeyOrder,
             {p(event), p(katCode), p(roundLow), p(roundHigh)});
    std::vector<RankInput> in;
    in.reserve(group.size());
    for (const auto& r : group)
        in.push_back({intOf(r[1]), intOf(r[2]), intOf(r[3]), intOf(r[4])});
    int count = 0;
    const auto out = rankGroup(in, count);
    if (count == 0 && !in.empty())
        ++m_unrankable;
    m_eventPlaces += count;
    for (size_t i = 0; i < group.size(); ++i) {
        const auto& r = group[i];
        // When a group cannot be ranked, every row gets Rang 0 and no judge flag, and its fees
        // stay as stored.
        const int rang = count == 0 ? 0 : out[i].rang;
        const int judged = count == 0 ? 0 : out[i].judgeDecided ? 1 : 0;
        const int level = feeLevelFromLimits(in[i].zeit, intOf(r[5]), limits);
        const bool writeFee = fees && count > 0;
        // Rows whose values stay are not written: ranking again with nothing new writes nothing.
        if (intOf(r[6]) == rang && intOf(r[7]) == judged && intOf(r[8]) == 0 && (!writeFee || intOf(r[9]) == level))
            continue;
        // A group that cannot be ranked loses its old ranks: they belong to results that changed.
        Status st = writeFee ? db.exec("UPDATE meldung SET Rang = ?2, IstZielRicht = ?3, DispRang = 0, Reuegeld = ?4 "
                                       "WHERE rowid = ?1",
                                       {p(r[0]), p(rang), p(judged), p(level)})
                             : db.exec("UPDATE meldung SET Rang = ?2, IstZielRicht = ?3, DispRang = 0 WHERE rowid = ?1",
                                       {p(r[0]), p(rang), p(judged)});
        if (!st)
            return st;
    }
    if (total)
        *total = count;
    return {};
}

Outcome<bool> Ranking::rankHeats(int event) {
    m_eventPlaces = 0;
    Database& db = *m_store.meet().dbMeeting();
    const std::string line = eventLine(event);
    status(line);
    // Inside a run the run's transaction holds the event; nothing is written before its last
    // question, so no savepoint (and its copy of every page touched) is needed.
    std::optional<store::Transaction> tx;
    if (!m_inRun) {
        m_cache.reset(); // swimmers may have changed since an earlier call
        tx.emplace(db);
        if (!tx->status())
            return tx->status().error();
    }
    auto ranked = rankHeatsInRun(event, line);
    // An error, a cancel or a stop at the no-time question returns before the commit, and
    // eventDone is not called.
    if (!ranked || !*ranked)
        return ranked;
    if (tx)
        if (auto st = tx->commit(); !st)
            return st.error();
    eventDone();
    return true;
}

// Reads the group's semi-final swim-off rows, each joined to the same swimmer's semi-final row, in
// swim-off status and time order. It must run after rankAgeGroup, whose semi-final ranks it adds
// to.
Status Ranking::applySemiSwimOffs(int event, int katCode) {
    Database& db = *m_store.meet().dbMeeting();
    const auto offs =
        rows(db,
             "SELECT o.\"SW-ID\", s.rowid, IFNULL(s.Zeit, 0), IFNULL(s.Rang, 0) FROM meldung o JOIN meldung s "
             "ON s.\"SW-ID\" = o.\"SW-ID\" AND s.Nummer = o.Nummer AND s.KatCode = o.KatCode AND s.RecType = " +
                 detail::sqlStage(core::stage::Semi) + " WHERE o.Nummer = ?1 AND o.KatCode = ?2 AND o.RecType = " +
                 detail::sqlStage(core::stage::SwimOffSemi) +
                 " ORDER BY IFNULL(o.SortCode, "
                 "0), IFNULL(o.Zeit, 0), o.\"SW-ID\"",
             {p(event), p(katCode)});
    int reference = -1, k = 0;
    for (const auto& r : offs) {
        // Ties are equal to the hundredth, so the finish judge's digit does not split them here.
        const int s = intOf(r[2]) / 10;
        // Within a run of swim-off rows equal to the hundredth, the first row keeps its semi-final
        // Rang. Each further row gets its own semi-final Rang plus its place in the run: two
        // swimmers ranked 8 who swim the same time again end as 8 and 9.
        if (s == reference) {
            ++k;
            if (auto st = db.exec("UPDATE meldung SET Rang = ?2 WHERE rowid = ?1", {p(r[1]), p(intOf(r[3]) + k)}); !st)
                return st;
        } else {
            // A new time starts a new run and leaves this row as it is.
            reference = s;
            k = 0;
        }
    }
    return {};
}

Outcome<bool> Ranking::rankSemis(int event) {
    m_eventPlaces = 0;
    Database& db = *m_store.meet().dbMeeting();
    const std::string line = eventLine(event);
    status(line);
    status(core::text("M83"));
    // An event without semi-finals has nothing to rank here, and its finals built from the heats
    // must stay.
    const auto groups = ageGroupsOf(db, event);
    if (std::none_of(groups.begin(), groups.end(), [](const AgeGroup& g) { return g.finals == 4; }))
        return true;
    // The transaction is opened before the question. A decline or a cancel then returns without a
    // commit, and none of this event's writes is committed.
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    // With limit SwimOffSemi, only rounds below it are replaced, so the semi swim-off rows
    // themselves stay.
    const Replace replace = mayReplaceLaterRounds(event, core::stage::SwimOffSemi, line);
    if (replace == Replace::Declined)
        return true;
    if (replace == Replace::Allowed)
        if (auto st = deleteLaterRounds(event, core::stage::SwimOffSemi); !st)
            return st.error();
    // For each group, ranks come first, then the swim-off changes to them, and then the
    // qualification, which reads the changed ranks.
    for (const AgeGroup& g : groups) {
        if (g.finals != 4)
            continue;
        if (isCancelled())
            return false;
        if (auto st = rankAgeGroup(event, g.code, core::stage::Semi, core::stage::Semi, nullptr, true); !st)
            return st.error();
        if (auto st = applySemiSwimOffs(event, g.code); !st)
            return st.error();
        if (auto st = qualifyFromSemis(m_store, event, g.code); !st)
            return st.error();
    }
    // Points are refreshed once for every row of the event, after all groups are done.
    if (auto st = refreshPoints(m_store, "m.Nummer = ?1", {p(event)}); !st)
        return st.error();
    if (auto st = tx.commit(); !st)
        return st.error();
    eventDone();
    return true;
}

// Each group is ranked over the rounds Final to FinalC in one pass. rankGroup keeps rounds apart,
// but places run on between them: an A final of 8 rows takes places 1 to 8, and the first B-final
// row gets 9.
Outcome<bool> Ranking::rankFinals(int event) {
    m_eventPlaces = 0;
    Database& db = *m_store.meet().dbMeeting();
    status(eventLine(event));
    status(core::text("M83"));
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    for (const AgeGroup& g : ageGroupsOf(db, event)) {
        // The cancel is checked before each group. Groups already ranked stay in the transaction,
        // which is never committed.
        if (isCancelled())
            return false;
        if (auto st = rankAgeGroup(event, g.code, core::stage::Final, core::stage::FinalC, nullptr, true); !st)
            return st.error();
    }
    if (auto st = refreshPoints(m_store, "m.Nummer = ?1", {p(event)}); !st)
        return st.error();
    if (auto st = tx.commit(); !st)
        return st.error();
    eventDone();
    return true;
}

} // namespace wavelo::meet
