/*
 * Shared helpers for the single timing record type: deriving a heat key from event number and heat
 * text, testing lanes in a lane mask, and converting a record to and from a tab-separated line.
 * toText and fromText use the same eleven-field order. toText rewrites TAB, CR and LF in text
 * fields, so that the field split in fromText stays unambiguous.
 */
#include "chron/LineRec.h"

#include "core/values/SwimCodes.h"

#include <charconv>
#include <vector>

namespace wavelo::chron {

namespace {

// Splits on blanks and commas and collapses runs of them, so "F 2,, 3" gives "F", "2", "3"; empty
// text gives no parts.
std::vector<std::string_view> splitHeatText(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ','))
            ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != ',')
            ++i;
        if (i > start)
            parts.push_back(text.substr(start, i - start));
    }
    return parts;
}

// Accepts an optional leading '+'; an empty string, any trailing character, or a value outside
// int32 range gives nullopt.
std::optional<std::int32_t> readInt(std::string_view s) {
    std::int32_t v = 0;
    if (s.empty())
        return std::nullopt;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (*b == '+')
        ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e)
        return std::nullopt;
    return v;
}

std::string blankControls(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return out;
}

std::string maskSafe(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r')
            c = static_cast<char>(c | 0x20);
    return out;
}

} // namespace

HeatKey heatKeyOf(int eventNo, std::string_view heatText) {
    HeatKey key;
    key.eventNo = eventNo;
    auto parts = splitHeatText(heatText);
    // Empty or blank heat text gives a preliminary key with heat 0 and the default category.
    if (parts.empty()) {
        key.stageCode = core::stage::Prelim;
        key.heat = 0;
        return key;
    }
    // The first part gives stage and heat number through core::parseStage.
    core::StageRef ref = core::parseStage(parts[0]);
    key.stageCode = ref.code;
    key.heat = ref.number;
    // Only a stage other than prelim reads a category from the second part; a non-number there
    // keeps the default 1.
    if (ref.code != core::stage::Prelim && parts.size() > 1) {
        if (auto v = readInt(parts[1]))
            key.katCode = *v;
    }
    return key;
}

bool laneActive(std::string_view laneMask, int lane) {
    // A lane outside 0..10 is always treated as active.
    if (lane < 0 || lane > 10)
        return true;
    auto byteAt = [&](size_t i) -> unsigned {
        return i < laneMask.size() ? static_cast<unsigned char>(laneMask[i]) : 0xFFu;
    };
    unsigned c;
    int bit;
    // Bit layout: lane 3 is bit 2 of byte 0, lane 7 is bit 3 of byte 1, and lanes 0 and 10 both
    // read bit 0 of byte 1.
    if (lane == 0) {
        c = byteAt(1);
        bit = 0;
    } else if (lane <= 5) {
        c = byteAt(0);
        bit = 5 - lane;
    } else {
        c = byteAt(1);
        bit = 10 - lane;
    }
    return (c >> bit) & 1u;
}

std::string TLineRec::toText() const {
    std::string s;
    s.reserve(64);
    auto add = [&](std::string_view f) {
        s += f;
        s += '\t';
    };
    // Kind and Flag as TAB, CR or LF are written as blanks, so they read back as a new heat and a
    // blank flag.
    add(std::string(1, Kind == '\t' || Kind == '\n' || Kind == '\r' ? ' ' : Kind));
    add(std::string(1, Flag == '\t' || Flag == '\n' || Flag == '\r' ? ' ' : Flag));
    add(std::to_string(EventNo));
    add(std::to_string(Lane));
    add(std::to_string(LapCount));
    add(std::to_string(Place));
    add(LaneIdle ? "T" : "F");
    add(maskSafe(LaneMask));
    add(blankControls(Remark));
    add(blankControls(HeatText));
    // Time is the last field and has no trailing TAB, which gives eleven fields with ten
    // separators.
    s += std::to_string(Time);
    return s;
}

Outcome<TLineRec> TLineRec::fromText(std::string_view text) {
    std::vector<std::string_view> f;
    size_t start = 0;
    // Running to i == size emits the last field, and adjacent TABs give empty fields, so the field
    // count is always the number of TABs plus one.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\t') {
            f.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (f.size() != 11)
        return makeError("timing record: expected 11 tab-separated fields, found " + std::to_string(f.size()));
    static const char* names[] = {"Kind",     "Flag",     "EventNo", "Lane",     "LapCount", "Place",
                                  "LaneIdle", "LaneMask", "Remark",  "HeatText", "Time"};
    TLineRec r;
    // An empty Kind field reads as a blank, which is a new heat; only the first character of Kind
    // and of Flag is used.
    r.Kind = f[0].empty() ? ' ' : f[0][0];
    r.Flag = f[1].empty() ? ' ' : f[1][0];
    std::int32_t* ints[] = {&r.EventNo, &r.Lane, &r.LapCount, &r.Place};
    for (int i = 0; i < 4; ++i) {
        auto v = readInt(f[2 + i]);
        if (!v)
            return makeError("timing record: field " + std::string(names[2 + i]) + " is not a number: '" +
                             std::string(f[2 + i]) + "'");
        *ints[i] = *v;
    }
    // Any text other than exactly "T" reads as false.
    r.LaneIdle = f[6] == "T";
    // LaneMask is taken as written; the bit-5 change made by toText is not undone, which leaves
    // the lane bits intact.
    r.LaneMask = f[7];
    r.Remark = f[8];
    r.HeatText = f[9];
    auto t = readInt(f[10]);
    if (!t)
        return makeError("timing record: field Time is not a number: '" + std::string(f[10]) + "'");
    r.Time = *t;
    return r;
}

std::string kindName(char k) {
    switch (k) {
    case kind::NewHeat: return "new heat";
    case kind::Summary: return "summary";
    case kind::Start: return "start";
    case kind::Arrival: return "arrival";
    case kind::Split: return "split";
    case kind::Reaction: return "reaction";
    case kind::TakeOver: return "take-over";
    case kind::KeepAlive: return "keep-alive";
    default: return std::string("kind ") + k;
    }
}

} // namespace wavelo::chron
