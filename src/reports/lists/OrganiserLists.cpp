/*
 * Builds the organiser's lists: clubs with their entry figures, club address blocks, swimmers, the
 * event structure, blank entry forms, a meet overview, penalty fees, split differences per lane,
 * ribbon texts and the best results by points. Each list class follows one pattern. setup names
 * the report's ini section and installs onInitReport, which reads the data (through readEvents for
 * classes built on EventListFrame) and sets the titles with organiserTitles. Then onOneExemplar,
 * or attach with printEvent, prints what init stored. clubAddressBlocks and ribbonTexts return
 * text blocks instead of printing. Every label comes from orgLabel, so translated texts and the
 * English fallback share one index.
 */
#include "reports/lists/OrganiserLists.h"

#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TVelMask.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/QueryRows.h"
#include "meet/Results.h"
#include "reports/lists/Certificates.h"
#include "reports/lists/ClubFeesList.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

namespace {

// The fallback labels, indexed by the OrgLabel value. The 50 entries must stay in enum order, and
// their count is the minimum a translated list needs before orgLabel uses it.
const std::vector<std::string>& englishLabels() {
    static const std::vector<std::string> l = {"Club list",
                                               "Club address labels",
                                               "Swimmer list",
                                               "Swimmer register",
                                               "Event structure",
                                               "Entry form",
                                               "Meet overview",
                                               "Penalty fees per club",
                                               "Penalty fees by name",
                                               "Split differences per lane",
                                               "Ribbon labels",
                                               "Best results by points",
                                               "Code",
                                               "Club",
                                               "Region",
                                               "Nation",
                                               "Swimmers",
                                               "Individual",
                                               "Relays",
                                               "Licence stamps",
                                               "Entry fees",
                                               "Penalty fees",
                                               "Total",
                                               "Name",
                                               "Year",
                                               "Gender",
                                               "Licence",
                                               "Entries",
                                               "Event",
                                               "Age groups",
                                               "Start",
                                               "Fee",
                                               "Limit",
                                               "Time",
                                               "Place",
                                               "Points",
                                               "Level",
                                               "Lane",
                                               "Diff.",
                                               "Heat",
                                               "Signature",
                                               "Date",
                                               "Entry time",
                                               "Address",
                                               "Phone",
                                               "E-mail",
                                               "Sessions",
                                               "Events",
                                               "Pool",
                                               "Lanes"};
    return l;
}

// Money and count cells; a zero count prints as "-" like in the medal lists.
std::string money(core::Money m) { return core::moneyText(m); }
std::string count(int n) { return n == 0 ? std::string("-") : std::to_string(n); }
// A difference of times as "0.50", "-0.20" or "1:02.34"; 0 is "0.00", not an empty time.
std::string diffText(core::SwimTime d) {
    // The sign is taken off first, so the divisions work on a non-negative value; it comes back as
    // a leading "-". The divisions treat 10000 units as a second and 600000 as a minute. Minutes
    // and the colon appear only when the absolute difference reaches 600000.
    const bool negative = d < 0;
    const long long v = negative ? -static_cast<long long>(d) : d;
    const long long minutes = v / 600000, seconds = (v % 600000) / 10000, tenths = (v % 10000) / 1000,
                    hundredths = (v % 100) / 10;
    char buf[32];
    if (minutes > 0)
        std::snprintf(buf, sizeof buf, "%s%lld:%02lld.%lld%lld", negative ? "-" : "", minutes, seconds, tenths,
                      hundredths);
    else
        std::snprintf(buf, sizeof buf, "%s%lld.%lld%lld", negative ? "-" : "", seconds, tenths, hundredths);
    return buf;
}

// Values of 10 or less count as no time and give an empty cell; the same threshold marks missing
// times and splits elsewhere in this file.
std::string shortTime(core::SwimTime t) { return t > 10 ? core::trim(core::formatTime(meet::withoutJudge(t))) : ""; }

// The base club's texts, read once per list.
struct BaseClub {
    std::string name, region, nation;
    std::int64_t address = 0;
};

// Reads every club of the base data keyed by its code. The map is empty when the base database is
// not open. On a duplicate code, the later row replaces the earlier one.
std::map<std::string, BaseClub> baseClubs(store::MeetStore& store) {
    std::map<std::string, BaseClub> out;
    const store::Database* base = store.base().dbStamm();
    if (!base)
        return out;
    for (const auto& r : rows(*base, "SELECT KlubAbk, IFNULL(Name60, ''), IFNULL(Region, ''), IFNULL(Nation, ''), "
                                     "IFNULL(MainAdr, 0) FROM klub"))
        out[r[0].toText()] = {r[1].toText(), r[2].toText(), r[3].toText(), r[4].toInt()};
    return out;
}

// Address lines: name, streets, postcode and town, phone, e-mail; empty lines left out.
std::vector<std::string> addressLines(const store::Database& db, std::int64_t id) {
    // Ids of zero or below, and ids without a row, give no lines.
    if (id <= 0)
        return {};
    const auto r = rows(db,
                        "SELECT IFNULL(Name, ''), IFNULL(Strasse, ''), IFNULL(Strasse2, ''), IFNULL(PLZ, ''), "
                        "IFNULL(Ort, ''), IFNULL(\"E-Mail\", '') FROM adressen WHERE \"AD-ID\" = ?1",
                        {p(id)});
    if (r.empty())
        return {};
    std::vector<std::string> out;
    // The loop takes four candidates: name, street, second street, and postcode with town.
    // Postcode and town are joined with a space and trimmed, so either one alone still makes a
    // line. Candidates that are blank after trimming are dropped.
    for (const std::string& s :
         {r[0][0].toText(), r[0][1].toText(), r[0][2].toText(), core::trim(r[0][3].toText() + " " + r[0][4].toText())})
        if (!core::trim(s).empty())
            out.push_back(core::trim(s));
    return out;
}

} // namespace

