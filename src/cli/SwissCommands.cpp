// Federation entry disks and the Swiss formats: entry disks of every registered format, the SSCHV
// transfer sets, the Swiss Timing entry file, the federation's licence data and the converter of a
// Lenex results file to the federation's central results set.

#include "cli/EventSession.h"
#include "core/values/Texts.h"
#include "exchange/EntryDisk.h"
#include "exchange/EntryDiskTransfer.h"
#include "exchange/Lenex.h"
#include "exchange/LenexToSschv.h"
#include "exchange/SschvExport.h"
#include "exchange/SschvLicenceDownload.h"
#include "exchange/SschvLicences.h"
#include "exchange/SwissTiming.h"

#include <QFile>

#include <cstdlib>
#include <iostream>
#include <ostream>
#include <unistd.h>

namespace wavelo::cli {

namespace {

using namespace wavelo::exchange;

// The error text id M335 maps to ExitRefused and every other error to ExitBadInput; importDisk
// applies it both when the disk is opened and when it is imported.
ExitCode exitOf(const Error& e) { return e.textId == "M335" ? ExitRefused : ExitBadInput; }

int importDisk(Args& args, Context& ctx) {
    // Without --format the ssch format is used; the club code stays empty unless --club is given.
    const std::string formatName = args.option("--format").value_or("ssch");
    const std::string club = args.option("--club").value_or("");
    auto pos = args.positional(1, 1);
    auto format = findEntryDiskFormat(formatName);
    // The usage error lists every registered format as its key followed by its name in
    // parentheses, separated by commas.
    if (!format) {
        std::string names;
        for (const auto& f : entryDiskFormats())
            names += (names.empty() ? "" : ", ") + f.key + " (" + f.name + ")";
        throw CliError(ExitUsage, "--format: '" + formatName + "' is none of " + names);
    }
    auto s = openEventSession(ctx);
    // The meet description is passed into openEntryDisk by address, so it must stay alive while
    // the disk is used, which holds as both are locals of this function.
    EntryDiskMeet meet = EntryDiskMeet::load(*s->store);
    auto disk = openEntryDisk(*format, {pos[0], club, &meet});
    if (!disk)
        throw CliError(exitOf(disk.error()), disk.error().text());
    *ctx.err << disk.value()->clubCode() << " - " << disk.value()->clubName() << "\n" << disk.value()->info() << "\n";
    auto r = importEntryDisk(*s->store, **disk);
    if (!r)
        throw CliError(exitOf(r.error()), r.error().text());
    // One row per kind with new and existing counts; warnings, the import log and invalid entries
    // all go to standard error.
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
    // Options are all read before --out is checked, and a missing --out is a usage error.
    if (!out)
        throw CliError(ExitUsage, "option --out is required");
    // entries, clubs and results select the three sets; any other word, including a missing --set
    // (empty), is a usage error.
    if (kind == "entries")
        o.set = SschvSet::Entries;
    else if (kind == "clubs")
        o.set = SschvSet::ClubResults;
    else if (kind == "results")
        o.set = SschvSet::Central;
    else
        throw CliError(ExitUsage, "--set: '" + kind + "' is none of entries, clubs, results");
    // Only the central results set may be written without a club code.
    if (o.set != SschvSet::Central && o.clubCode.empty())
        throw CliError(ExitUsage, "option --club is required for the entries and club results sets");
    // The overwrite check covers the file names of all three sets, so any earlier set in DIR
    // counts, not only one of the kind being written.
    std::vector<std::string> all;
    for (SschvSet s : {SschvSet::Entries, SschvSet::ClubResults, SschvSet::Central})
        for (const auto& n : sschvSetFiles(s))
            all.push_back(n);
    const auto present = transferSetFilesPresent(*out, all);
    // The number of files found goes into the G25 message; with --yes the export proceeds and
    // replaces them.
    if (!present.empty() && !yes)
        throw CliError(ExitRefused, core::textFmt("G25", *out, static_cast<int>(present.size())) +
                                        " (give --yes to replace the set; other files stay)");
    // The meet is opened only after every argument check, so a usage error or a refusal never
    // opens it.
    auto s = openEventSession(ctx);
    auto r = exportSschvSet(*s->store, o, *out);
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    for (const auto& n : r->notices)
        *ctx.err << n << "\n";
    *ctx.out << "files\tswimmers\tentries\trelays\tresults\n";
    // The written file names are joined with spaces into one TSV cell.
    std::string files;
    for (const auto& f : r->files)
        files += (files.empty() ? "" : " ") + f;
    *ctx.out << files << "\t" << r->swimmers << "\t" << r->entries << "\t" << r->relays << "\t" << r->results << "\n";
    return ExitOk;
}

int importSwissTimingCmd(Args& args, Context& ctx) {
    const bool yes = args.flag("--yes");
    auto pos = args.positional(1, 1);
    auto s = openEventSession(ctx);
    // The whole file is read before the meet is looked at: a file that does not read is bad input
    // whether or not the replacement was confirmed.
    auto file = readSwissTimingFile(*s->store, pos[0]);
    if (!file)
        throw CliError(ExitBadInput, "ERROR: " + file.error().text());
    // The refusal applies only when the meet already has something to replace; an empty meet is
    // imported without --yes.
    if (const auto replaced = swissTimingReplaced(*s->store); replaced.any() && !yes)
        throw CliError(ExitRefused, swissTimingQuestion(replaced) + " (give --yes to replace them)");
    if (file->skippedLines > 0) {
        std::string lines;
        for (int n : file->skippedLineNumbers)
            lines += (lines.empty() ? "" : ", ") + std::to_string(n);
        if (file->skippedLines > static_cast<int>(file->skippedLineNumbers.size()))
            lines += ", ...";
        *ctx.err << file->skippedLines << " lines without a swimmer id skipped (line " << lines << ")\n";
    }
    auto r = importSwissTiming(*s->store, *file);
    if (!r)
        throw CliError(ExitBadInput, "ERROR: " + r.error().text());
    // Entry times that found no fitting event are only counted on standard error; they do not fail
    // the import.
    if (r->dropped > 0)
        *ctx.err << r->dropped << " entry times without a fitting event dropped\n";
    *ctx.out << "what\tcount\nswimmers\t" << r->swimmers << "\nentries\t" << r->entries << "\n";
    return ExitOk;
}

int convertLenexToSsch(Args& args, Context& ctx) {
    const auto out = args.option("--out");
    LenexToSschvOptions o;
    o.contact.name = args.option("--contact").value_or("");
    o.contact.street = args.option("--street").value_or("");
    o.contact.place = args.option("--place").value_or("");
    o.contact.phone = args.option("--phone").value_or("");
    const bool yes = args.flag("--yes");
    auto pos = args.positional(1, 1);
    if (!out)
        throw CliError(ExitUsage, "option --out is required");
    // The Lenex file is loaded and checked before the output directory or the base data are
    // touched.
    TLenex doc;
    // The loader's errors are joined into one line for the S43 message.
    if (!doc.loadFromFile(pos[0]))
        throw CliError(ExitBadInput, pos[0] + ": " + core::textFmt("S43", joinLines(doc.errors())));
    if (!doc.hasCompetitions())
        throw CliError(ExitBadInput, pos[0] + ": " + core::text("M418"));
    // Always the first competition, index 0, even when the file holds more.
    doc.selectCompetition(0);
    std::vector<std::string> all;
    for (SschvSet set : {SschvSet::Entries, SschvSet::ClubResults, SschvSet::Central})
        for (const auto& n : sschvSetFiles(set))
            all.push_back(n);
    // The same rule as export ssch: files of any of the three sets in DIR block the write unless
    // --yes is given.
    if (!transferSetFilesPresent(*out, all).empty() && !yes)
        throw CliError(ExitRefused,
                       *out + ": " + core::text("M419") + " (give --yes to replace the set; other files stay)");
    // The base data alone: neither needs a meet.
    auto s = openStoreSession(ctx);
    // The discipline slots are built from the base data; a failure here is bad input and nothing
    // is written.
    auto slots = SschvSlots::fromBase(*s->store->base().dbStamm());
    if (!slots)
        throw CliError(ExitBadInput, slots.error().text());
    auto r = writeLenexToSschv(doc, *slots, o, *out);
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    for (const auto& n : r->notices)
        *ctx.err << n << "\n";
    // The Lenex document's own warnings are printed after the write, following the converter's
    // notices.
    for (const auto& w : doc.warnings())
        *ctx.err << "warning: " << w << "\n";
    *ctx.out << "clubs\tswimmers\tresults\trelays\n"
             << r->clubs << "\t" << r->swimmers << "\t" << r->results << "\t" << r->relays << "\n";
    *ctx.err << core::text("M420") << "\n";
    return ExitOk;
}

// Reads the entire file into a string; a file that does not open, or one over 256 MiB (268435456
// bytes), is bad input.
std::string readWholeFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        throw CliError(ExitBadInput, path + ": cannot be read (" + f.errorString().toStdString() + ")");
    // Far above the size of either export; a larger file is not one of them.
    if (f.size() > 256LL * 1024 * 1024)
        throw CliError(ExitBadInput, path + ": too large for a federation export");
    const QByteArray b = f.readAll();
    return b.toStdString();
}

// The password comes from $WAVELO_LICENCE_PASSWORD or, with --password-stdin, the first input
// line; never from an option, so it stays out of shell histories and process lists.
int importLicences(Args& args, Context& ctx) {
    // option("--file") is called until it yields no value, collecting each one, so the option may
    // be given more than once; more than two is a usage error below.
    std::vector<std::string> files;
    while (auto f = args.option("--file"))
        files.push_back(*f);
    auto clubsUrl = args.option("--clubs-url");
    auto licencesUrl = args.option("--licences-url");
    auto user = args.option("--user");
    const bool fromStdin = args.flag("--password-stdin");
    const bool clear = args.flag("--clear-swimmers");
    // A missing --year is passed on as 0.
    const auto year = args.intOption("--year");
    args.positional(0, 0);
    if (files.size() > 2)
        throw CliError(ExitUsage, "--file: at most two files (the club export and the licence export)");
    // The base data alone: neither needs a meet.
    auto s = openStoreSession(ctx);

    std::vector<std::pair<std::string, std::string>> fetched; // name, bytes
    // With files given, the addresses, the user and the password are not used at all.
    if (!files.empty()) {
        for (const auto& f : files)
            fetched.emplace_back(f, readWholeFile(f));
    } else {
        SschvDownloadRequest req;
        // Each address and the user come from its option first, otherwise from section SUI of the
        // settings (Verein, Lizenz, User), with an empty default.
        req.clubsAddress = clubsUrl.value_or(s->settings->readString("SUI", "Verein", ""));
        req.licencesAddress = licencesUrl.value_or(s->settings->readString("SUI", "Lizenz", ""));
        req.user = user.value_or(s->settings->readString("SUI", "User", ""));
        // --password-stdin reads the first input line; otherwise the environment variable is used,
        // and with neither the password stays empty.
        if (fromStdin)
            std::getline(std::cin, req.password);
        else if (const char* env = std::getenv("WAVELO_LICENCE_PASSWORD"))
            req.password = env;
        // Progress is drawn only when standard error is a terminal: "\r" rewrites the line, file 0
        // is labelled as the club export, and sizes are whole KiB, e.g. 5000 bytes shows as 4 KiB;
        // the total appears only when it is above 0.
        const bool tty = isatty(STDERR_FILENO);
        auto got = downloadSschvLicences(req, [&](int file, std::int64_t done, std::int64_t total) {
            if (tty)
                *ctx.err << "\r" << (file == 0 ? "vereinexp.zip " : "lizexp.zip ") << done / 1024 << " KiB"
                         << (total > 0 ? " of " + std::to_string(total / 1024) + " KiB" : std::string()) << "   "
                         << std::flush;
        });
        // The newline ends the progress line before any error message is printed.
        if (tty)
            *ctx.err << "\n";
        if (!got)
            throw CliError(ExitBadInput, got.error().text());
        // Downloads are given the same names as the fetched files, so readSschvExport treats both
        // sources alike.
        fetched.emplace_back("vereinexp.zip", std::move(got->clubs));
        fetched.emplace_back("lizexp.zip", std::move(got->licences));
    }

    // Which export a table is comes from readSschvExport's output parameter, not from its name or
    // order; each kind may appear once, and a missing kind stays empty and is passed on as
    // nullptr.
    std::optional<SschvTextTable> clubs, licences;
    for (const auto& [name, bytes] : fetched) {
        SschvTableKind kind{};
        auto table = readSschvExport(bytes, name, kind);
        if (!table)
            throw CliError(ExitBadInput, table.error().text());
        auto& slot = kind == SschvTableKind::Clubs ? clubs : licences;
        if (slot)
            throw CliError(ExitUsage,
                           name + ": a second " + (kind == SschvTableKind::Clubs ? "club" : "licence") + " export");
        slot = std::move(*table);
    }

    SschvLicenceImportOptions o;
    o.clearSwimmers = clear;
    o.currentYear = year.value_or(0);
    const bool tty = isatty(STDERR_FILENO);
    // The callback always returns true and prints only to a terminal; the trailing spaces cover
    // the rest of a longer previous line.
    o.progress = [&](const std::string& text) {
        if (tty)
            *ctx.err << "\r" << text << "          " << std::flush;
        return true;
    };
    auto r = importSschvLicences(*s->store, clubs ? &*clubs : nullptr, licences ? &*licences : nullptr, o);
    // The progress line is ended before the result is checked, so an error message starts on a
    // fresh line.
    if (tty)
        *ctx.err << "\n";
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    for (const auto& w : r->warnings)
        *ctx.err << "warning: " << w << "\n";
    *ctx.out << "what\tnew\tupdated\tignored\n";
    // A row is printed only for the exports that were given.
    if (clubs)
        *ctx.out << "clubs\t" << r->clubsNew << "\t" << r->clubsUpdated << "\t" << r->clubsIgnored << "\n";
    if (licences)
        *ctx.out << "swimmers\t" << r->swimmersNew << "\t" << r->swimmersUpdated << "\t" << r->swimmersIgnored << "\n";
    // The removed count is printed only with --clear-swimmers.
    if (clear)
        *ctx.err << "swimmers removed from the register first: " << r->swimmersRemoved << "\n";
    *ctx.err << core::text("M214") << "\n";
    return ExitOk;
}

} // namespace

