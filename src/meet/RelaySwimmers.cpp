#include "meet/RelaySwimmers.h"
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

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;
using store::Database;

int duplicateLeg(const std::array<std::int64_t, kMaxLegs>& legs) {
    for (size_t k = 1; k < legs.size(); ++k)
        for (size_t j = 0; j < k; ++j)
            if (legs[k] != 0 && legs[k] == legs[j])
                return static_cast<int>(k) + 1;
    return 0;
}

namespace {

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
    out.name =
        first.empty() ? r[0][3].toText() : core::swimmerName(r[0][3].toText(), first, store::ruleContext().nameStyle);
    out.club = r[0][5].toText();
    return out;
}

struct Relay {
    std::int64_t teamId = 0;
    int eventGender = 0, minAge = 0, maxAge = 99, factor = 0;
};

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

bool RelaySwimmers::ask(const std::string& text) { return m_ask && m_ask->askYesNo(text); }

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
    const int year = sw.birth.isValid() ? sw.birth.year() : 0;
    if (m_options.checkClub && core::toUpperUtf8(sw.club) != core::toUpperUtf8(team.club) &&
        !ask(core::textFmt("M202", sw.name, std::to_string(year), sw.club)))
        return Error{core::textFmt("M202", sw.name, std::to_string(year), sw.club), where, "M202"};
    if (!m_options.checkAgeGender)
        return {};
    bool genderOk = core::genderFits(sw.gender, team.gender);
    if (!genderOk && core::genderFits(sw.gender, relay->eventGender) && ask(core::text("M272"))) {
        if (auto st = db.exec("UPDATE schwimmer SET Geschlecht = ?1 WHERE \"SW-ID\" = ?2",
                              {p(relay->eventGender), p(relay->teamId)});
            !st)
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
            ageOk = true;
        }
    }
    if ((!genderOk || !ageOk) && !ask(core::textFmt("M201", sw.name)))
        return Error{core::textFmt("M201", sw.name), where, "M201"};
    return {};
}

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
        if (id == 0)
            return {}; // the sum is checked once every leg is known
        const Person sw = person(db, id);
        sum += core::swimmerAge(sw.birth, m_store.mainData().ageDate(), m_store.mainData().ageRule());
    }
    if (sum < relay->minAge || sum > relay->maxAge)
        return Error{core::text("M280"), "age sum " + std::to_string(sum), "M280"};
    return {};
}

Status RelaySwimmers::save(std::int64_t entryRowid, const std::array<std::int64_t, kMaxLegs>& legs) {
    if (auto st = checkLegs(entryRowid, legs); !st)
        return st;
    for (std::int64_t id : legs)
        if (id != 0)
            if (auto st = checkSwimmer(entryRowid, id); !st)
                return st;
    return Splits(m_store).saveLegs(entryRowid, legs);
}

} // namespace wavelo::meet
