// The headless demonstration: runs what the program can do so far and writes it into OUTDIR.

#include "cli/Command.h"
#include "store/values/Age.h"
#include "store/values/SwimCodes.h"
#include "store/values/SwimTime.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <ostream>
#include <sstream>

namespace wavelo::cli {

namespace {

std::string valuesPage() {
    std::ostringstream os;
    os << "Swim times\n";
    for (const char* t : {"1:23.45", "23.45", "23.4x", "99:99.99", "15:02.31"}) {
        store::SwimTime v = store::parseTime(t);
        os << "  " << t << "\t" << v << "\t'" << store::formatTime(v) << "'\n";
    }
    os << "  23.45 - 23.47\t'" << store::formatTime(store::timeDiff(234050, 234070)) << "'\n";
    os << "Disciplines\n";
    os << "  " << store::disciplineText({0, 8, 0, "", 0}) << "\n";
    os << "  " << store::disciplineText({1, 2, 4, "", 0}) << "\n";
    os << "Age ranges\n";
    for (auto [lo, hi] : {std::pair{0, 99}, {11, 12}, {18, 99}, {120, 159}})
        os << "  " << lo << "-" << hi << "\t" << store::ageRangeText(lo, hi, false) << "\t"
           << store::ageRangeText(lo, hi, true) << "\n";
    return os.str();
}

int demo(Args& args, Context& ctx) {
    auto pos = args.positional(1, 1);
    const QString dir = QString::fromStdString(pos[0]);
    if (!QDir().mkpath(dir))
        throw CliError(ExitBadInput, "demo: cannot create the folder '" + pos[0] + "'");
    const std::string page = valuesPage();
    QSaveFile file(QDir(dir).filePath(QStringLiteral("swim-values.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write(page.data(), static_cast<qint64>(page.size())) < 0 ||
        !file.commit())
        throw CliError(ExitBadInput, "demo: cannot write " + file.fileName().toStdString());
    *ctx.out << page;
    *ctx.out << "demo: so far the program parses, prints and compares swim values; "
                "the whole meet follows as the modules land.\n"
             << "demo: written " << file.fileName().toStdString() << "\n";
    return ExitOk;
}

} // namespace

void registerDemoCommands(Registry& r) {
    r.add(std::make_unique<SimpleCommand>("demo", "OUTDIR", "runs a whole meet headless and writes its files", demo));
}

} // namespace wavelo::cli
