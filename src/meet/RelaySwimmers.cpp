/*
 * Checks and stores the swimmers of a relay entry's legs. `relayOf` reads the entry's team and its
 * event's gender, age bounds and discipline factor, and `person` reads one `schwimmer` row; every
 * check builds on these two. `checkSwimmer` may ask questions through the prompter, and a yes to
 * M272 or M273 rewrites the team's row at once. `save` and `enterLegs` both run the whole-leg
 * checks and then each swimmer's check before `Splits::saveLegs`. `enterLegs` also runs
 * `checkSheet` first and does the rest inside one transaction.
 */
#include "meet/RelaySwimmers.h"
#include "meet/Points.h"
#include "meet/QueryRows.h"

#include "core/Prompter.h"
#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"

#include <QDate>

#include <algorithm>
#include <set>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;
using store::Database;

// Compares each leg with every earlier leg and skips empty (0) legs. For legs {5, 7, 5, 0, …}, k =
// 2 matches j = 0, so it returns 3, the later leg counted from 1.
int duplicateLeg(const std::array<std::int64_t, kMaxLegs>& legs) {
    for (size_t k = 1; k < legs.size(); ++k)
        for (size_t j = 0; j < k; ++j)
            if (legs[k] != 0 && legs[k] == legs[j])
                return static_cast<int>(k) + 1;
    return 0;
}

namespace {

// `found` stays false when the ID has no row; `relay` comes from `IstStaffel`; `birth` is invalid
// when `Birthdate` is not an ISO date.
struct Person {
    bool found = false, relay = false;
    int gender = 0;
    QDate birth;
    std::string name, club;
};

Person person(Database& db, std::int64_t swId) {
    Person out;
    const auto r = rows(db,
                        "SELECT IstStaffel, Geschlecht, Birthdate, Name, Vorname, KlubAbk FROM schwimmer WHERE "
                        "\"SW-ID\" = ?1",
                        {p(swId)});
    if (r.empty())
        return out;
    out.found = true;
    out.relay = intOf(r[0][0]) != 0;
    out.gender = intOf(r[0][1]);
    out.birth = QDate::fromString(QString::fromStdString(r[0][2].toText()), Qt::ISODate);
    const std::string first = r[0][4].toText();
    // The name style is applied only when there is a first name; otherwise the plain `Name` is
    // used, as for relay teams.
    out.name =
        first.empty() ? r[0][3].toText() : core::swimmerName(r[0][3].toText(), first, store::ruleContext().nameStyle);
    out.club = r[0][5].toText();
    return out;
}

struct Relay {
    std::int64_t teamId = 0;
    int eventGender = 0, minAge = 0, maxAge = 99, factor = 0;
};

// Empty when the entry row is missing or its `Nummer` has no `rennen` row, because the join drops
// it. A null `MaxAlter` is read with 99 as `intOf`'s fallback, which matches the field default in
// `Relay`.
std::optional<Relay> relayOf(store::MeetStore& st, std::int64_t entryRowid) {
    Database& db = *st.meet().dbMeeting();
    const auto r =
        rows(db,
             "SELECT m.\"SW-ID\", r.Geschlecht, r.MinAlter, r.MaxAlter, r.DiszipID FROM meldung m JOIN rennen r "
             "ON r.Nummer = m.Nummer WHERE m.rowid = ?1",
             {p(entryRowid)});
    if (r.empty())
        return std::nullopt;
    return Relay{r[0][0].toInt(), intOf(r[0][1]), intOf(r[0][2]), intOf(r[0][3], 99),
                 store::disciplineFactor(st.base().dbStamm(), intOf(r[0][4]))};
}

} // namespace

RelaySwimmers::RelaySwimmers(store::MeetStore& store, core::Prompter* ask, RelayCheckOptions options)
    : m_store(store), m_ask(ask), m_options(options) {}

// Without a prompter every question counts as no, so each check that would ask becomes a refusal.
bool RelaySwimmers::ask(const std::string& text) { return m_ask && m_ask->askYesNo(text); }

