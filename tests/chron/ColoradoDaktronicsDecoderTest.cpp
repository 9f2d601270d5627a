// Colorado scoreboard line and System 5 answers, and Daktronics OmniSport 1000 result blocks.
#include "chron/ColoradoS5Protocol.h"
#include "chron/Drivers.h"

#include <gtest/gtest.h>

using namespace wavelo::chron;

namespace {

// texts holds the expected toText of each decoded record, in order; warnings is the expected
// warning count, 0 unless given.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> texts;
    int warnings = 0;
};

// decodeCapture must succeed even for cases that raise warnings; bad input shows up as warnings
// and missing records, not as an error.
void runTable(const char* system, const std::vector<Case>& cases, LineOptions options = {}) {
    for (const auto& c : cases) {
        auto d = decodeCapture(system, c.bytes, options);
        ASSERT_TRUE(d.ok()) << c.name;
        std::vector<std::string> texts;
        for (const auto& r : d->records)
            texts.push_back(r.toText());
        EXPECT_EQ(texts, c.texts) << system << ": " << c.name;
        EXPECT_EQ(d->warningCount, c.warnings) << system << ": " << c.name;
    }
}

// A scoreboard line is framed by SOH in front and CR at the end.
std::string scb(const std::string& body) { return "\x01" + body + "\r"; }

} // namespace

TEST(ColoradoScoreboardDecoder, LaneFirst) {
    const std::string running = scb("      1.0    ");
    // Columns are lane, place, time; in the text, the field after the lane is the lap count per
    // lane and the next one is the place. A blank place gives a split 'I' with place 0. Only the
    // `running` line starts a new heat (the blank record) and restarts laps, and only after times
    // were seen. Lanes 11 and -1 warn once each. A new SOH drops an unfinished line without a
    // warning.
    runTable("coloradoscb",
             {
                 {"lane, place, time", scb("  04 2 1:02.34"), {"A\t \t0\t4\t1\t2\tF\t\t\t\t623040"}},
                 {"blank place is a split", scb("  04   1:02.34"), {"I\t \t0\t4\t1\t0\tF\t\t\t\t623040"}},
                 {"laps count per lane",
                  scb("  04     31.00") + scb("  05     32.00") + scb("  04 1 1:02.34"),
                  {"I\t \t0\t4\t1\t0\tF\t\t\t\t310000", "I\t \t0\t5\t1\t0\tF\t\t\t\t320000",
                   "A\t \t0\t4\t2\t1\tF\t\t\t\t623040"}},
                 {"running time before any lane line is nothing", running, {}},
                 {"running time after times: a new heat, laps start again",
                  scb("  04 1 1:02.34") + running + scb("  04 1 1:03.00"),
                  {"A\t \t0\t4\t1\t1\tF\t\t\t\t623040", " \t \t0\t0\t0\t0\tF\t\t\t\t0",
                   "A\t \t0\t4\t1\t1\tF\t\t\t\t630000"}},
                 {"other running times are nothing",
                  scb("  04 1 1:02.34") + scb("     12.3    "),
                  {"A\t \t0\t4\t1\t1\tF\t\t\t\t623040"}},
                 {"lane outside 0 to 10", scb("  11 1 1:02.34") + scb("  -1 1 1:02.34"), {}, 2},
                 {"short lane line", scb("  04 2 1:0"), {}, 1},
                 {"garbled time", scb("  04 2 1:0x.34"), {}, 1},
                 {"lost CR: the next SOH starts again",
                  "\x01  04 2 1:0" + scb("  05 1   59.00"),
                  {"A\t \t0\t5\t1\t1\tF\t\t\t\t590000"}},
             });
}