// The label list is the M415 text split at ';'. The split is cached per thread and redone only
// when the text changes, such as after a language switch.
std::string orgLabel(OrgLabel l) {
    const auto i = static_cast<size_t>(l);
    static thread_local std::string cachedSource;
    static thread_local std::vector<std::string> cached;
    const std::string source = core::text("M415");
    if (source != cachedSource) {
        cachedSource = source;
        cached = core::splitList(source, ';');
    }
    // A translated list is used only when it has at least as many entries as the English one. A
    // shorter list, say 49 entries, falls back to English for every label, not only the missing
    // one.
    if (cached.size() >= englishLabels().size())
        return cached[i];
    return englishLabels()[i];
}

// Sets the header to the meet's header lines, or the meet name when there are none. The title
// block is the list title, and the document title is "name - title", or the title alone when the
// meet has no name.
void organiserTitles(TVelReport& r, store::MeetStore& store, const std::string& title) {
    const std::string name = store.mainData().name();
    r.document().headerLeft = store.mainData().headerLines();
    if (r.document().headerLeft.empty() && !name.empty())
        r.document().headerLeft = {name};
    r.document().titleLeft = {title};
    r.setDocumentTitle(name.empty() ? title : name + " - " + title);
}

// Column titles print bold at three quarters of the current font size (integer percent, so 90
// becomes 67). The size is then restored and a rule drawn under them.
void columnTitles(TVelReport& r, const std::vector<std::string>& titles) {
    const int percent = r.fontPercent();
    r.setFontPercent(percent * 75 / 100);
    r.printRow(titles, tfBold);
    r.setFontPercent(percent);
    ruleLine(r);
}

// A thin rule followed by a small line feed, used under column titles and above totals.
void ruleLine(TVelReport& r) {
    r.rule(1);
    r.lineFeed(3);
}

// ---- club list ----

ClubList::ClubList(store::MeetStore& store, ClubListOptions options) : m_store(store), m_options(std::move(options)) {}

// The club list takes its figures from the club fee computation and keeps only the clubs its mask
// selects.
void ClubList::setup(TVelReport& report) {
    report.iniVarSection = "TdlgKlubList";
    report.onInitReport = [this](TVelReport& r) {
        ClubFeesOptions o;
        o.withEntriesOnly = m_options.withEntriesOnly;
        // The same progress and cancel adapter as in the medal lists: the text is forwarded, and
        // false is returned once the report is cancelled.
        auto figures = computeClubFees(m_store, o, [&r](const std::string& text) {
            if (r.onProgress)
                r.onProgress(text);
            return !(r.isCancelled && r.isCancelled());
        });
        if (!figures) {
            r.fail(figures.error());
            return;
        }
        // An empty club text selects every club; otherwise only codes the mask matches are kept.
        const core::TVelMask mask(m_options.clubs);
        m_rows.clear();
        for (auto& c : *figures)
            if (m_options.clubs.empty() || mask.matches(c.club))
                m_rows.push_back(std::move(c));
        organiserTitles(r, m_store, orgLabel(OrgLabel::ClubList));
    };
    report.onOneExemplar = [this](TVelReport& r) {
        // The base clubs are read each time an exemplar prints; they supply the region and nation
        // columns.
        const auto clubs = baseClubs(m_store);
        constexpr const char* kColumns = "L75;L215;L55;L55;R70;R80;R55;R95;R100;R100;R100";
        r.beginList(10);
        r.setColumns(kColumns);
        columnTitles(r, {orgLabel(OrgLabel::Code), orgLabel(OrgLabel::Club), orgLabel(OrgLabel::Region),
                         orgLabel(OrgLabel::Nation), orgLabel(OrgLabel::Swimmers), orgLabel(OrgLabel::Individual),
                         orgLabel(OrgLabel::Relays), orgLabel(OrgLabel::Stamps), orgLabel(OrgLabel::EntryFees),
                         orgLabel(OrgLabel::PenaltyFees), orgLabel(OrgLabel::Total)});
        meet::ClubFigureRow sum;
        for (const auto& c : m_rows) {
            if (r.failed() || r.cancelled())
                break;
            auto it = clubs.find(c.club);
            // A club missing from the base data prints with empty region and nation.
            const BaseClub b = it == clubs.end() ? BaseClub{} : it->second;
            // Each count adds the two gender slots [0] and [1]. The stamp column adds individual
            // and relay stamps.
            r.printRow({c.club, c.name, b.region, b.nation, count(c.swimmers[0] + c.swimmers[1]),
                        count(c.individual[0] + c.individual[1]), count(c.relays[0] + c.relays[1]),
                        count(c.individualStamps + c.relayStamps), money(c.entryFees), money(c.penaltyFees),
                        money(c.total())});
            for (int g = 0; g < 2; ++g) {
                sum.swimmers[g] += c.swimmers[g];
                sum.individual[g] += c.individual[g];
                sum.relays[g] += c.relays[g];
            }
            // The total row's stamp figure collects both stamp kinds in individualStamps, so it
            // matches the sum of the per-club stamp column.
            sum.individualStamps += c.individualStamps + c.relayStamps;
            sum.entryFees += c.entryFees;
            sum.penaltyFees += c.penaltyFees;
        }
        ruleLine(r);
        // The total row names the number of clubs listed, for example "Total (12)".
        r.printRow({"", orgLabel(OrgLabel::Total) + " (" + std::to_string(m_rows.size()) + ")", "", "",
                    count(sum.swimmers[0] + sum.swimmers[1]), count(sum.individual[0] + sum.individual[1]),
                    count(sum.relays[0] + sum.relays[1]), count(sum.individualStamps), money(sum.entryFees),
                    money(sum.penaltyFees), money(sum.total())},
                   tfBold);
    };
}

