/*
 * Reads the heat-round entries of the selected events into flat rows and prints them as
 * participant lists by event, by club or by swimmer, and as an entry confirmation per club with
 * its fees. read() loads the events through the event frame, fetches each event's entries, filters
 * them by the club mask and stable-sorts them for the chosen order. setup() installs an
 * onInitReport that fills m_entries before printing; the by-event list then prints through the
 * frame's printEvent, the others through onOneExemplar. ConfirmationList reuses the by-club
 * reading and printClub, adds club figures from computeClubFees, and follows each club's entries
 * with its fee table.
 */
#include "reports/lists/ParticipantList.h"

#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/QueryRows.h"
#include "reports/lists/ClubFeesList.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <QString>
#include <algorithm>
#include <map>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

namespace {

// Indexes the words of participantLabels(); the order must match both the language text M405 and
// the English defaults, and LabelCount is the number of words needed.
enum Label {
    ByEventTitle,
    ByClubTitle,
    BySwimmerTitle,
    ConfirmationTitle,
    NameLabel,
    YearLabel,
    ClubLabel,
    EntryTimeLabel,
    EventLabel,
    RelaysLabel,
    SwimmersLabel,
    IndividualLabel,
    RelayEntriesLabel,
    StampsLabel,
    EntryFeesLabel,
    PenaltyFeesLabel,
    TotalLabel,
    LabelCount
};

// Relies on participantLabels() returning at least LabelCount words.
const std::string& label(const std::vector<std::string>& l, Label k) { return l[static_cast<size_t>(k)]; }

// Names of any script sort by their letters as the user's language orders them.
bool nameLess(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).localeAwareCompare(QString::fromStdString(b)) < 0;
}

// Column layouts for setColumns; each has as many columns as the rows printed with it: six for an
// event's entries, three for a swimmer's head line, four for an event line, five for the fee
// table.
constexpr const char* kEventColumns = "R50;L20;L400;L80;L330;D120";
constexpr const char* kSwimmerColumns = "L500;L80;L420";
constexpr const char* kEntryColumns = "L60;L700;D120;L120";
constexpr const char* kFeeColumns = "L60;L400;R150;R150;R240";

} // namespace

std::vector<std::string> participantLabels() {
    // When the translation has fewer than LabelCount words the whole English list replaces it, not
    // only the missing words; surplus words are kept and never read.
    auto l = core::splitList(core::text("M405"), ';');
    if (l.size() < LabelCount)
        l = {"Participants by event",
             "Participants by club",
             "Participants by swimmer",
             "Entry confirmation",
             "Name",
             "Year",
             "Club",
             "Entry time",
             "Event",
             "Relay teams",
             "Swimmers",
             "Individual entries",
             "Relay entries",
             "Licence stamps",
             "Entry fees",
             "Penalty fees",
             "Total"};
    return l;
}

ParticipantList::ParticipantList(store::MeetStore& store, ParticipantOrder order, std::string clubs)
    : EventListFrame(store, EventListOptions{}), m_order(order), m_clubs(clubs) {}

