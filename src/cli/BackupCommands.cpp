// Commands: backup meet|base|quick|auto|list, restore meet|base|part.

#include "app/ProgramSettings.h"
#include "cli/CliUtil.h"
#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/values/Texts.h"
#include "exchange/Backup.h"
#include "meet/EventTransfer.h"
#include "meet/TRennTable.h"

#include "store/engine/Database.h"
#include "store/lifecycle/MeetSwap.h"

#include <QDir>

#include <algorithm>

#include <ostream>

namespace wavelo::cli {

namespace {

using namespace wavelo::exchange;

// The store of the data directory without opening a meet.
struct Data {
    // store is given the raw settings pointer; members are destroyed in reverse order, so store
    // goes before settings.
    std::string dataDir;
    std::unique_ptr<core::TVelIniFile> settings;
    std::unique_ptr<store::MeetStore> store;
};

Data openData(const Context& ctx) {
    Data d;
    // Uses the data directory from the context, or the default, and starts the store without
    // opening a meet; a failing start-up ends the command.
    d.dataDir = ctx.dataDir.empty() ? app::defaultDataDirectory() : ctx.dataDir;
    d.settings = std::make_unique<core::TVelIniFile>(app::programSettingsPath());
    d.store = std::make_unique<store::MeetStore>(d.dataDir, d.settings.get());
    if (auto st = d.store->startUp(); !st)
        throw CliError(ExitBadInput, st.error().text());
    return d;
}

int chosenMeet(const Context& ctx, const Data& d) {
    // --meet wins, otherwise the last opened meet from the settings, -1 when none is stored.
    const int n = ctx.meet ? *ctx.meet : d.settings->readInteger("Meeting", "LastMT-ID", -1);
    // 0 or below means no meet; a number whose directory is not a meet directory is refused too.
    if (n <= 0)
        throw CliError(ExitBadInput, "no meet chosen: give --meet N (no meet was opened before)");
    if (!store::isMeetDirectory(d.dataDir, store::meetDirectoryName(n)))
        throw CliError(ExitBadInput,
                       "meet " + std::to_string(n) + ": no meet in " + store::meetDirectoryPath(d.dataDir, n));
    return n;
}

// Always throws; the int return lets handlers write "return failed(...)". Cancelled, file left
// unchanged or meet in use count as refused, everything else as bad input.
int failed(const Error& e) {
    const bool refused =
        e.message == "cancelled" || e.message == "the file already there was left unchanged" || e.message == kMeetInUse;
    throw CliError(refused ? ExitRefused : ExitBadInput, e.text());
}

void report(Context& ctx, const BackupReport& r) {
    *ctx.out << "file\tfiles\tbytes\n" << r.file << "\t" << r.files << "\t" << r.bytes << "\n";
}

int backupMeetCmd(Args& args, Context& ctx) {
    const auto out = args.required("--out");
    BackupOptions o;
    o.crypt = args.flag("--crypt");
    o.programVersion = WAVELO_VERSION;
    // The prompter answers the questions the backup asks from --yes or --no.
    FlagPrompter ask(yesNoFlags(args));
    args.positional(0, 0);
    Data d = openData(ctx);
    auto r = backupMeet(*d.store, chosenMeet(ctx, d), out, o, ask);
    if (!r)
        return failed(r.error());
    report(ctx, *r);
    return ExitOk;
}

int backupBaseCmd(Args& args, Context& ctx) {
    const auto out = args.required("--out");
    BackupOptions o;
    o.crypt = args.flag("--crypt");
    o.programVersion = WAVELO_VERSION;
    FlagPrompter ask(yesNoFlags(args));
    args.positional(0, 0);
    Data d = openData(ctx);
    auto r = backupBase(*d.store, out, o, ask);
    if (!r)
        return failed(r.error());
    report(ctx, *r);
    return ExitOk;
}

int backupQuickCmd(Args& args, Context& ctx) {
    auto dir = args.option("--dir");
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    // --dir wins over Config/EQuickBackupDir of the open session; neither gives a usage error.
    const std::string target = dir ? *dir : s->settings->readString("Config", "EQuickBackupDir", "");
    if (target.empty())
        throw CliError(ExitUsage, "give --dir DIR or set Config/EQuickBackupDir");
    auto r = quickBackup(*s->store, target);
    if (!r)
        return failed(r.error());
    report(ctx, *r);
    return ExitOk;
}

int backupAutoCmd(Args& args, Context& ctx) {
    const int keep = args.intOption("--keep").value_or(20);
    args.positional(0, 0);
    // Checked before any data is opened.
    if (keep < 1)
        throw CliError(ExitUsage, "--keep: at least 1");
    Data d = openData(ctx);
    auto r = writeAutoBackup(d.dataDir, chosenMeet(ctx, d), WAVELO_VERSION, keep);
    if (!r)
        return failed(r.error());
    *ctx.out << "file\tmeet\ttime\tbytes\n"
             << r->file << "\t" << r->meet << "\t" << r->timestamp << "\t" << r->bytes << "\n";
    return ExitOk;
}

int backupListCmd(Args& args, Context& ctx) {
    const bool all = args.flag("--all");
    args.positional(0, 0);
    Data d = openData(ctx);
    // 0 lists every meet: with --all, or when no --meet is given.
    const int meet = all ? 0 : (ctx.meet ? *ctx.meet : 0);
    *ctx.out << "file\tmeet\ttime\tbytes\n";
    for (const auto& b : listAutoBackups(d.dataDir, meet))
        *ctx.out << b.file << "\t" << b.meet << "\t" << b.timestamp << "\t" << b.bytes << "\n";
    return ExitOk;
}

int restoreMeetCmd(Args& args, Context& ctx) {
    const bool asNew = args.flag("--as-new");
    const bool overwrite = args.flag("--overwrite");
    const auto pos = args.positional(1, 1);
    if (asNew && overwrite)
        throw CliError(ExitUsage, "give --as-new or --overwrite, not both");
    Data d = openData(ctx);
    // No preset answer: with neither flag, a question about an existing meet stays unanswered and
    // comes back as cancelled.
    FlagPrompter ask(std::nullopt);
    auto r = restoreMeet(*d.store, pos[0],
                         asNew       ? RestoreAs::NewMeet
                         : overwrite ? RestoreAs::Overwrite
                                     : RestoreAs::Ask,
                         ask);
    if (!r) {
        // The refusal shows the unanswered question and names the two flags that settle it.
        if (r.error().message == "cancelled")
            throw CliError(ExitRefused, (ask.unanswered() ? *ask.unanswered() + "\n" : std::string()) +
                                            "give --as-new or --overwrite");
        return failed(r.error());
    }
    *ctx.out << "meet\tdirectory\n" << *r << "\t" << store::meetDirectoryPath(d.dataDir, *r) << "\n";
    return ExitOk;
}

int restoreBaseCmd(Args& args, Context& ctx) {
    FlagPrompter ask(yesNoFlags(args));
    const auto pos = args.positional(1, 1);
    Data d = openData(ctx);
    if (Status s = restoreBase(*d.store, pos[0], ask); !s) {
        // The prompter takes its answer from the flags, so without --yes a cancel is reported with
        // a hint.
        if (s.error().message == "cancelled")
            throw CliError(ExitRefused, core::text("M129") + " (give --yes)");
        return failed(s.error());
    }
    *ctx.out << "restored\t" << store::kBaseDbFile << "\n";
    return ExitOk;
}

int restorePartCmd(Args& args, Context& ctx) {
    const std::string selection = args.required("--events");
    const auto pos = args.positional(1, 1);
    auto s = openEventSession(ctx);
    meet::TRennTable t(*s->store->meet().dbMeeting(), s->store->base().dbStamm());
    t.select(selection, true, true);
    std::set<int> events;
    // Collects the numbers of the open meet's events that the selection names.
    while (t.next())
        events.insert(t.number());
    if (events.empty())
        throw CliError(ExitBadInput, "--events: '" + selection + "' names no event of the meet");
    // The archive's meet holds swimmers' names: it is unpacked beside the data, never into /tmp.
    store::WorkDir tmp(s->dataDir, "restore");
    if (!tmp.valid())
        throw CliError(ExitBadInput, tmp.error());
    if (Status st = extractMeetDatabase(pos[0], tmp.path()); !st)
        return failed(st.error());
    const std::string other = tmp.filePath(store::kMeetDbFile);
    // Event numbers are read from the unpacked meet, not the open one.
    const auto numbers = meet::eventNumbersOf(tmp.path());
    if (!numbers)
        throw CliError(ExitBadInput, pos[0] + ": the meet in the backup cannot be read: " + numbers.error().text());
    const std::set<int>& inArchive = *numbers;
    // Comma-separated numbers of chosen events the archive lacks, e.g. "4, 7".
    std::string missing;
    for (int e : events)
        if (!inArchive.count(e))
            missing += (missing.empty() ? "" : ", ") + std::to_string(e);
    // If every chosen event is missing, the command fails; if only some are, a note goes to stderr
    // and the others go ahead.
    if (std::none_of(events.begin(), events.end(), [&](int e) { return inArchive.count(e) > 0; }))
        throw CliError(ExitBadInput, pos[0] + ": the backup holds none of the chosen events (" + missing + ")");
    if (!missing.empty())
        *ctx.err << "note: " << pos[0] << " does not hold event(s) " << missing << "; they are left as they are\n";
    // All chosen events are passed on; the result's counts go into one tab-separated row under the
    // header.
    auto r = meet::takeEventsFrom(*s->store, other, events);
    if (!r)
        return failed(r.error());
    *ctx.out << "events\tupdated\tadded\tdetails\tunknown swimmers\tevents missing\n"
             << events.size() << "\t" << r->updated << "\t" << r->added << "\t" << r->details << "\t" << r->unknown
             << "\t" << r->missingEvents << "\n";
    return ExitOk;
}

} // namespace

// Registers each backup and restore command name with its usage text, help and handler.
void registerBackupCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>("backup meet", "--out FILE [--crypt] [--yes|--no]",
                                                 "save the meet (--meet N or the last one) into one archive",
                                                 backupMeetCmd));
    registry.add(std::make_unique<SimpleCommand>("backup base", "--out FILE [--crypt] [--yes|--no]",
                                                 "save the base data into one archive", backupBaseCmd));
    registry.add(std::make_unique<SimpleCommand>(
        "backup quick", "[--dir DIR]", "copy the meet's files into the quick backup directory", backupQuickCmd));
    registry.add(std::make_unique<SimpleCommand>(
        "backup auto", "[--keep 20]",
        "write an automatic backup of the meet now (data directory/backups, the newest --keep kept)", backupAutoCmd));
    registry.add(std::make_unique<SimpleCommand>(
        "backup list", "[--all]", "the automatic backups, newest first (of --meet N, or all)", backupListCmd));
    registry.add(std::make_unique<SimpleCommand>(
        "restore meet", "FILE [--as-new|--overwrite]",
        "restore a meet archive into its meet number (or a new one); an existing meet only with --overwrite",
        restoreMeetCmd));
    registry.add(std::make_unique<SimpleCommand>("restore base", "FILE --yes", "replace the base data by an archive's",
                                                 restoreBaseCmd));
    registry.add(std::make_unique<SimpleCommand>(
        "restore part", "FILE --events SEL",
        "take the chosen events' heats, lanes, results, splits and relay legs from a meet archive", restorePartCmd));
}

} // namespace wavelo::cli
