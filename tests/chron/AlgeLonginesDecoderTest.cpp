// Longines TL 6000, ALGE S-4 and ALGE Swim2000: bytes in, records out, one table per system.
#include "chron/AlgeClocks.h"
#include "chron/Drivers.h"

#include <gtest/gtest.h>

using namespace wavelo::chron;

namespace {

// warnings is the number of inputs the decoder skipped with a warning; it defaults to 0, so a case
// listing only records expects a clean decode.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> texts; // records in text form
    int warnings = 0;
};

// Decodes each case's bytes with the named system and compares the records' texts, in order, and
// the warning count. A decode that does not come back ok ends the whole table, not just that case.
void runTable(const char* system, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        auto d = decodeCapture(system, c.bytes);
        ASSERT_TRUE(d.ok()) << c.name;
        std::vector<std::string> texts;
        for (const auto& r : d->records)
            texts.push_back(r.toText());
        EXPECT_EQ(texts, c.texts) << system << ": " << c.name;
        EXPECT_EQ(d->warningCount, c.warnings) << system << ": " << c.name;
    }
}

// The S-4 and Swim2000 lines end with a carriage return; this helper adds it.
std::string cr(const std::string& line) { return line + "\r"; }

} // namespace

// Each faulty message yields one warning and no record. After lost bytes, decoding picks up again
// at the next 'Q'. Noise before a message also counts as a single warning. CR LF and blanks
// between messages pass without a warning.
TEST(Tl6000Decoder, Table) {
    runTable("tl6000",
             {
                 {"new heat", "QG", {" \t \t0\t0\t0\t0\tF\t\t\t\t0"}},
                 {"second split before the finish", "QA40 2010234   ", {"I\t \t0\t4\t-2\t1\tF\t\t\t\t623040"}},
                 {"final time, place character 0 is first", "QA30  005987   ", {"A\t \t0\t3\t999\t1\tF\t\t\t\t598070"}},
                 {"line ends and blanks between messages",
                  "QG\r\nQA52  010000   \r\n",
                  {" \t \t0\t0\t0\t0\tF\t\t\t\t0", "A\t \t0\t5\t999\t3\tF\t\t\t\t600000"}},
                 {"unknown type", "QZ", {}, 1},
                 {"truncated time", "QA40 20102", {}, 1},
                 {"bytes lost: the next Q starts again", "QA40 20QG", {" \t \t0\t0\t0\t0\tF\t\t\t\t0"}, 1},
                 {"garbled digits", "QA4x 2010234   ", {}, 1},
                 {"negative split number", "QA40-2010234   ", {}, 1},
                 {"noise before a message", "#?QG", {" \t \t0\t0\t0\t0\tF\t\t\t\t0"}, 1},
             });
}

// An event line's values (12 and 3) go into the later time records; before any such line both are
// 0. The "1." ranking lines give new-heat records, and the cases show when a repeat counts.
// Printout text is ignored silently; a wrong-length line, a negative lap, a garbled time and an
// unterminated line each give one warning.
TEST(AlgeS4Decoder, Table) {
    const std::string event = cr("WKNr. 12" + std::string(10, ' ') + " 3");
    const std::string time = cr("A  1" + std::string(5, ' ') + "4  1:02.34");
    const std::string ranking = cr("1.     B  Family   1:02.34");
    const std::string newHeat = " \t \t0\t0\t0\t0\tF\t\t\t\t0";
    runTable("alges4", {
                           {"event line, then a time", event + time, {"A\t \t12\t4\t1\t0\tF\t\t\t3\t623040"}},
                           {"time before any event line", time, {"A\t \t0\t4\t1\t0\tF\t\t\t0\t623040"}},
                           {"EvNo. and T lines",
                            cr("EvNo.  7" + std::string(10, ' ') + "12") + cr("T  2     5    31.20"),
                            {"A\t \t7\t5\t2\t0\tF\t\t\t12\t312000"}},
                           {"ranking list printed twice is one new heat, a third line another",
                            ranking + cr("1.     L") + ranking,
                            {newHeat, newHeat}},
                           {"a time between ranking lists makes the next one count",
                            ranking + time + ranking,
                            {newHeat, "A\t \t0\t4\t1\t0\tF\t\t\t0\t623040", newHeat}},
                           {"CR LF line ends", event + "\n" + time + "\n", {"A\t \t12\t4\t1\t0\tF\t\t\t3\t623040"}},
                           {"printout text is ignored", cr("ALGE TIMING") + cr("Heat 3"), {}},
                           {"time line of the wrong length", cr("A  1     4  1:02.3"), {}, 1},
                           {"negative lap", cr("A -1     4  1:02.34"), {}, 1},
                           {"garbled time", cr("A  1     4  1:0?.34"), {}, 1},
                           {"line without CR at the end", "A  1     4  1:02", {}, 1},
                       });
}

