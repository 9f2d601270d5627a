/*
 * Builds two reports from the meet's accreditation data: printable cards, one per accredited
 * person, and a statistics list of persons per type and per zone. Each class's setup() installs
 * two callbacks on a TVelReport. onInitReport loads persons, zones and types through
 * meet::Accreditation into the object's members and sets the titles. onOneExemplar then prints
 * from those members, so the object must outlive the report run. Labels come from one language
 * text split at ';' and fall back to English when that list is too short.
 */
#include "reports/lists/AccreditationLists.h"

#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "reports/lists/OrganiserLists.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <algorithm>
#include <map>

namespace wavelo::reports {

namespace {

// The order matches the English list in label(), which is indexed by these values; Count is not a
// label but the number of them.
enum Label { CardTitle, StatsTitle, Type, Zones, Persons, Zone, Name, Club, Year, Total, NoPersons, Count };

// The localized list is used only as a whole and only when it has at least as many entries as the
// English one; a shorter list gives the English word for every label.
std::string label(Label l) {
    static const std::vector<std::string> english = {"Accreditation card",
                                                     "Accreditation statistics",
                                                     "Person type",
                                                     "Zones",
                                                     "Persons",
                                                     "Zone",
                                                     "Name",
                                                     "Club",
                                                     "Year",
                                                     "Total",
                                                     "No person has an accreditation of the chosen types."};
    const auto l10n = accreditationLabels();
    return l10n.size() >= english.size() ? l10n[static_cast<size_t>(l)] : english[static_cast<size_t>(l)];
}

// Returns the first type whose id matches, shown by its name or by its id when the name is empty;
// an unknown id is returned unchanged.
std::string typeName(const std::vector<meet::AccessType>& types, const std::string& id) {
    for (const auto& t : types)
        if (t.id == id)
            return t.name.empty() ? t.id : t.name;
    return id;
}

} // namespace

std::vector<std::string> accreditationLabels() { return core::splitList(core::text("M416"), ';'); }

AccreditationCards::AccreditationCards(store::MeetStore& store, std::vector<std::string> types)
    : m_store(store), m_types(std::move(types)) {}

// The cards ask for the document's first preset before the report starts.
void AccreditationCards::setup(TVelReport& report) {
    report.iniVarSection = "TdlgAccreditationCard";
    report.document().applyPreset(0);
    // Loads the data for the run into members, so onOneExemplar and produced() see the persons of
    // the last initialisation.
    report.onInitReport = [this](TVelReport& r) {
        meet::Accreditation acc(m_store);
        auto persons = acc.persons(m_types);
        auto zones = acc.zones();
        auto types = acc.types();
        // Only the first failing query's error is reported, checked in the order persons, zones,
        // types.
        if (!persons || !zones || !types) {
            r.fail(!persons ? persons.error() : !zones ? zones.error() : types.error());
            return;
        }
        // An empty selection fails the report with the NoPersons text instead of printing an empty
        // sheet.
        if (persons->empty()) {
            r.fail(makeError(label(NoPersons), "accreditation"));
            return;
        }
        m_persons = std::move(*persons);
        m_zones = std::move(*zones);
        m_typeList = std::move(*types);
        TVelDocument& d = r.document();
        // Cards carry no title, header or footer lines, only the document title for the target.
        d.titleLeft.clear(), d.titleRight.clear(), d.headerLeft.clear(), d.headerRight.clear();
        d.footerLeft.clear(), d.footerCenter.clear(), d.footerRight.clear();
        r.setDocumentTitle(m_store.mainData().name() + " - " + label(CardTitle));
    };
    // Splits the page into a 2 by 4 grid of equal cells and places one card per cell, with integer
    // division leaving any remainder unused.
    report.onOneExemplar = [this](TVelReport& r) {
        const PageGeometry& g = r.geometry();
        constexpr int perRow = 2, perColumn = 4;
        const int w = g.pageWidth / perRow, h = g.pageHeight / perColumn;
        for (size_t i = 0; i < m_persons.size(); ++i) {
            if (r.failed() || r.cancelled())
                break;
            // The index wraps every eight cards: for example, person 9 gets onSheet 1, which is
            // column 1 and row 0, and a new page is started before persons 8, 16 and so on.
            const int onSheet = static_cast<int>(i % (perRow * perColumn));
            if (i > 0 && onSheet == 0)
                r.endPage();
            // HTML output has no page grid: cards follow each other as rows, though a page is
            // still ended every eight cards.
            if (r.isHtml()) {
                printCard(r, m_persons[i], 0, 0, 0, 0);
                continue;
            }
            // At each of the cell's four corners, a horizontal and a vertical stroke 60 units to
            // each side form a cut mark, clamped to the page edges.
            const int x = (onSheet % perRow) * w, y = (onSheet / perRow) * h;
            printCard(r, m_persons[i], x, y, w, h);
            const int m = 60;
            for (const int cx : {x, x + w})
                for (const int cy : {y, y + h}) {
                    r.drawFrame(std::max(0, cx - m), cy, std::min(g.pageWidth, cx + m), cy, 2);
                    r.drawFrame(cx, std::max(0, cy - m), cx, std::min(g.pageHeight, cy + m), 2);
                }
        }
    };
}

// Lays out one card inside its cell with a 120-unit inner margin.
void AccreditationCards::printCard(TVelReport& r, const meet::AccreditedPerson& p, int x, int y, int w, int h) {
    const auto& style = store::ruleContext().nameStyle;
    const std::string name = core::swimmerName(p.name, p.firstName, style);
    // The year is the first four characters of the birthdate; a shorter birthdate gives no year.
    const std::string year = p.birthdate.size() >= 4 ? p.birthdate.substr(0, 4) : std::string();
    const std::string type = typeName(m_typeList, p.type);
    std::string zones;
    for (const auto& z : p.zones)
        zones += (zones.empty() ? "" : "  ") + z;
    if (r.isHtml()) {
        r.setColumns("L250;L750");
        r.printRow({label(CardTitle), m_store.mainData().name()}, tfBold);
        r.printRow({label(Type), type}, tfBold);
        r.printRow({label(Name), name}, tfBold);
        r.printRow({label(Club), p.club + (year.empty() ? "" : "  " + year)});
        r.printRow({label(Zones), zones});
        ruleLine(r);
        return;
    }
    const int left = x + 120, right = x + w - 120;
    // Five baselines are spaced 2, 2, 1.5 and 2 steps apart, plus half a step for the zones, so
    // the last one is about 8 steps below the top. For example, h 1240 gives a step of 100 and
    // baselines at y+120, 320, 520, 670, 870 and 920. Small cells keep a minimum step of 60.
    const int step = std::max(60, (h - 240) / 10);
    int line = y + 120;
    r.setFontSize(90);
    r.drawTextAt(left, line, m_store.mainData().name(), tfItalic);
    r.drawTextAt(right, line, label(CardTitle), tfRight | tfItalic);
    line += step * 2;
    r.setFontSize(220);
    r.drawTextAt(x + w / 2, line, type, tfBold | tfCenter);
    line += step * 2;
    r.setFontSize(140);
    r.drawTextAt(left, line, name, tfBold);
    line += step + step / 2;
    r.setFontSize(100);
    r.drawTextAt(left, line, p.club);
    if (!year.empty())
        r.drawTextAt(right, line, year, tfRight);
    line += step * 2;
    r.setFontSize(90);
    r.drawTextAt(left, line, label(Zones) + ":");
    r.setFontSize(200);
    r.drawTextAt(left + 250, line + step / 2, zones.empty() ? std::string("-") : zones, tfBold);
}

AccreditationStatistics::AccreditationStatistics(store::MeetStore& store) : m_store(store) {}

// Unlike the cards, this report reads the persons of every type and keeps the standard organiser
// titles.
void AccreditationStatistics::setup(TVelReport& report) {
    report.iniVarSection = "TdlgAccessOverview";
    report.onInitReport = [this](TVelReport& r) {
        meet::Accreditation acc(m_store);
        auto persons = acc.persons();
        auto zones = acc.zones();
        auto types = acc.types();
        if (!persons || !zones || !types) {
            r.fail(!persons ? persons.error() : !zones ? zones.error() : types.error());
            return;
        }
        m_persons = std::move(*persons);
        m_zones = std::move(*zones);
        m_types = std::move(*types);
        organiserTitles(r, m_store, label(StatsTitle));
    };
    // Counts are built on each run from the persons loaded at initialisation, and a person adds
    // one to every zone listed on them.
    report.onOneExemplar = [this](TVelReport& r) {
        r.beginList(10);
        std::map<std::string, int> perType, perZone;
        for (const auto& p : m_persons) {
            ++perType[p.type];
            for (const auto& z : p.zones)
                ++perZone[z];
        }
        r.setColumns("L120;L400;R120;L20;L340");
        columnTitles(r, {label(Type), "", label(Persons), "", label(Zones)});
        // operator[] inserts a zero count for types without persons, so every known type gets a
        // row, even one with no persons.
        for (const auto& t : m_types)
            r.printRow({t.id, t.name, std::to_string(perType[t.id]), "", meet::zoneText(t.zones)});
        // Persons whose type has been removed since.
        for (const auto& [id, n] : perType)
            if (std::none_of(m_types.begin(), m_types.end(), [&](const meet::AccessType& t) { return t.id == id; }))
                r.printRow({id, "?", std::to_string(n)}, tfItalic);
        ruleLine(r);
        // The total is the number of persons, so it also counts persons printed under a removed
        // type.
        r.printRow({label(Total), "", std::to_string(m_persons.size())}, tfBold);
        r.lineFeed(15);
        r.needSpace(40);
        r.setColumns("L120;L400;R120");
        columnTitles(r, {label(Zone), "", label(Persons)});
        // Only zones still defined are listed; counts for other zone ids are gathered but not
        // printed.
        for (const auto& z : m_zones)
            r.printRow({z.id, z.name, std::to_string(perZone[z.id])});
    };
}

} // namespace wavelo::reports
