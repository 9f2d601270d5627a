/*
 * Tests for split times, relay take-overs, relay legs and related output. Pure helpers are tested
 * with literal tables: they convert and check take-over text, compute lap and split texts, build
 * the "|"/"." marks and check split order. The DetailsTest cases run against the ResultsFixture
 * store and exercise Splits, Ranking and RelaySwimmers together. They check where details rows are
 * found, shared or created per round, and that refused input leaves both the details and the
 * lane's Zeit untouched. Other cases cover the lane split file and comment presets written to
 * disk.
 */
#include "ResultsFixture.h"

#include "core/Prompter.h"
#include "core/settings/SafeFile.h"
#include "core/values/SwimCodes.h"
#include "meet/Comments.h"
#include "meet/Ranking.h"
#include "meet/RelaySwimmers.h"
#include "meet/Splits.h"

#include <QDir>

namespace wavelo::meet::test {
namespace {

// Take-overs are stored as a sign plus three digits, seconds and hundredths. Below one second the
// plus and the leading zero are dropped on display ("+012" shows "0.12", "-003" shows "-.03"). A
// second or more shows its sign, and "+---" marks a take-over without a time.
TEST(TakeOver, TextForms) {
    struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {{"+012", "0.12"}, {"-003", "-.03"}, {"+105", "+1.05"}, {"-105", "-1.05"}, {"+---", " ---"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(takeOverText(c.stored), c.shown) << c.stored;

    struct Parse {
        const char* typed;
        const char* stored; // nullptr: refused
    } parses[] = {{"0.12", "+012"},   {"+0.12", "+012"}, {"-.03", "-003"},  {"- 0.03", "-003"}, {"1,05", "+105"},
                  {"+012", "+012"},   {"+---", "+---"},  {"", ""},          {"12", nullptr},    {"0.1", nullptr},
                  {"10.12", nullptr}, {"a.bc", nullptr}, {"+0123", nullptr}};
    for (const auto& p : parses) {
        const auto v = parseTakeOver(p.typed);
        if (p.stored)
            EXPECT_EQ(v.value_or("refused"), p.stored) << p.typed;
        else
            EXPECT_FALSE(v.has_value()) << p.typed;
    }
}

TEST(SplitValues, PositionsLapsAndTexts) {
    EXPECT_EQ(core::splitSegments(1, 2), 8); // 4 x 100 m
    // The shown positions step by the split length in 50 m units but always include the last
    // position: 3 positions at 100 m give 2 and 3.
    EXPECT_EQ(shownPositions(4, 100), (std::vector<int>{2, 4}));
    EXPECT_EQ(shownPositions(3, 100), (std::vector<int>{2, 3}));
    EXPECT_EQ(shownPositions(2, 50), (std::vector<int>{1, 2}));

    // a is 1:02.34 and b is 1:33.21, so the lap between them is 30.87, i.e. makeTime(0, 30, 8, 7).
    const core::SwimTime a = core::makeTime(1, 2, 3, 4), b = core::makeTime(1, 33, 2, 1);
    EXPECT_EQ(lapTime(b, a), core::makeTime(0, 30, 8, 7));
    // When the earlier time lacks hundredths, the lap carries the same missing-hundredths mark.
    const core::SwimTime tenths = lapTime(b, core::makeTime(1, 2, 3, 0, true));
    EXPECT_TRUE(core::missingHundredths(tenths));
    EXPECT_EQ(tenths / 1000, 309);

    // Splits 1, 2, 3 and 5 are set and split 4 is left empty. In the cases, mode 0 is the label (k
    // = 2 is 100 m), mode 1 the cumulative time with a dashed placeholder when missing, and mode 2
    // the lap. The first lap counts from zero and a lap is empty when its own split or the one
    // before is missing (30.87 = b - a). Mode 3 shows the take-over stored at k - 1.
    ResultDetails d;
    d.splits[0] = core::makeTime(0, 30, 0, 0);
    d.splits[1] = a;
    d.splits[2] = b;
    d.splits[4] = core::makeTime(2, 10, 0, 0);
    d.takeOvers[1] = "+012";
    struct Case {
        int k, mode;
        const char* text;
    } cases[] = {
        {2, 0, "100m:"},    {2, 1, " 1:02.34"}, {4, 1, "-:--.--"}, {1, 2, "   30.00"},
        {3, 2, "   30.87"}, {4, 2, ""},         {5, 2, ""}, // the split before is missing
        {2, 3, "0.12"},     {3, 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitText(d, c.k, c.mode), c.text) << c.k << "/" << c.mode;

    bool complete = true;
    // One mark per position, so 6 positions at 50 m give "|||.|." for splits 1, 2, 3 and 5, and
    // complete turns false. With 4 positions at 100 m only positions 2 and 4 are shown. The
    // non-zero lane time sets the final mark although splits[3] is empty, so complete turns true.
    EXPECT_EQ(splitMarks(&d, 6, 50, 0, &complete), "|||.|.");
    EXPECT_FALSE(complete);
    EXPECT_EQ(splitMarks(&d, 4, 100, core::makeTime(2, 0, 0, 0), &complete), "||");
    EXPECT_TRUE(complete);
    EXPECT_EQ(splitMarks(nullptr, 2, 50, 0), "..");
    // Relay marks follow the legs: legs 1 and 3 set over four legs give "|.|.".
    d.legs[0] = 5;
    d.legs[2] = 7;
    EXPECT_EQ(relayMarks(&d, 4, &complete), "|.|.");
    EXPECT_FALSE(complete);
}

class DetailsTest : public ResultsTest {};

// Two age groups of the same event: heatsRanking adds a second entry row (Lauf -2) for the
// swimmer. That row finds the same details as the original while resultate still holds one row, so
// the splits are shared, not copied.
TEST_F(DetailsTest, HeatsRowsShareDetailsAcrossAgeGroups) {
    addEvent(1, k100Free, {{11, 12}, {11, 14}});
    addSwimmer(1, "Twelve", 0, "2012-01-01");
    const std::int64_t row = entry(1, 1, 1, 4, core::makeTime(1, 0, 0, 0));
    Splits splits(store());
    std::array<core::SwimTime, kMaxSplits> s{};
    s[0] = core::makeTime(0, 29, 0, 0);
    s[1] = core::makeTime(1, 0, 0, 0);
    ASSERT_TRUE(splits.saveSplits(row, s).ok());
    Ranking ranking(store());
    ASSERT_TRUE(ranking.heatsRanking("1").ok());
    const std::int64_t copy = sqlInt("SELECT rowid FROM meldung WHERE Lauf = -2");
    ASSERT_GT(copy, 0);
    auto own = splits.findForEntry(row), other = splits.findForEntry(copy);
    ASSERT_TRUE(own && other);
    EXPECT_EQ(other->splits[0], s[0]);
    EXPECT_EQ(sqlInt("SELECT count(*) FROM resultate"), 1);
}

// The entries form three rounds of one relay, stages 99, 50 and 9. A final without details of its
// own falls back to an earlier round's row, matched by RecType. Passing false turns that fallback
// off.
TEST_F(DetailsTest, LaterRoundsFallBackToEarlierRounds) {
    addEvent(1, k4x100FreeRelay, {}, 4);
    addSwimmer(1, "Team", 0, "2000-01-01", true);
    entry(1, 1, 1, 4, 0, 0, 99, 1);
    const std::int64_t semi = entry(1, 1, 1, 4, 0, 0, 50, 1);
    const std::int64_t fin = entry(1, 1, 1, 4, 0, 0, 9, 1);
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, SwID01) VALUES (1, 1, 99, 0, 11)");
    Splits splits(store());
    EXPECT_EQ(splits.positions(1), 8);
    ASSERT_TRUE(splits.findForEntry(fin));
    EXPECT_EQ(splits.findForEntry(fin)->legs[0], 11);
    EXPECT_FALSE(splits.findForEntry(fin, false));
    // Once the stage-50 row exists, both the final and the semi-final read it instead of the
    // stage-99 row.
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, SwID01) VALUES (1, 1, 50, 1, 12)");
    EXPECT_EQ(splits.findForEntry(fin)->legs[0], 12);
    EXPECT_EQ(splits.findForEntry(semi)->legs[0], 12);
    // Saving in the final creates its own row and leaves the earlier ones alone.
    ASSERT_TRUE(splits.saveComment(fin, "false start?").ok());
    EXPECT_EQ(splits.findForEntry(fin)->comment, "false start?");
    EXPECT_EQ(splits.findForEntry(fin)->legs[0], 0);
    // The new final row starts with empty legs, and the two earlier rows are untouched.
    EXPECT_EQ(sqlInt("SELECT count(*) FROM resultate"), 3);
}

TEST_F(DetailsTest, FinishSplitSetsTheLaneTime) {
    addEvent(1, k100Free);
    swimmers(1);
    // The +2 is the lane's judge digit. A finish split equal to the lane time apart from that
    // digit leaves Zeit as it is, while a different finish time replaces Zeit whole, digit
    // included.
    const std::int64_t row = entry(1, 1, 1, 4, core::makeTime(1, 0, 0, 0) + 2);
    Splits splits(store());
    std::array<core::SwimTime, kMaxSplits> s{};
    s[1] = core::makeTime(1, 0, 0, 0); // the same time: the judge place stays
    ASSERT_TRUE(splits.saveSplits(row, s).ok());
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung"), core::makeTime(1, 0, 0, 0) + 2);
    s[1] = core::makeTime(1, 0, 1, 0);
    ASSERT_TRUE(splits.saveSplits(row, s).ok());
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung"), core::makeTime(1, 0, 1, 0));

    std::array<std::string, kMaxLegs> takeOvers;
    takeOvers[0] = "0.65";
    takeOvers[1] = "soon";
    // Take-overs are checked before anything is written. One bad entry refuses the whole call,
    // naming the 1-based leg, and no Abloes01 value is stored. Accepted text is kept in stored
    // form, "0.65" becoming "+065".
    auto st = splits.saveTakeOvers(row, takeOvers);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().where, "take-over of leg 2");
    EXPECT_EQ(sqlInt("SELECT count(*) FROM resultate WHERE Abloes01 <> ''"), 0);
    takeOvers[1] = "+---";
    ASSERT_TRUE(splits.saveTakeOvers(row, takeOvers).ok());
    EXPECT_EQ(splits.findForEntry(row)->takeOvers[0], "+065");
}

TEST_F(DetailsTest, RelayLegChecks) {
    addEvent(1, k4x100FreeRelay);
    addEvent(2, k4x100FreeRelay);
    // Event 2 gets a 100-119 age range, which the cases below treat as the range for the sum of
    // the leg ages.
    exec("UPDATE rennen SET MinAlter = 100, MaxAlter = 119 WHERE Nummer = 2");
    addSwimmer(1, "Team", 0, "2010-01-01", true);
    addSwimmer(2, "Other team", 0, "2010-01-01", true);
    for (int i = 11; i <= 14; ++i)
        addSwimmer(i, "Leg" + std::to_string(i), 0, "1994-01-01"); // 30 years each
    addSwimmer(15, "Young", 0, "2014-01-01");
    addSwimmer(16, "Girl", 1, "2010-01-01");
    addSwimmer(17, "Away", 0, "2010-01-01", false, "SCB");
    const std::int64_t row = entry(1, 1, -1, 0);
    const std::int64_t sumRow = entry(1, 2, -1, 0);
    core::ScriptedPrompter ask;
    RelaySwimmers relay(store(), &ask, {true, true});

    // A swimmer repeated within the legs is refused at its second use ("leg 3"). A team id or an
    // unknown id is refused as a leg swimmer.
    EXPECT_EQ(relay.checkLegs(row, {11, 12, 11, 0}).error().textId, "M277");
    EXPECT_EQ(relay.checkLegs(row, {11, 12, 11, 0}).error().where, "leg 3");
    EXPECT_EQ(relay.checkSwimmer(row, 2).error().textId, "M136");
    EXPECT_EQ(relay.checkSwimmer(row, 99).error().textId, "M136");
    EXPECT_TRUE(relay.checkSwimmer(row, 15).ok());
    // 4 x 30 = 120: outside 100-119; checked only once all legs are known.
    EXPECT_TRUE(relay.checkLegs(sumRow, {11, 12, 13, 0}).ok());
    EXPECT_EQ(relay.checkLegs(sumRow, {11, 12, 13, 14}).error().textId, "M280");
    EXPECT_TRUE(relay.checkLegs(sumRow, {11, 12, 13, 15}).ok()); // 30+30+30+10

    // The scripted prompter returns the queued answers in order. Answering No to a question turns
    // it into a refusal with the matching text id.
    ask.answer(core::Answer::No); // another club
    EXPECT_EQ(relay.checkSwimmer(row, 17).error().textId, "M202");
    ask.answer(core::Answer::No); // a girl in a men's team: accept anyway? no
    EXPECT_EQ(relay.checkSwimmer(row, 16).error().textId, "M201");

    // Swimmer 11 is older than the team's birth date, which brings two questions. The first No
    // keeps the team's birth year at 2010, and the second Yes accepts the leg.
    ask.answer(core::Answer::No);  // older than the team: no new birth date
    ask.answer(core::Answer::Yes); // accept anyway
    EXPECT_TRUE(relay.checkSwimmer(row, 11).ok());
    EXPECT_EQ(sqlInt("SELECT substr(Birthdate, 1, 4) FROM schwimmer WHERE \"SW-ID\" = 1"), 2010);

    // Legs are stored also before the team is seeded.
    RelaySwimmers plain(store(), nullptr);
    // Without a prompter the legs are still stored, although the entry has no heat or lane yet
    // (-1, 0).
    ASSERT_TRUE(plain.save(row, {15, 17, 0, 0}).ok());
    EXPECT_EQ(Splits(store()).findForEntry(row)->legs[1], 17);
}

TEST_F(DetailsTest, LaneSplitFileAndCommentPresets) {
    addEvent(1, k200Free);
    addEvent(2, k100Free);
    swimmers(3);
    const auto split = [](int s) { return core::makeTime(s / 60, s % 60, 0, 0); };
    const std::int64_t a = entry(1, 1, 1, 3, split(130));
    // The sixth entry argument marks b as disqualified, and c swims a 100 m event. Neither appears
    // in the file below.
    const std::int64_t b = entry(2, 1, 1, 4, split(140), 2); // disqualified: left out
    const std::int64_t c = entry(3, 2, 1, 3, split(60));     // 100 m: left out
    Splits splits(store());
    std::array<core::SwimTime, kMaxSplits> s{};
    s[0] = split(30), s[1] = split(63), s[2] = split(97), s[3] = split(130);
    ASSERT_TRUE(splits.saveSplits(a, s).ok());
    ASSERT_TRUE(splits.saveSplits(b, s).ok());
    ASSERT_TRUE(splits.saveSplits(c, s).ok());
    const std::string defs = m_tmp.path().toStdString() + "/defs";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(defs)));
    auto path = writeLaneSplitFile(store(), defs);
    ASSERT_TRUE(path.ok()) << path.error().text();
    EXPECT_EQ(*path, defs + "/splits.txt");
    auto bytes = core::readWholeFile(*path);
    ASSERT_TRUE(bytes.ok());
    // The file has a header of lane columns 1a to 8b and one row for heat 1. Only lane 3 (row a)
    // is filled, in columns 3a and 3b: the laps 63 - 30 = 33 s and 97 - 63 = 34 s, written as 3300
    // and 3400.
    EXPECT_EQ(*bytes, "\t1a\t1b\t2a\t2b\t3a\t3b\t4a\t4b\t5a\t5b\t6a\t6b\t7a\t7b\t8a\t8b\n"
                      "\t\t\t\t\t3300\t3400\t\t\t\t\t\t\t\t\t\t\n");
    // A directory that does not exist makes the write fail rather than create it.
    EXPECT_FALSE(writeLaneSplitFile(store(), defs + "/missing/dir").ok());

