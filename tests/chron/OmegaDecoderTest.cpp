/*
 * Checks the line decoders behind decodeBytes against hand-built byte streams. Helpers assemble
 * header, data and no-module messages column by column and wrap them with the shared frame helper.
 * Each table decodes its bytes afresh and compares the records' text form, so every field is
 * checked. The last two tests run simulated heats through encodeRecords and back, first clean and
 * then with one byte in a hundred replaced, and require each record whose bytes were untouched to
 * come out unchanged.
 */
#include "ChronTestSupport.h"
#include "chron/Drivers.h"
#include "chron/Simulator.h"

#include <gtest/gtest.h>

#include <random>

using namespace wavelo::chron;
using wavelo::chron::test::frame;

namespace {

// Header: H3 type, H4 kind, H5 flag, H6..7 mask, H10..12 event, H13..14 heat, H17..18 place.
std::string header(char kindChar, int event, const std::string& heat2, int place, char type = '0', char flag = ' ',
                   std::string mask = "\x1e\x1f") {
    // Appending in this order puts each field in the columns listed above, provided mask has two
    // bytes and heat2 two characters. A wider value shifts every later field.
    char buf[8];
    std::string h = "00";
    h += type;
    h += kindChar;
    h += flag;
    h += mask;
    h += "  ";
    // %3d right-aligns the event in three columns, so 12 becomes " 12"; the eight-byte buf holds
    // that and the NUL.
    std::snprintf(buf, sizeof buf, "%3d", event);
    h += buf;
    h += heat2;
    h += "  ";
    std::snprintf(buf, sizeof buf, "%2d", place);
    h += buf;
    return frame(h);
}

// Data: D3 LF, D4 lane, D5..6 lap, D11..18 time text.
std::string data(int lane, const std::string& lap2, const std::string& time8) {
    // std::to_string keeps the lane to one column only for lanes 0 to 9, which is all these tests
    // use. lap2 must be two characters and time8 eight, so that the time lands in columns 11 to
    // 18.
    return frame("00\n" + std::to_string(lane) + lap2 + "    " + time8 + " ");
}

std::vector<TLineRec> decode(const std::string& system, const std::string& bytes) {
    // A failed decode is recorded as a test failure and yields no records, so a table goes on to
    // its next case.
    auto r = decodeBytes(system, bytes);
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : std::vector<TLineRec>{};
}

std::string nm(char place, int lane, const std::string& time8) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%2d", lane);
    // A no-module message is byte 0x08, the place character, two spaces, the lane right-aligned in
    // two columns, a space, the eight-character time, a space and CR LF.
    return std::string("\x08") + place + " " + " " + buf + " " + time8 + " " + "\r\n";
}

} // namespace

TEST(Osm6Decoder, HeaderAndDataMakeAnArrival) {
    // The heat's leading space is trimmed, lap 02 reads as 2, and the time text becomes the
    // integer Time shown below.
    auto recs = decode("osm6", header('A', 12, " 3", 2) + data(4, "02", " 1:02.34"));
    ASSERT_EQ(recs.size(), 1u);
    const TLineRec& r = recs[0];
    EXPECT_EQ(r.Kind, 'A');
    EXPECT_EQ(r.Flag, ' ');
    EXPECT_EQ(r.EventNo, 12);
    EXPECT_EQ(r.HeatText, "3");
    EXPECT_EQ(r.Place, 2);
    EXPECT_EQ(r.Lane, 4);
    EXPECT_EQ(r.LapCount, 2);
    EXPECT_EQ(r.Time, 623040);
    // The header's mask bytes are copied into the record unchanged.
    EXPECT_EQ(r.LaneMask, "\x1e\x1f");
}

