/*
 * Prints start lists. For each selected event it prints the preliminary heats, laid out in column
 * groups by list type, with one or more heats side by side. It then prints the later rounds per
 * age group, with optional reserves and relay member names. setup's init callback reads the
 * events, the lane range and the header lines before anything prints. readHeats turns meldung rows
 * into heats of lanes, printHeatBlock prints one block of heats lane by lane, printFurtherStages
 * prints semis and finals, and printReserves prints the best non-finalists. m_firstLane and
 * m_lastLane are only valid after the init callback has run, and both reservedLines and
 * printHeatBlock depend on them.
 */
#include "reports/lists/StartList.h"

#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/QueryRows.h"
#include "meet/RankedList.h"
#include "reports/lists/DetailLines.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <map>

namespace wavelo::reports {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

namespace {

// Where the fields of one heat sit in a list type's column group.
struct GroupLayout {
    // layout is one heat's column spec and heatsPerBlock is how often it repeats across the page.
    // lane to blank are column indices inside one group, where -1 means the field is not printed.
    // blankText fills the blank column.
    const char* layout;
    int heatsPerBlock;
    int lane, name, year, club, time, blank;
    const char* blankText;
    int fontPercent;
};

// The list type indexes this table and is clamped, so values out of range use type 0 or type 6.
// Types 1 and 6 have identical entries.
const GroupLayout& groupLayout(int type) {
    static const GroupLayout types[] = {
        {"R120;R15;L10;L275;L60;L300;D100;L40;L80", 1, 0, 3, 4, 5, 6, -1, "", 100},
        {"L2;R32;L13;L220;L32;L105;D80;L30", 2, 1, 3, 4, 5, 6, -1, "", 90},
        {"L2;R32;L13;L220;L32;L105;D80;L30", 2, 1, 3, 4, 5, -1, 6, "__:__.__", 90},
        {"R17;L3;L15;L170;L30;L85;L20", 3, 0, 3, 4, 5, -1, -1, "", 70},
        {"R32;L8;L25;L240;L45;L290;R80;D90;L10;L50;R130", 1, 0, 3, 4, 5, 7, 10, "__:__.__", 90},
        {"R50;R20;L10;L340;L50;L100;R120", 1, 0, 3, 4, 5, -1, 6, "__:___.___", 100},
        {"L2;R32;L13;L220;L32;L105;D80;L30", 2, 1, 3, 4, 5, 6, -1, "", 90},
    };
    return types[std::clamp(type, 0, 6)];
}

// For example, "A;B" repeated 2 times gives "A;B;A;B".
std::string repeatLayout(const char* group, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += (i ? ";" : "") + std::string(group);
    return s;
}

// Items of one group as written (a group alone is narrower than the column, so parsing it would add
// the filler column).
int groupColumns(const char* group) { return static_cast<int>(std::count(group, group + std::strlen(group), ';')) + 1; }

// Narrow year columns take the two-digit year.
std::string yearText(const std::string& year, const TColDivList& layout, int column) {
    // For example, "1998" in a column narrower than 50 becomes "98". Column indices past the
    // layout keep the full year.
    if (year.size() == 4 && column < layout.count() && layout.at(column).width < 50)
        return year.substr(2);
    return year;
}

} // namespace

// For example, heats 1 to 7 with double heats and minSingle 2 give 2 singles and 5 paired heats.
// The pairs are (1,2) and (3,4), and 5, 6 and 7 stay alone. Without double heats every heat is a
// slot of its own. A negative minSingle counts as 0.
std::vector<std::vector<int>> heatSlots(const std::vector<int>& heats, bool doubleHeats, int minSingle) {
    std::vector<std::vector<int>> slots;
    const size_t singles =
        doubleHeats ? std::min(heats.size(), static_cast<size_t>(std::max(0, minSingle))) : heats.size();
    const size_t paired = heats.size() - singles;
    size_t i = 0;
    for (; i + 1 < paired; i += 2)
        slots.push_back({heats[i], heats[i + 1]});
    // An odd heat before the single ones has no partner left.
    for (; i < heats.size(); ++i)
        slots.push_back({heats[i]});
    return slots;
}

// The position of each name matches the list type index used by groupLayout.
std::vector<std::string> startListTypeNames() {
    return {"1-spaltig mit Richtzeit/Verein",
            "2-spaltig mit Richtzeit",
            "2-spaltig mit Leerfeld für Zeit",
            "3-spaltig ohne Richtzeit",
            "1-spaltig, Liz.-Nr./Leerfeld für Zeit, KNZB",
            "zwei Läufe pro A4 - Seite",
            "2-spaltig mit Altersklasse/Richtzeit"};
}

// An empty bold-clubs option is replaced by a fixed mask text instead of being passed on empty.
StartList::StartList(store::MeetStore& store, EventListOptions options)
    : EventListFrame(store, std::move(options)),
      m_bold(m_options.boldClubs.empty() ? std::string("$$$") : m_options.boldClubs) {}

void StartList::setup(TVelReport& report, const std::string& selection) {
    report.iniVarSection = "TdlgStartList";
    report.onInitReport = [this, selection](TVelReport& r) {
        if (auto st = readEvents(selection); !st) {
            r.fail(st.error());
            return;
        }
        m_firstLane = m_store.mainData().firstLane();
        // Clamping lastLane to at least firstLane keeps the lane count at one or more.
        m_lastLane = std::max(m_firstLane, m_store.mainData().lastLane());
        const std::string name = m_store.mainData().name();
        r.document().headerLeft = m_store.mainData().headerLines();
        if (r.document().headerLeft.empty() && !name.empty())
            r.document().headerLeft = {name};
        // The warning text is appended to the last header line. An empty line is created first if
        // there are no header lines.
        if (m_options.markWarnings) {
            if (r.document().headerLeft.empty())
                r.document().headerLeft = {""};
            r.document().headerLeft.back() += core::text("M224");
        }
        r.document().titleLeft = {core::text("M67")};
        r.setDocumentTitle(name + " - " + core::text("M67"));
        if (m_options.listType == 5)
            r.document().applyPreset(0);
    };
    attach(report, "M67");
}

// For example, lanes 1 to 8 reserve 8 × 10 + 20 = 100.
int StartList::reservedLines(const EventInfo&) const { return (m_lastLane - m_firstLane + 1) * 10 + 20; }

std::vector<StartList::Heat> StartList::readHeats(int event, int stage, int katCode, bool anyKat) const {
    const store::Database* base = m_store.base().dbStamm();
    (void)base;
    const auto& style = store::ruleContext().nameStyle;
    // Prelim heats start at 1 unless nullHeat also lets heat 0 through. Later rounds always start
    // at 0.
    const int firstHeat = stage == core::stage::Prelim ? (m_options.nullHeat ? 0 : 1) : 0;
    std::string sql =
        "SELECT m.Lauf, m.Bahn, s.Name, s.Vorname, COALESCE(NULLIF(s.Jahrgang, 0), CAST(substr(s.Birthdate, 1, 4) AS INTEGER)), s.KlubAbk, m.RiZeit, s.IstStaffel, s.Nation, m.SortCode, "
        "m.\"SW-ID\", m.KatCode, s.HasVerwarnung "
        "FROM meldung m LEFT JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" "
        "WHERE m.Nummer = ?1 AND m.RecType = ?2 AND m.Lauf >= ?3";
    std::vector<store::Param> params{p(event), p(stage), p(firstHeat)};
    if (!anyKat) {
        sql += " AND m.KatCode = ?4";
        params.push_back(p(katCode));
    }
    sql += " ORDER BY m.Lauf, m.Bahn";
    std::vector<Heat> heats;
    // Rows come ordered by heat and lane, and a new Heat starts whenever the heat number changes.
    // Each heat's lanes are therefore in lane order.
    for (const auto& r : rows(db(), sql, params)) {
        const int heat = intOf(r[0]);
        if (heats.empty() || heats.back().heat != heat)
            heats.push_back({heat, {}});
        Lane l;
        l.lane = intOf(r[1]);
        const bool relay = intOf(r[7]) != 0;
        l.name = relay ? r[2].toText() : core::swimmerName(r[2].toText(), r[3].toText(), style);
        const int year = intOf(r[4]);
        l.year = relay || year <= 0 ? std::string() : std::to_string(year);
        // Warnings apply only to individual swimmers, never to relays.
        l.warning = !relay && intOf(r[12]) != 0;
        if (l.warning && m_options.markWarnings)
            l.name = "* " + l.name;
        l.club = clubText(r[5].toText(), r[8].toText());
        l.boldClub = m_bold.matches(r[5].toText());
        const int riZeit = intOf(r[6]);
        l.entryTime = riZeit > 0 && riZeit < core::kMaxTime
                          ? QString::fromStdString(core::formatTime(riZeit)).trimmed().toStdString()
                          : std::string();
        const int status = intOf(r[9]);
        // Only status codes 1 and 3 get a label. Any other code leaves the status empty.
        if (status == 1 || status == 3)
            l.status = core::statusLabel(status);
        l.relay = relay;
        l.swId = r[10].toInt();
        l.katCode = intOf(r[11]);
        l.stage = stage;
        heats.back().lanes.push_back(std::move(l));
    }
    return heats;
}

void StartList::printHeatBlock(TVelReport& r, const EventInfo& e, const std::vector<const Heat*>& block) {
    // Two heats of one slot in a one-heat list type go side by side in the two-column groups.
    const GroupLayout& g =
        groupLayout(block.size() > 1 && groupLayout(m_options.listType).heatsPerBlock == 1 ? 1 : m_options.listType);
    const int perGroup = groupColumns(g.layout);
    const int lanes = m_lastLane - m_firstLane + 1;
    int fontPercent = g.fontPercent;
    // Long club texts shrink the two-column types to 80 percent.
    if ((m_options.listType == 1 || m_options.listType == 2 || m_options.listType == 6) && longClubText())
        fontPercent = 80;
    // For example, 8 lanes at 90 percent need 8 × 10 × 90 / 100 + 25 = 97.
    r.needSpace(lanes * 10 * fontPercent / 100 + 25);
    r.setColumns(repeatLayout(g.layout, g.heatsPerBlock));
    r.setFontPercent(fontPercent);
    std::vector<std::string> titles(static_cast<size_t>(perGroup * g.heatsPerBlock));
    for (size_t i = 0; i < block.size(); ++i) {
        const std::string t = heatTitle(e, block[i]->heat);
        // In multi-group layouts the title sits over each group's name column; a single heat uses
        // column 0.
        const int col = static_cast<int>(i) * perGroup + (g.heatsPerBlock > 1 ? g.name : 0);
        titles[static_cast<size_t>(col)] = t;
    }
    // A single heat's title spans the full width through a one-column layout, and the group layout
    // is restored afterwards.
    if (g.heatsPerBlock == 1) {
        r.setColumns("L1000");
        r.printRow({titles[0]}, tfBold);
        r.setColumns(repeatLayout(g.layout, g.heatsPerBlock));
    } else {
        r.printRow(titles, tfBold);
    }
    // Every lane in the range prints its number, even when the lane is empty in that heat.
    for (int lane = m_firstLane; lane <= m_lastLane && !r.failed(); ++lane) {
        r.needSpace(10);
        for (size_t i = 0; i < block.size(); ++i) {
            const int off = static_cast<int>(i) * perGroup;
            const auto& ls = block[i]->lanes;
            const auto it = std::find_if(ls.begin(), ls.end(), [&](const Lane& l) { return l.lane == lane; });
            r.printCell(off + g.lane, std::to_string(lane));
            if (it == ls.end())
                continue;
            r.printCell(off + g.name, it->name);
            if (!it->year.empty())
                r.printCell(off + g.year, yearText(it->year, r.columns(), off + g.year));
            if (!it->club.empty())
                r.printCell(off + g.club, it->club, it->boldClub ? tfBold : 0);
            if (g.time >= 0 && !it->entryTime.empty())
                r.printCell(off + g.time, it->entryTime);
            if (g.blank >= 0)
                r.printCell(off + g.blank, g.blankText);
            if (!it->status.empty() && g.heatsPerBlock == 1)
                r.printCell(off + 8 < r.columns().count() ? off + 8 : off + g.club, it->status, tfItalic);
        }
        r.lineFeed(10);
        // Side by side heats leave no room for a line of names.
        if (g.heatsPerBlock == 1 && block.size() == 1) {
            const auto& ls = block[0]->lanes;
            const auto it = std::find_if(ls.begin(), ls.end(), [&](const Lane& l) { return l.lane == lane; });
            if (it != ls.end()) {
                // printRelayNames changes the columns, so the group layout is set again
                // afterwards.
                printRelayNames(r, e, *it, "L145;L855");
                r.setColumns(repeatLayout(g.layout, g.heatsPerBlock));
            }
        }
    }
    r.setFontPercent(100);
    r.lineFeed(6);
}

std::string StartList::heatTitle(const EventInfo& e, int heat) const {
    // One suffix is added for each age group whose main heat is this heat.
    std::string t = m_options.fullHeatTitle ? core::textFmt("M68", heat) : std::to_string(heat) + ".";
    for (const auto& g : e.ageGroups)
        if (g.mainHeat > 0 && g.mainHeat == heat)
            t += "  " + core::textFmt("M407", g.shortTitle.empty() ? g.ageText : g.shortTitle);
    return t;
}

void StartList::printEvent(TVelReport& r, const EventInfo& e) {
    // A set onlyStage skips the prelim heats completely.
    if (onlyStage > 0) {
        printFurtherStages(r, e);
        return;
    }
    const auto heats = readHeats(e.number, core::stage::Prelim, 0, true);
    const GroupLayout& g = groupLayout(m_options.listType);
    // Blocks of heats side by side; with double heats every slot is a block of its own.
    std::vector<std::vector<const Heat*>> blocks;
    if (m_options.doubleHeats) {
        std::vector<int> numbers;
        for (const auto& h : heats)
            numbers.push_back(h.heat);
        size_t k = 0;
        // Heats are taken in the same order as numbers, so k walks the heats in step with the
        // slots.
        for (const auto& slot : heatSlots(numbers, true, m_options.minSingleHeats)) {
            blocks.emplace_back();
            for (size_t n = 0; n < slot.size(); ++n)
                blocks.back().push_back(&heats[k++]);
        }
    } else {
        // For example, 7 heats with 3 per block give blocks {1,2,3}, {4,5,6} and {7}.
        for (size_t i = 0; i < heats.size(); i += static_cast<size_t>(g.heatsPerBlock)) {
            blocks.emplace_back();
            for (size_t k = i; k < heats.size() && k < i + static_cast<size_t>(g.heatsPerBlock); ++k)
                blocks.back().push_back(&heats[k]);
        }
    }
    for (size_t b = 0; b < blocks.size() && !r.failed(); ++b) {
        printHeatBlock(r, e, blocks[b]);
        // Type 5 starts a new page after every second block, but not after the last block.
        if (m_options.listType == 5 && b % 2 == 1 && b + 1 < blocks.size())
            r.nextPage();
    }
    printFurtherStages(r, e);
}

void StartList::printFurtherStages(TVelReport& r, const EventInfo& e) {
    for (const auto& group : e.ageGroups) {
        // Age groups outside the katFrom to katTo range are skipped.
        if (group.code < m_options.katFrom || group.code > m_options.katTo)
            continue;
        std::vector<int> stages = {core::stage::Semi, core::stage::Final, core::stage::FinalA, core::stage::FinalB,
                                   core::stage::FinalC};
        // The result is the order Semi, Final, FinalC, FinalB, FinalA.
        if (group.finalOrder)
            std::swap(stages[2], stages[4]); // C, B, A
        if (onlyStage > 0) {
            // first is the first round, checked in the listed order, that has heats for this
            // group. A group with no later rounds is skipped.
            int first = 0; // the group's first later round in ranking order (9, 10, 20, 30, 50)
            for (int stage :
                 {core::stage::Final, core::stage::FinalA, core::stage::FinalB, core::stage::FinalC, core::stage::Semi})
                if (!first && !readHeats(e.number, stage, group.code, false).empty())
                    first = stage;
            if (!first)
                continue;
            // If the shown round is the semi or the final, only that round is kept. Otherwise the
            // A, B and C finals are kept together.
            const int shown = std::max(onlyStage, first);
            const auto keep = [&](int stage) {
                if (shown == core::stage::Semi || shown == core::stage::Final)
                    return stage == shown;
                return stage == core::stage::FinalA || stage == core::stage::FinalB || stage == core::stage::FinalC;
            };
            stages.erase(std::remove_if(stages.begin(), stages.end(), [&](int s) { return !keep(s); }), stages.end());
        }
        bool titled = false, finalPrinted = false;
        for (int stage : stages) {
            const auto heats = readHeats(e.number, stage, group.code, false);
            for (const auto& h : heats) {
                // Reserves are printed only once at least one non-semi heat has printed.
                finalPrinted = finalPrinted || stage != core::stage::Semi;
                if (!titled) {
                    r.needSpace(40);
                    r.setColumns("L1000");
                    r.printRow({group.ageText + (group.shortTitle.empty() ? "" : "  " + group.shortTitle)}, tfBold);
                    titled = true;
                }
                r.needSpace(static_cast<int>(h.lanes.size()) * 10 + 15);
                r.setColumns(finalsLayout());
                // Semis carry their heat number in the round text. Finals pass 0.
                const int number = stage == core::stage::Semi ? h.heat : 0;
                bool first = true;
                for (const auto& l : h.lanes) {
                    r.needSpace(10);
                    // The round label goes only on the first lane's row of each heat.
                    if (first)
                        r.printCell(
                            0, core::stageShortText(stage, number) + "  " + core::stageLongText(stage, number) + " :",
                            tfBold);
                    first = false;
                    const int flags = l.boldClub ? tfBold | tfItalic : 0;
                    r.printCell(1, std::to_string(l.lane));
                    r.printCell(3, l.name, flags);
                    if (!l.year.empty())
                        r.printCell(4, l.year, flags);
                    r.printCell(5, l.club, flags);
                    if (!l.entryTime.empty())
                        r.printCell(6, l.entryTime);
                    if (!l.status.empty())
                        r.printCell(8, l.status);
                    r.lineFeed(10);
                    // printRelayNames may switch the columns, so the finals layout is set again
                    // for the next lane.
                    printRelayNames(r, e, l, "L240;L760");
                    r.setColumns(finalsLayout());
                }
                r.lineFeed(5);
            }
        }
        if (finalPrinted && m_options.reserveCount > 0)
            printReserves(r, e, group);
    }
}

void StartList::printReserves(TVelReport& r, const EventInfo& e, const AgeGroupInfo& group) {
    auto reading = meet::rankedReading(m_store, e.number, group.code);
    if (!reading)
        return;
    std::vector<const meet::RankedRow*> reserves;
    for (const auto& row : reading->rows) {
        // Ranked rows are taken in order until reserveCount is reached. Only prelim rows with
        // status 0 qualify.
        if (static_cast<int>(reserves.size()) >= m_options.reserveCount)
            break;
        if (row.round != core::stage::Prelim || row.status != 0)
            continue;
        // A withdrawn finalist's heat row is no reserve either.
        const auto disp =
            rows(db(), "SELECT DispRang FROM meldung WHERE rowid = ?1", {p(static_cast<std::int64_t>(row.rowid))});
        // A positive DispRang on the entry skips it as a reserve.
        if (!disp.empty() && intOf(disp[0][0]) > 0)
            continue;
        reserves.push_back(&row);
    }
    if (reserves.empty())
        return;
    const bool shortClub = !longClubText();
    const char* layout =
        shortClub ? "L270;L40;L50;D120;L20;L270;L40;L50;D120" : "L220;L35;L110;D115;L40;L220;L35;L110;D115";
    // Two reserves share one row, so 5 reserves take 3 rows and 45 in total.
    r.needSpace(10 * static_cast<int>((reserves.size() + 1) / 2) + 15);
    r.setColumns("L1000");
    r.printRow({core::text("M6")}, tfBold | tfItalic);
    r.setColumns(layout);
    for (size_t i = 0; i < reserves.size(); i += 2) {
        std::vector<std::string> cells(9);
        for (size_t k = 0; k < 2 && i + k < reserves.size(); ++k) {
            const meet::RankedRow& x = *reserves[i + k];
            // Cells 0 to 3 hold the first reserve and cells 5 to 8 the second. Cell 4 stays empty
            // as the gap column.
            const size_t off = k * 5;
            cells[off] = x.name;
            // For example, 1998 prints as 98. Unknown years stay empty.
            cells[off + 1] = x.birthYear > 0 ? std::to_string(x.birthYear % 100) : std::string();
            cells[off + 2] = clubText(x.club, x.nation);
            cells[off + 3] = QString::fromStdString(x.timeText).trimmed().toStdString();
        }
        r.printRow(cells);
    }
    r.lineFeed(5);
}

void StartList::printRelayNames(TVelReport& r, const EventInfo& e, const Lane& lane, const char* layout) {
    // Names print only when the option is on and both the lane and the event are relays. A failed
    // name lookup or an empty text prints nothing.
    if (!m_options.relayNames || !lane.relay || !e.relay)
        return;
    DetailLines details(m_store);
    const auto d = details.names(lane.swId, e.number, lane.stage, lane.katCode);
    if (!d)
        return;
    const std::string text = details.relayNames(*d, e.legs, false);
    if (text.empty())
        return;
    r.setColumns(layout);
    r.needSpace(10);
    r.printRow({"", text}, tfItalic);
}

} // namespace wavelo::reports
