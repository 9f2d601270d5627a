/*
 * Computes the team scores of a team competition. computeTeamScores can first rank the individual
 * heats. It then reads every vmteam row with its slot members and sums each member's preliminary
 * points over the counted slots. It writes Total and Anzahl back in one transaction, and finally
 * sorts and ranks the teams in memory. The two slot helpers map a competition type to its
 * programme size and period split, and teamTotalField encodes the points for the stored Total.
 */
#include "meet/TeamScores.h"
#include "meet/QueryRows.h"
#include "meet/Ranking.h"

#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;

// Any type outside 1 to 3, including 0, gives 0 from both helpers.
int teamSlotCount(int type) { return type == 1 ? 20 : type == 2 ? 26 : type == 3 ? 28 : 0; }
int teamSecondPeriodSlot(int type) { return type == 1 ? 12 : type == 2 ? 14 : type == 3 ? 15 : 0; }

// Example: 1500 points store 30500; 70000 points would give -38000 and are stored as -32768, the
// int16 minimum.
int teamTotalField(std::int64_t points) {
    const std::int64_t total = 32000 - points;
    return static_cast<int>(std::clamp<std::int64_t>(total, std::numeric_limits<std::int16_t>::min(),
                                                     std::numeric_limits<std::int16_t>::max()));
}

Outcome<std::vector<TeamScore>> computeTeamScores(store::MeetStore& store, const TeamScoreOptions& options) {
    if (store.openMeetNumber() <= 0 || !store.meet().dbMeeting())
        return makeError("no meet is open");
    store::Database& db = *store.meet().dbMeeting();
    // Slots outside 1..kTeamSlots are dropped. Only a non-blank text naming no valid slot is an
    // error; a blank text counts no slot, so every team scores 0.
    std::set<int> counted;
    for (int s : core::expandNumberList(options.slots))
        if (s >= 1 && s <= kTeamSlots)
            counted.insert(s);
    if (counted.empty() && !core::trim(options.slots).empty())
        return makeError("'" + options.slots + "' names no slot from 1 to 28", "slots");
    // The ranking runs before the teams are read, so the Punkte summed below already reflect it;
    // its failure returns before anything is written.
    if (!core::trim(options.rankSlots).empty()) {
        Ranking ranking(store);
        auto done = ranking.heatsRanking("VM-HD " + options.rankSlots);
        if (!done)
            return done.error();
    }
    if (!db.tableExists("vmteam"))
        return std::vector<TeamScore>{}; // not a team competition: no teams
    // Without a meeting ini the type is 0, so every team gets the short-name form.
    const int type = store.meetingIni() ? store.meetingIni()->readInteger("Grunddaten", "cbxMeetingType", 0) : 0;

    // Builds ", Id01, Id02, ..., Id10, ..." after the four leading columns, so slot s is read from
    // t[3 + s].
    std::string ids;
    for (int s = 1; s <= kTeamSlots; ++s)
        ids += std::string(", ") + (s < 10 ? "Id0" : "Id") + std::to_string(s);
    auto teams = db.select("SELECT \"VM-ID\", IFNULL(KlubAbk, ''), IFNULL(Geschlecht, 0), IFNULL(TeamNr, 0)" + ids +
                           " FROM vmteam ORDER BY KlubAbk, Geschlecht, TeamNr");
    if (!teams)
        return teams.error();
    std::map<std::int64_t, std::string> names;
    // Names read "Name, Vorname", or only Name when the first name is empty; the member set below
    // sorts and deduplicates by this text.
    for (const auto& r : rows(db, "SELECT \"SW-ID\", IFNULL(Name, ''), IFNULL(Vorname, '') FROM schwimmer"))
        names[r[0].toInt()] = r[2].toText().empty() ? r[1].toText() : r[1].toText() + ", " + r[2].toText();
    const auto* base = store.base().dbStamm();

    std::vector<TeamScore> out;
    // All Total/Anzahl updates share one transaction; a failed update returns before commit.
    store::Transaction tx(db);
    if (!tx.status())
        return tx.status().error();
    for (const auto& t : teams->rows) {
        TeamScore s;
        s.vmId = t[0].toInt();
        s.club = t[1].toText();
        // Gender forms the hundreds of the event number, e.g. slot 5 of gender 1 is event 105.
        s.gender = std::clamp(intOf(t[2]), 0, 1);
        s.teamNumber = intOf(t[3]);
        s.name = type == 3 ? store::clubLongName(base, s.club)
                           : store::clubShortName(base, s.club) + " " + std::to_string(s.teamNumber);
        std::set<std::string> members;
        for (int slot = 1; slot <= kTeamSlots; ++slot) {
            const std::int64_t member = t[3 + slot].toInt();
            if (member <= 0)
                continue;
            // Names are collected for every filled slot, counted or not.
            if (auto it = names.find(member); it != names.end())
                members.insert(it->second);
            if (!counted.count(slot))
                continue;
            // A swim counts when the member has any meldung row in the event, whatever its stage.
            // Points come only from the preliminary-stage row, so a swim without one raises swims
            // but not points.
            const auto entry = rows(db,
                                    "SELECT RecType FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 "
                                    "ORDER BY RecType, KatCode LIMIT 1",
                                    {p(member), p(s.gender * 100 + slot)});
            if (entry.empty())
                continue;
            ++s.swims;
            const auto heat = rows(db,
                                   "SELECT IFNULL(Punkte, 0) FROM meldung WHERE \"SW-ID\" = ?1 AND Nummer = ?2 AND "
                                   "RecType = " +
                                       detail::sqlStage(core::stage::Prelim) + " ORDER BY KatCode LIMIT 1",
                                   {p(member), p(s.gender * 100 + slot)});
            if (!heat.empty())
                s.points += heat[0][0].toInt();
        }
        s.memberNames.assign(members.begin(), members.end());
        // Anzahl is capped at the int16 maximum, like Total.
        if (auto st = db.exec("UPDATE vmteam SET Total = ?1, Anzahl = ?2 WHERE \"VM-ID\" = ?3",
                              {p(teamTotalField(s.points)), p(std::min(s.swims, 32767)), p(s.vmId)});
            !st)
            return st.error();
        out.push_back(std::move(s));
    }
    if (auto st = tx.commit(); !st)
        return st.error();
    // stable_sort keeps the vmteam order (club, gender, team number) among equal points within a
    // gender.
    std::stable_sort(out.begin(), out.end(), [](const TeamScore& a, const TeamScore& b) {
        if (a.gender != b.gender)
            return a.gender < b.gender;
        return a.points > b.points;
    });
    // Rank is the 1-based position within the gender block unless tied with the previous team;
    // points 100, 90, 90, 80 give ranks 1, 2, 2, 4.
    for (size_t i = 0; i < out.size(); ++i) {
        const bool first = i == 0 || out[i].gender != out[i - 1].gender;
        out[i].tied = !first && out[i].points == out[i - 1].points;
        int line = 1;
        for (size_t j = i; j > 0 && out[j - 1].gender == out[i].gender; --j)
            ++line;
        out[i].rank = out[i].tied ? out[i - 1].rank : line;
    }
    return out;
}

} // namespace wavelo::meet
