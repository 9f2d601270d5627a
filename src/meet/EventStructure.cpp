/*
 * Reads and edits a meet's event structure: periods (abschnitte), events (rennen), their age
 * groups (kategorie) and further stages (rennenX). Free functions read the structure, check event
 * numbers and renumber age groups. EventStructure builds on them; most operations first refuse
 * when no meet is open or the relevant lock is set, and multi-step writes run inside a Transaction
 * that is committed last. Confirmations go through the optional Prompter. After age groups change,
 * checkAgeGroups closes gaps in their codes and copies their span onto the event, and saveEvent
 * drops further stages that the finals no longer imply.
 */
#include "meet/EventStructure.h"
#include "meet/QueryRows.h"

#include "core/Prompter.h"
#include "core/values/Age.h"
#include "core/values/Dates.h"
#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "store/base/BaseData.h"
#include "store/data/DmoMeet.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"
#include "store/rules/TableRules.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace wavelo::meet {

using store::Database;
using store::Param;
using store::Transaction;
using store::Value;
namespace stage = core::stage;

namespace {

using detail::p;
using detail::rows;
using detail::Rows;

using detail::intOf;

// Zero-padded so string order matches numeric order. Period 2, position 5, event 12, code 0 gives
// "002_0005_0012_000", which sorts before position 10's "002_0010_...". Values wider than their
// padding lose that order.
std::string treeKey(int period, int position, int event, int code) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3d_%.4d_%.4d_%.3d", period, position, event, code);
    return buf;
}

// "Event 5 - 100m Freestyle Men"; periods and age groups say what they are instead of all
// reading "Event n".
std::string label(int number, const std::string& text, const char* prefix = "S18") {
    // prefix is a text id looked up through core::text. A space is added only when the looked-up
    // text is non-empty and does not already end in one.
    std::string head = core::text(prefix);
    if (!head.empty() && head.back() != ' ')
        head += ' ';
    return head + std::to_string(number) + " - " + text;
}

Error lockedError(const char* what) { return Error{std::string(what) + " is locked", "meet", "LOCK"}; }

// Number of events and further stages placed in a period: a new one goes last.
int childrenOfPeriod(const Database& db, int period) {
    // Counts both tables because events and further stages share one Sort sequence within a
    // period. The count is the Sort that the next appended item receives.
    const auto r = rows(db,
                        "SELECT (SELECT count(*) FROM rennen WHERE ANummer = ?1) + "
                        "(SELECT count(*) FROM rennenX WHERE ANummer = ?1)",
                        {p(period)});
    return r.empty() ? 0 : intOf(r[0][0]);
}

Status exec(Database& db, const std::string& sql, const std::vector<Param>& params = {}) {
    return db.exec(sql, params);
}

} // namespace

// The discipline text in the meet's distance unit, followed by the gender name. It is used for
// tree labels and delete prompts.
std::string eventText(const Database* base, int disciplineId, int gender) {
    return store::disciplineTextById(base, disciplineId, store::ruleContext().distanceUnit) + " " +
           core::genderName(gender);
}

// Takes a snapshot of the whole structure in table order, unsorted. Each event also carries its
// discipline's factor, distance and stroke from the base catalogue. moveItem computes its
// positions from this snapshot.
EventStructureView readEventStructure(const Database& db, const Database* base) {
    EventStructureView v;
    for (const auto& r : rows(db, "SELECT Nummer, \"RN-ID\", ANummer, Sort, Geschlecht, DiszipID FROM rennen")) {
        EventStructureView::Event e;
        e.number = intOf(r[0]);
        e.rnId = intOf(r[1]);
        e.period = intOf(r[2]);
        e.sort = intOf(r[3]);
        e.gender = intOf(r[4]);
        e.disciplineId = intOf(r[5]);
        const auto codes = store::disciplineCodes(base, e.disciplineId);
        e.factor = codes.factor;
        e.distance = codes.distance;
        e.stroke = codes.stroke;
        v.events.push_back(e);
    }
    for (const auto& r : rows(db, "SELECT \"RN-ID\", RecType, ANummer, Sort FROM rennenX"))
        v.stages.push_back({intOf(r[0]), intOf(r[1]), intOf(r[2]), intOf(r[3])});
    for (const auto& r : rows(db, "SELECT Nummer FROM abschnitte"))
        v.periods.insert(intOf(r[0]));
    return v;
}

// Event numbers must lie in 1..32000; for example 0 or 32001 gives M113.
Status checkEventNumber(int number) {
    if (number < 1 || number > 32000)
        return Error{core::text("M113"), "event " + std::to_string(number), "M113"};
    return {};
}

