/*
 * Keeps combined events (mkstruc rows naming up to eight events) and ranks swimmers over them.
 * computeCombined rebuilds membership in mkref unless the meeting setting MkRefIO keeps it. It
 * then writes each member's sum, age group code, sort code and count of missing results.
 * combinedRanking only reads what computeCombined last wrote. It orders those rows per age group,
 * writes each rank back, and builds the blocks to show. A time sum is in hundredths; a points sum
 * is stored as 10000 minus points, so ascending order puts the best first in both.
 */
#include "meet/Combined.h"
#include "meet/Points.h"
#include "meet/QueryRows.h"
#include "meet/Ranking.h"
#include "meet/Results.h"

#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <QDate>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;

namespace {

// definitionOf reads by position, so this order matters: the fixed columns at 0 to 11, then event
// and title pairs from 12 on.
constexpr const char* kDefinitionColumns =
    "\"MK-ID\", IFNULL(Bezeichnung, ''), IFNULL(Titel, ''), IFNULL(SumType, 0), IFNULL(FinalSumType, 0), "
    "IFNULL(ZuschlagP, 0), IFNULL(ZuschlagF, 0), IFNULL(Disq2FullDisq, 0), IFNULL(MinResults, 0), "
    "IFNULL(RankAll, 0), IFNULL(LastCalc, 0), IFNULL(KatRn, 0), "
    "Rennen1, Titel1, Rennen2, Titel2, Rennen3, Titel3, Rennen4, Titel4, Rennen5, Titel5, Rennen6, Titel6, "
    "Rennen7, Titel7, Rennen8, Titel8";

// Pair k sits at 12 + 2k and 13 + 2k: k = 0 reads Rennen1 and Titel1 at 12 and 13, and k = 7 reads
// Rennen8 and Titel8 at 26 and 27.
CombinedDefinition definitionOf(const std::vector<store::Value>& r) {
    CombinedDefinition d;
    d.id = r[0].toText();
    d.name = r[1].toText();
    d.title = r[2].toText();
    d.sumType = intOf(r[3]);
    d.finalSumType = intOf(r[4]);
    d.surchargePercent = intOf(r[5]);
    d.surchargeFixed = intOf(r[6]);
    d.disqualifyAll = r[7].toInt() != 0;
    d.minResults = intOf(r[8]);
    d.rankAll = r[9].toInt() != 0;
    d.lastCalc = intOf(r[10]);
    d.ageEvent = intOf(r[11]);
    for (int k = 0; k < 8; ++k) {
        d.events[k] = intOf(r[12 + 2 * k]);
        d.columnTitles[k] = r[13 + 2 * k].toText();
    }
    return d;
}

struct EventFacts {
    bool exists = false;
    int gender = 0, factor = 0, minAge = 0, maxAge = 99, rnId = 0;
    bool finalsChanged = false;
};

// A number of 0 or less returns "not there" without a query. A negative discipline factor is
// raised to 0. The rest of the file treats a factor above 0 as a relay event.
EventFacts eventFacts(store::MeetStore& store, int number) {
    EventFacts f;
    if (number <= 0)
        return f;
    const auto r = rows(*store.meet().dbMeeting(),
                        "SELECT IFNULL(Geschlecht, 0), IFNULL(DiszipID, 0), IFNULL(MinAlter, 0), IFNULL(MaxAlter, 99), "
                        "\"RN-ID\", IFNULL(FinalsChanged, 0) FROM rennen WHERE Nummer = ?1",
                        {p(number)});
    if (r.empty())
        return f;
    f.exists = true;
    f.gender = intOf(r[0][0]);
    f.factor = std::max(0, store::disciplineCodes(store.base().dbStamm(), intOf(r[0][1])).factor);
    f.minAge = intOf(r[0][2]);
    f.maxAge = intOf(r[0][3]);
    f.rnId = intOf(r[0][4]);
    f.finalsChanged = r[0][5].toInt() != 0;
    return f;
}

struct AgeGroup {
    int code = 0, minAge = 0, maxAge = 99, gender = 2;
    std::string title;
};

// The event's age groups in code order. A group without a short title is titled with its age
// range.
std::vector<AgeGroup> ageGroupsOf(store::MeetStore& store, int number) {
    std::vector<AgeGroup> out;
    for (const auto& r : rows(*store.meet().dbMeeting(),
                              "SELECT k.Code, IFNULL(k.MinJahr, 0), IFNULL(k.MaxJahr, 99), IFNULL(k.Geschlecht, 2), "
                              "IFNULL(k.TitelKurz, '') FROM kategorie k JOIN rennen r ON r.\"RN-ID\" = k.\"RN-ID\" "
                              "WHERE r.Nummer = ?1 ORDER BY k.Code",
                              {p(number)})) {
        AgeGroup g{intOf(r[0]), intOf(r[1]), intOf(r[2]), intOf(r[3]), core::trim(r[4].toText())};
        if (g.title.empty())
            g.title = core::ageRangeText(g.minAge, g.maxAge, true);
        out.push_back(std::move(g));
    }
    return out;
}

struct Member {
    std::int64_t swId = 0;
    int gender = 0, age = 0;
    bool relay = false, ageKnown = false;
    std::string name, club;
    int birthYear = 0;
};

// Keyed by SW-ID. nameOrder receives the ids in name order, so membership rows are inserted in
// that order. Age comes from a valid ISO birthdate, else from the birth year. When neither exists,
// age is 0 and ageKnown is false. A relay, or a swimmer without a first name, shows only the name;
// others show "Name, First".
std::map<std::int64_t, Member> members(store::MeetStore& store, std::vector<std::int64_t>* nameOrder = nullptr) {
    std::map<std::int64_t, Member> out;
    const auto& main = store.mainData();
    for (const auto& r : rows(*store.meet().dbMeeting(),
                              "SELECT \"SW-ID\", IFNULL(Geschlecht, 0), IFNULL(Birthdate, ''), IFNULL(Jahrgang, 0), "
                              "IFNULL(IstStaffel, 0), IFNULL(Name, ''), IFNULL(Vorname, ''), IFNULL(KlubAbk, '') "
                              "FROM schwimmer ORDER BY Name, Vorname, \"SW-ID\"")) {
        Member m;
        m.swId = r[0].toInt();
        m.gender = intOf(r[1]);
        const QDate d = QDate::fromString(QString::fromStdString(r[2].toText()), Qt::ISODate);
        m.birthYear = d.isValid() ? d.year() : intOf(r[3]);
        m.ageKnown = d.isValid() || m.birthYear > 0;
        m.age = d.isValid() ? main.ageOf(d) : m.birthYear > 0 ? main.ageFromYear(m.birthYear) : 0;
        m.relay = r[4].toInt() != 0;
        const std::string first = r[6].toText();
        m.name = m.relay || first.empty() ? r[5].toText() : r[5].toText() + ", " + first;
        m.club = r[7].toText();
        if (nameOrder)
            nameOrder->push_back(m.swId);
        out.emplace(m.swId, std::move(m));
    }
    return out;
}

// round is RecType and status is SortCode of a meldung row.
struct EntryRound {
    int round = 0, katCode = 0, zeit = 0, status = 0, rang = 0, dispRang = 0;
};

// The member's rows of an event, in primary-key order, without swim-offs and age-group copies.
std::vector<EntryRound> roundsOf(const store::Database& db, std::int64_t swId, int event) {
    std::vector<EntryRound> out;
    for (const auto& r : rows(db,
                              "SELECT RecType, KatCode, IFNULL(Zeit, 0), IFNULL(SortCode, 0), IFNULL(Rang, 0), "
                              "IFNULL(DispRang, 0) FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND "
                              "IFNULL(Lauf, 0) <> -2 AND RecType NOT IN (" +
                                  detail::sqlStages({core::stage::SwimOffPrelim, core::stage::SwimOffSemi}) +
                                  ") ORDER BY RecType, KatCode",
                              {p(swId), p(event)}))
        out.push_back({intOf(r[0]), intOf(r[1]), intOf(r[2]), intOf(r[3]), intOf(r[4]), intOf(r[5])});
    return out;
}

// The pointer points into rounds and is valid only while that vector lives and is unchanged.
const EntryRound* roundRow(const std::vector<EntryRound>& rounds, int round) {
    for (const auto& r : rounds)
        if (r.round == round)
            return &r;
    return nullptr;
}

// The fastest valid time of the row and the rounds before it with a status of at most 2; 0 for none.
core::SwimTime fastestOverRounds(const std::vector<EntryRound>& rounds, const EntryRound& row) {
    // Walks back through previousRound from the row's own round: at most four rounds, and it stops
    // at round 0. Only times above 10 count. Example: own time 6500 and an earlier reachable round
    // with 6450, both with status at most 2, give 6450.
    core::SwimTime best = 0;
    for (int r = row.round, steps = 0; r != 0 && steps < 4; r = previousRound(r), ++steps)
        if (const EntryRound* e = roundRow(rounds, r);
            e && e->status <= 2 && e->zeit > 10 && (best == 0 || e->zeit < best))
            best = e->zeit;
    return best;
}

// Rounds half away from zero: 6543 at 10 % is (65430 + 50) / 100 = 654, and -6543 gives -654.
std::int64_t percentOf(std::int64_t value, int percent) {
    const std::int64_t x = value * percent;
    return x >= 0 ? (x + 50) / 100 : -((-x + 50) / 100);
}

// Ids are compared as strings, which for single letters is letter order. A failed read yields an
// empty list.
std::vector<CombinedDefinition> definitionsInRange(store::MeetStore& store, const CombinedOptions& o) {
    std::vector<CombinedDefinition> out;
    auto all = readCombinedDefinitions(store);
    if (all)
        for (auto& d : *all)
            if (d.id >= o.minId && d.id <= o.maxId)
                out.push_back(std::move(d));
    return out;
}

} // namespace