    const std::string meetDir = store().meet().directory();
    const std::string dataDir = m_tmp.path().toStdString();
    // With no comments.txt anywhere the presets are empty. A file in the meet directory takes
    // precedence over the data directory. Lines are split on CRLF or LF, and blank or
    // whitespace-only lines are dropped.
    EXPECT_TRUE(commentPresets(meetDir, dataDir).empty());
    ASSERT_TRUE(core::writeFileAtomically(dataDir + "/comments.txt", "data\n").ok());
    EXPECT_EQ(commentPresets(meetDir, dataDir), std::vector<std::string>{"data"});
    ASSERT_TRUE(core::writeFileAtomically(meetDir + "/comments.txt", "Touch missing\r\n\n  \nLate start\n").ok());
    EXPECT_EQ(commentPresets(meetDir, dataDir), (std::vector<std::string>{"Touch missing", "Late start"}));
}

TEST(TypedDetails, SplitOrderAndTakeOverLimits) {
    // Maps 1-based positions to the 0-based split array, leaving the other positions at zero.
    const auto at = [](std::vector<std::pair<int, core::SwimTime>> set) {
        std::array<core::SwimTime, kMaxSplits> a{};
        for (const auto& [k, t] : set)
            a[static_cast<size_t>(k - 1)] = t;
        return a;
    };
    const core::SwimTime s26 = core::makeTime(0, 26, 0, 1), s55 = core::makeTime(0, 55, 4, 3),
                         m124 = core::makeTime(1, 24, 0, 0), m155 = core::makeTime(1, 55, 0, 0);
    struct Case {
        const char* what;
        std::array<core::SwimTime, kMaxSplits> splits;
        core::SwimTime laneTime;
        const char* where; // nullptr: accepted
    } cases[] = {
        {"in order, finish given", at({{1, s26}, {2, s55}, {4, m155}}), 0, nullptr},
        {"in order, lane time later", at({{1, s26}, {3, m124}}), m155, nullptr},
        {"gaps and no time at all", at({{3, m124}}), 0, nullptr},
        {"out of order", at({{1, s55}, {2, s26}}), m155, "split at 100 m"},
        {"equal splits", at({{1, s26}, {3, s26}}), 0, "split at 150 m"},
        {"later than the lane time", at({{1, s26}, {3, m155}}), m124, "split at 150 m"},
        {"later than the finish split", at({{2, m155}, {4, m124}}), 0, "split at 100 m"},
        {"the lane's judge digit does not count", at({{3, m124}}), m124 + 3, "split at 150 m"},
    };
    for (const auto& c : cases) {
        // Positions are 50 m apart and empty positions are skipped. A split must be strictly later
        // than the split before it and no later than the finish split or the lane time. The error
        // names a split by its distance: the later one when two splits are out of order, and the
        // earlier one when a finish split undercuts it. The judge digit on the lane time is
        // ignored, so 1:24 against 1:24 plus a digit counts as equal and is refused.
        const Status st = checkSplitOrder(c.splits, 4, c.laneTime);
        if (!c.where) {
            EXPECT_TRUE(st.ok()) << c.what << ": " << (st.ok() ? std::string() : st.error().text());
        } else {
            EXPECT_EQ(st.ok() ? std::string("accepted") : st.error().where, c.where) << c.what;
        }
    }

    struct Typed {
        const char* text;
        const char* stored; // nullptr: refused
    } typed[] = {{"+012", "+012"},  {"-003", "-003"}, {"-0.99", "-099"}, {"-1.00", nullptr}, {"-105", nullptr},
                 {"+1.05", "+105"}, {"+---", "+---"}, {"0,7", nullptr},  {"quick", nullptr}};
    for (const auto& t : typed) {
        // Refuses what parseTakeOver accepted as well as more: a negative take-over of one second
        // or more is refused in either form ("-1.00", "-105"). A one-digit fraction with a comma
        // and non-numeric text are refused too.
        const auto v = typedTakeOver(t.text);
        EXPECT_EQ(v ? *v : std::string("refused"), t.stored ? t.stored : "refused") << t.text;
    }
}

