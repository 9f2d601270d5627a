/*
 * Prints three lists over EventListFrame. ResultList prints each selected event's ranked results
 * per age group, after an optional heats ranking, with earlier-round times, marks, points or
 * reaction times and detail lines under each row. HeatResultList prints one heat of one event,
 * with places worked out from the times within that heat. ScheduleList computes the time schedule
 * and prints it session by session. The result lists register per-event printing through attach(),
 * which calls their printEvent, and both use roundTimeText and printDetailLines.
 */
#include "reports/lists/ResultList.h"

#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/Comments.h"
#include "meet/PointTable.h"
#include "meet/QueryRows.h"
#include "meet/RankedList.h"
#include "meet/Ranking.h"
#include "meet/Records.h"
#include "reports/lists/DetailLines.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <map>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

namespace {

// Drops the padding that formatTime leaves around the time.
std::string shortTime(core::SwimTime t) { return QString::fromStdString(core::formatTime(t)).trimmed().toStdString(); }

// The time of a row as a list shows it: the time, or nothing when a status hides it.
std::string roundTimeText(int zeit, int status, const EventListOptions& o) {
    // A row with no time shows nothing. Statuses 0 and 1 show their time, the disqualifying
    // statuses only when disqualifiedTimes is set, and every other status shows nothing.
    if (!core::hasTime(zeit))
        return {};
    if (status == 0 || status == 1)
        return shortTime(zeit);
    if ((status == 2 || status == 5 || status == 7 || status == 8) && o.disqualifiedTimes)
        return shortTime(zeit);
    return {};
}

// One meldung row of a swimmer in one round: time, status (SortCode), display rank and rank.
struct RoundRow {
    int zeit = 0, status = 0, dispRang = 0, rang = 0;
};

// Splits every 100 m with the meet's split length of 100 m, or from the distance the list option names.
int splitEvery(const EventInfo& e, const EventListOptions& o, int splitLength) {
    // race is the total distance. With a split length of 50 and splits100From at 400, a 4 × 100 m
    // race splits every 100 and a 200 m race every 50.
    const int race = e.legs * e.legMetres;
    return splitLength == 100 || (o.splits100From > 0 && race >= o.splits100From) ? 100 : 50;
}

bool printsSplits(const EventInfo& e, const EventListOptions& o) {
    // A relay prints splits only at relayDetails 2. An individual event prints them when
    // individualSplits is set and the leg length reaches it: with 200, a 200 m race does and a 100
    // m race does not.
    if (e.relay)
        return o.relayDetails == 2;
    return o.individualSplits > 0 && e.legMetres >= o.individualSplits;
}

// The relay swimmers, the comment (the result's own, an earlier round's or the record it broke) and
// the splits of a printed row, each on a line of its own below it.
void printDetailLines(TVelReport& r, DetailLines& details, const EventInfo& e, const EventListOptions& o,
                      int splitLength, std::int64_t swId, int round, int katCode, int status, bool timeShown,
                      const std::string& comment) {
    // Relay names print when relay details or take-overs are asked for. Splits print only with a
    // shown time and not for status 3 or 6.
    const bool names = e.relay && (o.relayDetails >= 1 || o.relayTakeOvers);
    const bool splits = printsSplits(e, o) && timeShown && status != 3 && status != 6;
    // Returns before any lookup when there is nothing to print.
    if (!names && !splits && comment.empty())
        return;
    const auto own = details.own(swId, e.number, round, katCode);
    // The columns are saved and put back at the end, so the caller's row layout carries on
    // unchanged.
    const TColDivList saved = r.columns();
    if (names)
        if (const auto d = details.names(swId, e.number, round, katCode)) {
            const std::string text = details.relayNames(*d, e.legs, o.relayTakeOvers);
            if (!text.empty()) {
                r.setColumns("L80;L920");
                r.setFontPercent(90);
                r.printRow({"", text}, tfItalic);
                r.setFontPercent(100);
            }
        }
    if (!comment.empty()) {
        r.setColumns("L80;L920");
        r.printRow({"", comment}, tfItalic);
    }
    if (splits && own) {
        // The splits go four cells to a line after an empty first cell: 8 cells make two lines,
        // and 6 cells make lines of 4 and 2.
        const auto cells = DetailLines::splitCells(*own, e.segments, splitEvery(e, o, splitLength), o.cumulativeSplits);
        r.setColumns("L80;L230;L230;L230;L230");
        r.setFontPercent(80);
        for (size_t i = 0; i < cells.size(); i += 4) {
            std::vector<std::string> line{""};
            for (size_t k = i; k < cells.size() && k < i + 4; ++k)
                line.push_back(cells[k]);
            r.printRow(line);
        }
        r.setFontPercent(100);
    }
    r.setColumns(saved);
}

// Nine columns for the schedule rows; the widths add up to 1000.
constexpr const char* kScheduleColumns = "R40;L20;L300;L140;L230;R80;L30;C80;R80";
// Eleven cells, matching the cells indexes in printEvent: place, gap, name, year, gap, club, heats
// time, semi or heats time, own time, marks, and points or reaction time. The widths add up to
// 1000.
constexpr const char* kOneColumn = "R70;L10;L290;R50;L20;L160;D100;D100;D110;L30;L60";
// The same cells in a text column half as wide: narrower name, club and earlier-round times.
constexpr const char* kTwoColumn = "R70;L10;L300;R50;L20;L150;D100;D100;D110;L30;L60";

} // namespace

