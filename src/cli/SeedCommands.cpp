// Commands: seed, startlist, schedule, finals.

#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/values/SwimCodes.h"
#include "meet/EntryRules.h"
#include "meet/Finals.h"
#include "meet/Schedule.h"
#include "meet/Seeding.h"
#include "meet/TRennTable.h"

#include <ostream>
#include <set>

namespace wavelo::cli {

namespace {

using store::Param;
using store::Value;

// An event cursor over the meet database, the base database and the meeting settings. startlist
// and finals use it to walk the selected events.
meet::TRennTable eventCursor(EventSession& s) {
    return meet::TRennTable(*s.store->meet().dbMeeting(), s.store->base().dbStamm(), s.store->meetingIni());
}

int seed(Args& args, Context& ctx) {
    const std::string sel = args.option("--events").value_or("");
    meet::SeedOptions o;
    const int mode = args.intOption("--mode").value_or(0);
    // The mode is range-checked here because it is cast straight to SeedMode below.
    if (mode < 0 || mode > 5)
        throw CliError(ExitUsage, "--mode: 0 plain, 1 one main heat per age group, 2 grouped by age group, 3 by the "
                                  "results of --source-event, 4 cyclic lane rotation of teams, 5 the same over "
                                  "gender-numbered events");
    o.mode = static_cast<meet::SeedMode>(mode);
    o.fastHeatsFirst = args.flag("--fast-first");
    o.oldestFirst = args.flag("--oldest-first");
    o.mainHeatsAtEnd = args.flag("--main-heats-at-end");
    o.sourceEvent = args.intOption("--source-event").value_or(0);
    o.remove = args.flag("--remove");
    args.positional(0, 0);
    // Mode 3 needs --source-event unless --remove is given, because removing lanes needs no
    // results to seed from.
    if (o.mode == meet::SeedMode::ByResults && o.sourceEvent <= 0 && !o.remove)
        throw CliError(ExitUsage, "--mode 3 needs --source-event N");
    auto s = openEventSession(ctx);
    meet::Seeding calc(*s->store);
    auto r = calc.run(sel, o);
    if (!r)
        failWith(r.error(), nullptr, false);
    *ctx.out << "events\tentries\n" << r->events << "\t" << r->entries << "\n";
    // Entries that could not be placed go to the error stream, so standard output stays a table.
    for (const auto& u : r->unplaced)
        *ctx.err << "not placed: " << u.name << ", " << u.club << ", event " << u.event << "\n";
    return ExitOk;
}

int startlist(Args& args, Context& ctx) {
    const std::string sel = args.option("--events").value_or("");
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    auto rt = eventCursor(*s);
    rt.select(sel, false, true);
    const store::Database& db = *s->store->meet().dbMeeting();
    *ctx.out << "event\tround\theat\tlane\tname\tclub\tentry_time\n";
    // Keyed by event and first stage, so an event reached through several selected items is
    // printed only once.
    std::set<std::pair<int, int>> done;
    while (rt.next()) {
        const int stage = rt.stage();
        // The event item stands for the heats; a final item for the final and the A, B, C finals.
        const int from = stage == -1 ? core::stage::Prelim : stage;
        const int to = stage == core::stage::Final ? core::stage::FinalC : from;
        if (!done.insert({rt.number(), from}).second)
            continue;
        // Lauf > 0 keeps only seeded entries. The LEFT JOIN keeps entries that have no swimmer
        // row, with empty name columns. Rows are ordered by round, heat and lane.
        auto r = db.select("SELECT m.RecType, m.Lauf, m.Bahn, s.Name, s.Vorname, s.KlubAbk, m.RiZeit FROM meldung m "
                           "LEFT JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" WHERE m.Nummer = ?1 AND m.RecType "
                           "BETWEEN ?2 AND ?3 AND m.Lauf > 0 ORDER BY m.RecType, m.Lauf, m.Bahn",
                           {Param{"", Value(rt.number())}, Param{"", Value(from)}, Param{"", Value(to)}});
        if (!r)
            throw CliError(ExitBadInput, r.error().text());
        for (const auto& row : r->rows) {
            // Prints "Name, Vorname", or just Name when the first name is empty.
            const std::string first = row[4].toText();
            *ctx.out << rt.number() << "\t" << row[0].toText() << "\t" << row[1].toText() << "\t" << row[2].toText()
                     << "\t" << row[3].toText() << (first.empty() ? "" : ", " + first) << "\t" << row[5].toText()
                     << "\t" << meet::entryTimeText(static_cast<core::SwimTime>(row[6].toInt())) << "\n";
        }
    }
    return ExitOk;
}

int schedule(Args& args, Context& ctx) {
    meet::ScheduleOptions o;
    auto period = args.option("--period");
    // If not given, the pause defaults to 30 seconds and rounding to 5 minutes.
    o.pauseSeconds = args.intOption("--pause").value_or(30);
    o.setEventStart = args.flag("--set-start");
    o.roundMinutes = args.intOption("--round").value_or(5);
    args.positional(0, 0);
    if (o.pauseSeconds < 0)
        throw CliError(ExitUsage, "--pause: seconds, 0 or more");
    if (o.roundMinutes < 1)
        throw CliError(ExitUsage, "--round: minutes, at least 1");
    auto s = openEventSession(ctx);
    // Without --period, every period number in abschnitte is listed, space-separated, for example
    // "1 2 3 ". A failed query leaves the list empty.
    if (period) {
        o.periods = *period;
    } else {
        auto r = s->store->meet().dbMeeting()->select("SELECT Nummer FROM abschnitte ORDER BY Nummer");
        if (r)
            for (const auto& row : r->rows)
                o.periods += row[0].toText() + " ";
    }
    auto r = meet::computeSchedule(*s->store, o);
    if (!r)
        failWith(r.error(), nullptr, false);
    *ctx.out << "period\tevent\tstage\tdiscipline\theats\tstart\tduration\n";
    // Each period prints its rows, then a total row with the event and stage columns left empty.
    for (const auto& p : *r) {
        for (const auto& row : p.rows)
            *ctx.out << p.number << "\t" << row.event << "\t" << row.stage << "\t" << row.discipline << "\t"
                     << row.heats << "\t" << row.startText << "\t" << row.durationText << "\n";
        *ctx.out << p.number << "\t\t\ttotal\t" << p.totalHeats << "\t" << p.startText << "\t" << p.totalText << "\n";
    }
    return ExitOk;
}

// Collects every selected event's age groups that have finals and rebuilds their next rounds in
// one call. Then it prints the row count found for each group.
int finals(Args& args, Context& ctx) {
    const std::string sel = args.option("--events").value_or("");
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    auto rt = eventCursor(*s);
    rt.select(sel, true, true);
    store::Database& db = *s->store->meet().dbMeeting();
    *ctx.out << "event\tage_group\tfrom\trows\n";
    // Every age group's next round in one transaction: a refused one leaves the meet as it was.
    std::vector<meet::NextRoundGroup> groups;
    while (rt.next()) {
        // Only event items (stage -1) are used, so an event is not handled twice through its final
        // items.
        if (rt.stage() != -1)
            continue;
        for (const auto& g : rt.ageGroups()) {
            if (g.finals <= 0)
                continue;
            // Semi-finals that are ranked feed the final; otherwise the heats feed the next round.
            bool fromSemis = false;
            // Only in this finals combination are the ranked semi-final rows counted. Any ranked
            // row switches the group to semi-finals, and a failed query leaves it on heats.
            if (g.finals == 4 && g.finalsEff == 2) {
                auto r = db.select(
                    "SELECT COUNT(*) FROM meldung WHERE Nummer = ?1 AND KatCode = ?2 AND RecType = ?3 "
                    "AND Rang > 0",
                    {Param{"", Value(rt.number())}, Param{"", Value(g.code)}, Param{"", Value(core::stage::Semi)}});
                fromSemis = r && !r->rows.empty() && r->rows[0][0].toInt() > 0;
            }
            groups.push_back({rt.number(), g.code, fromSemis});
        }
    }
    if (auto st = meet::rebuildNextRounds(*s->store, groups); !st)
        failWith(st.error(), nullptr, st.error().textId == "RESULTS");
    for (const auto& g : groups) {
        // Counts the group's rows after the rebuild, over record type 9 only when fed from
        // semi-finals, otherwise over the listed types. A failed count prints 0.
        auto n = db.select("SELECT COUNT(*) FROM meldung WHERE Nummer = ?1 AND KatCode = ?2 AND RecType IN " +
                               std::string(g.fromSemis ? "(9)" : "(9, 10, 20, 30, 50)"),
                           {Param{"", Value(g.event)}, Param{"", Value(g.katCode)}});
        *ctx.out << g.event << "\t" << g.katCode << "\t" << (g.fromSemis ? "semi-finals" : "heats") << "\t"
                 << (n && !n->rows.empty() ? n->rows[0][0].toInt() : 0) << "\n";
    }
    return ExitOk;
}

} // namespace

// Registers the four commands, each with its usage line and help text.
void registerSeedCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "seed",
        "[--events SEL] [--mode 0-5] [--fast-first] [--oldest-first] [--main-heats-at-end] [--source-event N] "
        "[--remove]",
        "seed the heats of the selected events into heats and lanes (--remove takes the lanes off)", seed));
    registry.add(std::make_unique<SimpleCommand>("startlist", "[--events SEL]",
                                                 "start list: event, round, heat, lane, name, club, entry time (TSV)",
                                                 startlist));
    registry.add(std::make_unique<SimpleCommand>(
        "schedule", "[--period \"1 2\"] [--pause S] [--set-start] [--round M]",
        "estimate and store heat counts, durations and start times per period (TSV)", schedule));
    registry.add(std::make_unique<SimpleCommand>(
        "finals", "[--events SEL]", "build the semi-finals and finals of every age group from the current ranks",
        finals));
}

} // namespace wavelo::cli
