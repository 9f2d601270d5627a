// SDIF and Hy-Tek commands: import SDIF entries (or results sent back), Hy-Tek entries files and
// invitations; write SDIF entries and results and the Hy-Tek invitation.

#include "cli/EventSession.h"
#include "core/Prompter.h"
#include "core/settings/SafeFile.h"
#include "core/values/Texts.h"
#include "exchange/Hy3.h"
#include "exchange/Hyv.h"
#include "exchange/Sdif.h"

#include <ostream>

namespace wavelo::cli {

namespace {

using namespace wavelo::exchange;

// Writes a TSV table of new and existing counts to standard output. The results and events rows
// appear only when non-zero, with 0 in the existing column. Skipped entries, warnings and the log
// go to the error stream, so standard output stays a table.
void printReport(const LenexImportReport& rep, Context& ctx) {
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
}

// The four listed text ids give ExitRefused, and every other error gives ExitBadInput.
ExitCode exitOf(const Error& e) {
    const auto& id = e.textId;
    return id == "M276" || id == "M299" || id == "M300" || id == "M119" ? ExitRefused : ExitBadInput;
}

// The file is read before the meet is opened: a file that does not read touches nothing. A file
// cut off is refused unless --partial takes the part before.
template <typename Reader> void readOrFail(Reader& reader, const std::string& path, bool partial) {
    // The partial flag is set before loading so that the load uses it. All reader errors are
    // joined into one message.
    reader.setTakePartial(partial);
    if (!reader.loadFromFile(path))
        throw CliError(ExitBadInput, joinLines(reader.errors()));
}

// Checks that the file exists, reads it and checks it for import, all before the meet is opened.
// Then it imports the entries through an SdifSource and prints the report.
int importSdif(Args& args, Context& ctx) {
    LenexImportOptions options;
    const bool yes = args.flag("--yes");
    options.createEvents = args.flag("--create-events");
    // Age groups are created exactly when events are, both from --create-events.
    options.createAgeGroups = options.createEvents;
    const bool partial = args.flag("--partial");
    auto pos = args.positional(1, 1);
    // Another file is never read in the named one's place here; the message names it.
    if (!core::fileExists(pos[0])) {
        const std::string other = proposedSdifFile(pos[0]);
        throw CliError(ExitBadInput, pos[0] + ": the file does not exist" +
                                         (other.empty() ? std::string() : "; its folder holds " + other));
    }
    TSDifReader reader;
    readOrFail(reader, pos[0], partial);
    // A failed check uses the same exit mapping as a failed import.
    if (auto st = checkSdifForImport(reader); !st)
        throw CliError(exitOf(st.error()), st.error().text());
    auto s = openEventSession(ctx);
    core::StreamPrompter prompter(*ctx.err, yes);
    options.ask = &prompter;
    // SdifSource adapts the reader to importEntries, just as Hy3Source does in importHy3.
    SdifSource source(reader, *s->store, options.createEvents);
    auto r = importEntries(*s->store, source, options);
    if (!r)
        throw CliError(exitOf(r.error()), r.error().text());
    printReport(r.value(), ctx);
    return ExitOk;
}

// With --yes nothing is checked. Otherwise an existing path ends the command with ExitRefused
// before the meet is opened.
void refuseExisting(const std::string& path, bool yes) {
    if (!yes && core::fileExists(path))
        throw CliError(ExitRefused, core::textFmt("G10", path) + " (give --yes to replace it)");
}

// Validates --kind, --meet-type and --out, checks the target name against existing files, then
// exports and prints one TSV row of counts.
int exportSdifCmd(Args& args, Context& ctx) {
    const std::string kind = args.option("--kind").value_or("entries");
    const auto out = args.option("--out");
    SdifExportOptions o;
    o.zip = args.flag("--zip");
    o.clubMask = args.option("--clubs").value_or("");
    o.contactName = args.option("--contact").value_or("");
    o.contactPhone = args.option("--phone").value_or("");
    const std::string meetType = args.option("--meet-type").value_or("1");
    const bool yes = args.flag("--yes");
    args.positional(0, 0);
    if (!out)
        throw CliError(ExitUsage, "option --out is required");
    if (kind == "entries")
        o.kind = SdifExportKind::Entries;
    else if (kind == "results")
        o.kind = SdifExportKind::Results;
    else
        throw CliError(ExitBadInput, "--kind: '" + kind + "' is neither entries nor results");
    const std::string types = "1234567890ABC";
    if (meetType.size() != 1 || types.find(meetType[0]) == std::string::npos)
        throw CliError(ExitBadInput, "--meet-type: '" + meetType + "' is none of 1 to 9, 0, A, B, C");
    // The type's index in the list: "1" gives 0, "9" gives 8, "0" gives 9, "A" gives 10 and "C"
    // gives 12.
    o.meetType = static_cast<int>(types.find(meetType[0]));
    std::string target = *out;
    // With --zip, the checked name has its last extension replaced by .zip when the last dot
    // follows every slash. "out/meet.sd3" gives "out/meet.zip", and "out.d/meet" gives
    // "out.d/meet.zip". Names of four characters or fewer are checked as given. exportSdif still
    // receives the --out path unchanged.
    if (o.zip && target.size() > 4) {
        const auto dot = target.find_last_of('.');
        if (dot != std::string::npos && target.find('/', dot) == std::string::npos)
            target = target.substr(0, dot);
        target += ".zip";
    }
    refuseExisting(target, yes);
    auto s = openEventSession(ctx);
    auto r = exportSdif(*s->store, o, *out);
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    *ctx.out << "file\tclubs\tswimmers\trelays\tswims\tsplit records\n";
    *ctx.out << r->file << "\t" << r->clubs << "\t" << r->swimmers << "\t" << r->relays << "\t" << r->swims << "\t"
             << r->splitRecords << "\n";
    return ExitOk;
}

// The existence check uses hyvFileName of --out, not --out itself, before the meet is opened.
int exportHyvCmd(Args& args, Context& ctx) {
    const auto out = args.option("--out");
    HyvExportOptions o;
    o.allowConverted = args.flag("--allow-converted");
    const bool yes = args.flag("--yes");
    args.positional(0, 0);
    if (!out)
        throw CliError(ExitUsage, "option --out is required");
    refuseExisting(hyvFileName(*out), yes);
    auto s = openEventSession(ctx);
    auto r = exportHyv(*s->store, o, *out);
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    *ctx.out << "file\tevents\n" << r->file << "\t" << r->events << "\n";
    return ExitOk;
}

// The .hyv file is read before the meet is opened, so a file that fails to read leaves the meet
// untouched. This command has no --yes.
int importHyvCmd(Args& args, Context& ctx) {
    auto pos = args.positional(1, 1);
    auto file = readHyvFile(pos[0]);
    if (!file)
        throw CliError(ExitBadInput, file.error().text());
    auto s = openEventSession(ctx);
    auto r = importHyv(*s->store, file.value());
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    for (const auto& w : r->warnings)
        *ctx.err << "warning: " << w << "\n";
    *ctx.out << "what\tcount\nevents\t" << r->eventsCreated << "\nage groups\t" << r->ageGroups << "\nevents skipped\t"
             << r->eventsSkipped << "\n";
    return ExitOk;
}

// Follows the same steps as importSdif, but without the existence hint and without a separate
// check step before opening the meet.
int importHy3(Args& args, Context& ctx) {
    LenexImportOptions options;
    const bool yes = args.flag("--yes");
    options.createEvents = args.flag("--create-events");
    options.createAgeGroups = options.createEvents;
    const bool partial = args.flag("--partial");
    auto pos = args.positional(1, 1);
    Hy3Reader reader;
    readOrFail(reader, pos[0], partial);
    auto s = openEventSession(ctx);
    core::StreamPrompter prompter(*ctx.err, yes);
    options.ask = &prompter;
    Hy3Source source(reader, *s->store, options.createEvents);
    auto r = importEntries(*s->store, source, options);
    if (!r)
        throw CliError(exitOf(r.error()), r.error().text());
    printReport(r.value(), ctx);
    return ExitOk;
}

} // namespace

void registerSdifCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "import sdif", "FILE [--create-events] [--partial] [--yes]",
        "import an SDIF file (.sd3, .cl2, or a .zip holding one): the entries of its teams (or the results a "
        "meet sent back, with heats, lanes, places and splits); each entry goes to the meet event of its "
        "number, else of its stroke, distance, gender and age (logged when none fits); with --create-events "
        "a meet without events gets the file's events and age groups first; a file that does not end with its Z0 "
        "record was cut off and imports nothing (exit 2, its last line named) unless --partial takes the records "
        "before, with a warning saying so",
        importSdif));
    registry.add(std::make_unique<SimpleCommand>(
        "export sdif",
        "--kind entries|results [--clubs MASK] [--contact NAME] [--phone TEXT] [--meet-type 1..9|0|A|B|C] "
        "[--zip] [--yes] --out FILE",
        "write the meet's entries or results (with splits and relay legs) as an SDIF file of 160-column "
        "records, CR LF; with --zip packed into a .zip; an existing file is replaced only with --yes",
        exportSdifCmd));
    registry.add(std::make_unique<SimpleCommand>(
        "export hyv", "[--allow-converted] [--yes] --out FILE",
        "write the meet's invitation as a Hy-Tek .hyv file (a header line and one line per event, CR LF); "
        "--allow-converted lets clubs send converted entry times; an existing file is replaced only with --yes",
        exportHyvCmd));
    registry.add(std::make_unique<SimpleCommand>(
        "import hyv", "FILE",
        "take the events of a Hy-Tek .hyv invitation into the meet: number, gender, distance, stroke, ages "
        "(age-group letters of one number become age groups of one event), finals, fee and qualifying time",
        importHyvCmd));
    registry.add(std::make_unique<SimpleCommand>(
        "import hy3", "FILE [--create-events] [--partial] [--yes]",
        "import the entries of a Hy-Tek .hy3 file (or of a .zip holding one): teams, swimmers, relays with "
        "their legs and entry times; records whose checksum does not match are named; with --create-events a "
        "meet without events gets the file's events and age groups first; a file whose last record is cut short "
        "imports nothing (exit 2) unless --partial takes the records before, with a warning saying so",
        importHy3));
}

} // namespace wavelo::cli
