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
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"

#include <QDate>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;
using store::Database;

// ---- pure rules ----

std::vector<RankOutput> rankGroup(const std::vector<RankInput>& in, int& count) {
    std::vector<RankOutput> out(in.size());
    count = 0;
    if (in.empty())
        return out;
    if (!isValidResult(in[0].zeit) && in[0].sortCode <= 1)
        return out;
    int next = 1;
    size_t i = 0;
    while (i < in.size()) {
        size_t j = i + 1;
        while (j < in.size() && in[j].round == in[i].round && in[j].sortCode == in[i].sortCode &&
               in[j].zeit / 10 == in[i].zeit / 10)
            ++j;
        const size_t size = j - i;
        if (size == 1) {
            out[i] = {next, false};
        } else {
            bool oneHeat = true, allJudged = true;
            for (size_t k = i; k < j; ++k) {
                oneHeat = oneHeat && in[k].heat == in[i].heat;
                allJudged = allJudged && judgePlace(in[k].zeit) != 0;
            }
            if (oneHeat && allJudged) {
                // Rank = next + how many rows the judge placed before this one.
                for (size_t k = i; k < j; ++k) {
                    int before = 0;
                    for (size_t m = i; m < j; ++m)
                        before += judgePlace(in[m].zeit) < judgePlace(in[k].zeit) ? 1 : 0;
                    out[k] = {next + before, true};
                }
            } else {
                for (size_t k = i; k < j; ++k)
                    out[k] = {next, false};
            }
        }
        next += static_cast<int>(size);
        i = j;
    }
    count = next - 1;
    return out;
}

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
    if (c <= 1 || forceFinal || lanes <= 0 || total >= c * lanes)
        return c;
    return (total - 1) / lanes + 1;
}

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

struct AgeGroup {
    int code = 0, gender = 2, minAge = 0, maxAge = 99, finals = 0;
    bool force = false;
    std::array<int, 3> limits{};
};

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

Ranking::Ranking(store::MeetStore& store, core::Prompter* ask) : m_store(store), m_ask(ask) {}

void Ranking::status(const std::string& text) {
    m_status.push_back(text);
    if (m_ask)
        m_ask->setStatusText(text);
}

std::string Ranking::eventLine(int event) {
    Database& db = *m_store.meet().dbMeeting();
    const auto r = rows(db, "SELECT DiszipID FROM rennen WHERE Nummer = ?1", {p(event)});
    const std::string discipline = r.empty() ? std::string(core::unknownDisciplineText())
                                             : store::disciplineTextById(m_store.base().dbStamm(), intOf(r[0][0]),
                                                                         m_store.mainData().distanceUnit());
    return core::text("S18") + std::to_string(event) + "  " + discipline;
}

Outcome<bool> Ranking::forSelection(std::string_view selection, Outcome<bool> (Ranking::*fn)(int)) {
    m_noTimeMode = 0;
    // The run is one transaction (each event's own becomes a savepoint in it), so a run stopped by
    // a crash leaves all its events ranked or none. Ranking every event of a meet takes well under
    // a second; a cancelled run keeps the events it finished.
    store::Transaction run(*m_store.meet().dbMeeting());
    if (!run.status())
        return run.status().error();
    TRennTable cursor(*m_store.meet().dbMeeting(), m_store.base().dbStamm(), m_store.meetingIni());
    cursor.select(selection, true, true);
    bool completed = true;
    while (completed && cursor.next()) {
        if (cursor.stage() != -1)
            continue;
        auto r = isCancelled() ? Outcome<bool>(false) : (this->*fn)(cursor.number());
        if (!r)
            return r;
        completed = *r;
    }
    if (auto st = run.commit(); !st)
        return st.error();
    return completed;
}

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
        case core::stage::FinalC: name = core::trim(core::stageLongText(stage, 1)); break;
        case core::stage::Final: name = core::listItem(core::text("M198"), 3); break;
        case core::stage::Semi: name = core::listItem(core::text("M198"), 2); break;
        default: name = core::listItem(core::text("M198"), 5); break;
        }
        out += (out.empty() ? "" : ", ") + core::textFmt("M385", intOf(c[1]), name);
    }
    return out;
}