// Returns one newline-joined text block per club of the open meet, sorted by club code through the
// set. It returns an error when no meet is open.
Outcome<std::vector<std::string>> clubAddressBlocks(store::MeetStore& store, const ClubListOptions& options) {
    if (store.openMeetNumber() <= 0 || !store.meet().dbMeeting())
        return makeError("no meet is open");
    const store::Database& db = *store.meet().dbMeeting();
    const auto clubs = baseClubs(store);
    const core::TVelMask mask(options.clubs);
    // The meet's clubs: those of its swimmers, with their contact address when the meet has one.
    std::map<std::string, std::int64_t> contact;
    // Contact addresses come from the meet's statistik table. With withEntriesOnly, only clubs
    // flagged as having entries enter the map, and the map then also serves as the filter for
    // which clubs appear.
    for (const auto& r : rows(db, "SELECT KlubAbk, IFNULL(KontaktAdr, 0), IFNULL(HasMeldungen, 0) FROM statistik"))
        if (!options.withEntriesOnly || r[2].toInt() != 0)
            contact[r[0].toText()] = r[1].toInt();
    std::set<std::string> codes;
    // Club codes come from the meet's swimmers; blank codes are skipped.
    for (const auto& r : rows(db, "SELECT DISTINCT KlubAbk FROM schwimmer WHERE TRIM(IFNULL(KlubAbk, '')) <> ''"))
        if (!options.withEntriesOnly || contact.count(r[0].toText()))
            codes.insert(r[0].toText());
    std::vector<std::string> out;
    for (const auto& code : codes) {
        if (!options.clubs.empty() && !mask.matches(code))
            continue;
        auto it = clubs.find(code);
        // The first line is the base data's club name, or the code when the club is unknown there
        // or has no name.
        std::vector<std::string> lines{it == clubs.end() || it->second.name.empty() ? code : it->second.name};
        std::vector<std::string> addr;
        // The meet's contact address comes first. The base club's main address is used only when
        // the meet gives no lines, including when it has no contact for the club.
        if (auto c = contact.find(code); c != contact.end())
            addr = addressLines(db, c->second);
        if (addr.empty() && it != clubs.end() && store.base().dbStamm())
            addr = addressLines(*store.base().dbStamm(), it->second.address);
        // A contact named like the club adds nothing.
        if (!addr.empty() && addr.front() == lines.front())
            addr.erase(addr.begin());
        lines.insert(lines.end(), addr.begin(), addr.end());
        std::string block;
        // Lines are joined with "\n", with no trailing newline.
        for (const auto& l : lines)
            block += (block.empty() ? "" : "\n") + l;
        out.push_back(block);
    }
    return out;
}

// ---- swimmers ----

SwimmerList::SwimmerList(store::MeetStore& store, SwimmerListOptions options)
    : m_store(store), m_options(std::move(options)) {}

// Reads either the base register or the open meet's swimmers. The entries column exists only for
// the meet: it counts a swimmer's entry rows with RecType 99 whose Lauf, taken as -1 when missing,
// is above -2. In the base register it is always 0. The year is Jahrgang, else the first four
// characters of Birthdate as a number, else 0.
Outcome<std::vector<SwimmerLine>> SwimmerList::read() {
    const store::Database* db = m_options.baseRegister ? m_store.base().dbStamm() : m_store.meet().dbMeeting();
    if (!db)
        return makeError(m_options.baseRegister ? "the base data is not open" : "no meet is open");
    const bool meet = !m_options.baseRegister;
    const std::string entries = meet ? "(SELECT COUNT(*) FROM meldung m WHERE m.\"SW-ID\" = s.\"SW-ID\" AND "
                                       "m.RecType = 99 AND IFNULL(m.Lauf, -1) > -2)"
                                     : "0";
    // The mask is applied after the query, so the ORDER BY decides the printed order. Club order
    // is needed for the club headings.
    const std::string order = m_options.byClub ? "s.KlubAbk, s.Name, s.Vorname" : "s.Name, s.Vorname, s.KlubAbk";
    const auto data = rows(*db, "SELECT s.Name, IFNULL(s.Vorname, ''), COALESCE(NULLIF(s.Jahrgang, 0), "
                                "CAST(substr(s.Birthdate, 1, 4) AS INTEGER), 0), IFNULL(s.Geschlecht, 0), "
                                "IFNULL(s.KlubAbk, ''), IFNULL(s.Nation, ''), IFNULL(s.LizNum, ''), "
                                "IFNULL(s.IstStaffel, 0), " +
                                    entries + " FROM schwimmer s ORDER BY " + order);
    const core::TVelMask mask(m_options.clubs);
    const auto& style = store::ruleContext().nameStyle;
    std::vector<SwimmerLine> out;
    for (const auto& d : data) {
        const std::string club = d[4].toText();
        if (!m_options.clubs.empty() && !mask.matches(club))
            continue;
        SwimmerLine l;
        l.relay = d[7].toInt() != 0;
        // Relay entries keep their Name as it stands; swimmers get the name style of the rule
        // context.
        l.name = l.relay ? d[0].toText() : core::swimmerName(d[0].toText(), d[1].toText(), style);
        const int year = intOf(d[2]);
        // Relays and swimmers without a known year get an empty year.
        l.year = l.relay || year <= 0 ? std::string() : std::to_string(year);
        // Gender codes outside 0..2 are clamped into that range before the name is looked up.
        l.gender = core::genderName(std::clamp(intOf(d[3]), 0, 2));
        l.club = club;
        l.nation = d[5].toText();
        l.licence = d[6].toText();
        l.entries = intOf(d[8]);
        out.push_back(std::move(l));
    }
    return out;
}

