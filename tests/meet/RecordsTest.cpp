// Record lines: positions, generation, splits and the record comment of a result line.

#include "ResultsFixture.h"

#include "core/Prompter.h"
#include "meet/Records.h"

namespace wavelo::meet::test {
namespace {

constexpr int k50Free = 1;

// Event 1 has two age groups, code 1 up to 12 and code 2 from 13; rn holds its RN-ID for new
// record lines.
class RecordsTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        addEvent(1, k50Free, {{0, 12}, {13, 99}});
        addEvent(2, k100Free);
        rn = static_cast<int>(sqlInt("SELECT \"RN-ID\" FROM rennen WHERE Nummer = 1"));
    }
    // Inserts a line at position at, where 0 appends. On failure the EXPECT reports it and 0 comes
    // back, so the test goes on.
    std::int64_t add(const std::string& type, core::SwimTime time, int at = 0, int code = 1) {
        RecordLine l;
        l.rnId = rn;
        l.code = code;
        l.type = type;
        l.time = time;
        auto id = Records(store()).insert(l, at);
        EXPECT_TRUE(id.ok()) << id.error().text();
        return id.ok() ? *id : 0;
    }
    // Lists lines as "type:sort" in the order lines() gives, for race rn (or rnId when given) and
    // one age group code.
    std::string order(int code = 1, int rnId = 0) {
        std::string out;
        for (const auto& l : Records(store()).lines(rnId ? rnId : rn, code))
            out += (out.empty() ? "" : " ") + l.type + ":" + std::to_string(l.sort);
        return out;
    }
    int rn = 0;
};

TEST_F(RecordsTest, NewLinesTakeTheirPositionAndPushTheRestDown) {
    add("WR", 0);
    add("MR", 0);
    add("NR", 0);
    EXPECT_EQ(order(), "WR:1 MR:2 NR:3");
    add("ER", 0, 2); // at the second line: MR and NR move down
    EXPECT_EQ(order(), "WR:1 ER:2 MR:3 NR:4");
    add("OR", 0, 1);
    EXPECT_EQ(order(), "OR:1 WR:2 ER:3 MR:4 NR:5");
    add("CR", 0, 99); // past the last: appended
    EXPECT_EQ(order(), "OR:1 WR:2 ER:3 MR:4 NR:5 CR:6");
    // Code 7 is no age group of the event and an empty type is refused, so neither insert
    // succeeds.
    RecordLine bad;
    bad.rnId = rn;
    bad.code = 7;
    bad.type = "WR";
    EXPECT_FALSE(Records(store()).insert(bad).ok()); // no such age group
    bad.code = 1;
    bad.type = "";
    EXPECT_FALSE(Records(store()).insert(bad).ok());
}

TEST_F(RecordsTest, GenerationModes) {
    const struct {
        const char* what;
        std::vector<std::string> before;
        const char* types;
        int mode;
        bool all;
        std::string first, second;
        Records::Counts counts;
    } cases[] = {
        {"mode 1: the type not listed goes, the listed stay at their places",
         {"WR", "MR"},
         "MR NR",
         1,
         false,
         "MR:1 NR:2",
         "",
         {1, 1, 1}},
        {"mode 2: kept lines go before the new numbering",
         {"WR", "MR"},
         "MR,NR",
         2,
         false,
         "WR:-99 MR:1 NR:2",
         "",
         {1, 1, 0}},
        {"every age group", {}, "MR;NR", 1, true, "MR:1 NR:2", "MR:1 NR:2", {4, 0, 0}},
        {"no types: only the deletions ($ is never deleted)", {"WR", "$"}, "", 1, false, "$:-98", "", {0, 0, 1}},
    };
    // Mode 1 deletes WR and keeps MR at its place, while mode 2 keeps WR ahead at sort -99. With
    // every age group, two types in two groups make four new lines. An empty list only deletes,
    // and $ stays at -98. The lists use a space, a comma and a semicolon, all parsed alike.
    for (const auto& c : cases) {
        // Each case starts from an empty rekord table.
        exec("DELETE FROM rekord");
        for (const auto& t : c.before)
            add(t, 0);
        auto r = Records(store()).generate(parseRecordTypeList(c.types), "1", c.all, c.mode);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
        EXPECT_EQ(order(1), c.first) << c.what;
        EXPECT_EQ(order(2), c.second) << c.what;
        EXPECT_EQ(r->added, c.counts.added) << c.what;
        EXPECT_EQ(r->updated, c.counts.updated) << c.what;
        EXPECT_EQ(r->deleted, c.counts.deleted) << c.what;
    }
}

