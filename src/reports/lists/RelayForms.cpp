/*
 * Builds the relay sheets. read() goes over the selected relay events and takes each relay team
 * entered in the heats round whose club passes the mask. For each team it fills one RelayForm with
 * the code, event text, entry time, heat and lane, plus one Leg per leg. The legs are taken from
 * the entered splits unless blank sheets are asked for. setup() installs an init callback that
 * reads into m_forms and sets the headings, and an exemplar callback that prints a club heading on
 * each change of club and then calls printForm for every sheet.
 */
#include "reports/lists/RelayForms.h"

#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TVelMask.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/QueryRows.h"
#include "meet/Splits.h"
#include "store/data/DmoBase.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <algorithm>
#include <map>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

namespace {

// The sheet's labels: title, leg, number, name, year of birth, signature.
std::vector<std::string> labels() {
    // Takes the labels from text M400; a list with fewer than six entries is replaced by the
    // English defaults.
    auto l = core::splitList(core::text("M400"), ';');
    if (l.size() < 6)
        l = {"Relay sheet", "Leg", "No.", "Name", "Year", "Signature"};
    return l;
}

} // namespace

RelayForms::RelayForms(store::MeetStore& store, RelayFormOptions options)
    : EventListFrame(store, EventListOptions{}), m_formOptions(std::move(options)) {}

Outcome<std::vector<RelayForm>> RelayForms::read(const std::string& selection) {
    if (auto st = readEvents(selection); !st)
        return st.error();
    // The mask is built once and then tested against each team's club code.
    const core::TVelMask mask(m_formOptions.clubs);
    std::map<std::string, std::string> clubNames;
    // Club names come from the master base when one is open; without it every clubName stays
    // empty.
    if (const store::Database* base = m_store.base().dbStamm())
        for (const auto& r : rows(*base, "SELECT KlubAbk, COALESCE(NULLIF(Name60, ''), Name30, '') FROM klub"))
            clubNames[r[0].toText()] = r[1].toText();
    meet::Splits splits(m_store);
    std::vector<RelayForm> out;
    for (const auto& e : m_events) {
        if (!e.relay)
            continue;
        // Reads the heats-round entries of relay teams. A missing heat reads as -1 and still
        // passes the Lauf filter, so teams without a heat also get a sheet; only Lauf -2 rows and
        // status 3 rows are left out.
        const auto entries = rows(db(),
                                  "SELECT m.rowid, m.\"SW-ID\", COALESCE(s.KlubAbk, ''), COALESCE(s.Name, ''), "
                                  "COALESCE(m.RiZeit, 0), COALESCE(m.Lauf, -1), COALESCE(m.Bahn, 0) FROM meldung m "
                                  "JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" WHERE m.Nummer = ?1 AND m.RecType = " +
                                      std::to_string(core::stage::Prelim) +
                                      " AND COALESCE(m.Lauf, -1) > -2 AND COALESCE(s.IstStaffel, 0) <> 0 AND "
                                      "COALESCE(m.SortCode, 0) <> 3",
                                  {p(e.number)});
        for (const auto& r : entries) {
            RelayForm f;
            f.club = r[2].toText();
            if (!mask.matches(f.club))
                continue;
            // operator[] yields an empty name for a club code that is missing from the master
            // base.
            f.clubName = clubNames[f.club];
            f.event = e.number;
            f.team = r[1].toInt();
            // For example, event 12 and team SW-ID 4711 give the code "12.4711".
            f.code = std::to_string(e.number) + "." + std::to_string(f.team);
            f.eventText = eventTitleText(e);
            f.relayName = r[3].toText();
            const core::SwimTime ri = intOf(r[4]);
            // An entry time is shown only if it lies strictly between 0 and kMaxTime; otherwise
            // the cell is empty.
            f.entryTime = ri > 0 && ri < core::kMaxTime ? core::trim(core::formatTime(ri)) : std::string();
            // A NULL heat reads as -1, and printForm shows heat and lane only when the heat is
            // above 0.
            f.heat = intOf(r[5], -1);
            f.lane = intOf(r[6]);
            // With blank set there is no lookup, so every leg keeps swimmer 0 and prints as an
            // empty line.
            const auto details = m_formOptions.blank ? std::nullopt : splits.findForEntry(r[0].toInt());
            // The number of legs is capped at meet::kMaxLegs; leg k reads element k - 1 of the
            // entered legs.
            for (int k = 1; k <= std::min(e.legs, meet::kMaxLegs); ++k) {
                RelayForm::Leg leg;
                leg.swimmer = details ? details->legs[static_cast<size_t>(k - 1)] : 0;
                if (leg.swimmer > 0) {
                    // One query per entered swimmer. The year is Jahrgang, or else the first four
                    // characters of Birthdate, or else 0.
                    const auto sw = rows(db(),
                                         "SELECT COALESCE(Name, ''), COALESCE(Vorname, ''), COALESCE(NULLIF(Jahrgang, "
                                         "0), CAST(substr(Birthdate, 1, 4) AS INTEGER), 0) FROM schwimmer WHERE "
                                         "\"SW-ID\" = ?1",
                                         {p(leg.swimmer)});
                    if (!sw.empty()) {
                        leg.name =
                            core::swimmerName(sw[0][0].toText(), sw[0][1].toText(), store::ruleContext().nameStyle);
                        leg.year = intOf(sw[0][2]);
                    }
                }
                f.legs.push_back(leg);
            }
            out.push_back(std::move(f));
        }
    }
    // Club by club; within a club in the order of the selection, then by team.
    std::stable_sort(out.begin(), out.end(), [](const RelayForm& a, const RelayForm& b) { return a.club < b.club; });
    return out;
}