Outcome<std::vector<CombinedDefinition>> readCombinedDefinitions(store::MeetStore& store) {
    if (store.openMeetNumber() <= 0 || !store.meet().dbMeeting())
        return makeError("no meet is open");
    auto r = store.meet().dbMeeting()->select(std::string("SELECT ") + kDefinitionColumns +
                                              " FROM mkstruc ORDER BY \"MK-ID\"");
    if (!r)
        return r.error();
    std::vector<CombinedDefinition> out;
    for (const auto& row : r->rows)
        out.push_back(definitionOf(row));
    return out;
}

// Takes the character after the largest id: "C" gives "D", and no rows give "A". Past '~' the
// result is empty, which the check in saveCombinedDefinition then refuses.
std::string nextCombinedId(store::MeetStore& store) {
    const auto r = rows(*store.meet().dbMeeting(), "SELECT max(\"MK-ID\") FROM mkstruc");
    const std::string last = r.empty() ? std::string() : r[0][0].toText();
    if (last.empty())
        return "A";
    const char next = static_cast<char>(last[0] + 1);
    return next > '~' ? std::string() : std::string(1, next);
}

// def is changed in place: it may receive a new id, is upper-cased, may have sumType set to 0, and
// gets minResults 99 when rankAll is set.
Status saveCombinedDefinition(store::MeetStore& store, CombinedDefinition& def) {
    if (store.openMeetNumber() <= 0)
        return makeError("no meet is open");
    if (def.id.empty())
        def.id = nextCombinedId(store);
    def.id = core::toUpperUtf8(def.id);
    // The id must be a single byte after upper-casing, from '!' to '~'.
    if (def.id.size() != 1 || def.id[0] <= ' ' || def.id[0] > '~')
        return makeError("the identifier of a combined event is one letter", "MK-ID");
    if (def.name.size() > 30)
        return makeError("at most 30 characters", "Bezeichnung");
    if (def.title.size() > 60)
        return makeError("at most 60 characters", "Titel");
    for (int k = 0; k < 8; ++k)
        if (def.columnTitles[k].size() > 15)
            return makeError("at most 15 characters", "Titel" + std::to_string(k + 1));
    if (def.sumType < 0 || def.sumType > 1 || def.finalSumType < 0 || def.finalSumType > 1)
        return makeError("0 or 1", "SumType");
    if (def.surchargePercent < 0 || def.surchargeFixed < 0 || def.surchargePercent > 1000 || def.surchargeFixed > 9999)
        return makeError("a surcharge of 0 to 1000 percent or 0 to 9999", "ZuschlagP");
    // This runs before the range check, so ranking everybody counts up to 99 results.
    if (def.rankAll)
        def.minResults = 99;
    if (def.minResults < 0 || def.minResults > 99)
        return makeError("0 to 99", "MinResults");
    // A percent and a fixed surcharge may both be set only when disqualifyAll is set; both are
    // already known to be non-negative.
    if (def.surchargePercent * def.surchargeFixed > 0 && !def.disqualifyAll)
        return makeError(core::text("M204"), "ZuschlagP", "M204");
    // The first event that is set becomes the reference. Each later one must have the same
    // discipline factor and the same gender.
    std::optional<EventFacts> reference;
    for (int k = 0; k < 8; ++k) {
        if (def.events[k] <= 0)
            continue;
        const EventFacts f = eventFacts(store, def.events[k]);
        const std::string field = "Rennen" + std::to_string(k + 1);
        if (!f.exists)
            return makeError(core::textFmt("M230", def.events[k]), field, "M230");
        if (f.factor > 0)
            def.sumType = 0; // relays are always summed by times
        if (!reference)
            reference = f;
        else if ((reference->factor > 0) != (f.factor > 0) || reference->factor != f.factor ||
                 reference->gender != f.gender)
            return makeError(core::text("M205"), field, "M205");
    }
    store::Database& db = *store.meet().dbMeeting();
    // Twelve fixed parameters take ?1 to ?12; the loop below appends one pair per event.
    std::vector<store::Param> params = {p(def.id),
                                        p(def.name),
                                        p(def.title),
                                        p(def.sumType),
                                        p(def.finalSumType),
                                        p(def.surchargePercent),
                                        p(def.surchargeFixed),
                                        p(def.disqualifyAll),
                                        p(def.minResults),
                                        p(def.rankAll),
                                        p(def.lastCalc),
                                        p(def.ageEvent)};
    std::string cols = "\"MK-ID\", Bezeichnung, Titel, SumType, FinalSumType, ZuschlagP, ZuschlagF, Disq2FullDisq, "
                       "MinResults, RankAll, LastCalc, KatRn";
    std::string marks = "?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12";
    // At k = 0 the list has 14 parameters, giving "?13, ?14" for Rennen1 and Titel1; at k = 7,
    // "?27, ?28". A negative event is stored as 0.
    for (int k = 0; k < 8; ++k) {
        cols += ", Rennen" + std::to_string(k + 1) + ", Titel" + std::to_string(k + 1);
        params.push_back(p(std::max(0, def.events[k])));
        params.push_back(p(def.columnTitles[k]));
        marks += ", ?" + std::to_string(params.size() - 1) + ", ?" + std::to_string(params.size());
    }
    return db.exec("INSERT OR REPLACE INTO mkstruc (" + cols + ") VALUES (" + marks + ")", params);
}