TEST(ColoradoScoreboardDecoder, PlaceFirst) {
    LineOptions placeFirst;
    // Place comes before lane in the same columns; the decoded records are the same as in
    // lane-first order.
    placeFirst.laneFirst = false;
    runTable("coloradoscb",
             {
                 {"place, lane, time", scb("   204 1:02.34"), {"A\t \t0\t4\t1\t2\tF\t\t\t\t623040"}},
                 {"blank place", scb("    04 1:02.34"), {"I\t \t0\t4\t1\t0\tF\t\t\t\t623040"}},
             },
             placeFirst);
}

TEST(ColoradoS5Protocol, RequestFrames) {
    using colorado::requestFrame;
    // A frame is a two-byte length counting the whole frame, low byte first, then the payload,
    // then a check of two bytes. The check is the complement of the sum of the bytes before it:
    // 0x05+0x57 is 0x5C, whose complement 0xFFA3 is sent as A3 FF.
    EXPECT_EQ(requestFrame("W"), std::string("\x05\x00\x57\xA3\xFF", 5));
    // Event 3 and heat 12 follow "SSE" as two-byte values, low byte first, which gives a frame
    // length of 11.
    EXPECT_EQ(requestFrame(colorado::cmdReadHeat(3, 12)),
              std::string("\x0B\x00\x53\x53\x45\x03\x00\x0C\x00\xFA\xFE", 11));
    // 258 is 0x0102, sent low byte first as 02 01.
    EXPECT_EQ(colorado::cmdReadRace(258), std::string("SSR\x02\x01", 5));
    EXPECT_EQ(colorado::cmdSetSequence(2, "Meet").size(), 22u);
    EXPECT_EQ(colorado::cmdReadSequenceBack(2).size(), 24u);
    // substr(2) skips the two bytes in front; the name is cut to its first 15 characters and ends
    // with a zero byte.
    EXPECT_EQ(colorado::cmdUploadName(1, 3, "a very long age group name").substr(2),
              std::string("\x01\x03", 2) + "a very long age" + std::string(1, '\0'));
}

TEST(ColoradoS5Protocol, Answers) {
    using colorado::parseAnswer;
    auto version = parseAnswer(colorado::answerFrame("V2.31"));
    ASSERT_TRUE(version.ok());
    EXPECT_EQ(version->payload, "V2.31");
    EXPECT_EQ(version->status, 0);

    auto status = parseAnswer(colorado::statusFrame(50));
    ASSERT_TRUE(status.ok());
    EXPECT_TRUE(status->payload.empty());
    EXPECT_EQ(status->status, 50);
    // One status byte only: the missing high byte counts as 0.
    auto oneByte = parseAnswer(colorado::answerFrame(std::string(1, '\x07')));
    ASSERT_TRUE(oneByte.ok());
    EXPECT_EQ(oneByte->status, 7);

    std::string bad = colorado::answerFrame("V2.31");
    // Flipping the lowest bit of the last check byte is enough to fail the checksum.
    bad.back() = static_cast<char>(bad.back() ^ 1);
    EXPECT_FALSE(parseAnswer(bad).ok()) << "checksum";
    // This frame's check is correct (the complement of 0x03 is 0xFFFC), so it is refused for its
    // length of 3 alone.
    EXPECT_FALSE(parseAnswer(std::string("\x03\x00\xFC\xFF", 4)).ok()) << "length below 4";
    EXPECT_FALSE(parseAnswer(colorado::answerFrame("V2.31").substr(0, 6)).ok()) << "cut off";
}

