// Plain-text lists: a name longer than its column is shortened, never overwritten by the next column.

#include "reports/TextTarget.h"
#include "reports/TVelReport.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace wavelo::reports {
namespace {

std::string listLine(const std::string& name) {
    TVelReport r;
    r.onOneExemplar = [name](TVelReport& r) {
        r.beginList(10);
        r.setColumns("R60;L20;L300;R80;L20;L200");
        r.printRow({"1.", "", name, "1990", "", "ABC Club"});
    };
    TextTarget out;
    EXPECT_TRUE(r.run(out));
    for (const QString& line : QString::fromStdString(out.text()).split('\n'))
        if (line.contains("1."))
            return line.toStdString();
    return {};
}

TEST(TextTarget, LongNamesAreShortenedToTheirColumn) {
    const std::string fits = listLine("Short, Anna");
    EXPECT_NE(fits.find("Short, Anna"), std::string::npos) << fits;
    // The first name goes down to its initial before anything is cut.
    const std::string initial = listLine("Abcdefghijklmnopqr, Christiane");
    EXPECT_NE(initial.find("Abcdefghijklmnopqr, Ch."), std::string::npos) << initial;
    const std::string cut = listLine("Abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz, Evelyn");
    EXPECT_NE(cut.find("Abcdefghijklmnopqrst"), std::string::npos) << cut;
    for (const std::string& line : {fits, initial, cut}) {
        EXPECT_NE(line.find(" 1990 "), std::string::npos) << line;
        EXPECT_NE(line.find("ABC Club"), std::string::npos) << line;
        EXPECT_EQ(line.find("ng, Evelyn"), std::string::npos) << line;
    }
}

} // namespace
} // namespace wavelo::reports