// Renumbers an event's age groups to 1..n in code order, carrying their records along, then writes
// the event's age span and final flag. For example, codes 1, 3, 4 become 1, 2, 3. An unknown RN-ID
// is reported as an error before anything is written.
Outcome<AgeGroupSummary> checkAgeGroups(Database& db, int rnId) {
    const auto ev = rows(db, "SELECT Geschlecht FROM rennen WHERE \"RN-ID\" = ?1", {p(rnId)});
    if (ev.empty())
        return makeError("no event with this RN-ID", "rennen " + std::to_string(rnId));
    const int gender = intOf(ev[0][0]);
    // Renumbering, the gender copy and the event update form one unit. Every early return skips
    // the commit.
    Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    AgeGroupSummary s;
    // lowest starts above any valid age so the first group sets it. With no groups, the event gets
    // 0..0, because minAlter is clipped to highest.
    int lowest = 999, highest = 0;
    int running = 0;
    for (const auto& r :
         rows(db, "SELECT Code, MinJahr, MaxJahr, Finals FROM kategorie WHERE \"RN-ID\" = ?1 ORDER BY Code",
              {p(rnId)})) {
        const int code = intOf(r[0]);
        ++running;
        if (code != running) {
            // Codes only ever move down, in ascending order, so the target code is free; the age
            // group's records move with it.
            for (const char* t : {"kategorie", "rekord"})
                if (auto st = exec(db, std::string("UPDATE ") + t + " SET Code = ?1 WHERE \"RN-ID\" = ?2 AND Code = ?3",
                                   {p(running), p(rnId), p(code)});
                    !st)
                    return st.error();
        }
        // When the event's gender is below 2, it is forced onto every group; with gender 2, each
        // group keeps its own.
        if (gender < 2)
            if (auto st = exec(db, "UPDATE kategorie SET Geschlecht = ?1 WHERE \"RN-ID\" = ?2 AND Code = ?3",
                               {p(gender), p(rnId), p(running)});
                !st)
                return st.error();
        lowest = std::min(lowest, intOf(r[1]));
        // A missing MaxJahr counts as 99. For example, groups 8..10 and 11..(empty) give MinAlter
        // 8 and MaxAlter 99.
        highest = std::max(highest, intOf(r[2], 99));
        // CheckFinal becomes true as soon as any group has a positive Finals value.
        s.checkFinal = s.checkFinal || intOf(r[3]) > 0;
    }
    s.count = running;
    s.maxAlter = highest;
    s.minAlter = std::min(lowest, highest);
    if (auto st = exec(db, "UPDATE rennen SET CheckFinal = ?1, MinAlter = ?2, MaxAlter = ?3 WHERE \"RN-ID\" = ?4",
                       {p(s.checkFinal), p(s.minAlter), p(s.maxAlter), p(rnId)});
        !st)
        return st.error();
    if (auto st = tx.commit(); !st)
        return st.error();
    return s;
}

// Maps a finals setting to the further stage it implies. 0 or less gives Prelim and 1 to 3 give
// Final. 4 or more give Semi, or Final when the semi is already selected; for example, finals 5
// with semiSelected false gives Semi.
int impliedStage(int finals, bool semiSelected) {
    if (finals <= 0)
        return stage::Prelim;
    if (finals < 4)
        return stage::Final;
    return semiSelected ? stage::Final : stage::Semi;
}

// Takes the largest Finals over the event's age groups, so one group with finals decides the stage
// for the whole event.
int highestFinals(const Database& db, int rnId) {
    const auto r = rows(db, "SELECT max(Finals) FROM kategorie WHERE \"RN-ID\" = ?1", {p(rnId)});
    return r.empty() ? 0 : intOf(r[0][0]);
}

// Entries in meldung are matched by event number, not RN-ID. deleteEvent refuses while any exist.
bool eventHasEntries(const Database& db, int number) {
    const auto r = rows(db, "SELECT count(*) FROM meldung WHERE Nummer = ?1", {p(number)});
    return !r.empty() && intOf(r[0][0]) > 0;
}

// ---- EventStructure ----

EventStructure::EventStructure(store::MeetStore& store, core::Prompter* ask, bool confirmDeletes)
    : m_store(store), m_ask(ask), m_confirmDeletes(confirmDeletes) {}

// Both accessors go through the store on each call, so they follow whichever meet and base data
// are currently open.
Database& EventStructure::db() { return *m_store.meet().dbMeeting(); }
const Database* EventStructure::base() { return m_store.base().dbStamm(); }

// The open-meet test comes first, so a closed meet reports that condition rather than a lock.
Status EventStructure::refuseWhenLocked() const {
    if (m_store.openMeetNumber() < 0)
        return makeError("no meet is open");
    if (m_store.mainData().isLocked(store::MeetLock::RnStruct))
        return lockedError("the event structure");
    return {};
}

// Guards title edits and further stages. savePeriod additionally calls refuseWhenLocked when the
// period number changes.
Status EventStructure::refuseWhenTitlesLocked() const {
    if (m_store.openMeetNumber() < 0)
        return makeError("no meet is open");
    if (m_store.mainData().isLocked(store::MeetLock::RnTexte))
        return lockedError("the event titles");
    return {};
}

// Without a Prompter every question counts as answered yes, so callers without one delete without
// being asked.
bool EventStructure::confirm(const std::string& text) { return !m_ask || m_ask->askYesNo(text); }

