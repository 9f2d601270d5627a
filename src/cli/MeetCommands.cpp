// Meet commands: list, create, show, change, delete, repair and reorganise meets.

#include "app/ProgramSettings.h"
#include "cli/CliUtil.h"
#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "meet/PointTable.h"
#include "meet/Points.h"
#include "store/lifecycle/MeetStore.h"

#include <QDir>

#include <ostream>

namespace wavelo::cli {

namespace {

// Index 0 gives 25m and 2 gives 25y. Any other value, including 1, gives 50m, which is the reverse
// of the mapping in create.
std::string courseText(int pool) { return pool == 0 ? "25m" : pool == 2 ? "25y" : "50m"; }

// The value is checked by MainData::set on the local copy. The first failure stops the command
// before anything is saved: "LOCK" gives ExitRefused, any other error gives ExitBadInput.
void applySetting(store::MainData& d, const std::string& key, const std::string& value) {
    auto st = d.set(key, value);
    if (!st)
        throw CliError(st.error().textId == "LOCK" ? ExitRefused : ExitBadInput, st.error().text());
}

int list(Args& args, Context& ctx) {
    args.positional(0, 0);
    auto s = openStoreSession(ctx);
    *ctx.out << "number\tname\tcourse\tdate\tplace\tnation\n";
    for (const auto& e : store::meetList(s->dataDir))
        *ctx.out << e.number << "\t" << e.name << "\t" << courseText(e.pool) << "\t"
                 << e.date.toString(Qt::ISODate).toStdString() << "\t" << e.place << "\t" << e.nation << "\n";
    return ExitOk;
}

// The command starts from the defaults in the settings and applies only the options that were
// given.
int create(Args& args, Context& ctx) {
    auto name = args.option("--name");
    auto date = args.option("--date");
    auto place = args.option("--place");
    auto course = args.option("--course");
    auto lanes = args.intOption("--lanes");
    auto firstLane = args.intOption("--first-lane");
    auto nation = args.option("--nation");
    args.positional(0, 0);
    auto s = openStoreSession(ctx);
    store::MainData d = store::MainData::defaults(s->settings.get());
    if (name)
        applySetting(d, "edtBez", *name);
    if (date) {
        // The date text is checked here and then stored as it was typed.
        dateArgument(*date, "--date", false);
        applySetting(d, "edtDatum", *date);
    }
    if (place)
        applySetting(d, "edtOrt", *place);
    if (course) {
        const int pool = *course == "25m" ? 0 : *course == "50m" ? 1 : *course == "25y" ? 2 : -1;
        if (pool < 0)
            throw CliError(ExitBadInput, "--course: '" + *course + "' is not 25m, 50m or 25y");
        applySetting(d, "RgrBahnLaenge", std::to_string(pool));
    }
    if (nation)
        applySetting(d, "ENation", *nation);
    // The first lane is settled before --lanes, because the last lane is counted from it. Example:
    // --first-lane 0 --lanes 8 stores 7 as edtBahnBis. Without --first-lane, the default first
    // lane is used.
    const int first = firstLane.value_or(d.firstLane());
    if (firstLane)
        applySetting(d, "edtBahnVon", std::to_string(first));
    if (lanes) {
        if (*lanes < 1 || *lanes > 10)
            throw CliError(ExitBadInput, "--lanes: " + std::to_string(*lanes) + " is not 1 to 10");
        applySetting(d, "edtBahnBis", std::to_string(first + *lanes - 1));
    }
    if (auto st = s->store->saveMainData(d); !st)
        throw CliError(ExitBadInput, st.error().text());
    // The number is read while the meet is still open, and the meet is then closed.
    const int n = s->store->openMeetNumber();
    s->store->closeMeet();
    *ctx.out << n << "\n";
    return ExitOk;
}

int show(Args& args, Context& ctx) {
    args.positional(0, 0);
    auto s = openStoreSession(ctx);
    const int n = openChosenMeet(*s, ctx);
    const store::MainData& d = s->store->mainData();
    *ctx.out << "key\tvalue\n"
             << "number\t" << n << "\n";
    // After the number, one row follows for each main key, then three rows derived from the data:
    // the course, the lane range as "first-last", and the split length.
    for (const auto& k : store::mainKeys())
        *ctx.out << k.key << "\t" << d.get(k.key) << "\n";
    *ctx.out << "course\t" << courseText(d.poolIndex()) << "\n"
             << "lanes\t" << d.firstLane() << "-" << d.lastLane() << "\n"
             << "splitLength\t" << d.splitLength() << "\n";
    s->store->closeMeet();
    return ExitOk;
}

int set(Args& args, Context& ctx) {
    auto pairs = args.positional(1, 1000);
    auto s = openStoreSession(ctx);
    openChosenMeet(*s, ctx);
    store::MainData d = s->store->mainData();
    // The split is at the first '=', so the value may contain more of them, and "KEY=" sets an
    // empty value. Example: "edtOrt=A=B" sets edtOrt to "A=B". All pairs are applied to the copy
    // before anything is saved.
    for (const auto& p : pairs) {
        const auto eq = p.find('=');
        if (eq == std::string::npos || eq == 0)
            throw CliError(ExitBadInput, "'" + p + "' is not KEY=VALUE");
        applySetting(d, p.substr(0, eq), p.substr(eq + 1));
    }
    // A points table must be one the program offers; the meet's points follow a new one.
    if (const std::string table = d.pointFile(); table != s->store->mainData().pointFile()) {
        bool offered = false;
        for (const auto& c : meet::pointTableChoices(s->store->definitionsDir()))
            offered = offered || core::toLowerUtf8(c.stored) == core::toLowerUtf8(table);
        if (!offered)
            throw CliError(ExitBadInput, "PointFile='" + table + "': no such points table (see points tables)");
    }
    // The command line moves periods and events with the age date, as the question's yes would.
    if (auto st = meet::saveMainData(*s->store, d, [](const std::string&) { return true; }); !st)
        throw CliError(ExitBadInput, st.error().text());
    s->store->closeMeet();
    return ExitOk;
}

int remove(Args& args, Context& ctx) {
    const bool yes = args.flag("--yes");
    auto pos = args.positional(1, 1);
    // The number is parsed before the confirmation check, and nothing is opened until --yes has
    // been given.
    const int n = intArgument(pos[0], "meet number");
    if (!yes)
        throw CliError(ExitRefused, "meet delete removes every file of meet " + pos[0] + ": add --yes to confirm");
    auto s = openStoreSession(ctx);
    if (!store::isMeetDirectory(s->dataDir, store::meetDirectoryName(n)))
        throw CliError(ExitBadInput, "meet " + pos[0] + ": no meet in " + store::meetDirectoryPath(s->dataDir, n));
    if (auto st = s->store->deleteMeet(n); !st)
        throw CliError(ExitBadInput, st.error().text());
    // If the deleted meet was the one last opened, it is forgotten, so a later command without
    // --meet does not look for it.
    if (s->settings->readInteger("Meeting", "LastMT-ID", -1) == n)
        s->settings->writeInteger("Meeting", "LastMT-ID", -1);
    return ExitOk;
}

int repair(Args& args, Context& ctx) {
    args.positional(0, 0);
    auto s = openStoreSession(ctx);
    openChosenMeet(*s, ctx);
    if (auto st = s->store->repairConsistency(); !st)
        throw CliError(s->store->allTablesOpen() ? ExitBadInput : ExitRefused, st.error().text());
    s->store->closeMeet();
    return ExitOk;
}

// Reads only: a damaged database (also one kept aside as damaged) is examined, never changed.
int check(Args& args, Context& ctx) {
    args.positional(0, 0);
    auto s = openStoreSession(ctx);
    // The store is never asked to open the meet. The number comes from --meet or from the last
    // opened meet, whose default of -1 fails the check below.
    const int n = ctx.meet ? *ctx.meet : s->settings->readInteger("Meeting", "LastMT-ID", -1);
    if (n <= 0)
        throw CliError(ExitBadInput, "no meet chosen: give --meet N (no meet was opened before)");
    auto r = store::checkMeetDatabase(s->dataDir, n);
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    *ctx.out << "check\tresult\n"
             << "file\t" << r->file << "\n";
    for (const auto& line : r->integrity)
        *ctx.out << "integrity\t" << line << "\n";
    for (const auto& f : r->findings)
        *ctx.out << f.what << "\t" << f.count << "\n";
    if (r->sound())
        return ExitOk;
    *ctx.err << "wavelo-cli: " << r->file << ": the meet database is not sound"
             << (r->integrity.size() == 1 && r->integrity.front() == "ok"
                     ? " ('meet repair' removes what the consistency checks found)"
                     : "; restore it from a backup")
             << "\n";
    return ExitBadInput;
}

int reorganise(Args& args, Context& ctx) {
    args.positional(0, 0);
    auto s = openStoreSession(ctx);
    openChosenMeet(*s, ctx);
    if (auto st = s->store->reorganise(); !st)
        throw CliError(s->store->allTablesOpen() ? ExitBadInput : ExitRefused, st.error().text());
    s->store->closeMeet();
    return ExitOk;
}

} // namespace

void registerMeetCommands(Registry& r) {
    r.add(std::make_unique<SimpleCommand>("meet list", "", "meets of the data directory, newest first", list));
    r.add(std::make_unique<SimpleCommand>(
        "meet create",
        "[--name T] [--date YYYY-MM-DD] [--place T] [--course 25m|50m|25y] [--lanes N] [--first-lane N] [--nation NAT]",
        "creates a meet with the first free number and prints the number", create));
    r.add(std::make_unique<SimpleCommand>("meet show", "", "main data of the meet", show));
    r.add(std::make_unique<SimpleCommand>("meet set", "KEY=VALUE ...", "changes main data (keys as meet show lists)",
                                          set));
    // The handler named remove serves "meet delete"; the synopsis lists --yes because the command
    // refuses to run without it.
    r.add(std::make_unique<SimpleCommand>("meet delete", "N --yes", "deletes a meet with all its files", remove));
    r.add(std::make_unique<SimpleCommand>("meet repair", "", "consistency repair of the meet", repair));
    r.add(std::make_unique<SimpleCommand>(
        "meet check", "",
        "checks the meet database (SQLite integrity check and the consistency checks) without changing it", check));
    r.add(std::make_unique<SimpleCommand>("meet reorganise", "", "rebuilds, repairs and packs base and meet",
                                          reorganise));
}

} // namespace wavelo::cli
