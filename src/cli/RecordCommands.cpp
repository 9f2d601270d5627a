// Record commands: list, add, delete, generate, splits (import and export with the record lists).

#include "cli/CliUtil.h"
#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "exchange/Lenex.h"
#include "exchange/RecordLists.h"
#include "meet/QueryRows.h"
#include "meet/Records.h"
#include "meet/TRennTable.h"

#include <ostream>

namespace wavelo::cli {

// Takes only the import options and leaves the file argument to the caller. --ages defaults to
// exact and --overwrite to replace; --map may repeat, with each occurrence kept in order.
RecordImportArgs takeRecordImportArgs(Args& args) {
    RecordImportArgs r;
    r.ages = args.option("--ages").value_or("exact");
    r.overwrite = args.option("--overwrite").value_or("replace");
    while (auto m = args.option("--map"))
        r.maps.push_back(*m);
    return r;
}

// Both words are checked before the meet is opened, so a usage error never touches the data.
int importRecordLists(const std::string& file, const RecordImportArgs& a, Context& ctx) {
    exchange::RecordImportOptions o;
    if (a.ages == "exact")
        o.ages = exchange::RecordImportOptions::Ages::Exact;
    else if (a.ages == "subset")
        o.ages = exchange::RecordImportOptions::Ages::Subset;
    else if (a.ages == "open")
        o.ages = exchange::RecordImportOptions::Ages::OpenOnly;
    else
        throw CliError(ExitUsage, "--ages: exact, subset or open");
    if (a.overwrite == "keep")
        o.overwrite = exchange::RecordImportOptions::Overwrite::KeepExisting;
    else if (a.overwrite == "replace")
        o.overwrite = exchange::RecordImportOptions::Overwrite::Replace;
    else if (a.overwrite == "better")
        o.overwrite = exchange::RecordImportOptions::Overwrite::OnlyBetter;
    else
        throw CliError(ExitUsage, "--overwrite: keep, replace or better");
    auto s = openEventSession(ctx);
    exchange::TLenex doc;
    // A file that fails to load, or loads without a root element, stops the command with the
    // loader's errors joined through the S43 text.
    if (!doc.loadFromFile(file) || !doc.root())
        throw CliError(ExitBadInput, file + ": " + core::textFmt("S43", exchange::joinLines(doc.errors())));
    // Without --map, the mapping comes from defaultRecordMapping for this meet and file. Any --map
    // replaces that default entirely.
    if (a.maps.empty()) {
        o.mapping = exchange::defaultRecordMapping(*s->store, *doc.root());
    } else {
        for (const auto& m : a.maps) {
            const auto eq = m.find('=');
            // Both sides must be non-empty: "=MR", "WR=" and "WR" are all refused.
            if (eq == std::string::npos || eq == 0 || eq + 1 == m.size())
                throw CliError(ExitUsage, "--map: '" + m + "' is not FILETYPE=MEETTYPE");
            // Only the meet side is uppercased, so "wr=mr" maps "wr" to "MR". A repeated file type
            // keeps its last mapping.
            o.mapping[m.substr(0, eq)] = core::toUpperUtf8(m.substr(eq + 1));
        }
    }
    auto r = exchange::importRecords(*s->store, *doc.root(), o, file);
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    // Loader warnings come first, then the import's warnings. All go to the error stream, so
    // standard output stays a table.
    for (const auto& w : doc.warnings())
        *ctx.err << "warning: " << file << ": " << w << "\n";
    for (const auto& w : r->warnings)
        *ctx.err << "warning: " << w.text() << "\n";
    *ctx.out << "list\tmapped to\n";
    for (const auto& [type, name] : exchange::recordListTypes(*doc.root())) {
        const auto it = o.mapping.find(type);
        *ctx.out << type << " " << name << "\t" << (it == o.mapping.end() ? std::string("????") : it->second) << "\n";
    }
    *ctx.out << "new\t" << r->added << "\nreplaced\t" << r->replaced << "\n";
    return ExitOk;
}

// lenex3 selects Lenex 3.0 output; otherwise the old dialect is written. Prints the path, the list
// count and the record count that the export reports.
static int exportRecordLists(const std::string& file, const exchange::RecordExportOptions& o, bool lenex3,
                             Context& ctx) {
    auto s = openEventSession(ctx);
    auto r = exchange::exportRecordFile(*s->store, file, o, lenex3);
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    *ctx.out << "file\tlists\trecords\n" << r->path << "\t" << r->lists << "\t" << r->records << "\n";
    return ExitOk;
}

namespace {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

// Empty text or "0" means no time and gives 0 with no further checks. Otherwise the text must pass
// timeTextProblem and parse to a value from 1 to kMaxTime. what names the argument in the error
// message.
core::SwimTime timeOption(const std::string& text, const std::string& what) {
    const std::string t = core::trim(text);
    if (t.empty() || t == "0")
        return 0;
    if (const std::string why = core::timeTextProblem(t); !why.empty())
        throw CliError(ExitBadInput, what + ": '" + text + "': " + why);
    const core::SwimTime v = core::parseTime(t);
    if (v <= 0 || v > core::kMaxTime)
        throw CliError(ExitBadInput, what + ": '" + text + "' is not a swim time (like 1:02.34)");
    return v;
}

// Times of 10 or less print as an empty field.
std::string timeText(core::SwimTime t) { return t > 10 ? core::trim(core::formatTime(t)) : std::string(); }

int list(Args& args, Context& ctx) {
    const std::string selection = args.option("--events").value_or("");
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    // A cursor over the selected events of the open meet, reading the meeting database, the base
    // data and meeting.ini.
    meet::TRennTable cursor(*s->store->meet().dbMeeting(), s->store->base().dbStamm(), s->store->meetingIni());
    cursor.select(selection, true, true);
    meet::Records records(*s->store);
    const auto types = meet::meetRecordTypes(*s->store);
    *ctx.out << "event\tage_group\tsort\tid\ttype\tname_of_type\ttime\tholder\tfirst_name\tclub\tnation\tyear\tdate\t"
                "place\tmeet\tsplits\n";
    // Only cursor rows with stage -1 count, and each event number counts only once; its later rows
    // are skipped.
    std::vector<int> seen;
    while (cursor.next()) {
        if (cursor.stage() != -1 || std::find(seen.begin(), seen.end(), cursor.number()) != seen.end())
            continue;
        seen.push_back(cursor.number());
        for (const auto& g : cursor.ageGroups())
            for (const auto& l : records.lines(cursor.rnId(), g.code)) {
                std::string splits;
                // Splits print only when the line has a split row. Values of 10 or less are
                // skipped, and the rest are joined by spaces.
                if (l.hasSplitRow)
                    for (auto sp : l.splits)
                        if (sp > 10)
                            splits += (splits.empty() ? "" : " ") + timeText(sp);
                *ctx.out << cursor.number() << "\t" << g.code << "\t" << l.sort << "\t" << l.id << "\t" << l.type
                         << "\t" << core::recordTypeName(l.type, types) << "\t" << timeText(l.time) << "\t" << l.name
                         << "\t" << l.firstName << "\t" << l.club << "\t" << l.nation << "\t"
                         << (l.yearOfBirth > 0 ? std::to_string(l.yearOfBirth) : std::string()) << "\t"
                         << (l.date.isValid() ? l.date.toString(Qt::ISODate).toStdString() : std::string()) << "\t"
                         << l.place << "\t" << l.meetName << "\t" << splits << "\n";
            }
    }
    return ExitOk;
}

// Adds one record line to an event's age group and prints its new id. Every option is taken before
// positional(0, 0) and before any check, so the checks below work on values already read.
int add(Args& args, Context& ctx) {
    const auto event = args.intOption("--event");
    // The age group defaults to code 1.
    const int code = args.intOption("--age-group").value_or(1);
    // The type is trimmed and uppercased, so " mr " becomes "MR".
    const std::string type = core::toUpperUtf8(core::trim(args.required("--type")));
    const auto time = args.option("--time");
    const auto at = args.intOption("--at");
    meet::RecordLine l;
    l.name = args.option("--name").value_or("");
    l.firstName = args.option("--first-name").value_or("");
    l.club = args.option("--club").value_or("");
    // The nation is uppercased as well.
    l.nation = core::toUpperUtf8(args.option("--nation").value_or(""));
    l.yearOfBirth = args.intOption("--year").value_or(0);
    if (auto d = args.option("--date"))
        l.date = dateArgument(*d, "--date", true);
    l.place = args.option("--place").value_or("");
    l.meetName = args.option("--meet-name").value_or("");
    args.positional(0, 0);
    if (!event)
        throw CliError(ExitUsage, "give --event");
    l.type = type;
    // Without --time the line stores 0. A --time of "0" or an empty one also gives 0, through
    // timeOption.
    l.time = time ? timeOption(*time, "--time") : 0;
    auto s = openEventSession(ctx);
    meet::Records records(*s->store);
    // rnIdOf answers 0 for an event number the meet does not have.
    l.rnId = records.rnIdOf(*event);
    if (l.rnId == 0)
        throw CliError(ExitBadInput, "--event: event " + std::to_string(*event) + " does not exist");
    l.code = code;
    // --at defaults to 0. insert returns the new line's id or an error.
    auto id = records.insert(l, at.value_or(0));
    if (!id)
        throw CliError(ExitBadInput, id.error().text());
    *ctx.out << "id\t" << *id << "\n";
    return ExitOk;
}

int remove(Args& args, Context& ctx) {
    const auto id = args.intOption("--id");
    args.positional(0, 0);
    // The line to delete is named only by its id, which records list prints.
    if (!id)
        throw CliError(ExitUsage, "give --id (see records list)");
    auto s = openEventSession(ctx);
    if (auto st = meet::Records(*s->store).remove(*id); !st)
        throw CliError(ExitBadInput, st.error().text());
    return ExitOk;
}

// Sets a record line's splits from 1 to 30 positional times. Each is checked under the name "split
// 1", "split 2" and so on, so errors name the position. A "0" or empty value stores 0.
int splits(Args& args, Context& ctx) {
    const auto id = args.intOption("--id");
    auto pos = args.positional(1, 30);
    if (!id)
        throw CliError(ExitUsage, "give --id (see records list)");
    std::vector<core::SwimTime> values;
    for (size_t i = 0; i < pos.size(); ++i)
        values.push_back(timeOption(pos[i], "split " + std::to_string(i + 1)));
    auto s = openEventSession(ctx);
    if (auto st = meet::Records(*s->store).saveSplits(*id, values); !st)
        throw CliError(ExitBadInput, st.error().text());
    return ExitOk;
}

// --mode defaults to 2 (add). --yes or --no answer the generator's questions through the
// FlagPrompter.
int generate(Args& args, Context& ctx) {
    const std::string types = args.required("--types");
    const std::string selection = args.option("--events").value_or("");
    const bool all = args.flag("--all-age-groups");
    const int mode = args.intOption("--mode").value_or(2);
    auto answer = yesNoFlags(args);
    args.positional(0, 0);
    if (mode < 0 || mode > 2)
        throw CliError(ExitUsage, "--mode: 0 delete all first, 1 delete types not listed, 2 add");
    auto s = openEventSession(ctx);
    FlagPrompter ask(answer);
    auto r = meet::Records(*s->store, &ask).generate(meet::parseRecordTypeList(types), selection, all, mode);
    if (!r)
        failWith(r.error(), &ask, r.error().textId == "M334");
    *ctx.out << "added\t" << r->added << "\nupdated\t" << r->updated << "\ndeleted\t" << r->deleted << "\n";
    return ExitOk;
}

// Reads the options first, then exactly one positional argument: the file to import.
int importRecordsCmd(Args& args, Context& ctx) {
    const RecordImportArgs r = takeRecordImportArgs(args);
    auto pos = args.positional(1, 1);
    return importRecordLists(pos[0], r, ctx);
}

int exportRecordsCmd(Args& args, Context& ctx) {
    exchange::RecordExportOptions o;
    const std::string dialect = args.option("--dialect").value_or("3.0");
    // An absent --types passes an empty string to parseRecordTypeList.
    o.types = meet::parseRecordTypeList(args.option("--types").value_or(""));
    const std::string source = args.option("--source").value_or("records");
    o.integrateNew = args.flag("--integrate");
    // Replacing is the default; --add turns it off.
    o.replace = !args.flag("--add");
    o.clubDesignation = args.intOption("--club-designation").value_or(0);
    const std::string out = args.required("--out");
    args.positional(0, 0);
    if (source != "records" && source != "ranking")
        throw CliError(ExitUsage, "--source: 'records' (the record lines) or 'ranking' (the winners)");
    // --source ranking exports the winners; records exports the record lines.
    o.fromRanking = source == "ranking";
    if (dialect != "3.0" && dialect != "old")
        throw CliError(ExitUsage, "--dialect: '" + dialect + "' is neither 3.0 nor old");
    if (o.clubDesignation < 0 || o.clubDesignation > 3)
        throw CliError(ExitUsage, "--club-designation: 0 club code, 1 region, 2 nation, 3 club code and nation");
    // Only "3.0" selects Lenex 3.0 output; "old" selects the old dialect.
    return exportRecordLists(out, o, dialect == "3.0", ctx);
}

} // namespace

// Registers the seven record commands, each under the "records" prefix.
void registerRecordCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "records import", "FILE [--ages exact|subset|open] [--overwrite keep|replace|better] [--map TYPE=MEETTYPE ...]",
        "fill the record lines from a Lenex record-lists file (either dialect); without --map every list type the "
        "meet knows goes to the same type",
        importRecordsCmd));
    registry.add(std::make_unique<SimpleCommand>(
        "records export",
        "--out FILE [--dialect 3.0|old] [--types \"WR,MR\"] [--source records|ranking] [--integrate] [--add] "
        "[--club-designation 0-3]",
        "merge the meet's records (or its winners) into a record-lists file: Lenex 3.0 (new or existing) or an "
        "existing old-dialect .lxf",
        exportRecordsCmd));
    registry.add(std::make_unique<SimpleCommand>("records list", "[--events SEL]",
                                                 "record lines per event and age group (TSV)", list));
    registry.add(std::make_unique<SimpleCommand>(
        "records add",
        "--event N [--age-group CODE] --type MR [--time T] [--name T] [--first-name T] [--club T] [--nation NAT] "
        "[--year YYYY] [--date DATE] [--place T] [--meet-name T] [--at SORT]",
        "add a record line (at a position: the lines from there on move down)", add));
    registry.add(
        std::make_unique<SimpleCommand>("records delete", "--id ID", "delete a record line with its splits", remove));
    registry.add(std::make_unique<SimpleCommand>(
        "records splits", "--id ID T1 [T2 ...]",
        "the record's splits every 50 m; the last is the record time (a split row is kept only with an earlier split)",
        splits));
    registry.add(std::make_unique<SimpleCommand>(
        "records generate", "--types \"MR,NR\" [--events SEL] [--all-age-groups] [--mode 0|1|2] [--yes|--no]",
        "record lines of the listed types for many events (mode 0 deletes all first, 1 the types not listed)",
        generate));
}

} // namespace wavelo::cli
