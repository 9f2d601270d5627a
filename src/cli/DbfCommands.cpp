// KNZB and Aquabec commands: a club's entry tables read from a directory, the club's KNZB entry
// tables and the meet's Aquabec result tables written into one.

#include "cli/EventSession.h"
#include "core/Prompter.h"
#include "core/values/Texts.h"
#include "exchange/Aquabec.h"
#include "exchange/Knzb.h"

#include <ostream>

namespace wavelo::cli {

namespace {

using namespace wavelo::exchange;

// The counts table goes to the output stream and everything else goes to the error stream, so
// under --json only the table is converted.
void printReport(const LenexImportReport& rep, Context& ctx) {
    auto& out = *ctx.out;
    out << "what\tnew\texisting\n";
    out << "clubs\t" << rep.clubsNew << "\t" << rep.clubsExisting << "\n";
    out << "swimmers\t" << rep.swimmersNew << "\t" << rep.swimmersExisting << "\n";
    out << "relays\t" << rep.relaysNew << "\t" << rep.relaysExisting << "\n";
    out << "entries\t" << rep.entriesNew << "\t" << rep.entriesExisting << "\n";
    if (rep.skippedEntries)
        *ctx.err << "skipped entries: " << rep.skippedEntries << "\n";
    for (const auto& w : rep.warnings)
        *ctx.err << "warning: " << w << "\n";
    for (const auto& l : rep.log)
        *ctx.err << l << "\n";
}

// Tables that do not read (M119 among them) are bad input, as with every other reader; event
// conflicts and a club that is no base club are refusals.
ExitCode exitOf(const Error& e) {
    const auto& id = e.textId;
    // Only these three ids give ExitRefused; every other error, including one with an empty id,
    // gives ExitBadInput.
    return id == "M276" || id == "M299" || id == "M138" ? ExitRefused : ExitBadInput;
}

int importKnzb(Args& args, Context& ctx) {
    const auto club = args.option("--club");
    const bool yes = args.flag("--yes");
    auto pos = args.positional(1, 1);
    // A missing or empty --club is a refusal, exit 3, not a usage error, and it is raised before
    // the directory is read.
    if (!club || club->empty())
        throw CliError(ExitRefused, core::text("M138") + " (give --club CODE: the club whose entries these are)");
    // The tables are read before the meet is opened: a directory that does not read touches nothing.
    auto disk = KnzbDisk::open(pos[0]);
    if (!disk)
        throw CliError(exitOf(disk.error()), disk.error().text());
    // The session is opened only after KnzbDisk::open succeeded. The prompter writes to the error
    // stream and receives `yes` from --yes.
    auto s = openEventSession(ctx);
    core::StreamPrompter prompter(*ctx.err, yes);
    LenexImportOptions options;
    options.ask = &prompter;
    auto r = importKnzbDirectory(*s->store, pos[0], *club, options);
    if (!r)
        throw CliError(exitOf(r.error()), r.error().text());
    *ctx.err << disk->infoText() << "\n";
    for (const auto& n : disk->notes)
        *ctx.err << "note: " << n << "\n";
    printReport(r.value(), ctx);
    return ExitOk;
}

int importAquabec(Args& args, Context& ctx) {
    const bool yes = args.flag("--yes");
    auto pos = args.positional(1, 1);
    // Same order as the KNZB import: the directory is read first, and a read error maps through
    // exitOf before the session opens.
    auto disk = AquabecDisk::open(pos[0]);
    if (!disk)
        throw CliError(exitOf(disk.error()), disk.error().text());
    auto s = openEventSession(ctx);
    core::StreamPrompter prompter(*ctx.err, yes);
    LenexImportOptions options;
    options.ask = &prompter;
    auto r = importAquabecDirectory(*s->store, pos[0], options);
    if (!r)
        throw CliError(exitOf(r.error()), r.error().text());
    *ctx.err << disk->infoText() << "\n";
    printReport(r.value(), ctx);
    return ExitOk;
}

// A directory that holds files is refused unless --yes is given; e.g. files = 3 without --yes is
// exit 3, and files = 0 always passes.
void refuseFullDir(const std::string& dir, bool yes, int files) {
    if (files > 0 && !yes)
        throw CliError(ExitRefused, core::textFmt("G25", dir, files) + " (give --yes to empty it)");
}

int countFiles(const std::string& dir) {
    // The count comes from prepareTransferDir called with false; any error it returns is bad
    // input.
    auto n = prepareTransferDir(dir, false);
    if (!n)
        throw CliError(ExitBadInput, n.error().text());
    return n.value();
}

int exportKnzbCmd(Args& args, Context& ctx) {
    const auto out = args.option("--out");
    const auto club = args.option("--club");
    KnzbExportOptions o;
    o.oldFormat = args.flag("--old-format");
    const bool yes = args.flag("--yes");
    args.positional(0, 0);
    // --out is checked only after positional has rejected stray arguments, so a leftover word is
    // reported first.
    if (!out)
        throw CliError(ExitUsage, "option --out is required");
    if (!club || club->empty())
        throw CliError(ExitRefused, core::text("M138") + " (give --club CODE)");
    o.clubCode = *club;
    auto s = openEventSession(ctx);
    // The session is opened before the directory is checked, so a bad meet fails first. `clear` is
    // set from --yes only once refuseFullDir has let the export go on.
    refuseFullDir(*out, yes, countFiles(*out));
    o.clear = yes;
    auto r = exportKnzb(*s->store, o, *out);
    if (!r)
        throw CliError(exitOf(r.error()), r.error().text());
    for (const auto& w : r->warnings)
        *ctx.err << "warning: " << w << "\n";
    *ctx.out << "file\trecords\n"
             << r->individualFile << "\t" << r->entries << "\n"
             << r->relayFile << "\t" << r->relays << "\n";
    *ctx.err << core::text("G40") << " (" << r->swimmers << " swimmers)\n";
    return ExitOk;
}

int exportAquabecCmd(Args& args, Context& ctx) {
    const auto out = args.option("--out");
    AquabecExportOptions o;
    // Without --club the club code stays an empty string.
    o.clubCode = args.option("--club").value_or("");
    const bool yes = args.flag("--yes");
    args.positional(0, 0);
    if (!out)
        throw CliError(ExitUsage, "option --out is required");
    auto s = openEventSession(ctx);
    refuseFullDir(*out, yes, countFiles(*out));
    o.clear = yes;
    auto r = exportAquabecResults(*s->store, o, *out);
    if (!r)
        throw CliError(exitOf(r.error()), r.error().text());
    for (const auto& w : r->warnings)
        *ctx.err << "warning: " << w << "\n";
    *ctx.out << "file\n";
    for (const auto& f : r->files)
        *ctx.out << f << "\n";
    *ctx.err << core::text("G40") << " (" << r->swimmers << " swimmers, " << r->relays << " relays, " << r->results
             << " results)\n";
    return ExitOk;
}

} // namespace

// Both readers and both writers are registered under the "import" and "export" groups, next to the
// other formats of those groups.
void registerDbfCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "import knzb", "DIR --club CODE [--yes]",
        "import a club's KNZB entry tables (dBase, both layouts) from DIR: swimmers by name and start number, "
        "entries to the meet event of their number, relays numbered per event with their legs; entries whose "
        "event is missing, of the other gender or of the other kind are listed and skipped",
        importKnzb));
    registry.add(std::make_unique<SimpleCommand>(
        "import aquabec", "DIR [--yes]",
        "import a club's Aquabec entry tables (insclub, insnag, insrel .dbf) from DIR: swimmers with their "
        "federation key, relays, and an entry per discipline field (N9: without time) into the first event of "
        "the discipline that takes the swimmer's gender and age",
        importAquabec));
    registry.add(std::make_unique<SimpleCommand>(
        "export knzb", "--club CODE [--old-format] [--yes] --out DIR",
        "write the club's entries as KNZB tables (pers + code .dbf, es + code .dbf) into DIR; --old-format "
        "writes the older individual layout; a DIR holding files is emptied only with --yes",
        exportKnzbCmd));
    registry.add(std::make_unique<SimpleCommand>(
        "export aquabec", "[--club CODE] [--yes] --out DIR",
        "write the meet's results (or one club's) as Aquabec tables resseri, resfini, resserr, resfinr .dbf "
        "with times, status letters, splits and relay members, and res.txt, into DIR; a DIR holding files is "
        "emptied only with --yes",
        exportAquabecCmd));
}

} // namespace wavelo::cli
