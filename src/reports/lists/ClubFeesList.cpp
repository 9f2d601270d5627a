/*
 * Builds the club fees list. computeClubFees runs meet::ClubFigures over the chosen events and
 * reads the per-club rows back. ClubFeesList::setup attaches that step and the printing to a
 * TVelReport. When the report starts, onInitReport fills m_rows and the page header. onOneExemplar
 * then prints two title rows, one row per club and a bold totals row from those stored rows.
 */
#include "reports/lists/ClubFeesList.h"

#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "reports/ReportTarget.h"
#include "store/lifecycle/MeetStore.h"

namespace wavelo::reports {

namespace {

// Thirteen columns totalling 1000: club, name, three male/female count pairs, two stamp counts,
// then entry fees, penalty fees and total.
constexpr const char* kColumns = "L60;L180;R55;R55;R55;R55;R55;R55;R55;R55;R107;R107;R106";
// The titles of the pairs of count columns, centred over each pair.
constexpr const char* kGroupColumns = "L60;L180;C110;C110;C110;C110;R107;R107;R106";

// Zero prints as "-": count(0) gives "-", count(7) gives "7".
std::string count(int n) { return n == 0 ? std::string("-") : std::to_string(n); }

// Part n (from 0) of a text of parts separated by ';'.
std::string part(const std::string& text, size_t n) {
    // A missing part gives an empty text, so a short title list leaves cells blank: part("a;b", 5)
    // is "".
    const auto parts = core::splitList(text, ';');
    return n < parts.size() ? parts[n] : std::string();
}

} // namespace

Outcome<std::vector<meet::ClubFigureRow>> computeClubFees(store::MeetStore& store, const ClubFeesOptions& options,
                                                          const std::function<bool(const std::string&)>& progress) {
    // The figures are computed into the store first and then read back, so a failed computation
    // returns its error before anything is read.
    meet::ClubFigures figures(store);
    figures.setEvents(options.events);
    figures.setCountWithdrawn(options.countWithdrawn);
    if (auto st = figures.compute(progress); !st)
        return st.error();
    return meet::readClubFigures(store, options.withEntriesOnly);
}

ClubFeesList::ClubFeesList(store::MeetStore& store, ClubFeesOptions options)
    : m_store(store), m_options(std::move(options)) {}

void ClubFeesList::setup(TVelReport& report) {
    report.iniVarSection = "TdlgStartgeld";
    report.firstPage = m_options.firstPage;
    // A failed computation fails the report and returns early, leaving m_rows from any earlier run
    // unchanged.
    report.onInitReport = [this](TVelReport& r) {
        // The callback forwards each progress text to the report and returns false once the report
        // says it is cancelled.
        auto figures = computeClubFees(m_store, m_options, [&r](const std::string& text) {
            if (r.onProgress)
                r.onProgress(text);
            return !(r.isCancelled && r.isCancelled());
        });
        if (!figures) {
            r.fail(figures.error());
            return;
        }
        m_rows = std::move(*figures);
        const std::string name = m_store.mainData().name();
        r.document().headerLeft = m_store.mainData().headerLines();
        // Without configured header lines the meet name alone heads the page; with neither, the
        // header stays empty.
        if (r.document().headerLeft.empty() && !name.empty())
            r.document().headerLeft = {name};
        r.document().titleLeft = {core::text("M209")};
        r.setDocumentTitle(name + " - " + core::text("M209"));
    };
    report.onOneExemplar = [this](TVelReport& r) {
        const std::string heads = core::text("M210");
        const std::string genders = core::text("S4");
        const std::string currency = m_store.mainData().currency();
        r.beginList(10);
        r.setColumns("L1000");
        r.setFontPercent(120);
        r.printRow({core::text("M209")}, tfBold);
        r.setFontPercent(100);
        if (!m_options.events.empty())
            r.printRow({core::text("M28") + m_options.events});
        r.lineFeed(5);
        // The titles are long beside their narrow columns: a smaller font keeps them apart.
        r.setFontPercent(80);
        // Nine group titles, parts 0 to 8: each C110 spans two 55-wide count columns of kColumns,
        // and both layouts total 1000.
        r.setColumns(kGroupColumns);
        r.printRow({part(heads, 0), part(heads, 1), part(heads, 2), part(heads, 3), part(heads, 4), part(heads, 5),
                    part(heads, 6), part(heads, 7), part(heads, 8)},
                   tfBold);
        r.setColumns(kColumns);
        const std::string m = part(genders, 0), w = part(genders, 1);
        // Second title row: the gender texts under each count pair, titles 9 and 10 over the stamp
        // counts, the currency over the money columns.
        r.printRow({"", "", m, w, m, w, m, w, part(heads, 9), part(heads, 10), currency, currency, currency}, tfBold);
        r.setFontPercent(100);
        r.rule(1);
        // Only printed rows are summed: after a failure or cancellation the loop stops, and the
        // totals row still prints the partial sums.
        meet::ClubFigureRow sum;
        for (const auto& c : m_rows) {
            if (r.failed() || r.cancelled())
                break;
            r.printRow({c.club, c.name, count(c.swimmers[0]), count(c.swimmers[1]), count(c.individual[0]),
                        count(c.individual[1]), count(c.relays[0]), count(c.relays[1]), count(c.individualStamps),
                        count(c.relayStamps), core::moneyText(c.entryFees), core::moneyText(c.penaltyFees),
                        core::moneyText(c.total())});
            for (int g = 0; g < 2; ++g) {
                sum.swimmers[g] += c.swimmers[g];
                sum.individual[g] += c.individual[g];
                sum.relays[g] += c.relays[g];
            }
            sum.individualStamps += c.individualStamps;
            sum.relayStamps += c.relayStamps;
            sum.entryFees += c.entryFees;
            sum.penaltyFees += c.penaltyFees;
        }
        r.rule(1);
        r.printRow({"", core::text("M211"), count(sum.swimmers[0]), count(sum.swimmers[1]), count(sum.individual[0]),
                    count(sum.individual[1]), count(sum.relays[0]), count(sum.relays[1]), count(sum.individualStamps),
                    count(sum.relayStamps), core::moneyText(sum.entryFees), core::moneyText(sum.penaltyFees),
                    core::moneyText(sum.total())},
                   tfBold);
    };
}

} // namespace wavelo::reports
