// DSV commands: import a club entry list, definitions list or result list into the open meet; write
// the definitions list, club entry lists, the meet result list and club result lists.

#include "app/ProgramSettings.h"
#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/Prompter.h"
#include "core/values/TextLists.h"
#include "exchange/DsvExport.h"
#include "exchange/DsvImport.h"
#include "store/lifecycle/MeetStore.h"

#include <QTime>

#include <ostream>

namespace wavelo::cli {

namespace {

using namespace wavelo::exchange;

// Options are read before the file is loaded, and the file is loaded before the meet is opened, so
// a broken file fails without touching the meet. createAgeGroups always follows createEvents.
int importDsv(Args& args, Context& ctx) {
    LenexImportOptions options;
    const bool yes = args.flag("--yes");
    options.createEvents = args.flag("--create-events");
    options.createAgeGroups = options.createEvents;
    const bool partial = args.flag("--partial");
    auto pos = args.positional(1, 1);
    TVelDsvReader reader;
    // With --partial the reader keeps what comes before a cut-off end instead of failing the load.
    reader.setTakePartial(partial);
    if (!reader.loadFromFile(pos[0])) {
        // Every reader error goes into the message, one per line, and the command exits with
        // ExitBadInput.
        std::string lines;
        for (const auto& e : reader.errors())
            lines += (lines.empty() ? "" : "\n") + e;
        throw CliError(ExitBadInput, lines);
    }
    auto s = openEventSession(ctx);
    // Questions go to the error stream; with --yes the prompter answers them yes.
    core::StreamPrompter prompter(*ctx.err, yes);
    options.ask = &prompter;
    // Clubs of result lists outside the federation carry no number: they get a code from their name.
    options.assignMissingCodes = true;
    DsvSource source(reader);
    auto r = importEntries(*s->store, source, options);
    if (!r) {
        const auto& id = r.error().textId;
        // Three specific text ids exit with ExitRefused; every other import error exits with
        // ExitBadInput.
        throw CliError(id == "M276" || id == "M299" || id == "M300" ? ExitRefused : ExitBadInput, r.error().text());
    }
    const auto& rep = r.value();
    auto& out = *ctx.out;
    // A TSV table of new and existing counts. The results and events rows appear only when they
    // are nonzero, with 0 in their existing column.
    out << "what\tnew\texisting\n";
    out << "clubs\t" << rep.clubsNew << "\t" << rep.clubsExisting << "\n";
    out << "swimmers\t" << rep.swimmersNew << "\t" << rep.swimmersExisting << "\n";
    out << "relays\t" << rep.relaysNew << "\t" << rep.relaysExisting << "\n";
    out << "entries\t" << rep.entriesNew << "\t" << rep.entriesExisting << "\n";
    if (rep.results > 0)
        out << "results\t" << rep.results << "\t0\n";
    if (rep.eventsCreated)
        out << "events\t" << rep.eventsCreated << "\t0\n";
    // Skipped entries, warnings and log lines go to the error stream, so the output table stays
    // plain TSV.
    if (rep.skippedEntries)
        *ctx.err << "skipped entries: " << rep.skippedEntries << "\n";
    for (const auto& w : rep.warnings)
        *ctx.err << "warning: " << w << "\n";
    for (const auto& l : rep.log)
        *ctx.err << l << "\n";
    return ExitOk;
}

int exportDsvCmd(Args& args, Context& ctx) {
    // Without --kind the command writes the result list, and without --format it writes format 7.
    const std::string kindText = args.option("--kind").value_or("results");
    const std::string format = args.option("--format").value_or("7");
    const auto out = args.option("--out");
    DsvExportOptions o;
    o.clubMask = args.option("--clubs").value_or("");
    o.organizer = args.option("--organizer").value_or("");
    o.host = args.option("--host").value_or("");
    o.contact.name = args.option("--contact").value_or("");
    o.contact.email = args.option("--email").value_or("");
    o.zip = args.flag("--zip");
    const auto deadline = args.option("--deadline");
    // Allows no positional arguments; only options are accepted.
    args.positional(0, 0);
    // --out is checked only after every option has been read.
    if (!out)
        throw CliError(ExitUsage, "option --out is required");
    if (kindText == "definition")
        o.kind = DsvExportKind::Definition;
    else if (kindText == "entries")
        o.kind = DsvExportKind::Entries;
    else if (kindText == "results")
        o.kind = DsvExportKind::Results;
    else if (kindText == "club-results")
        o.kind = DsvExportKind::ClubResults;
    else
        throw CliError(ExitBadInput,
                       "--kind: '" + kindText + "' is none of definition, entries, results, club-results");
    if (format != "7" && format != "4")
        throw CliError(ExitBadInput, "--format: '" + format + "' is not written (formats 7 and 4 are)");
    // After the check above, format is either "4" or "7", so this maps it directly.
    o.format = format == "4" ? 4 : 7;
    // The format and kind combination is refused before any deadline is parsed and before the meet
    // is opened.
    if (o.format == 4 && o.kind == DsvExportKind::Definition)
        throw CliError(ExitBadInput, "--format 4: format 4 has no definitions list (format 7 has)");
    if (deadline) {
        // "DATE" or "DATE TIME"; the date as 2025-03-01 or 01.03.2025, the time as 18:00.
        const std::string text = core::trim(*deadline);
        // The text is split at the first space only: "01.03.2025 18:00" gives the date
        // "01.03.2025" and the time "18:00"; with no space the whole text is the date and
        // deadlineTime stays unset.
        const auto blank = text.find(' ');
        o.deadline = store::parseMainDate(text.substr(0, blank));
        if (blank != std::string::npos) {
            const std::string t = core::trim(text.substr(blank + 1));
            // The pattern "H:mm" takes a one- or two-digit hour, so both "9:30" and "18:00" read.
            o.deadlineTime = QTime::fromString(QString::fromStdString(t), QStringLiteral("H:mm"));
            if (!o.deadlineTime.isValid())
                throw CliError(ExitBadInput, "--deadline: time '" + t + "' does not read (18:00)");
        }
        // The time is checked before the date, so a bad time is reported even when the date is bad
        // too.
        if (!o.deadline.isValid())
            throw CliError(ExitBadInput, "--deadline: date '" + text.substr(0, blank) +
                                             "' does not read (2025-03-01 or 01.03.2025, a time may follow)");
        // A deadline given for any other kind is refused, but only after it has been parsed.
        if (o.kind != DsvExportKind::Definition)
            throw CliError(ExitBadInput, "--deadline: only the definitions list names an entry deadline");
    }
    auto s = openEventSession(ctx);
    auto r = exportDsv(*s->store, o, *out);
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    for (const auto& w : r->warnings)
        *ctx.err << "warning: " << w << "\n";
    *ctx.out << "file\tevents\tclubs\tswimmers\trelays\tentries\tresults\n";
    // One row per written file; every row repeats the same totals for the whole export.
    for (const auto& f : r->files)
        *ctx.out << f << "\t" << r->events << "\t" << r->clubs << "\t" << r->persons << "\t" << r->relays << "\t"
                 << r->entries << "\t" << r->results << "\n";
    return ExitOk;
}

} // namespace

// Registers both DSV commands; their help text is the description the user sees.
void registerDsvCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "import dsv", "FILE [--create-events] [--partial] [--yes]",
        "import a DSV file (format 4, 6, 7 or 8; .dsv* or .zip): club entry list, definitions list "
        "(with --create-events into an empty meet: sessions, events, age groups) or result list "
        "(results, splits, reaction times, relay swimmers, disqualifications); a file that does not end with "
        "DATEIENDE was cut off and imports nothing (exit 2, its last line named) unless --partial takes the "
        "part before, with a warning saying so",
        importDsv));
    registry.add(std::make_unique<SimpleCommand>(
        "export dsv",
        "--kind definition|entries|results|club-results [--format 7|4] [--clubs MASK] [--organizer TEXT] "
        "[--host TEXT] [--contact NAME] [--email ADDRESS] [--deadline DATE[ TIME]] [--zip] --out FILE",
        "write the meet as a DSV file, format 7 (UTF-8) or format 4 (ANSI code page; no definitions list): the "
        "definitions list (invitation, its entry deadline from --deadline, time 18:00 when none is given), one club "
        "entry list or club result list per club (the club's name added to the file name when there are several), "
        "or the meet result list; with --zip each file packed into a .zip of the same name",
        exportDsvCmd));
}

} // namespace wavelo::cli