TEST(AlgeSwim2000Decoder, Table) {
    const std::string head = cr("T: 4") + cr("ID: 12/3");
    // A touch line: two-character lane, "TP", three-digit lap, eight-character right-aligned time.
    auto tp = [](const std::string& lane2, const std::string& lap3, const std::string& time8) {
        return cr(lane2 + " TP " + lap3 + "    " + time8);
    };
    // A reaction or take-over line: lane, "SB", eleven spaces and a five-character signed value,
    // which the record carries as "+072" or "-003".
    auto sb = [](const std::string& lane2, const std::string& r5) {
        return cr(lane2 + " SB" + std::string(11, ' ') + r5);
    };
    // After "T: 4", lap 004 is the final record and lap 002 an intermediate one; before any T:
    // line every touch is final. A take-over takes its lane's last lap count. A separator after
    // START closes the heat, and after a touch the next reaction has lap 0. Out-of-range lanes and
    // a heat text with a tab each warn, and the tab case keeps the old heat.
    runTable("algeswim2000",
             {
                 {"start, split, final time",
                  head + cr("START") + tp("04", "002", " 1:02.34") + tp("04", "004", " 2:05.00"),
                  {"S\t \t12\t0\t1\t0\tF\t\t\t3\t0", "I\t \t12\t4\t2\t0\tF\t\t\t3\t623040",
                   "A\t \t12\t4\t4\t0\tF\t\t\t3\t1250000"}},
                 {"before any T: line every touch is final",
                  tp("04", "001", "   31.00"),
                  {"A\t \t0\t4\t1\t0\tF\t\t\t\t310000"}},
                 {"reaction, then take-over with the lane's laps",
                  head + sb("03", "+0.72") + tp("03", "004", " 2:01.00") + sb("03", "-0.03"),
                  {"R\t \t12\t3\t0\t0\tF\t\t+072\t3\t0", "A\t \t12\t3\t4\t0\tF\t\t\t3\t1210000",
                   "D\t \t12\t3\t4\t0\tF\t\t-003\t3\t0"}},
                 {"separator ends a heat that ran",
                  head + cr("START") + cr("----------------"),
                  {"S\t \t12\t0\t1\t0\tF\t\t\t3\t0", " \t \t12\t0\t0\t0\tF\t\t\t3\t0"}},
                 {"separator outside a heat gives nothing but clears the laps",
                  head + tp("03", "002", "   59.00") + cr("----------") + cr("----------") + sb("03", "+0.70"),
                  {"I\t \t12\t3\t2\t0\tF\t\t\t3\t590000", " \t \t12\t0\t0\t0\tF\t\t\t3\t0",
                   "R\t \t12\t3\t0\t0\tF\t\t+070\t3\t0"}},
                 {"u lines and blank lines", cr("01u  xyz") + cr("   "), {}},
                 {"lane outside 0 to 10", tp("12", "001", "   31.00") + tp("99", "001", "   31.00"), {}, 2},
                 {"negative lap", tp("04", "-01", "   31.00"), {}, 1},
                 {"heat text with a tab keeps the heat before",
                  head + cr("ID: 13/4\t5") + cr("START"),
                  {"S\t \t12\t0\t1\t0\tF\t\t\t3\t0"},
                  1},
             });
}

// correctEventHeat reads "event;heat" with blanks trimmed. Blank input returns false and leaves
// both values as they were.
TEST(AlgeSwim2000Decoder, OperatorCorrectsEventAndHeat) {
    IChronHost host;
    RecordingPrompter prompter;
    TVelComPort port;
    TClockAlgeSwim2000 clock(host, port, prompter);
    clock.init();
    EXPECT_EQ(clock.eventHeatText(), "0, ");
    EXPECT_TRUE(clock.correctEventHeat("14;  2"));
    EXPECT_EQ(clock.eventHeatText(), "14, 2");
    EXPECT_EQ(clock.currentEvent(), 14);
    EXPECT_EQ(clock.currentHeat(), "2");
    EXPECT_FALSE(clock.correctEventHeat("  "));
    EXPECT_EQ(clock.currentEvent(), 14);
}
