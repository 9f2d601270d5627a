// Medal table and points standings over ranked events.

#include "ResultsFixture.h"

#include "meet/Medals.h"
#include "meet/Ranking.h"
#include "meet/Standings.h"

#include <QDir>
#include <QTemporaryDir>

namespace wavelo::meet::test {
namespace {

// Builds a medal line whose name is "Club " plus the key, so name order follows key order;
// medals[0], [1] and [2] take the gold, silver and bronze counts, and rank and tied are left for
// rankMedalLines to set.
MedalLine line(const std::string& key, int gold, int silver, int bronze) {
    MedalLine l;
    l.key = key;
    l.name = "Club " + key;
    l.medals[0] = gold;
    l.medals[1] = silver;
    l.medals[2] = bronze;
    return l;
}

// C and B have one gold each, A has 2000 silvers and D has nothing, so the expected order is B, C,
// A, with D dropped.
TEST(MedalRankTest, EqualCountsShareARankAndTheNextLineGetsItsLineNumber) {
    std::vector<MedalLine> lines = {line("C", 1, 0, 0), line("A", 0, 2000, 0), line("B", 1, 0, 0), line("D", 0, 0, 0)};
    // With true, the test expects lines without any medal to be removed from the vector.
    rankMedalLines(lines, true);
    ASSERT_EQ(lines.size(), 3u); // D has no medal
    // One gold outweighs any number of silvers; equal counts are ordered by name.
    EXPECT_EQ(lines[0].key, "B");
    EXPECT_EQ(lines[1].key, "C");
    EXPECT_EQ(lines[2].key, "A");
    // A shares no count with B or C, so it gets 3, the number of its line, and not 2; the ranks
    // are compared as one vector so a failure shows all three.
    EXPECT_EQ((std::vector<int>{lines[0].rank, lines[1].rank, lines[2].rank}), (std::vector<int>{1, 1, 3}));
    // Only the later line of an equal pair carries tied; the first of the group keeps it false.
    EXPECT_FALSE(lines[0].tied);
    EXPECT_TRUE(lines[1].tied);
    // With false, a line without medals is expected to stay in the vector.
    std::vector<MedalLine> all = {line("D", 0, 0, 0)};
    rankMedalLines(all, false);
    EXPECT_EQ(all.size(), 1u);
}

// Adds helpers on top of ResultsTest that enter fields of swimmers, rank heats and parse or load
// standings definitions; m_defs is a temporary directory into which demo() writes the demo
// definitions.
class ScoresTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        // demo() writes into m_defs, so every test stops here if the temporary directory could not
        // be made.
        ASSERT_TRUE(m_defs.isValid());
    }
    // Swimmer i of club "C<i>" (men, 14 years) with times in order: swimmer 1 wins.
    void field(int event, int n, int firstId = 1, const std::string& club = {}) {
        // Ids run from firstId to firstId + n - 1; with no club given each swimmer gets a club of
        // its own, "C" plus its id, and with a club all n swimmers share it, which lets a test put
        // several places in one club.
        for (int i = firstId; i < firstId + n; ++i) {
            exec("INSERT INTO schwimmer (\"SW-ID\", Name, Vorname, Geschlecht, Birthdate, KlubAbk) VALUES "
                 "(?1, ?2, 'A', 0, '2010-01-01', ?3)",
                 {{"", i}, {"", "Swimmer" + std::to_string(i)}, {"", club.empty() ? "C" + std::to_string(i) : club}});
            entry(i, event, 1, i, t(1, i, 0));
        }
    }
    // Places must exist before medals or standings can be read; `events` is a list such as "1" or
    // "1-2", and a failed ranking stops the test with its error text.
    void rank(const std::string& events) {
        Ranking ranking(store());
        auto r = ranking.heatsRanking(events);
        ASSERT_TRUE(r.ok()) << r.error().text();
    }
    // Parses under the file name "test.ptl", which is the name the error texts quote; on failure
    // the error is recorded and a default definition is returned so the test can go on.
    StandingsDefinition definition(const std::string& text) {
        auto d = parseStandingsDefinition(text, "test.ptl");
        EXPECT_TRUE(d.ok()) << d.error().text();
        return d ? *d : StandingsDefinition{};
    }
    // Writes the demo definitions into m_defs and then loads "demo.ptl" from that directory.
    StandingsDefinition demo() {
        const std::string dir = m_defs.path().toStdString();
        EXPECT_TRUE(installDemoStandings(dir).ok());
        auto d = loadStandingsDefinition("demo.ptl", {}, dir);
        EXPECT_TRUE(d.ok()) << d.error().text();
        return d ? *d : StandingsDefinition{};
    }
    // Adds up the value of every line per key across all blocks, so a club that appears in several
    // blocks gets one total; keys without a line never enter the map.
    std::map<std::string, std::int64_t> pointsByKey(const StandingsDefinition& def, const std::string& events = {}) {
        auto blocks = computeStandings(store(), def, events);
        EXPECT_TRUE(blocks.ok()) << blocks.error().text();
        std::map<std::string, std::int64_t> out;
        if (blocks)
            for (const auto& b : *blocks)
                for (const auto& l : b.lines)
                    out[l.key] += l.value;
        return out;
    }
    QTemporaryDir m_defs;
};

