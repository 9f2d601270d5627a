/*
 * Rules for entering swimmers and relay teams into events, and for changing, timing, forfeiting
 * and deleting those entries. Each change first passes refuseWhenLocked, then the facts of swimmer
 * and event are read into EntryFacts and judged by checkEntryFacts, with the duplicate check done
 * against the meldung table. When a swimmer does not fit an event, the Prompter is asked, and a
 * yes repeats the checks with status 1. Changes that touch several rows run in one
 * store::Transaction, and every change to a result time or status is followed by refreshPoints on
 * the rows it touched.
 */
#include "meet/EntryRules.h"
#include "meet/Points.h"
#include "meet/QueryRows.h"

#include "core/Prompter.h"
#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextFormat.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "store/data/DmoMeet.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"
#include "store/rules/TableRules.h"

#include <algorithm>
#include <charconv>

namespace wavelo::meet {

using store::Database;
using store::Param;
using store::Value;

namespace {

using detail::intOf;
using detail::p;
using detail::rows;
using detail::Rows;

// Builds an Error whose text is the language text of `id` and whose textId is `id` itself, so
// entryFault can classify it later.
Error notValid(const char* id, const std::string& where) { return Error{core::text(id), where, id}; }

} // namespace

// Sorts a check's Error by its textId. The three check ids M112, M113 and M114 give RnNrNotValid,
// the fit failure gives RnNrMustBeHC, and any other error (locks, missing swimmer, "not
// confirmed") gives None.
EntryFault entryFault(const Error& e) {
    if (e.textId == kErrRnNrMustBeHC)
        return EntryFault::RnNrMustBeHC;
    if (e.textId == "M112" || e.textId == "M113" || e.textId == "M114")
        return EntryFault::RnNrNotValid;
    return EntryFault::None;
}

// Both age bounds are inclusive: a 12-year-old fits an event with MinAlter 10 and MaxAlter 12, but
// not one with MaxAlter 11.
bool swimmerFitsEvent(const EntryFacts& f) {
    return core::genderFits(f.swimmerGender, f.eventGender) && f.minAge <= f.swimmerAge && f.swimmerAge <= f.maxAge;
}

// The order matters: a missing event is reported before a relay mismatch, and the fit check runs
// only for status 0. That is why a retry with sortCode 1 gets past it while the relay and number
// checks still apply.
Status checkEntryFacts(const EntryFacts& f) {
    const std::string where = "event " + std::to_string(f.nummer);
    if (f.nummer < 1 || !f.eventExists)
        return notValid("M113", where);
    if (f.swimmerRelay != f.eventRelay)
        return notValid("M114", where);
    if (f.sortCode == 0 && !swimmerFitsEvent(f))
        return Error{core::text("M162"), where, kErrRnNrMustBeHC};
    return {};
}

// Both 0 and kMaxTime mean no entry time, so both give an empty text instead of a formatted time.
std::string entryTimeText(core::SwimTime t) {
    if (t <= 0 || t >= core::kMaxTime)
        return {};
    return core::trim(core::formatTime(t, true));
}

// A relay counts by its leg length: with factorIndex above 0, legs of 400 m or more allow two
// minute digits even when the total distance test fails.
bool twoDigitMinutesAllowed(int factorIndex, int distanceIndex) {
    return core::totalDistance(factorIndex, distanceIndex) >= 800 ||
           (factorIndex > 0 && core::distanceMeters(distanceIndex) >= 400);
}

Entries::Entries(store::MeetStore& store, core::Prompter* ask, bool confirmDeletes)
    : m_store(store), m_ask(ask), m_confirmDeletes(confirmDeletes) {}

// The meet database and the base database come from the store at every call, so they follow
// whichever meet is open at that moment; base() may be null.
Database& Entries::db() { return *m_store.meet().dbMeeting(); }
const Database* Entries::base() { return m_store.base().dbStamm(); }
// With no Prompter every question is answered no, so every step that needs a yes is refused.
bool Entries::ask(const std::string& text) { return m_ask && m_ask->askYesNo(text); }

// Having no open meet is checked before any lock. The lock error carries textId "LOCK", which
// entryFault maps to None.
Status Entries::refuseWhenLocked(store::MeetLock lock) const {
    if (m_store.openMeetNumber() < 0)
        return makeError("no meet is open");
    if (m_store.mainData().isLocked(lock)) {
        const char* what = lock == store::MeetLock::Meld        ? "entries are locked"
                           : lock == store::MeetLock::Startlist ? "start lists are locked"
                                                                : "preliminaries are locked";
        return Error{what, "meet", "LOCK"};
    }
    return {};
}

// The event does not have to exist: eventExists then stays false and checkEntryFacts reports it as
// M113. A missing swimmer, by contrast, fails at once with M136.
Outcome<EntryFacts> Entries::facts(std::int64_t swId, int nummer, int sortCode) {
    EntryFacts f;
    f.nummer = nummer;
    f.sortCode = sortCode;
    const auto sw =
        rows(db(), "SELECT IstStaffel, Geschlecht, Birthdate FROM schwimmer WHERE \"SW-ID\" = ?1", {p(swId)});
    if (sw.empty())
        return Error{core::text("M136"), "swimmer " + std::to_string(swId), "M136"};
    f.swimmerRelay = intOf(sw[0][0]) != 0;
    f.swimmerGender = intOf(sw[0][1]);
    // A birth date that is empty or not in ISO form gives an invalid QDate. For a relay team this
    // means kNoBirthAge; individuals pass the date on to core::swimmerAge as it is.
    const QDate birth = QDate::fromString(QString::fromStdString(sw[0][2].toText()), Qt::ISODate);
    const auto& ctx = store::ruleContext();
    const QDate ageDate = m_store.mainData().ageDate();
    if (f.swimmerRelay)
        f.swimmerAge = birth.isValid() ? core::relayAge(birth.year(), ageDate) : core::kNoBirthAge;
    else
        f.swimmerAge = core::swimmerAge(birth, ageDate, m_store.mainData().ageRule());
    (void)ctx;
    const auto ev =
        rows(db(), "SELECT Geschlecht, MinAlter, MaxAlter, DiszipID FROM rennen WHERE Nummer = ?1", {p(nummer)});
    if (!ev.empty()) {
        f.eventExists = true;
        f.eventGender = intOf(ev[0][0]);
        f.minAge = intOf(ev[0][1]);
        // A NULL MaxAlter reads as 99, so an event with no upper bound accepts any age up to 99.
        f.maxAge = intOf(ev[0][2], 99);
        // The event counts as a relay when its discipline's factor in the base database is above
        // 0, which is the value compared with the swimmer's IstStaffel flag.
        f.eventRelay = store::disciplineFactor(base(), intOf(ev[0][3])) > 0;
    }
    return f;
}

// `self` lets a row that is already stored pass the duplicate check against itself. Any other row
// of the swimmer in this event at the heats stage is a duplicate, whatever its KatCode.
Status Entries::checkEntry(std::int64_t swId, int nummer, int sortCode, std::optional<std::int64_t> self) {
    auto f = facts(swId, nummer, sortCode);
    if (!f)
        return f.error();
    if (auto st = checkEntryFacts(*f); !st)
        return st;
    // One row per swimmer, event and stage, whatever its age group.
    const auto dup = rows(db(),
                          "SELECT rowid FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType = " +
                              detail::sqlStage(core::stage::Prelim),
                          {p(swId), p(nummer)});
    for (const auto& r : dup)
        if (!self || r[0].toInt() != *self)
            return notValid("M112", "event " + std::to_string(nummer));
    return {};
}

// The event is read once and the swimmers in one query; NOT EXISTS leaves out anyone who already
// has a heats entry in it. An unknown event gives an empty list.
std::vector<std::int64_t> Entries::swimmersFitting(int nummer) {
    std::vector<std::int64_t> out;
    const auto ev =
        rows(db(), "SELECT Geschlecht, MinAlter, MaxAlter, DiszipID FROM rennen WHERE Nummer = ?1", {p(nummer)});
    if (ev.empty())
        return out;
    EntryFacts f;
    f.nummer = nummer;
    f.eventExists = true;
    f.eventGender = intOf(ev[0][0]);
    f.minAge = intOf(ev[0][1]);
    f.maxAge = intOf(ev[0][2], 99);
    f.eventRelay = store::disciplineFactor(base(), intOf(ev[0][3])) > 0;
    const QDate ageDate = m_store.mainData().ageDate();
    const auto ageRule = m_store.mainData().ageRule();
    for (const auto& sw :
         rows(db(),
              "SELECT s.\"SW-ID\", IstStaffel, Geschlecht, Birthdate FROM schwimmer s WHERE NOT EXISTS "
              "(SELECT 1 FROM meldung m WHERE m.\"SW-ID\" = s.\"SW-ID\" AND m.Nummer = ?1 AND m.RecType = " +
                  detail::sqlStage(core::stage::Prelim) + ")",
              {p(nummer)})) {
        f.swimmerRelay = intOf(sw[1]) != 0;
        // Relay teams are weeded out before any age is worked out, because relay and individual
        // ages come from different rules.
        if (f.swimmerRelay != f.eventRelay)
            continue;
        f.swimmerGender = intOf(sw[2]);
        const QDate birth = QDate::fromString(QString::fromStdString(sw[3].toText()), Qt::ISODate);
        f.swimmerAge = f.swimmerRelay ? (birth.isValid() ? core::relayAge(birth.year(), ageDate) : core::kNoBirthAge)
                                      : core::swimmerAge(birth, ageDate, ageRule);
        if (swimmerFitsEvent(f))
            out.push_back(sw[0].toInt());
    }
    return out;
}

// Words are split on single spaces only, after trimming and upper-casing, so "100 br" and "100
// BR" both give the words "100" and "BR".
int Entries::eventFromText(std::string_view textIn, int swimmerGender, int swimmerAge) {
    const std::string text = core::toUpperUtf8(core::trim(textIn));
    std::vector<std::string> words;
    std::string cur;
    for (char c : text) {
        if (c == ' ') {
            if (!cur.empty())
                words.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        words.push_back(cur);
    // A second word that parses as a stroke selects the distance-and-stroke form, with the first
    // word read as metres. Only disciplines with factor 0 (individual events) are searched, in ID
    // order, and inside each one the events are taken by MinAlter and number. The first that fits
    // gender and age wins.
    if (words.size() >= 2 && core::parseStroke(words[1]) >= 0) {
        int metres = 0;
        std::from_chars(words[0].data(), words[0].data() + words[0].size(), metres);
        const int distance = core::distanceIndexOf(metres);
        const int stroke = core::parseStroke(words[1]);
        if (distance < 0 || !base())
            return -1;
        const auto disc = rows(*base(),
                               "SELECT ID FROM disziplin WHERE Faktor = 0 AND Distanz = ?1 AND Lage = ?2 "
                               "ORDER BY ID",
                               {p(distance), p(stroke)});
        for (const auto& d : disc)
            for (const auto& e : rows(db(),
                                      "SELECT Nummer, Geschlecht, MinAlter, MaxAlter FROM rennen WHERE "
                                      "DiszipID = ?1 ORDER BY DiszipID, MinAlter, Nummer",
                                      {p(d[0])}))
                if (core::genderFits(swimmerGender, intOf(e[1])) && intOf(e[2]) <= swimmerAge &&
                    swimmerAge <= intOf(e[3], 99))
                    return intOf(e[0]);
        return -1;
    }
    // Any other text must be a single word that is entirely a number: "12" gives 12, "12a" gives
    // -1, and "40000" or a number too large for long long gives 32000. "-5" gives -5, which
    // checkEntryFacts later refuses with M113.
    if (words.size() != 1)
        return -1;
    long long n = 0;
    const auto [ptr, ec] = std::from_chars(words[0].data(), words[0].data() + words[0].size(), n);
    if (ec == std::errc::result_out_of_range)
        return 32000;
    if (ec != std::errc() || ptr != words[0].data() + words[0].size())
        return -1;
    return static_cast<int>(std::min<long long>(n, 32000));
}

int Entries::eventFromText(std::string_view text, std::int64_t swId) {
    // Event 0 and status 0 are placeholders here; only the swimmer's gender and age are used. An
    // unknown swimmer gives -1.
    auto f = facts(swId, 0, 0);
    return f ? eventFromText(text, f->swimmerGender, f->swimmerAge) : -1;
}

// When no event has that number, the text ends after the two blanks.
std::string Entries::eventFieldText(std::string_view typed, int number) {
    const auto ev = rows(db(), "SELECT DiszipID, Geschlecht FROM rennen WHERE Nummer = ?1", {p(number)});
    std::string out = core::text("S18") + std::string(typed) + "  ";
    if (!ev.empty())
        out += store::disciplineTextById(base(), intOf(ev[0][0]), store::ruleContext().distanceUnit) + " " +
               core::genderName(intOf(ev[0][1]));
    return out;
}

// An entry time left at its default is kMaxTime, the value for no time.
Outcome<std::int64_t> Entries::enter(std::int64_t swId, std::string_view eventText, core::SwimTime riZeit) {
    if (auto st = refuseWhenLocked(store::MeetLock::Meld); !st)
        return st.error();
    const int nummer = eventFromText(eventText, swId);
    int sortCode = 0;
    // The first check always runs with status 0. Only the fit fault leads to the question, and a
    // yes runs every check again with status 1, so a duplicate or relay mismatch still refuses the
    // entry.
    Status checked = checkEntry(swId, nummer, sortCode);
    if (!checked && entryFault(checked.error()) == EntryFault::RnNrMustBeHC) {
        if (!ask(eventFieldText(eventText, nummer) + "\n" + core::text("M162")))
            return checked.error();
        sortCode = 1;
        checked = checkEntry(swId, nummer, sortCode);
    }
    if (!checked)
        return checked.error();
    store::Table& meld = m_store.meet().tblMeld();
    if (auto st = meld.insert(); !st)
        return st.error();
    meld.setInt("SW-ID", swId);
    meld.setInt("Nummer", nummer);
    meld.setInt("SortCode", sortCode);
    meld.setInt("RiZeit", riZeit);
    // A failed post is cancelled so the table leaves insert mode, and it is reported to the caller
    // as the duplicate message M112.
    if (auto st = meld.post(); !st) {
        meld.cancel();
        return notValid("M112", "event " + std::to_string(nummer));
    }
    return meld.bookmark();
}

Outcome<int> Entries::changeEvent(std::int64_t rowid, std::string_view eventText) {
    if (auto st = refuseWhenLocked(store::MeetLock::Meld); !st)
        return st.error();
    const auto row = rows(db(),
                          "SELECT \"SW-ID\", Nummer, RecType, KatCode, IFNULL(Lauf, -1), IFNULL(Bahn, 0), "
                          "IFNULL(Zeit, 0), IFNULL(SortCode, 0) FROM meldung WHERE rowid = ?1",
                          {p(rowid)});
    if (row.empty())
        return makeError("no such entry", "meldung");
    const std::int64_t swId = row[0][0].toInt();
    const int nummer = eventFromText(eventText, swId);
    const int oldNummer = intOf(row[0][1]);
    // Typing the same event again for a heats row changes nothing and returns at once, before any
    // check or question.
    if (nummer == oldNummer && intOf(row[0][2]) == 99)
        return nummer;
    int sortCode = 0;
    // Passing the row's own rowid keeps the entry being moved from counting as its own duplicate.
    Status checked = checkEntry(swId, nummer, sortCode, rowid);
    if (!checked && entryFault(checked.error()) == EntryFault::RnNrMustBeHC) {
        if (!ask(eventFieldText(eventText, nummer) + "\n" + core::text("M162")))
            return checked.error();
        sortCode = 1;
        checked = checkEntry(swId, nummer, sortCode, rowid);
    }
    if (!checked)
        return checked.error();
    // The new event starts the entry afresh: a place in a heat and a result of the old event are
    // lost, so that happens only when the user says so, named in full.
    {
        // A heat counts as lost only when above 0, and a status only when above 1. With Lauf NULL,
        // the IFNULL in the query gives -1, so nothing about the heat is listed.
        const int lauf = intOf(row[0][4], -1), bahn = intOf(row[0][5]), zeit = intOf(row[0][6]);
        const int oldStatus = intOf(row[0][7]);
        std::vector<std::string> lost;
        // The words come from the language; without one, the English defaults still name the loss.
        auto what = core::splitList(core::text("M384"), ';');
        // M384 must hold three ';'-separated formats, in the order heat and lane, result, status;
        // otherwise the built-in English formats are used.
        if (what.size() < 3)
            what = {"heat %d, lane %d", "result %s", "status %s"};
        if (lauf > 0)
            lost.push_back(fmt(what[0], lauf, bahn));
        // The last digit of the stored time is dropped before formatting, so 6234 is shown as the
        // time 6230.
        if (core::hasTime(zeit))
            lost.push_back(fmt(what[1], core::trim(core::formatTime(zeit - zeit % 10))));
        if (oldStatus > 1)
            lost.push_back(fmt(what[2], core::statusLabel(oldStatus)));
        if (!lost.empty()) {
            std::string list;
            for (const auto& l : lost)
                list += (list.empty() ? "" : ", ") + l;
            if (!ask(core::textFmt("M383", oldNummer, list, nummer)))
                return Error{"not confirmed", "event " + std::to_string(oldNummer), "M383"};
        }
    }
    // Every early return below happens before commit, so nothing is committed unless the delete,
    // the update and the points refresh all succeed.
    store::Transaction tx(db());
    if (!tx.status())
        return tx.status().error();
    // Splits and comments belong to the race of the old event.
    if (auto st =
            db().exec("DELETE FROM resultate WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType = ?3 AND KatCode = ?4",
                      {p(swId), p(row[0][1]), p(row[0][2]), p(row[0][3])});
        !st)
        return st.error();
    // The update resets the row to the defaults of a new heats entry: age group 0, no heat (-1),
    // lane 0, no result, fee level 0 and not team-scoring. Only the status chosen by the checks is
    // kept.
    if (auto st = db().exec("UPDATE meldung SET Nummer = ?1, RecType = " + detail::sqlStage(core::stage::Prelim) +
                                ", KatCode = 0, SortCode = ?2, Lauf = -1, "
                                "Bahn = 0, Zeit = 0, MReuegeld = 0, IstVM = 0 WHERE rowid = ?3",
                            {p(nummer), p(sortCode), p(rowid)});
        !st)
        return notValid("M112", "event " + std::to_string(nummer));
    if (auto st = refreshPoints(m_store, {rowid}); !st)
        return st.error();
    if (auto st = tx.commit(); !st)
        return st.error();
    return nummer;
}

Status Entries::setEntryTime(std::int64_t rowid, core::SwimTime time, bool resultTime) {
    // Entry times are governed by the entries lock, result times by the preliminaries lock.
    if (auto st = refuseWhenLocked(resultTime ? store::MeetLock::Vorlauf : store::MeetLock::Meld); !st)
        return st;
    // The LEFT JOIN still finds an entry whose event is gone; its DiszipID is then NULL and reads
    // as -1 for disciplineCodes.
    const auto r = rows(db(),
                        "SELECT r.DiszipID FROM meldung m LEFT JOIN rennen r ON r.Nummer = m.Nummer "
                        "WHERE m.rowid = ?1",
                        {p(rowid)});
    if (r.empty())
        return makeError("no such entry", "meldung");
    if (time < 0 || time > core::kMaxTime)
        return makeError("not a swim time", "RiZeit");
    // Only times from ten minutes up to just below kMaxTime need a long event. For example,
    // 10:30.00 in a 100 m individual event is refused with M381.
    if (time >= core::makeTime(10, 0, 0, 0) && time < core::kMaxTime) {
        const auto codes = store::disciplineCodes(base(), intOf(r[0][0], -1));
        if (!twoDigitMinutesAllowed(codes.factor, codes.distance))
            return Error{core::text("M381"), "RiZeit", "MINUTES"};
    }
    // An entry time of 0 is stored as kMaxTime, the value for no time. A result time of 0 is
    // stored as 0.
    if (!resultTime && time == 0)
        time = core::kMaxTime;
    auto st = db().exec(resultTime ? "UPDATE meldung SET Zeit = ?1 WHERE rowid = ?2"
                                   : "UPDATE meldung SET RiZeit = ?1 WHERE rowid = ?2",
                        {p(time), p(rowid)});
    // Points are refreshed only after a result time is stored, since entry times do not affect
    // them.
    if (st && resultTime)
        return refreshPoints(m_store, {rowid});
    return st;
}

Status Entries::setStatus(std::int64_t rowid, int sortCode) {
    if (auto st = refuseWhenLocked(store::MeetLock::Vorlauf); !st)
        return st;
    // The status is checked to lie between 0 and kStatusCount - 1 before the row is read.
    if (sortCode < 0 || sortCode >= core::kStatusCount)
        return makeError("status must be 0 to 8", "SortCode");
    const auto r = rows(db(), "SELECT Zeit FROM meldung WHERE rowid = ?1", {p(rowid)});
    if (r.empty())
        return makeError("no such entry", "meldung");
    // M197 is asked only for statuses 3 and 6 on an entry that already has a result time; no is
    // reported as "not confirmed".
    if ((sortCode == 3 || sortCode == 6) && core::hasTime(intOf(r[0][0])) && !ask(core::text("M197")))
        return Error{"not confirmed", "meldung", "M197"};
    auto st = db().exec("UPDATE meldung SET SortCode = ?1 WHERE rowid = ?2", {p(sortCode), p(rowid)});
    if (st)
        return refreshPoints(m_store, {rowid});
    return st;
}

Status Entries::deleteEntry(std::int64_t rowid) {
    if (auto st = refuseWhenLocked(store::MeetLock::Meld); !st)
        return st;
    store::Table& meld = m_store.meet().tblMeld();
    // gotoBookmark places the table on the row, so the asBool, asString and asInt calls below read
    // that entry.
    if (!meld.gotoBookmark(rowid))
        return makeError("no such entry", "meldung");
    if (meld.asBool("IstVM"))
        return Error{core::text("M338"), "meldung", "M338"};
    // The questions come in a fixed order: the general delete question only when the option is
    // set, then M159 whenever a result time exists. A no to either stops the delete.
    if (m_confirmDeletes && !ask(core::textFmt("M288", meld.asString("RennAsText"))))
        return Error{"not confirmed", "meldung", "M288"};
    if (core::hasTime(meld.asInt("Zeit")) && !ask(core::text("M159")))
        return Error{"not confirmed", "meldung", "M159"};
    return meld.remove(); // the result details go with it
}

Outcome<std::vector<std::string>> Entries::deleteAllEntries(std::int64_t swId) {
    if (auto st = refuseWhenLocked(store::MeetLock::Meld); !st)
        return st.error();
    // One yes covers every entry of the swimmer; no further question is asked per row.
    if (!ask(core::text("M160")))
        return Error{"not confirmed", "meldung", "M160"};
    std::vector<std::string> notices;
    store::Transaction tx(db());
    if (!tx.status())
        return tx.status().error();
    // Only heats rows are touched. The `Lauf <> -2` condition skips the copies counted in another
    // age group, and it also skips rows whose Lauf is NULL.
    for (const auto& r : rows(db(),
                              "SELECT rowid, IstVM, Nummer FROM meldung WHERE \"SW-ID\" = ?1 AND RecType = " +
                                  detail::sqlStage(core::stage::Prelim) +
                                  " "
                                  "AND Lauf <> -2",
                              {p(swId)})) {
        // Team-scoring rows are kept and reported with their discipline text; an event that cannot
        // be found gives discipline id 0.
        if (intOf(r[1]) != 0) {
            const auto ev = rows(db(), "SELECT DiszipID FROM rennen WHERE Nummer = ?1", {p(r[2])});
            notices.push_back(
                store::disciplineTextById(base(), ev.empty() ? 0 : intOf(ev[0][0]), store::ruleContext().distanceUnit) +
                "\n" + core::text("M338"));
            continue;
        }
        store::Table& meld = m_store.meet().tblMeld();
        // A row that cannot be found again is skipped without a notice. A failed remove returns
        // before commit, so none of the removals are committed.
        if (!meld.gotoBookmark(r[0].toInt()))
            continue;
        if (auto st = meld.remove(); !st)
            return st.error();
    }
    if (auto st = tx.commit(); !st)
        return st.error();
    return notices;
}

Status Entries::forfeitAll(std::int64_t swId) {
    if (auto st = refuseWhenLocked(store::MeetLock::Startlist); !st)
        return st;
    if (!ask(core::text("M350")))
        return Error{"not confirmed", "meldung", "M350"};
    // A single update sets status 3 and clears the result of every heats row of the swimmer except
    // heat -2, with no check or question per row. Points are then refreshed for that swimmer's
    // rows.
    auto st = db().exec("UPDATE meldung SET SortCode = 3, Zeit = 0 WHERE \"SW-ID\" = ?1 AND RecType = " +
                            detail::sqlStage(core::stage::Prelim) + " AND Lauf <> -2",
                        {p(swId)});
    if (st)
        return refreshPoints(m_store, "m.\"SW-ID\" = ?1", {p(swId)});
    return st;
}

std::vector<EntryRow> Entries::entries(std::optional<std::int64_t> swId, std::optional<int> event) {
    std::string sql = "SELECT m.\"SW-ID\", m.Nummer, m.RecType, m.KatCode, s.Name, s.Vorname, s.IstStaffel, s.KlubAbk, "
                      "r.DiszipID, m.RiZeit, m.SortCode, m.Lauf, m.Bahn, m.IstVM FROM meldung m "
                      "LEFT JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" LEFT JOIN rennen r ON r.Nummer = m.Nummer "
                      "WHERE m.RecType = " +
                      detail::sqlStage(core::stage::Prelim) + " AND (m.Lauf IS NULL OR m.Lauf <> -2)";
    // Placeholders are numbered as parameters are added, so they always match. With both filters,
    // swId is ?1 and event ?2; with only the event filter, the event is ?1.
    std::vector<Param> params;
    if (swId) {
        params.push_back(p(*swId));
        sql += " AND m.\"SW-ID\" = ?" + std::to_string(params.size());
    }
    if (event) {
        params.push_back(p(*event));
        sql += " AND m.Nummer = ?" + std::to_string(params.size());
    }
    sql += " ORDER BY m.Nummer, s.Name, s.Vorname, m.\"SW-ID\"";
    std::vector<EntryRow> out;
    const auto& ctx = store::ruleContext();
    for (const auto& r : rows(db(), sql, params)) {
        EntryRow e;
        e.swId = r[0].toInt();
        e.event = intOf(r[1]);
        e.recType = intOf(r[2]);
        e.katCode = intOf(r[3]);
        const bool relay = intOf(r[6]) != 0;
        // Relay teams, and swimmers with no first name, show Name alone. Everyone else is
        // formatted in the configured name style.
        e.name = relay || r[5].toText().empty() ? r[4].toText()
                                                : core::swimmerName(r[4].toText(), r[5].toText(), ctx.nameStyle);
        e.club = r[7].toText();
        // An entry whose event is missing gets the unknown-discipline text instead of a lookup
        // with a NULL id.
        e.discipline = r[8].isNull() ? core::unknownDisciplineText()
                                     : store::disciplineTextById(base(), intOf(r[8]), ctx.distanceUnit);
        e.riZeit = intOf(r[9]);
        e.sortCode = intOf(r[10]);
        // A NULL heat reads as -1, the same value as no heat.
        e.lauf = intOf(r[11], -1);
        e.bahn = intOf(r[12]);
        e.istVM = intOf(r[13]) != 0;
        out.push_back(e);
    }
    return out;
}

} // namespace wavelo::meet