void registerSwissCommands(Registry& registry) {
    // The registered format keys are joined into the help text of import disk, so it always names
    // the formats actually available.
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
        "import swisstiming", "FILE [--yes]",
        "replace every swimmer and entry of the meet with those of a Swiss Timing entry file (one swimmer a line, "
        "fields separated by \xC2\xA6, each line in UTF-8 or Windows-1252): id, \"surname, first name\", club, "
        "two-digit year of birth (below 21: 2000 and above), gender H or D, the entry times of 18 standard "
        "disciplines, each into the first event of its discipline, gender and age; a line whose first field is "
        "not a number is skipped (and counted); the whole file is read first and the replacement runs in one "
        "transaction, so a line that does not read (named with its number), a swimmer id that comes twice or a "
        "file without a single swimmer line changes nothing; a meet that has swimmers or entries is replaced "
        "only with --yes (without it the command names what would be replaced and stops)",
        importSwissTimingCmd));
    registry.add(std::make_unique<SimpleCommand>(
        "convert lenex-to-ssch",
        "FILE --out DIR [--contact NAME] [--street TEXT] [--place TEXT] [--phone TEXT] [--yes]",
        "turn the results of a Lenex file (any maker; its first competition) into the SSCHV central results set "
        "(RESULTATE-AN-CENTRO/V4.5: id.dat, lizenz.dat, resultat.dat, rang.dat, staffel.res) in DIR, without "
        "any meet: the swimmers of the clubs of nation SUI with their best valid time and its place per "
        "discipline (the 400 m split of 800 m and 1500 m races, the first leg of a relay in the first swimmer's "
        "stroke, place 0), and the relays with their legs by record number; disciplines are found through the "
        "base discipline catalogue; --contact and the others name the creator in id.dat; the files of an earlier "
        "set in DIR are replaced only with --yes, other files stay",
        convertLenexToSsch));
    registry.add(std::make_unique<SimpleCommand>(
        "import licences",
        "[--file FILE [--file FILE]] [--clubs-url URL] [--licences-url URL] [--user NAME] [--password-stdin] "
        "[--clear-swimmers] [--year YYYY]",
        "merge the SSCHV club export (vereinexp) and licence export (lizexp) into the base data: Swiss clubs "
        "with their official address, and the swimmers whose licence is of this year (--year) or later, found "
        "by licence number; without --file both are fetched over https from the addresses of the settings "
        "(section SUI, keys Verein and Lizenz; --clubs-url and --licences-url instead), with the user of key "
        "User (--user) and the password from $WAVELO_LICENCE_PASSWORD or standard input, sent in the request "
        "header only; --file names a file fetched before, the .zip or the .txt it holds (which export it is "
        "comes from its columns), once or twice; --clear-swimmers empties the base swimmer register first; "
        "everything runs in one transaction, so a file that does not read or a line that cannot be stored "
        "changes nothing",
        importLicences));
}

} // namespace wavelo::cli