ResultList::ResultList(store::MeetStore& store, EventListOptions options) : EventListFrame(store, std::move(options)) {}

void ResultList::setup(TVelReport& report, const std::string& selection) {
    report.iniVarSection = "TdlgVRangList";
    report.onInitReport = [this, selection](TVelReport& r) {
        if (auto st = readEvents(selection); !st) {
            r.fail(st.error());
            return;
        }
        // Runs the heats ranking over the selected numbers, joined as for example "3,5,12", before
        // anything is printed.
        if (rankFirst) {
            meet::Ranking ranking(m_store, ask);
            ranking.cancelled = r.isCancelled;
            std::string numbers;
            for (const auto& e : m_events)
                numbers += (numbers.empty() ? "" : ",") + std::to_string(e.number);
            auto done = ranking.heatsRanking(numbers);
            // An error from the ranking fails the report.
            if (!done) {
                r.fail(done.error());
                return;
            }
            // A false result means the ranking was cancelled, and this also fails the report, so
            // an unranked list is never printed.
            if (!*done) {
                r.fail(makeError("ranking cancelled: nothing printed", "print", "CANCEL"));
                return;
            }
        }
        const std::string name = m_store.mainData().name();
        r.document().headerLeft = m_store.mainData().headerLines();
        if (r.document().headerLeft.empty() && !name.empty())
            r.document().headerLeft = {name};
        r.document().titleLeft = {core::text("M79")};
        r.setDocumentTitle(name + " - " + core::text("M79"));
        // Two text columns on a landscape page unless the setup already has several.
        if (twoColumnLayout() && r.document().columns < 2 && !r.isHtml())
            r.document().applyPreset(1);
    };
    // attach registers the per-event printing, which goes through printEvent, with M79 as the
    // list's title key.
    attach(report, "M79");
}

bool ResultList::twoColumnLayout() const {
    // Two columns apply only when the option is set.
    if (!m_options.twoColumns)
        return false;
    // Splits and relay details need the width of one column.
    return m_options.individualSplits == 0 && m_options.relayDetails == 0 && !m_options.relayTakeOvers;
}

int ResultList::reservedLines(const EventInfo&) const {
    // For example, 8 lanes reserve max(55, 64) = 64 in two columns and max(80, 80) = 80 in one
    // column.
    const int lanes = std::max(1, m_store.mainData().laneCount());
    return twoColumnLayout() ? std::max(55, lanes * 8) : std::max(80, lanes * 10);
}