void RelayForms::setup(TVelReport& report, const std::string& selection) {
    report.iniVarSection = "TdlgRelayForms";
    report.onInitReport = [this, selection](TVelReport& r) {
        auto forms = read(selection);
        if (!forms) {
            r.fail(forms.error());
            return;
        }
        // m_forms is replaced only when the read succeeds.
        m_forms = std::move(*forms);
        const std::string name = m_store.mainData().name();
        // The meet's header lines are used, falling back to the meet name alone when there are
        // none.
        r.document().headerLeft = m_store.mainData().headerLines();
        if (r.document().headerLeft.empty() && !name.empty())
            r.document().headerLeft = {name};
        r.document().titleLeft = {labels()[0]};
        r.setDocumentTitle(name + " - " + labels()[0]);
    };
    report.onOneExemplar = [this](TVelReport& r) {
        r.beginList(10);
        std::string club;
        bool first = true;
        for (const auto& f : m_forms) {
            if (r.failed() || r.cancelled())
                break;
            // A heading is printed each time the club code differs from the one before; the first
            // sheet is compared with an empty code.
            if (f.club != club) {
                // With clubNewPage, every club after the first starts on a new page.
                if (!first && m_formOptions.clubNewPage)
                    r.nextPage();
                club = f.club;
                // Reserves room for the heading plus one sheet: with 4 legs, 40 + 40 + 60 = 140.
                r.needSpace(40 + 10 * static_cast<int>(f.legs.size()) + 60);
                r.setColumns("L150;L850");
                r.setFontPercent(130);
                r.printRow({f.club, f.clubName}, tfBold);
                r.setFontPercent(100);
                r.rule(2);
                r.lineFeed(5);
            }
            first = false;
            printForm(r, f);
        }
    };
}

void RelayForms::printForm(TVelReport& r, const RelayForm& f) {
    // labels() is read once per sheet; index 0 is the title and indexes 1 to 5 are the column and
    // signature texts.
    const auto l = labels();
    // A sheet is never split over two pages: the capture reads it back as a whole.
    r.needSpace(10 * static_cast<int>(f.legs.size()) + 80);
    r.setColumns("L200;L550;R250");
    r.setFontPercent(120);
    // The right-hand cell shows "heat / lane" only when a heat has been assigned.
    r.printRow(
        {f.code, f.eventText, f.heat > 0 ? std::to_string(f.heat) + " / " + std::to_string(f.lane) : std::string()},
        tfBold);
    r.setFontPercent(100);
    r.setColumns("L200;L550;R250");
    r.printRow({"", f.relayName, f.entryTime});
    r.lineFeed(3);
    r.setColumns("L100;L120;L550;L130;L100");
    r.printRow({l[1], l[2], l[3], l[4], ""}, tfItalic);
    r.rule(1);
    // Each leg is numbered from 1. An entered swimmer shows SW-ID, name and year; an empty leg
    // shows blanks for the same fields.
    for (size_t k = 0; k < f.legs.size(); ++k) {
        const auto& leg = f.legs[k];
        r.lineFeed(4);
        if (leg.swimmer > 0)
            r.printRow({std::to_string(k + 1) + ".", std::to_string(leg.swimmer), leg.name,
                        leg.year > 0 ? std::to_string(leg.year) : std::string(), ""});
        else
            r.printRow({std::to_string(k + 1) + ".", "______", "________________________________________", "____", ""});
    }
    r.lineFeed(10);
    r.setColumns("L500;L500");
    // The signature field sits in the right-hand half of the sheet.
    r.printRow({"", l[5] + ": ______________________"});
    r.rule(1);
    r.lineFeed(10);
}

} // namespace wavelo::reports
