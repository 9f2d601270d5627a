// Commands: export lenex, export asa, export text, export html.

#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/values/Texts.h"
#include "exchange/AsaExport.h"
#include "exchange/LenexExport.h"
#include "exchange/RecordLists.h"
#include "exchange/TextExports.h"
#include "reports/lists/HtmlResultList.h"

#include <QFileInfo>

#include <ostream>

namespace wavelo::cli {

namespace {

using namespace wavelo::exchange;

// Maps the export commands onto the exchange and report writers: Lenex files and record lists, the
// ASA results file, tab-separated text files and HTML ranking lists. Each handler reads and checks
// all its options and yes/no flags before the meet is opened, then hands the store, an options
// struct and the output path to one writer and prints the counts or file names it returns as one
// TSV table. The ASA, text and HTML writers get a FlagPrompter that answers their questions from
// --yes or --no; failWith turns a question left unanswered into exit 3 with its text. Only the
// address text export can run with no meet open, through openForText.
int exportLenexCmd(Args& args, Context& ctx) {
    // Without options this exports entries in Lenex 3.0.
    const std::string kindText = args.option("--kind").value_or("entries");
    const std::string dialect = args.option("--dialect").value_or("3.0");
    const auto out = args.option("--out");
    LenexExportOptions o;
    o.events = args.option("--events").value_or("");
    o.clubMask = args.option("--clubs").value_or("");
    o.contact.name = args.option("--contact").value_or("");
    o.organizer = args.option("--organizer").value_or("");
    o.zip = args.flag("--zip");
    o.finalResultsOnly = args.flag("--final-only");
    args.positional(0, 0);
    // --out is checked after the other options are taken.
    if (!out)
        throw CliError(ExitUsage, core::textFmt("C2", "--out"));
    // "records" passes this chain without setting o.kind and is handled apart below.
    if (kindText == "invitation")
        o.kind = LenexExportKind::Invitation;
    else if (kindText == "entries")
        o.kind = LenexExportKind::Entries;
    else if (kindText == "results")
        o.kind = LenexExportKind::Results;
    else if (kindText == "results-database")
        o.kind = LenexExportKind::ResultsDatabase;
    else if (kindText != "records")
        throw CliError(ExitBadInput,
                       "--kind: '" + kindText + "' is none of invitation, entries, results, results-database, records");
    if (kindText == "records") {
        // The record lists: the meet's record lines merged into the file's RECORDLISTS.
        if (dialect != "3.0" && dialect != "old")
            throw CliError(ExitBadInput, "--dialect: '" + dialect + "' is neither 3.0 nor old");
        auto s = openEventSession(ctx);
        // Only the output path and the dialect, as a bool for 3.0, reach the record export;
        // events, clubs, zip and contact options are ignored.
        auto r = exportRecordFile(*s->store, *out, RecordExportOptions{}, dialect == "3.0");
        if (!r)
            throw CliError(ExitBadInput, r.error().text());
        *ctx.out << "file\tlists\trecords\n" << r->path << "\t" << r->lists << "\t" << r->records << "\n";
        return ExitOk;
    }
    if (dialect == "3.0")
        o.dialect = LenexDialect::Lenex3;
    else if (dialect == "old")
        o.dialect = LenexDialect::Old;
    else
        throw CliError(ExitBadInput, "--dialect: '" + dialect + "' is neither 3.0 nor old");
    auto s = openEventSession(ctx);
    // Read only after the session is open, since the settings come with it; off unless
    // Special/CryptLXF says otherwise.
    o.cryptLxf = s->settings->readBool("Special", "CryptLXF", false);
    auto r = exportLenex(*s->store, o, *out);
    if (!r)
        throw CliError(r.error().textId == "M318" ? ExitRefused : ExitBadInput, r.error().text());
    for (const auto& w : r->warnings)
        *ctx.err << "warning: " << w << "\n";
    *ctx.out << "file\tevents\tclubs\tswimmers\trelays\tentries\tresults\n"
             << r->path << "\t" << r->events << "\t" << r->clubs << "\t" << r->persons << "\t" << r->relays << "\t"
             << r->entries << "\t" << r->results << "\n";
    return ExitOk;
}

// --out names a directory (the files are results.mrf and results.hdr there) or the results file.
int exportAsaCmd(Args& args, Context& ctx) {
    const std::string out = args.required("--out");
    AsaExportOptions o;
    o.sessions = args.option("--sessions").value_or("");
    FlagPrompter ask(yesNoFlags(args));
    args.positional(0, 0);
    std::string path = out;
    // An existing directory gets results.mrf added with exactly one slash: "out" and "out/" both
    // give "out/results.mrf"; any other path is used as it is.
    if (QFileInfo(QString::fromStdString(out)).isDir())
        path = (out.ends_with('/') ? out : out + "/") + "results.mrf";
    auto s = openEventSession(ctx);
    auto r = exportAsa(*s->store, o, path, ask);
    if (!r)
        failWith(r.error(), &ask, r.error().message == "the file already there was left unchanged");
    *ctx.out << "file\theader\tevents\tlines\n"
             << r->resultsFile << "\t" << r->headerFile << "\t" << r->events << "\t" << r->lines << "\n";
    return ExitOk;
}

// The club addresses need no meet: without --meet and without a meet opened before, the base data
// alone (and no meet contact columns).
std::unique_ptr<EventSession> openForText(const Context& ctx, TextExportKind kind) {
    // Only an address export without --meet can skip the meet.
    if (kind == TextExportKind::Addresses && !ctx.meet) {
        auto s = std::make_unique<EventSession>();
        s->dataDir = ctx.dataDir.empty() ? app::defaultDataDirectory() : ctx.dataDir;
        s->settings = std::make_unique<core::TVelIniFile>(app::programSettingsPath());
        // Even then, a meet recorded as opened last is opened through openEventSession.
        if (s->settings->readInteger("Meeting", "LastMT-ID", -1) <= 0) {
            s->store = std::make_unique<store::MeetStore>(s->dataDir, s->settings.get());
            if (auto st = s->store->startUp(); !st)
                throw CliError(ExitBadInput, st.error().text());
            return s;
        }
    }
    return openEventSession(ctx);
}

int exportTextCmd(Args& args, Context& ctx) {
    const std::string kindText = args.required("--kind");
    const std::string out = args.required("--out");
    TextExportOptions o;
    // The kind is checked before any other option is read.
    if (kindText == "results")
        o.kind = TextExportKind::Results;
    else if (kindText == "participants")
        o.kind = TextExportKind::Participants;
    else if (kindText == "addresses")
        o.kind = TextExportKind::Addresses;
    else if (kindText == "accreditation")
        o.kind = TextExportKind::Accreditation;
    else
        throw CliError(ExitBadInput,
                       "--kind: '" + kindText + "' is none of results, participants, addresses, accreditation");
    o.events = args.option("--events").value_or("");
    o.clubMask = args.option("--clubs").value_or("");
    o.regionMask = args.option("--regions").value_or("");
    o.onlyMeetClubs = args.flag("--only-meet");
    o.types = args.option("--types").value_or("");
    o.filePerType = args.flag("--file-per-type");
    FlagPrompter ask(yesNoFlags(args));
    args.positional(0, 0);
    auto s = openForText(ctx, o.kind);
    // The home nation comes from the open meet, otherwise from Config/lastDefaultNation, empty by
    // default.
    o.homeNation = s->store->meet().isOpen() ? s->store->mainData().nation()
                                             : s->settings->readString("Config", "lastDefaultNation", "");
    auto r = exportText(*s->store, o, out, ask);
    if (!r)
        failWith(r.error(), &ask, r.error().message == "the file already there was left unchanged");
    // A cancel without error still fails, as a refusal (exit 3), or with the unanswered question's
    // text when there is one.
    if (r->cancelled)
        failWith(makeError("cancelled"), &ask, true);
    *ctx.out << "file\tlines\n";
    for (const auto& f : r->files)
        *ctx.out << f << "\t" << r->items << "\n";
    for (const auto& f : r->skipped)
        *ctx.err << "skipped (already there): " << f << "\n";
    return ExitOk;
}

int exportHtmlCmd(Args& args, Context& ctx) {
    const std::string out = args.required("--out");
    reports::HtmlResultOptions o;
    o.events = args.option("--events").value_or("");
    o.splits = args.flag("--splits");
    o.relaySwimmers = args.flag("--relay-swimmers");
    o.publishOrder = args.flag("--publish-order");
    // Info lines are on unless --no-info-lines is given.
    o.list.infoLines = !args.flag("--no-info-lines");
    const std::string points = args.option("--points").value_or("none");
    // Points modes: none 0, winner 1, all 2.
    if (points == "none")
        o.list.pointsMode = 0;
    else if (points == "winner")
        o.list.pointsMode = 1;
    else if (points == "all")
        o.list.pointsMode = 2;
    else
        throw CliError(ExitUsage, "--points: '" + points + "' is none of none, winner, all");
    if (const auto limit = args.option("--ranks")) {
        bool ok = false;
        // Text that is not a number, and 0 or below, is rejected; without --ranks the rank count
        // keeps its default.
        o.list.rankCount = QString::fromStdString(*limit).toInt(&ok);
        if (!ok || o.list.rankCount < 1)
            throw CliError(ExitUsage, "--ranks: '" + *limit + "' is not a positive number");
    }
    FlagPrompter ask(yesNoFlags(args));
    // The options keep a pointer to this local prompter, so it must outlive writeHtmlResults.
    o.ask = &ask;
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    auto r = reports::writeHtmlResults(*s->store, o, out);
    if (!r)
        failWith(r.error(), &ask, r.error().textId == "CANCEL");
    *ctx.out << "file\n";
    // The index file, when written, is listed before the event pages.
    if (!r->indexFile.empty())
        *ctx.out << r->indexFile << "\n";
    for (const auto& f : r->files)
        *ctx.out << f << "\n";
    return ExitOk;
}

} // namespace

// Registers the four export commands with their usage and help texts.
void registerExportCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "export lenex",
        "--kind invitation|entries|results|results-database|records [--events SEL] [--clubs MASK] [--dialect 3.0|old] [--zip] "
        "[--final-only] [--contact NAME] [--organizer TEXT] --out FILE",
        "write the meet as a Lenex file: Lenex 3.0 (.lef, or .lxf with --zip) or the old dialect (.lxf; .rxf for "
        "the results database); records: the record lists (see records export)",
        exportLenexCmd));
    registry.add(std::make_unique<SimpleCommand>(
        "export asa", "[--sessions LIST] [--yes|--no] --out DIR|FILE",
        "write the results of individual events as the ASA results file (.mrf) and its header file (.hdr); "
        "only valid swims (status 0 or 1) of disciplines with an ASA event code",
        exportAsaCmd));
    registry.add(std::make_unique<SimpleCommand>(
        "export text",
        "--kind results|participants|addresses|accreditation [--events SEL] [--clubs MASK] [--regions MASK] "
        "[--only-meet] [--types LIST] [--file-per-type] [--yes|--no] --out FILE",
        "write a tab-separated text file for mail merges and spreadsheets: ranked results, participants for "
        "certificates, club addresses (no meet needed), or the accreditation list (one file per type with "
        "--file-per-type)",
        exportTextCmd));
    registry.add(std::make_unique<SimpleCommand>(
        "export html",
        "[--events SEL] [--splits] [--relay-swimmers] [--points none|winner|all] [--ranks N] [--publish-order] "
        "[--no-info-lines] [--yes|--no] --out DIR",
        "write the ranking lists as compact HTML pages for the web: one page per event (event_00007.htm) "
        "and index.htm linking them when there are several events; the folder is created when missing",
        exportHtmlCmd));
}

} // namespace wavelo::cli
