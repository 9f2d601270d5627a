/*
 * Checks the swim-code helpers against fixed expectations. These cover distances and split counts,
 * the parsing of stroke, gender and stage texts into codes, the German default texts for stages,
 * disciplines, statuses, records and pools, and the swapping of label lists by language.
 * setSwimLabels changes what later parses and names return, so every test that calls it ends with
 * resetSwimLabels to put the German defaults back for the tests that follow.
 */
#include "core/values/SwimCodes.h"
#include "core/values/Labels.h"

#include <gtest/gtest.h>

using namespace wavelo::core;

TEST(SwimCodes, DistancesAndSegments) {
    EXPECT_EQ(totalDistance(1, 2), 400);
    EXPECT_EQ(splitSegments(1, 2), 8);
    // The segment count is held between 1 and 30, as the two clamped cases at either end show.
    EXPECT_EQ(splitSegments(0, 8), 30);  // 1500 m
    EXPECT_EQ(splitSegments(0, 0), 1);   // 25 m, clamped
    EXPECT_EQ(splitSegments(0, 12), 30); // 5000 m, clamped
    EXPECT_EQ(distanceMeters(17), 133);
    // An index past the distance table gives 0 meters rather than failing.
    EXPECT_EQ(distanceMeters(18), 0);
    EXPECT_EQ(relaySwimmers(7), 6);
    // A negative code still counts as one swimmer.
    EXPECT_EQ(relaySwimmers(-1), 1);
}

TEST(SwimCodes, ParsesStrokes) {
    // Parsing ignores case and surrounding spaces and accepts several short forms for one stroke.
    // Empty, unknown or one-letter text gives -1.
    const std::pair<const char*, int> cases[] = {
        {"CR", 0}, {"fr", 0}, {"BU", 1}, {"rü", 2}, {"RÜ", 2},  {"BK", 2}, {"br", 3},
        {"IM", 4}, {"4N", 4}, {"KI", 5}, {"", -1},  {"XY", -1}, {"C", -1}, {" la ", 4},
    };
    for (auto [text, code] : cases)
        EXPECT_EQ(parseStroke(text), code) << text;
}

// The lists' short stroke names of the loaded language are read back as they are shown.
TEST(SwimCodes, ParsesTheShownShortStrokeNames) {
    SwimLabels french = SwimLabels::germanDefaults();
    // Only the short stroke names change. The new names parse, codes such as FR and BA that are
    // not in the list still parse, and the ".." in the last slot never matches.
    french.strokeShort = {"NL", "PAP", "DOS", "BR", "4N", "JB", ".."};
    setSwimLabels(french);
    const std::pair<const char*, int> cases[] = {
        {"pap", 1}, {"DOS", 2}, {"jb", 5}, {"FR", 0}, {"BA", 2}, {"..", -1}, {"SL", -1},
    };
    for (auto [text, code] : cases)
        EXPECT_EQ(parseStroke(text), code) << text;
    // The second language replaces the first: SL, unknown under the French names, now parses as 0.
    SwimLabels italian = SwimLabels::germanDefaults();
    italian.strokeShort = {"SL", "FA", "DO", "RA", "MI", "GA", ".."};
    setSwimLabels(italian);
    EXPECT_EQ(parseStroke("sl"), 0);
    EXPECT_EQ(parseStroke("MI"), 4);
    EXPECT_EQ(parseStroke("DO"), 2); // a code of the table stays what it was
    resetSwimLabels();
    EXPECT_EQ(parseStroke("PAP"), -1);
}

TEST(SwimCodes, ParsesGenders) {
    // Empty or unknown text falls to 2, and "HM" gives 0 like "H".
    const std::pair<const char*, int> cases[] = {
        {"H", 0}, {"m", 0}, {"D", 1}, {"w", 1}, {"F", 1}, {"X", 2}, {"", 2}, {"HM", 0}, {"Q", 2},
    };
    for (auto [text, code] : cases)
        EXPECT_EQ(parseGender(text), code) << text;
    // A code fits 2 and fits itself, but 1 does not fit 0.
    EXPECT_TRUE(genderFits(0, 2));
    EXPECT_TRUE(genderFits(1, 1));
    EXPECT_FALSE(genderFits(1, 0));
}

