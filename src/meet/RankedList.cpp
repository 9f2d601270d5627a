/*
 * Reads the ranked rows of one event and age group from the meet database into a RankedGroup for
 * results lists. Reader walks the group's entry rows in stage-then-rank order. It first gathers
 * every round of each swimmer, so a row can consult the swimmer's other rounds: the fee level
 * across earlier rounds, and the semi-final behind a final's qualification mark. It then emits at
 * most one row per swimmer, with texts, markers, points and club facts. Swim-off rows are not
 * listed but collected as swimmer ids. rankedEvent runs one Reader over each age group of the
 * event plus any codes found only on entries, and keeps only the groups that hold something.
 */
#include "meet/RankedList.h"
#include "meet/EntryRules.h"
#include "meet/QueryRows.h"
#include "meet/Results.h"

#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"

#include <QDate>

#include <algorithm>
#include <map>
#include <set>

namespace wavelo::meet {

using detail::intOf;
using detail::p;
using detail::rows;
using store::Database;

namespace {

// One round of one swimmer (fee fields, time, status and rank), stored per swimmer and stage.
struct RoundFacts {
    int reuegeld = 0, mReuegeld = 0, zeit = 0, sortCode = 0, rang = 0;
};

struct ClubFacts {
    std::string name, nation;
};

class Reader {
public:
    // The fee rule comes from the meet's ini when there is one, otherwise false. The default of 8
    // lanes is replaced by the main data's lane count.
    Reader(store::MeetStore& st, const ListOptions& o) : m_store(st), m_opts(o) {
        m_display.disqualifiedTimes = o.disqualifiedTimes;
        m_display.limitMissTimes = o.limitMissTimes;
        m_display.limitMissCode = o.limitMissCode;
        if (auto* ini = st.meetingIni())
            m_noFinalFee = ini->readBool("SSCHV", "noFinalReuegeld", false);
        m_lanes = st.mainData().laneCount();
    }

    RankedGroup read(int event, int katCode);

private:
    // Club facts are cached per code for the Reader's lifetime, so all groups of rankedEvent share
    // the lookups.
    const ClubFacts& club(const std::string& code) {
        auto it = m_clubs.find(code);
        if (it != m_clubs.end())
            return it->second;
        const Database* base = m_store.base().dbStamm();
        ClubFacts f;
        f.name = store::clubShortName(base, code);
        if (f.name.empty() || f.name == "??")
            f.name = code;
        f.nation = store::clubNation(base, code);
        return m_clubs.emplace(code, f).first->second;
    }
    int level(int round, const RoundFacts& own, const std::map<int, RoundFacts>& all) const {
        std::vector<int> levels{own.reuegeld};
        // Collects the swimmer's own fee plus those of at most three earlier rounds. The walk
        // stops at round 0 or after three steps, and a round the swimmer did not swim still uses
        // up a step.
        for (int r = previousRound(round), steps = 0; r != 0 && steps < 3; r = previousRound(r), ++steps) {
            auto it = all.find(r);
            if (it != all.end())
                levels.push_back(it->second.reuegeld);
        }
        return feeLevel(m_noFinalFee, round, own.reuegeld, own.mReuegeld, levels);
    }

