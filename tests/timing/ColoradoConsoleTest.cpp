// The Colorado System 5 panel's work with the meet, against a fake system on the line: a race read
// by heat goes into the heat's entries (splits, time, a disqualification), existing times are kept
// unless the operator agrees, and the event upload carries the meet's pool, age groups and events.

#include "meet/ResultsFixture.h"

#include "chron/ChronTestSupport.h"
#include "chron/FakeSystem5.h"
#include "core/values/Age.h"
#include "meet/Splits.h"
#include "timing/ColoradoConsole.h"

#include <algorithm>

namespace wavelo::timing {
namespace {

using meet::test::k100Free;
using meet::test::k4x100FreeRelay;
namespace colorado = chron::colorado;

// Fixture for a timing-system console test: three entries, one for each of lanes 1..3, with their
// meldung rowids kept by lane, a fake device on the port, and the clock in split mode before any
// test reads or uploads.
class ColoradoConsoleTest : public meet::test::ResultsTest {
protected:
    void SetUp() override {
        chron::test::ensureApp();
        ResultsTest::SetUp();
        setMain("edtBahnVon", "1");
        setMain("edtBahnBis", "8");
        setMain("grpPadDist", "0"); // 50 m splits
        addEvent(1, k100Free);
        swimmers(3);
        for (int lane = 1; lane <= 3; ++lane)
            rowids[lane] = entry(lane, 1, 3, lane);
        fake = new chron::test::FakeSystem5;
        // The port owns the fake through the unique_ptr, while `fake` keeps a raw pointer so the
        // tests can script the fake and inspect its requests.
        port.setDevice(std::unique_ptr<chron::ByteDevice>(fake));
        clock.init();
        ASSERT_TRUE(clock.SetMode(chron::ModeSplit));
    }
    // Reads the column by the lane's rowid, so the result doesn't depend on row order. `field` is
    // pasted into the SQL text, so it must be a column name.
    std::int64_t col(const char* field, int lane) {
        return sqlInt(std::string("SELECT ") + field + " FROM meldung WHERE rowid = " + std::to_string(rowids[lane]));
    }
    // Lanes 1..4 of a race with two 50 m splits; lane 2 disqualified; lane 4 has no entry.
    std::string race() {
        colorado::RaceHeader h;
        h.splits = 2;
        h.day = 13;
        h.month = 12;
        h.year = 2026;
        h.hours = 10;
        h.minutes = 5;
        // Lane index i gets splits t(0,30,i) and t(1,3,i), so every lane differs. For example,
        // index 2, which is lane 3, ends at t(1,3,2).
        std::vector<colorado::LaneResult> lanes(4);
        for (int i = 0; i < 4; ++i)
            lanes[static_cast<size_t>(i)].splits = {t(0, 30, i), t(1, 3, i)};
        // Index 1 is lane 2. The test expects its SortCode to be 2, while lane 1 keeps 0.
        lanes[1].disqualified = true;
        return colorado::racePayload(h, lanes);
    }

    chron::IChronHost host;
    chron::RecordingPrompter prompter;
    chron::TVelComPort port;
    // Declared after host, port and prompter, so those members already exist when the clock is
    // built from them.
    chron::TClockColoradoS5 clock{host, port, prompter};
    chron::test::FakeSystem5* fake = nullptr;
    // Filled in SetUp. It maps each lane to its meldung rowid.
    std::map<int, std::int64_t> rowids;
};

TEST_F(ColoradoConsoleTest, AHeatReadFromTheSystemGoesIntoItsEntries) {
    fake->race = race();
    auto read = clock.readResults(0, 3, 1);
    ASSERT_TRUE(read.ok()) << read.error().text();
    // The last command the fake received must be the read-heat request built from the same heat
    // and 1.
    EXPECT_EQ(fake->requests.back(), colorado::cmdReadHeat(3, 1));
    std::vector<std::string> asked;
    // The callback answers the override question and records each question it is asked. Answering
    // true would allow overwriting, but with no times stored it must never be called.
    auto taken = takeRace(store(), {1, 99, 3, 0}, *read, [&](const std::string& q) {
        asked.push_back(q);
        return true;
    });
    ASSERT_TRUE(taken.ok()) << taken.error().text();
    // Only three lanes count, because the fourth lane in the read has no entry.
    EXPECT_EQ(taken->lanes, 3);
    EXPECT_TRUE(asked.empty()) << "no times yet: nothing to ask";
    for (int lane = 1; lane <= 3; ++lane)
        EXPECT_EQ(col("Zeit", lane), t(1, 3, lane - 1)) << lane;
    EXPECT_EQ(col("SortCode", 2), 2);
    EXPECT_EQ(col("SortCode", 1), 0);
    meet::Splits splits(store());
    auto d = splits.findForEntry(rowids[3], false);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->splits[0], t(0, 30, 2));
    EXPECT_EQ(d->splits[1], t(1, 3, 2));

