/*
 * Builds the messages a scoreboard or TV-graphics client is sent, each a TScbData of a kind
 * letter, a heat key and a tab-separated text, by querying the meet and base databases again on
 * every call. Heat lines come from readHeat, which joins meldung with schwimmer and, for relays,
 * looks up the leg swimmers through resultate. Ranking lines fill the same Lane record from ranked
 * rows instead. Both paths end in laneLine, so a "G" line has the same fields either way. The only
 * state is the store and the options, and fold applies the 7-bit option to the name-like fields.
 */
#include "timing/ScbContent.h"

#include "core/values/Dates.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "meet/QueryRows.h"
#include "meet/RankedList.h"
#include "meet/Results.h"
#include "meet/TRennTable.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <cstdio>

namespace wavelo::timing {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

// One entry in the form laneLine prints. In readHeat, stage holds the meldung RecType and status
// its SortCode, and in ranking they hold the row's round and status. rang and zeit are 0 when the
// database has none.
struct ScbContent::Lane {
    int lane = 0;
    std::int64_t swId = 0;
    int katCode = 0;
    std::string family, first, club, nation;
    int year = 0;
    bool relay = false;
    int rang = 0, zeit = 0, stage = 0, status = 0;
    std::vector<std::string> swimmers; // relay legs, already in the line's name form
};

namespace {

// Takes the year from the first four characters of the text form, so "2001-05-09" gives 2001. A
// null value, a shorter text or leading non-digits give 0, which personName prints as an empty
// year.
int yearOf(const store::Value& birthdate) {
    const std::string s = birthdate.isNull() ? std::string() : birthdate.toText();
    return s.size() >= 4 ? std::atoi(s.substr(0, 4).c_str()) : 0;
}

// A relay team is shown without its team number " 1" or " A".
std::string teamName(std::string name) {
    // "Relay 1" and "Relay A" both become "Relay", while "Relay 2" and "Relay B" keep their
    // suffix. The size check leaves a name of two characters untouched.
    if (name.size() > 2 && name[name.size() - 2] == ' ' && (name.back() == '1' || name.back() == 'A'))
        name.resize(name.size() - 2);
    return name;
}

// Joins without a trailing tab: {"a", "", "b"} gives "a", an empty field and "b" with two tabs
// between them, and an empty list gives an empty text.
std::string tabbed(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i)
        out += (i ? "\t" : "") + fields[i];
    return out;
}

} // namespace

std::string ScbContent::fold(const std::string& s) const { return m_opt.only7Bit ? core::foldName(s, true) : s; }

// Gives "Family;First;2001", or "Family;First;" when the year is unknown. The semicolons separate
// the parts inside one tab field.
std::string ScbContent::personName(const std::string& family, const std::string& first, int year) {
    return fold(family) + ";" + fold(first) + ";" + (year > 0 ? std::to_string(year) : std::string());
}

// Option 2 prefers the entry's nation and falls back to the nation stored for the club. Option 1
// looks up the club's region in the base database, and gives an empty text when the club row or
// the database is missing. Any other value gives the club abbreviation as stored.
std::string ScbContent::abbreviation(const std::string& club, const std::string& nation) {
    if (m_opt.abbreviation == 2)
        return !nation.empty() ? nation : store::clubNation(m_store.base().dbStamm(), club);
    if (m_opt.abbreviation == 1) {
        if (const auto* base = m_store.base().dbStamm()) {
            const auto r = rows(*base, "SELECT IFNULL(Region, '') FROM klub WHERE KlubAbk = ?1", {p(club)});
            return r.empty() ? std::string() : r[0][0].toText();
        }
        return {};
    }
    return club;
}

// Gives the times of the two configured record types for one age group, tab-separated. An event
// that cannot be found gives "0\t0", so the "E" line still has its two fields.
std::string ScbContent::recordTimesText(int event, int katCode) {
    meet::TRennTable t(*m_store.meet().dbMeeting(), m_store.base().dbStamm(), m_store.meetingIni());
    if (!t.gotoEvent(event))
        return "0\t0";
    return std::to_string(t.recordTime(katCode, m_opt.recordType1)) + "\t" +
           std::to_string(t.recordTime(katCode, m_opt.recordType2));
}