// Builds the flat list the tree shows. Each period comes first, followed by its events, each with
// its age groups, and its further stages, interleaved by key. Loading also writes: before listing,
// events without a valid period are moved into the first period.
Outcome<std::vector<EventTreeNode>> EventStructure::loadTree() {
    Database& d = db();
    const auto periods = rows(d, "SELECT Nummer, Datum, Titel FROM abschnitte ORDER BY Nummer");
    if (!periods.empty()) {
        // An event whose period is missing joins the first period.
        if (auto st = exec(d,
                           "UPDATE rennen SET ANummer = ?1 WHERE ANummer IS NULL OR ANummer NOT IN "
                           "(SELECT Nummer FROM abschnitte)",
                           {p(periods[0][0])});
            !st)
            return st.error();
    }
    std::vector<EventTreeNode> out;
    for (const auto& pr : periods) {
        EventTreeNode pn;
        pn.level = 0;
        pn.period = intOf(pr[0]);
        pn.image = 0;
        std::string text;
        // The period label combines the long date and the title; either part may be missing.
        const QDate date = QDate::fromString(QString::fromStdString(pr[1].toText()), Qt::ISODate);
        if (date.isValid())
            text = core::longDate(date);
        if (!pr[2].toText().empty())
            text += ", " + pr[2].toText();
        pn.label = label(pn.period, text, "M333");
        pn.key = treeKey(pn.period, 0, 0, 0);
        out.push_back(pn);

        // Events and further stages are collected with their subtrees so they can be sorted
        // together by treeKey, that is by Sort and then by event number. Age groups stay attached
        // to their event.
        std::vector<std::pair<EventTreeNode, std::vector<EventTreeNode>>> children;
        for (const auto& r :
             rows(d, "SELECT Nummer, \"RN-ID\", Sort, DiszipID, Geschlecht FROM rennen WHERE ANummer = ?1",
                  {p(pn.period)})) {
            EventTreeNode en;
            en.level = 1;
            en.period = pn.period;
            en.event = intOf(r[0]);
            en.rnId = intOf(r[1]);
            en.position = intOf(r[2]);
            en.image = 1;
            en.label = label(en.event, eventText(base(), intOf(r[3]), intOf(r[4])));
            en.key = treeKey(en.period, en.position, en.event, 0);
            std::vector<EventTreeNode> groups;
            for (const auto& k : rows(d,
                                      "SELECT Code, MinJahr, MaxJahr, Geschlecht FROM kategorie WHERE \"RN-ID\" = ?1 "
                                      "ORDER BY Code",
                                      {p(en.rnId)})) {
                // An age-group node copies its event's fields so a selection still knows the
                // event. Its key holds only the code because it is never sorted among the period's
                // items.
                EventTreeNode gn = en;
                gn.level = 2;
                gn.code = intOf(k[0]);
                gn.image = 2;
                gn.label = label(
                    gn.code, core::ageRangeText(intOf(k[1]), intOf(k[2], 99), true, intOf(k[3]), intOf(r[4])), "S20");
                gn.key = treeKey(0, 0, 0, gn.code);
                groups.push_back(gn);
            }
            children.push_back({en, groups});
        }
        for (const auto& r : rows(d,
                                  "SELECT x.\"RN-ID\", x.RecType, x.Sort, e.Nummer, e.DiszipID, e.Geschlecht FROM "
                                  "rennenX x JOIN rennen e ON e.\"RN-ID\" = x.\"RN-ID\" WHERE x.ANummer = ?1",
                                  {p(pn.period)})) {
            EventTreeNode sn;
            sn.level = 1;
            sn.period = pn.period;
            sn.rnId = intOf(r[0]);
            sn.stage = intOf(r[1]);
            sn.position = intOf(r[2]);
            sn.event = intOf(r[3]);
            sn.image = sn.stage == stage::Final ? 4 : sn.stage == stage::Semi ? 5 : 3;
            sn.label = label(sn.event, eventText(base(), intOf(r[4]), intOf(r[5])));
            sn.key = treeKey(sn.period, sn.position, sn.event, 0);
            children.push_back({sn, {}});
        }
        // stable_sort keeps query order for equal keys, such as an event and one of its further
        // stages sharing the same Sort.
        std::stable_sort(children.begin(), children.end(),
                         [](const auto& a, const auto& b) { return a.first.key < b.first.key; });
        for (auto& [node, groups] : children) {
            out.push_back(node);
            for (auto& g : groups)
                out.push_back(g);
        }
    }
    return out;
}

// An invalid date or time is stored as NULL. A number of 0 or less, or one already in use, gives
// G4.
Status EventStructure::addPeriod(int number, const QDate& date, const QTime& time, const std::string& title) {
    if (auto st = refuseWhenLocked(); !st)
        return st;
    if (number <= 0)
        return Error{core::text("G4"), "abschnitte", "G4"};
    if (!rows(db(), "SELECT 1 FROM abschnitte WHERE Nummer = ?1", {p(number)}).empty())
        return Error{core::text("G4"), "abschnitte " + std::to_string(number), "G4"};
    auto st = exec(db(), "INSERT INTO abschnitte (Nummer, Datum, Zeit, Titel) VALUES (?1, ?2, ?3, ?4)",
                   {p(number), date.isValid() ? p(date.toString(Qt::ISODate).toStdString()) : p(Value()),
                    time.isValid() ? p(time.toString("HH:mm:ss").toStdString()) : p(Value()), p(title)});
    return st;
}

