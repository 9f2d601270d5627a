/*
 * Builds the referee's report form. read() goes over every meldung row that has a heat number
 * above zero, counts starts, non-starts, non-finishes and disqualifications into m_figures, and
 * collects one Disqualification for each disqualified row of a selected event. setup() installs
 * two callbacks on the report. The init callback calls read(), keeps the list in m_list and sets
 * the organiser titles. The per-exemplar callback then prints the meet data, the blank officials
 * and timing fields, the figures, the disqualification table, the remark lines and the signature
 * line. m_list and m_figures are filled only by read(), so the init callback must run before the
 * exemplar callback prints them.
 */
#include "reports/lists/RefereeReport.h"

#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/QueryRows.h"
#include "reports/lists/OrganiserLists.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <map>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

namespace {

// Indexes into both label tables below, so the order of the enumerators must match the order of
// the English texts and of the entries in the localized list.
enum Label {
    Title,
    Meet,
    Place,
    Pool,
    Sessions,
    Officials,
    Referee,
    Starter,
    ChiefTimekeeper,
    ChiefFinishJudge,
    StrokeJudges,
    TurnJudges,
    TimingSystem,
    Name,
    Licence,
    Electronic,
    SemiAutomatic,
    Manual,
    Disqualifications,
    Event,
    HeatLane,
    Reason,
    Starts,
    NotStarted,
    NotFinished,
    Disqualified,
    Remarks,
    PlaceDate,
    Signature,
    NoDisqualification
};

// Returns the text for l from the semicolon-separated list in text M417, or from the English table
// when that list is too short.
std::string label(Label l) {
    static const std::vector<std::string> english = {"Referee report (form 3.5.2)",
                                                     "Meet",
                                                     "Place",
                                                     "Pool",
                                                     "Sessions",
                                                     "Officials",
                                                     "Referee",
                                                     "Starter",
                                                     "Chief timekeeper",
                                                     "Chief finish judge",
                                                     "Stroke judges",
                                                     "Turn judges",
                                                     "Timing system",
                                                     "Name",
                                                     "Licence",
                                                     "electronic",
                                                     "semi-automatic",
                                                     "manual",
                                                     "Disqualifications",
                                                     "Event",
                                                     "Heat/Lane",
                                                     "Reason",
                                                     "Starts",
                                                     "Did not start",
                                                     "Did not finish",
                                                     "Disqualified",
                                                     "Remarks",
                                                     "Place and date",
                                                     "Signature of the referee",
                                                     "No disqualification."};
    // Per-thread cache of the last M417 text and its split, so the string is split again only when
    // the text changes.
    static thread_local std::string source;
    static thread_local std::vector<std::string> l10n;
    if (core::text("M417") != source) {
        source = core::text("M417");
        l10n = core::splitList(source, ';');
    }
    // The localized list is used only as a whole: with 29 entries against the 30 English ones,
    // every label comes from the English table.
    return l10n.size() >= english.size() ? l10n[static_cast<size_t>(l)] : english[static_cast<size_t>(l)];
}

// The status codes that this report counts and lists as disqualified.
bool isDisqualified(int status) { return status == 2 || status == 5 || status == 7 || status == 8; }

} // namespace

// No list options are needed, because this form prints no per-event blocks of its own.
RefereeReport::RefereeReport(store::MeetStore& store) : EventListFrame(store, EventListOptions{}) {}

