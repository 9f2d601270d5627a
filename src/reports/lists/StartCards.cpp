/*
 * Builds start cards from the heat-round entries of the selected events, keeps those whose club
 * passes the club mask, and can re-sort them by club and name. setup installs two report
 * callbacks. The init callback reads the cards into m_cards and clears every title, header and
 * footer line. The per-exemplar callback walks m_cards, starts a new page after each perRow ×
 * perColumn cards, and places each card in its grid cell with cut marks. printCard draws one card,
 * either as positioned text inside a cell or, for HTML output, as a small two-column table.
 */
#include "reports/lists/StartCards.h"

#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TVelMask.h"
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

// Title, event, heat, lane, name, year, club, entry time, time, timekeeper.
std::vector<std::string> labels() {
    // The labels come from one semicolon-separated text. If it has fewer than ten items, the
    // built-in English list is used, so indices 0 to 9 in printCard always exist.
    auto l = core::splitList(core::text("M410"), ';');
    if (l.size() < 10)
        l = {"Start card", "Event", "Heat", "Lane", "Name", "Year", "Club", "Entry time", "Time", "Timekeeper"};
    return l;
}

} // namespace

StartCards::StartCards(store::MeetStore& store, StartCardOptions options)
    : EventListFrame(store, EventListOptions{}), m_cardOptions(std::move(options)) {
    // Clamping keeps the grid between 1×1 and 4×8, so the cell width and height divisions in setup
    // never divide by zero.
    m_cardOptions.perRow = std::clamp(m_cardOptions.perRow, 1, 4);
    m_cardOptions.perColumn = std::clamp(m_cardOptions.perColumn, 1, 8);
}

// Any error from readEvents is returned unchanged. Otherwise one card is built for each query row
// whose club passes the mask.
Outcome<std::vector<StartCard>> StartCards::read(const std::string& selection) {
    if (auto st = readEvents(selection); !st)
        return st.error();
    const core::TVelMask mask(m_cardOptions.clubs);
    const auto& style = store::ruleContext().nameStyle;
    std::vector<StartCard> cards;
    for (const auto& e : m_events) {
        // A null heat is read as -1, so the filter drops only rows with a heat of -2 or lower.
        // Seeded entries (heat above 0) sort first by heat and lane, and unseeded ones follow by
        // name. The year falls back to the first four characters of Birthdate when Jahrgang is 0
        // or null.
        const auto data =
            rows(db(),
                 "SELECT COALESCE(m.Lauf, -1), COALESCE(m.Bahn, 0), s.Name, s.Vorname, COALESCE(NULLIF(s.Jahrgang, 0), "
                 "CAST(substr(s.Birthdate, 1, 4) AS INTEGER)), COALESCE(s.KlubAbk, ''), s.Nation, m.RiZeit, "
                 "s.IstStaffel FROM meldung m LEFT JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" "
                 "WHERE m.Nummer = ?1 AND m.RecType = ?2 AND COALESCE(m.Lauf, -1) > -2 "
                 "ORDER BY CASE WHEN COALESCE(m.Lauf, -1) > 0 THEN 0 ELSE 1 END, m.Lauf, m.Bahn, s.Name, s.Vorname",
                 {p(e.number), p(core::stage::Prelim)});
        for (const auto& d : data) {
            const std::string club = d[5].toText();
            if (!mask.matches(club))
                continue;
            StartCard c;
            c.event = e.number;
            c.eventText = eventTitleText(e);
            // Unseeded rows (heat -1 or 0) get heat 0 and lane 0, which printCard shows as "___".
            c.heat = std::max(0, intOf(d[0]));
            c.lane = c.heat > 0 ? intOf(d[1]) : 0;
            const bool relay = intOf(d[8]) != 0;
            c.name = relay ? d[2].toText() : core::swimmerName(d[2].toText(), d[3].toText(), style);
            const int year = intOf(d[4]);
            // The year stays empty for relays and for unknown years, so no year is drawn.
            c.year = relay || year <= 0 ? std::string() : std::to_string(year);
            c.club = clubText(club, d[6].toText());
            const int ri = intOf(d[7]);
            // Only times strictly between 0 and kMaxTime are shown. An empty entry time prints as
            // "-" on the card.
            c.entryTime = ri > 0 && ri < core::kMaxTime ? core::trim(core::formatTime(ri)) : std::string();
            cards.push_back(std::move(c));
        }
    }
    // A stable sort keeps the event, heat and lane order among cards that have the same club and
    // name.
    if (m_cardOptions.byClub)
        std::stable_sort(cards.begin(), cards.end(), [](const StartCard& a, const StartCard& b) {
            return a.club != b.club ? a.club < b.club : a.name < b.name;
        });
    return cards;
}