void ResultList::printEvent(TVelReport& r, const EventInfo& e) {
    meet::ListOptions lo;
    lo.disqualifiedTimes = m_options.disqualifiedTimes;
    lo.limitMissTimes = m_options.limitMissTimes;
    lo.limitMissCode = m_options.limitMissCode;
    // Gets the event's rows ranked and grouped by age group.
    auto groups = meet::rankedEvent(m_store, e.number, lo);
    if (!groups) {
        r.fail(groups.error());
        return;
    }
    // At least 1, so the space estimates below never drop to zero.
    const int lanes = std::max(1, m_store.mainData().laneCount());
    const int splitLength = m_store.mainData().splitLength();
    DetailLines details(m_store);
    for (const auto& g : *groups) {
        // Keeps groups from katFrom to katTo. Group 99 also passes whenever katTo is above 98.
        if (g.katCode < m_options.katFrom ||
            (g.katCode > m_options.katTo && !(g.katCode == 99 && m_options.katTo > 98)))
            continue;
        // Each swimmer's rows of every round of this age group.
        std::map<std::pair<std::int64_t, int>, RoundRow> rounds;
        // A single query per age group loads every round of every swimmer, keyed by (SW-ID,
        // RecType).
        for (const auto& q : rows(db(),
                                  "SELECT \"SW-ID\", RecType, Zeit, SortCode, DispRang, Rang FROM meldung "
                                  "WHERE Nummer = ?1 AND KatCode = ?2",
                                  {p(e.number), p(g.katCode)}))
            rounds[{q[0].toInt(), intOf(q[1])}] = {intOf(q[2]), intOf(q[3]), intOf(q[4]), intOf(q[5])};
        auto roundOf = [&](std::int64_t sw, int round) -> const RoundRow* {
            auto it = rounds.find({sw, round});
            return it == rounds.end() ? nullptr : &it->second;
        };
        std::vector<const meet::RankedRow*> printed;
        for (const auto& row : g.rows) {
            const RoundRow* own = roundOf(row.swId, row.round);
            // The rank is DispRang when positive, otherwise Rang; a row without a meldung entry
            // uses sortRank.
            const int rang = own ? (own->dispRang > 0 ? own->dispRang : own->rang) : row.sortRank;
            // With rankCount 8, an unflagged row of rank 9 is dropped. A row with a status is
            // dropped only when its sortRank is 9998 or less, so rows with a higher sortRank stay
            // whatever the rank count.
            if (row.status == 0 && rang > m_options.rankCount)
                continue;
            if (row.status != 0 && row.sortRank <= 9998 && rang > m_options.rankCount)
                continue;
            // Heats rows with status 3 are hidden unless doForfait is set.
            if (!m_options.doForfait && row.round == core::stage::Prelim && row.status == 3)
                continue;
            printed.push_back(&row);
        }
        // An age group with no row left prints nothing at all, not even its title.
        if (printed.empty())
            continue;
        // If several age groups share the code, the last one wins.
        const AgeGroupInfo* info = nullptr;
        for (const auto& a : e.ageGroups)
            if (a.code == g.katCode)
                info = &a;
        const bool heatsOnly = std::all_of(printed.begin(), printed.end(),
                                           [](const meet::RankedRow* x) { return x->round == core::stage::Prelim; });
        // A heats-only group reserves 10 per row plus 15, up to 60; 3 rows give 45. Otherwise 8
        // lanes reserve 8 × 8 + 15 = 79.
        r.needSpace(heatsOnly ? std::min(60, 10 * static_cast<int>(printed.size()) + 15) : lanes * 8 + 15);
        r.setColumns("L1000");
        // Group 99 is titled "-" instead of its age text.
        std::string groupTitle = g.katCode == 99 ? std::string("-") : g.ageText;
        if (info && !info->shortTitle.empty())
            groupTitle += "  " + info->shortTitle;
        const char* layout = twoColumnLayout() ? kTwoColumn : kOneColumn;
        // The International Point Score is named as such; other tables are just points.
        const bool ipsPoints = m_store.mainData().pointFile().rfind(meet::kIpsPrefix, 0) == 0;
        // Beside the age group: the title of the last column, points or reaction times.
        std::string lastTitle;
        // Reaction times take precedence over points for the title of the last column.
        if (m_options.reactionTimes)
            lastTitle = "RT";
        else if (m_options.pointsMode > 0)
            lastTitle = ipsPoints ? std::string("IPS") : core::text("S24");
        r.setColumns("L850;R150");
        r.printRow({groupTitle, lastTitle}, tfBold);
        r.setColumns(layout);
        int lastRound = -1;
        bool winnerDone = false;
        for (size_t i = 0; i < printed.size() && !r.failed(); ++i) {
            const meet::RankedRow& row = *printed[i];
            // A round heading is printed before each change of round, and before the first row
            // unless the group holds only heats rows.
            if (row.round != lastRound && (lastRound != -1 || !heatsOnly)) {
                // A new round within the age group: its name as a separator.
                r.needSpace(20);
                const std::string name = row.round == core::stage::Prelim ? core::text("M247")
                                         : row.round == core::stage::Semi ? core::text("M259")
                                                                          : core::stageLongText(row.round, 0);
                r.setColumns("L1000");
                r.printRow({name}, tfItalic);
                r.setColumns(layout);
            }
            lastRound = row.round;
            // A row tied with the one before it leaves its place empty.
            std::string place = row.tiedWithPrevious ? std::string() : row.placeText;
            // Before the first row, if its place is "1." and the age group has a winner title, a
            // line "1." with that title is printed and the row's own place is cleared.
            if (!winnerDone && i == 0 && row.placeText == "1." && info && !info->winnerTitle.empty()) {
                r.printRow({"1.", "", info->winnerTitle}, tfBold);
                place.clear();
            }
            winnerDone = true;
            r.needSpace(10);
            std::vector<std::string> cells(11);
            cells[0] = place;
            cells[2] = row.name;
            cells[3] = row.birthYear > 0 ? std::to_string(row.birthYear) : std::string();
            cells[5] = clubText(row.club, row.nation);
            // The same swimmer's heats and semi rows, for the earlier-round columns.
            const RoundRow* heat = roundOf(row.swId, core::stage::Prelim);
            const RoundRow* semi = roundOf(row.swId, core::stage::Semi);
            int finalFlags = 0;
            switch (row.round) {
            case core::stage::Prelim:
                cells[8] =
                    row.timeText.empty() ? std::string() : QString::fromStdString(row.timeText).trimmed().toStdString();
                // The M132 mark goes on a heats row whose meldung has a display rank; marks set
                // later overwrite it.
                if (heat && heat->dispRang > 0)
                    cells[9] = core::text("M132");
                break;
            case core::stage::Final:
                // A final shows the heats time in cell 6, the semi time with any qualification
                // mark in cell 7, and its own time in bold.
                if (heat)
                    cells[6] = roundTimeText(heat->zeit, heat->status, m_options);
                if (semi)
                    cells[7] = roundTimeText(semi->zeit, semi->status, m_options) +
                               (row.qualMark.empty() ? "" : " " + row.qualMark);
                cells[8] = QString::fromStdString(row.timeText).trimmed().toStdString();
                finalFlags = tfBold;
                break;
            default:
                // Other rounds put the heats time in cell 7; only FinalA prints its time in bold.
                if (heat)
                    cells[7] = roundTimeText(heat->zeit, heat->status, m_options);
                cells[8] = QString::fromStdString(row.timeText).trimmed().toStdString();
                if (row.round == core::stage::FinalA)
                    finalFlags = tfBold;
                break;
            }
            // The fee marker, with M133 added after a space for a judge's decision.
            std::string marks = row.feeMarker;
            if (row.judgeDecided)
                marks += (marks.empty() ? "" : " ") + core::text("M133");
            if (!marks.empty())
                cells[9] = marks;
            // Reaction times take the points' column.
            if (m_options.reactionTimes) {
                // The reaction time is take-over value 0 from the swimmer's own detail row.
                if (const auto d = details.own(row.swId, e.number, row.round, g.katCode))
                    cells[10] = meet::takeOverText(d->takeOvers[0]);
            } else if (row.points > 0 &&
                       (m_options.pointsMode == 2 || (m_options.pointsMode == 1 && row.sortRank == 1))) {
                cells[10] = std::to_string(row.points);
            }
            // Only non-empty cells are printed, and the bold flag applies only to the own-time
            // cell 8.
            for (size_t c = 0; c < cells.size(); ++c)
                if (!cells[c].empty())
                    r.printCell(static_cast<int>(c), cells[c], c == 8 ? finalFlags : 0);
            r.lineFeed(10);
            // Result comments are read only in the one-column layout, where the detail line has
            // room.
            const std::string comment =
                m_options.resultComments && !twoColumnLayout()
                    ? meet::Records(m_store).resultComment(e.number, g.katCode, row.swId, row.round, row.sortRank)
                    : std::string();
            printDetailLines(r, details, e, m_options, splitLength, row.swId, row.round, g.katCode, row.status,
                             !row.timeText.empty(), comment);
        }
        r.lineFeed(5);
    }
}

