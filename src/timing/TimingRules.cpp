/*
 * Rules for the timing console, free of any store. They cover a heat-text translation table,
 * decoding of coded event numbers, and mapping a lap count to a split index or relay leg. They
 * also build the test-screen row and the monitor view of raw bytes.
 */
#include "timing/TimingRules.h"

#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"

#include <algorithm>
#include <charconv>

namespace wavelo::timing {

HeatTranslation HeatTranslation::parse(std::string_view text) {
    HeatTranslation t;
    size_t at = 0;
    // Using `<=` lets a last line without a newline be read. Lines without '=' are skipped, and
    // keys and values are trimmed.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (auto eq = line.find('='); eq != std::string_view::npos)
            t.m_lines.emplace_back(core::trim(line.substr(0, eq)), core::trim(line.substr(eq + 1)));
        at = end + 1;
    }
    return t;
}

// With these defaults, heat text "99" reads as "A" and "98" as "B".
HeatTranslation HeatTranslation::defaults() { return parse("99=A\n98=B"); }

std::string HeatTranslation::apply(std::string_view heatText) const {
    const std::string heat = core::trim(heatText);
    // The first matching line wins when a key is listed twice; unknown text comes back trimmed.
    for (const auto& [from, to] : m_lines)
        if (from == heat)
            return to;
    return heat;
}

std::string HeatTranslation::text() const {
    std::string out;
    for (const auto& [from, to] : m_lines)
        out += (out.empty() ? "" : "\n") + from + "=" + to;
    return out;
}

std::optional<std::pair<int, std::string>> decodeCodedEvent(int eventNo, std::string_view heatText,
                                                            const CodedEventLookup& lookup) {
    // The hundreds give the round and the rest the event: for example, 312 is round 3 of event 12.
    const int event = eventNo % 100;
    const int round = eventNo / 100;
    auto facts = lookup ? lookup(event) : std::nullopt;
    if (!facts)
        return std::nullopt;
    const std::string heat = core::trim(heatText);
    int a = 1;
    if (!heat.empty()) {
        auto [p, ec] = std::from_chars(heat.data(), heat.data() + heat.size(), a);
        // A heat text that is not wholly a number counts as heat 1.
        if (ec != std::errc() || p != heat.data() + heat.size())
            a = 1;
    }
    if (round == 3) {
        // Round 3 counts heats in nines: heat 1 is "X1", heat 9 "X9", heat 10 "Y1". Heat 0 gives
        // "X9".
        const int n = ((a - 1) % 9 + 9) % 9 + 1;
        return std::make_pair(event, std::string(a - 1 < 9 ? "X" : "Y") + std::to_string(n));
    }
    // Round 1 takes the main heats when the event has any, else the finals. Round 2 takes the
    // semis, and every other round the remaining heats.
    const std::string& list = round == 1   ? (facts->mainHeats ? facts->mainHeatList : facts->finalList)
                              : round == 2 ? facts->semiList
                                           : facts->remainingHeatList;
    // An entry beyond the list gives an empty heat text.
    return std::make_pair(event, a >= 1 ? core::trim(core::listItem(list, a)) : std::string());
}

int splitIndex(int lap, int positions, int splitLength) {
    const int n = positions;
    if (n <= 0)
        return 0;
    // `c` starts as the last lap: 2n laps at 25 m and (n+1)/2 laps at 100 m. Lap 999 keeps it, and
    // a negative lap counts back from it.
    int c = splitLength == 25 ? n * 2 : splitLength == 100 ? (n + 1) / 2 : n;
    if (lap != 999)
        c = lap < 0 ? c + lap : lap;
    // Counting back past the start, or a lap 0, is no split.
    if (c <= 0)
        return 0;
    if (splitLength == 25) {
        // Example: 4 positions at 25 m, lap 6 gives split 3, while lap 5 gives no split.
        if (c % 2 != 0)
            return 0;
        c /= 2;
    } else if (splitLength == 100) {
        // A 100 m lap ends at 100 m steps; the last one of an odd split count (150 m, 50 m) is the
        // finish, which lies only 50 m after the lap before it.
        if (c > (n + 1) / 2)
            return 0;
        // Example: 3 positions at 100 m, lap 2 gives split min(4, 3) = 3.
        c = std::min(2 * c, n);
    }
    return c > n ? 0 : c;
}

int relayLeg(int lap, int swimmers, int legDistance, int splitLength) {
    if (swimmers <= 1)
        return 0;
    // Example: 100 m legs with 50 m splits give 2 laps per leg. Lap 3 then runs 3, 1, -1 and gives
    // leg 3, the leg that begins at the lap's end.
    const int lapsPerLeg = splitLength > 0 ? legDistance / splitLength : 0;
    // At 100 m with an odd swimmer count, the first lap is taken off and counting starts from leg
    // 2.
    const bool odd = splitLength == 100 && swimmers % 2 != 0;
    int a = lap - (odd ? 1 : 0);
    int leg = odd ? 2 : 1;
    while (a > 0) {
        // Without a whole lap per leg, each lap moves on by two legs.
        a -= lapsPerLeg > 0 ? lapsPerLeg : 1;
        leg += lapsPerLeg > 0 ? 1 : 2;
    }
    return leg;
}

std::optional<TestRow> testRow(const chron::TLineRec& r) {
    namespace kind = chron::kind;
    if (r.Kind == kind::KeepAlive)
        return std::nullopt;
    TestRow row;
    row.lane = r.Kind == kind::NewHeat ? core::text("M100")
               : r.Kind == kind::Start ? core::text("M99")
               : r.Kind == kind::Summary
                   ? std::string("Summary")
                   : std::to_string(r.Lane) + (r.LapCount > 0 ? "   ( " + std::to_string(r.LapCount) + " )" : "");
    if (r.Kind == kind::TakeOver || r.Kind == kind::Reaction) {
        // "+071" is shown as "+ 0.71".
        const std::string& m = r.Remark;
        // Shorter remarks are shown as they are.
        row.time = m.size() >= 4 ? m.substr(0, 1) + " " + m.substr(1, m.size() - 3) + "." + m.substr(m.size() - 2) : m;
    } else {
        row.time = core::trim(core::formatTime(r.Time, true));
    }
    row.eventHeat = (r.EventNo > 0 ? std::to_string(r.EventNo) + " / " : std::string()) + r.HeatText;
    if (r.Kind == kind::TakeOver) {
        row.remark = core::text("M226");
    } else if (r.Kind == kind::Reaction) {
        row.remark = core::text("M225");
    } else {
        row.remark = std::string(1, r.Flag);
        // Only the first 'M' in the flag text is replaced.
        if (auto at = row.remark.find('M'); at != std::string::npos)
            row.remark.replace(at, 1, core::text("M101"));
    }
    return row;
}

std::string monitorText(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes below 27 are shown as a caret and a letter, for example byte 1 as "^A". Bytes 27
        // to 31 are shown as '$' and the number, and every other byte passes unchanged.
        if (b < 27) {
            out += '^';
            out += static_cast<char>(b + 64);
        } else if (b <= 31) {
            out += '$' + std::to_string(b);
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace wavelo::timing