    store::MeetStore& m_store;
    ListOptions m_opts;
    DisplayOptions m_display;
    bool m_noFinalFee = false;
    int m_lanes = 8;
    std::map<std::string, ClubFacts> m_clubs;
};

RankedGroup Reader::read(int event, int katCode) {
    Database& db = *m_store.meet().dbMeeting();
    RankedGroup g;
    g.event = event;
    g.katCode = katCode;
    // A NULL MaxJahr reads as 99 and a NULL MinJahr as 0 for the age text.
    const auto kat = rows(db,
                          "SELECT k.MinJahr, k.MaxJahr FROM kategorie k JOIN rennen r ON r.\"RN-ID\" = k.\"RN-ID\" "
                          "WHERE r.Nummer = ?1 AND k.Code = ?2",
                          {p(event), p(katCode)});
    if (!kat.empty())
        g.ageText = core::ageRangeText(intOf(kat[0][0]), intOf(kat[0][1], 99), false);

    // Rangliste order: stage, rank, then the primary key.
    const auto all =
        rows(db,
             "SELECT m.rowid, m.\"SW-ID\", m.RecType, IFNULL(m.Lauf, 0), IFNULL(m.Bahn, 0), IFNULL(m.Rang, 0), "
             "IFNULL(m.DispRang, 0), IFNULL(m.Zeit, 0), IFNULL(m.SortCode, 0), IFNULL(m.IstZielRicht, 0), "
             "IFNULL(m.RiZeit, 0), IFNULL(m.Reuegeld, 0), IFNULL(m.MReuegeld, 0), s.Name, s.Vorname, "
             "s.Birthdate, s.KlubAbk, s.Nation, IFNULL(s.IstStaffel, 0), IFNULL(m.Punkte, 0) FROM meldung m "
             "LEFT JOIN schwimmer s "
             "ON s.\"SW-ID\" = m.\"SW-ID\" WHERE m.Nummer = ?1 AND m.KatCode = ?2 ORDER BY m.RecType, "
             "IFNULL(m.Rang, 0), m.\"SW-ID\", m.Nummer, m.RecType, m.KatCode",
             {p(event), p(katCode)});
    // This map is built before the main loop so each row can see all of the swimmer's rounds. For
    // a repeated swimmer and stage, the later row overwrites the earlier one.
    std::map<std::int64_t, std::map<int, RoundFacts>> rounds;
    for (const auto& r : all)
        rounds[r[1].toInt()][intOf(r[2])] =
            RoundFacts{intOf(r[11]), intOf(r[12]), intOf(r[7]), intOf(r[8]), intOf(r[5])};

    // delivered holds the swimmers already emitted; off8 and off49 keep each swim-off list free of
    // repeats while preserving first-seen order.
    std::set<std::int64_t> delivered, off8, off49;
    const RankedRow* previous = nullptr;
    for (const auto& r : all) {
        const std::int64_t swId = r[1].toInt();
        const int round = intOf(r[2]);
        const int status = intOf(r[8]);
        const int zeit = intOf(r[7]);
        if (round == core::stage::SwimOffPrelim || round == core::stage::SwimOffSemi) {
            auto& seen = round == core::stage::SwimOffPrelim ? off8 : off49;
            auto& list = round == core::stage::SwimOffPrelim ? g.swimOffFinalIds : g.swimOffSemiIds;
            if (seen.insert(swId).second)
                list.push_back(swId);
            continue;
        }
        // These filters run before the delivered check, so a skipped round (for example status 2,
        // or a time of 10) does not hide the same swimmer's next row.
        if (m_opts.skipWithoutResult && (status > 1 || zeit < 11))
            continue;
        if (m_opts.skipOutOfCompetition && status == 1)
            continue;
        // Only the swimmer's first surviving row in query order is kept, which is the one with the
        // lowest RecType.
        if (!delivered.insert(swId).second)
            continue;

        const auto& mine = rounds[swId];
        RankedRow row;
        row.rowid = r[0].toInt();
        row.swId = swId;
        row.event = event;
        row.katCode = katCode;
        row.round = round;
        row.heat = intOf(r[3]);
        row.lane = intOf(r[4]);
        const int rang = intOf(r[5]), dispRang = intOf(r[6]);
        row.sortRank = sortRank(round, status, rang, dispRang);
        row.judgeDecided = intOf(r[9]) != 0;
        row.time = zeit;
        row.status = status;
        row.statusText = status != 0 ? core::statusLabel(status) : std::string();
        row.entryTime = intOf(r[10]);
        row.entryTimeText = entryTimeText(row.entryTime);
        // at() always finds an entry here, because rounds was filled from these same rows.
        row.feeMarker = feeMarker(level(round, mine.at(round), mine), m_opts.limitMissCode);
        row.timeShown = timeShown(status, !row.feeMarker.empty(), m_display);
        row.timeText = row.timeShown ? resultTimeText(zeit) : std::string();
        row.placeText = rankText(status, row.timeShown, shownRank(rang, dispRang));
        // A tie needs two adjacent emitted rows, both with status 0 and the same positive
        // sortRank.
        row.tiedWithPrevious =
            previous && status == 0 && previous->status == 0 && previous->sortRank == row.sortRank && row.sortRank > 0;
        // The final's mark depends on whether a semi-final exists, whether its time is shown, its
        // rank, and the lane count.
        if (round == core::stage::Final) {
            auto semi = mine.find(core::stage::Semi);
            bool semiShown = false;
            if (semi != mine.end()) {
                const auto semiMarker = feeMarker(level(core::stage::Semi, semi->second, mine));
                semiShown = timeShown(semi->second.sortCode, !semiMarker.empty(), m_display);
            }
            row.qualMark = qualificationMark(round, semi != mine.end(), semiShown,
                                             semi != mine.end() ? semi->second.rang : 0, m_lanes);
        }
        row.relay = intOf(r[18]) != 0;
        row.points = intOf(r[19]);
        row.familyName = r[13].toText();
        row.firstName = r[14].toText();
        // Relays and swimmers without a first name show the family name alone.
        row.name = row.relay || row.firstName.empty()
                       ? row.familyName
                       : core::swimmerName(row.familyName, row.firstName, store::ruleContext().nameStyle);
        const QDate birth = QDate::fromString(QString::fromStdString(r[15].toText()), Qt::ISODate);
        // The birth year is 0 for relays and for birth dates that cannot be read.
        row.birthYear = !row.relay && birth.isValid() ? birth.year() : 0;
        row.club = r[16].toText();
        const ClubFacts& c = club(row.club);
        row.clubName = c.name;
        // The swimmer's own nation takes precedence over the club's.
        row.nation = r[17].toText().empty() ? c.nation : r[17].toText();
        g.rows.push_back(std::move(row));
        // The pointer is taken after push_back, because push_back can move the earlier elements.
        previous = &g.rows.back();
    }
    return g;
}

} // namespace

Outcome<RankedGroup> rankedReading(store::MeetStore& store, int event, int katCode, const ListOptions& options) {
    // A negative meet number or a missing meet database means there is nothing to read.
    if (store.openMeetNumber() < 0 || !store.meet().dbMeeting())
        return makeError("no meet is open");
    Reader reader(store, options);
    return reader.read(event, katCode);
}

Outcome<std::vector<RankedGroup>> rankedEvent(store::MeetStore& store, int event, const ListOptions& options) {
    if (store.openMeetNumber() < 0 || !store.meet().dbMeeting())
        return makeError("no meet is open");
    Database& db = *store.meet().dbMeeting();
    std::vector<int> codes;
    for (const auto& r :
         rows(db,
              "SELECT k.Code FROM kategorie k JOIN rennen r ON r.\"RN-ID\" = k.\"RN-ID\" WHERE r.Nummer "
              "= ?1 ORDER BY k.Code",
              {p(event)}))
        codes.push_back(intOf(r[0]));
    // Rows under a code that is no age group (99: fits none; 0: not yet assigned) follow.
    for (const auto& r :
         rows(db, "SELECT DISTINCT KatCode FROM meldung WHERE Nummer = ?1 ORDER BY KatCode", {p(event)}))
        if (std::find(codes.begin(), codes.end(), intOf(r[0])) == codes.end())
            codes.push_back(intOf(r[0]));
    // One Reader serves every code, so its club cache carries across the groups.
    Reader reader(store, options);
    std::vector<RankedGroup> out;
    for (int code : codes) {
        RankedGroup g = reader.read(event, code);
        // A group emptied by the filters is dropped unless it holds swim-off ids.
        if (!g.rows.empty() || !g.swimOffFinalIds.empty() || !g.swimOffSemiIds.empty())
            out.push_back(std::move(g));
    }
    return out;
}

} // namespace wavelo::meet
