/*
 * Checks the timing rule helpers against fixed inputs and expected outputs: heat name translation,
 * coded event numbers whose hundreds digit picks a round, lap to split slot mapping, relay legs
 * and monitor text for raw bytes.
 */
#include "timing/TimingRules.h"

#include <gtest/gtest.h>

using namespace wavelo::timing;

TEST(HeatTranslation, FirstMatchingLineAfterTrimming) {
    const HeatTranslation t = HeatTranslation::defaults();
    EXPECT_EQ(t.apply("99"), "A");
    EXPECT_EQ(t.apply("98 "), "B");
    EXPECT_EQ(t.apply(" 3"), "3");
    EXPECT_EQ(t.text(), "99=A\n98=B");
    // Lines without an equals sign are dropped and a repeated key is kept, so two lines remain,
    // and the first match wins: "1" gives "H1", not "X".
    const HeatTranslation own = HeatTranslation::parse("1 = H1\r\nno equals sign\n1=X\n");
    EXPECT_EQ(own.apply("1"), "H1");
    EXPECT_EQ(own.lines().size(), 2u);
}

// Only event 12 is known to the lookup, so any coded number whose last two digits are not 12
// fails.
TEST(CodedEventNumbers, RoundInTheHundreds) {
    auto lookup = [](int event) -> std::optional<CodedEventFacts> {
        if (event != 12)
            return std::nullopt;
        CodedEventFacts f;
        f.finalList = "F";
        f.semiList = "H1;H2";
        f.remainingHeatList = "1;2;3";
        return f;
    };
    struct Case {
        int event;
        const char* heat;
        int wantEvent;
        const char* wantHeat;
    } cases[] = {
        {312, "2", 12, "X2"}, {312, "11", 12, "Y2"}, {212, "1", 12, "H1"}, {212, "3", 12, ""},
        {112, "1", 12, "F"},  {12, "3", 12, "3"},    {312, "", 12, "X1"},
    };
    // 112 takes the final list and 212 indexes the semi list by heat, so heat 3 past its two
    // entries gives an empty name; 312 gives lettered names, with an empty heat read as X1.
    for (const auto& c : cases) {
        auto got = decodeCodedEvent(c.event, c.heat, lookup);
        ASSERT_TRUE(got) << c.event;
        EXPECT_EQ(got->first, c.wantEvent) << c.event << "/" << c.heat;
        EXPECT_EQ(got->second, c.wantHeat) << c.event << "/" << c.heat;
    }
    EXPECT_FALSE(decodeCodedEvent(313, "1", lookup)); // the meet has no event 13
}

TEST(SplitIndex, LapsToFiftyMetreSplits) {
    struct Case {
        int lap, positions, splitLength, want;
    } cases[] = {
        {3, 2, 25, 0},  {4, 2, 25, 2},    {999, 2, 25, 2},  // 100 m, 25 m pool, 25 m splits
        {1, 4, 100, 2}, {999, 4, 100, 4},                   // 200 m with 100 m splits
        {1, 3, 100, 2}, {2, 3, 100, 3},   {999, 3, 100, 3}, // 150 m: the finish is 50 m after 100 m
        {1, 1, 100, 1}, {2, 1, 100, 0},                     // 50 m with 100 m splits
        {2, 4, 50, 2},  {-1, 4, 50, 3},   {-2, 4, 50, 2},   // counted back from the finish
        {-4, 4, 50, 0}, {-9, 4, 50, 0},   {0, 4, 50, 0},    // back past the start
        {5, 4, 50, 0},  {1, 0, 50, 0},
    };
    // A negative lap counts back from the finish, so lap -1 of 4 is slot 3; zero, too far back,
    // past the positions, or zero positions give 0.
    for (const auto& c : cases)
        EXPECT_EQ(splitIndex(c.lap, c.positions, c.splitLength), c.want)
            << "lap " << c.lap << ", " << c.positions << " splits, " << c.splitLength << " m";
}

TEST(RelayLeg, TakeOverAfterLap) {
    EXPECT_EQ(relayLeg(2, 4, 100, 50), 2);
    // With 100 m legs and 50 m laps, each leg covers two laps, so lap 4 hands over to leg 3.
    EXPECT_EQ(relayLeg(4, 4, 100, 50), 3);
    EXPECT_EQ(relayLeg(6, 4, 100, 50), 4);
    EXPECT_EQ(relayLeg(1, 4, 50, 50), 2);
    EXPECT_EQ(relayLeg(4, 1, 100, 50), 0); // individual event
}

TEST(DataMonitor, ControlBytesShownReadably) {
    // Bytes below space become a caret and letter, except ESC and 0x1F as $ and decimal; DEL
    // passes unchanged.
    EXPECT_EQ(monitorText(std::string("\x01\x41\x0D\x1B\x7F", 5)), "^AA^M$27\x7F");
    EXPECT_EQ(monitorText(std::string("\x00\x1F ", 3)), std::string("^@$31 "));
}
