// Federation entry disks and the Swiss formats: entry disks of every registered format, the SSCHV
// transfer sets, the Swiss Timing entry file, the federation's licence data and the converter of a
// Lenex results file to the federation's central results set.

#include "cli/EventSession.h"
#include "core/values/Texts.h"
#include "exchange/EntryDisk.h"

#include <ostream>

namespace wavelo::cli {

namespace {

using namespace wavelo::exchange;

ExitCode exitOf(const Error& e) { return e.textId == "M335" ? ExitRefused : ExitBadInput; }

int importDisk(Args& args, Context& ctx) {
    const std::string formatName = args.option("--format").value_or("ssch");
    const std::string club = args.option("--club").value_or("");
    auto pos = args.positional(1, 1);
    auto format = findEntryDiskFormat(formatName);
    if (!format) {
        std::string names;
        for (const auto& f : entryDiskFormats())
            names += (names.empty() ? "" : ", ") + f.key + " (" + f.name + ")";
        throw CliError(ExitUsage, "--format: '" + formatName + "' is none of " + names);
    }
    auto s = openEventSession(ctx);
    EntryDiskMeet meet = EntryDiskMeet::load(*s->store);
    auto disk = openEntryDisk(*format, {pos[0], club, &meet});
    if (!disk)
        throw CliError(exitOf(disk.error()), disk.error().text());
    *ctx.err << disk.value()->clubCode() << " - " << disk.value()->clubName() << "\n" << disk.value()->info() << "\n";
    auto r = importEntryDisk(*s->store, **disk);
    if (!r)
        throw CliError(exitOf(r.error()), r.error().text());
    const auto& rep = r->import;
    *ctx.out << "what\tnew\texisting\n";
    *ctx.out << "clubs\t" << rep.clubsNew << "\t" << rep.clubsExisting << "\n";
    *ctx.out << "swimmers\t" << rep.swimmersNew << "\t" << rep.swimmersExisting << "\n";
    *ctx.out << "relays\t" << rep.relaysNew << "\t" << rep.relaysExisting << "\n";
    *ctx.out << "entries\t" << rep.entriesNew << "\t" << rep.entriesExisting << "\n";
    for (const auto& w : rep.warnings)
        *ctx.err << "warning: " << w << "\n";
    for (const auto& l : rep.log)
        *ctx.err << l << "\n";
    if (!r->invalidEntries.empty()) {
        *ctx.err << core::text("M3").substr(0, core::text("M3").find(':')) << " (" << r->invalidEntries.size() << " "
                 << core::text("G5") << "):\n";
        for (const auto& l : r->invalidEntries)
            *ctx.err << "  " << l << "\n";
    }
    return ExitOk;
}

} // namespace

void registerSwissCommands(Registry& registry) {
    std::string formats;
    for (const auto& f : entryDiskFormats())
        formats += (formats.empty() ? "" : ", ") + f.key;
    registry.add(std::make_unique<SimpleCommand>(
        "import disk", "DIR [--format NAME] [--club CODE]",
        "import one club's entries from a federation entry disk (a transfer directory): its club, swimmers, "
        "relay teams and entries; an entry no meet event takes (by discipline, gender and age) is listed as "
        "invalid; --format names the federation format (default ssch, the SSCHV entries disk; the formats "
        "registered: " +
            formats + "); --club gives the club code for formats that need one; refused while the meet has a "
                      "team competition",
        importDisk));
}

} // namespace wavelo::cli
