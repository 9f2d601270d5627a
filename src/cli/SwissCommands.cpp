// Federation entry disks and the Swiss formats: entry disks of every registered format, the SSCHV
// transfer sets, the Swiss Timing entry file, the federation's licence data and the converter of a
// Lenex results file to the federation's central results set.

#include "cli/EventSession.h"
#include "core/values/Texts.h"
#include "exchange/EntryDisk.h"
#include "exchange/EntryDiskTransfer.h"
#include "exchange/SschvExport.h"
#include "exchange/SwissTiming.h"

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

int exportSsch(Args& args, Context& ctx) {
    const std::string kind = args.option("--set").value_or("");
    const auto out = args.option("--out");
    SschvExportOptions o;
    o.clubCode = args.option("--club").value_or("");
    o.contact.name = args.option("--contact").value_or("");
    o.contact.street = args.option("--street").value_or("");
    o.contact.place = args.option("--place").value_or("");
    o.contact.phone = args.option("--phone").value_or("");
    const bool yes = args.flag("--yes");
    args.positional(0, 0);
    if (!out)
        throw CliError(ExitUsage, "option --out is required");
    if (kind == "entries")
        o.set = SschvSet::Entries;
    else if (kind == "clubs")
        o.set = SschvSet::ClubResults;
    else if (kind == "results")
        o.set = SschvSet::Central;
    else
        throw CliError(ExitUsage, "--set: '" + kind + "' is none of entries, clubs, results");
    if (o.set != SschvSet::Central && o.clubCode.empty())
        throw CliError(ExitUsage, "option --club is required for the entries and club results sets");
    std::vector<std::string> all;
    for (SschvSet s : {SschvSet::Entries, SschvSet::ClubResults, SschvSet::Central})
        for (const auto& n : sschvSetFiles(s))
            all.push_back(n);
    const auto present = transferSetFilesPresent(*out, all);
    if (!present.empty() && !yes)
        throw CliError(ExitRefused, core::textFmt("G25", *out, static_cast<int>(present.size())) +
                                        " (give --yes to replace the set; other files stay)");
    auto s = openEventSession(ctx);
    auto r = exportSschvSet(*s->store, o, *out);
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    for (const auto& n : r->notices)
        *ctx.err << n << "\n";
    *ctx.out << "files\tswimmers\tentries\trelays\tresults\n";
    std::string files;
    for (const auto& f : r->files)
        files += (files.empty() ? "" : " ") + f;
    *ctx.out << files << "\t" << r->swimmers << "\t" << r->entries << "\t" << r->relays << "\t" << r->results << "\n";
    return ExitOk;
}

int importSwissTimingCmd(Args& args, Context& ctx) {
    auto pos = args.positional(1, 1);
    auto s = openEventSession(ctx);
    auto r = importSwissTimingFile(*s->store, pos[0]);
    if (!r)
        throw CliError(ExitBadInput, "ERROR: " + r.error().text());
    if (r->dropped > 0)
        *ctx.err << r->dropped << " entry times without a fitting event dropped\n";
    *ctx.out << "what\tcount\nswimmers\t" << r->swimmers << "\nentries\t" << r->entries << "\n";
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
            formats +
            "); --club gives the club code for formats that need one; refused while the meet has a "
            "team competition",
        importDisk));
    registry.add(std::make_unique<SimpleCommand>(
        "export ssch",
        "--set entries|clubs|results [--club CODE] [--contact NAME] [--street TEXT] [--place TEXT] [--phone TEXT] "
        "[--yes] --out DIR",
        "write an SSCHV transfer set (V4.5) into DIR: a club's entries (entries: id.dat, lizenz.dat, adressen.dat, "
        "melden.dat, staffel.mel, melden.sta), a club's results (clubs: id.dat, lizenz.dat, resultat.dat, "
        "staffel.res) or the results of all Swiss swimmers for the federation's central database (results: also "
        "rang.dat); each discipline's slot keeps the best time, a final's place over the heat's; --contact and "
        "the others name the creator in id.dat; the files of an earlier set in DIR are replaced only with --yes, "
        "other files stay",
        exportSsch));
    registry.add(std::make_unique<SimpleCommand>(
        "import swisstiming", "FILE",
        "replace every swimmer and entry of the meet with those of a Swiss Timing entry file (one swimmer a line, "
        "fields separated by \xC2\xA6, in UTF-8 or Windows-1252): id, \"surname, first name\", club, two-digit "
        "year of birth (below 21: 2000 and above), gender H or D, the entry times of 18 standard disciplines, each "
        "into the first event of its discipline, gender and age; a line whose first field is not a number is "
        "skipped; the whole file is read first and the replacement runs in one transaction, so a line that does "
        "not read (named with its number) or a swimmer id that comes twice changes nothing",
        importSwissTimingCmd));
}

} // namespace wavelo::cli
