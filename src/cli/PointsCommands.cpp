// Points commands: the points of a swim (and the time of given points), the tables offered, and
// recomputing the open meet's points.

#include "app/ProgramSettings.h"
#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "meet/PointTable.h"
#include "meet/Points.h"

#include <ostream>

namespace wavelo::cli {

namespace {

std::string definitionsDirectory() {
    // The program settings are read afresh here, because this path opens no meet.
    core::TVelIniFile settings(app::programSettingsPath());
    return app::Configuration(settings).definitionsDirectory();
}

// The text is trimmed and lowercased, and the result uses the same pool numbering as the meet: 0
// is 25m, 1 is 50m, 2 is 25y. Example: " LCM " gives 1. Unknown text gives ExitUsage.
int courseArgument(const std::string& text) {
    const std::string t = core::toLowerUtf8(core::trim(text));
    if (t == "25m" || t == "scm" || t == "25")
        return 0;
    if (t == "50m" || t == "lcm" || t == "50")
        return 1;
    if (t == "25y" || t == "scy")
        return 2;
    throw CliError(ExitUsage, "--course: '" + text + "' is not 25m, 50m or 25y");
}

// The text is trimmed and uppercased; M or H gives 0, W, F or D gives 1, and X gives 2. Example:
// "w" gives 1.
int genderArgument(const std::string& text) {
    const std::string t = core::toUpperUtf8(core::trim(text));
    if (t == "M" || t == "H")
        return 0;
    if (t == "W" || t == "F" || t == "D")
        return 1;
    if (t == "X")
        return 2;
    throw CliError(ExitUsage, "--gender: '" + text + "' is not M, W or X");
}

void printWarnings(const meet::TPointTable& table, const Context& ctx) {
    // Only a file-based table carries warnings; any other kind prints nothing here.
    if (const auto* file = dynamic_cast<const meet::TRBFPointTable*>(&table))
        for (const auto& w : file->warnings)
            *ctx.err << "warning: " << w.text() << "\n";
}

int calc(Args& args, Context& ctx) {
    const auto tableName = args.option("--table");
    const std::string disciplineText = args.required("--discipline");
    const std::string gender = args.option("--gender").value_or("M");
    const auto course = args.option("--course");
    const auto timeText = args.option("--time");
    const auto pointsWanted = args.intOption("--points");
    const int age = args.intOption("--age").value_or(0);
    args.positional(0, 0);
    // Equal presence catches both cases: giving both options, and giving neither.
    if (timeText.has_value() == pointsWanted.has_value())
        throw CliError(ExitUsage, "give --time or --points");
    const auto discipline = meet::parseDisciplineText(disciplineText);
    if (!discipline)
        throw CliError(ExitBadInput, "--discipline: '" + disciplineText +
                                         "' is not a discipline (like \"100 FR\" "
                                         "or \"4x100 ME\")");
    const int g = genderArgument(gender);

    // Without --table the open meet's table and pool count.
    std::unique_ptr<EventSession> session;
    std::string name;
    int pool = 1;
    std::string defs;
    // With --table, no meet is opened, and the pool is 1 (50m) unless --course says otherwise.
    // Without it, the open meet supplies the table, the definitions directory and the pool, and
    // --course still overrides the pool.
    if (tableName) {
        name = *tableName;
        pool = course ? courseArgument(*course) : 1;
        defs = definitionsDirectory();
    } else {
        session = openEventSession(ctx);
        name = session->store->mainData().pointFile();
        pool = course ? courseArgument(*course) : session->store->mainData().poolIndex();
        defs = session->store->definitionsDir();
    }
    auto table = meet::openPointTable(name, defs, pool, ctx.lang);
    if (!table)
        throw CliError(ExitBadInput, "--table: " + table.error().text());
    printWarnings(**table, ctx);
    if (const auto* file = dynamic_cast<const meet::TRBFPointTable*>(table->get()))
        if (file->baseFor(*discipline, g, age) == 0)
            *ctx.err << "note: " << file->caption << " has no base time for " << meet::disciplineKey(*discipline)
                     << " (gender " << gender << ", age " << age << "): 0 points\n";
    if (timeText) {
        const std::string t = core::trim(*timeText);
        if (const std::string why = core::timeTextProblem(t); !why.empty())
            throw CliError(ExitBadInput, "--time: '" + *timeText + "': " + why);
        const core::SwimTime v = core::parseTime(t);
        // A parsed value of 10 or less, or one above kMaxTime, is refused even when the text
        // itself raised no problem.
        if (v <= 10 || v > core::kMaxTime)
            throw CliError(ExitBadInput, "--time: '" + *timeText + "' is not a swim time (like 1:02.34)");
        *ctx.out << (*table)->points(*discipline, g, v, age) << "\n";
    } else {
        if (*pointsWanted < 1)
            throw CliError(ExitBadInput, "--points: give points of 1 or more");
        const core::SwimTime v = (*table)->timeForPoints(*discipline, g, *pointsWanted, age);
        *ctx.out << (v > 0 ? core::trim(core::formatTime(v)) : std::string("-")) << "\n";
    }
    return ExitOk;
}

int tables(Args& args, Context& ctx) {
    args.positional(0, 0);
    const std::string defs = definitionsDirectory();
    *ctx.out << "name\ttitle\tformula\tcourse\tsource\n";
    for (const auto& c : meet::pointTableChoices(defs, ctx.lang)) {
        std::string formula = "IPS", course, source = "built in";
        // Entries whose stored name starts with the IPS prefix keep "IPS" and "built in", with an
        // empty course.
        if (c.stored.rfind(meet::kIpsPrefix, 0) != 0) {
            // Any other table is opened with pool 1 only to read its formula and course, which
            // come from the file when it opens.
            auto t = meet::openPointTable(c.stored, defs, 1, ctx.lang);
            if (t)
                if (const auto* file = dynamic_cast<const meet::TRBFPointTable*>(t->get())) {
                    formula = meet::formulaName(file->formula);
                    course = file->course;
                }
            source = c.shipped ? "shipped" : "definitions directory";
        }
        *ctx.out << c.stored << "\t" << c.caption << "\t" << formula << "\t" << course << "\t" << source << "\n";
    }
    return ExitOk;
}

int recompute(Args& args, Context& ctx) {
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    meet::Points points(*s->store);
    // A load error is only reported as a warning; the base-time check below decides whether the
    // command goes on.
    if (const auto& e = points.loadError())
        *ctx.err << "warning: " << e->text() << "\n";
    printWarnings(points.table(), ctx);
    // Checked before the transaction: an empty table would set every stored value to 0.
    if (Status st = points.checkHasBaseTimes(); !st)
        throw CliError(ExitBadInput, st.error().text());
    // The number printed as "changed" is the count returned by recompute.
    auto n = points.recompute();
    if (!n)
        throw CliError(ExitBadInput, n.error().text());
    *ctx.out << "table\t" << s->store->mainData().pointFile() << "\nchanged\t" << *n << "\n";
    return ExitOk;
}

} // namespace

void registerPointsCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "points calc",
        "[--table NAME] --discipline \"100 FR\" [--gender M|W|X] [--course 25m|50m|25y] [--age N] "
        "(--time T | --points P)",
        "points of a time, or the slowest time of the points (without --table: the open meet's table and pool)", calc));
    registry.add(std::make_unique<SimpleCommand>(
        "points tables", "", "points tables offered (TSV: name, title, formula, course, source)", tables));
    registry.add(std::make_unique<SimpleCommand>("points recompute", "",
                                                 "recompute and store every points value of the meet", recompute));
}

} // namespace wavelo::cli