TEST_F(RecordsTest, ModeZeroAsksFirst) {
    add("WR", 0);
    core::ScriptedPrompter no;
    no.answer(core::Answer::No);
    // No makes generate fail and leaves WR. Yes replaces WR with MR and counts one deletion.
    EXPECT_FALSE(Records(store(), &no).generate({"MR"}, "1", false, 0).ok());
    EXPECT_EQ(order(), "WR:1");
    core::ScriptedPrompter yes;
    yes.answer(core::Answer::Yes);
    auto r = Records(store(), &yes).generate({"MR"}, "1", false, 0);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(order(), "MR:1");
    EXPECT_EQ(r->deleted, 1);
}

TEST_F(RecordsTest, SplitsGiveTheTimeAndAreKeptOnlyWithAnIntermediateSplit) {
    // Event 2's race has two split positions. The last value becomes the line's time and the first
    // is stored in rsplit as Split01.
    const int rn100 = static_cast<int>(sqlInt("SELECT \"RN-ID\" FROM rennen WHERE Nummer = 2"));
    RecordLine l;
    l.rnId = rn100;
    l.code = 1;
    l.type = "MR";
    auto id = Records(store()).insert(l);
    ASSERT_TRUE(id.ok()) << id.error().text();
    Records r(store());
    EXPECT_EQ(r.splitPositions(rn100), 2);
    ASSERT_TRUE(r.saveSplits(*id, {t(0, 26, 0), t(0, 55, 10)}).ok());
    EXPECT_EQ(r.line(*id)->time, t(0, 55, 10));
    EXPECT_EQ(sqlInt("SELECT Split01 FROM rsplit WHERE \"REK-ID\" = " + std::to_string(*id)), t(0, 26, 0));
    // A 0 first split leaves no intermediate split, so the rsplit row goes while the time still
    // updates.
    ASSERT_TRUE(r.saveSplits(*id, {0, t(0, 54, 0)}).ok());
    EXPECT_EQ(r.line(*id)->time, t(0, 54, 0));
    EXPECT_EQ(sqlInt("SELECT count(*) FROM rsplit"), 0);
    EXPECT_FALSE(r.saveSplits(*id, {1, 2, 3}).ok()); // more splits than the race has
    ASSERT_TRUE(r.saveSplits(*id, {t(0, 26, 0), t(0, 54, 0)}).ok());
    // Removing the line takes its stored splits with it.
    ASSERT_TRUE(r.remove(*id).ok());
    EXPECT_EQ(sqlInt("SELECT count(*) FROM rsplit"), 0);
}

class RecordCommentTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // Born 2000, so over 13 and in age group 2, where the WR is 21.50, the ER 21.60 and the MR
        // 22.00.
        swimmers(3, 1, "2000-01-01"); // age group 2 (13 and older)
        add("WR", t(0, 21, 50), 0, 2);
        add("ER", t(0, 21, 60), 0, 2);
        add("MR", t(0, 22, 0), 0, 2);
    }
    // Adds a heat row (round 99, age group 2) in lane id + 2 and gives it a rank.
    std::int64_t heat(int swId, core::SwimTime time, int rank, int status = 0) {
        const auto row = entry(swId, 1, 1, swId + 2, time, status, 99, 2);
        exec("UPDATE meldung SET Rang = ?1 WHERE rowid = ?2", {{"", rank}, {"", row}});
        return row;
    }
    std::string comment(int swId, int rank, int round = 99) {
        return Records(store()).resultComment(1, 2, swId, round, rank);
    }
};