TEST(ColoradoS5Protocol, RaceResults) {
    colorado::RaceHeader h;
    h.year = 2024;
    h.month = 3;
    h.day = 9;
    h.hours = 14;
    h.minutes = 5;
    h.seconds = 7;
    h.splits = 2;
    // lanes holds three lane results, so the parsed header reports 3 lanes; lane 3 has only zero
    // splits.
    std::vector<colorado::LaneResult> lanes(3);
    lanes[0].splits = {300000, 623040};
    lanes[1].disqualified = true;
    lanes[1].splits = {310000, 640000};
    lanes[2].splits = {0, 0};
    std::string payload = colorado::racePayload(h, lanes);
    auto race = colorado::parseRace(payload);
    ASSERT_TRUE(race.ok()) << race.error().text();
    EXPECT_EQ(race->header.lanes, 3);
    EXPECT_EQ(race->header.year, 2024);
    ASSERT_EQ(race->lanes.size(), 3u);
    EXPECT_EQ(race->lanes[0].splits, (std::vector<wavelo::core::SwimTime>{300000, 623040}));
    EXPECT_TRUE(race->lanes[1].disqualified);
    // Minutes and seconds are zero-padded in the header text.
    EXPECT_NE(race->header.text().find(",  14:05.07"), std::string::npos) << race->header.text();

    // Refused, never read past the payload.
    std::string noLanes = payload;
    // Each damaged or cut payload must be refused instead of read past: a zero in byte 14, only
    // the first 40 bytes, a 3 in byte 15 where each lane holds two splits, and the last block one
    // byte short.
    noLanes[14] = 0;
    EXPECT_FALSE(colorado::parseRace(noLanes).ok());
    EXPECT_FALSE(colorado::parseRace(payload.substr(0, 40)).ok());
    std::string tooManySplits = payload;
    tooManySplits[15] = 3;
    EXPECT_FALSE(colorado::parseRace(tooManySplits).ok());
    EXPECT_FALSE(colorado::parseRace(payload.substr(0, payload.size() - 1)).ok()) << "last block a byte short";

    // Read as a capture: a new heat, then per lane its splits; the status answer in between and
    // the answer with a bad checksum are skipped, the latter with a warning.
    std::string bad = colorado::answerFrame(payload);
    // Changing byte 10 breaks this copy's checksum, so it adds no records, only a warning.
    bad[10] = static_cast<char>(bad[10] ^ 0x40);
    // The trailing two-byte frame is below the minimum length of 4 and gives the second warning.
    std::string capture = colorado::statusFrame(0) + colorado::answerFrame(payload) + bad + std::string("\x02\x00", 2);
    auto d = decodeCapture("coloradoS5", capture);
    ASSERT_TRUE(d.ok());
    std::vector<std::string> texts;
    for (const auto& r : d->records)
        texts.push_back(r.toText());
    // The output starts with a blank new-heat record. Lanes are numbered from 1, each lane's last
    // split becomes an arrival, and earlier splits become 'I' records. Disqualified lane 2 is
    // still listed, and lane 3 with only zero times gives nothing.
    EXPECT_EQ(texts, (std::vector<std::string>{" \t \t0\t0\t0\t0\tF\t\t\t\t0", "I\t \t0\t1\t1\t0\tF\t\t\t\t300000",
                                               "A\t \t0\t1\t2\t0\tF\t\t\t\t623040", "I\t \t0\t2\t1\t0\tF\t\t\t\t310000",
                                               "A\t \t0\t2\t2\t0\tF\t\t\t\t640000"}));
    EXPECT_EQ(d->warningCount, 2) << "bad checksum, length below 4";
}

