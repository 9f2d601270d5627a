#include "cli/Command.h"

#include <QGuiApplication>
#include <algorithm>
#include <iostream>
#include <memory>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Printed lists need fonts, and fonts need a GUI application (offscreen without a display);
    // every other command stays headless.
    std::unique_ptr<QCoreApplication> app;
    if (std::find(args.begin(), args.end(), "print") != args.end() ||
        std::find(args.begin(), args.end(), "demo") != args.end() ||
        std::find(args.begin(), args.end(), "scores") != args.end()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return wavelo::cli::runCli(args, std::cout, std::cerr);
}
