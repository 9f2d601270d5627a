/*
 * Checks the store's pure helpers against fixed examples: club and nation masks, the order of data
 * versions, the lane each seed gets, the standard discipline catalogue and postal address blocks.
 * Each test compares return values only, with no database or files.
 */
#include "core/values/TVelMask.h"
#include "store/base/AddressText.h"
#include "store/base/DisciplineCatalogue.h"
#include "store/lifecycle/DataVersion.h"
#include "store/maindata/LaneOrder.h"

#include <gtest/gtest.h>

using namespace wavelo::store;
using namespace wavelo::core;

// The cases show the rules: an empty mask takes everything, a plain word must match whole and with
// its case, '?' stands for one character, '*' ends the pattern, '!' excludes, and commas,
// semicolons and spaces separate words. An exclusion wins over an inclusion, as ABX shows.
TEST(VelMask, MatchesWordsByPattern) {
    struct Case {
        const char* mask;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"", "anything", true},     {"", "", true},
        {"ABC", "", false},         {"ABC", "ABC", true},
        {"ABC", "abc", false},      {"ABC", "ABCD", false},
        {"AB*", "ABCD", true},      {"A*X", "AB", true}, // characters after '*' are ignored
        {"A?C", "ABC", true},       {"A?C", "AC", false},
        {"!ABC", "XYZ", true},      {"!ABC", "ABC", false},
        {"!ABC", "", false},        {"ABC,XYZ", "XYZ", true},
        {"AB* !ABX", "ABX", false}, {"AB* !ABX", "ABY", true},
        {"SUI", "GER SUI", true},   {"ZH;BE", "BE", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TVelMask(c.mask).matches(c.text), c.match) << c.mask << " / " << c.text;
}

TEST(DataVersion, ComparesAsText) {
    // Plain text order, so "7.50" is below "A0001" because digits sort before capital letters.
    EXPECT_TRUE(versionBelow("7.06", "7.50"));
    EXPECT_TRUE(versionBelow("7.50", "A0001"));
    EXPECT_TRUE(versionBelow("A0001", "A0002"));
    EXPECT_FALSE(versionBelow("A0002", "A0002"));
}

TEST(LaneOrder, ByTheRules) {
    auto lanes = [](int first, int last) {
        LaneSettings s;
        s.first = first;
        s.last = last;
        std::vector<int> out;
        for (int i = 1; i <= laneCount(s); ++i)
            out.push_back(laneOfSeed(s, i));
        return out;
    };
    // Seeds fill the middle lane first and then alternate outward. Ten lanes are the most, so
    // 0..10 gives the same as 0..9, and a reversed range leaves only the first lane.
    EXPECT_EQ(lanes(1, 8), (std::vector<int>{4, 5, 3, 6, 2, 7, 1, 8}));
    EXPECT_EQ(lanes(0, 9), (std::vector<int>{4, 5, 3, 6, 2, 7, 1, 8, 0, 9}));
    EXPECT_EQ(lanes(1, 6), (std::vector<int>{3, 4, 2, 5, 1, 6}));
    EXPECT_EQ(lanes(0, 10), lanes(0, 9));
    EXPECT_EQ(lanes(5, 3), (std::vector<int>{5}));
    LaneSettings s;
    EXPECT_EQ(laneOfSeed(s, 9), -1);
    s.userDefined = true;
    s.userLanes = {8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(laneOfSeed(s, 1), 8);
}

TEST(DisciplineCatalogue, StandardSet) {
    EXPECT_EQ(standardDisciplines().size(), 47u);
    for (const auto& d : standardDisciplines())
        EXPECT_TRUE(d.id < 38 || d.id > 40) << d.id;
    EXPECT_EQ(nextUserDisciplineId(50), 101);
    EXPECT_EQ(nextUserDisciplineId(120), 121);
}

TEST(AddressText, NationStyles) {
    AddressFields a{"", "1 Main St", "", "12345", "Springfield", "IL"};
    EXPECT_EQ(addressBlock(a, "USA", "USA"), "1 Main St\nSpringfield, IL 12345");
    AddressFields g{"", "Hauptstr. 1", "", "10115", "Berlin", ""};
    EXPECT_EQ(addressBlock(g, "GER", "GER"), "Hauptstr. 1\n10115 Berlin");
    EXPECT_EQ(addressBlock(g, "GER", "SUI"), "Hauptstr. 1\n10115 Berlin\nGermany");
    g.name = "Kassenwart";
    EXPECT_EQ(addressBlockWithName(g, "GER", "GER", "SV Muster 1900", "SV Muster", true, ClubAddressShortName),
              "SV Muster\nKassenwart\nHauptstr. 1\n10115 Berlin");
}
