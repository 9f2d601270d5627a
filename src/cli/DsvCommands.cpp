// DSV commands: import a club entry list, definitions list or result list into the open meet; write
// the definitions list, club entry lists, the meet result list and club result lists.

#include "app/ProgramSettings.h"
#include "cli/Command.h"
#include "core/Prompter.h"
#include "exchange/DsvExport.h"
#include "exchange/DsvImport.h"
#include "store/lifecycle/MeetStore.h"

#include <ostream>

namespace wavelo::cli {

namespace {

using namespace wavelo::exchange;

struct DsvSession {
    std::string dataDir;
    std::unique_ptr<core::TVelIniFile> settings;
    std::unique_ptr<store::MeetStore> store;
};

std::unique_ptr<DsvSession> openMeet(const Context& ctx) {
    auto s = std::make_unique<DsvSession>();
    s->dataDir = ctx.dataDir.empty() ? app::defaultDataDirectory() : ctx.dataDir;
    s->settings = std::make_unique<core::TVelIniFile>(app::programSettingsPath());
    s->store = std::make_unique<store::MeetStore>(s->dataDir, s->settings.get());
    if (auto st = s->store->startUp(); !st)
        throw CliError(ExitBadInput, st.error().text());
    int n = ctx.meet ? *ctx.meet : s->settings->readInteger("Meeting", "LastMT-ID", -1);
    if (n <= 0)
        throw CliError(ExitBadInput, "no meet chosen: give --meet N (no meet was opened before)");
    if (!store::isMeetDirectory(s->dataDir, store::meetDirectoryName(n)))
        throw CliError(ExitBadInput,
                       "meet " + std::to_string(n) + ": no meet in " + store::meetDirectoryPath(s->dataDir, n));
    if (auto r = s->store->openMeet(n); !r)
        throw CliError(ExitBadInput, r.error().text());
    return s;
}

int importDsv(Args& args, Context& ctx) {
    LenexImportOptions options;
    const bool yes = args.flag("--yes");
    options.createEvents = args.flag("--create-events");
    options.createAgeGroups = options.createEvents;
    auto pos = args.positional(1, 1);
    TVelDsvReader reader;
    if (!reader.loadFromFile(pos[0])) {
        std::string lines;
        for (const auto& e : reader.errors())
            lines += (lines.empty() ? "" : "\n") + e;
        throw CliError(ExitBadInput, lines);
    }
    auto s = openMeet(ctx);
    core::StreamPrompter prompter(*ctx.err, yes);
    options.ask = &prompter;
    // Clubs of result lists outside the federation carry no number: they get a code from their name.
    options.assignMissingCodes = true;
    DsvSource source(reader);
    auto r = importEntries(*s->store, source, options);
    if (!r) {
        const auto& id = r.error().textId;
        throw CliError(id == "M276" || id == "M299" || id == "M300" ? ExitRefused : ExitBadInput, r.error().text());
    }
    const auto& rep = r.value();
    auto& out = *ctx.out;
    out << "what\tnew\texisting\n";
    out << "clubs\t" << rep.clubsNew << "\t" << rep.clubsExisting << "\n";
    out << "swimmers\t" << rep.swimmersNew << "\t" << rep.swimmersExisting << "\n";
    out << "relays\t" << rep.relaysNew << "\t" << rep.relaysExisting << "\n";
    out << "entries\t" << rep.entriesNew << "\t" << rep.entriesExisting << "\n";
    if (rep.results > 0)
        out << "results\t" << rep.results << "\t0\n";
    if (rep.eventsCreated)
        out << "events\t" << rep.eventsCreated << "\t0\n";
    if (rep.skippedEntries)
        *ctx.err << "skipped entries: " << rep.skippedEntries << "\n";
    for (const auto& w : rep.warnings)
        *ctx.err << "warning: " << w << "\n";
    for (const auto& l : rep.log)
        *ctx.err << l << "\n";
    return ExitOk;
}

int exportDsvCmd(Args& args, Context& ctx) {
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
    args.positional(0, 0);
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
    if (format != "7")
        throw CliError(ExitBadInput, "--format: '" + format + "' is not written (format 7 is)");
    o.format = 7;
    auto s = openMeet(ctx);
    auto r = exportDsv(*s->store, o, *out);
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    for (const auto& w : r->warnings)
        *ctx.err << "warning: " << w << "\n";
    *ctx.out << "file\tevents\tclubs\tswimmers\trelays\tentries\tresults\n";
    for (const auto& f : r->files)
        *ctx.out << f << "\t" << r->events << "\t" << r->clubs << "\t" << r->persons << "\t" << r->relays << "\t"
                 << r->entries << "\t" << r->results << "\n";
    return ExitOk;
}

} // namespace

void registerDsvCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "import dsv", "FILE [--create-events] [--yes]",
        "import a DSV file (format 4, 6, 7 or 8; .dsv* or .zip): club entry list, definitions list "
        "(with --create-events into an empty meet: sessions, events, age groups) or result list "
        "(results, splits, reaction times, relay swimmers, disqualifications)",
        importDsv));
    registry.add(std::make_unique<SimpleCommand>(
        "export dsv",
        "--kind definition|entries|results|club-results [--format 7] [--clubs MASK] [--organizer TEXT] "
        "[--host TEXT] [--contact NAME] [--email ADDRESS] [--zip] --out FILE",
        "write the meet as a DSV format 7 file (UTF-8): the definitions list (invitation), one club entry list or "
        "club result list per club (the club's name added to the file name when there are several), or the meet "
        "result list; with --zip each file packed into a .zip of the same name",
        exportDsvCmd));
}

} // namespace wavelo::cli