TEST(Osm6Decoder, Table) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> texts; // expected records in text form
    } cases[] = {
        {"data without header", data(4, "01", "   23.45"), {}},
        {"header used once",
         header('I', 5, " 1", 1) + data(3, "01", "   23.45") + data(4, "01", "   23.99"),
         {"I\t \t5\t3\t1\t1\tF\t\x1e\x1f\t\t1\t234050"}},
        {"type 1 is a summary",
         header('A', 5, " 1", 0, '1') + data(0, "00", "        "),
         {"Z\t \t5\t0\t0\t0\tF\t\x1e\x1f\t\t1\t0"}},
        {"type 4 clears the header",
         header('A', 5, " 1", 1) + header('A', 5, " 1", 1, '4') + data(3, "01", "   23.45"),
         {}},
        {"type 6 clears the header",
         header('A', 5, " 1", 1) + header('A', 5, " 1", 1, '6') + data(3, "01", "   23.45"),
         {}},
        {"non-numeric heat",
         header('A', 5, "xy", 1) + data(3, "01", "   23.45"),
         {"A\t \t5\t3\t1\t1\tF\t\x1e\x1f\t\t0\t234050"}},
        {"reaction time",
         header('R', 7, " 2", 0) + data(5, "00", "  + 0.72"),
         {"R\t \t7\t5\t0\t0\tF\t\x1e\x1f\t+072\t2\t0"}},
        {"manual take-over",
         header('D', 7, " 2", 1, '0', 'M') + data(6, "02", "  - 0.03"),
         {"D\tM\t7\t6\t2\t1\tF\t\x1e\x1f\t-003\t2\t0"}},
        {"keep-alive",
         frame("\x12"
               "9"
               "\x14"
               "TP"),
         {"X\t \t0\t0\t1\t0\tF\t\t\t\t0"}},
        {"short data message", header('A', 5, " 1", 1) + frame("00\n3"), {}},
        {"data message of 18 characters", header('A', 5, " 1", 1) + frame("00\n301    23.45 X"), {}},
        {"noise between frames keeps the header",
         header('A', 5, " 1", 1) + "\r\n??" + data(3, "01", "   23.45"),
         {"A\t \t5\t3\t1\t1\tF\t\x1e\x1f\t\t1\t234050"}},
        {"garbled time digit drops the record, not the digit", header('A', 5, " 1", 1) + data(3, "01", "   3X.70"), {}},
        {"garbled lane digit drops the record", header('A', 5, " 1", 1) + frame("00\nX01       23.45 "), {}},
        {"garbled lap drops the record", header('A', 5, " 1", 1) + frame("00\n3?1       23.45 "), {}},
        {"truncated frame",
         header('A', 5, " 1", 1) + "\x01"
                                   "00\n301",
         {}},
        {"empty", "", {}},
    };
    // Every case is decoded on its own, so a header set up by one case never reaches the next. The
    // expected texts show that a data message with no current header gives nothing, that one
    // header serves one data message, and that a garbled digit drops the whole record.
    for (const auto& c : cases) {
        auto recs = decode("osm6", c.bytes);
        std::vector<std::string> texts;
        for (const auto& r : recs)
            texts.push_back(r.toText());
        EXPECT_EQ(texts, c.texts) << c.name;
    }
}

TEST(Osm6Decoder, AresReadsTheSameLine) {
    std::string bytes = header('A', 12, " 3", 2) + data(4, "02", " 1:02.34");
    auto a = decode("ares21", bytes);
    auto b = decode("osm6", bytes);
    // The ares21 system decodes the same bytes into identical records.
    EXPECT_EQ(a, b);
}

TEST(Osm6NoModuleDecoder, Table) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> texts;
    } cases[] = {
        {"arrival", nm('1', 4, "   59.87"), {"A\t \t0\t4\t1\t1\tF\t\t\t\t598070"}},
        {"reset with place 0", nm('0', 0, "    0.00"), {" \t \t0\t0\t0\t0\tF\t\t\t\t0"}},
        {"place 0 with a real time", nm('0', 3, "   59.87"), {}},
        {"third time of a lane has lap 3",
         nm('1', 4, "   29.00") + nm('1', 4, " 1:00.00") + nm('2', 4, " 1:31.00"),
         {"A\t \t0\t4\t1\t1\tF\t\t\t\t290000", "A\t \t0\t4\t2\t1\tF\t\t\t\t600000",
          "A\t \t0\t4\t3\t2\tF\t\t\t\t910000"}},
        {"reset clears the lap counters",
         nm('1', 4, "   29.00") + nm('0', 0, "    0.00") + nm('1', 4, "   30.00"),
         {"A\t \t0\t4\t1\t1\tF\t\t\t\t290000", " \t \t0\t0\t0\t0\tF\t\t\t\t0", "A\t \t0\t4\t1\t1\tF\t\t\t\t300000"}},
        {"leading line feeds", std::string("\x08\n\n") + "2  10  1:01.01 ", {"A\t \t0\t10\t1\t2\tF\t\t\t\t610010"}},
        {"truncated message",
         std::string("\x08"
                     "1  4   59"),
         {}},
        {"garbled time", nm('1', 4, "   5X.87"), {}},
        {"garbled lane", std::string("\x08") + "1 " + " X4 " + "   59.87" + " \r\n", {}},
        {"lane out of range is decoded, not counted", nm('1', 42, "   59.87"), {"A\t \t0\t42\t1\t1\tF\t\t\t\t598070"}},
    };
    // Both osm6nm and osm5 must give the same records for every case. Laps are counted per lane
    // across messages, while the place comes from each message. A place-0 message with a zero time
    // gives a record with a blank kind and resets the counts; a place-0 message with a real time
    // gives nothing.
    for (const auto& c : cases) {
        for (const char* sys : {"osm6nm", "osm5"}) {
            auto recs = decode(sys, c.bytes);
            std::vector<std::string> texts;
            for (const auto& r : recs)
                texts.push_back(r.toText());
            EXPECT_EQ(texts, c.texts) << c.name << " (" << sys << ")";
        }
    }
}