// Eleven fields in fixed order: meet name, date, pool, first and last lane, both record types,
// their names (empty when a type is unset), and the two TV titles. The key stays zero because "B"
// carries no heat key.
TScbData ScbContent::header() {
    const auto& md = m_store.mainData();
    const int pool = md.poolIndex();
    std::vector<std::string> f{fold(md.name()),
                               core::shortDate(store::parseMainDate(md.get("edtDatum"))),
                               core::poolName(pool),
                               std::to_string(md.firstLane()),
                               std::to_string(md.lastLane()),
                               m_opt.recordType1,
                               m_opt.recordType2,
                               m_opt.recordType1.empty() ? std::string() : core::recordTypeName(m_opt.recordType1),
                               m_opt.recordType2.empty() ? std::string() : core::recordTypeName(m_opt.recordType2),
                               fold(m_opt.teleTitle1),
                               fold(m_opt.teleTitle2)};
    return TScbData{'B', {0, 0, 0, 0}, tabbed(f)};
}

std::vector<TScbData> ScbContent::events() {
    std::vector<TScbData> out;
    auto& db = *m_store.meet().dbMeeting();
    meet::TRennTable t(db, m_store.base().dbStamm(), m_store.meetingIni());
    for (const auto& r :
         rows(db, "SELECT Nummer, IFNULL(DiszipID, 0), IFNULL(Sponsor, '') FROM rennen ORDER BY Nummer")) {
        const int number = intOf(r[0]);
        // Events that TRennTable cannot go to are left out, not sent with empty fields.
        if (!t.gotoEvent(number))
            continue;
        const auto codes = store::disciplineCodes(m_store.base().dbStamm(), intOf(r[1]));
        // Negative discipline codes print as 0, and the distance code is turned into metres before
        // it is sent.
        std::string text = std::to_string(number) + "\t" + std::to_string(codes.factor < 0 ? 0 : codes.factor) + "\t" +
                           std::to_string(codes.distance < 0 ? 0 : core::distanceMeters(codes.distance)) + "\t" +
                           std::to_string(codes.stroke < 0 ? 0 : codes.stroke) + "\t" + fold(t.genderText()) + "\t" +
                           fold(r[2].toText()) + "\t" + fold(t.disciplineText() + " " + t.genderText());
        // Each age group adds one tab field "code;min year;max year;gender;record 1;record 2". The
        // buffer is sized for six ints and their separators.
        for (const auto& g : t.ageGroups()) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "\t%d;%d;%d;%d;%d;%d", g.code, g.minJahr, g.maxJahr, g.gender,
                          t.recordTime(g.code, m_opt.recordType1), t.recordTime(g.code, m_opt.recordType2));
            text += buf;
        }
        out.push_back(TScbData{'C', {0, 0, 0, 0}, std::move(text)});
    }
    return out;
}

