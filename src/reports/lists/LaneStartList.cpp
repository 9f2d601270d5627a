/*
 * Builds the lane sheets. read runs the shared event reading, then files each selected event's
 * heat entries under their lane, so a lane's rows follow selection order, then heat. setup gives
 * the report an init callback that runs read into m_lanes and a per-exemplar callback that prints
 * from m_lanes, so init has to run first. printLane prints one lane and repeats an event heading
 * wherever the event changes.
 */
#include "reports/lists/LaneStartList.h"

#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/QueryRows.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <algorithm>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

namespace {

// Title, lane, heat, name, year, club, entry time, time.
std::vector<std::string> labels() {
    // A resource list shorter than the eight labels indexed here is replaced whole by the built-in
    // English set, never mixed with it.
    auto l = core::splitList(core::text("M408"), ';');
    if (l.size() < 8)
        l = {"Start list per lane", "Lane %d", "Heat", "Name", "Year", "Club", "Entry time", "Time"};
    return l;
}

// One entry per cell of the rows printLane prints, eight in all; cells 1 and 6 are always printed
// empty.
constexpr const char* kColumns = "R80;L30;L330;L60;L200;D110;L40;L150";

} // namespace

LaneStartList::LaneStartList(store::MeetStore& store, EventListOptions options)
    : EventListFrame(store, std::move(options)) {}

Outcome<std::map<int, std::vector<LaneStartRow>>> LaneStartList::read(const std::string& selection) {
    if (auto st = readEvents(selection); !st)
        return st.error();
    const int first = m_store.mainData().firstLane();
    // A reversed stored range shrinks to a single lane: first 1 and last 0 give a map holding lane
    // 1 only.
    const int last = std::max(first, m_store.mainData().lastLane());
    std::map<int, std::vector<LaneStartRow>> lanes;
    for (int l = first; l <= last; ++l)
        lanes[l];
    const auto& style = store::ruleContext().nameStyle;
    for (const auto& e : m_events) {
        // Only preliminary entries are read; with nullHeat heat 0 is included, otherwise heats
        // start at 1. The lane filter keeps every row on a key created above. The year falls back
        // to the first four characters of the birth date when Jahrgang is 0 or null, e.g. 2011
        // from "2011-05-03".
        const auto data =
            rows(db(),
                 "SELECT m.Bahn, m.Lauf, s.Name, s.Vorname, COALESCE(NULLIF(s.Jahrgang, 0), CAST(substr(s.Birthdate, "
                 "1, 4) AS INTEGER)), s.KlubAbk, s.Nation, m.RiZeit, m.SortCode, s.IstStaffel "
                 "FROM meldung m LEFT JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" "
                 "WHERE m.Nummer = ?1 AND m.RecType = ?2 AND m.Lauf >= ?3 AND m.Bahn BETWEEN ?4 AND ?5 "
                 "ORDER BY m.Lauf, m.Bahn",
                 {p(e.number), p(core::stage::Prelim), p(m_options.nullHeat ? 0 : 1), p(first), p(last)});
        for (const auto& d : data) {
            LaneStartRow row;
            row.event = e.number;
            row.heat = intOf(d[1]);
            // Relay rows keep the stored team name and show no year.
            const bool relay = intOf(d[9]) != 0;
            row.name = relay ? d[2].toText() : core::swimmerName(d[2].toText(), d[3].toText(), style);
            const int year = intOf(d[4]);
            row.year = relay || year <= 0 ? std::string() : std::to_string(year);
            row.club = clubText(d[5].toText(), d[6].toText());
            const int ri = intOf(d[7]);
            // Only times from 1 to kMaxTime - 1 are shown; any other value leaves the cell empty.
            row.entryTime = ri > 0 && ri < core::kMaxTime ? core::trim(core::formatTime(ri)) : std::string();
            const int status = intOf(d[8]);
            // Only status codes 1 and 3 get a label; rows with any other code print the blank time
            // field in printLane.
            if (status == 1 || status == 3)
                row.status = core::statusLabel(status);
            lanes[intOf(d[0])].push_back(std::move(row));
        }
    }
    return lanes;
}

void LaneStartList::setup(TVelReport& report, const std::string& selection) {
    report.iniVarSection = "TdlgLaneStartList";
    report.onInitReport = [this, selection](TVelReport& r) {
        auto lanes = read(selection);
        if (!lanes) {
            r.fail(lanes.error());
            return;
        }
        m_lanes = std::move(*lanes);
        const std::string name = m_store.mainData().name();
        r.document().headerLeft = m_store.mainData().headerLines();
        // The meet name stands in for the header only when no header lines are set.
        if (r.document().headerLeft.empty() && !name.empty())
            r.document().headerLeft = {name};
        r.document().titleLeft = {labels()[0]};
        r.setDocumentTitle(name + " - " + labels()[0]);
    };
    report.onOneExemplar = [this](TVelReport& r) {
        r.beginList(10);
        bool first = true;
        for (const auto& [lane, rows] : m_lanes) {
            if (r.failed() || r.cancelled())
                break;
            // Every lane after the first begins a new page.
            if (!first)
                r.nextPage();
            first = false;
            printLane(r, lane, rows);
        }
    };
}

void LaneStartList::printLane(TVelReport& r, int lane, const std::vector<LaneStartRow>& rows) {
    const auto l = labels();
    r.anchor("lane_" + std::to_string(lane));
    r.setColumns("L1000");
    r.setFontPercent(160);
    r.printRow({fmt(l[1], lane)}, tfBold);
    r.setFontPercent(100);
    r.setColumns(kColumns);
    r.printRow({l[2], "", l[3], l[4], l[5], l[6], "", l[7]}, tfItalic);
    r.rule(1);
    r.lineFeed(3);
    // -1 matches no event number, so the first row always prints its event heading.
    int event = -1;
    for (const auto& row : rows) {
        if (r.failed())
            return;
        if (row.event != event) {
            event = row.event;
            const auto it =
                std::find_if(m_events.begin(), m_events.end(), [&](const EventInfo& e) { return e.number == event; });
            r.needSpace(25);
            r.lineFeed(4);
            r.setColumns("L1000");
            r.printRow({it == m_events.end() ? std::to_string(event) : eventTitleText(*it)}, tfBold);
            r.setColumns(kColumns);
        }
        r.printRow({std::to_string(row.heat), "", row.name, row.year, row.club, row.entryTime, "",
                    row.status.empty() ? std::string("__:__.__") : row.status});
    }
}

} // namespace wavelo::reports