TEST(PowerTimeDecoder, Table) {
    // Messages for this system are framed between byte 0x02 and a CR. Finishes come out with
    // LapCount 999, and a 1 instead of a 0 after the time marks a manual finish, flag M.
    std::string start = frame("F             1 ", '\x02', '\r');
    std::string finish = frame("G     3  014523 0   ", '\x02', '\r');
    std::string manual = frame("G    12  014523 1   ", '\x02', '\r');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> texts;
    } cases[] = {
        {"start before any finish: only the start", start, {"S\t \t0\t0\t0\t0\tF\t\t\t\t0"}},
        {"finish", finish, {"A\t \t0\t3\t999\t0\tF\t\t\t\t1052030"}},
        {"manual finish", manual, {"A\tM\t0\t12\t999\t0\tF\t\t\t\t1052030"}},
        {"start after times starts a new heat",
         finish + start,
         {"A\t \t0\t3\t999\t0\tF\t\t\t\t1052030", " \t \t0\t0\t0\t0\tF\t\t\t\t0", "S\t \t0\t0\t0\t0\tF\t\t\t\t0"}},
        {"garbled time", frame("G     3  01X523 0   ", '\x02', '\r'), {}},
        {"garbled lane", frame("G    ?3  014523 0   ", '\x02', '\r'), {}},
        {"other F message", frame("F             0 ", '\x02', '\r'), {}},
        {"short G message", frame("G     3  014523 0", '\x02', '\r'), {}},
        {"empty frame", frame("", '\x02', '\r'), {}},
    };
    // A start that follows a finish first emits a record with a blank kind and then the start,
    // while a start before any finish emits only the start. An F message ending in 0 and a G
    // message three characters short are ignored.
    for (const auto& c : cases) {
        auto recs = decode("powertime", c.bytes);
        std::vector<std::string> texts;
        for (const auto& r : recs)
            texts.push_back(r.toText());
        EXPECT_EQ(texts, c.texts) << c.name;
    }
}

TEST(Decoders, UnknownSystemIsAnError) {
    // A name with no decoder and the name test both fail, rather than returning an empty list.
    EXPECT_FALSE(decodeBytes("nonesuch", "x").ok());
    EXPECT_FALSE(decodeBytes("test", "x").ok());
}

// The simulator's heats go out in each protocol's bytes and come back as the same results.
TEST(Decoders, SimulatedHeatsRoundTrip) {
    HeatScript script;
    script.event = 17;
    script.heat = 4;
    script.lanes = 8;
    script.laps = 2;
    auto recs = simulateHeat(script);
    ASSERT_FALSE(recs.empty());
    // osm6 and ares21 carry every checked field back. Keep-alives are compared by kind alone, and
    // LapCount is skipped for summary, new-heat and start records.
    for (const char* sys : {"osm6", "ares21"}) {
        auto bytes = encodeRecords(sys, recs);
        ASSERT_TRUE(bytes.ok());
        auto back = decode(sys, *bytes);
        ASSERT_EQ(back.size(), recs.size()) << sys;
        for (size_t i = 0; i < recs.size(); ++i) {
            const TLineRec& a = recs[i];
            const TLineRec& b = back[i];
            EXPECT_EQ(b.Kind, a.Kind) << i;
            if (a.Kind == kind::KeepAlive)
                continue;
            EXPECT_EQ(b.EventNo, a.EventNo) << i;
            EXPECT_EQ(b.HeatText, a.HeatText) << i;
            EXPECT_EQ(b.Lane, a.Lane) << i;
            EXPECT_EQ(b.Place, a.Place) << i;
            EXPECT_EQ(b.Time, a.Time) << i;
            EXPECT_EQ(b.Remark, a.Remark) << i;
            if (a.Kind != kind::Summary && a.Kind != kind::NewHeat && a.Kind != kind::Start) {
                EXPECT_EQ(b.LapCount, a.LapCount) << i;
            }
        }
    }
    // These systems carry only lane and time, and both arrivals and splits come back as arrivals,
    // so the test compares those pairs in order.
    for (const char* sys : {"osm6nm", "osm5", "powertime"}) {
        auto bytes = encodeRecords(sys, recs);
        ASSERT_TRUE(bytes.ok());
        auto back = decode(sys, *bytes);
        std::vector<std::pair<int, int>> want, got;
        for (const auto& r : recs)
            if (r.Kind == kind::Arrival || r.Kind == kind::Split)
                want.emplace_back(r.Lane, r.Time);
        for (const auto& r : back)
            if (r.Kind == kind::Arrival)
                got.emplace_back(r.Lane, r.Time);
        EXPECT_EQ(got, want) << sys;
    }
}