Ranking::Replace Ranking::replaceLaterRounds(int event, int limit, const std::string& line, Error& error) {
    Database& db = *m_store.meet().dbMeeting();
    status(core::text("M87"));
    const auto later = rows(db,
                            "SELECT COUNT(*), SUM(CASE WHEN IFNULL(Zeit, 0) > 0 THEN 1 ELSE 0 END) FROM meldung WHERE "
                            "Nummer = ?1 AND RecType < ?2",
                            {p(event), p(limit)});
    if (later.empty() || intOf(later[0][0]) == 0)
        return Replace::Done;
    const auto ev = rows(db, "SELECT IFNULL(FinalsChanged, 0) FROM rennen WHERE Nummer = ?1", {p(event)});
    const bool changed = !ev.empty() && intOf(ev[0][0]) != 0;
    // Asked when any row to be replaced holds a time, not only the first one: a result further down
    // would otherwise go without a word.
    if ((changed || intOf(later[0][1]) > 0) && !replaceWithoutAsking) {
        const std::string round =
            core::toUpperUtf8(core::listItem(core::text("M198"), limit == core::stage::Prelim ? 1 : 2));
        std::string question = core::textFmt("M193", line, round);
        if (const std::string lost = lostResults(event, limit); !lost.empty())
            question += "\n" + core::textFmt("M386", lost, event);
        if (!(m_ask && m_ask->askYesNo(question)))
            return Replace::Declined;
    }
    if (auto st = db.exec("DELETE FROM resultate WHERE Nummer = ?1 AND RecType < ?2", {p(event), p(limit)}); !st) {
        error = st.error();
        return Replace::Failed;
    }
    if (auto st = db.exec("DELETE FROM meldung WHERE Nummer = ?1 AND RecType < ?2", {p(event), p(limit)}); !st) {
        error = st.error();
        return Replace::Failed;
    }
    return Replace::Done;
}