// All validation runs before the transaction opens, so nothing is written when any check fails.
// The checks cover a bad or duplicate number, a gender outside 0..2, an unknown discipline, and an
// age pair outside 0..99 or with lo above hi.
Outcome<int> EventStructure::addEvent(const NewEvent& e) {
    if (auto st = refuseWhenLocked(); !st)
        return st.error();
    Database& d = db();
    const std::string where = "event " + std::to_string(e.number);
    if (auto st = checkEventNumber(e.number); !st)
        return st.error();
    if (!rows(d, "SELECT 1 FROM rennen WHERE Nummer = ?1", {p(e.number)}).empty())
        return makeError("an event with this number exists", where, "M152");
    if (e.gender < 0 || e.gender > 2)
        return makeError("gender must be 0, 1 or 2", where);
    if (rows(*base(), "SELECT 1 FROM disziplin WHERE ID = ?1", {p(e.disciplineId)}).empty())
        return makeError("discipline " + std::to_string(e.disciplineId) + " is not in the catalogue", where);
    for (const auto& [lo, hi] : e.ages)
        if (lo < 0 || hi > 99 || lo > hi)
            return makeError("age group " + std::to_string(lo) + "-" + std::to_string(hi) + " is not a range of 0..99",
                             where);

    Transaction tx(d);
    if (!tx.status())
        return tx.status().error();
    // A missing period is created on the spot, dated with the meet's age date, and read again so
    // period[0][0] below exists.
    auto period = rows(d, "SELECT Datum FROM abschnitte WHERE Nummer = ?1", {p(e.period)});
    if (period.empty()) {
        if (auto st = addPeriod(e.period, m_store.mainData().ageDate()); !st)
            return st.error();
        period = rows(d, "SELECT Datum FROM abschnitte WHERE Nummer = ?1", {p(e.period)});
    }
    // Sort equals the number of items already in the period, so the event goes last. For example,
    // with 3 events and 1 further stage there, it gets Sort 4.
    const int position = childrenOfPeriod(d, e.period);

    // The new event inherits from the period's first event, or from the meet's last.
    store::Table& renn = m_store.meet().tblRenn();
    auto from = rows(d, "SELECT Nummer FROM rennen WHERE ANummer = ?1 ORDER BY Sort, Nummer LIMIT 1", {p(e.period)});
    if (from.empty())
        from = rows(d, "SELECT Nummer FROM rennen ORDER BY Nummer DESC LIMIT 1");
    // The table cursor is placed on the source event before insert. When the meet has no event,
    // nothing is located.
    if (!from.empty())
        renn.locate("Nummer", {from[0][0]});
    if (auto st = renn.insert(); !st)
        return st.error();
    renn.setInt("Nummer", e.number);
    renn.setInt("DiszipID", e.disciplineId);
    renn.setInt("Geschlecht", e.gender);
    renn.setInt("ANummer", e.period);
    renn.setInt("Sort", position);
    renn.setValue("Datum", period[0][0]);
    // RN-ID is read before post because the age groups and saveEvent below need it.
    const int rnId = renn.asInt("RN-ID");
    // A failed post cancels the pending row and reports M152 together with the store's message.
    if (auto st = renn.post(); !st) {
        renn.cancel();
        return Error{core::text("M152") + " (" + st.error().text() + ")", where, "M152"};
    }
    {
        // The given ages replace the inherited age groups; without them the event has one open
        // group, so a scripted structure does not depend on the event typed before.
        if (auto st = store::deleteAgeGroupsOfEvent(d, rnId); !st)
            return st.error();
        // Codes are given as 1, 2, ... in the order of e.ages. Every group receives the event's
        // gender and the same finals value.
        auto ages = e.ages.empty() ? std::vector<std::pair<int, int>>{{0, 99}} : e.ages;
        int code = 0;
        for (const auto& [lo, hi] : ages)
            if (auto st = exec(d,
                               "INSERT INTO kategorie (\"RN-ID\", Code, Geschlecht, MinJahr, MaxJahr, Finals, "
                               "ForceFinal, FinalOrder, ByRgCount) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, 0, 0)",
                               {p(rnId), p(++code), p(e.gender), p(lo), p(hi), p(e.finals)});
                !st)
                return st.error();
    }
    // saveEvent normalizes the new groups and the event's age span and drops further stages the
    // finals do not imply. This happens before the outer commit.
    if (auto st = saveEvent(rnId); !st)
        return st.error();
    if (auto st = tx.commit(); !st)
        return st.error();
    return rnId;
}

// Brings an event's derived data in line after its age groups change: groups are renumbered and
// summarized, then further stages are trimmed by impliedStage with no semi selected. Final keeps
// only Final stages, Semi keeps Semi and Final, and otherwise only Prelim stages remain.
Status EventStructure::saveEvent(int rnId) {
    Database& d = db();
    Transaction tx(d);
    if (!tx.status())
        return tx.status();
    auto checked = checkAgeGroups(d, rnId);
    // Any failure of checkAgeGroups is reported as M152, with its text given as the location.
    if (!checked)
        return Error{core::text("M152"), checked.error().text(), "M152"};
    std::vector<int> drop;
    switch (impliedStage(highestFinals(d, rnId), false)) {
    case stage::Final: drop = {stage::Prelim, stage::Semi}; break;
    case stage::Semi: drop = {stage::Prelim}; break;
    default: drop = {stage::Final, stage::Semi}; break;
    }
    for (int s : drop)
        if (auto st = exec(d, "DELETE FROM rennenX WHERE \"RN-ID\" = ?1 AND RecType = ?2", {p(rnId), p(s)}); !st)
            return st;
    if (auto st = tx.commit(); !st)
        return st;
    return {};
}

// Adds the further stage that the event's finals and the semi choice imply, and returns that
// stage. Only the titles lock is checked, and team competitions are refused. The stage is placed
// last in `period`, which need not be the event's own period.
Outcome<int> EventStructure::addFurtherStage(int rnId, bool semiSelected, int period) {
    if (auto st = refuseWhenTitlesLocked(); !st)
        return st.error();
    if (m_store.mainData().teamCompetitionType() != 0)
        return lockedError("the event structure of a team competition");
    Database& d = db();
    if (rows(d, "SELECT 1 FROM rennen WHERE \"RN-ID\" = ?1", {p(rnId)}).empty())
        return makeError("no event with this RN-ID", "rennen " + std::to_string(rnId));
    const int s = impliedStage(highestFinals(d, rnId), semiSelected);
    // Each stage kind occurs at most once per event; a second one gives M342.
    if (!rows(d, "SELECT 1 FROM rennenX WHERE \"RN-ID\" = ?1 AND RecType = ?2", {p(rnId), p(s)}).empty())
        return Error{core::text("M342"), "rennenX", "M342"};
    const int position = childrenOfPeriod(d, period);
    if (auto st = exec(d,
                       "INSERT INTO rennenX (\"RN-ID\", RecType, ANummer, Sort, HHeatCount, Lauefe, ZeitSumme) "
                       "VALUES (?1, ?2, ?3, ?4, 0, 0, 0)",
                       {p(rnId), p(s), p(period), p(position)});
        !st)
        return st.error();
    return s;
}

// Removes one further stage by RN-ID and stage kind, without a lock check or confirmation.
Status EventStructure::deleteFurtherStage(int rnId, int s) {
    auto st = exec(db(), "DELETE FROM rennenX WHERE \"RN-ID\" = ?1 AND RecType = ?2", {p(rnId), p(s)});
    return st;
}