TEST(ColoradoS5Protocol, EventUploadRecords) {
    colorado::EventDef e;
    e.number = 300;
    e.distance = 400;
    e.gender = 1;
    e.stroke = 4;
    e.agePosition = 2;
    // After the index 6, the event number 300 (0x012C) and the distance 400 (0x0190) follow as
    // two-byte values, low byte first.
    EXPECT_EQ(colorado::eventRecord(6, e), std::string("\x06\x2C\x01\x90\x01\x04\x0E\x16\x00\x00\x00", 11));
    e.relay = true;
    // Setting relay changes byte 7; an age position of 0 clears byte 8.
    EXPECT_EQ(colorado::eventRecord(6, e).substr(7, 2), std::string("\x14\x16", 2));
    e.agePosition = 0;
    EXPECT_EQ(colorado::eventRecord(6, e).substr(7, 2), std::string("\x14\x00", 2));

    colorado::PoolSettings pool;
    pool.lanes = 7;
    pool.fiftyMetrePool = true;
    pool.splitsPerLength = true;
    // The first byte is kept and the next four are rewritten from the pool settings.
    EXPECT_EQ(colorado::adjustSettings(std::string("\x09\x00\x00\x00\x00", 5), pool),
              std::string("\x09\x08\x01\x01\x01", 5));

    // The records fill fixed blocks of 9, 20, 10 and 10 slots. Genders start at index 2, the age
    // label sits at 9 with its groups from 10, and strokes start at 29. Unused slots get empty
    // names.
    auto names = colorado::nameRecords({"Men", "Women", "Mixed"}, "Age", {"all", "10-11"},
                                       {"Free", "Back", "Breast", "Fly", "IM"});
    ASSERT_EQ(names.size(), 9u + 20u + 10u + 10u);
    EXPECT_EQ(names[2].name, "Men");
    EXPECT_EQ(names[4].name, "Mixed");
    EXPECT_EQ(names[5].name, "");
    EXPECT_EQ(names[9].name, "Age");
    EXPECT_EQ(names[11].name, "10-11");
    EXPECT_EQ(names[12].name, "");
    EXPECT_EQ(names[29 + 4].name, "IM");
}

TEST(DaktronicsDecoder, Table) {
    // Joins the lines with CR LF, as the board sends them.
    auto lines = [](std::initializer_list<const char*> ls) {
        std::string s;
        for (const char* l : ls)
            s += std::string(l) + "\r\n";
        return s;
    };
    // An EVENT/HEAT heading, in either letter case, emits a blank record and sets the lap to 1;
    // the heat text keeps its leading space. Lines such as "LN PL TIME" are ignored. Three empty
    // lines in a row give a 'Z' summary, two give nothing, and a line without LF is held back. A
    // negative lap warns and keeps the lap before, a tab in the heading warns and leaves event and
    // heat unset, and a garbled time warns and gives no record.
    runTable(
        "daktronics1000",
        {
            {"event, lap, time, three empty lines",
             lines({"EVENT: 12 HEAT: 3", "LAP 1", "4   1:02.34", "", "", ""}),
             {" \t \t12\t0\t1\t0\tF\t\t\t 3\t0", "A\t \t12\t4\t1\t0\tF\t\t\t 3\t623040",
              "Z\t \t12\t0\t0\t0\tF\t\t\t 3\t0"}},
            {"two lap blocks in line order, headings ignored",
             lines({"event:  7 heat: 1", "LN PL TIME", "Length 1", "3     31.00", "5     30.50", "LAP 2", "5   1:01.00",
                    "", "", ""}),
             {" \t \t7\t0\t1\t0\tF\t\t\t 1\t0", "A\t \t7\t3\t1\t0\tF\t\t\t 1\t310000",
              "A\t \t7\t5\t1\t0\tF\t\t\t 1\t305000", "A\t \t7\t5\t2\t0\tF\t\t\t 1\t610000",
              "Z\t \t7\t0\t0\t0\tF\t\t\t 1\t0"}},
            {"two empty lines are no summary",
             lines({"4   1:02.34", "", "", "6     59.00"}),
             {"A\t \t0\t4\t0\t0\tF\t\t\t\t623040", "A\t \t0\t6\t0\t0\tF\t\t\t\t590000"}},
            {"line without LF waits", "EVENT: 12 HEAT: 3\r\n4   1:02", {" \t \t12\t0\t1\t0\tF\t\t\t 3\t0"}},
            {"negative lap keeps the lap before",
             lines({"LAP 2", "LAP -1", "4   1:02.34"}),
             {"A\t \t0\t4\t2\t0\tF\t\t\t\t623040"},
             1},
            {"heat with a tab", lines({"EVENT: 12 HEAT:\t3", "4   1:02.34"}), {"A\t \t0\t4\t0\t0\tF\t\t\t\t623040"}, 1},
            {"garbled time", lines({"4   1:0?.34"}), {}, 1},
        });
}