// readEvents fills m_events from the selection; a failure there is returned before any row is
// read.
Outcome<std::vector<Disqualification>> RefereeReport::read(const std::string& selection) {
    if (auto st = readEvents(selection); !st)
        return st.error();
    // Indexes the selected events by number so each result row finds its event; the pointers refer
    // into m_events, which this call does not change afterwards.
    std::map<int, const EventInfo*> events;
    for (const auto& e : m_events)
        events[e.number] = &e;
    const auto& style = store::ruleContext().nameStyle;
    // Heats rows of swimmers in several age groups are one swim: count each swim once (Lauf -2
    // marks the extra age-group copies).
    const auto data = rows(db(), "SELECT m.Nummer, m.RecType, IFNULL(m.Lauf, 0), IFNULL(m.Bahn, 0), s.Name, "
                                 "IFNULL(s.Vorname, ''), IFNULL(s.IstStaffel, 0), IFNULL(s.KlubAbk, ''), "
                                 "IFNULL(m.SortCode, 0), IFNULL(x.Kommentar, ''), IFNULL(m.Zeit, 0) "
                                 "FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" "
                                 "LEFT JOIN resultate x ON x.\"SW-ID\" = m.\"SW-ID\" AND x.Nummer = m.Nummer AND "
                                 "x.RecType = m.RecType AND (m.RecType = 99 OR x.KatCode = m.KatCode) "
                                 "WHERE IFNULL(m.Lauf, -1) > 0 "
                                 "ORDER BY m.Nummer, m.RecType DESC, m.Lauf, m.Bahn");
    // The order of the list is the order of the query: event, round with the highest RecType
    // first, then heat and lane.
    std::vector<Disqualification> out;
    // Reset on every call, so a second read replaces the figures instead of adding to them.
    m_figures = {};
    for (const auto& d : data) {
        // Rows of events outside the selection are neither counted nor listed.
        auto e = events.find(intOf(d[0]));
        if (e == events.end())
            continue;
        // d[8] is the SortCode status. Status 3 or 6 counts as not started and every other status
        // counts as a start, so the not-finished and disqualified counts are both parts of the
        // start count.
        const int status = intOf(d[8]);
        if (status == 3 || status == 6)
            ++m_figures.notStarted;
        else
            ++m_figures.starts;
        if (status == 4)
            ++m_figures.notFinished;
        // Only rows with a disqualifying status go on to become lines of the table.
        if (!isDisqualified(status))
            continue;
        ++m_figures.disqualified;
        Disqualification q;
        // The printed event number goes through m_divisor, so it matches the numbering used by the
        // other lists.
        q.event = e->first;
        q.eventText = std::to_string(printedEventNumber(e->first, m_divisor)) + "  " + e->second->discipline + "  " +
                      e->second->genderText;
        // Heats rows leave the round cell empty; any other round shows its short stage text.
        q.round = intOf(d[1]) == core::stage::Prelim ? std::string() : core::stageShortText(intOf(d[1]), 0);
        // For example, heat 3, lane 5 gives "3/5".
        q.heatLane = std::to_string(intOf(d[2])) + "/" + std::to_string(intOf(d[3]));
        // A relay shows its team name as it is stored; a swimmer's name is built from surname and
        // first name in the rule context's name style.
        q.name = d[6].toInt() != 0 ? d[4].toText() : core::swimmerName(d[4].toText(), d[5].toText(), style);
        q.club = clubText(d[7].toText(), "");
        q.status = core::statusLabel(status);
        // The reason is the result comment, which is empty when no resultate row matched (IFNULL).
        q.reason = d[9].toText();
        out.push_back(std::move(q));
    }
    return out;
}