TEST_F(DetailsTest, EnteredSplitsAreCheckedAndStoredWholeOrNotAtAll) {
    addEvent(1, k4x100FreeRelay);
    addSwimmer(1, "Team", 0, "2000-01-01", true);
    const std::int64_t row = entry(1, 1, 1, 4, t(3, 40, 12));
    Splits splits(store());
    EXPECT_EQ(splits.positions(1), 8);
    // Splits are given in metres with the split length. A later call merges with what is stored,
    // and a split at the full distance (400 m) also sets the lane's Zeit.
    ASSERT_TRUE(splits.enterSplits(row, {{50, t(0, 24, 50)}, {100, t(0, 52, 10)}}, 50).ok());
    // Later calls keep what they do not name; a finish split sets the lane time.
    ASSERT_TRUE(splits.enterSplits(row, {{400, t(3, 39, 99)}}, 50).ok());
    auto d = splits.findForEntry(row);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->splits[0], t(0, 24, 50));
    EXPECT_EQ(d->splits[7], t(3, 39, 99));
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung"), t(3, 39, 99));

    struct Bad {
        std::vector<std::pair<int, core::SwimTime>> given;
        int splitLength;
        const char* where;
    } bad[] = {
        {{{150, t(0, 51, 0)}}, 50, "split at 150 m"},  // before the 100 m split
        {{{350, t(3, 45, 0)}}, 50, "split at 350 m"},  // after the finish
        {{{450, t(3, 50, 0)}}, 50, "split at 450 m"},  // beyond the race
        {{{75, t(0, 40, 0)}}, 50, "split at 75 m"},    // not a 50 m position
        {{{150, t(1, 20, 0)}}, 100, "split at 150 m"}, // 100 m split length
        {{{200, t(1, 50, 0)}, {250, t(1, 49, 0)}}, 50, "split at 250 m"},
    };
    // The refusals cover a split earlier than the stored 100 m split and one later than the
    // finish. They also cover a distance beyond the race, one that is no multiple of the split
    // length, and, in the last case, a later pair member earlier than its partner. Each refusal
    // names the metres of the offending split.
    for (const auto& b : bad) {
        const Status st = splits.enterSplits(row, b.given, b.splitLength);
        EXPECT_EQ(st.ok() ? std::string("accepted") : st.error().where, b.where);
    }
    // Positions 3 and 4 (150 and 200 m) stayed empty and Zeit is unchanged, so each refused call
    // stored none of its splits.
    d = splits.findForEntry(row);
    EXPECT_EQ(d->splits[2], 0);
    EXPECT_EQ(d->splits[3], 0);
    EXPECT_EQ(sqlInt("SELECT Zeit FROM meldung"), t(3, 39, 99));
    // Clearing the finish split keeps the lane's time.
    ASSERT_TRUE(splits.enterSplits(row, {{400, 0}, {100, 0}}, 50).ok());
    d = splits.findForEntry(row);
    EXPECT_EQ(d->splits[1], 0);
    EXPECT_EQ(d->splits[7], t(3, 39, 99));

    // An empty optional leaves that leg's stored take-over as it is. A refused call stores none of
    // its entries, so leg 3 stays empty while leg 2 keeps "-003" from the first call.
    std::array<std::optional<std::string>, kMaxLegs> typed;
    typed[0] = "0.65";
    typed[1] = "-0.03";
    ASSERT_TRUE(splits.enterTakeOvers(row, typed).ok());
    typed = {};
    typed[2] = "-1.20";
    const Status st = splits.enterTakeOvers(row, typed);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().where, "take-over of leg 3");
    typed = {};
    typed[0] = "+---";
    ASSERT_TRUE(splits.enterTakeOvers(row, typed).ok());
    d = splits.findForEntry(row);
    EXPECT_EQ(d->takeOvers[0], "+---");
    EXPECT_EQ(d->takeOvers[1], "-003"); // kept
    EXPECT_EQ(d->takeOvers[2], "");
}