// With 1 % of the bytes replaced at random, every record whose own bytes were left alone still
// comes out. Each record's bytes are known from the encoder, so the test knows which are intact.
TEST(Decoders, RecordsWithUntouchedBytesSurviveDamage) {
    for (const char* sys : {"osm6", "osm6nm", "powertime"}) {
        // A fixed seed makes the damage the same on every run.
        std::mt19937 rng(20240601);
        std::vector<TLineRec> recs;
        std::vector<std::string> pieces;
        for (int heat = 1; heat <= 60; ++heat) {
            HeatScript script;
            script.event = heat % 40 + 1;
            script.heat = heat % 9 + 1;
            script.laps = 4;
            script.seed = static_cast<unsigned>(heat);
            for (auto& r : simulateHeat(script)) {
                // Each record is encoded alone so its byte span in the joined stream is known. A
                // record this system cannot express encodes to nothing and is left out.
                auto b = encodeRecords(sys, {r});
                if (b->empty())
                    continue;
                recs.push_back(r);
                pieces.push_back(*b);
            }
        }
        std::string bytes;
        std::vector<std::pair<size_t, size_t>> spans;
        for (const auto& p : pieces) {
            spans.emplace_back(bytes.size(), bytes.size() + p.size());
            bytes += p;
        }
        // touched marks each replaced byte. A position can be drawn twice, so fewer than flips
        // distinct bytes may end up changed.
        std::vector<bool> touched(bytes.size(), false);
        std::uniform_int_distribution<size_t> pos(0, bytes.size() - 1);
        std::uniform_int_distribution<int> val(0, 255);
        // One replacement per hundred bytes, rounded down.
        size_t flips = bytes.size() / 100;
        for (size_t i = 0; i < flips; ++i) {
            size_t p = pos(rng);
            char v;
            // Drawing again until the value differs makes each replacement really change the byte.
            do
                v = static_cast<char>(val(rng));
            while (v == bytes[p]);
            bytes[p] = v;
            touched[p] = true;
        }
        auto damaged = decode(sys, bytes);
        // Expected: the clean decoding of each intact piece, in order, found as a subsequence.
        std::vector<std::string> cleanTexts;
        for (size_t i = 0; i < pieces.size(); ++i) {
            auto one = decode(sys, pieces[i]);
            for (auto& r : one)
                cleanTexts.push_back(r.toText());
        }
        ASSERT_FALSE(cleanTexts.empty());
        size_t intact = 0, found = 0, at = 0;
        std::vector<std::string> got;
        for (const auto& r : damaged)
            got.push_back(r.toText());
        for (size_t i = 0; i < pieces.size(); ++i) {
            bool hit = false;
            // Spans are half-open ranges, and a piece with any touched byte is skipped.
            for (size_t b = spans[i].first; b < spans[i].second; ++b)
                hit = hit || touched[b];
            if (hit)
                continue;
            // Lap counters of the unmoduled system depend on earlier messages; compare the rest.
            for (auto& r : decode(sys, pieces[i])) {
                ++intact;
                std::string want = r.toText();
                // got is searched as a subsequence. Because at only moves forward, the intact
                // records must appear in their original order, though damaged or extra records may
                // lie between them.
                size_t from = at;
                for (; at < got.size(); ++at) {
                    auto g = TLineRec::fromText(got[at]);
                    TLineRec w = r;
                    if (std::string(sys) == "osm6nm")
                        w.LapCount = g->LapCount;
                    if (g.ok() && *g == w) {
                        ++found;
                        ++at;
                        break;
                    }
                }
                // With DAMAGE_DEBUG set, a record that is not found prints its expected text and a
                // hex dump of its bytes with up to 60 bytes of lead-in, touched bytes starred. The
                // search then restarts from where it began for the next record.
                if (at == got.size() && found < intact && getenv("DAMAGE_DEBUG")) {
                    std::printf("missing piece %zu: %s\n", i, want.c_str());
                    for (size_t k = spans[i].first > 60 ? spans[i].first - 60 : 0; k < spans[i].second; ++k)
                        std::printf("%02x%s", static_cast<unsigned char>(bytes[k]), touched[k] ? "*" : " ");
                    std::printf("\n");
                    at = from;
                }
            }
        }
        // Every intact record must be found.
        EXPECT_EQ(found, intact) << sys << ": " << found << " of " << intact << " intact records decoded (" << flips
                                 << " bytes changed in " << bytes.size() << ")";
        // The summary line is printed on every run, pass or fail.
        std::printf("[ damage ] %s: %zu bytes, %zu changed, %zu records, %zu intact, %zu decoded, %zu records out\n",
                    sys, bytes.size(), flips, pieces.size(), intact, found, damaged.size());
    }
}
