#include "gui/GuardedApplication.h"
#include "gui/Startup.h"

int main(int argc, char** argv) {
    wavelo::gui::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wavelo Meet"));
    QApplication::setApplicationDisplayName(QStringLiteral("Wavelo Meet"));
    QApplication::setOrganizationName(QStringLiteral("wavelo"));
    return wavelo::gui::runProgram(wavelo::gui::parseStartOptions(QApplication::arguments()));
}