std::vector<ScbContent::Lane> ScbContent::readHeat(const chron::HeatKey& heat) {
    auto& db = *m_store.meet().dbMeeting();
    // Heats of the first round mix age groups; the other rounds are swum per age group.
    const bool perAgeGroup = heat.stageCode != core::stage::Prelim && heat.katCode > 1;
    // Entries without a lane (Bahn null or 0) are not part of the heat. The ordering by lane gives
    // heatLines its lane order.
    std::string sql = "SELECT IFNULL(m.Bahn, 0), m.\"SW-ID\", m.KatCode, IFNULL(m.Rang, 0), IFNULL(m.Zeit, 0), "
                      "m.RecType, IFNULL(m.SortCode, 0), s.Name, s.Vorname, s.Birthdate, s.KlubAbk, s.Nation, "
                      "IFNULL(s.IstStaffel, 0), m.Nummer FROM meldung m LEFT JOIN schwimmer s ON s.\"SW-ID\" = "
                      "m.\"SW-ID\" WHERE m.Nummer = ?1 AND m.RecType = ?2 AND m.Lauf = ?3 AND m.Bahn > 0";
    // A final of age group 3 adds the filter KatCode = 3. A prelim heat, or age group 1, takes
    // every entry swum in that heat.
    if (perAgeGroup)
        sql += " AND m.KatCode = ?4";
    sql += " ORDER BY m.Bahn";
    std::vector<store::Param> params{p(heat.eventNo), p(heat.stageCode), p(heat.heat)};
    if (perAgeGroup)
        params.push_back(p(heat.katCode));
    std::vector<Lane> out;
    for (const auto& r : rows(db, sql, params)) {
        Lane l;
        l.lane = intOf(r[0]);
        l.swId = r[1].toInt();
        l.katCode = intOf(r[2]);
        l.rang = intOf(r[3]);
        l.zeit = intOf(r[4]);
        l.stage = intOf(r[5]);
        l.status = intOf(r[6]);
        l.family = r[7].toText();
        l.first = r[8].toText();
        l.year = yearOf(r[9]);
        l.club = r[10].toText();
        l.nation = r[11].toText();
        l.relay = intOf(r[12]) != 0;
        // For a relay, the columns SwID01 to SwID10 of the team's resultate row name the legs.
        // Only the first matching row is read. Ids that are null, zero or negative, or that have
        // no schwimmer row, are skipped, so swimmers holds 0 to 10 names.
        if (l.relay) {
            std::string cols;
            for (int i = 1; i <= 10; ++i) {
                char c[16];
                std::snprintf(c, sizeof c, "%sSwID%02d", i > 1 ? ", " : "", i);
                cols += c;
            }
            const auto legs = rows(db,
                                   "SELECT " + cols +
                                       " FROM resultate WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND RecType = ?3 "
                                       "AND KatCode = ?4",
                                   {p(l.swId), p(heat.eventNo), p(l.stage), p(l.katCode)});
            for (size_t i = 0; !legs.empty() && i < legs[0].size(); ++i) {
                const std::int64_t id = legs[0][i].isNull() ? 0 : legs[0][i].toInt();
                if (id <= 0)
                    continue;
                const auto s = rows(db, "SELECT Name, Vorname, Birthdate FROM schwimmer WHERE \"SW-ID\" = ?1", {p(id)});
                if (!s.empty())
                    l.swimmers.push_back(personName(s[0][0].toText(), s[0][1].toText(), yearOf(s[0][2])));
            }
        }
        out.push_back(std::move(l));
    }
    return out;
}

TScbData ScbContent::laneLine(const chron::HeatKey& heat, const Lane& l, int number) {
    // Fields in order: number, name, the relay legs (each as its own field, so the field count
    // varies), abbreviation, rank, time, stage, status.
    std::vector<std::string> f{std::to_string(number)};
    f.push_back(l.relay ? fold(teamName(l.family)) : personName(l.family, l.first, l.year));
    for (const auto& s : l.swimmers)
        f.push_back(s);
    f.push_back(fold(abbreviation(l.club, l.nation)));
    f.push_back(std::to_string(l.rang));
    f.push_back(std::to_string(l.zeit));
    f.push_back(std::to_string(l.stage));
    f.push_back(std::to_string(l.status));
    return TScbData{'G', heat, tabbed(f)};
}

std::vector<TScbData> ScbContent::heatLines(const chron::HeatKey& heat) {
    std::vector<TScbData> out;
    for (const auto& l : readHeat(heat)) {
        out.push_back(laneLine(heat, l, l.lane));
        // A catLane of 0 turns "E" off. An "E" line follows only when the chosen lane has an entry
        // in this heat.
        if (m_opt.catLane > 0 && l.lane == m_opt.catLane)
            out.push_back(TScbData{'E', heat, recordTimesText(heat.eventNo, l.katCode)});
    }
    return out;
}

// Reads the whole heat and returns the first entry in the lane asked for. When no entry sits
// there, "H" with the lane number tells the client that the lane is empty.
std::vector<TScbData> ScbContent::laneLines(const chron::HeatKey& heat, int lane) {
    for (const auto& l : readHeat(heat)) {
        if (l.lane != lane)
            continue;
        std::vector<TScbData> out{laneLine(heat, l, l.lane)};
        if (m_opt.catLane > 0 && l.lane == m_opt.catLane)
            out.push_back(TScbData{'E', heat, recordTimesText(heat.eventNo, l.katCode)});
        return out;
    }
    return {TScbData{'H', heat, std::to_string(lane)}};
}

