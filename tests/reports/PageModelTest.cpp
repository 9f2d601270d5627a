// Column layouts, page setup geometry and its guards.

#include "core/settings/TVelIniFile.h"
#include "reports/TColDivList.h"
#include "reports/TVelDocument.h"

#include <gtest/gtest.h>

namespace wavelo::reports {
namespace {

// Widths are completed to a total of 1000. "L100;R200" gains L700, "L600;R600" has its R cut to
// 400, and items after the total reaches 1000 are dropped. A zero, negative or non-numeric width,
// an unknown letter or a blank inside an item is an error.
TEST(ColDivList, CompletesCutsAndRejects) {
    struct Case {
        const char* in;
        const char* out; // nullptr: an error
    } cases[] = {
        {"L100;R200", "L100;R200;L700"},
        {"L600;R600", "L600;R400"},
        {"L600;R400;C100", "L600;R400"}, // after 1000 the rest is ignored
        {"R50;;L950", "R50;L950"},       // empty items skipped
        {"", "L1000"},
        {"d100; c 200", nullptr}, // blank between letter and width
        {"X100", nullptr},
        {"L0;R100", nullptr},
        {"L-5", nullptr},
        {"Labc", nullptr},
    };
    for (const auto& c : cases) {
        auto r = TColDivList::parse(c.in);
        if (!c.out) {
            EXPECT_FALSE(r) << c.in;
            continue;
        }
        ASSERT_TRUE(r) << c.in << ": " << r.error().text();
        EXPECT_EQ(r->text(), c.out) << c.in;
    }
    // "R50;D100" completes to R50;D100;L850, so column 1 starts at 50 and column 2 at 150.
    // Position 51 lies past column 1's start, so the first column at or after it is 2.
    auto l = TColDivList::of("R50;D100");
    EXPECT_EQ(l.at(1).start, 50);
    EXPECT_EQ(l.at(1).align, Align::Decimal);
    EXPECT_EQ(l.columnAtOrAfter(51), 2);
}

TEST(PageSetup, A4PortraitGeometry) {
    TVelDocument d;
    auto g = d.geometry();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->columnWidth, 1800);
    EXPECT_EQ(g->baseFont, 113);
    EXPECT_EQ(g->lineHeight, 47);
    EXPECT_EQ(g->printableHeight, 2770);
    EXPECT_EQ(g->footerHeight, 0);

    d.footerCenter = {"a", "b", "", ""}; // trailing empty lines do not count
    g = d.geometry();
    EXPECT_EQ(g->footerLines, 2);
    // Two footer lines plus eight tenths of a line: 94 + 37 = 131, with integer division.
    EXPECT_EQ(g->footerHeight, 2 * 47 + 47 * 8 / 10);

    d.applyPreset(1);
    g = d.geometry();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->pageWidth, 2970);
    EXPECT_EQ(g->columns, 2);
    // The expression rounds down: 2561 / 2 = 1280.
    EXPECT_EQ(g->columnWidth, (2970 - 260 - 150 + 1) / 2);
}

TEST(PageSetup, GuardsGiveErrorsInsteadOfDividingByZero) {
    struct Case {
        const char* what;
        void (*change)(TVelDocument&);
    } cases[] = {
        {"margins wider than the paper", [](TVelDocument& d) { d.marginLeft = 1500, d.marginRight = 700; }},
        {"no room top to bottom", [](TVelDocument& d) { d.marginTop = 2000, d.marginBottom = 1000; }},
        {"zero columns", [](TVelDocument& d) { d.columns = 0; }},
        {"gap eats the columns", [](TVelDocument& d) { d.columns = 2, d.columnGap = 1800; }},
        {"FixCharPerLine 0", [](TVelDocument& d) { d.fixCharPerLine = 0; }},
        {"FixCharPerLine negative", [](TVelDocument& d) { d.fixCharPerLine = -3; }},
        {"too many characters for the column", [](TVelDocument& d) { d.marginLeft = 1000, d.marginRight = 1090; }},
        {"footer taller than the page", [](TVelDocument& d) { d.footerLeft.assign(80, "x"); }},
        {"paper outside the table", [](TVelDocument& d) { d.paperIndex = 13; }},
    };
    // Each case changes one thing on fresh defaults and must fail with a non-empty message, not a
    // result.
    for (const auto& c : cases) {
        TVelDocument d;
        c.change(d);
        auto g = d.geometry();
        EXPECT_FALSE(g) << c.what;
        if (!g) {
            EXPECT_FALSE(g.error().message.empty()) << c.what;
        }
    }
}

TEST(PageSetup, OptionsAndPaperMatching) {
    TVelDocument d;
    d.applyPreset(1);
    // With these options the two-column landscape preset falls back to one column and orientation
    // 0.
    d.setOptions(doCanSetAddressPos | doCanSetMargins);
    EXPECT_EQ(d.columns, 1);
    EXPECT_EQ(d.orientation, 0);
    d.setOptions(0);
    // With no options the margins become 0.
    EXPECT_EQ(d.marginLeft + d.marginTop, 0);

    EXPECT_EQ(paperIndexForCode(9), 2);
    EXPECT_EQ(paperIndexForCode(1), 6);
    EXPECT_EQ(paperIndexForCode(-1), 0); // entry 0 is never matched by code
    EXPECT_EQ(paperIndexForCode(77), 0);
}

TEST(PageSetup, SavedAndLoadedPerSection) {
    core::TVelMemIniFile ini("");
    TVelDocument d;
    d.applyPreset(1);
    d.headOnColumn = true;
    d.footerFontPercent = 80;
    d.footerLeft = {"@DATE@", "line two"};
    d.images = {{10, 20, 50, 1, "/tmp/logo;x.png"}};
    ASSERT_TRUE(d.save(ini, "TdlgStartList"));
    // The semicolons inside the image path must survive the round trip, as checked below.
    EXPECT_EQ(ini.readString("TdlgStartList", "PrnMargin", ""), "130;130;110;100;2;150;1;1;1200;500");

    TVelDocument e;
    e.load(ini, "TdlgStartList");
    EXPECT_EQ(e.columns, 2);
    EXPECT_EQ(e.orientation, 1);
    EXPECT_TRUE(e.headOnColumn);
    EXPECT_EQ(e.footerFontPercent, 80);
    EXPECT_EQ(e.footerLeft, d.footerLeft);
    ASSERT_EQ(e.images.size(), 1u);
    EXPECT_EQ(e.images[0].file, "/tmp/logo;x.png");

    // A missing section yields the portrait preset and overrides the columns set beforehand (3
    // becomes 1).
    TVelDocument f; // a section never written gives the portrait preset
    f.columns = 3;
    f.load(ini, "Other");
    EXPECT_EQ(f.columns, 1);
    EXPECT_EQ(f.marginLeft, 150);
}

} // namespace
} // namespace wavelo::reports