// The checks run in this order: the swimmer exists and is not a team (M136), then the club, and
// only with `checkAgeGender` the gender and the age. The club and the final M201 question return
// their own error when answered no.
Status RelaySwimmers::checkSwimmer(std::int64_t entryRowid, std::int64_t swimmerId) {
    Database& db = *m_store.meet().dbMeeting();
    const auto relay = relayOf(m_store, entryRowid);
    if (!relay)
        return makeError("no such entry", "entry " + std::to_string(entryRowid));
    const Person sw = person(db, swimmerId);
    const std::string where = "swimmer " + std::to_string(swimmerId);
    if (!sw.found || sw.relay)
        return Error{core::text("M136"), where, "M136"};
    const Person team = person(db, relay->teamId);
    // This is 0 without a birth date; it appears in M202 and is what M273 writes onto the team.
    const int year = sw.birth.isValid() ? sw.birth.year() : 0;
    if (m_options.checkClub && core::toUpperUtf8(sw.club) != core::toUpperUtf8(team.club) &&
        !ask(core::textFmt("M202", sw.name, std::to_string(year), sw.club)))
        return Error{core::textFmt("M202", sw.name, std::to_string(year), sw.club), where, "M202"};
    if (!m_options.checkAgeGender)
        return {};
    bool genderOk = core::genderFits(sw.gender, team.gender);
    // The team's gender is changed only when the swimmer fits the event's gender but not the
    // team's. A yes stores the event's gender on the team and refreshes its points before the
    // swimmer counts as fitting.
    if (!genderOk && core::genderFits(sw.gender, relay->eventGender) && ask(core::text("M272"))) {
        if (auto st = db.exec("UPDATE schwimmer SET Geschlecht = ?1 WHERE \"SW-ID\" = ?2",
                              {p(relay->eventGender), p(relay->teamId)});
            !st)
            return st;
        if (auto st = refreshPointsOfSwimmers(m_store, {relay->teamId}); !st)
            return st;
        genderOk = true;
    }
    bool ageOk = true;
    // Age-sum events check the sum of the legs instead.
    if (relay->minAge < 100 && sw.birth.isValid()) {
        const QDate ageDate = m_store.mainData().ageDate();
        const int swAge = core::swimmerAge(sw.birth, ageDate, m_store.mainData().ageRule());
        const int teamAge = team.birth.isValid() ? core::relayAge(team.birth.year(), ageDate) : core::kNoBirthAge;
        ageOk = swAge <= teamAge;
        if (!ageOk && swAge <= relay->maxAge && ask(core::text("M273"))) {
            if (auto st =
                    db.exec("UPDATE schwimmer SET Birthdate = ?1, Jahrgang = ?2 WHERE \"SW-ID\" = ?3",
                            {p(QDate(year, 1, 1).toString(Qt::ISODate).toStdString()), p(year), p(relay->teamId)});
                !st)
                return st;
            if (auto st = refreshPointsOfSwimmers(m_store, {relay->teamId}); !st)
                return st;
            ageOk = true;
        }
    }
    // One M201 question covers whatever gender or age mismatch remains after the offered changes.
    if ((!genderOk || !ageOk) && !ask(core::textFmt("M201", sw.name)))
        return Error{core::textFmt("M201", sw.name), where, "M201"};
    return {};
}

