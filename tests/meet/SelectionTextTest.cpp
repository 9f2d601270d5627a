/*
 * Tests how buildSelection turns typed selection text into event list keys against a small
 * hand-built EventStructureView. The cases cover number lists and ranges, period selections,
 * designation prefixes, the select-all flag, sorted visiting through visitedItems, and the heat
 * designation strings from heatDesignations. Each table-driven case passes its input text as the
 * failure message.
 */
#include "meet/SelectionText.h"
#include "core/values/SwimCodes.h"
#include "meet/HeatDesignations.h"

#include <gtest/gtest.h>

namespace wavelo::meet {
namespace {

// Reduces each key to its event number, so a whole selection compares against a plain int list.
std::vector<int> numbers(const std::vector<TEventListKey>& items) {
    std::vector<int> out;
    for (const auto& k : items)
        out.push_back(k.event);
    return out;
}

// Period 1: events 1, 2, 3, 7 (positions 0..3); period 2: events 4 (position 1), 5 (position 0) and
// the final of event 1 (position 2).
EventStructureView sampleView() {
    EventStructureView v;
    v.periods = {1, 2};
    // Every event gets the same trailing five fields, so the events differ only by number, id,
    // period and sort position.
    auto ev = [&](int number, int rnId, int period, int sort) {
        v.events.push_back({number, rnId, period, sort, 0, 1, 0, 1, 0});
    };
    ev(1, 1, 1, 0);
    ev(2, 2, 1, 1);
    ev(3, 3, 1, 2);
    ev(7, 7, 1, 3);
    ev(4, 4, 2, 1);
    ev(5, 5, 2, 0);
    // Events 101 to 103 exist only so that the designation prefixes below have partner events to
    // expand into, e.g. "VM-HD 1-3" yields 1, 101, 2, 102, 3, 103.
    ev(101, 8, 1, 4);
    ev(102, 9, 1, 5);
    ev(103, 10, 1, 6);
    v.stages.push_back({1, core::stage::Final, 2, 2});
    return v;
}

TEST(SelectionText, NumbersRangesAndPeriods) {
    const auto v = sampleView();
    struct Case {
        const char* text;
        std::vector<int> expected;
    } cases[] = {
        {"1-3,7", {1, 2, 3, 7}},
        {"7 1;2", {7, 1, 2}},
        {"@2", {5, 4, 1}},
        {"@1 4 5 @2", {5, 4, 1}},
        {"@1 2 3 @2 1", {2, 3, 1}},
        {"@3", {}},
        {"@3 1-3", {}},
        {"", {}},
        {"VM-HD 1-3", {1, 101, 2, 102, 3, 103}},
        {"VM-DH 4", {104, 4}},
        {"cc-md 101", {1, 101}},
    };
    // As the cases show, a period token alone takes that period's events in position order (5, 4,
    // then the final of 1), and numbers after a period token are looked up in that period. An
    // unknown period such as @3 yields nothing, even with numbers after it.
    for (const auto& c : cases)
        EXPECT_EQ(numbers(buildSelection(c.text, false, false, v)), c.expected) << c.text;
}

TEST(SelectionText, PeriodItemsCarryStageAndPosition) {
    // Items reached through a period carry that period and their position in it, with the stage
    // where one applies (-1 otherwise). Items chosen by number alone leave period and position at
    // -1.
    const auto items = buildSelection("@2", false, false, sampleView());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].stage, core::stage::Final);
    EXPECT_EQ(items[2].period, 2);
    EXPECT_EQ(items[2].position, 2);
    EXPECT_EQ(items[0].stage, -1);
    const auto byNumber = buildSelection("4", false, false, sampleView());
    EXPECT_EQ(byNumber[0].period, -1);
    EXPECT_EQ(byNumber[0].position, -1);
}

TEST(SelectionText, EmptyTextWithAllSelectsUpToTheHighestNumberAndSkipsGaps) {
    EventStructureView v;
    v.periods = {1};
    v.events.push_back({40, 1, 1, 0, 0, 1, 0, 1, 0});
    v.events.push_back({3, 2, 1, 1, 0, 1, 0, 1, 0});
    // Whitespace-only text counts as empty. With the third flag set it yields one item per number
    // from 1 to the highest, here 40. visitedItems then keeps only the numbers that exist, 3 and
    // 40.
    const auto items = buildSelection("  ", false, true, v);
    EXPECT_EQ(items.size(), 40u);
    EXPECT_EQ(numbers(visitedItems(items, false, v)), (std::vector<int>{3, 40}));
}

TEST(SelectionText, SortedByGenderFactorStrokeDistanceEachEventOnce) {
    EventStructureView v;
    v.periods = {1};
    // men 50 fly (1), men 100 free (2), women 50 free (3); the distance index of 50 m is 1, 100 m is 2.
    v.events.push_back({1, 1, 1, 0, 0, 15, 0, 1, core::Butterfly});
    v.events.push_back({2, 2, 1, 1, 0, 2, 0, 2, core::Freestyle});
    v.events.push_back({3, 3, 1, 2, 1, 1, 0, 1, core::Freestyle});
    // The repeated 2 is visited once. Event 2 comes before event 1 although its number is higher,
    // so the visiting order comes from the event fields, not from the typed order.
    const auto items = buildSelection("1 2 3 2", true, false, v);
    EXPECT_EQ(numbers(visitedItems(items, true, v)), (std::vector<int>{2, 1, 3}));
}

TEST(HeatDesignations, Stages) {
    using G = std::vector<AgeGroupFinals>;
    struct Case {
        int stage;
        G groups;
        int heats, mainHeats;
        const char* expected;
    } cases[] = {
        {99, {}, 6, 2, "5;6"},
        {-1, {}, 6, 2, "1;2;3;4"},
        {99, {}, 6, 0, ""},
        {-1, {}, 3, 0, "1;2;3"},
        {99, {}, 1, 4, "1"},
        {9, {{1, 3, 1}}, 0, 0, "C;B;A"},
        {9, {{1, 3, 0}}, 0, 0, "A;B;C"},
        {9, {{2, 2, 0}, {1, 1, 0}}, 0, 0, "A 1;A 2;B 2"},
        {9, {{1, 0, 0}, {2, 4, 0}}, 0, 0, "F"},
        {50, {{1, 4, 0}}, 0, 0, "H1;H2"},
        {50, {{1, 4, 0}, {2, 2, 0}}, 0, 0, "H1 1;H2 1"},
    };
    // Stage 99 with 6 heats and 2 main heats keeps the last two ("5;6"), stage -1 keeps the first
    // four, and zero main heats empties the stage-99 list. For the grouped stages, a third group
    // field of 1 reverses the letters, and two age groups append the group to each designation.
    for (const auto& c : cases)
        EXPECT_EQ(heatDesignations(c.stage, c.groups, c.heats, c.mainHeats), c.expected) << c.stage;
}

} // namespace
} // namespace wavelo::meet
