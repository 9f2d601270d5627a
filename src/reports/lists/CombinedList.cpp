/*
 * Prints the combined-event ranking and the list of combined-event definitions. When the report
 * starts, CombinedList can recompute the sums with meet::computeCombined, and it then reads the
 * ranked blocks with meet::combinedRanking. onOneExemplar prints a heading whenever the definition
 * id changes and passes each block to printBlock. The block's column layout depends on how many
 * detail events it shows and on whether single ranks are on. CombinedDefinitionsList reads the
 * definitions for each exemplar and prints each one with its events and their disciplines.
 */
#include "reports/lists/CombinedList.h"

#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/QueryRows.h"
#include "reports/ReportTarget.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <algorithm>

namespace wavelo::reports {

namespace {

// Pairs a column list with the font percent that makes it fit; layouts with more columns use a
// smaller font.
struct Layout {
    const char* columns;
    int fontPercent;
};

// Columns by the number of detail events: rank, gap, name, year, club, sum, gap, the events.
const Layout kLayouts[] = {
    {"R150;L20;L330;L100;L100;R100", 100},
    {"R110;L20;L330;L100;L100;R100;L40;C120", 100},
    {"R60;L20;L330;L100;L100;R100;L20;C120;C120", 100},
    {"R70;L10;L270;L80;L90;R100;L20;C110;C110;C110", 80},
    {"R50;L10;L270;L80;L80;R90;L20;C100;C100;C100;C100", 80},
    {"R40;L10;L230;L50;L80;R100;L10;C95;C95;C95;C95;C95", 80},
    {"R40;L10;L200;L50;L70;R80;L10;C90;C90;C90;C90;C90;C90", 70},
    {"R35;L10;L200;L40;L50;R90;L15;C80;C80;C80;C80;C80;C80;C80", 70},
    {"R30;L8;L195;L30;L50;R80;L7;C75;C75;C75;C75;C75;C75;C75;C75", 70},
};
// With single ranks each event column is followed by a narrow rank column, so entry k - 1 has 7 +
// 2k columns; only one to four events have such a layout.
const Layout kSingleRankLayouts[] = {
    {"R100;L20;L330;L100;L100;R100;L40;C120;C40", 100},
    {"R60;L10;L300;L80;L100;R100;L20;C120;C40;C120;C40", 100},
    {"R40;L10;L235;L70;L90;R100;L10;C110;C30;C110;C30;C110;C30", 80},
    {"R40;L10;L230;L50;L70;R90;L10;C95;C30;C95;C30;C95;C30;C95;C30", 80},
};

} // namespace

// Without detail columns, single ranks are switched off and only rated members are ranked, so
// every later use sees consistent options.
CombinedList::CombinedList(store::MeetStore& store, meet::CombinedOptions options, int firstPage)
    : m_store(store), m_options(std::move(options)), m_firstPage(firstPage) {
    // The options as the dialog forces them.
    if (!m_options.detail) {
        m_options.singleRanks = false;
        m_options.onlyRated = true;
    }
}

void CombinedList::setup(TVelReport& report, bool recompute) {
    report.iniVarSection = "TdlgMkRangList";
    report.firstPage = m_firstPage;
    // With recompute the sums are computed into the store first. Either way the blocks are then
    // read from the store, so recompute false reprints the stored sums. A failed step fails the
    // report and keeps the earlier blocks.
    report.onInitReport = [this, recompute](TVelReport& r) {
        if (recompute) {
            const Status st = meet::computeCombined(m_store, m_options, [&r](const std::string& text) {
                if (r.onProgress)
                    r.onProgress(text);
                return !(r.isCancelled && r.isCancelled());
            });
            if (!st) {
                r.fail(st.error());
                return;
            }
        }
        auto blocks = meet::combinedRanking(m_store, m_options);
        if (!blocks) {
            r.fail(blocks.error());
            return;
        }
        m_blocks = std::move(*blocks);
        const std::string name = m_store.mainData().name();
        r.document().headerLeft = m_store.mainData().headerLines();
        if (r.document().headerLeft.empty() && !name.empty())
            r.document().headerLeft = {name};
        r.document().titleLeft = {core::text("M207")};
        r.setDocumentTitle(name + " - " + core::text("M207"));
    };
    report.onOneExemplar = [this](TVelReport& r) {
        r.beginList(10);
        std::string lastId;
        for (const auto& b : m_blocks) {
            if (r.failed() || r.cancelled())
                break;
            // Blocks come grouped by definition id. A new id prints a heading with the title, or
            // the name when there is no title, and a gap of 10 before every heading except the
            // first.
            if (b.def.id != lastId) {
                if (!lastId.empty())
                    r.lineFeed(10);
                lastId = b.def.id;
                r.needSpace(50);
                r.setColumns("L1000");
                r.setFontPercent(100);
                r.printRow({b.def.title.empty() ? b.def.name : b.def.title}, tfBold);
                std::string numbers;
                // Lists the first eventCount slots, clamped to 1..8, and skips unset numbers:
                // events {12, 0, 15} with eventCount 3 give "12, 15".
                for (int k = 0; k < std::clamp(m_options.eventCount, 1, 8); ++k)
                    if (b.def.events[k] > 0)
                        numbers += (numbers.empty() ? "" : ", ") + std::to_string(b.def.events[k]);
                r.printRow({core::text("M28") + numbers});
                r.lineFeed(3);
            }
            printBlock(r, b);
        }
    };
}

void CombinedList::printBlock(TVelReport& r, const meet::CombinedBlock& b) {
    // k is the number of event columns; it is 0 without detail, and then only rank, name, year,
    // club and sum print.
    const int k = m_options.detail ? static_cast<int>(b.events.size()) : 0;
    // Single-rank layouts exist only for one to four events. With more events the block prints
    // without rank cells, because the same flag drives them below.
    const bool single = m_options.singleRanks && k >= 1 && k <= 4;
    // kLayouts is indexed by k from 0 to 8. Layout k has 7 + k columns, or 6 for k = 0, and the
    // clamp keeps the index inside the table.
    const Layout& layout = single ? kSingleRankLayouts[k - 1] : kLayouts[std::clamp(k, 0, 8)];
    if (b.lines.empty())
        return;
    r.needSpace(40);
    r.setFontPercent(100);
    if (!b.ageTitle.empty()) {
        r.setColumns("L1000");
        r.printRow({b.ageTitle}, tfBold);
    }
    r.setFontPercent(layout.fontPercent);
    r.setColumns(layout.columns);
    // The title row has seven empty cells up to the second gap, then each event's column title
    // found by its slot in the definition, plus an empty cell over each rank column. Nothing
    // prints without detail.
    auto titles = [&] {
        if (k == 0)
            return;
        std::vector<std::string> t(7);
        for (int i = 0; i < k; ++i) {
            const auto pos = std::find(b.def.events.begin(), b.def.events.end(), b.events[i]) - b.def.events.begin();
            // An event not found in the definition gives a position past the slots and an empty
            // title.
            t.push_back(pos < 8 ? b.def.columnTitles[pos] : std::string());
            if (single)
                t.emplace_back();
        }
        r.printRow(t, tfBold);
    };
    titles();
    // The titles are repeated when needSpace has moved the line onto a new page, which shows as a
    // changed page number.
    int page = r.pageNumber();
    for (const auto& l : b.lines) {
        if (r.failed() || r.cancelled())
            break;
        r.needSpace(10);
        if (r.pageNumber() != page) {
            page = r.pageNumber();
            titles();
        }
        // Columns 1 and 6 are gaps, the year prints only when it is known, and the detail cells
        // start at column 7.
        r.printCell(0, l.rankText);
        r.printCell(2, l.name);
        if (l.birthYear > 0)
            r.printCell(3, std::to_string(l.birthYear));
        r.printCell(4, l.club);
        r.printCell(5, l.sumText, tfBold);
        int col = 7;
        for (const auto& d : l.details) {
            if (!d.text.empty())
                r.printCell(col, d.text, d.marked ? tfItalic | tfUnderline : 0);
            ++col;
            if (single) {
                r.printCell(col, d.rankText);
                ++col;
            }
        }
        r.lineFeed(10);
    }
    r.setFontPercent(100);
    r.lineFeed(5);
}

void CombinedDefinitionsList::setup(TVelReport& report) {
    report.iniVarSection = "TdlgMehrkampfList";
    report.onInitReport = [this](TVelReport& r) {
        const std::string name = m_store.mainData().name();
        r.document().headerLeft = m_store.mainData().headerLines();
        if (r.document().headerLeft.empty() && !name.empty())
            r.document().headerLeft = {name};
        r.document().titleLeft = {core::text("M249")};
        r.setDocumentTitle(name + " - " + core::text("M249"));
    };
    report.onOneExemplar = [this](TVelReport& r) {
        auto defs = meet::readCombinedDefinitions(m_store);
        if (!defs) {
            r.fail(defs.error());
            return;
        }
        r.beginList(10);
        const auto* base = m_store.base().dbStamm();
        for (const auto& d : *defs) {
            r.needSpace(40);
            r.setColumns("L60;L940");
            // Heading: the id with ")", then the name and the sum type text, M250 for sum type 0
            // and M251 for any other.
            r.printRow({d.id + ")", d.name + "  (" + core::text(d.sumType == 0 ? "M250" : "M251") + ")"}, tfBold);
            std::string rule = core::textFmt("M252", d.minResults);
            if (d.rankAll)
                rule += ", " + core::text("M253");
            r.printRow({"", rule});
            if (!d.title.empty())
                r.printRow({"", d.title});
            r.setColumns("L60;L40;L200;L80;L620");
            for (int k = 0; k < 8; ++k) {
                if (d.events[k] <= 0)
                    continue;
                const auto ev = meet::detail::rows(*m_store.meet().dbMeeting(),
                                                   "SELECT IFNULL(DiszipID, 0) FROM rennen WHERE Nummer = ?1",
                                                   {meet::detail::p(d.events[k])});
                const std::string text = ev.empty() ? std::string("???")
                                                    : store::disciplineTextById(base, meet::detail::intOf(ev[0][0]),
                                                                                m_store.mainData().distanceUnit());
                r.printRow({"", std::to_string(k + 1) + ".", d.columnTitles[k], std::to_string(d.events[k]), text});
            }
            r.lineFeed(5);
        }
    };
}

} // namespace wavelo::reports
