#include "gui/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wavelo Meet"));
    QApplication::setOrganizationName(QStringLiteral("wavelo"));
    wavelo::gui::MainWindow window;
    window.show();
    return QApplication::exec();
}