std::vector<TScbData> ScbContent::ranking(int event, int katCode, bool finalistsOnly) {
    std::vector<TScbData> out;
    std::vector<meet::RankedGroup> groups;
    // Age group 1, 0 or a negative code ranks the whole event, with the groups as rankedEvent
    // returns them. Any other code ranks that one age group. A ranking that yields nothing
    // produces no lines.
    if (katCode == 1 || katCode <= 0) {
        if (auto all = meet::rankedEvent(m_store, event))
            groups = std::move(*all);
    } else if (auto one = meet::rankedReading(m_store, event, katCode)) {
        groups.push_back(std::move(*one));
    }
    auto& db = *m_store.meet().dbMeeting();
    const int lanes = m_store.mainData().laneCount();
    int line = 0;
    for (const auto& g : groups) {
        for (const auto& r : g.rows) {
            Lane l;
            l.swId = r.swId;
            l.family = r.relay ? r.name : r.familyName;
            l.first = r.firstName;
            l.year = r.birthYear;
            l.club = r.club;
            l.nation = r.nation;
            l.relay = r.relay;
            // Sort rank 9999 is sent as rank 0.
            l.rang = r.sortRank == 9999 ? 0 : r.sortRank;
            l.zeit = r.time;
            l.stage = r.round;
            l.status = r.status;
            // A finalist still without a time shows the time that took him there.
            for (int round = meet::previousRound(r.round), steps = 0;
                 l.zeit <= 10 && l.status == 0 && round != 0 && steps < 3;
                 round = meet::previousRound(round), ++steps) {
                // A time of at most 10 with status 0 counts as no time here. Up to three earlier
                // rounds are tried, newest first, until a larger time turns up or previousRound
                // returns 0. A row found with time 0 keeps the loop going to the next round.
                const auto t = rows(db,
                                    "SELECT IFNULL(Zeit, 0) FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND "
                                    "RecType = ?3 LIMIT 1",
                                    {p(r.swId), p(event), p(round)});
                if (!t.empty())
                    l.zeit = intOf(t[0][0]);
            }
            // Line numbers run from 0 across all groups, not per group. The key carries the row's
            // own round and heat, and the group's age group.
            out.push_back(laneLine(chron::HeatKey{event, r.round, g.katCode, r.heat}, l, line++));
            // The line of the first entry ranked beyond the lane count is still sent: with 8
            // lanes, rank 9 is the last line. Rank 0 never stops the list.
            if (finalistsOnly && l.rang > lanes)
                return out;
        }
    }
    return out;
}

TScbData ScbContent::records(const chron::HeatKey& heat) {
    meet::TRennTable t(*m_store.meet().dbMeeting(), m_store.base().dbStamm(), m_store.meetingIni());
    std::vector<std::string> lines;
    if (t.gotoEvent(heat.eventNo) && !m_opt.recordType1.empty()) {
        // Age group 0 falls back to 1, the whole-event group.
        const int kat = heat.katCode > 0 ? heat.katCode : 1;
        for (const auto& r : t.records(kat)) {
            // Only the first record of type 1 with a time above 10 is used. The birth year goes
            // out as its last two digits, so 1987 gives "87".
            if (r.type != m_opt.recordType1 || r.time <= 10)
                continue;
            lines.push_back(tabbed({r.type, std::to_string(r.time), fold(r.name), fold(r.firstName), fold(r.club),
                                    r.yearOfBirth > 0 ? std::to_string(r.yearOfBirth % 100) : std::string(),
                                    r.date.isValid() ? r.date.toString("yyyy-MM-dd").toStdString() : std::string(),
                                    fold(r.place)}));
            break;
        }
    }
    // A "D" line is returned even with empty text: when the event is unknown, type 1 is unset or
    // no record matches.
    return TScbData{'D', heat, lines.empty() ? std::string() : lines.front()};
}

} // namespace wavelo::timing