Outcome<std::vector<ParticipantEntry>> ParticipantList::read(const std::string& selection) {
    if (auto st = readEvents(selection); !st)
        return st.error();
    // Club code to long name, falling back to the short name when Name60 is empty. Without a base
    // register the map stays empty and every clubName is blank.
    std::map<std::string, std::string> clubNames;
    if (const store::Database* base = m_store.base().dbStamm())
        for (const auto& r : rows(*base, "SELECT KlubAbk, COALESCE(NULLIF(Name60, ''), Name30, '') FROM klub"))
            clubNames[r[0].toText()] = r[1].toText();
    const auto& style = store::ruleContext().nameStyle;
    std::vector<ParticipantEntry> out;
    std::map<int, size_t> eventOrder;
    for (const auto& e : m_events) {
        // Records each event's position in the selection, because in C++17 the size is read before
        // the key is inserted: the first event gets 0, the second 1.
        eventOrder[e.number] = eventOrder.size();
        const std::string eventText =
            std::to_string(printedEventNumber(e.number, m_divisor)) + "  " + e.discipline + "  " + e.genderText;
        // Withdrawn entries (status 3) are no longer taking part; they pay only when the club
        // figures are told so.
        const auto entries = rows(db(),
                                  "SELECT m.\"SW-ID\", COALESCE(s.Name, ''), COALESCE(s.Vorname, ''), "
                                  "COALESCE(NULLIF(s.Jahrgang, 0), CAST(substr(s.Birthdate, 1, 4) AS INTEGER), 0), "
                                  "COALESCE(s.KlubAbk, ''), COALESCE(s.Nation, ''), COALESCE(m.RiZeit, 0), "
                                  "COALESCE(s.IstStaffel, 0) FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = "
                                  "m.\"SW-ID\" WHERE m.Nummer = ?1 AND m.RecType = " +
                                      std::to_string(core::stage::Prelim) +
                                      " AND COALESCE(m.Lauf, -1) > -2 AND COALESCE(m.SortCode, 0) <> 3",
                                  {p(e.number)});
        // Rows with Lauf -2 or lower are skipped, a missing Lauf counts as -1 and stays; the year
        // falls back to the first four characters of the birthdate.
        for (const auto& r : entries) {
            ParticipantEntry x;
            x.club = r[4].toText();
            // The club mask is applied here rather than in the query, so every event's rows are
            // fetched and filtered one by one.
            if (!m_clubs.matches(x.club))
                continue;
            x.event = e.number;
            x.eventText = eventText;
            x.swimmer = r[0].toInt();
            x.relay = intOf(r[7]) != 0;
            // A relay team's name is printed as stored; a swimmer's is built from surname and
            // first name in the rule context's name style.
            x.name = x.relay ? r[1].toText() : core::swimmerName(r[1].toText(), r[2].toText(), style);
            const int year = intOf(r[3]);
            // Relays and unknown years (0 or below) print no year.
            x.year = x.relay || year <= 0 ? std::string() : std::to_string(year);
            x.clubName = clubNames[x.club];
            x.nation = r[5].toText();
            const core::SwimTime ri = intOf(r[6]);
            // Only times above 0 and below kMaxTime are shown; anything else leaves the entry-time
            // column blank.
            x.entryTime = ri > 0 && ri < core::kMaxTime ? core::trim(core::formatTime(ri)) : std::string();
            out.push_back(std::move(x));
        }
    }
    // Entries arrive in selection order; the sorts keep it among a swimmer's events.
    auto byName = [](const ParticipantEntry& a, const ParticipantEntry& b) {
        if (a.name != b.name)
            return nameLess(a.name, b.name);
        return a.swimmer < b.swimmer;
    };
    switch (m_order) {
    case ParticipantOrder::ByEvent:
        // Events follow the selection order via eventOrder, not their numbers; within an event
        // swimmers go by name.
        std::stable_sort(out.begin(), out.end(), [&](const ParticipantEntry& a, const ParticipantEntry& b) {
            if (a.event != b.event)
                return eventOrder[a.event] < eventOrder[b.event];
            return byName(a, b);
        });
        break;
    case ParticipantOrder::ByClub:
        // Clubs by code, individual swimmers before relay teams; printClub depends on this to
        // print the relay heading only once, before the first team.
        std::stable_sort(out.begin(), out.end(), [&](const ParticipantEntry& a, const ParticipantEntry& b) {
            if (a.club != b.club)
                return a.club < b.club;
            if (a.relay != b.relay)
                return !a.relay;
            // Rows of the same swimmer compare equal, so the stable sort keeps their events in
            // selection order.
            if (a.name != b.name || a.swimmer != b.swimmer)
                return byName(a, b);
            return false;
        });
        break;
    case ParticipantOrder::BySwimmer:
        std::stable_sort(out.begin(), out.end(), [&](const ParticipantEntry& a, const ParticipantEntry& b) {
            if (a.name != b.name || a.swimmer != b.swimmer)
                return byName(a, b);
            return false;
        });
        break;
    }
    return out;
}

// Without header lines the meet's name alone heads the page; the document title reads "meet - list
// title".
void ParticipantList::setTitles(TVelReport& r, const std::string& title) {
    const std::string name = m_store.mainData().name();
    r.document().headerLeft = m_store.mainData().headerLines();
    if (r.document().headerLeft.empty() && !name.empty())
        r.document().headerLeft = {name};
    r.document().titleLeft = {title};
    r.setDocumentTitle(name + " - " + title);
}