void SwimmerList::setup(TVelReport& report) {
    // The base register and the meet list keep their settings in separate ini sections.
    report.iniVarSection = m_options.baseRegister ? "TdlgSwimerListOriginal" : "TdlgSwimerList";
    report.onInitReport = [this](TVelReport& r) {
        auto lines = read();
        if (!lines) {
            r.fail(lines.error());
            return;
        }
        m_lines = std::move(*lines);
        organiserTitles(r, m_store,
                        orgLabel(m_options.baseRegister ? OrgLabel::SwimmerRegister : OrgLabel::SwimmerList));
    };
    report.onOneExemplar = [this](TVelReport& r) {
        const bool meet = !m_options.baseRegister;
        constexpr const char* kColumns = "L380;L70;L120;L90;L70;L170;R100";
        r.beginList(10);
        r.setColumns(kColumns);
        columnTitles(r, {orgLabel(OrgLabel::Name), orgLabel(OrgLabel::Year), orgLabel(OrgLabel::Gender),
                         orgLabel(OrgLabel::Club), orgLabel(OrgLabel::Nation), orgLabel(OrgLabel::Licence),
                         meet ? orgLabel(OrgLabel::Entries) : std::string()});
        // Grouping depends on the lines being sorted by club. A heading prints whenever the club
        // differs from the previous line's club, and for the first line.
        std::string club;
        bool first = true;
        for (const auto& l : m_lines) {
            if (r.failed() || r.cancelled())
                break;
            if (m_options.byClub && (first || l.club != club)) {
                // Every heading except the first gets a gap above it. Room is asked for so the
                // heading is not left alone at a page foot. An empty club code prints as "-".
                if (!first)
                    r.lineFeed(5);
                r.needSpace(30);
                r.printRow({l.club.empty() ? std::string("-") : l.club}, tfBold | tfUnderline);
                club = l.club;
            }
            first = false;
            // Relay lines are italic, and the entries cell stays empty in the base register.
            r.printRow({l.name, l.year, l.gender, l.club, l.nation, l.licence, meet ? count(l.entries) : ""},
                       l.relay ? tfItalic : 0);
        }
        ruleLine(r);
        // The total counts every line printed, relays included.
        r.printRow({orgLabel(OrgLabel::Total) + ": " + std::to_string(m_lines.size())}, tfBold);
    };
}

// ---- event structure ----

EventStructureList::EventStructureList(store::MeetStore& store)
    : EventListFrame(store, [] {
          // The event structure prints period titles but no info lines.
          EventListOptions o;
          o.periodTitles = true;
          o.infoLines = false;
          return o;
      }()) {}

// Init reads the selected events and sets the titles. attach then installs the continued-line head
// and runs printEvent for each event.
void EventStructureList::setup(TVelReport& report, const std::string& selection) {
    report.iniVarSection = "TdlgEventList";
    // The selection is copied into the lambda because the callback runs after setup returns.
    report.onInitReport = [this, selection](TVelReport& r) {
        if (auto st = readEvents(selection); !st) {
            r.fail(st.error());
            return;
        }
        organiserTitles(r, m_store, orgLabel(OrgLabel::EventStructure));
    };
    attach(report, "M415");
}

void EventStructureList::printEvent(TVelReport& r, const EventInfo& e) {
    // Fees are read per event from rennen. An event without a row prints no fee line but still
    // lists its age groups.
    const auto fees = rows(db(),
                           "SELECT IFNULL(Startgeld, 0), IFNULL(Reuegeld, 0), IFNULL(Reuegeld2, 0), "
                           "IFNULL(Reuegeld3, 0) FROM rennen WHERE Nummer = ?1",
                           {p(e.number)});
    r.setColumns("L40;L200;L760");
    if (!fees.empty()) {
        std::string text = orgLabel(OrgLabel::Fee) + ": " + money(core::Money{fees[0][0].toInt()});
        std::string penalty;
        // Only non-zero penalty fees are listed, joined by " / ". For example, fees of 0, 500 and
        // 0 show only the middle one; with all three at zero, the penalty part is left out.
        for (int i = 1; i <= 3; ++i)
            if (fees[0][static_cast<size_t>(i)].toInt() != 0)
                penalty += (penalty.empty() ? "" : " / ") + money(core::Money{fees[0][static_cast<size_t>(i)].toInt()});
        if (!penalty.empty())
            text += "   " + orgLabel(OrgLabel::PenaltyFees) + ": " + penalty;
        r.printRow({"", orgLabel(OrgLabel::Start) + ": " + eventDateTime(e), text});
    }
    if (e.ageGroups.empty())
        return;
    // One italic line per age group: code, short title (the age text when it has none), age text,
    // and the first limit when it is above zero.
    r.setColumns("L40;R60;L20;L300;L200;L380");
    for (const auto& a : e.ageGroups) {
        if (r.failed())
            break;
        r.printRow({"", std::to_string(a.code), "", a.shortTitle.empty() ? a.ageText : a.shortTitle, a.ageText,
                    a.limit1 > 0 ? orgLabel(OrgLabel::Limit) + " " + core::trim(core::formatTime(a.limit1)) : ""},
                   tfItalic);
    }
}

// ---- entry form ----

EntryForm::EntryForm(store::MeetStore& store, int forms)
    : EventListFrame(store, EventListOptions{}), m_forms(std::clamp(forms, 1, 999)) {}

