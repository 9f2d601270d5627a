// Runs one test class of the desktop program by name: `guitests ResultPageTest [QtTest options]`.

#include "GuiTestMain.h"

#include <QApplication>
#include <QtTest>

#include <cstdio>
#include <vector>

namespace wavelo::gui::test {

std::map<std::string, TestFactory>& testClasses() {
    static std::map<std::string, TestFactory> classes;
    return classes;
}

} // namespace wavelo::gui::test

int main(int argc, char** argv) {
    const auto& classes = wavelo::gui::test::testClasses();
    const auto found = argc > 1 ? classes.find(argv[1]) : classes.end();
    if (found == classes.end()) {
        std::fprintf(stderr, "usage: %s TESTCLASS [test options]\ntest classes:\n", argv[0]);
        for (const auto& [name, make] : classes)
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // The class name takes the place of the program name, so the test framework reads its own
    // options as usual and names the class in its output.
    std::vector<char*> args(argv + 1, argv + argc);
    int count = argc - 1;
    QApplication app(count, args.data());
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    const auto object = found->second();
    return QTest::qExec(object.get(), count, args.data());
}