void ParticipantList::setup(TVelReport& report, const std::string& selection) {
    report.iniVarSection = "TdlgTnList";
    const auto l = participantLabels();
    const std::string title = label(l, m_order == ParticipantOrder::ByEvent  ? ByEventTitle
                                       : m_order == ParticipantOrder::ByClub ? ByClubTitle
                                                                             : BySwimmerTitle);
    // The entries are read when the report starts, not at setup; the callback holds this, so the
    // list must outlive the report.
    report.onInitReport = [this, selection, title](TVelReport& r) {
        auto entries = read(selection);
        if (!entries) {
            r.fail(entries.error());
            return;
        }
        m_entries = std::move(*entries);
        setTitles(r, title);
    };
    // By event, printing is left to the event frame, which calls printEvent for the events; the
    // other orders print their own list below.
    if (m_order == ParticipantOrder::ByEvent) {
        attach(report, "M405");
        return;
    }
    report.firstPage = m_options.firstPage;
    report.onOneExemplar = [this](TVelReport& r) {
        r.beginList(10);
        if (m_order == ParticipantOrder::ByClub) {
            // Collects the consecutive rows of one club code, which the by-club sort has placed
            // together.
            for (size_t i = 0; i < m_entries.size() && !r.failed() && !r.cancelled();) {
                std::vector<const ParticipantEntry*> club;
                const std::string code = m_entries[i].club;
                for (; i < m_entries.size() && m_entries[i].club == code; ++i)
                    club.push_back(&m_entries[i]);
                printClub(r, club);
                r.lineFeed(10);
            }
            return;
        }
        const auto l = participantLabels();
        r.setColumns(kSwimmerColumns);
        r.printRow({label(l, NameLabel), label(l, YearLabel), label(l, ClubLabel)}, tfItalic);
        r.rule(1);
        std::vector<const ParticipantEntry*> all;
        for (const auto& x : m_entries)
            all.push_back(&x);
        // printSwimmerEvents moves i past at least the row at i, so the loop always advances.
        for (size_t i = 0; i < all.size() && !r.failed() && !r.cancelled();)
            printSwimmerEvents(r, all, i, true);
    };
}

void ParticipantList::printEvent(TVelReport& r, const EventInfo& e) {
    const auto l = participantLabels();
    r.setColumns(kEventColumns);
    r.printRow({"", "", label(l, NameLabel), label(l, YearLabel), label(l, ClubLabel), label(l, EntryTimeLabel)},
               tfItalic);
    // The numbering restarts at 1 for each event.
    int n = 0;
    for (const auto& x : m_entries) {
        if (x.event != e.number)
            continue;
        if (r.failed() || r.cancelled())
            return;
        r.needSpace(10);
        r.printRow({std::to_string(++n) + ".", "", x.name, x.year, clubText(x.club, x.nation), x.entryTime});
    }
}

// The swimmer (or team) at `i` with each of its events; moves `i` past them.
void ParticipantList::printSwimmerEvents(TVelReport& r, const std::vector<const ParticipantEntry*>& entries, size_t& i,
                                         bool withClub) {
    const ParticipantEntry& who = *entries[i];
    size_t end = i;
    while (end < entries.size() && entries[end]->swimmer == who.swimmer)
        ++end;
    // A swimmer's lines stay together on one page.
    r.needSpace(10 * static_cast<int>(end - i + 1) + 3);
    r.setColumns(kSwimmerColumns);
    // In the club list the club is left out, since the club heading above already names it.
    r.printRow({who.name, who.year, withClub ? clubText(who.club, who.nation) : std::string()}, tfBold);
    r.setColumns(kEntryColumns);
    for (; i < end; ++i)
        r.printRow({"", entries[i]->eventText, entries[i]->entryTime, ""});
    r.lineFeed(3);
}

void ParticipantList::printClub(TVelReport& r, const std::vector<const ParticipantEntry*>& entries) {
    if (entries.empty())
        return;
    const auto l = participantLabels();
    // Keeps the club heading from being stranded at the foot of a page.
    r.needSpace(60);
    r.setColumns("L150;L850");
    r.setFontPercent(120);
    r.printRow({entries.front()->club, entries.front()->clubName}, tfBold);
    r.setFontPercent(100);
    r.rule(2);
    r.lineFeed(3);
    bool relays = false;
    for (size_t i = 0; i < entries.size() && !r.failed() && !r.cancelled();) {
        // The relay heading is printed once, at the first team; this works only because relays are
        // sorted after the individual swimmers.
        if (entries[i]->relay && !relays) {
            relays = true;
            r.lineFeed(5);
            r.needSpace(30);
            r.setColumns("L1000");
            r.printRow({label(l, RelaysLabel)}, tfItalic);
            r.rule(1);
        }
        printSwimmerEvents(r, entries, i, false);
    }
}