void EntryForm::setup(TVelReport& report, const std::string& selection) {
    report.iniVarSection = "TdlgEntryForm";
    report.onInitReport = [this, selection](TVelReport& r) {
        if (auto st = readEvents(selection); !st) {
            r.fail(st.error());
            return;
        }
        organiserTitles(r, m_store, orgLabel(OrgLabel::EntryForm));
    };
    report.onOneExemplar = [this](TVelReport& r) {
        // Thirty underscores; two of them fill the wide answer column of each personal line.
        const std::string blank = "______________________________";
        // Each form is printed as a new list; the loop stops early on failure or cancel. m_forms
        // was clamped to 1..999 when the form was built.
        for (int form = 0; form < m_forms && !r.failed() && !r.cancelled(); ++form) {
            r.beginList(10);
            r.setColumns("L250;L750");
            for (OrgLabel l : {OrgLabel::Name, OrgLabel::Year, OrgLabel::Club, OrgLabel::Licence, OrgLabel::Address,
                               OrgLabel::Phone, OrgLabel::Email}) {
                r.printRow({orgLabel(l) + ":", blank + blank});
                r.lineFeed(5);
            }
            r.lineFeed(10);
            r.setColumns("L60;R80;L20;L560;L280");
            r.printRow({"", orgLabel(OrgLabel::Event), "", "", orgLabel(OrgLabel::EntryTime)});
            // One line per selected event: a check box, the printed event number, the event text
            // and a blank entry time.
            for (const auto& e : m_events) {
                if (r.failed())
                    break;
                r.printRow({"[  ]", std::to_string(printedEventNumber(e.number, m_divisor)), "",
                            e.discipline + "  " + e.genderText + "  " + e.ageText, "____:____.____"});
                r.lineFeed(3);
            }
            r.lineFeed(20);
            r.setColumns("L500;L500");
            r.printRow({orgLabel(OrgLabel::Date) + ": ______________", orgLabel(OrgLabel::Signature) + ": " + blank});
        }
    };
}

// ---- meet overview ----

MeetOverview::MeetOverview(store::MeetStore& store) : EventListFrame(store, EventListOptions{}) {}

// The overview covers every event (empty selection) and the fee figures of all clubs, with or
// without entries. It uses no progress callback, so it cannot be cancelled during init.
void MeetOverview::setup(TVelReport& report) {
    report.iniVarSection = "TdlgPrintMeeting";
    report.onInitReport = [this](TVelReport& r) {
        if (auto st = readEvents(""); !st) {
            r.fail(st.error());
            return;
        }
        ClubFeesOptions all;
        all.withEntriesOnly = false;
        auto figures = computeClubFees(m_store, all);
        if (!figures) {
            r.fail(figures.error());
            return;
        }
        m_figures = std::move(*figures);
        organiserTitles(r, m_store, orgLabel(OrgLabel::MeetOverview));
    };
    report.onOneExemplar = [this](TVelReport& r) {
        const store::MainData& m = m_store.mainData();
        r.beginList(10);
        r.setColumns("L300;L700");
        // The pool text is the length in the meet's units with the unit character, followed by the
        // pool name when there is one.
        const std::string pool = std::to_string(m.poolLengthUnits()) + std::string(1, m.distanceUnit()) +
                                 (m.poolName().empty() ? "" : "  " + m.poolName());
        const std::vector<std::pair<std::string, std::string>> main = {
            {orgLabel(OrgLabel::Name), m.name()},
            {orgLabel(OrgLabel::Address), core::trim(m.place() + "  " + m.nation())},
            {orgLabel(OrgLabel::Pool), pool},
            {orgLabel(OrgLabel::Lanes), std::to_string(m.laneCount()) + " (" + std::to_string(m.firstLane()) + "-" +
                                            std::to_string(m.lastLane()) + ")"},
            {orgLabel(OrgLabel::Fee), orgLabel(OrgLabel::Club) + " " + money(m.fee(store::FeeKind::Club)) + "   " +
                                          orgLabel(OrgLabel::Swimmers) + " " + money(m.fee(store::FeeKind::Swimmer)) +
                                          "   " + orgLabel(OrgLabel::Relays) + " " +
                                          money(m.fee(store::FeeKind::Relay))}};
        for (const auto& [k, v] : main)
            r.printRow({k + ":", v});
        // Periods and their events.
        r.lineFeed(10);
        r.printRow({orgLabel(OrgLabel::Periods)}, tfBold | tfUnderline);
        r.setColumns("L60;L200;L100;L640");
        // For each period, the events whose period number matches are counted and their printed
        // numbers listed. A period title comes before the numbers. Events of a period number not
        // in m_periods appear in no period row but are still counted in the Events total.
        for (const auto& period : m_periods) {
            int n = 0;
            std::string numbers;
            for (const auto& e : m_events)
                if (e.period == period.number) {
                    ++n;
                    numbers += (numbers.empty() ? "" : ", ") + std::to_string(printedEventNumber(e.number, m_divisor));
                }
            r.printRow({std::to_string(period.number), dateText(period.date) + " " + timeText(period.time),
                        std::to_string(n), period.title.empty() ? numbers : period.title + ": " + numbers});
        }
        r.printRow({"", orgLabel(OrgLabel::Events), std::to_string(m_events.size())}, tfBold);
        // Clubs and their figures.
        r.lineFeed(10);
        r.needSpace(40);
        r.setColumns("L70;L330;R90;R100;R80;R110;R110;R110");
        columnTitles(r, {orgLabel(OrgLabel::Code), orgLabel(OrgLabel::Club), orgLabel(OrgLabel::Swimmers),
                         orgLabel(OrgLabel::Individual), orgLabel(OrgLabel::Relays), orgLabel(OrgLabel::EntryFees),
                         orgLabel(OrgLabel::PenaltyFees), orgLabel(OrgLabel::Total)});
        // The totals are added up locally; the last column is entry fees plus penalty fees.
        int swimmers = 0, individual = 0, relays = 0;
        core::Money fees, penalty;
        for (const auto& c : m_figures) {
            if (r.failed() || r.cancelled())
                break;
            r.printRow({c.club, c.name, count(c.swimmers[0] + c.swimmers[1]), count(c.individual[0] + c.individual[1]),
                        count(c.relays[0] + c.relays[1]), money(c.entryFees), money(c.penaltyFees), money(c.total())});
            swimmers += c.swimmers[0] + c.swimmers[1];
            individual += c.individual[0] + c.individual[1];
            relays += c.relays[0] + c.relays[1];
            fees += c.entryFees;
            penalty += c.penaltyFees;
        }
        ruleLine(r);
        r.printRow({"", orgLabel(OrgLabel::Total) + " (" + std::to_string(m_figures.size()) + ")", count(swimmers),
                    count(individual), count(relays), money(fees), money(penalty), money(fees + penalty)},
                   tfBold);
    };
}

