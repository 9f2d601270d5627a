/*
 * Prints the club-team ranking. setup() hangs three callbacks on the report. The init callback
 * computes the team scores and, when asked, reads the result lists of the events named by the rank
 * slots into a TeamHeatLists object. The exemplar callback prints one block per chosen gender:
 * those heat lists first, then the ranking table with the members' names four to a line. The
 * page-head callback repeats an event's title while one of its lists runs over a page. Init has to
 * run before the exemplar, since m_teams and m_heatLists are only filled there.
 */
#include "reports/lists/TeamScoreList.h"

#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "reports/ReportTarget.h"
#include "reports/lists/ResultList.h"
#include "store/lifecycle/MeetStore.h"

#include <QLocale>

namespace wavelo::reports {

// The result lists of the events ranked before the teams, one gender at a time; the scores have
// ranked them already.
class TeamHeatLists : public ResultList {
public:
    // With rankFirst cleared, ResultList does not rank these events itself before printing.
    TeamHeatLists(store::MeetStore& store, EventListOptions options) : ResultList(store, std::move(options)) {
        rankFirst = false;
    }
    Status read(const std::string& selection) { return readEvents(selection); }
    // Prints only the events of one gender, and stops early once the report has failed or been
    // cancelled. m_current stays null while an event's title prints, so a page break inside the
    // title gets no "continued" line. It points at the event only while its rows print.
    void print(TVelReport& r, int gender) {
        for (const auto& e : m_events) {
            if (e.gender != gender)
                continue;
            if (r.failed() || r.cancelled())
                break;
            m_current = nullptr;
            eventTitle(r, e);
            m_current = &e;
            printEvent(r, e);
            m_current = nullptr;
            r.lineFeed(10);
        }
        m_current = nullptr;
    }
    // The "continued" line over a page that carries an event's list on.
    void pageHead(TVelReport& r) {
        // Between events, and outside the heat lists, a new page gets no continued line.
        if (!m_current)
            return;
        r.setColumns("L1000");
        r.printCell(0, core::text("M54") + eventTitleText(*m_current), tfRight | tfItalic);
        r.lineFeed(12);
    }
};

namespace {
// Every other list option keeps its default; the heat lists share the ranking list's first page
// number.
EventListOptions heatListOptions(int firstPage) {
    EventListOptions o;
    o.pointsMode = 2; // the points are what the teams are scored by
    o.firstPage = firstPage;
    return o;
}
} // namespace

TeamScoreList::TeamScoreList(store::MeetStore& store, TeamListOptions options)
    : m_store(store), m_options(std::move(options)) {}

TeamScoreList::~TeamScoreList() = default;

void TeamScoreList::setup(TVelReport& report) {
    // Names the ini section the report's own settings are kept under.
    report.iniVarSection = "TdlgVmRgList";
    report.firstPage = m_options.firstPage;
    report.onInitReport = [this](TVelReport& r) {
        // The scores are recomputed on every run of the report, so the list always follows the
        // current store.
        auto teams = meet::computeTeamScores(m_store, m_options.scores);
        if (!teams) {
            r.fail(teams.error());
            return;
        }
        m_teams = std::move(*teams);
        // Dropped first, so that a run without heat lists neither prints nor page-heads the lists
        // of an earlier run.
        m_heatLists.reset();
        // Rank slots that are blank or only spaces select no events, so no heat lists are built.
        if (m_options.heatLists && !core::trim(m_options.scores.rankSlots).empty()) {
            m_heatLists = std::make_unique<TeamHeatLists>(m_store, heatListOptions(m_options.firstPage));
            // The rank slots reach readEvents behind the "VM-HD " prefix of the selection text.
            if (auto st = m_heatLists->read("VM-HD " + m_options.scores.rankSlots); !st) {
                r.fail(st.error());
                return;
            }
        }
        const std::string name = m_store.mainData().name();
        r.document().headerLeft = m_store.mainData().headerLines();
        // When the meet has no header lines of its own, its name alone heads the pages.
        if (r.document().headerLeft.empty() && !name.empty())
            r.document().headerLeft = {name};
        r.document().titleLeft = {core::trim(core::text("M241"))};
        r.setDocumentTitle(name + " - " + core::trim(core::text("M241")));
    };
    report.onPageHead = [this](TVelReport& r) {
        if (m_heatLists)
            m_heatLists->pageHead(r);
    };
    report.onOneExemplar = [this](TVelReport& r) {
        r.beginList(10);
        const std::string genders = core::text("S3");
        bool firstBlock = true;
        // 0 is the men's block and 1 the women's. The gender text list is 1-based, hence gender +
        // 1.
        for (int gender : {0, 1}) {
            if ((gender == 0 && !m_options.men) || (gender == 1 && !m_options.women))
                continue;
            // Every gender after the first one printed starts on a new page.
            if (!firstBlock)
                r.nextPage();
            firstBlock = false;
            if (m_heatLists) {
                m_heatLists->print(r, gender);
                if (r.failed() || r.cancelled())
                    return;
                // Keeps the ranking heading off the bottom of a page that the heat lists have
                // nearly filled.
                r.needSpace(60);
            }
            r.setColumns("L1000");
            r.setFontPercent(120);
            r.printRow({core::text("M241") + core::listItem(genders, gender + 1)}, tfBold);
            r.setFontPercent(100);
            r.printRow({core::text("M28") + m_options.scores.slots});
            r.rule(1);
            r.setColumns("L10;R50;L20;L500;L100;C150;C150");
            r.printRow({"", "", "", core::text("M242"), "", "", core::text("G9")}, tfBold);
            for (const auto& t : m_teams) {
                if (t.gender != gender)
                    continue;
                if (r.failed() || r.cancelled())
                    return;
                // With names shown, 5 members take (5 + 3) / 4 = 2 lines, so 10 + 2 * 8 = 26 units
                // are kept together on the page.
                const int nameLines = m_options.names ? static_cast<int>((t.memberNames.size() + 3) / 4) : 0;
                r.needSpace(10 + nameLines * 8);
                r.setColumns("L10;R50;L20;L500;L100;C150;C150");
                // A tied team prints no rank at all.
                r.printCell(1, t.tied ? std::string() : std::to_string(t.rank) + ".");
                r.printCell(3, t.name);
                r.printCell(4, t.club);
                // The average is printed only for a team with at least one swim.
                if (t.swims > 0)
                    r.printCell(5, std::to_string(t.average()), tfBold);
                // The total is grouped by the current locale; in an English locale 12345 prints as
                // "12,345".
                r.printCell(6, QLocale().toString(static_cast<qlonglong>(t.points)).toStdString(), tfBold);
                r.lineFeed(10);
                if (m_options.names && !t.memberNames.empty()) {
                    r.setFontPercent(80);
                    r.setColumns("L80;L920");
                    // Names go four to a line, separated by commas: 6 names give one line of 4 and
                    // one of 2.
                    for (size_t i = 0; i < t.memberNames.size(); i += 4) {
                        std::string line;
                        for (size_t j = i; j < std::min(i + 4, t.memberNames.size()); ++j)
                            line += (j > i ? ", " : "") + t.memberNames[j];
                        r.printRow({"", line}, tfItalic);
                    }
                    r.setFontPercent(100);
                }
            }
        }
    };
}

} // namespace wavelo::reports
