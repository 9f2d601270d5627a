/*
 * Checks TLineRec's tab-separated text form and the helpers built on its fields. It covers round
 * trips through toText and fromText, how control characters and empty fields are read, which field
 * an error names, how heat text becomes a HeatKey, and how laneActive reads a lane mask.
 */
#include "chron/LineRec.h"

#include <gtest/gtest.h>

using namespace wavelo::chron;

TEST(LineRec, DefaultRecordTextFormRoundTrips) {
    TLineRec r;
    // The default record's text has eleven tab-separated fields, with nothing between the tabs for
    // its empty strings.
    EXPECT_EQ(r.toText(), "A\t \t0\t0\t1\t0\tF\t\t\t\t0");
    auto back = TLineRec::fromText(r.toText());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, r);
}

TEST(LineRec, FullRecordRoundTrips) {
    TLineRec r;
    r.Kind = 'R';
    r.Flag = 'M';
    r.EventNo = 12;
    r.Lane = 10;
    r.LapCount = -2;
    r.Place = 3;
    r.LaneIdle = true;
    r.LaneMask = "\x1e\x1f";
    r.Remark = "+072";
    r.HeatText = "A, 3";
    r.Time = 623040;
    auto back = TLineRec::fromText(r.toText());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, r);
}

TEST(LineRec, ControlCharactersNeverBreakTheTextForm) {
    TLineRec r;
    r.HeatText = "3\t2\r\n";
    r.Remark = "a\tb";
    r.LaneMask = std::string("\x09\x0a"); // lanes 2 and 5 / lanes 7 and 9 active
    std::string text = r.toText();
    auto back = TLineRec::fromText(text);
    ASSERT_TRUE(back.ok()) << back.error().text();
    // Each tab, CR and LF turns into one space, so the text keeps its length: five characters in,
    // five out.
    EXPECT_EQ(back->HeatText, "3 2  ");
    EXPECT_EQ(back->Remark, "a b");
    // The mask's bytes are a tab and a line feed, so only the lanes it enables must survive, not
    // its exact bytes.
    for (int lane = 0; lane <= 10; ++lane)
        EXPECT_EQ(laneActive(back->LaneMask, lane), laneActive(r.LaneMask, lane)) << "lane " << lane;
}

TEST(LineRec, TextFormErrorsNameTheField) {
    struct Case {
        const char* text;
        const char* mentions;
    } cases[] = {
        {"A\t \t0\t0\t1\t0\tF\t\t\t", "11"},
        {"A\t \tx\t0\t1\t0\tF\t\t\t\t0", "EventNo"},
        {"A\t \t0\t0\t1\t\tF\t\t\t\t0", "Place"},
        {"A\t \t0\t0\t1\t0\tF\t\t\t\t1:02.34", "Time"},
    };
    // Each broken text must fail, and its message must contain the listed word. The first case has
    // ten fields where eleven are expected; the others have a non-integer in the named field.
    for (const auto& c : cases) {
        auto r = TLineRec::fromText(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_NE(r.error().message.find(c.mentions), std::string::npos) << r.error().message;
    }
}

TEST(LineRec, EmptyFieldsStayInPlaceAndOnlyTIsTrue) {
    // Empty Kind and Flag fields read as a space, and a lowercase t leaves LaneIdle false.
    auto r = TLineRec::fromText("\t\t5\t2\t999\t1\tt\t\t\t3\t0");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->Kind, ' ');
    EXPECT_EQ(r->Flag, ' ');
    EXPECT_EQ(r->LapCount, 999);
    EXPECT_FALSE(r->LaneIdle);
    EXPECT_EQ(r->HeatText, "3");
}

TEST(LineRec, HeatKeys) {
    struct Case {
        const char* heatText;
        HeatKey key;
    } cases[] = {
        {"A, 3", {5, 10, 3, 1}}, {"H2", {5, 50, 1, 2}},   {"7", {5, 99, 1, 7}},    {"7 4", {5, 99, 1, 7}},
        {"", {5, 99, 1, 0}},     {" ,, ", {5, 99, 1, 0}}, {"B,,2", {5, 20, 2, 1}},
    };
    // A comma or a space works as a separator, and numbers after a bare heat number are ignored:
    // "7 4" gives the same key as "7". Text with no digits still yields a key.
    for (const auto& c : cases)
        EXPECT_EQ(heatKeyOf(5, c.heatText), c.key) << "'" << c.heatText << "'";
    TLineRec a, b;
    a.EventNo = b.EventNo = 4;
    a.HeatText = "A,3";
    b.HeatText = "A 3";
    EXPECT_EQ(a.heatKey(), b.heatKey());
}

TEST(LineRec, LaneMaskBits) {
    std::string mask = "\x1e\x1f";
    for (int lane = 0; lane <= 10; ++lane)
        EXPECT_EQ(laneActive(mask, lane), lane != 5) << "lane " << lane;
    for (int lane = 0; lane <= 10; ++lane)
        EXPECT_TRUE(laneActive("", lane));
    // Lanes 0 and 10 share bit 0 of the second character.
    std::string noTen = std::string("\x1f\x1e");
    EXPECT_FALSE(laneActive(noTen, 10));
    EXPECT_FALSE(laneActive(noTen, 0));
    EXPECT_TRUE(laneActive(noTen, 6));
    // A missing second character counts as all bits set.
    EXPECT_TRUE(laneActive("\x00", 9));
    // A one-character string is built here because the literal on the line above converts to an
    // empty string at its NUL.
    EXPECT_FALSE(laneActive(std::string(1, '\0'), 1));
}