// Refused while entries exist and, when confirmation is enabled, unless the user agrees. Deletes
// further stages, then age groups through deleteAgeGroupsOfEvent, then the event row, all in one
// transaction.
Status EventStructure::deleteEvent(int number) {
    if (auto st = refuseWhenLocked(); !st)
        return st;
    Database& d = db();
    const auto ev = rows(d, "SELECT \"RN-ID\", DiszipID, Geschlecht FROM rennen WHERE Nummer = ?1", {p(number)});
    const std::string where = "event " + std::to_string(number);
    if (ev.empty())
        return makeError("no such event", where);
    if (eventHasEntries(d, number))
        return Error{core::text("M154"), where, "M154"};
    // The prompt shows the same label as the tree, followed by the M155 question.
    if (m_confirmDeletes &&
        !confirm(label(number, eventText(base(), intOf(ev[0][1]), intOf(ev[0][2]))) + "\n" + core::text("M155")))
        return Error{"not confirmed", where, "M155"};
    const int rnId = intOf(ev[0][0]);
    Transaction tx(d);
    if (!tx.status())
        return tx.status();
    if (auto st = exec(d, "DELETE FROM rennenX WHERE \"RN-ID\" = ?1", {p(rnId)}); !st)
        return st;
    if (auto st = store::deleteAgeGroupsOfEvent(d, rnId); !st)
        return st;
    if (auto st = exec(d, "DELETE FROM rennen WHERE \"RN-ID\" = ?1", {p(rnId)}); !st)
        return st;
    if (auto st = tx.commit(); !st)
        return st;
    return {};
}

// A period is deleted only when no events or further stages remain in it, counted as in
// childrenOfPeriod.
Status EventStructure::deletePeriod(int number) {
    if (auto st = refuseWhenLocked(); !st)
        return st;
    if (childrenOfPeriod(db(), number) > 0)
        return makeError("the period still has events or further stages", "period " + std::to_string(number));
    auto st = exec(db(), "DELETE FROM abschnitte WHERE Nummer = ?1", {p(number)});
    return st;
}

// Returns the code to select afterwards: the deleted code, or the new last code when the last was
// deleted. For example, with groups 1..3, deleting 3 leaves a count of 2 and returns 2. Deleting 2
// also returns 2, which is now the former group 3.
Outcome<int> EventStructure::deleteAgeGroup(int rnId, int code) {
    if (auto st = refuseWhenLocked(); !st)
        return st.error();
    Database& d = db();
    const auto n = rows(d, "SELECT count(*) FROM kategorie WHERE \"RN-ID\" = ?1", {p(rnId)});
    const std::string where = "age group " + std::to_string(code);
    // Fewer than two groups, or a failed count, leads to refusal, so an event never loses its last
    // group here.
    if (n.empty() || intOf(n[0][0]) < 2)
        return makeError("an event keeps at least one age group", where);
    if (rows(d, "SELECT 1 FROM kategorie WHERE \"RN-ID\" = ?1 AND Code = ?2", {p(rnId), p(code)}).empty())
        return makeError("no such age group", where);
    if (m_confirmDeletes && !confirm(core::text("M157")))
        return Error{"not confirmed", where, "M157"};
    Transaction tx(d);
    if (!tx.status())
        return tx.status().error();
    // The group's records go first, then the group itself. checkAgeGroups then closes the gap in
    // the codes.
    if (auto st = store::deleteRecordsOfAgeGroup(d, rnId, code); !st)
        return st.error();
    if (auto st = exec(d, "DELETE FROM kategorie WHERE \"RN-ID\" = ?1 AND Code = ?2", {p(rnId), p(code)}); !st)
        return st.error();
    auto checked = checkAgeGroups(d, rnId);
    if (!checked)
        return checked.error();
    if (auto st = tx.commit(); !st)
        return st.error();
    return std::min(code, checked->count);
}

// Reduces an event to one all-ages group with the event's gender. With no groups, code 1 is
// inserted. Otherwise the lowest code is kept, the others and their records are deleted, and
// checkAgeGroups renumbers the survivor to 1. An event already holding exactly one 0..99 group is
// left alone without asking.
Status EventStructure::standardAgeGroup(int rnId) {
    if (auto st = refuseWhenLocked(); !st)
        return st;
    Database& d = db();
    const auto ev = rows(d, "SELECT Geschlecht FROM rennen WHERE \"RN-ID\" = ?1", {p(rnId)});
    if (ev.empty())
        return makeError("no event with this RN-ID", "rennen " + std::to_string(rnId));
    const auto groups =
        rows(d, "SELECT Code, MinJahr, MaxJahr FROM kategorie WHERE \"RN-ID\" = ?1 ORDER BY Code", {p(rnId)});
    // A missing MaxJahr counts as 99 here, as it does in checkAgeGroups.
    const bool alreadyOpen = groups.size() == 1 && intOf(groups[0][1]) == 0 && intOf(groups[0][2], 99) == 99;
    if (alreadyOpen)
        return {};
    if (m_confirmDeletes && !confirm(core::text("M157")))
        return Error{"not confirmed", "rennen", "M157"};
    Transaction tx(d);
    if (!tx.status())
        return tx.status();
    if (groups.empty()) {
        if (auto st = exec(d,
                           "INSERT INTO kategorie (\"RN-ID\", Code, Geschlecht, MinJahr, MaxJahr, Finals, ForceFinal, "
                           "FinalOrder, ByRgCount) VALUES (?1, 1, ?2, 0, 99, 0, 0, 0, 0)",
                           {p(rnId), p(ev[0][0])});
            !st)
            return st;
    } else {
        // Starting at index 1 spares the records of the lowest code, since that group is the one
        // kept.
        for (size_t i = 1; i < groups.size(); ++i)
            if (auto st = store::deleteRecordsOfAgeGroup(d, rnId, intOf(groups[i][0])); !st)
                return st;
        if (auto st = exec(d, "DELETE FROM kategorie WHERE \"RN-ID\" = ?1 AND Code <> ?2", {p(rnId), p(groups[0][0])});
            !st)
            return st;
        if (auto st = exec(d, "UPDATE kategorie SET MinJahr = 0, MaxJahr = 99, Geschlecht = ?1 WHERE \"RN-ID\" = ?2",
                           {p(ev[0][0]), p(rnId)});
            !st)
            return st;
    }
    if (auto st = checkAgeGroups(d, rnId); !st)
        return st.error();
    if (auto st = tx.commit(); !st)
        return st;
    return {};
}