// ---- penalty fees ----

PenaltyFeeList::PenaltyFeeList(store::MeetStore& store, std::string events, bool names)
    : EventListFrame(store, EventListOptions{}), m_selection(std::move(events)), m_names(names) {}

// Each penalty line is one selected entry row whose fee level is above zero. The map points into
// m_events, so it is valid only as long as readEvents is not called again. The noFinalReuegeld
// switch is false when the meet has no ini file. Rows with Lauf at -1 or above pass, a missing
// Lauf counting as -1. The ordering by club, name, event and RecType (highest first) is what the
// printed groups rely on.
Outcome<std::vector<PenaltyLine>> PenaltyFeeList::read() {
    if (auto st = readEvents(m_selection); !st)
        return st.error();
    std::map<int, const EventInfo*> selected;
    for (const auto& e : m_events)
        selected[e.number] = &e;
    const bool noFinalFee = m_store.meetingIni() && m_store.meetingIni()->readBool("SSCHV", "noFinalReuegeld", false);
    const auto& style = store::ruleContext().nameStyle;
    const auto data =
        rows(db(), "SELECT IFNULL(s.KlubAbk, ''), s.Name, IFNULL(s.Vorname, ''), IFNULL(s.IstStaffel, 0), "
                   "m.Nummer, m.RecType, IFNULL(m.Zeit, 0), IFNULL(m.Reuegeld, 0), "
                   "IFNULL(m.MReuegeld, 0), IFNULL(r.Reuegeld, 0), IFNULL(r.Reuegeld2, 0), "
                   "IFNULL(r.Reuegeld3, 0) FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" "
                   "JOIN rennen r ON r.Nummer = m.Nummer WHERE IFNULL(m.Lauf, -1) >= -1 "
                   "ORDER BY s.KlubAbk, s.Name, s.Vorname, m.Nummer, m.RecType DESC");
    std::vector<PenaltyLine> out;
    for (const auto& d : data) {
        const int event = intOf(d[4]);
        auto e = selected.find(event);
        if (e == selected.end())
            continue;
        // Rows of events outside the selection are skipped first, then rows whose fee level is
        // zero or below.
        const int level = meet::feeLevel(noFinalFee, intOf(d[5]), intOf(d[7]), intOf(d[8]), {intOf(d[7])});
        if (level <= 0)
            continue;
        PenaltyLine l;
        l.club = d[0].toText();
        l.name = d[3].toInt() != 0 ? d[1].toText() : core::swimmerName(d[1].toText(), d[2].toText(), style);
        l.event = event;
        l.eventText = std::to_string(printedEventNumber(event, m_divisor)) + "  " + e->second->discipline + "  " +
                      e->second->genderText;
        l.time = shortTime(d[6].toInt());
        // The marker is one star per level, at most nine; level 2 gives "**".
        l.marker = std::string(static_cast<size_t>(std::min(level, 9)), '*');
        // The fee follows from the level and the event's three penalty fees.
        l.fee =
            meet::penaltyFee(level, core::Money{d[9].toInt()}, core::Money{d[10].toInt()}, core::Money{d[11].toInt()});
        out.push_back(std::move(l));
    }
    return out;
}

void PenaltyFeeList::setup(TVelReport& report) {
    report.iniVarSection = m_names ? "TdlgReuegeldNames" : "TdlgReuegeldList";
    report.onInitReport = [this](TVelReport& r) {
        auto lines = read();
        if (!lines) {
            r.fail(lines.error());
            return;
        }
        m_lines = std::move(*lines);
        organiserTitles(r, m_store, orgLabel(m_names ? OrgLabel::PenaltyNames : OrgLabel::PenaltyClubs));
    };
    report.onOneExemplar = [this](TVelReport& r) {
        r.beginList(10);
        const auto clubs = baseClubs(m_store);
        auto clubName = [&](const std::string& code) {
            auto it = clubs.find(code);
            return it == clubs.end() || it->second.name.empty() ? code : it->second.name;
        };
        core::Money total;
        if (!m_names) {
            r.setColumns("L100;L550;R150;R200");
            columnTitles(r, {orgLabel(OrgLabel::Code), orgLabel(OrgLabel::Club), orgLabel(OrgLabel::Entries),
                             orgLabel(OrgLabel::PenaltyFees)});
            // Per club, consecutive lines with the same code are added up, which relies on the
            // club ordering. Lines A, A, B print as A with 2 entries and B with 1.
            for (size_t i = 0; i < m_lines.size() && !r.failed();) {
                size_t j = i;
                core::Money sum;
                while (j < m_lines.size() && m_lines[j].club == m_lines[i].club)
                    sum += m_lines[j++].fee;
                r.printRow({m_lines[i].club, clubName(m_lines[i].club), std::to_string(j - i), money(sum)});
                total += sum;
                i = j;
            }
        } else {
            r.setColumns("L320;L360;R110;L20;L50;R140");
            columnTitles(r, {orgLabel(OrgLabel::Name), orgLabel(OrgLabel::Event), orgLabel(OrgLabel::Time), "",
                             orgLabel(OrgLabel::Level), orgLabel(OrgLabel::Fee)});
            // Per club: a bold heading with code and name, one line per entry, a bold subtotal
            // under the fee column, then a gap.
            for (size_t i = 0; i < m_lines.size() && !r.failed() && !r.cancelled();) {
                const std::string club = m_lines[i].club;
                r.needSpace(30);
                r.printRow({club + "  " + clubName(club)}, tfBold);
                core::Money sum;
                for (; i < m_lines.size() && m_lines[i].club == club; ++i) {
                    const auto& l = m_lines[i];
                    r.printRow({l.name, l.eventText, l.time, "", l.marker, money(l.fee)});
                    sum += l.fee;
                }
                r.printRow({"", "", "", "", "", money(sum)}, tfBold);
                total += sum;
                r.lineFeed(5);
            }
        }
        // The grand total adds every club's sum in both modes.
        ruleLine(r);
        r.setColumns("L800;R200");
        r.printRow({orgLabel(OrgLabel::Total), money(total)}, tfBold);
    };
}

