#pragma once
// The desktop program's test classes live in one program (each class linked into a program of its
// own made some 230 MB apiece with debug information, which filled a build machine's disk). CTest
// still starts one process per class, so each class runs as alone as before.

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace wavelo::gui::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

std::map<std::string, TestFactory>& testClasses();

struct RegisterTestClass {
    RegisterTestClass(const char* name, TestFactory make) { testClasses().emplace(name, std::move(make)); }
};

} // namespace wavelo::gui::test

#define WAVELO_GUI_TEST(TestObject)                                                                                    \
    static const ::wavelo::gui::test::RegisterTestClass registered##TestObject(                                        \
        #TestObject, [] { return std::unique_ptr<QObject>(new TestObject); })