void StartCards::setup(TVelReport& report, const std::string& selection) {
    report.iniVarSection = "TdlgStartCards";
    report.document().applyPreset(0);
    // The selection is captured by value because the callback runs later, when the report
    // initialises.
    report.onInitReport = [this, selection](TVelReport& r) {
        auto cards = read(selection);
        if (!cards) {
            r.fail(cards.error());
            return;
        }
        m_cards = std::move(*cards);
        // The cards fill the sheet: no title, header or footer lines.
        TVelDocument& d = r.document();
        d.titleLeft.clear(), d.titleRight.clear(), d.headerLeft.clear(), d.headerRight.clear();
        d.footerLeft.clear(), d.footerCenter.clear(), d.footerRight.clear();
        r.setDocumentTitle(m_store.mainData().name() + " - " + labels()[0]);
    };
    report.onOneExemplar = [this](TVelReport& r) {
        const PageGeometry& g = r.geometry();
        // With the defaults of 2 × 4: perSheet is 8, each cell is half the page wide and a quarter
        // of the page high.
        const int perSheet = m_cardOptions.perRow * m_cardOptions.perColumn;
        const int w = g.pageWidth / m_cardOptions.perRow;
        const int h = g.pageHeight / m_cardOptions.perColumn;
        for (size_t i = 0; i < m_cards.size(); ++i) {
            if (r.failed() || r.cancelled())
                break;
            // For example, card 9 with perSheet 8 gives onSheet 1; the page break came at card 8.
            const int onSheet = static_cast<int>(i % static_cast<size_t>(perSheet));
            if (i > 0 && onSheet == 0)
                r.endPage();
            // HTML output ignores the grid, but the page break every perSheet cards above still
            // applies.
            if (r.isHtml()) {
                printCard(r, m_cards[i], 0, 0, 0, 0);
                continue;
            }
            // For example, onSheet 5 with perRow 2 gives x = w and y = 2h: second column, third
            // row.
            const int x = (onSheet % m_cardOptions.perRow) * w, y = (onSheet / m_cardOptions.perRow) * h;
            printCard(r, m_cards[i], x, y, w, h);
            // Cut marks: short strokes at the card's corners, clear of the text.
            const int m = 60;
            // Each corner gets a horizontal and a vertical stroke 120 long, crossing at the corner
            // and clipped to the page. Corners shared by neighbouring cards are drawn once per
            // card.
            for (const int cx : {x, x + w})
                for (const int cy : {y, y + h}) {
                    r.drawFrame(std::max(0, cx - m), cy, std::min(g.pageWidth, cx + m), cy, 2);
                    r.drawFrame(cx, std::max(0, cy - m), cx, std::min(g.pageHeight, cy + m), 2);
                }
        }
    };
}

void StartCards::printCard(TVelReport& r, const StartCard& c, int x, int y, int w, int h) {
    const auto l = labels();
    // An unseeded heat or lane shows a blank to fill in by hand.
    const std::string heat = c.heat > 0 ? std::to_string(c.heat) : "___";
    const std::string lane = c.lane > 0 ? std::to_string(c.lane) : "___";
    if (r.isHtml()) {
        // A page of free placement makes no sense in a browser: one small table per card.
        r.setColumns("L250;L750");
        r.printRow({l[0], m_store.mainData().name()}, tfBold);
        r.printRow({"", c.eventText}, tfBold);
        r.printRow({l[2] + " / " + l[3], heat + " / " + lane});
        r.printRow({l[4], c.name + (c.year.empty() ? "" : "  " + c.year)}, tfBold);
        r.printRow({l[6], c.club});
        r.printRow({l[7], c.entryTime});
        r.printRow({l[8], "__:__.__"});
        r.rule(1);
        return;
    }
    // Positions in tenths of mm inside the card; 12 mm margin keeps the text off the cut marks.
    const int left = x + 120, right = x + w - 120;
    int line = y + 120;
    // The card height minus both margins is split into ten line steps, at least 60 each. For
    // example, h = 1485 gives step 124. The text advances nine steps in all, to y + 1236, which
    // stays inside the lower margin.
    const int step = std::max(60, (h - 240) / 10);
    r.setFontSize(90);
    r.drawTextAt(left, line, m_store.mainData().name(), tfItalic);
    r.drawTextAt(right, line, l[0], tfRight | tfItalic);
    line += step;
    r.setFontSize(110);
    r.drawTextAt(left, line, c.eventText, tfBold);
    line += step + step / 2;
    r.setFontSize(100);
    r.drawTextAt(left, line, l[2] + ": " + heat, tfBold);
    // The lane label starts at the horizontal centre of the card, on the heat's line.
    r.drawTextAt(x + w / 2, line, l[3] + ": " + lane, tfBold);
    line += step + step / 2;
    r.setFontSize(130);
    r.drawTextAt(left, line, c.name, tfBold);
    r.setFontSize(100);
    if (!c.year.empty())
        r.drawTextAt(right, line, c.year, tfRight);
    line += step + step / 2;
    r.drawTextAt(left, line, l[6] + ": " + c.club);
    r.drawTextAt(right, line, l[7] + ": " + (c.entryTime.empty() ? std::string("-") : c.entryTime), tfRight);
    line += step * 2;
    // Blank fields for the hand-written time and the timekeeper's signature.
    r.drawTextAt(left, line, l[8] + ":  ____:____.____");
    r.drawTextAt(right, line, l[9] + ": __________", tfRight);
}

} // namespace wavelo::reports