// ---- split differences per lane ----

SplitDiffList::SplitDiffList(store::MeetStore& store)
    : EventListFrame(store, [] {
          // The split list needs no info lines under its event titles.
          EventListOptions o;
          o.infoLines = false;
          return o;
      }()) {}

void SplitDiffList::setup(TVelReport& report, const std::string& selection) {
    report.iniVarSection = "TdlgSplitDiff";
    report.onInitReport = [this, selection](TVelReport& r) {
        if (auto st = readEvents(selection); !st) {
            r.fail(st.error());
            return;
        }
        organiserTitles(r, m_store, orgLabel(OrgLabel::SplitDiff));
    };
    attach(report, "M415");
}

// Lists the laps of every seeded start of the event, meaning entries with heat and lane above
// zero, with 30 split columns Split01 to Split30 taken from resultate. The LEFT JOIN gives zeros
// for a start without a result row. For rounds other than RecType 99, the result must also match
// the age group code. Rows come highest RecType first, then by heat and lane.
void SplitDiffList::printEvent(TVelReport& r, const EventInfo& e) {
    std::string cols;
    for (int i = 1; i <= 30; ++i)
        cols += std::string(", IFNULL(x.Split") + (i < 10 ? "0" : "") + std::to_string(i) + ", 0)";
    const auto& style = store::ruleContext().nameStyle;
    const auto data = rows(db(),
                           "SELECT m.RecType, m.Lauf, m.Bahn, s.Name, IFNULL(s.Vorname, ''), IFNULL(s.IstStaffel, 0), "
                           "IFNULL(m.Zeit, 0), IFNULL(m.SortCode, 0)" +
                               cols +
                               " FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" "
                               "LEFT JOIN resultate x ON x.\"SW-ID\" = m.\"SW-ID\" AND x.Nummer = m.Nummer AND "
                               "x.RecType = m.RecType AND (m.RecType = 99 OR x.KatCode = m.KatCode) "
                               "WHERE m.Nummer = ?1 AND IFNULL(m.Lauf, 0) > 0 AND IFNULL(m.Bahn, 0) > 0 "
                               "ORDER BY m.RecType DESC, m.Lauf, m.Bahn",
                           {p(e.number)});
    // Laps per line: the lane, the name, then eight lap columns and the finish difference.
    constexpr int kPerLine = 8;
    // Twelve columns: lane, a gap, the name, eight lap columns and the finish difference.
    const std::string layout = "R50;L10;L280;R75;R75;R75;R75;R75;R75;R75;R75;R80";
    int heat = -1, round = -1;
    for (const auto& d : data) {
        if (r.failed() || r.cancelled())
            break;
        // A new heading with the stage text and the column titles prints whenever the heat or the
        // round changes.
        if (intOf(d[1]) != heat || intOf(d[0]) != round) {
            heat = intOf(d[1]), round = intOf(d[0]);
            r.needSpace(30);
            r.setColumns("L1000");
            r.printRow({core::stageLongText(round, heat)}, tfBold);
            r.setColumns(layout);
            std::vector<std::string> head{orgLabel(OrgLabel::Lane), "", orgLabel(OrgLabel::Name)};
            // The lap titles are fixed at 50 to 400, matching the first line's eight laps;
            // continuation lines reuse the same columns.
            for (int i = 1; i <= kPerLine; ++i)
                head.push_back(std::to_string(i * 50));
            head.push_back(orgLabel(OrgLabel::Diff));
            r.printRow(head, tfItalic);
        }
        const std::string name =
            d[5].toInt() != 0 ? d[3].toText() : core::swimmerName(d[3].toText(), d[4].toText(), style);
        std::vector<core::SwimTime> splits;
        // The 30 split values follow the eight fixed columns, at indices 8 to 37.
        for (size_t i = 8; i < 38; ++i)
            splits.push_back(static_cast<core::SwimTime>(d[i].toInt()));
        // Trailing splits of 10 or less are dropped, so the list ends at the last real split.
        while (!splits.empty() && splits.back() <= 10)
            splits.pop_back();
        const core::SwimTime finish = meet::withoutJudge(static_cast<core::SwimTime>(d[6].toInt()));
        std::vector<std::string> laps;
        core::SwimTime previous = 0;
        // A lap is the difference to the previous split, or the split itself when there is no
        // previous value (first lap, or a zero before it). A value of 10 or less, or one after a
        // value between 1 and 10, prints "-".
        for (core::SwimTime s : splits) {
            laps.push_back(s > 10 && (previous > 10 || previous == 0)
                               ? core::trim(core::formatTime(previous > 0 ? core::timeDiff(s, previous) : s))
                               : std::string("-"));
            previous = s;
        }
        std::string diff;
        // The finish difference is the finish time minus the last split, shown only when both are
        // real times.
        if (finish > 10 && !splits.empty() && splits.back() > 10)
            diff = diffText(core::timeDiff(finish, splits.back()));
        r.setColumns(layout);
        // One line is always printed, even with no laps, and one more for each further eight laps.
        // Lane and name appear on the first line only, and the finish difference on the last.
        // Twelve laps give two lines, the second italic, holding laps 9 to 12 and the difference.
        for (size_t from = 0; from == 0 || from < laps.size(); from += kPerLine) {
            std::vector<std::string> line{from == 0 ? std::to_string(intOf(d[2])) : "", "", from == 0 ? name : ""};
            for (size_t i = from; i < from + kPerLine; ++i)
                line.push_back(i < laps.size() ? laps[i] : "");
            line.push_back(from + kPerLine >= laps.size() ? diff : "");
            r.printRow(line, from == 0 ? 0 : tfItalic);
        }
    }
}