// Renumbers a period and moves its events and further stages along; the events also take the
// period's stored date. The target must be positive and unused, else G4. Renumbering to the same
// number does nothing.
Status EventStructure::changePeriodNumber(int from, int to) {
    if (auto st = refuseWhenLocked(); !st)
        return st;
    if (from == to)
        return {};
    Database& d = db();
    const auto pr = rows(d, "SELECT Datum FROM abschnitte WHERE Nummer = ?1", {p(from)});
    if (pr.empty())
        return makeError("no such period", "period " + std::to_string(from));
    if (to <= 0 || !rows(d, "SELECT 1 FROM abschnitte WHERE Nummer = ?1", {p(to)}).empty())
        return Error{core::text("G4"), "period " + std::to_string(to), "G4"};
    Transaction tx(d);
    if (!tx.status())
        return tx.status();
    for (const auto& [sql, params] : std::vector<std::pair<std::string, std::vector<Param>>>{
             {"UPDATE abschnitte SET Nummer = ?1 WHERE Nummer = ?2", {p(to), p(from)}},
             {"UPDATE rennen SET ANummer = ?1, Datum = ?2 WHERE ANummer = ?3", {p(to), p(pr[0][0]), p(from)}},
             {"UPDATE rennenX SET ANummer = ?1 WHERE ANummer = ?2", {p(to), p(from)}}})
        if (auto st = exec(d, sql, params); !st)
            return st;
    if (auto st = tx.commit(); !st)
        return st;
    return {};
}

// Saves a period's number, date, time and title. The titles lock always applies; the structure
// lock applies only when the number changes. Child rows are rewritten only when the number or the
// date changed, comparing old and new dates as text.
Status EventStructure::savePeriod(int number, const PeriodEdit& e) {
    if (auto st = refuseWhenTitlesLocked(); !st)
        return st;
    Database& d = db();
    const std::string where = "period " + std::to_string(number);
    const auto pr = rows(d, "SELECT Datum FROM abschnitte WHERE Nummer = ?1", {p(number)});
    if (pr.empty())
        return makeError("no such period", where);
    const bool renumber = e.number != number;
    if (renumber) {
        if (auto st = refuseWhenLocked(); !st)
            return st;
        if (e.number <= 0 || !rows(d, "SELECT 1 FROM abschnitte WHERE Nummer = ?1", {p(e.number)}).empty())
            return Error{core::text("G4"), "period " + std::to_string(e.number), "G4"};
    }
    const Value date = e.date.isValid() ? Value(e.date.toString(Qt::ISODate).toStdString()) : Value();
    const Value time = e.time.isValid() ? Value(e.time.toString("HH:mm:ss").toStdString()) : Value();
    // Events carry their period's date: lists and the age rules read it from the event.
    const bool redate = pr[0][0].toText() != date.toText();
    Transaction tx(d);
    if (!tx.status())
        return tx.status();
    if (auto st = exec(d, "UPDATE abschnitte SET Nummer = ?1, Datum = ?2, Zeit = ?3, Titel = ?4 WHERE Nummer = ?5",
                       {p(e.number), p(date), p(time), p(e.title), p(number)});
        !st)
        return st;
    // Both updates select by the old number, which the child rows still hold after abschnitte has
    // been renumbered.
    if (renumber || redate) {
        if (auto st = exec(d, "UPDATE rennen SET ANummer = ?1, Datum = ?2 WHERE ANummer = ?3",
                           {p(e.number), p(date), p(number)});
            !st)
            return st;
        if (auto st = exec(d, "UPDATE rennenX SET ANummer = ?1 WHERE ANummer = ?2", {p(e.number), p(number)}); !st)
            return st;
    }
    if (auto st = tx.commit(); !st)
        return st;
    return {};
}

// Moves an event (stg -1) or one of its further stages into targetPeriod. It goes before the item
// `before` (event number, stage), or first when none is given. Sort is then rewritten as 0, 1, 2,
// ... over every item of the period in the new order.
Status EventStructure::moveItem(int event, int stg, int targetPeriod, std::optional<std::pair<int, int>> before) {
    if (auto st = refuseWhenLocked(); !st)
        return st;
    Database& d = db();
    const EventStructureView view = readEventStructure(d, base());
    if (!view.periods.count(targetPeriod))
        return makeError("no such period", "period " + std::to_string(targetPeriod));
    const auto* ev = view.eventByNumber(event);
    if (!ev)
        return makeError("no such event", "event " + std::to_string(event));
    if (stg != -1 && std::none_of(view.stages.begin(), view.stages.end(),
                                  [&](const auto& s) { return s.rnId == ev->rnId && s.stage == stg; }))
        return makeError("no such further stage", "event " + std::to_string(event));
    // The period's current items come from buildSelection on the snapshot. The moved item is
    // removed first so it is not counted twice when it already sits in this period.
    auto items = buildSelection("@" + std::to_string(targetPeriod), false, false, view);
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const TEventListKey& k) { return k.event == event && k.stage == stg; }),
                items.end());
    auto at = items.begin();
    if (before) {
        at = std::find_if(items.begin(), items.end(), [&](const TEventListKey& k) {
            return k.event == before->first && k.stage == before->second;
        });
        if (at == items.end())
            return makeError("the drop target is not in the period", "period " + std::to_string(targetPeriod));
    }
    items.insert(at, TEventListKey{targetPeriod, event, 0, stg});
    Transaction tx(d);
    if (!tx.status())
        return tx.status();
    int pos = 0;
    // Events are updated by number and further stages by RN-ID and stage kind. The RN-ID comes
    // from the snapshot taken before the move.
    for (const auto& k : items) {
        const auto* e = view.eventByNumber(k.event);
        Status st = k.stage == -1
                        ? exec(d, "UPDATE rennen SET ANummer = ?1, Sort = ?2 WHERE Nummer = ?3",
                               {p(targetPeriod), p(pos), p(k.event)})
                        : exec(d, "UPDATE rennenX SET ANummer = ?1, Sort = ?2 WHERE \"RN-ID\" = ?3 AND RecType = ?4",
                               {p(targetPeriod), p(pos), p(e->rnId), p(k.stage)});
        if (!st)
            return st;
        ++pos;
    }
    if (auto st = tx.commit(); !st)
        return st;
    return {};
}