// ---- heat result list ----

HeatResultList::HeatResultList(store::MeetStore& store, EventListOptions options, HeatRef heat, bool byPlace)
    : EventListFrame(store, std::move(options)), m_heat(heat), m_byPlace(byPlace) {
    // A heat list always drops session titles and prints info lines, whatever the options say.
    m_options.periodTitles = false;
    m_options.infoLines = true;
}

// For example, time 6543 in lane 4 gives "0000006543;4". Any status gives "9999999999;4", so rows
// with a status rank after every timed row.
std::string HeatResultList::sortKey(const LaneKey& l) {
    const QString time = l.status != 0 ? QStringLiteral("9999999999") : QString::number(l.zeit).rightJustified(10, '0');
    return (time + ";" + QString::number(l.lane)).toStdString();
}

// Sorts the keys and gives place k + 1 to the row at position k, in the lanes' own order.
std::vector<int> HeatResultList::placesByKey(const std::vector<LaneKey>& lanes) {
    std::vector<std::pair<std::string, size_t>> keys;
    for (size_t i = 0; i < lanes.size(); ++i)
        keys.emplace_back(sortKey(lanes[i]), i);
    // Keys compare as text up to the lane; lanes compare as numbers, so lane 10 follows lane 9.
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        // Equal times get separate places by lane: 6543 in lanes 3 and 5 gives lane 3 the better
        // place.
        const int c = a.first.compare(0, 10, b.first, 0, 10);
        return c != 0 ? c < 0 : lanes[a.second].lane < lanes[b.second].lane;
    });
    std::vector<int> places(lanes.size());
    for (size_t k = 0; k < keys.size(); ++k)
        places[keys[k].second] = static_cast<int>(k) + 1;
    return places;
}