// Duplicates are checked always. The age sum is checked only with `checkAgeGender` and only for
// age-sum events. For example, bounds 100–119 with legs aged 25, 30, 28 and 27 give 110, which
// passes; legs aged 35, 30, 28 and 27 give 120, which fails with M280.
Status RelaySwimmers::checkLegs(std::int64_t entryRowid, const std::array<std::int64_t, kMaxLegs>& legs) {
    if (const int leg = duplicateLeg(legs))
        return Error{core::textFmt("M277", leg), "leg " + std::to_string(leg), "M277"};
    const auto relay = relayOf(m_store, entryRowid);
    if (!relay)
        return makeError("no such entry", "entry " + std::to_string(entryRowid));
    if (!m_options.checkAgeGender || relay->minAge < 100)
        return {};
    const int count = core::relaySwimmers(relay->factor);
    int sum = 0;
    Database& db = *m_store.meet().dbMeeting();
    for (int k = 0; k < count && k < kMaxLegs; ++k) {
        const std::int64_t id = legs[static_cast<size_t>(k)];
        // An unfilled leg inside the swimmer count ends the check without error, so a partly
        // entered relay passes.
        if (id == 0)
            return {}; // the sum is checked once every leg is known
        const Person sw = person(db, id);
        sum += core::swimmerAge(sw.birth, m_store.mainData().ageDate(), m_store.mainData().ageRule());
    }
    if (sum < relay->minAge || sum > relay->maxAge)
        return Error{core::text("M280"), "age sum " + std::to_string(sum), "M280"};
    return {};
}

// `checkLegs` runs before the per-swimmer checks. Team changes made by M272 or M273 during those
// checks are written outside any transaction, even when a later leg is refused.
Status RelaySwimmers::save(std::int64_t entryRowid, const std::array<std::int64_t, kMaxLegs>& legs) {
    if (auto st = checkLegs(entryRowid, legs); !st)
        return st;
    for (std::int64_t id : legs)
        if (id != 0)
            if (auto st = checkSwimmer(entryRowid, id); !st)
                return st;
    return Splits(m_store).saveLegs(entryRowid, legs);
}

// No questions are asked here. `used` starts with every leg of the other relays entered in the
// same event and round with `Lauf >= -1`, so a swimmer taken there is refused as a duplicate.
Status RelaySwimmers::checkSheet(std::int64_t entryRowid, const std::array<std::int64_t, kMaxLegs>& legs) {
    Database& db = *m_store.meet().dbMeeting();
    const auto entry =
        rows(db,
             "SELECT m.\"SW-ID\", m.Nummer, m.RecType, r.\"RN-ID\", r.DiszipID FROM meldung m JOIN rennen r ON "
             "r.Nummer = m.Nummer WHERE m.rowid = ?1",
             {p(entryRowid)});
    if (entry.empty())
        return makeError("no such entry", "entry " + std::to_string(entryRowid));
    const std::int64_t teamId = entry[0][0].toInt();
    const int event = intOf(entry[0][1]), round = intOf(entry[0][2]);
    const int count =
        std::min(kMaxLegs, core::relaySwimmers(store::disciplineFactor(m_store.base().dbStamm(), intOf(entry[0][4]))));
    // Swimmers of the other relays of the same event and round.
    std::set<std::int64_t> used;
    Splits splits(m_store);
    for (const auto& other : rows(db,
                                  "SELECT DISTINCT \"SW-ID\", KatCode FROM meldung WHERE Nummer = ?1 AND RecType = ?2 "
                                  "AND Lauf >= -1 AND \"SW-ID\" <> ?3",
                                  {p(event), p(round), p(teamId)}))
        if (const auto d = splits.find(other[0].toInt(), event, round, intOf(other[1])))
            for (std::int64_t id : d->legs)
                if (id != 0)
                    used.insert(id);
    const Person team = person(db, teamId);
    const QDate ageDate = m_store.mainData().ageDate();
    const int ageRule = m_store.mainData().ageRule();
    int men = 0, women = 0, filled = 0, sum = 0, oldest = 0;
    // Only legs within the relay's count are checked. Any gender other than women is counted as
    // men. The ages feed the sum and the oldest leg that the age-group bounds below use.
    for (int k = 1; k <= count; ++k) {
        const std::int64_t id = legs[static_cast<size_t>(k - 1)];
        if (id == 0)
            continue;
        if (!used.insert(id).second)
            return Error{core::textFmt("M277", k), "leg " + std::to_string(k), "M277"};
        const Person sw = person(db, id);
        if (!sw.found || sw.relay)
            return Error{core::text("M136"), "leg " + std::to_string(k) + ", swimmer " + std::to_string(id), "M136"};
        if (!core::genderFits(sw.gender, team.gender))
            return Error{core::textFmt("M307", std::to_string(k) + "."), "leg " + std::to_string(k), "M307"};
        (sw.gender == core::Women ? women : men) += 1;
        const int age = core::swimmerAge(sw.birth, ageDate, ageRule);
        sum += age;
        oldest = std::max(oldest, age);
        ++filled;
    }
    // Legs beyond the relay's count must be empty.
    for (int k = count + 1; k <= kMaxLegs; ++k)
        if (legs[static_cast<size_t>(k - 1)] != 0)
            return makeError("the relay has " + std::to_string(count) + " legs", "leg " + std::to_string(k));
    // Half is `count / 2`, so with 4 legs, 3 men and 1 woman fails. It also fails before every leg
    // is filled, for example when 3 of the 4 legs hold men.
    if (team.gender == core::Mixed && (men > count / 2 || women > count / 2))
        return Error{core::text("M280"),
                     std::to_string(men) + " men and " + std::to_string(women) + " women in " + std::to_string(count) +
                         " legs",
                     "M280"};
    // The bounds of the first age group of the event that holds the relay's age value.
    const int teamAge = team.birth.isValid() ? core::relayAge(team.birth.year(), ageDate) : core::kNoBirthAge;
    // Age groups whose bounds miss the team's relay age are skipped, and when none holds it there
    // is no bound check. An open group (0–99) ends the check. A group starting at 0 limits the
    // oldest leg. A group starting at 75 or higher checks the sum, but only once every leg is
    // filled.
    for (const auto& g : rows(db,
                              "SELECT IFNULL(MinJahr, 0), IFNULL(MaxJahr, 99) FROM kategorie WHERE \"RN-ID\" = ?1 "
                              "ORDER BY Code",
                              {p(intOf(entry[0][3]))})) {
        const int lo = intOf(g[0]), hi = intOf(g[1], 99);
        if (teamAge < lo || teamAge > hi)
            continue;
        if (lo == 0 && hi == 99)
            break; // open
        if (lo == 0 && oldest > hi)
            return Error{core::text("M280"), "a leg older than " + std::to_string(hi), "M280"};
        if (lo >= 75 && filled == count && (sum < lo || sum > hi))
            return Error{core::text("M280"), "age sum " + std::to_string(sum), "M280"};
        break;
    }
    return {};
}