// Removes the memberships together with the definition, so no mkref rows are left pointing at a
// deleted id.
Status deleteCombinedDefinition(store::MeetStore& store, const std::string& id) {
    if (store.openMeetNumber() <= 0)
        return makeError("no meet is open");
    store::Database& db = *store.meet().dbMeeting();
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status();
    if (auto st = db.exec("DELETE FROM mkref WHERE \"MK-ID\" = ?1", {p(id)}); !st)
        return st;
    if (auto st = db.exec("DELETE FROM mkstruc WHERE \"MK-ID\" = ?1", {p(id)}); !st)
        return st;
    return tx.commit();
}

Status computeCombined(store::MeetStore& store, const CombinedOptions& o,
                       const std::function<bool(const std::string&)>& progress) {
    if (store.openMeetNumber() <= 0)
        return makeError("no meet is open");
    store::Database& db = *store.meet().dbMeeting();
    // Only the first n events count. eventCount is clamped, so 0 gives 1 and 10 gives 8.
    const int n = std::clamp(o.eventCount, 1, 8);
    auto all = readCombinedDefinitions(store);
    if (!all)
        return all.error();
    // Membership below is rebuilt for every definition; sums are computed only for those in the id
    // range.
    const auto range = definitionsInRange(store, o);

    // The events' ranks first when the list shows them per event.
    if (o.singleRanks && o.detail)
        for (const auto& def : range) {
            std::vector<int> existing;
            for (int k = 0; k < n; ++k)
                if (eventFacts(store, def.events[k]).exists)
                    existing.push_back(def.events[k]);
            if (existing.empty() || existing.size() > 4)
                continue;
            Ranking ranking(store);
            for (int e : existing) {
                auto done = eventFacts(store, e).finalsChanged ? ranking.finalsRanking(std::to_string(e))
                                                               : ranking.heatsRanking(std::to_string(e));
                if (!done)
                    return done.error();
            }
        }

    std::vector<std::int64_t> nameOrder;
    const auto people = members(store, &nameOrder);
    Points points(store);
    // Everything from here on is one transaction. After a cancel it is still committed, so the
    // rows written up to then are kept, and the cancel error is returned after that.
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status();
    bool cancelled = false;

    // Membership: a fitting swimmer with an entry in any of the events.
    const bool keepMembers = store.meetingIni() && store.meetingIni()->readBool("Grunddaten", "MkRefIO", false);
    if (!keepMembers) {
        if (auto st = db.exec("DELETE FROM mkref"); !st)
            return st;
        for (const auto& def : *all) {
            // The reference is the first event that exists. A definition with none gets no
            // members; when no event exists, ref stays not existing.
            EventFacts ref;
            for (int e : def.events)
                if (e > 0 && (ref = eventFacts(store, e)).exists)
                    break;
            if (!ref.exists)
                continue;
            std::string in;
            for (int e : def.events)
                if (e > 0)
                    in += (in.empty() ? "" : ", ") + std::to_string(e);
            std::set<std::int64_t> entered;
            for (const auto& r : rows(db, "SELECT DISTINCT \"SW-ID\" FROM meldung WHERE Nummer IN (" + in + ")"))
                entered.insert(r[0].toInt());
            for (std::int64_t id : nameOrder) {
                const Member& m = people.at(id);
                // A member must have an entry in one of the events, the same relay state as the
                // reference, and a fitting gender.
                if (!entered.count(id) || m.relay != (ref.factor > 0) || !core::genderFits(m.gender, ref.gender))
                    continue;
                // The age range is skipped only for a relay of unknown age. A single swimmer of
                // unknown age has age 0 and is checked against the range.
                if ((!m.relay || m.ageKnown) && (m.age < ref.minAge || m.age > ref.maxAge))
                    continue;
                // A progress call that returns false ends both loops; the sums loop below then
                // does nothing.
                if (progress && !progress(def.name + ": " + m.name)) {
                    cancelled = true;
                    break;
                }
                if (auto st =
                        db.exec("INSERT INTO mkref (\"SW-ID\", \"MK-ID\", Summe, KatCode, SortCode, Rang, ResCount) "
                                "VALUES (?1, ?2, 0, 0, 0, 0, 0)",
                                {p(id), p(def.id)});
                    !st)
                    return st;
            }
            if (cancelled)
                break;
        }
    }

    for (const auto& def : range) {
        if (cancelled)
            break;
        // Without an existing age event there are no groups, and every member keeps katCode 0.
        const std::vector<AgeGroup> groups =
            eventFacts(store, def.ageEvent).exists ? ageGroupsOf(store, def.ageEvent) : std::vector<AgeGroup>{};
        // considered counts the events that are set among the first n, whether or not they exist.
        int considered = 0;
        for (int k = 0; k < n; ++k)
            if (def.events[k] > 0)
                ++considered;
        const auto memberRows =
            rows(db, "SELECT \"SW-ID\" FROM mkref WHERE \"MK-ID\" = ?1 ORDER BY \"SW-ID\"", {p(def.id)});
        int done = 0;
        for (const auto& mr : memberRows) {
            // Progress is reported at every fifth member; done starts counting at 1.
            if (progress && ++done % 5 == 0 && !progress(core::textFmt("M208", done))) {
                cancelled = true;
                break;
            }
            const std::int64_t swId = mr[0].toInt();
            auto pit = people.find(swId);
            // A member that mkref holds but the swimmer list does not is treated as age 0 and
            // gender 0.
            const Member member = pit == people.end() ? Member{} : pit->second;
            std::vector<std::int64_t> values;
            bool disqualified = false;
            int katCode = 0;
            bool grouped = false;
            for (int k = 0; k < n; ++k) {
                const int event = def.events[k];
                if (event <= 0)
                    continue;
                const auto rounds = roundsOf(db, swId, event);
                if (rounds.empty())
                    continue;
                // The lowest RecType row decides the status. The age group is chosen at the first
                // event where the member has rows.
                const EntryRound& row = rounds.front();
                if (!grouped && !groups.empty()) {
                    grouped = true;
                    for (const auto& g : groups)
                        if (member.age >= g.minAge && member.age <= g.maxAge &&
                            core::genderFits(member.gender, g.gender)) {
                            katCode = g.code;
                            break;
                        }
                }
                // Status 5 always disqualifies, and status 2 only with disqualifyAll. Status 2
                // still yields a value, with the surcharge added; any status other than 0 or 2
                // yields none.
                if (row.status == 5 || (row.status == 2 && def.disqualifyAll))
                    disqualified = true;
                if (row.status != 0 && row.status != 2)
                    continue;
                std::int64_t value = 0;
                // Example with the times sum: best 6547 becomes 6540 with tenths. With status 2
                // and 10 %, it becomes 6540 + 654 = 7194; a fixed surcharge of 5 adds 500
                // hundredths.
                if (def.sumType == 0) {
                    const core::SwimTime best = fastestOverRounds(rounds, row);
                    if (best <= 0)
                        continue; // no time in any round: a missing result, whatever the status
                    value = core::toHundredths(best);
                    if (o.tenths)
                        value -= value % 10;
                    if (row.status == 2)
                        value += def.surchargePercent != 0 ? percentOf(value, def.surchargePercent)
                                                           : std::int64_t{def.surchargeFixed} * 100;
                } else {
                    // The best heat points and the best semi points are kept. Any other round
                    // gives points only through its first row in RecType order. pointsOverRounds
                    // then combines them.
                    RoundPoints rp;
                    bool timed = false;
                    for (const auto& r : rounds) {
                        if (r.zeit <= 10)
                            continue;
                        timed = true;
                        const int pts = points.pointsOf(event, member.gender % 2, member.age, r.zeit, 0);
                        if (r.round == core::stage::Prelim)
                            rp.heat = std::max(rp.heat, pts);
                        else if (r.round == core::stage::Semi)
                            rp.semi = std::max(rp.semi, pts);
                        else if (rp.final == 0)
                            rp.final = pts;
                    }
                    if (!timed)
                        continue;
                    std::int64_t pts = pointsOverRounds(3, rp);
                    // The fixed surcharge is taken off as points, not times 100.
                    if (row.status == 2)
                        pts -= def.surchargePercent != 0 ? percentOf(pts, def.surchargePercent) : def.surchargeFixed;
                    // Stored inverted so that ascending order favours more points: 650 points give
                    // 9350.
                    value = 10000 - pts;
                }
                values.push_back(value);
            }
            // Ascending order puts the best values first, and only the first minResults are
            // summed. Example with points: values {9350, 9400} and minResults 2 give s = 650 + 600
            // = 1250, so the sum is 8750. With minResults 0 nothing is summed.
            std::sort(values.begin(), values.end());
            // 3 means no values at all, even when disqualified; 2 means disqualified with values;
            // 0 means rated.
            int sortCode = 3;
            std::optional<std::int64_t> sum;
            if (!values.empty()) {
                sortCode = disqualified ? 2 : 0;
                const size_t counted = std::min(values.size(), static_cast<size_t>(std::max(0, def.minResults)));
                std::int64_t s = 0;
                for (size_t i = 0; i < counted; ++i)
                    s += def.sumType == 0 ? values[i] : 10000 - values[i];
                sum = def.sumType == 0 ? s : 10000 - s;
            }
            // Example: 4 events considered, minResults 3 and 2 values give 1 missing.
            const int missing = std::max(0, std::min(considered, def.minResults) - static_cast<int>(values.size()));
            // Without values, Summe keeps whatever it held before.
            Status st = sum ? db.exec("UPDATE mkref SET Summe = ?1, KatCode = ?2, SortCode = ?3, ResCount = ?4 "
                                      "WHERE \"SW-ID\" = ?5 AND \"MK-ID\" = ?6",
                                      {p(*sum), p(katCode), p(sortCode), p(missing), p(swId), p(def.id)})
                            : db.exec("UPDATE mkref SET KatCode = ?1, SortCode = ?2, ResCount = ?3 "
                                      "WHERE \"SW-ID\" = ?4 AND \"MK-ID\" = ?5",
                                      {p(katCode), p(sortCode), p(missing), p(swId), p(def.id)});
            if (!st)
                return st;
        }
        // LastCalc records n, and only when the run was not cancelled.
        if (!cancelled)
            if (auto st = db.exec("UPDATE mkstruc SET LastCalc = ?1 WHERE \"MK-ID\" = ?2", {p(n), p(def.id)}); !st)
                return st;
    }
    if (auto st = tx.commit(); !st)
        return st;
    if (cancelled)
        return makeError("cancelled", "", "CANCEL");
    return {};
}