// Clamps the meet's age date into the span of the dated periods. A date before the first period
// date becomes that date, one after the last becomes the last, and one inside is kept. Without any
// dated period nothing changes.
Status EventStructure::holdAgeDateWithinPeriods() {
    // min and max on ISO text give the earliest and latest dates, because that format sorts
    // chronologically.
    const auto r = rows(db(), "SELECT min(Datum), max(Datum) FROM abschnitte WHERE Datum IS NOT NULL");
    if (r.empty() || r[0][0].isNull())
        return {};
    const QDate first = QDate::fromString(QString::fromStdString(r[0][0].toText()), Qt::ISODate);
    const QDate last = QDate::fromString(QString::fromStdString(r[0][1].toText()), Qt::ISODate);
    store::MainData data = m_store.mainData();
    const QDate age = data.ageDate();
    QDate target = age;
    if (age < first)
        target = first;
    else if (age > last)
        target = last;
    // Main data is saved only when the date actually moved.
    if (target == age)
        return {};
    if (auto st = data.set("edtDatum", target.toString(Qt::ISODate).toStdString()); !st)
        return st;
    return m_store.saveMainData(data);
}

// Sets one Finals value on every age group of the events numbered from..to inclusive. The events'
// CheckFinal and further stages are left as they are here.
Status EventStructure::setFinals(int from, int to, int scheme) {
    if (auto st = refuseWhenLocked(); !st)
        return st;
    return exec(
        db(),
        "UPDATE kategorie SET Finals = ?1 WHERE \"RN-ID\" IN (SELECT \"RN-ID\" FROM rennen WHERE Nummer BETWEEN ?2 "
        "AND ?3)",
        {p(scheme), p(from), p(to)});
}

// Splits each event numbered from..to into two age groups. Existing groups become 0..lastYoungAge,
// then a code 2 group lastYoungAge+1..99 is added with the event's gender. For example,
// lastYoungAge 12 gives 0..12 and 13..99.
Status EventStructure::splitAgeGroups(int from, int to, int lastYoungAge) {
    if (auto st = refuseWhenLocked(); !st)
        return st;
    Database& d = db();
    Transaction tx(d);
    if (!tx.status())
        return tx.status();
    const std::vector<Param> range{p(from), p(to), p(lastYoungAge)};
    if (auto st = exec(d,
                       "UPDATE kategorie SET MinJahr = 0, MaxJahr = ?3 WHERE \"RN-ID\" IN (SELECT \"RN-ID\" FROM "
                       "rennen WHERE Nummer BETWEEN ?1 AND ?2)",
                       range);
        !st)
        return st;
    // Every field named: the age-group rules that need no context (finals, gender) are the triggers'.
    if (auto st = exec(d,
                       "INSERT INTO kategorie (\"RN-ID\", Code, Geschlecht, MinJahr, MaxJahr, Finals, ForceFinal, "
                       "FinalOrder) SELECT \"RN-ID\", 2, Geschlecht, ?3 + 1, 99, 0, 0, 0 FROM rennen WHERE Nummer "
                       "BETWEEN ?1 AND ?2",
                       range);
        !st)
        return st;
    return tx.commit();
}

// Replaces the whole structure with period 1, dated with the age date, and 18 disciplines. Each
// discipline appears as a gender 0 and a gender 1 event with one open age group. A Prompter, when
// set, is asked first.
Status EventStructure::createStandardStructure() {
    if (auto st = refuseWhenLocked(); !st)
        return st;
    if (m_ask && !m_ask->askYesNo(core::text("M91")))
        return Error{"not confirmed", "meet", "M91"};
    if (m_ask)
        m_ask->setStatusText(core::text("M228"));
    static const int numbers[18] = {1, 2, 3, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20, 18, 19};
    std::vector<int> ids;
    // Every discipline is resolved before the transaction opens, so a catalogue lacking one fails
    // before anything is deleted. The lowest matching ID is used.
    for (int n : numbers) {
        const auto r = rows(*base(), "SELECT ID FROM disziplin WHERE SSCHV = ?1 AND Faktor = 0 ORDER BY ID", {p(n)});
        if (r.empty())
            return makeError("the discipline catalogue has no discipline with federation number " + std::to_string(n),
                             "disziplin");
        ids.push_back(intOf(r[0][0]));
    }
    Database& d = db();
    const std::string date = m_store.mainData().ageDate().toString(Qt::ISODate).toStdString();
    Transaction tx(d);
    if (!tx.status())
        return tx.status();
    store::DeleteParts parts;
    parts.eventStructure = true;
    // The existing event structure is cleared before period 1 and the new events are inserted.
    if (auto st = m_store.deleteParts(parts); !st)
        return st;
    if (auto st = exec(d, "INSERT INTO abschnitte (Nummer, Datum) VALUES (1, ?1)", {p(date)}); !st)
        return st;
    for (int i = 1; i <= 18; ++i)
        for (int g = 0; g <= 1; ++g) {
            // Number is g*100+i and RN-ID is 2i+g-1, which also serves as Sort. i=1 gives events 1
            // (RN-ID 1) and 101 (RN-ID 2); i=18 gives 18 (RN-ID 35) and 118 (RN-ID 36).
            const int rnId = 2 * i + g - 1;
            if (auto st = exec(d,
                               "INSERT INTO rennen (Nummer, \"RN-ID\", ANummer, Sort, Datum, DiszipID, Geschlecht, "
                               "MinAlter, MaxAlter, CheckFinal) VALUES (?1, ?2, 1, ?2, ?3, ?4, ?5, 0, 99, 0)",
                               {p(g * 100 + i), p(rnId), p(date), p(ids[static_cast<size_t>(i - 1)]), p(g)});
                !st)
                return st;
            if (auto st = exec(d,
                               "INSERT INTO kategorie (\"RN-ID\", Code, Geschlecht, MinJahr, MaxJahr, Finals, "
                               "ForceFinal, FinalOrder, ByRgCount) VALUES (?1, 1, ?2, 0, 99, 0, 0, 0, 0)",
                               {p(rnId), p(g)});
                !st)
                return st;
        }
    if (auto st = tx.commit(); !st)
        return st;
    if (m_ask)
        m_ask->setStatusText("");
    return {};
}