// The typed IDs fill the front of the leg array and the rest stay 0. `checkSheet` runs before the
// transaction, so its refusals need no database writes.
Status RelaySwimmers::enterLegs(std::int64_t entryRowid, const std::vector<std::int64_t>& typed) {
    const auto relay = relayOf(m_store, entryRowid);
    if (!relay)
        return makeError("no such entry", "entry " + std::to_string(entryRowid));
    const int count = std::min(kMaxLegs, core::relaySwimmers(relay->factor));
    Database& db = *m_store.meet().dbMeeting();
    if (!person(db, relay->teamId).relay)
        return makeError("the entry is not a relay team's", "entry " + std::to_string(entryRowid));
    if (static_cast<int>(typed.size()) > count)
        return makeError(std::to_string(typed.size()) + " swimmers given, the relay has " + std::to_string(count) +
                         " legs");
    std::array<std::int64_t, kMaxLegs> legs{};
    for (size_t k = 0; k < typed.size(); ++k)
        legs[k] = typed[k];
    if (auto st = checkSheet(entryRowid, legs); !st)
        return st;
    // Answers to the swimmer questions may change the team; they and the legs go together.
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status();
    for (size_t k = 0; k < typed.size(); ++k)
        if (typed[k] != 0)
            if (auto st = checkSwimmer(entryRowid, typed[k]); !st)
                return Error{st.error().message, "leg " + std::to_string(k + 1) + ", " + st.error().where,
                             st.error().textId};
    // The legs are checked again after the team may have been changed by the answers, and the
    // function returns before commit when this check fails.
    if (auto st = checkLegs(entryRowid, legs); !st)
        return st;
    if (auto st = Splits(m_store).saveLegs(entryRowid, legs); !st)
        return st;
    return tx.commit();
}

} // namespace wavelo::meet