// The base class is built before m_confirm, so options.clubs is copied out before options is
// moved.
ConfirmationList::ConfirmationList(store::MeetStore& store, ConfirmationOptions options)
    : ParticipantList(store, ParticipantOrder::ByClub, options.clubs), m_confirm(std::move(options)) {
    m_options.firstPage = m_confirm.firstPage;
}

// Replaces ParticipantList::setup entirely; the order is always by club, set in the constructor.
void ConfirmationList::setup(TVelReport& report, const std::string& selection) {
    report.iniVarSection = "TdlgTnConfirm";
    report.firstPage = m_confirm.firstPage;
    report.onInitReport = [this, selection](TVelReport& r) {
        auto entries = read(selection);
        if (!entries) {
            r.fail(entries.error());
            return;
        }
        m_entries = std::move(*entries);
        ClubFeesOptions fo;
        fo.events = selection;
        // The figures are computed for every club and filtered below, while the printed entries
        // never include withdrawn ones; countWithdrawn affects only the fees.
        fo.countWithdrawn = m_confirm.countWithdrawn;
        fo.withEntriesOnly = false;
        // Passes progress texts on and returns false once the report is cancelled, so the
        // computation can stop early.
        auto figures = computeClubFees(m_store, fo, [&r](const std::string& text) {
            if (r.onProgress)
                r.onProgress(text);
            return !(r.isCancelled && r.isCancelled());
        });
        if (!figures) {
            r.fail(figures.error());
            return;
        }
        m_figures.clear();
        // Only clubs with at least one listed entry are kept, in the order computeClubFees returns
        // them; clubs are printed in that order, and a club with entries but no figure row is not
        // printed.
        for (auto& c : *figures)
            if (std::any_of(m_entries.begin(), m_entries.end(),
                            [&](const ParticipantEntry& x) { return x.club == c.club; }))
                m_figures.push_back(std::move(c));
        setTitles(r, label(participantLabels(), ConfirmationTitle));
    };
    report.onOneExemplar = [this](TVelReport& r) {
        r.beginList(10);
        bool first = true;
        for (const auto& c : m_figures) {
            if (r.failed() || r.cancelled())
                break;
            // Each club gets its own pages to send back.
            if (!first)
                r.nextPage();
            first = false;
            std::vector<const ParticipantEntry*> club;
            for (const auto& x : m_entries)
                if (x.club == c.club)
                    club.push_back(&x);
            printClub(r, club);
            printFees(r, c);
        }
    };
}

void ConfirmationList::printFees(TVelReport& r, const meet::ClubFigureRow& c) {
    const auto l = participantLabels();
    // The two gender column titles come from the first two words of text S4; missing words give
    // blank titles.
    const auto genders = core::splitList(core::text("S4"), ';');
    auto gender = [&](size_t k) { return k < genders.size() ? genders[k] : std::string(); };
    const std::string currency = m_store.mainData().currency();
    r.lineFeed(10);
    r.needSpace(90);
    r.rule(1);
    r.setColumns(kFeeColumns);
    r.printRow({"", "", gender(0), gender(1), ""}, tfItalic);
    // v[0] and v[1] are the counts printed under the first and second gender titles.
    auto counts = [&](Label k, const int(&v)[2]) {
        r.printRow({"", label(l, k), std::to_string(v[0]), std::to_string(v[1]), ""});
    };
    counts(SwimmersLabel, c.swimmers);
    counts(IndividualLabel, c.individual);
    counts(RelayEntriesLabel, c.relays);
    // One stamp total, individual and relay stamps added together.
    r.printRow({"", label(l, StampsLabel), "", "", std::to_string(c.individualStamps + c.relayStamps)});
    r.printRow({"", label(l, EntryFeesLabel), "", "", core::moneyText(c.entryFees) + " " + currency});
    r.printRow({"", label(l, PenaltyFeesLabel), "", "", core::moneyText(c.penaltyFees) + " " + currency});
    r.rule(1);
    r.printRow({"", label(l, TotalLabel), "", "", core::moneyText(c.total()) + " " + currency}, tfBold);
}

} // namespace wavelo::reports