void HeatResultList::setup(TVelReport& report) {
    report.iniVarSection = "TdlgHeatResultList";
    report.onInitReport = [this](TVelReport& r) {
        // Reads only the heat's event, so printEvent runs for that event alone.
        if (auto st = readEvents(std::to_string(m_heat.event)); !st) {
            r.fail(st.error());
            return;
        }
        const std::string name = m_store.mainData().name();
        // The title line is M189, followed by the meet's header lines.
        r.document().titleLeft = {core::text("M189")};
        for (const auto& l : m_store.mainData().headerLines())
            r.document().titleLeft.push_back(l);
        r.setDocumentTitle(name + " - " + core::text("M189"));
    };
    attach(report, "M189");
}

void HeatResultList::printEvent(TVelReport& r, const EventInfo& e) {
    const auto& style = store::ruleContext().nameStyle;
    const int first = m_store.mainData().firstLane(), last = m_store.mainData().lastLane();
    // Takes only lanes between the meet's first and last lane, in lane order.
    const auto data = rows(
        db(),
        "SELECT m.Bahn, m.Zeit, m.SortCode, s.Name, s.Vorname, COALESCE(NULLIF(s.Jahrgang, 0), CAST(substr(s.Birthdate, 1, 4) AS INTEGER)), s.KlubAbk, s.IstStaffel, "
        "m.MReuegeld, m.Reuegeld, m.\"SW-ID\", m.KatCode FROM meldung m LEFT JOIN schwimmer s ON s.\"SW-ID\" = "
        "m.\"SW-ID\" "
        "WHERE m.Nummer = ?1 AND m.RecType = ?2 AND m.Lauf = ?3 AND m.Bahn BETWEEN ?4 AND ?5 "
        "ORDER BY m.Bahn",
        {p(e.number), p(m_heat.round), p(m_heat.heat), p(first), p(last)});
    // A heat with no row in range fails the report with an error naming the heat.
    if (data.empty()) {
        r.fail(makeError("event " + std::to_string(e.number) + " has no heat " +
                             core::stageShortText(m_heat.round, m_heat.heat),
                         "--heat"));
        return;
    }
    std::vector<LaneKey> keys;
    for (const auto& d : data)
        keys.push_back({intOf(d[0]), intOf(d[1]), intOf(d[2])});
    const auto places = placesByKey(keys);
    std::vector<size_t> order(data.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // With byPlace the rows print in order of place; otherwise they print in lane order.
    if (m_byPlace)
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return places[a] < places[b]; });
    r.setColumns("L1000");
    r.printRow({core::stageLongText(m_heat.round, m_heat.heat)}, tfBold);
    DetailLines details(m_store);
    const int splitLength = m_store.mainData().splitLength();
    bool takeOvers = false;
    // Take-overs are shown for the whole heat as soon as any team has a value for legs 2 to legs.
    if (e.relay)
        for (const auto& d : data)
            if (const auto x = details.names(d[10].toInt(), e.number, m_heat.round, intOf(d[11])))
                for (int k = 2; k <= e.legs && k <= meet::kMaxLegs; ++k)
                    takeOvers = takeOvers || !x->takeOvers[static_cast<size_t>(k - 1)].empty();
    // Twelve columns, with widths adding up to 1000.
    r.setColumns("L40;C40;L20;L230;L50;L170;C95;C95;L80;R70;L20;C90");
    for (size_t i : order) {
        const auto& d = data[i];
        const int status = intOf(d[2]);
        const bool relay = intOf(d[7]) != 0;
        std::vector<std::string> cells(12);
        const std::string shown = roundTimeText(intOf(d[1]), status, m_options);
        // A place is shown only for status 0 with a shown time.
        cells[0] = status != 0 ? std::string() : (shown.empty() ? std::string() : std::to_string(places[i]) + ".");
        cells[1] = std::to_string(intOf(d[0]));
        cells[3] = relay ? d[3].toText() : core::swimmerName(d[3].toText(), d[4].toText(), style);
        cells[4] = relay || intOf(d[5]) <= 0 ? std::string() : std::to_string(intOf(d[5]));
        cells[5] = clubText(d[6].toText(), {});
        cells[6] = shown;
        cells[8] = status != 0 ? core::statusLabel(status) : std::string();
        // The larger of the two fee values; without limitMissCode it prints as stars capped at
        // five, so a fee of 7 gives "*****".
        const int fee = std::max(intOf(d[8]), intOf(d[9]));
        if (fee > 0)
            cells[10] = m_options.limitMissCode.empty() ? std::string(static_cast<size_t>(std::min(fee, 5)), '*')
                                                        : m_options.limitMissCode;
        const std::int64_t swId = d[10].toInt();
        const int katCode = intOf(d[11]);
        const auto own = details.own(swId, e.number, m_heat.round, katCode);
        // The reaction cell takes take-over value 0 of the row's own detail.
        if (own && (m_options.reactionTimes || own->takeOvers[0].size() == 4))
            cells[11] = meet::takeOverText(own->takeOvers[0]);
        r.printRow(cells);
        // Changes a copy, so m_options stays as set for the next row.
        EventListOptions o = m_options;
        // Relay swimmers always, with their take-over values when the heat has any.
        o.relayDetails = std::max(o.relayDetails, 1);
        o.relayTakeOvers = o.relayTakeOvers || takeOvers;
        printDetailLines(r, details, e, o, splitLength, swId, m_heat.round, katCode, status, !shown.empty(), {});
    }
}