TEST_F(DetailsTest, RelaySheetChecks) {
    // Event 1 is mixed and event 2 is for women with an age-sum range of 120 to 159. Event 3 has
    // an age group of 0 to 12.
    addEvent(1, k4x100FreeRelay, {}, 0, core::Mixed);
    addEvent(2, k4x100FreeRelay, {}, 0, core::Women);
    exec("UPDATE kategorie SET MinJahr = 120, MaxJahr = 159 WHERE \"RN-ID\" = (SELECT \"RN-ID\" FROM rennen WHERE "
         "Nummer = 2)");
    addEvent(3, k4x100FreeRelay, {{0, 12}});
    addSwimmer(1, "Mixed team", core::Mixed, "2000-01-01", true);
    addSwimmer(2, "Other team", core::Mixed, "2000-01-01", true);
    addSwimmer(3, "Masters team", core::Women, "1904-01-01", true); // age value 120
    addSwimmer(4, "Boys", core::Men, "2012-01-01", true);
    for (int i = 11; i <= 13; ++i)
        addSwimmer(i, "Woman" + std::to_string(i), core::Women, "1994-01-01"); // 30
    addSwimmer(14, "Man14", core::Men, "1994-01-01");
    addSwimmer(15, "Man15", core::Men, "1999-01-01"); // 25
    addSwimmer(16, "Man16", core::Men, "1994-01-01");
    addSwimmer(17, "Boy", core::Men, "2012-01-01"); // 12
    addSwimmer(18, "Older boy", core::Men, "2011-01-01");
    addSwimmer(19, "Woman19", core::Women, "1999-01-01"); // 25
    addSwimmer(20, "Woman20", core::Women, "1994-01-01");
    const std::int64_t mixed = entry(1, 1, 1, 3);
    const std::int64_t other = entry(2, 1, 1, 4);
    const std::int64_t masters = entry(3, 2, 1, 3);
    const std::int64_t boys = entry(4, 3, 1, 3);
    RelaySwimmers sheet(store(), nullptr);
    // Swimmer 16 is placed on the other relay first, so later uses of 16 in the mixed team are
    // refused as a duplicate.
    ASSERT_TRUE(sheet.enterLegs(other, {16}).ok());

    struct Case {
        std::int64_t row;
        std::vector<std::int64_t> legs;
        const char* textId; // "": accepted
        const char* where;
    } cases[] = {
        {mixed, {11, 12, 14, 15}, "", ""},
        {mixed, {11, 12, 13, 14}, "M280", ""}, // three women of four legs
        {mixed, {14, 15, 11, 14}, "M277", "leg 4"},
        {mixed, {11, 16}, "M277", "leg 2"},      // swims for the other relay
        {mixed, {11, 4}, "M136", ""},            // a relay team, not a swimmer
        {mixed, {11, 12, 14, 15, 13}, "", ""},   // five legs for four
        {masters, {11, 12, 13, 19}, "M280", ""}, // age sum 115 below 120
        {masters, {11, 12, 13, 20}, "", ""},     // 120
        {boys, {17, 11}, "M307", "leg 2"},
        {boys, {17, 18}, "M280", ""}, // 13 in a group of 12 and under
    };
    for (const auto& c : cases) {
        std::array<std::int64_t, kMaxLegs> legs{};
        for (size_t k = 0; k < c.legs.size() && k < legs.size(); ++k)
            legs[k] = c.legs[k];
        // Lists longer than four legs cannot fit the fixed array, so they go through enterLegs,
        // which must refuse them. Only the first five characters of where are compared, since the
        // text may go on after the leg.
        const Status st = c.legs.size() > 4 ? sheet.enterLegs(c.row, c.legs) : sheet.checkSheet(c.row, legs);
        const std::string got = st.ok() ? std::string() : st.error().textId;
        EXPECT_EQ(got, c.textId) << "legs of " << c.row << ": " << (st.ok() ? "" : st.error().text());
        if (!st.ok() && *c.where) {
            EXPECT_EQ(st.error().where.substr(0, 5), c.where);
        }
        if (c.legs.size() > 4) {
            EXPECT_FALSE(st.ok());
        }
    }
    // A refusal stores nothing; the legs go in whole.
    ASSERT_FALSE(sheet.enterLegs(mixed, {11, 12, 13, 14}).ok());
    EXPECT_FALSE(Splits(store()).findForEntry(mixed));
    ASSERT_TRUE(sheet.enterLegs(mixed, {11, 14, 12, 15}).ok());
    EXPECT_EQ(Splits(store()).findForEntry(mixed)->legs, (std::array<std::int64_t, kMaxLegs>{11, 14, 12, 15}));
}

} // namespace
} // namespace wavelo::meet::test