TEST_F(RecordCommentTest, TheFirstRecordNotFasterThanTheWinner) {
    const struct {
        const char* what;
        core::SwimTime winner;
        std::string record;
    } cases[] = {
        {"between world and European record", t(0, 21, 60), "Europarekord"},
        {"equal to the meet record", t(0, 22, 0), "Meetingrekord"},
        {"faster than every record", t(0, 21, 40), "Weltrekord"},
        {"slower than every record", t(0, 22, 1), ""},
    };
    // Lines are walked in sort order WR, ER, MR, and the first whose time is not below the
    // winner's is named. A winner at 21.60 skips WR at 21.50 and matches ER; only rank 1 gets a
    // comment.
    for (const auto& c : cases) {
        exec("DELETE FROM meldung");
        heat(1, c.winner, 1);
        heat(2, c.winner + core::makeTime(0, 1, 0, 0), 2);
        EXPECT_EQ(comment(1, 1), c.record) << c.what;
        EXPECT_EQ(comment(2, 2), "") << c.what << " (second place)";
    }
    // The previous year's winner is never reported as broken.
    store().meetingIni()->writeString("Rennen", "ERTypVorjahr", "WR");
    exec("DELETE FROM meldung");
    heat(1, t(0, 21, 40), 1);
    EXPECT_EQ(comment(1, 1), "Europarekord");
}

TEST_F(RecordCommentTest, OwnCommentsAndSwimOffs) {
    heat(1, t(0, 21, 60), 1);
    // A resultate comment of "." blanks the record text; any other text replaces it.
    exec("INSERT INTO resultate (\"SW-ID\", Nummer, RecType, KatCode, Kommentar) VALUES (1, 1, 99, 2, '.')");
    EXPECT_EQ(comment(1, 1), "");
    exec("UPDATE resultate SET Kommentar = 'touch pad failed'");
    EXPECT_EQ(comment(1, 1), "touch pad failed");
    exec("DELETE FROM resultate");
    // A swim-off time follows the record.
    entry(1, 1, 1, 3, t(0, 21, 70), 0, 8, 2);
    // The swim-off row (RecType 8, 21.70) adds key M348 and its time after the record.
    EXPECT_EQ(comment(1, 1), "Europarekord, M348 (21.70)");
}

TEST_F(RecordCommentTest, NoticeOfASavedResult) {
    const struct {
        const char* what;
        core::SwimTime time;
        int status, round;
        std::string type;
    } cases[] = {
        {"heat row: the age group the swimmer fits", t(0, 21, 60), 0, 99, "ER"},
        {"out of competition counts", t(0, 21, 55), 1, 99, "ER"},
        {"disqualified does not", t(0, 21, 40), 2, 99, ""},
        {"slower than every record", t(0, 22, 1), 0, 99, ""},
        {"a final row counts in its own age group", t(0, 21, 50), 0, 10, "WR"},
    };
    for (const auto& c : cases) {
        exec("DELETE FROM meldung");
        // Heat rows carry KatCode 0 and must resolve to group 2 by birth date; the final row gets
        // KatCode 2 directly.
        const auto row = entry(1, 1, 1, 4, c.time, c.status, c.round, c.round == 99 ? 0 : 2);
        const auto notices = Records(store()).beatenBy(row);
        if (c.type.empty()) {
            EXPECT_TRUE(notices.empty()) << c.what;
            continue;
        }
        // 21.55 beats only the ER at 21.60, while 21.50 equals the WR and still counts.
        ASSERT_EQ(notices.size(), 1u) << c.what;
        EXPECT_EQ(notices[0].katCode, 2) << c.what;
        EXPECT_EQ(notices[0].type, c.type) << c.what;
    }
    // A rowid with no row gives no notices.
    EXPECT_TRUE(Records(store()).beatenBy(987654).empty());
}

} // namespace
} // namespace wavelo::meet::test