// ---- schedule ----

ScheduleList::ScheduleList(store::MeetStore& store, meet::ScheduleOptions options)
    : EventListFrame(store, {}), m_schedule(std::move(options)) {}

void ScheduleList::setup(TVelReport& report) {
    report.iniVarSection = "TdlgRnCalcTime";
    report.onInitReport = [this](TVelReport& r) {
        // The estimate runs (and is stored) before the printout, as the dialog does.
        auto periods = meet::computeSchedule(m_store, m_schedule);
        if (!periods) {
            r.fail(periods.error());
            return;
        }
        m_result = std::move(*periods);
        // The event number divisor comes from Special/PrintEventNrDiv in the meeting settings, at
        // least 1; without those settings it is left as it is.
        if (m_store.meetingIni())
            m_divisor = std::max(1, m_store.meetingIni()->readInteger("Special", "PrintEventNrDiv", 1));
        const std::string title = m_store.mainData().name() + " - " + core::text("M47");
        r.document().headerLeft = {title};
        r.document().titleLeft = {title};
        r.setDocumentTitle(title);
    };
    report.onOneExemplar = [this](TVelReport& r) {
        r.beginList(10);
        r.setColumns("L1000");
        // The first line states the pause used by the estimate, from m_schedule.pauseSeconds.
        r.printRow({core::textFmt("M48", m_schedule.pauseSeconds)});
        r.lineFeed(5);
        r.setColumns(kScheduleColumns);
        r.printRow({QString::fromStdString(core::text("S18")).trimmed().toStdString(), "", core::text("S16"), "",
                    core::text("S20"), core::text("M51"), core::text("M49"), "", core::text("M50")},
                   tfBold);
        r.rule(1);
        r.lineFeed(3);
        // Stops between sessions on failure or cancel.
        for (const auto& period : m_result) {
            if (r.failed() || r.cancelled())
                break;
            printPeriod(r, period);
        }
    };
}