// Writes each line's rank into mkref within one transaction. A definition with an existing age
// event yields one block per age group whose code lies in katFrom to katTo; any other yields one
// block for everybody.
Outcome<std::vector<CombinedBlock>> combinedRanking(store::MeetStore& store, const CombinedOptions& o) {
    if (store.openMeetNumber() <= 0)
        return makeError("no meet is open");
    store::Database& db = *store.meet().dbMeeting();
    const int n = std::clamp(o.eventCount, 1, 8);
    const auto people = members(store);
    std::vector<CombinedBlock> out;
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    for (const auto& def : definitionsInRange(store, o)) {
        std::vector<int> events;
        for (int k = 0; k < n; ++k)
            if (eventFacts(store, def.events[k]).exists)
                events.push_back(def.events[k]);
        std::vector<std::pair<std::optional<int>, std::string>> blocks; // age group code (none: everybody)
        if (eventFacts(store, def.ageEvent).exists) {
            for (const auto& g : ageGroupsOf(store, def.ageEvent))
                if (g.code >= o.katFrom && g.code <= o.katTo)
                    blocks.emplace_back(g.code, g.title);
        } else {
            blocks.emplace_back(std::nullopt, std::string());
        }
        for (const auto& [code, title] : blocks) {
            CombinedBlock block;
            block.def = def;
            block.events = events;
            block.ageTitle = title;
            // Ordered by fewer missing results first, then by lower sum; disqualified rows sort
            // after rated ones.
            const auto members =
                rows(db,
                     "SELECT \"SW-ID\", IFNULL(Summe, 0), IFNULL(SortCode, 0), IFNULL(ResCount, 0) FROM mkref "
                     "WHERE \"MK-ID\" = ?1" +
                         std::string(code ? " AND KatCode = ?2" : "") +
                         " ORDER BY KatCode, SortCode, ResCount, Summe, \"SW-ID\"",
                     code ? std::vector<store::Param>{p(def.id), p(*code)} : std::vector<store::Param>{p(def.id)});
            // i numbers the listed lines and r is the shown rank; an equal sum shares the rank.
            // Sums 100, 100, 120 give ranks 1, 1, 3 and texts "1.", "", "3.".
            int i = 1, r = 1;
            std::int64_t prev = -1;
            bool first = true;
            for (const auto& m : members) {
                CombinedLine l;
                l.swId = m[0].toInt();
                l.sum = m[1].toInt();
                l.sortCode = intOf(m[2]);
                l.missing = intOf(m[3]);
                // A skipped row neither advances i nor gets its Rang rewritten. Rows without
                // results (sort code 3) and rows past rankCount are skipped.
                if (o.onlyRated && l.missing != 0 && !def.rankAll)
                    continue;
                if (l.sortCode > 2 || i > o.rankCount)
                    continue;
                const bool differs = first || l.sum != prev;
                if (differs)
                    r = i;
                // A member with missing results still gets a stored rank, but neither a rank text
                // nor a sum is shown.
                const bool missingShown = l.missing != 0 && !def.rankAll;
                l.rank = r;
                l.rankText = l.sortCode == 2 ? core::statusLabel(2)
                             : missingShown  ? std::string()
                             : differs       ? std::to_string(r) + "."
                                             : std::string();
                if (auto st = db.exec("UPDATE mkref SET Rang = ?1 WHERE \"SW-ID\" = ?2 AND \"MK-ID\" = ?3",
                                      {p(r), p(l.swId), p(def.id)});
                    !st)
                    return st.error();
                if (auto it = people.find(l.swId); it != people.end()) {
                    l.name = it->second.name;
                    l.club = it->second.club;
                    l.birthYear = it->second.relay ? 0 : it->second.birthYear;
                }
                if (!missingShown) {
                    // A points sum is shown as 10000 minus the stored value, never below 0; a time
                    // sum is formatted from hundredths.
                    if (def.sumType == 1)
                        l.sumText = std::to_string(std::max<std::int64_t>(0, 10000 - l.sum));
                    else
                        l.sumText = core::trim(
                            core::formatTime(core::fromHundredths(static_cast<std::int32_t>(l.sum)), !o.tenths));
                }
                // One detail per existing event. An event with no rows, or with status 1, stays
                // blank. finalSumType 0 shows the fastest time over rounds, otherwise the first
                // row's time, and status 2 or more is marked.
                if (o.detail)
                    for (int e : events) {
                        CombinedLine::Detail d;
                        const auto rounds = roundsOf(db, l.swId, e);
                        if (!rounds.empty() && rounds.front().status != 1) {
                            const EntryRound& row = rounds.front();
                            const core::SwimTime t = def.finalSumType == 0 ? fastestOverRounds(rounds, row) : row.zeit;
                            d.text = t > 10 ? core::trim(resultTimeText(t)) : std::string();
                            d.marked = row.status >= 2;
                            if (o.singleRanks)
                                d.rankText = rankText(row.status, true, shownRank(row.rang, row.dispRang));
                        }
                        l.details.push_back(std::move(d));
                    }
                prev = l.sum;
                first = false;
                ++i;
                block.lines.push_back(std::move(l));
            }
            // An age group is left out only when mkref has no rows for it. A block whose rows were
            // all filtered out is still listed.
            if (code && block.lines.empty() && members.empty())
                continue;
            out.push_back(std::move(block));
        }
    }
    // Commits the ranks written above; an error here discards the built blocks.
    if (auto st = tx.commit(); !st)
        return st.error();
    return out;
}

} // namespace wavelo::meet