    // Read again: the heat has times now; No keeps them.
    exec("UPDATE meldung SET Zeit = ?1 WHERE rowid = ?2",
         {{"", store::Value(t(2, 0, 0))}, {"", store::Value(rowids[1])}});
    // Lane 1 now has a time, so taking the same read asks exactly once. Answering false marks the
    // take refused and leaves lane 1's time unchanged.
    auto kept = takeRace(store(), {1, 99, 3, 0}, *read, [&](const std::string& q) {
        asked.push_back(q);
        return false;
    });
    ASSERT_TRUE(kept.ok());
    EXPECT_TRUE(kept->refused);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("Override existing times with data of ", 0), 0u) << asked[0];
    EXPECT_EQ(col("Zeit", 1), t(2, 0, 0));
}

TEST_F(ColoradoConsoleTest, AHeatTheSystemDoesNotKnowAndABrokenAnswerAreRefused) {
    // The fake knows no heat 9, so the read fails with the not-found message. A broken checksum
    // then fails with a different text id.
    auto missing = clock.readResults(0, 9, 1);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "Heat not found in timing system !");
    fake->breakChecksum = true;
    auto broken = clock.readResults(0, 3, 1);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().textId, "M351");
}

TEST_F(ColoradoConsoleTest, TheUploadCarriesThePoolTheAgeGroupsAndEveryEvent) {
    addEvent(2, k4x100FreeRelay, {{11, 12}});
    // The 6 passed here reappears in the end-upload command and in each event record checked
    // below.
    auto up = coloradoUpload(store(), 6, "Spring Meet");
    EXPECT_EQ(up.pool.lanes, 8);
    EXPECT_TRUE(up.pool.metricPool);
    ASSERT_EQ(up.events.size(), 2u);
    EXPECT_EQ(up.events[0].number, 1);
    EXPECT_EQ(up.events[0].distance, 100);
    EXPECT_FALSE(up.events[0].relay);
    EXPECT_EQ(up.events[0].agePosition, 0) << "all ages: no age byte";
    EXPECT_EQ(up.events[1].distance, 400);
    EXPECT_TRUE(up.events[1].relay);
    EXPECT_EQ(up.events[1].agePosition, 1);
    // Age names: index 1 all ages, index 2 the relay's group.
    auto age =
        std::find_if(up.names.begin(), up.names.end(), [](const auto& n) { return n.group == 1 && n.index == 1; });
    ASSERT_NE(age, up.names.end());
    EXPECT_EQ(age->name, core::ageRangeText(0, 99, false));

    fake->name.clear();
    ASSERT_TRUE(clock.uploadEvents(up).ok());
    EXPECT_EQ(fake->requests.back(), colorado::cmdEndUpload(6));
    // The relay's event record must appear somewhere among the requests, not only as the last one.
    EXPECT_NE(std::find(fake->requests.begin(), fake->requests.end(),
                        colorado::cmdUploadEvent(colorado::eventRecord(6, up.events[1]))),
              fake->requests.end());
}

} // namespace
} // namespace wavelo::timing