void ScheduleList::printPeriod(TVelReport& r, const meet::SchedulePeriod& period) {
    r.needSpace(40);
    r.setColumns("L700;R300");
    const QDate date = QDate::fromString(QString::fromStdString(period.date), Qt::ISODate);
    // The right-hand cell is the date, then " - " and the start text when there is one.
    std::string right = dateText(date);
    if (!period.startText.empty())
        right += (right.empty() ? "" : " - ") + period.startText;
    r.printRow({core::text("S18") + std::to_string(period.number) + " - " + period.title, right}, tfBold);
    r.setColumns(kScheduleColumns);
    for (const auto& row : period.rows) {
        if (r.failed() || r.cancelled())
            break;
        std::string discipline = row.discipline;
        // Stages 9 and 50 append their short stage text in brackets, and stage 99 appends M49.
        if (row.stage == 9 || row.stage == 50)
            discipline += "  (" + core::stageShortText(row.stage, 1) + ")";
        else if (row.stage == 99)
            discipline += "  (" + core::text("M49") + ")";
        r.printRow({std::to_string(printedEventNumber(row.event, m_divisor)), "", discipline, row.gender, row.ages,
                    row.startText, std::to_string(row.heats), "", row.durationText});
    }
    r.rule(1);
    r.lineFeed(2);
    // The session's total heats and total time, in bold under a rule.
    r.printRow({"", "", core::text("M53"), "", "", "", std::to_string(period.totalHeats), "", period.totalText},
               tfBold);
    r.lineFeed(10);
}

} // namespace wavelo::reports
