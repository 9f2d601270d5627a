/*
 * Prints the relay line-ups. RelayLineups reuses RelayForms::read for the teams and their legs,
 * with the blank option always forced off so the entered swimmers show. It lays them out more
 * compactly than the sheets: on each new club, a club heading with an anchor; then, for every
 * team, one bold line with event, relay name, and heat and lane or entry time, followed by one
 * line per leg.
 */
#include "reports/lists/RelayLineups.h"

#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "store/lifecycle/MeetStore.h"

namespace wavelo::reports {

namespace {

// Title, leg, take-over.
std::vector<std::string> labels() {
    // Takes the labels from text M409; a list with fewer than three entries is replaced by the
    // English defaults.
    auto l = core::splitList(core::text("M409"), ';');
    if (l.size() < 3)
        l = {"Relay line-ups per club", "Leg", "Take-over"};
    return l;
}

// The line-up shows what is entered; an empty sheet is the relay form's business.
RelayFormOptions entered(RelayFormOptions o) {
    // o is taken by value, so the caller's options are left unchanged.
    o.blank = false;
    return o;
}

} // namespace

// Base classes are initialised before members, so the copy passed to RelayForms is taken before
// options is moved from; only clubNewPage is read from the member copy.
RelayLineups::RelayLineups(store::MeetStore& store, RelayFormOptions options)
    : RelayForms(store, entered(options)), m_lineupOptions(entered(std::move(options))) {}

void RelayLineups::setup(TVelReport& report, const std::string& selection) {
    report.iniVarSection = "TdlgRelayNames";
    report.onInitReport = [this, selection](TVelReport& r) {
        auto teams = read(selection);
        if (!teams) {
            r.fail(teams.error());
            return;
        }
        // m_teams is filled only when the read succeeds.
        m_teams = std::move(*teams);
        const std::string name = m_store.mainData().name();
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
        for (const auto& f : m_teams) {
            if (r.failed() || r.cancelled())
                break;
            // The heading is printed on every change of club, and always before the first team,
            // even when its club code is empty.
            if (f.club != club || first) {
                if (!first && m_lineupOptions.clubNewPage)
                    r.nextPage();
                club = f.club;
                r.needSpace(60 + 10 * static_cast<int>(f.legs.size()));
                // Each club heading gets the anchor "club_" followed by the club code.
                r.anchor("club_" + f.club);
                r.setColumns("L150;L850");
                r.setFontPercent(130);
                r.printRow({f.club, f.clubName}, tfBold);
                r.setFontPercent(100);
                r.rule(2);
                r.lineFeed(5);
            }
            first = false;
            printTeam(r, f);
        }
    };
}

void RelayLineups::printTeam(TVelReport& r, const RelayForm& f) {
    // A team stays together on its page.
    r.needSpace(10 * static_cast<int>(f.legs.size()) + 30);
    r.setColumns("L550;L250;R200");
    // The right-hand cell shows "heat / lane" when a heat is assigned, and the entry time
    // otherwise.
    r.printRow(
        {f.eventText, f.relayName, f.heat > 0 ? std::to_string(f.heat) + " / " + std::to_string(f.lane) : f.entryTime},
        tfBold);
    r.setColumns("L60;R50;L100;L530;L100;L160");
    for (size_t k = 0; k < f.legs.size(); ++k) {
        const auto& leg = f.legs[k];
        if (leg.swimmer > 0)
            r.printRow({"", std::to_string(k + 1) + ".", std::to_string(leg.swimmer), leg.name,
                        leg.year > 0 ? std::to_string(leg.year) : std::string()});
        else
            r.printRow({"", std::to_string(k + 1) + ".", "", "______________________________", ""});
    }
    r.lineFeed(6);
}

} // namespace wavelo::reports