// ---- ribbon labels ----

Outcome<std::vector<std::string>> ribbonTexts(store::MeetStore& store, const std::string& selection, int rankFrom,
                                              int rankTo) {
    // Ribbon texts reuse the certificate ranking with a default layout, limited to the rank range.
    // Each block starts with rank and name, then the long club (or the short one), the event with
    // gender and category, the time and the meet name. Blank lines are left out.
    CertificateOptions o;
    o.rankFrom = rankFrom;
    o.rankTo = rankTo;
    Certificates certs(store, DiplomLayout{}, "ribbons", o);
    auto data = certs.byRanking(selection);
    if (!data)
        return data.error();
    std::vector<std::string> out;
    const std::string meet = store.mainData().name();
    for (const auto& c : *data) {
        const auto& v = c.values;
        std::string block = core::trim(v.rank + " " + v.name);
        for (const std::string& line :
             {v.clubLong.empty() ? v.clubShort : v.clubLong,
              core::trim(v.eventText + " " + v.sexText + " " + v.catText), core::trim(v.time), meet})
            if (!core::trim(line).empty())
                block += "\n" + line;
        out.push_back(block);
    }
    return out;
}

// ---- best results by points ----

BestPointsList::BestPointsList(store::MeetStore& store, std::string events, int count)
    : EventListFrame(store, EventListOptions{}), m_selection(std::move(events)), m_count(std::max(1, count)) {}

// Lists the rows with the most points across the selected events. Only rows with points, SortCode
// 0, a real time (above 10) and a Lauf above -2 count. Rows come best points first, the faster
// time first on equal points. The seen set keeps only the first, and so best, row per swimmer and
// event. Reading stops once m_count lines are collected, at least one because the constructor
// clamps it.
Outcome<std::vector<PointsLine>> BestPointsList::read() {
    if (auto st = readEvents(m_selection); !st)
        return st.error();
    std::map<int, const EventInfo*> selected;
    for (const auto& e : m_events)
        selected[e.number] = &e;
    const auto& style = store::ruleContext().nameStyle;
    // Each swimmer's best round of each event: the row with the most points (the fastest on a tie).
    const auto data =
        rows(db(), "SELECT m.Nummer, IFNULL(m.Punkte, 0), IFNULL(m.Zeit, 0), s.Name, "
                   "IFNULL(s.Vorname, ''), IFNULL(s.IstStaffel, 0), COALESCE(NULLIF(s.Jahrgang, 0), "
                   "CAST(substr(s.Birthdate, 1, 4) AS INTEGER), 0), IFNULL(s.KlubAbk, ''), m.\"SW-ID\" "
                   "FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" "
                   "WHERE IFNULL(m.Punkte, 0) > 0 AND IFNULL(m.SortCode, 0) = 0 AND IFNULL(m.Zeit, 0) > 10 "
                   "AND IFNULL(m.Lauf, -1) > -2 "
                   "ORDER BY m.Punkte DESC, m.Zeit, s.Name, s.Vorname");
    std::set<std::pair<std::int64_t, int>> seen;
    std::vector<PointsLine> out;
    for (const auto& d : data) {
        auto e = selected.find(intOf(d[0]));
        // The selection filter runs before the count, so unselected events never use up places.
        if (e == selected.end() || !seen.insert({d[8].toInt(), intOf(d[0])}).second)
            continue;
        PointsLine l;
        l.points = intOf(d[1]);
        l.time = shortTime(d[2].toInt());
        const bool relay = d[5].toInt() != 0;
        l.name = relay ? d[3].toText() : core::swimmerName(d[3].toText(), d[4].toText(), style);
        l.year = relay || intOf(d[6]) <= 0 ? std::string() : std::to_string(intOf(d[6]));
        // The club cell follows the default club text type; the swimmer's nation is passed empty,
        // so the club's own nation applies.
        l.club = clubText(d[7].toText(), "");
        l.eventText = std::to_string(printedEventNumber(e->first, m_divisor)) + "  " + e->second->discipline + "  " +
                      e->second->genderText;
        out.push_back(std::move(l));
        if (static_cast<int>(out.size()) >= m_count)
            break;
    }
    return out;
}

void BestPointsList::setup(TVelReport& report) {
    report.iniVarSection = "TdlgLenRanglist";
    report.onInitReport = [this](TVelReport& r) {
        auto lines = read();
        if (!lines) {
            r.fail(lines.error());
            return;
        }
        m_lines = std::move(*lines);
        organiserTitles(r, m_store, orgLabel(OrgLabel::BestPoints));
    };
    report.onOneExemplar = [this](TVelReport& r) {
        r.beginList(10);
        r.setColumns("R60;L20;L280;L60;L140;L300;R80;R60");
        columnTitles(r, {orgLabel(OrgLabel::Place), "", orgLabel(OrgLabel::Name), orgLabel(OrgLabel::Year),
                         orgLabel(OrgLabel::Club), orgLabel(OrgLabel::Event), orgLabel(OrgLabel::Time),
                         orgLabel(OrgLabel::Points)});
        // Equal points share a place and the next place counts on. Points 900, 900, 850 print
        // "1.", an empty rank, then "3.".
        int place = 0, previous = -1;
        for (size_t i = 0; i < m_lines.size() && !r.failed() && !r.cancelled(); ++i) {
            const auto& l = m_lines[i];
            // Equal points share the place; the next one counts on.
            if (l.points != previous)
                place = static_cast<int>(i) + 1;
            const std::string rank = l.points != previous ? std::to_string(place) + "." : "";
            previous = l.points;
            r.printRow({rank, "", l.name, l.year, l.club, l.eventText, l.time, std::to_string(l.points)});
        }
    };
}

} // namespace wavelo::reports
