/*
 * Prints two ranked lists through TVelReport callbacks: the medal table and the points standings.
 * Each class's setup names the report's ini section and first page, then installs two callbacks.
 * onInitReport computes the lines from the meet store, passing on progress and cancel, and fills
 * the document headers. onOneExemplar then prints from the result that init stored. The print
 * callback relies on init having filled m_lines or m_blocks first, and both lambdas capture this,
 * so the list object must outlive the report run.
 */
#include "reports/lists/MedalList.h"

#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "reports/ReportTarget.h"
#include "store/lifecycle/MeetStore.h"

namespace wavelo::reports {

namespace {

// A zero count prints as "-", so empty medal and points cells still show something.
std::string number(std::int64_t n) { return n == 0 ? std::string("-") : std::to_string(n); }

// Adapts the report to the progress callback the meet computations take. Each call forwards the
// text when a progress handler is set, and returns true to go on or false once the report says it
// is cancelled. The lambda holds the report by reference, so it may only be called while the
// report lives.
std::function<bool(const std::string&)> progressOf(TVelReport& r) {
    return [&r](const std::string& text) {
        if (r.onProgress)
            r.onProgress(text);
        return !(r.isCancelled && r.isCancelled());
    };
}

// Opens a full-width list with the title bold at 120 percent. The font is set back to 100 percent
// before the optional line with the M28 text and the event selection. A rule and a short line feed
// follow.
void heading(TVelReport& r, const std::string& title, const std::string& events) {
    r.beginList(10);
    r.setColumns("L1000");
    r.setFontPercent(120);
    r.printRow({title}, tfBold);
    r.setFontPercent(100);
    if (!events.empty())
        r.printRow({core::text("M28") + events});
    r.rule(1);
    r.lineFeed(5);
}

// The rank column: the rank unless the line ties with the one before on the same page.
std::string rankText(TVelReport& r, int rank, bool tied, int& lastPage) {
    // needSpace runs before the page is compared, so a line that breaks onto a new page counts as
    // that page's first. Such a line repeats its rank even when tied. For example, two lines tied
    // at 3 on either side of a page break both print "3.". lastPage is the caller's state, started
    // at -1.
    r.needSpace(10);
    const bool firstOfPage = r.pageNumber() != lastPage;
    lastPage = r.pageNumber();
    return tied && !firstOfPage ? std::string() : std::to_string(rank) + ".";
}

} // namespace

MedalList::MedalList(store::MeetStore& store, meet::MedalOptions options, int firstPage)
    : m_store(store), m_options(std::move(options)), m_firstPage(firstPage) {}

void MedalList::setup(TVelReport& report) {
    report.iniVarSection = "TdlgMedalList";
    report.firstPage = m_firstPage;
    // The table is computed when the report initialises; on failure the report is failed with the
    // computation's error and m_lines is left as it was.
    report.onInitReport = [this](TVelReport& r) {
        auto lines = meet::medalTable(m_store, m_options, progressOf(r));
        if (!lines) {
            r.fail(lines.error());
            return;
        }
        m_lines = std::move(*lines);
        const std::string name = m_store.mainData().name();
        // The header is the meet's header lines, or the meet name alone when there are none, with
        // the M26 title always appended as the last line.
        r.document().headerLeft = m_store.mainData().headerLines();
        if (r.document().headerLeft.empty() && !name.empty())
            r.document().headerLeft = {name};
        r.document().headerLeft.push_back(core::text("M26"));
        r.document().titleLeft = {core::text("M26")};
        r.setDocumentTitle(name + " - " + core::text("M26"));
    };
    report.onOneExemplar = [this](TVelReport& r) {
        heading(r, core::text("M27"), m_options.events);
        // When grouped by club, the fifth column (width 40) carries the nation; otherwise that
        // column has width 0 and the name and key columns are wider.
        const bool clubs = m_options.grouping == meet::Grouping::Club;
        r.setColumns(clubs ? "R40;L15;L440;L120;L40;C115;C115;C115" : "R50;L15;L465;L125;L0;C115;C115;C115");
        const std::string places = core::text("M29");
        // Only the three place columns get titles: items 1 to 3 of the M29 list.
        r.printRow(
            {"", "", "", "", "", core::listItem(places, 1), core::listItem(places, 2), core::listItem(places, 3)},
            tfBold);
        int lastPage = -1;
        for (const auto& l : m_lines) {
            // Failure and cancel are checked before each line, so a cancelled run stops mid-table.
            if (r.failed() || r.cancelled())
                break;
            const std::string rank = rankText(r, l.rank, l.tied, lastPage);
            r.printRow({rank, "", l.name, l.key, clubs ? l.nation : std::string(), number(l.medals[0]),
                        number(l.medals[1]), number(l.medals[2])});
        }
    };
}

StandingsList::StandingsList(store::MeetStore& store, meet::StandingsDefinition definition, std::string events,
                             int firstPage)
    : m_store(store), m_def(std::move(definition)), m_events(std::move(events)), m_firstPage(firstPage) {}

void StandingsList::setup(TVelReport& report) {
    report.iniVarSection = "TdlgPunktList";
    report.firstPage = m_firstPage;
    report.onInitReport = [this](TVelReport& r) {
        // The standings are computed once per report initialisation, with the same progress and
        // cancel adapter as the medal table.
        auto blocks = meet::computeStandings(m_store, m_def, m_events, progressOf(r));
        if (!blocks) {
            r.fail(blocks.error());
            return;
        }
        m_blocks = std::move(*blocks);
        const std::string name = m_store.mainData().name();
        r.document().headerLeft = m_store.mainData().headerLines();
        if (r.document().headerLeft.empty() && !name.empty())
            r.document().headerLeft = {name};
        // The definition's prnHead serves as the last header line, the title block and the
        // document title; prnTitle is used only for the printed heading.
        r.document().headerLeft.push_back(m_def.prnHead);
        r.document().titleLeft = {m_def.prnHead};
        r.setDocumentTitle(m_def.prnHead);
    };
    report.onOneExemplar = [this](TVelReport& r) {
        heading(r, m_def.prnTitle, m_events);
        const std::string genders = core::text("S3");
        for (const auto& b : m_blocks) {
            if (r.failed() || r.cancelled())
                break;
            // A block without lines prints nothing, not even its heading.
            if (b.lines.empty())
                continue;
            // Room is asked for before the heading, so the heading moves to the next page together
            // with what follows instead of standing alone at the foot.
            r.needSpace(40);
            r.setColumns("L1000");
            r.printRow({b.heading}, tfBold);
            // With sexDetailed, three point columns follow: items 1 and 2 of the S3 list and the
            // G9 text as titles, filled from points[0..2]. Otherwise a single value column is
            // used.
            if (m_def.sexDetailed) {
                r.setColumns("R50;L15;L465;L125;C115;C115;C115");
                r.printRow({"", "", "", "", core::listItem(genders, 1), core::listItem(genders, 2), core::text("G9")},
                           tfBold);
            } else {
                r.setColumns("R70;L15;L495;L170;C100");
            }
            // Reset for each block, so the first line of every block shows its rank even when
            // tied.
            int lastPage = -1;
            for (const auto& l : b.lines) {
                const std::string rank = rankText(r, l.rank, l.tied, lastPage);
                if (m_def.sexDetailed)
                    r.printRow(
                        {rank, "", l.name, l.code, number(l.points[0]), number(l.points[1]), number(l.points[2])});
                else
                    r.printRow({rank, "", l.name, l.code, number(l.value)});
            }
            r.lineFeed(10);
        }
    };
}

} // namespace wavelo::reports
