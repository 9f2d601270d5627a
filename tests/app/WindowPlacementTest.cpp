/*
 * Tests restoring saved window placements against a 1920×1080 screen, saving placements under each
 * save mode, and the text encodings of persisted edit fields. Saved placements are
 * "left,top,width,height,state" strings. Each case expects either a centred window or an exact
 * rectangle.
 */
#include "app/WindowPlacement.h"
#include "app/PersistedControls.h"

#include <gtest/gtest.h>

using namespace wavelo::app;

// A negative left moves to 0. A window starting at 1915 across or at 1060 down is centred. A
// sizeable window is capped at 1910×1070. A fixed-size window takes the 640×480 passed in. Fewer
// than five fields means nothing was saved, so the window is centred.
TEST(WindowPlacement, RestoreClampsOrCentres) {
    const ScreenSize screen{1920, 1080};
    struct Case {
        const char* saved;
        bool sizeable, centred;
        int left, top, width, height;
    } cases[] = {
        {"-500,100,800,600,0", true, false, 0, 100, 800, 600},
        {"1915,100,400,300,0", true, true, 0, 0, 0, 0}, // begins beyond the right edge
        {"100,1060,400,300,2", true, true, 0, 0, 0, 0}, // top beyond the screen
        {"100,100,5000,5000,0", true, false, 100, 100, 1910, 1070},
        {"100,100,5000,5000,0", false, false, 100, 100, 640, 480}, // fixed size keeps its own
        {"1,2,3", true, true, 0, 0, 0, 0},                         // garbled: as if nothing was saved
    };
    for (const auto& c : cases) {
        // 640 and 480 are the size used when the window is not sizeable.
        RestoredPlacement r = restorePlacement(decodePlacement(c.saved), screen, c.sizeable, 640, 480);
        EXPECT_EQ(r.centred, c.centred) << c.saved;
        if (!c.centred) {
            EXPECT_EQ(r.placement.left, c.left) << c.saved;
            EXPECT_EQ(r.placement.top, c.top) << c.saved;
            EXPECT_EQ(r.placement.width, c.width) << c.saved;
            EXPECT_EQ(r.placement.height, c.height) << c.saved;
        }
    }
}

// None never writes, and AutoSaveOnly writes only when the last argument is true. Lookup ignores
// the case of the form name ("tfmain").
TEST(WindowPlacement, SaveModes) {
    TVelMemIniFile ini;
    WindowPlacement p{1, 2, 3, 4, 2};
    savePlacement(ini, "TFMain", p, WindowSaveMode::None, true);
    EXPECT_FALSE(ini.sectionExists("Windows"));
    savePlacement(ini, "TFMain", p, WindowSaveMode::AutoSaveOnly, false);
    EXPECT_FALSE(ini.sectionExists("Windows"));
    savePlacement(ini, "TFMain", p, WindowSaveMode::AutoSaveOnly, true);
    EXPECT_EQ(ini.readString("Windows", "TFMain", ""), "1,2,3,4,2");
    EXPECT_EQ(loadPlacement(ini, "tfmain")->state, 2);
}

// Times are "hhmm" and dates "yyyymmdd", and impossible values decode to nothing. Decimals drop a
// trailing ".0", accept a comma and are rejected with two separators.
TEST(PersistedControls, EditFieldEncodings) {
    EXPECT_EQ(encodeTimeOfDay(QTime(9, 5)), "0905");
    EXPECT_EQ(decodeTimeOfDay("2460"), std::nullopt);
    EXPECT_EQ(encodeDate(QDate(2024, 3, 1)), "20240301");
    EXPECT_EQ(decodeDate("20240230"), std::nullopt);
    EXPECT_EQ(encodeDecimal(12.5), "12.5");
    EXPECT_EQ(encodeDecimal(3.0), "3");
    EXPECT_EQ(decodeDecimal("12,25"), 12.25);
    EXPECT_EQ(decodeDecimal("1.2.3"), std::nullopt);
}