// The heats of an event: every entry is assigned to its age groups (copies for further groups),
// every group ranked, and each row written once, only when something of it changed.
Outcome<bool> Ranking::assignAndRankHeats(int event, const std::string& line, std::map<int, int>& totals) {
    Database& db = *m_store.meet().dbMeeting();
    if (auto st = db.exec("DELETE FROM meldung WHERE Nummer = ?1 AND RecType = " +
                              detail::sqlStage(core::stage::Prelim) + " AND Lauf = -2",
                          {p(event)});
        !st)
        return st.error();
    const auto groups = ageGroupsOf(db, event);
    const QDate ageDate = m_store.mainData().ageDate();
    const int ageRule = m_store.mainData().ageRule();
    // Read straight from the statement: this is the one pass over every entry of the event.
    struct Entry {
        std::int64_t rowid = 0, swId = 0;
        int zeit = 0, sortCode = 0, katCode = -1, heat = 0, mReuegeld = 0;
        int rang = -1, judged = 0, dispRang = -1, reuegeld = -1; // -1: null
        int age = 0, gender = 0;
        int punkte = -1; // -1: null
        std::string birthdate;
    };
    std::vector<Entry> entries;
    {
        store::Statement q(
            db.handle(),
            "SELECT m.rowid, m.\"SW-ID\", IFNULL(m.Zeit, 0), IFNULL(m.SortCode, 0), IFNULL(m.KatCode, -1), "
            "IFNULL(m.Lauf, 0), IFNULL(m.MReuegeld, 0), IFNULL(m.Rang, -1), IFNULL(m.IstZielRicht, 0), "
            "IFNULL(m.DispRang, -1), IFNULL(m.Reuegeld, -1), s.Birthdate, IFNULL(s.Geschlecht, 0), "
            "IFNULL(s.IstStaffel, 0), IFNULL(m.Punkte, -1) FROM meldung m LEFT JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" "
            "WHERE m.Nummer = ?1 AND m.RecType = " +
                detail::sqlStage(core::stage::Prelim) +
                " ORDER BY m.RecType, m.Lauf, m.Bahn, m.\"SW-ID\", "
                "m.KatCode");
        if (!q.ok())
            return makeError(q.error(), "meldung");
        q.bind(1, store::Value(event));
        std::map<std::pair<std::string, bool>, int> ages;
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
            e.gender = static_cast<int>(q.columnInt(12));
            const bool relay = q.columnInt(13) != 0;
            e.punkte = static_cast<int>(q.columnInt(14));
            e.birthdate = q.columnText(11);
            const auto key = std::make_pair(e.birthdate, relay);
            auto it = ages.find(key);
            if (it == ages.end()) {
                const QDate birth = core::storedDate(key.first);
                const int age = relay ? (birth.isValid() ? core::relayAge(birth.year(), ageDate) : core::kNoBirthAge)
                                      : core::swimmerAge(birth, ageDate, ageRule);
                it = ages.emplace(key, age).first;
            }
            e.age = it->second;
            entries.push_back(e);
        }
        if (rc != SQLITE_DONE)
            return db.engineError("meldung");
    }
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
        for (const AgeGroup& g : groups)
            if (g.minAge <= e.age && e.age <= g.maxAge && core::genderFits(e.gender, g.gender))
                matches.push_back(g.code);
        if (matches.empty()) {
            out.push_back({i, core::stage::Prelim, false, sortCode <= 0 ? 1 : sortCode});
            continue;
        }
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
                choice = m_ask->askChoice(core::textFmt("M89", line, name), captions, 4, 0);
            }
            if (choice < 0 || choice == 4)
                return false;
            if (choice == 1)
                m_noTimeMode = 1;
            if (choice == 3)
                m_noTimeMode = 2;
            if (choice == 0 || choice == 1)
                sortCode = 3;
        }
        for (size_t k = 0; k < matches.size(); ++k)
            out.push_back({i, matches[k], k > 0, sortCode});
    }

    // Rank each group in `Zeiten` order: status, time, then the primary key.
    std::map<int, std::vector<size_t>> byGroup;
    for (size_t r = 0; r < out.size(); ++r)
        byGroup[out[r].katCode].push_back(r);
    std::map<int, std::array<int, 3>> limits;
    for (const AgeGroup& g : groups)
        limits[g.code] = g.limits;
    for (auto& [code, members] : byGroup) {
        std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) {
            const Entry& ea = entries[out[a].entry];
            const Entry& eb = entries[out[b].entry];
            return std::make_tuple(out[a].sortCode, ea.zeit, ea.swId) <
                   std::make_tuple(out[b].sortCode, eb.zeit, eb.swId);
        });
        if (code == 99) {
            // Without an age group: numbered in order, no ties.
            int n = 0;
            for (size_t r : members) {
                out[r].rang = ++n;
                out[r].reuegeld = std::max(0, entries[out[r].entry].reuegeld);
            }
            continue;
        }
        std::vector<RankInput> in;
        in.reserve(members.size());
        for (size_t r : members) {
            const Entry& e = entries[out[r].entry];
            in.push_back({core::stage::Prelim, out[r].sortCode, e.zeit, e.heat});
        }
        int count = 0;
        const auto ranks = rankGroup(in, count);
        totals[code] = count;
        m_eventPlaces += count;
        for (size_t k = 0; k < members.size(); ++k) {
            Row& row = out[members[k]];
            const Entry& e = entries[row.entry];
            row.rang = ranks[k].rang;
            row.judged = ranks[k].judgeDecided;
            // A group that cannot be ranked loses its old ranks: they belong to results that changed.
            row.reuegeld =
                count == 0 ? std::max(0, e.reuegeld) : feeLevelFromLimits(in[k].zeit, e.mReuegeld, limits[code]);
        }
    }

    // Points follow the status the ranking sets; computing them here writes each row once instead
    // of reading and writing the event a second time.
    Points points(m_store);
    for (Row& row : out) {
        const Entry& e = entries[row.entry];
        row.punkte = points.pointsFor(event, e.gender, e.birthdate, e.zeit, row.sortCode);
    }
    const std::string copy =
        "INSERT INTO meldung (\"SW-ID\", Nummer, RecType, KatCode, Lauf, IstVM, RiZeit, Bahn, Zeit, "
        "SortCode, IstZielRicht, Rang, DispRang, Reuegeld, MReuegeld, Punkte) SELECT \"SW-ID\", Nummer, "
        "RecType, ?2, -2, IstVM, RiZeit, Bahn, Zeit, ?3, ?4, ?5, 0, ?6, MReuegeld, ?7 FROM meldung WHERE "
        "rowid = ?1";
    const std::string update =
        "UPDATE meldung SET KatCode = ?2, SortCode = ?3, IstZielRicht = ?4, Rang = ?5, DispRang = "
        "0, Reuegeld = ?6, Punkte = ?7 WHERE rowid = ?1";
    // Copies are written after every main row has its age group, so no key meets an old one.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Row& row : out) {
            if (row.copy != (pass == 1))
                continue;
            const Entry& e = entries[row.entry];
            if (!row.copy && e.katCode == row.katCode && e.sortCode == row.sortCode && e.rang == row.rang &&
                (e.judged != 0) == row.judged && e.dispRang == 0 && e.reuegeld == row.reuegeld &&
                e.punkte == row.punkte)
                continue;
            std::vector<store::Param> ps{p(e.rowid),  p(row.katCode),  p(row.sortCode), p(row.judged),
                                         p(row.rang), p(row.reuegeld), p(row.punkte)};
            if (auto st = db.exec(row.copy ? copy : update, ps); !st)
                return st.error();
        }
    }
    return true;
}

