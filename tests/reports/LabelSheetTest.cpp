// Label sheets: guards against sheets without room, positions across then down, skipped labels
// and sheet breaks.

#include "reports/LabelSheet.h"
#include "core/settings/TVelIniFile.h"
#include "reports/TextTarget.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace wavelo::reports {
namespace {

// Each case changes one field of a default sheet so it has no room or no output. Both validate and
// setupLabels must then refuse it, and every preset must pass.
TEST(LabelSheet, GuardsNameTheValue) {
    struct Case {
        const char* what;
        void (*change)(LabelSheet&);
    } cases[] = {
        {"zero rows", [](LabelSheet& s) { s.rows = 0; }},
        {"zero columns", [](LabelSheet& s) { s.columns = 0; }},
        {"no height", [](LabelSheet& s) { s.height = 0; }},
        {"space as wide as the label", [](LabelSheet& s) { s.space = 70; }},
        {"font size 0", [](LabelSheet& s) { s.fontSize = 0; }},
        {"no copies", [](LabelSheet& s) { s.copies = 0; }},
    };
    for (const auto& c : cases) {
        LabelSheet s;
        c.change(s);
        EXPECT_FALSE(s.validate()) << c.what;
        TVelReport r;
        EXPECT_FALSE(setupLabels(r, s, {"a"}, 0)) << c.what;
    }
    // presets() yields name and sheet pairs; the name labels a failing case.
    for (const auto& [name, preset] : LabelSheet::presets())
        EXPECT_TRUE(preset.validate()) << name;
}

TEST(LabelSheet, StoredAndRead) {
    core::TVelMemIniFile ini;
    // Preset 2 is saved with one changed field, then read into a default sheet.
    LabelSheet s = LabelSheet::presets()[2].second;
    s.copies = 2;
    ASSERT_TRUE(s.save(ini));
    LabelSheet t;
    t.load(ini);
    EXPECT_EQ(t.rows, 8);
    EXPECT_EQ(t.columns, 2);
    EXPECT_DOUBLE_EQ(t.height, 37.1);
    EXPECT_EQ(t.copies, 2);
    LabelSheet d; // nothing stored: the defaults
    // An empty ini leaves the defaults: 10 rows and a height of 29.7.
    d.load(core::TVelMemIniFile());
    EXPECT_EQ(d.rows, 10);
    EXPECT_DOUBLE_EQ(d.height, 29.7);
}

TEST(LabelSheet, AcrossThenDownAfterSkippedLabelsAndOverSheets) {
    LabelSheet s;
    s.rows = 2, s.columns = 3;
    std::vector<std::string> addresses;
    for (int i = 1; i <= 6; ++i)
        addresses.push_back("Name" + std::to_string(i) + "\nStreet " + std::to_string(i));
    TVelReport r;
    // A sheet holds 2 x 3 = 6 labels. The skip count 7 wraps to 1, so sheet one has an empty first
    // spot, then Name1 to Name5, and Name6 starts sheet two.
    ASSERT_TRUE(setupLabels(r, s, addresses, 7)); // 7 modulo 6: one label skipped
    TextTarget out;
    ASSERT_TRUE(r.run(out));
    // Sheets are split at form feeds.
    const QStringList pages = QString::fromStdString(out.text()).split('\f');
    ASSERT_EQ(pages.size(), 2);
    const QStringList first = pages[0].split('\n');
    // first row: an empty label, then Name1 and Name2 side by side
    const QString row1 = first.filter("Name").value(0);
    // Name1 stands past column 20 because the first label across is empty.
    EXPECT_GT(row1.indexOf("Name1"), 20) << row1.toStdString();
    EXPECT_LT(row1.indexOf("Name1"), row1.indexOf("Name2"));
    // The second line containing "Name" is the second row of labels, which starts with Name3.
    EXPECT_TRUE(first.filter("Name").value(1).contains("Name3"));
    EXPECT_TRUE(pages[1].contains("Name6"));
    EXPECT_FALSE(pages[1].contains("Name5"));
}

TEST(LabelSheet, TestPageFillsOneSheet) {
    LabelSheet s;
    s.rows = 2, s.columns = 2;
    TVelReport r;
    // No addresses, with the last argument set to true, gives a test page.
    ASSERT_TRUE(setupLabels(r, s, {}, 0, true));
    TextTarget out;
    ASSERT_TRUE(r.run(out));
    EXPECT_EQ(r.pagesProduced(), 1);
    int runs = 0;
    for (auto it = QRegularExpression("X+").globalMatch(QString::fromStdString(out.text())); it.hasNext(); it.next())
        ++runs;
    // Four labels with five runs of X each.
    EXPECT_EQ(runs, 4 * 5);
}

} // namespace
} // namespace wavelo::reports
