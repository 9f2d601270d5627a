// DSV commands: import a club entry list, definitions list or result list into the open meet.

#include "app/ProgramSettings.h"
#include "cli/Command.h"
#include "core/Prompter.h"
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

} // namespace

void registerDsvCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "import dsv", "FILE [--create-events] [--yes]",
        "import a DSV file (format 4, 6, 7 or 8; .dsv* or .zip): club entry list, definitions list "
        "(with --create-events into an empty meet: sessions, events, age groups) or result list "
        "(results, splits, reaction times, relay swimmers, disqualifications)",
        importDsv));
}

} // namespace wavelo::cli
