#pragma once
// The timing console's rules that need no widgets: the heat-number translation table, coded event
// numbers, which 50 m split a lap stands for, which relay leg a take-over belongs to, and the data
// monitor's rendering of the link's bytes.

#include "chron/LineRec.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wavelo::timing {

// "old=new" lines: a timing system's heat text on the left is replaced by the meet's on the right.
class HeatTranslation {
public:
    static HeatTranslation parse(std::string_view text);
    static HeatTranslation defaults(); // "99=A", "98=B"
    // The first line whose left side (trimmed) equals the trimmed heat text gives the new text;
    // without one the heat text comes back trimmed.
    std::string apply(std::string_view heatText) const;
    std::string text() const; // one line per entry
    const std::vector<std::pair<std::string, std::string>>& lines() const { return m_lines; }

private:
    std::vector<std::pair<std::string, std::string>> m_lines;
};

// What coded event numbers need to know of the meet's event e mod 100.
struct CodedEventFacts {
    bool mainHeats = false;        // the heats round has main heats (`HHeatCount` above 0)
    std::string mainHeatList;      // designations of stage 99 (the main heats)
    std::string finalList;         // of stage 9
    std::string semiList;          // of stage 50
    std::string remainingHeatList; // of the other heats
};
using CodedEventLookup = std::function<std::optional<CodedEventFacts>(int event)>;

// Event number 100 r + e with the heat as a number a: round r 1 main heats or finals, 2 semi-finals,
// 3 swim-offs ("X" or "Y" and a number), other the plain heats; the heat text becomes the a-th
// designation of that round. Nothing when the meet has no event e.
std::optional<std::pair<int, std::string>> decodeCodedEvent(int eventNo, std::string_view heatText,
                                                            const CodedEventLookup& lookup);

// The 50 m split (1..n) that a lap stands for; 0 when none. `positions` is the event's number of
// 50 m splits (n), `splitLength` the meet's split length in metres (25, 50, 100). Lap 999 is the
// finish; a negative lap counts back from the finish.
int splitIndex(int lap, int positions, int splitLength);

// The relay leg (2..) whose swimmer took over after `lap` laps of `splitLength` metres; 0 for an
// individual event.
int relayLeg(int lap, int swimmers, int legDistance, int splitLength);

// One row of the test display: lane (or what the record marks: new heat, start, summary), time
// (a reaction or take-over as its remark), "event / heat", remark. Nothing for a keep-alive.
struct TestRow {
    std::string lane, time, eventHeat, remark;
};
std::optional<TestRow> testRow(const chron::TLineRec& rec);

// The data monitor's text of link bytes: below 27 "^" and the letter 64 higher, 27..31 "$" and the
// decimal value, others as they are.
std::string monitorText(std::string_view bytes);

} // namespace wavelo::timing