// Captures selection by value, because the callbacks run later, when the report is printed.
void RefereeReport::setup(TVelReport& report, const std::string& selection) {
    report.iniVarSection = "TdlgSchiriRapport";
    report.onInitReport = [this, selection](TVelReport& r) {
        auto list = read(selection);
        // A failed read fails the report, and the titles are not set.
        if (!list) {
            r.fail(list.error());
            return;
        }
        m_list = std::move(*list);
        organiserTitles(r, m_store, label(Title));
    };
    // Prints the whole form once for each exemplar from m_list and m_figures.
    report.onOneExemplar = [this](TVelReport& r) {
        const store::MainData& m = m_store.mainData();
        const std::string blank = "________________________________________";
        r.beginList(10);
        // Each column spec is an alignment letter plus a width, and the widths of every spec in
        // this form add up to 1000, for example 250 + 750.
        r.setColumns("L250;L750");
        r.printRow({label(Meet) + ":", m.name()}, tfBold);
        r.printRow({label(Place) + ":", core::trim(m.place() + "  " + m.nation())});
        // For example, a 50 m pool with 8 lanes gives "50m, 8" followed by the pool name.
        r.printRow({label(Pool) + ":", std::to_string(m.poolLengthUnits()) + std::string(1, m.distanceUnit()) + ", " +
                                           std::to_string(m.laneCount()) + "  " + m.poolName()});
        // The sessions are joined on one line, for example "1: <date> <time>;  2: <date> <time>".
        std::string sessions;
        for (const auto& period : m_periods)
            sessions += (sessions.empty() ? "" : ";  ") + std::to_string(period.number) + ": " + dateText(period.date) +
                        " " + timeText(period.time);
        r.printRow({label(Sessions) + ":", sessions});
        // Officials and timing: fields the referee fills in.
        r.lineFeed(10);
        r.printRow({label(Officials)}, tfBold | tfUnderline);
        r.setColumns("L300;L450;L250");
        r.printRow({"", label(Name), label(Licence)}, tfItalic);
        // The six roles get a blank name field and a blank licence field each, with a small gap
        // after every row.
        for (Label role : {Referee, Starter, ChiefTimekeeper, ChiefFinishJudge, StrokeJudges, TurnJudges}) {
            r.printRow({label(role), "______________________________", "______________"});
            r.lineFeed(4);
        }
        r.setColumns("L300;L700");
        r.printRow({label(TimingSystem),
                    "[  ] " + label(Electronic) + "     [  ] " + label(SemiAutomatic) + "     [  ] " + label(Manual)});
        // The swims and the disqualifications from the results.
        r.lineFeed(10);
        // The figures go two to a row, in the order starts, not started, not finished and
        // disqualified.
        r.setColumns("L250;R100;L50;L250;R100;L250");
        r.printRow({label(Starts), std::to_string(m_figures.starts), "", label(NotStarted),
                    std::to_string(m_figures.notStarted), ""});
        r.printRow({label(NotFinished), std::to_string(m_figures.notFinished), "", label(Disqualified),
                    std::to_string(m_figures.disqualified), ""});
        r.lineFeed(10);
        // Keeps the disqualification heading together with the start of the table.
        r.needSpace(40);
        r.setColumns("L1000");
        r.printRow({label(Disqualifications)}, tfBold | tfUnderline);
        // Seven cells: event, round, heat/lane, name, club, status and reason; the round, club and
        // status columns have no title.
        r.setColumns("L290;L40;L90;L240;L90;L70;L180");
        r.printRow({label(Event), "", label(HeatLane), label(Name), "", "", label(Reason)}, tfItalic);
        ruleLine(r);
        // An empty list still prints one line saying there was no disqualification.
        if (m_list.empty())
            r.printRow({label(NoDisqualification)});
        for (const auto& q : m_list) {
            // Stops the table on failure or cancel; the remark and signature blocks after the loop
            // are still issued.
            if (r.failed() || r.cancelled())
                break;
            r.printRow({q.eventText, q.round, q.heatLane, q.name, q.club, q.status, q.reason});
        }
        r.lineFeed(10);
        // Keeps the remark lines together with the signature line on the same page.
        r.needSpace(70);
        r.setColumns("L1000");
        r.printRow({label(Remarks)}, tfBold | tfUnderline);
        for (int i = 0; i < 3; ++i)
            r.printRow({blank + blank + blank});
        r.lineFeed(20);
        r.setColumns("L500;L500");
        r.printRow({label(PlaceDate) + ": ________________", label(Signature) + ": ________________"});
    };
}

} // namespace wavelo::reports
