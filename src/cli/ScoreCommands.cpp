// Commands: scores clubs|medals|standings|combined|teams — the club figures and fees, the medal
// table, the points standings, the combined events and the club-team scores, as a table
// (tab-separated, the default) or as the printed list.

#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/settings/SafeFile.h"
#include "core/values/Money.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/Combined.h"
#include "meet/Standings.h"
#include "reports/ReportOutput.h"
#include "reports/lists/ClubFeesList.h"
#include "reports/lists/CombinedList.h"
#include "reports/lists/MedalList.h"
#include "reports/lists/TeamForm.h"
#include "reports/lists/TeamScoreList.h"

#include <QGuiApplication>
#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>
#include <tuple>

namespace wavelo::cli {

namespace {

// Settings shared by every command that can print: `table` chooses tab-separated text, `format`
// matters only when `table` is false, and an empty `out` sends a table to the command's output
// stream.
struct OutputArgs {
    bool table = true; // tsv
    reports::OutputFormat format = reports::OutputFormat::Text;
    std::string out;
};

// Reads `--format` (default tsv) and `--out`. tsv returns early with `table` still true, so
// `--out` stays optional there. Any other value must parse as a report format and then needs
// `--out`: `--format pdf` without `--out` is a usage error, and `--format doc` is refused.
OutputArgs outputArgs(Args& args) {
    OutputArgs a;
    const std::string format = args.option("--format").value_or("tsv");
    a.out = args.option("--out").value_or("");
    if (format == "tsv")
        return a;
    auto f = reports::parseOutputFormat(format);
    if (!f)
        throw CliError(ExitUsage, "--format: '" + format + "' is not tsv, pdf, html or txt");
    a.table = false;
    a.format = *f;
    if (a.out.empty())
        throw CliError(ExitUsage, "--out FILE is needed with --format " + format);
    return a;
}

// Fonts for PDF need a GUI application; a command line run in-process (tests) may have none yet.
std::unique_ptr<QGuiApplication> guiForPdf(const OutputArgs& a) {
    // Returns null unless a PDF is to be printed and no Qt application exists yet. Callers keep
    // the pointer in a local for the whole command, so the application outlives report writing and
    // is destroyed on return.
    if (a.table || a.format != reports::OutputFormat::Pdf || QCoreApplication::instance())
        return nullptr;
    // Only fills in the offscreen platform when none is set, so a platform chosen in the
    // environment stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because Qt needs argc and argv to stay valid for the whole life of the application
    // object.
    static int argc = 1;
    static char name[] = "wavelo-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

// The table to stdout, or into --out (written whole or not at all).
int writeTable(const std::string& tsv, const OutputArgs& a, Context& ctx) {
    if (a.out.empty()) {
        *ctx.out << tsv;
        return ExitOk;
    }
    // The file is replaced in one step or left as it was. On failure the error text becomes an
    // ExitBadInput; on success only the path is echoed, not the table.
    if (auto st = core::writeFileAtomically(a.out, tsv); !st)
        throw CliError(ExitBadInput, st.error().text());
    *ctx.out << a.out << "\n";
    return ExitOk;
}

// Prints the report to `a.out` in the chosen format, with `defs` passed through to the writer. An
// error whose text id is "CANCEL" ends with ExitRefused, and every other error with ExitBadInput.
// On success it prints the path, a tab and the page count.
int writeList(reports::TVelReport& report, const OutputArgs& a, Context& ctx, const std::string& defs) {
    const Status st = reports::writeReport(report, a.format, a.out, defs);
    if (!st)
        throw CliError(st.error().textId == "CANCEL" ? ExitRefused : ExitBadInput, st.error().text());
    *ctx.out << a.out << "\t" << report.pagesProduced() << " pages\n";
    return ExitOk;
}

// Money as a plain number with four decimals, so a spreadsheet reads it whatever its locale.
std::string plainMoney(core::Money m) {
    // `units` counts ten-thousandths. The sign is taken off first and the digits are built from
    // the absolute value.
    const bool negative = m.units < 0;
    // Negating in unsigned arithmetic keeps the most negative 64-bit value from overflowing.
    // Example: -12345 units gives u = 12345, printed as "-1.2345".
    const std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(m.units) : static_cast<std::uint64_t>(m.units);
    std::string frac = std::to_string(u % 10000);
    // Left-pads the fraction to four digits: 5 units gives "5", then "0005", so the result is
    // "0.0005".
    frac.insert(0, 4 - frac.size(), '0');
    return (negative ? "-" : "") + std::to_string(u / 10000) + "." + frac;
}

int clubs(Args& args, Context& ctx) {
    const OutputArgs a = outputArgs(args);
    reports::ClubFeesOptions o;
    o.events = args.option("--events").value_or("");
    o.countWithdrawn = args.flag("--withdrawn");
    // Clubs without entries are left out unless `--all-clubs` is given.
    o.withEntriesOnly = !args.flag("--all-clubs");
    args.positional(0, 0);
    // The GUI object is made before the session opens and lives until after the report is written.
    auto gui = guiForPdf(a);
    auto s = openEventSession(ctx);
    // The printed list and the table use separate entry points: the list object builds its own
    // report, while the table uses the rows from computeClubFees.
    if (!a.table) {
        reports::TVelReport report;
        reports::ClubFeesList list(*s->store, o);
        list.setup(report);
        return writeList(report, a, ctx, s->store->definitionsDir());
    }
    auto rows = reports::computeClubFees(*s->store, o);
    if (!rows)
        throw CliError(ExitBadInput, rows.error().text());
    std::ostringstream t;
    // In the pair columns, index 0 feeds the _m column and index 1 the _w column. The money
    // columns go through plainMoney, and has_entries is written as 1 or 0.
    t << "club\tname\tswimmers_m\tswimmers_w\tindividual_m\tindividual_w\trelays_m\trelays_w\t"
         "licence_stamps_individual\tlicence_stamps_relay\tentry_fees\tpenalty_fees\ttotal\thas_entries\n";
    for (const auto& c : *rows)
        t << c.club << "\t" << c.name << "\t" << c.swimmers[0] << "\t" << c.swimmers[1] << "\t" << c.individual[0]
          << "\t" << c.individual[1] << "\t" << c.relays[0] << "\t" << c.relays[1] << "\t" << c.individualStamps << "\t"
          << c.relayStamps << "\t" << plainMoney(c.entryFees) << "\t" << plainMoney(c.penaltyFees) << "\t"
          << plainMoney(c.total()) << "\t" << (c.hasEntries ? 1 : 0) << "\n";
    return writeTable(t.str(), a, ctx);
}

// Maps the `--by` text to a grouping. The caller defaults to "club", and any other word is a usage
// error.
meet::Grouping groupingArgument(const std::string& text) {
    if (text == "club")
        return meet::Grouping::Club;
    if (text == "region")
        return meet::Grouping::Region;
    if (text == "nation")
        return meet::Grouping::Nation;
    throw CliError(ExitUsage, "--by: '" + text + "' is not club, region or nation");
}

int medals(Args& args, Context& ctx) {
    const OutputArgs a = outputArgs(args);
    meet::MedalOptions o;
    o.events = args.option("--events").value_or("");
    o.grouping = groupingArgument(args.option("--by").value_or("club"));
    // Only groups with medals are listed unless `--all` is given.
    o.withMedalsOnly = !args.flag("--all");
    // The first page number is used only by the printed list; the table ignores it.
    const int firstPage = args.intOption("--first-page").value_or(1);
    args.positional(0, 0);
    auto gui = guiForPdf(a);
    auto s = openEventSession(ctx);
    if (!a.table) {
        reports::TVelReport report;
        reports::MedalList list(*s->store, o, firstPage);
        list.setup(report);
        return writeList(report, a, ctx, s->store->definitionsDir());
    }
    auto lines = meet::medalTable(*s->store, o);
    if (!lines)
        throw CliError(ExitBadInput, lines.error().text());
    std::ostringstream t;
    t << "rank\tcode\tname\tnation\tgold\tsilver\tbronze\n";
    // The three medal counts are written in the header's order: gold, silver, bronze.
    for (const auto& l : *lines)
        t << l.rank << "\t" << l.key << "\t" << l.name << "\t" << l.nation << "\t" << l.medals[0] << "\t" << l.medals[1]
          << "\t" << l.medals[2] << "\n";
    return writeTable(t.str(), a, ctx);
}

int standings(Args& args, Context& ctx) {
    // These options are read before outputArgs. `--list` needs no `--definition`, and when both
    // are given the listing wins because it is checked first.
    const bool list = args.flag("--list");
    const auto name = args.option("--definition");
    const std::string events = args.option("--events").value_or("");
    const int firstPage = args.intOption("--first-page").value_or(1);
    const OutputArgs a = outputArgs(args);
    args.positional(0, 0);
    if (!list && !name)
        throw CliError(ExitUsage, "give --definition NAME (a .ptl file; --list shows them)");
    auto gui = guiForPdf(a);
    auto s = openEventSession(ctx);
    // Definitions are looked up in this meet directory and in the store's definitions directory.
    const std::string meetDir = s->store->meet().dbMeeting()->directory();
    if (list) {
        std::ostringstream t;
        t << "file\ttitle\n";
        for (const auto& c : meet::standingsChoices(meetDir, s->store->definitionsDir(), ctx.lang))
            t << c.fileName << "\t" << c.title << "\n";
        return writeTable(t.str(), a, ctx);
    }
    // Loads the named definition with the context language. A missing or bad definition ends the
    // command before any output.
    auto def = meet::loadStandingsDefinition(*name, meetDir, s->store->definitionsDir(), ctx.lang);
    if (!def)
        throw CliError(ExitBadInput, def.error().text());
    if (!a.table) {
        reports::TVelReport report;
        reports::StandingsList printed(*s->store, *def, events, firstPage);
        printed.setup(report);
        return writeList(report, a, ctx, s->store->definitionsDir());
    }
    auto blocks = meet::computeStandings(*s->store, *def, events);
    if (!blocks)
        throw CliError(ExitBadInput, blocks.error().text());
    std::ostringstream t;
    t << "standings\trank\tcode\tname\tmen\twomen\ttotal\tpoints\n";
    // Flattens the blocks to one row per line, repeating the block heading on each row. `points`
    // holds men, women and total in that order, and `value` goes to the points column.
    for (const auto& b : *blocks)
        for (const auto& l : b.lines)
            t << b.heading << "\t" << l.rank << "\t" << l.code << "\t" << l.name << "\t" << l.points[0] << "\t"
              << l.points[1] << "\t" << l.points[2] << "\t" << l.value << "\n";
    return writeTable(t.str(), a, ctx);
}

// Trims and upper-cases the text, then requires exactly one byte, so " b " becomes "B". "AB" is
// refused, and so is a letter that takes two bytes in UTF-8.
std::string upperId(const std::string& text, const char* option) {
    const std::string t = core::toUpperUtf8(core::trim(text));
    if (t.size() != 1)
        throw CliError(ExitUsage, std::string(option) + ": a combined event is named by one letter");
    return t;
}

int combined(Args& args, Context& ctx) {
    const OutputArgs a = outputArgs(args);
    meet::CombinedOptions o;
    const auto from = args.option("--from");
    const auto to = args.option("--to");
    // `--to` defaults to `--from`, so `--from C` alone selects only C. With neither option the
    // range is A to Z.
    o.minId = upperId(from.value_or("A"), "--from");
    o.maxId = upperId(to.value_or(from.value_or("Z")), "--to");
    // A reversed range collapses to its start: `--from D --to B` selects D to D.
    if (o.maxId < o.minId)
        o.maxId = o.minId;
    o.eventCount = args.intOption("--considered").value_or(8);
    if (o.eventCount < 1 || o.eventCount > 8)
        throw CliError(ExitUsage, "--considered: 1 to 8 events");
    // Without `--ranks`, 999 ranks are asked for.
    o.rankCount = args.intOption("--ranks").value_or(999);
    o.detail = args.flag("--detail");
    o.singleRanks = args.flag("--single-ranks");
    o.onlyRated = !args.flag("--all-members");
    // `--single-ranks` and `--all-members` take effect only with `--detail`; otherwise they are
    // forced back to off and rated members only.
    if (!o.detail) {
        o.singleRanks = false;
        o.onlyRated = true;
    }
    // Expects exactly two numbers joined by '-'. "1-3" gives 1 and 3. "2" and "3-1" are usage
    // errors, and so is text stoi cannot read, because katFrom is set to -1 in that case.
    if (auto ages = args.option("--age-groups")) {
        const auto nums = core::splitList(*ages, '-');
        try {
            o.katFrom = nums.size() == 2 ? std::stoi(nums[0]) : -1;
            o.katTo = nums.size() == 2 ? std::stoi(nums[1]) : -1;
        } catch (...) {
            o.katFrom = -1;
        }
        if (o.katFrom < 0 || o.katTo < o.katFrom)
            throw CliError(ExitUsage, "--age-groups: FROM-TO, codes of the age groups (like 1-3)");
    }
    o.tenths = args.flag("--tenths");
    const bool noCalc = args.flag("--no-calc");
    const int firstPage = args.intOption("--first-page").value_or(1);
    args.positional(0, 0);
    auto gui = guiForPdf(a);
    auto s = openEventSession(ctx);
    // Definitions are read first so that explicitly given ids can be checked against them.
    auto defs = meet::readCombinedDefinitions(*s->store);
    if (!defs)
        throw CliError(ExitBadInput, defs.error().text());
    // Checks only ids the user typed. The default bounds A and Z need no matching definition, but
    // `--from Q` must name an existing one.
    for (const auto& [given, id, option] :
         {std::tuple{from.has_value(), o.minId, "--from"}, std::tuple{to.has_value(), o.maxId, "--to"}})
        if (given && std::none_of(defs->begin(), defs->end(), [&](const auto& d) { return d.id == id; }))
            throw CliError(ExitBadInput, std::string(option) + ": " + core::text("M206") + " (" + id + ")");
    // The printed list is told whether to compute before ranking, so `--no-calc` applies to both
    // paths.
    if (!a.table) {
        reports::TVelReport report;
        reports::CombinedList list(*s->store, o, firstPage);
        list.setup(report, !noCalc);
        return writeList(report, a, ctx, s->store->definitionsDir());
    }
    // With `--no-calc` the stored combined results are ranked as they are.
    if (!noCalc)
        if (auto st = meet::computeCombined(*s->store, o); !st)
            throw CliError(ExitBadInput, st.error().text());
    auto blocks = meet::combinedRanking(*s->store, o);
    if (!blocks)
        throw CliError(ExitBadInput, blocks.error().text());
    std::ostringstream t;
    t << "combined\tage_group\trank\tplace\tsw_id\tname\tyear\tclub\tsum\tstatus\tmissing";
    // The widest block sets the number of event columns, so every row and the header have the same
    // column count.
    size_t widest = 0;
    for (const auto& b : *blocks)
        widest = std::max(widest, b.events.size());
    if (o.detail)
        for (size_t i = 0; i < widest; ++i)
            t << "\tevent" << (i + 1);
    t << "\n";
    for (const auto& b : *blocks)
        for (const auto& l : b.lines) {
            t << b.def.id << "\t" << b.ageTitle << "\t" << l.rank << "\t" << l.rankText << "\t" << l.swId << "\t"
              << l.name << "\t" << (l.birthYear > 0 ? std::to_string(l.birthYear) : "") << "\t" << l.club << "\t"
              << l.sumText << "\t" << l.sortCode << "\t" << l.missing;
            if (o.detail)
                for (size_t i = 0; i < widest; ++i)
                    t << "\t" << (i < l.details.size() ? l.details[i].text : "");
            t << "\n";
        }
    return writeTable(t.str(), a, ctx);
}

int combinedDefine(Args& args, Context& ctx) {
    meet::CombinedDefinition d;
    const auto id = args.option("--id");
    d.name = args.required("--name");
    d.title = args.option("--title").value_or("");
    const std::string events = args.required("--events");
    // `sumType` is 1 for points and 0 for times, matching the sum column of `scores combined
    // list`.
    d.sumType = args.flag("--points") ? 1 : 0;
    d.finalSumType = args.flag("--latest-round") ? 1 : 0;
    d.surchargePercent = args.intOption("--surcharge-percent").value_or(0);
    d.surchargeFixed = args.intOption("--surcharge").value_or(0);
    d.disqualifyAll = args.flag("--disqualify-all");
    d.rankAll = args.flag("--rank-all");
    d.ageEvent = args.intOption("--age-event").value_or(0);
    const auto titles = core::splitList(args.option("--titles").value_or(""), ';');
    const auto minResults = args.intOption("--min-results");
    args.positional(0, 0);
    // Between one and eight numbers are allowed, separated by commas.
    const auto numbers = core::splitList(events, ',');
    if (numbers.empty() || numbers.size() > 8)
        throw CliError(ExitUsage, "--events: one to eight event numbers separated by ','");
    for (size_t k = 0; k < numbers.size(); ++k) {
        try {
            size_t used = 0;
            // stoi must use the whole trimmed text, so "5x" is refused. Negative numbers are
            // refused and 0 is accepted. Example: "1, 5,9" gives 1, 5 and 9. The error message
            // shows the untrimmed part.
            d.events[k] = std::stoi(core::trim(numbers[k]), &used);
            if (used != core::trim(numbers[k]).size() || d.events[k] < 0)
                throw std::invalid_argument("x");
        } catch (...) {
            throw CliError(ExitUsage, "--events: '" + numbers[k] + "' is not an event number");
        }
        // Titles are matched to events by position; events without a title get an empty column
        // title.
        d.columnTitles[k] = k < titles.size() ? core::trim(titles[k]) : std::string();
    }
    // Only positive event numbers count. For "1,0,9" given is 2, and that becomes the default for
    // `--min-results`.
    int given = 0;
    for (int e : d.events)
        given += e > 0 ? 1 : 0;
    d.minResults = minResults.value_or(given);
    auto s = openEventSession(ctx);
    // Without `--id`, `d.id` is left at its default value.
    if (id)
        d.id = upperId(*id, "--id");
    // A redefinition keeps the last calculation stamp of the definition with the same id. If
    // reading the definitions fails, the definition is saved without the stamp.
    auto existing = meet::readCombinedDefinitions(*s->store);
    if (existing)
        for (const auto& e : *existing)
            if (e.id == d.id)
                d.lastCalc = e.lastCalc;
    if (auto st = meet::saveCombinedDefinition(*s->store, d); !st)
        throw CliError(ExitBadInput, st.error().text());
    *ctx.out << d.id << "\t" << d.name << "\n";
    return ExitOk;
}

int combinedDelete(Args& args, Context& ctx) {
    const std::string id = upperId(args.required("--id"), "--id");
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    auto defs = meet::readCombinedDefinitions(*s->store);
    // A failed read is reported the same way as an id that does not exist.
    if (!defs || std::none_of(defs->begin(), defs->end(), [&](const auto& d) { return d.id == id; }))
        throw CliError(ExitBadInput, "--id: " + core::text("M206") + " (" + id + ")");
    if (auto st = meet::deleteCombinedDefinition(*s->store, id); !st)
        throw CliError(ExitBadInput, st.error().text());
    *ctx.out << "deleted\t" << id << "\n";
    return ExitOk;
}

int combinedList(Args& args, Context& ctx) {
    const OutputArgs a = outputArgs(args);
    args.positional(0, 0);
    auto gui = guiForPdf(a);
    auto s = openEventSession(ctx);
    if (!a.table) {
        reports::TVelReport report;
        reports::CombinedDefinitionsList list(*s->store);
        list.setup(report);
        return writeList(report, a, ctx, s->store->definitionsDir());
    }
    auto defs = meet::readCombinedDefinitions(*s->store);
    if (!defs)
        throw CliError(ExitBadInput, defs.error().text());
    std::ostringstream t;
    t << "id\tname\ttitle\tsum\tmin_results\trank_all\tsurcharge_percent\tsurcharge\tdisqualify_all\tage_event\t"
         "events\tlast_calc\n";
    for (const auto& d : *defs) {
        std::string ev;
        // Zero event numbers are skipped and the rest are joined by commas, for example 1, 0, 9
        // gives "1,9".
        for (int e : d.events)
            if (e > 0)
                ev += (ev.empty() ? "" : ",") + std::to_string(e);
        // A `sumType` of 0 is shown as "times"; any other value is shown as "points".
        t << d.id << "\t" << d.name << "\t" << d.title << "\t" << (d.sumType == 0 ? "times" : "points") << "\t"
          << d.minResults << "\t" << (d.rankAll ? 1 : 0) << "\t" << d.surchargePercent << "\t" << d.surchargeFixed
          << "\t" << (d.disqualifyAll ? 1 : 0) << "\t" << d.ageEvent << "\t" << ev << "\t" << d.lastCalc << "\n";
    }
    return writeTable(t.str(), a, ctx);
}

// Each comma-separated part must be a whole positive integer after trimming. "12, 7" gives 12 and
// 7, while "12a" or "0" is a usage error. An empty result is also refused.
std::vector<std::int64_t> teamIds(const std::string& text) {
    std::vector<std::int64_t> ids;
    for (const auto& part : core::splitList(text, ',')) {
        const std::string t = core::trim(part);
        try {
            size_t used = 0;
            const long long id = std::stoll(t, &used);
            if (used != t.size() || id <= 0)
                throw std::invalid_argument("x");
            ids.push_back(id);
        } catch (...) {
            throw CliError(ExitUsage, "--team: '" + t + "' is not a team number (VM-ID)");
        }
    }
    if (ids.empty())
        throw CliError(ExitUsage, "--team: give one or more team numbers (VM-ID) separated by ','");
    return ids;
}

// The federation's score form, blank or with the results.
int teamForm(Args& args, Context& ctx, const std::string& kind) {
    reports::TeamFormOptions o;
    // `kind` comes from `--form`; only "blank" and "results" are accepted, and "results" turns on
    // `o.results`.
    if (kind != "blank" && kind != "results")
        throw CliError(ExitUsage, "--form: '" + kind + "' is not blank or results");
    o.results = kind == "results";
    if (auto ids = args.option("--team"))
        o.teams = teamIds(*ids);
    // Place and pool are read before the session opens. When they are not given, they default to
    // the meet's main data once the store is available.
    const auto place = args.option("--place"), pool = args.option("--pool");
    const auto referee = core::splitList(args.option("--referee").value_or(""), ';');
    // At most three referee lines fit; each one is trimmed into its slot in order.
    if (referee.size() > 3)
        throw CliError(ExitUsage, "--referee: at most three lines (name and address) separated by ';'");
    for (size_t i = 0; i < referee.size(); ++i)
        o.referee[i] = core::trim(referee[i]);
    o.refereePhone = args.option("--referee-phone").value_or("");
    const auto round = args.option("--round");
    const OutputArgs a = outputArgs(args);
    args.positional(0, 0);
    auto gui = guiForPdf(a);
    auto s = openEventSession(ctx);
    o.place = place.value_or(s->store->mainData().place());
    o.pool = pool.value_or(s->store->mainData().poolName());
    if (round) {
        // A round by its number in the type's list, or as its text.
        const auto rounds = reports::teamFormRounds(s->store->mainData().teamCompetitionType());
        const std::string r = core::trim(*round);
        // A single digit from 1 to 9 picks a round by its 1-based position in the list for the
        // competition type. "2" with four rounds takes the second round, and "5" is a usage error.
        // Any other text, including "12", is taken as the round untrimmed.
        if (r.size() == 1 && r[0] >= '1' && r[0] <= '9') {
            const size_t n = static_cast<size_t>(r[0] - '0');
            if (n > rounds.size())
                throw CliError(ExitUsage, "--round: the competition has " + std::to_string(rounds.size()) +
                                              " rounds to choose from, not " + r);
            o.round = rounds[n - 1];
        } else {
            o.round = *round;
        }
    }
    if (!a.table) {
        reports::TVelReport report;
        reports::TeamForm form(*s->store, o);
        form.setup(report);
        return writeList(report, a, ctx, s->store->definitionsDir());
    }
    auto pages = reports::readTeamForms(*s->store, o);
    if (!pages)
        throw CliError(ExitBadInput, pages.error().text());
    std::ostringstream t;
    t << "vm_id\tclub\tgender\tteam\tslot\tevent\tdiscipline\tsw_id\tname\tlicence\ttime\tpoints\trunning_sum\n";
    for (const auto& page : *pages) {
        // The running sum restarts on each page and adds heatPoints line by line. It is written
        // only for the results form; the blank form leaves the column empty.
        std::int64_t sum = 0;
        for (const auto& l : page.lines) {
            sum += l.heatPoints;
            // A line without an entry shows 0 as the swimmer id. Gender 0 is written as M and
            // anything else as W.
            t << page.vmId << "\t" << page.club << "\t" << (page.gender == 0 ? "M" : "W") << "\t" << page.teamNumber
              << "\t" << l.slot << "\t" << l.event << "\t" << l.discipline << "\t" << (l.entered ? l.member : 0) << "\t"
              << l.name << "\t" << l.licence << "\t" << l.time << "\t" << l.points << "\t"
              << (o.results ? std::to_string(sum) : std::string()) << "\n";
        }
    }
    return writeTable(t.str(), a, ctx);
}

int teams(Args& args, Context& ctx) {
    // `--form` diverts to the team form before any other option is read, so the scoring options
    // apply only without it.
    if (auto form = args.option("--form"))
        return teamForm(args, ctx, *form);
    const OutputArgs a = outputArgs(args);
    reports::TeamListOptions o;
    o.scores.slots = args.option("--slots").value_or("1-28");
    o.scores.rankSlots = args.option("--rank-slots").value_or("");
    // Neither flag or both flags select both genders. `--men` alone selects men only, and
    // `--women` alone women only.
    const bool men = args.flag("--men"), women = args.flag("--women");
    o.men = men || !women;
    o.women = women || !men;
    o.names = args.flag("--names");
    o.heatLists = !args.flag("--no-heat-lists");
    o.firstPage = args.intOption("--first-page").value_or(1);
    args.positional(0, 0);
    auto gui = guiForPdf(a);
    auto s = openEventSession(ctx);
    if (!a.table) {
        reports::TVelReport report;
        reports::TeamScoreList list(*s->store, o);
        list.setup(report);
        return writeList(report, a, ctx, s->store->definitionsDir());
    }
    // Scores are computed for the slot selection only. The gender choice is applied afterwards
    // when the rows are written.
    auto scores = meet::computeTeamScores(*s->store, o.scores);
    if (!scores)
        throw CliError(ExitBadInput, scores.error().text());
    std::ostringstream t;
    t << "gender\trank\tvm_id\tclub\tteam\tname\tswims\taverage\tpoints\tmembers\n";
    for (const auto& team : *scores) {
        // Teams of a gender that was not selected are skipped. Gender values other than 0 and 1
        // are never skipped.
        if ((team.gender == 0 && !o.men) || (team.gender == 1 && !o.women))
            continue;
        t << (team.gender == 0 ? "M" : "W") << "\t" << team.rank << "\t" << team.vmId << "\t" << team.club << "\t"
          << team.teamNumber << "\t" << team.name << "\t" << team.swims << "\t"
          << (team.swims > 0 ? std::to_string(team.average()) : "") << "\t" << team.points << "\t"
          << core::joinList(team.memberNames, ';') << "\n";
    }
    return writeTable(t.str(), a, ctx);
}

} // namespace

// Registers each subcommand with its usage and help text. The shared output options string is
// appended to the usage of every command that can print.
void registerScoreCommands(Registry& r) {
    const std::string output = "[--format tsv|pdf|html|txt] [--out FILE]";
    r.add(std::make_unique<SimpleCommand>(
        "scores clubs", "[--events SEL] [--withdrawn] [--all-clubs] " + output,
        "compute and show the club figures: swimmers, entries, licence stamps, entry and penalty fees", clubs));
    r.add(std::make_unique<SimpleCommand>("scores medals",
                                          "[--events SEL] [--by club|region|nation] [--all] [--first-page N] " + output,
                                          "the medal table of the selected events", medals));
    r.add(std::make_unique<SimpleCommand>(
        "scores standings", "--definition NAME.ptl | --list [--events SEL] [--first-page N] " + output,
        "the points standings of a standings definition (meet or definitions directory)", standings));
    r.add(std::make_unique<SimpleCommand>(
        "scores combined",
        "[--from ID] [--to ID] [--considered N] [--ranks N] [--detail] [--single-ranks] [--all-members] "
        "[--age-groups FROM-TO] [--tenths] [--no-calc] [--first-page N] " +
            output,
        "compute and rank the combined events (the first N events of each, default all)", combined));
    r.add(std::make_unique<SimpleCommand>(
        "scores combined define",
        "[--id LETTER] --name TEXT --events \"1,5,9\" [--titles \"100 FR;200 BK\"] [--title TEXT] [--points] "
        "[--latest-round] [--min-results N] [--rank-all] [--surcharge-percent P | --surcharge N] [--disqualify-all] "
        "[--age-event N]",
        "add or change a combined event", combinedDefine));
    r.add(std::make_unique<SimpleCommand>("scores combined delete", "--id LETTER",
                                          "delete a combined event and its members", combinedDelete));
    r.add(std::make_unique<SimpleCommand>(
        "scores teams",
        "[--slots \"1-28\"] [--rank-slots SLOTS] [--no-heat-lists] [--men|--women] [--names] [--first-page N] | "
        "--form blank|results [--team ID,...] [--place TEXT] [--pool TEXT] [--referee \"NAME;ADDRESS;TOWN\"] "
        "[--referee-phone TEXT] [--round N|TEXT] " +
            output,
        "compute, store and rank the club-team scores (the printed ranking starts with the result lists of the "
        "--rank-slots events), or the federation's team form, blank or with the results",
        teams));
    r.add(std::make_unique<SimpleCommand>("scores combined list", output, "the combined-event definitions",
                                          combinedList));
}

} // namespace wavelo::cli