// Replaces this meet's structure with meet n's periods, events, age groups, further stages,
// records, rsplit and mkstruc. Copying from the open meet itself does nothing. The source must be
// a meet directory that appears in meetList, and the user may decline.
Status EventStructure::copyStructureFrom(int n) {
    if (auto st = refuseWhenLocked(); !st)
        return st;
    if (n == m_store.openMeetNumber())
        return {};
    const std::string dir = store::meetDirectoryPath(m_store.dataDir(), n);
    if (!store::isMeetDirectory(m_store.dataDir(), store::meetDirectoryName(n)))
        return makeError("no meet in this directory", dir);
    std::optional<store::MeetListEntry> source;
    for (const auto& e : store::meetList(m_store.dataDir()))
        if (e.number == n)
            source = e;
    if (!source)
        return makeError("no meet in this directory", dir);
    if (m_ask &&
        !m_ask->askYesNo(core::textFmt("M148", source->name, source->date.toString("dd.MM.yyyy").toStdString())))
        return Error{"not confirmed", dir, "M148"};

    // The source is only read: a table of an older structure is read by the fields both share.
    auto src = Database::open(dir, store::kMeetDbFile, Database::Mode::ReadOnly);
    if (!src)
        return src.error();
    // All tables are read before the target is touched. A missing table other than rsplit, or a
    // failed select, therefore leaves this meet unchanged.
    static const char* tables[] = {"abschnitte", "rennen", "kategorie", "rennenX", "rekord", "rsplit", "mkstruc"};
    std::map<std::string, store::QueryResult> data;
    for (const char* t : tables) {
        if (!(*src)->tableExists(t)) {
            if (std::string_view(t) == "rsplit")
                continue; // a meet without record splits
            return makeError(std::string("the meet has no table ") + t, dir);
        }
        auto r = (*src)->select("SELECT * FROM " + store::quoteIdent(t));
        if (!r)
            return r.error();
        data[t] = std::move(*r);
    }
    const QDate age = m_store.mainData().ageDate();
    // The number of days from the source meet's date to this meet's age date, or 0 when either is
    // invalid. Copied dates are shifted by this amount.
    const int days = source->date.isValid() && age.isValid() ? static_cast<int>(source->date.daysTo(age)) : 0;

    Database& d = db();
    Transaction tx(d);
    if (!tx.status())
        return tx.status();
    // Tables are emptied in dependent-first order, the reverse of the read list.
    for (const char* t : {"mkstruc", "rsplit", "rekord", "rennenX", "kategorie", "rennen", "abschnitte"})
        if (auto st = d.emptyTable(t); !st)
            return st;
    // Only columns the target definition also has are copied, with names compared without regard
    // to case. Placeholders are numbered per copied column; for example, three known columns give
    // "?1, ?2, ?3".
    for (const auto& [table, q] : data) {
        auto def = d.readDefinition(table);
        if (!def)
            return def.error();
        std::vector<int> cols;
        std::string names, marks;
        for (size_t c = 0; c < q.columns.size(); ++c) {
            const QString column = QString::fromStdString(q.columns[c]);
            const bool known = std::any_of(def->fields.begin(), def->fields.end(), [&](const auto& f) {
                return QString::fromStdString(f.name).compare(column, Qt::CaseInsensitive) == 0;
            });
            if (!known)
                continue;
            cols.push_back(static_cast<int>(c));
            names += (names.empty() ? "" : ", ") + store::quoteIdent(q.columns[c]);
            marks += (marks.empty() ? "?" : ", ?") + std::to_string(cols.size());
        }
        const std::string sql = "INSERT INTO " + store::quoteIdent(table) + " (" + names + ") VALUES (" + marks + ")";
        for (const auto& row : q.rows) {
            std::vector<Param> params;
            for (int c : cols)
                params.push_back(p(row[static_cast<size_t>(c)]));
            if (auto st = exec(d, sql, params); !st)
                return Error{st.error().message, dir + " " + table, st.error().textId};
        }
    }
    if (days != 0) {
        // to_string already writes the minus sign for negative days, so only a plus is added. 7
        // gives '+7 days' and -3 gives '-3 days'.
        const std::string shift = "date(Datum, '" + std::string(days > 0 ? "+" : "") + std::to_string(days) + " days')";
        // Event dates follow their periods, so both move.
        for (const char* t : {"abschnitte", "rennen"})
            if (auto st = exec(d, std::string("UPDATE ") + t + " SET Datum = " + shift + " WHERE Datum IS NOT NULL");
                !st)
                return st;
    }
    // noteAutoInc is given the largest copied record ID; an empty rekord leaves it untouched.
    const auto maxId = rows(d, "SELECT max(ID) FROM rekord");
    if (!maxId.empty() && !maxId[0][0].isNull())
        if (auto st = d.noteAutoInc("rekord", maxId[0][0].toInt()); !st)
            return st;
    if (auto st = tx.commit(); !st)
        return st;
    return {};
}

} // namespace wavelo::meet