TEST(SwimCodes, ParsesStages) {
    // Each case gives a stage code and a number. The letters A, B, C, F, H, S, X and Y map to
    // their own codes. A plain number is stage 99 with that number, and an unknown letter is stage
    // 99 number 1. After a letter, a number below 1 becomes 1, while a negative plain number or
    // empty text gives 0.
    const std::tuple<const char*, int, int> cases[] = {
        {"", 99, 0},  {"A", 10, 1}, {"b", 20, 1}, {"C", 30, 1},  {"F", 9, 1},   {"H2", 50, 2},    {"S", 50, 1},
        {"X3", 8, 3}, {"Y", 49, 1}, {"7", 99, 7}, {"zz", 99, 1}, {"-4", 99, 0}, {" 12 ", 99, 12}, {"H0", 50, 1},
    };
    for (auto [text, code, number] : cases) {
        StageRef r = parseStage(text);
        EXPECT_EQ(r.code, code) << text;
        EXPECT_EQ(r.number, number) << text;
    }
}

TEST(SwimCodes, StageTexts) {
    // Code 99 prints as a bare heat number; other codes print as letter plus number, or in long
    // form as a phrase.
    EXPECT_EQ(stageShortText(99, 3), "3");
    EXPECT_EQ(stageLongText(99, 3), "Lauf 3");
    EXPECT_EQ(stageShortText(50, 2), "H2");
    EXPECT_EQ(stageLongText(50, 2), "2. Halbfinal");
    EXPECT_EQ(stageShortText(8, 1), "X1");
    EXPECT_EQ(stageShortText(49, 1), "Y1");
    EXPECT_EQ(stageLongText(10, 1), "A - Final");
}

TEST(SwimCodes, DisciplineTexts) {
    // When the fourth value is non-empty, it is printed as it stands instead of the built name;
    // the unit argument 'y' prints yards.
    EXPECT_EQ(disciplineText({0, 2, 0, "", 0}), "100m Freistil");
    EXPECT_EQ(disciplineText({1, 2, 4, "", 0}), "4 x 100m Vierlagen");
    EXPECT_EQ(disciplineText({0, 3, 3, "", 45}, 'y'), "200y Brust NM");
    EXPECT_EQ(disciplineText({0, 1, 6, "Flossen 50", 0}), "Flossen 50");
}

TEST(SwimCodes, StatusesRecordsPools) {
    EXPECT_EQ(statusLabel(0), "");
    EXPECT_EQ(statusLabel(2), "disq.");
    EXPECT_EQ(statusLabel(8), "dq.20%");
    // Points are kept, cut or zeroed by status. Under status 7, 555 becomes 500. Under status 8,
    // the dq.20% status, it becomes 444, which is 555 less a fifth. Under status 5 it becomes 0.
    EXPECT_EQ(pointsAfterStatus(555, 7), 500);
    EXPECT_EQ(pointsAfterStatus(555, 8), 444);
    EXPECT_EQ(pointsAfterStatus(555, 5), 0);
    EXPECT_EQ(recordTypeName("WR"), "Weltrekord");
    // The given table of extra names is searched too; a code found nowhere prints with a ?NAME?
    // mark.
    EXPECT_EQ(recordTypeName("KR", {{"KR", "Kantonalrekord"}}), "Kantonalrekord");
    EXPECT_EQ(recordTypeName("ZZ"), "ZZ ?NAME?");
    EXPECT_EQ(poolLength(1), 50);
    EXPECT_EQ(poolUnit(2), 'y');
    EXPECT_EQ(poolName(0), "25m-Bahn");
}

TEST(SwimCodes, LanguageReplacesLabels) {
    SwimLabels en;
    en.stroke = {"Freestyle", "Butterfly", "Backstroke", "Breaststroke", "Medley", "Kick", "free"};
    setSwimLabels(en);
    EXPECT_EQ(strokeName(0), "Freestyle");
    EXPECT_EQ(genderName(0), "Herren"); // lists not given keep their defaults
    resetSwimLabels();
    EXPECT_EQ(strokeName(0), "Freistil");
}