// Event 1 is won by swimmer 1, then 2 and 3; in event 2 the order is reversed. C1 and C3 therefore
// each get one gold and one bronze and share rank 1, while C2 has two silvers and is ranked 3.
TEST_F(ScoresTest, MedalsOnlyForPlacesWithoutStatus) {
    addEvent(1, k100Free);
    addEvent(2, k200Free);
    field(1, 3);
    exec("INSERT INTO schwimmer (\"SW-ID\", Name, Geschlecht, Birthdate, KlubAbk) VALUES (9, 'Fast', 0, "
         "'2010-01-01', 'C9')");
    entry(9, 1, 1, 9, t(0, 50, 0), 2); // fastest, but disqualified
    for (int i = 1; i <= 3; ++i)
        entry(i, 2, 1, i, t(2, 10 - i, 0)); // swimmer 3 wins event 2
    rank("1-2");
    // Default options; the test expects the disqualified swimmer's club C9 to get no line at all.
    auto lines = medalTable(store(), MedalOptions{});
    ASSERT_TRUE(lines.ok()) << lines.error().text();
    // Gold, silver and bronze counts and the rank are gathered per key, so each club is checked
    // with one comparison.
    std::map<std::string, std::vector<int>> got;
    for (const auto& l : *lines)
        got[l.key] = {l.medals[0], l.medals[1], l.medals[2], l.rank};
    EXPECT_EQ(got.count("C9"), 0u);
    EXPECT_EQ(got["C1"], (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ(got["C3"], (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ(got["C2"], (std::vector<int>{0, 2, 0, 3}));
}

// Nine swimmers are entered: with the demo definition place 1 scores 10, place 2 scores 8 and
// place 8 scores 1, while the ninth place scores nothing and its club has no line.
TEST_F(ScoresTest, DemoDefinitionScoresEightPlaces) {
    addEvent(1, k100Free);
    field(1, 9);
    rank("1");
    const auto pts = pointsByKey(demo());
    EXPECT_EQ(pts.at("C1"), 10);
    EXPECT_EQ(pts.at("C2"), 8);
    EXPECT_EQ(pts.at("C8"), 1);
    EXPECT_EQ(pts.count("C9"), 0u);
}

// The two relay teams (IstStaffel = 1) finish first and second in the relay event.
TEST_F(ScoresTest, RelayFactorMultipliesRelayPoints) {
    addEvent(1, k4x100FreeRelay);
    exec("INSERT INTO schwimmer (\"SW-ID\", Name, Geschlecht, Birthdate, KlubAbk, IstStaffel) VALUES "
         "(1, 'C1 1', 0, '', 'C1', 1), (2, 'C2 1', 0, '', 'C2', 1)");
    entry(1, 1, 1, 1, t(4, 0, 0));
    entry(2, 1, 1, 2, t(4, 5, 0));
    rank("1");
    const auto pts =
        pointsByKey(definition("[HEADER]\nCbxTitle=Relays\nRelayFactor=2\n[RANKING]\nCount=8\nr1=10\nr2=8\n"));
    EXPECT_EQ(pts.at("C1"), 20);
    EXPECT_EQ(pts.at("C2"), 16);
}

// AAA takes places 1 and 2 and BBB place 3; MaxResultsPerEvent=1 lets only AAA's first swimmer
// score for AAA.
TEST_F(ScoresTest, PerEventLimitWithAndWithoutTheEventPlace) {
    addEvent(1, k100Free);
    field(1, 2, 1, "AAA"); // first and second: one club
    field(1, 1, 3, "BBB"); // third
    rank("1");
    const std::string head = "[HEADER]\nCbxTitle=Limit\n[RANKING]\nMaxResultsPerEvent=1\nr1=10\nr2=8\nr3=6\n";
    // With AlwaysUseEventPlace=1, BBB is scored by its place in the event, 3, which gives r3=6.
    auto byPlace = pointsByKey(definition(head + "AlwaysUseEventPlace=1\n"));
    EXPECT_EQ(byPlace.at("AAA"), 10);
    EXPECT_EQ(byPlace.at("BBB"), 6);
    auto byScorer = pointsByKey(definition(head + "AlwaysUseEventPlace=0\n"));
    EXPECT_EQ(byScorer.at("AAA"), 10);
    EXPECT_EQ(byScorer.at("BBB"), 8); // the place the club's second swimmer would have had
}

// C1 wins event 1 and C2 wins event 2, so each has 5 + 3 = 8 points and they tie.
TEST_F(ScoresTest, EqualStandingsShareARankInNameOrder) {
    addEvent(1, k100Free);
    addEvent(2, k200Free);
    field(1, 2);
    entry(2, 2, 1, 1, t(2, 0, 0));
    entry(1, 2, 1, 2, t(2, 5, 0));
    rank("1-2");
    auto blocks =
        computeStandings(store(), definition("[HEADER]\nCbxTitle=Ties\n[RANKING]\nCount=2\nr1=5\nr2=3\n"), {});
    ASSERT_TRUE(blocks.ok());
    ASSERT_EQ(blocks->size(), 1u);
    const auto& lines = blocks->front().lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].key, "C1");
    EXPECT_EQ(lines[1].key, "C2");
    // C2 is listed after C1 by name but shares rank 1 and is flagged as tied.
    EXPECT_EQ(lines[1].rank, 1);
    EXPECT_TRUE(lines[1].tied);
    EXPECT_EQ(lines[1].value, 8);
}

TEST_F(ScoresTest, WithoutCountOrLimitNothingScores) {
    addEvent(1, k100Free);
    field(1, 3);
    rank("1");
    // The definition has a points table but neither Count nor MaxResultsPerEvent, and the test
    // expects no line at all.
    EXPECT_TRUE(pointsByKey(definition("[HEADER]\nCbxTitle=Empty\n[RANKING]\nr1=10\n")).empty());
}

TEST(StandingsDefinitionTest, FaultsAreNamedWithFileAndLine) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"[HEADER]\nCbxTitle=X\n[RANKING]\nr1=ten\n", "test.ptl:4"},
        {"[HEADER]\nCbxTitle=X\nthis is no setting\n", "test.ptl:3"},
        {"[HEADER]\nCbxTitle=X\n[RANKING\n", "test.ptl:3"},
        {"[HEADER]\nCbxTitle=X\n[RANKING]\nPointTable=../x.len\n", "test.ptl:4"},
        {"[HEADER]\nPrnTitle=no title in the list\n", "CbxTitle"},
        {"[HEADER]\nCbxTitle=X\nAgeGroups=0-11;twelve\n", "twelve"},
    };
    for (const auto& c : cases) {
        auto d = parseStandingsDefinition(c.text, "test.ptl");
        ASSERT_FALSE(d.ok()) << c.text;
        EXPECT_NE(d.error().text().find(c.expected), std::string::npos) << d.error().text();
    }
}

TEST(StandingsDefinitionTest, NamesWithADirectoryAreRefused) {
    QTemporaryDir dir;
    // Relative, absolute and subdirectory paths, as well as "..", must all be refused, even though
    // the directory exists.
    for (const char* name : {"../demo.ptl", "/etc/demo.ptl", "sub/demo.ptl", ".."})
        EXPECT_FALSE(loadStandingsDefinition(name, {}, dir.path().toStdString()).ok()) << name;
    // The demo files are written once and offered.
    const auto choices = standingsChoices({}, dir.path().toStdString());
    // An empty directory still yields two choices, and the first of them is demo.ptl.
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].fileName, "demo.ptl");
    // An upper-case name without the .ptl suffix is expected to load the second demo file.
    auto d = loadStandingsDefinition("DEMO2", {}, dir.path().toStdString());
    ASSERT_TRUE(d.ok()) << d.error().text();
    EXPECT_EQ(d->pointTable, kMeetPointTable);
    EXPECT_EQ(d->count, 9999); // a per-event limit replaces the place cut
    EXPECT_EQ(d->categories.size(), 2u);
}

} // namespace
} // namespace wavelo::meet::test
