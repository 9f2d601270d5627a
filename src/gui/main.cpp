#include "gui/Startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wavelo Meet"));
    QApplication::setApplicationDisplayName(QStringLiteral("Wavelo Meet"));
    QApplication::setOrganizationName(QStringLiteral("wavelo"));
    return wavelo::gui::runProgram(wavelo::gui::parseStartOptions(QApplication::arguments()));
}
