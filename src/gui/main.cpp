/*
 * Starts the program. It answers --help or --version on standard output before any application
 * object exists, so those two need no display. Otherwise it builds the guarded application, sets
 * the names it goes by, and passes the start options to runProgram.
 */
#include "gui/GuardedApplication.h"
#include "gui/Startup.h"

#include <cstdio>

int main(int argc, char** argv) {
    // --help and --version answer without a window or a display.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (const auto early = wavelo::gui::parseStartOptions(args); early.help || early.version) {
        const QString text =
            early.help ? wavelo::gui::usageText() : QStringLiteral("wavelo %1\n").arg(QStringLiteral(WAVELO_VERSION));
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    wavelo::gui::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wavelo Meet"));
    QApplication::setApplicationDisplayName(QStringLiteral("Wavelo Meet"));
    QApplication::setOrganizationName(QStringLiteral("wavelo"));
    // The options are parsed a second time, now from the argument list of the application object
    // that exists at this point.
    return wavelo::gui::runProgram(wavelo::gui::parseStartOptions(QApplication::arguments()));
}