Status Ranking::rankAgeGroup(int event, int katCode, int roundLow, int roundHigh, int* total, bool fees) {
    Database& db = *m_store.meet().dbMeeting();
    std::array<int, 3> limits{};
    if (fees) {
        const auto lim = rows(db,
                              "SELECT k.Limite1, k.Limite2, k.Limite3 FROM kategorie k JOIN rennen r ON r.\"RN-ID\" = "
                              "k.\"RN-ID\" WHERE r.Nummer = ?1 AND k.Code = ?2",
                              {p(event), p(katCode)});
        if (!lim.empty())
            limits = {intOf(lim[0][0]), intOf(lim[0][1]), intOf(lim[0][2])};
    }
    const auto group =
        rows(db,
             std::string("SELECT rowid, RecType, IFNULL(SortCode, 0), IFNULL(Zeit, 0), IFNULL(Lauf, 0), "
                         "IFNULL(MReuegeld, 0) FROM meldung WHERE Nummer = ?1 AND KatCode = ?2 AND "
                         "RecType BETWEEN ?3 AND ?4 ORDER BY RecType, IFNULL(SortCode, 0), IFNULL(Zeit, 0), ") +
                 kKeyOrder,
             {p(event), p(katCode), p(roundLow), p(roundHigh)});
    std::vector<RankInput> in;
    in.reserve(group.size());
    for (const auto& r : group)
        in.push_back({intOf(r[1]), intOf(r[2]), intOf(r[3]), intOf(r[4])});
    int count = 0;
    const auto out = rankGroup(in, count);
    m_eventPlaces += count;
    for (size_t i = 0; i < group.size(); ++i) {
        const int level = feeLevelFromLimits(in[i].zeit, intOf(group[i][5]), limits);
        // A group that cannot be ranked loses its old ranks: they belong to results that changed.
        Status st = count == 0 ? db.exec("UPDATE meldung SET Rang = 0, IstZielRicht = 0, DispRang = 0 WHERE rowid = ?1",
                                         {p(group[i][0])})
                    : fees
                        ? db.exec("UPDATE meldung SET Rang = ?2, IstZielRicht = ?3, DispRang = 0, Reuegeld = ?4 WHERE "
                                  "rowid = ?1",
                                  {p(group[i][0]), p(out[i].rang), p(out[i].judgeDecided), p(level)})
                        : db.exec("UPDATE meldung SET Rang = ?2, IstZielRicht = ?3, DispRang = 0 WHERE rowid = ?1",
                                  {p(group[i][0]), p(out[i].rang), p(out[i].judgeDecided)});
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
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    Error error;
    switch (replaceLaterRounds(event, core::stage::Prelim, line, error)) {
    case Replace::Failed: return error;
    case Replace::Declined: return true;
    case Replace::Done: break;
    }
    std::map<int, int> totals;
    auto assigned = assignAndRankHeats(event, line, totals);
    if (!assigned)
        return assigned;
    if (!*assigned)
        return false; // cancelled: the transaction takes this event's changes back
    status(core::text("M86"));
    const int lanes = m_store.mainData().laneCount();
    for (const AgeGroup& g : ageGroupsOf(db, event)) {
        if (isCancelled())
            return false;
        const int total = totals.count(g.code) ? totals[g.code] : 0;
        const int eff = finalsEffective(g.finals, total, lanes, g.force);
        if (auto st = db.exec("UPDATE kategorie SET Total = ?1, FinalsEff = ?2 WHERE Code = ?3 AND \"RN-ID\" = (SELECT "
                              "\"RN-ID\" FROM rennen WHERE Nummer = ?4)",
                              {p(total), p(eff), p(g.code), p(event)});
            !st)
            return st.error();
        if (isCancelled())
            return false;
        if (total > 0 && eff > 0)
            if (auto st = qualifyFromHeats(m_store, event, g.code); !st)
                return st.error();
    }
    if (auto st = db.exec("UPDATE rennen SET FinalsChanged = 0 WHERE Nummer = ?1", {p(event)}); !st)
        return st.error();
    // The heats rows got their points with their ranks; the later rounds the qualification made
    // get theirs here.
    if (auto st = refreshPoints(m_store, "m.Nummer = ?1 AND m.RecType <> " + detail::sqlStage(core::stage::Prelim),
                                {p(event)});
        !st)
        return st.error();
    if (auto st = tx.commit(); !st)
        return st.error();
    eventDone();
    return true;
}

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
        if (s == reference) {
            ++k;
            if (auto st = db.exec("UPDATE meldung SET Rang = ?2 WHERE rowid = ?1", {p(r[1]), p(intOf(r[3]) + k)}); !st)
                return st;
        } else {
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
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    Error error;
    switch (replaceLaterRounds(event, core::stage::SwimOffSemi, line, error)) {
    case Replace::Failed: return error;
    case Replace::Declined: return true;
    case Replace::Done: break;
    }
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
    if (auto st = refreshPoints(m_store, "m.Nummer = ?1", {p(event)}); !st)
        return st.error();
    if (auto st = tx.commit(); !st)
        return st.error();
    eventDone();
    return true;
}

Outcome<bool> Ranking::rankFinals(int event) {
    m_eventPlaces = 0;
    Database& db = *m_store.meet().dbMeeting();
    status(eventLine(event));
    status(core::text("M83"));
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    for (const AgeGroup& g : ageGroupsOf(db, event)) {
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
