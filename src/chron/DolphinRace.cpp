/*
 * Reads Dolphin race file text into a DolphinRace. The text is split into lines and trailing blank
 * lines are dropped. The header gives event, heat, split count and round, and each lane line
 * becomes a Split holding up to three watch times. Lines that do not read are dropped with a
 * warning and do not stop the parse. records() turns the splits into console records through
 * backupTime, and toText writes the race back in the lane-name form.
 */
#include "chron/DolphinRace.h"

#include "chron/LineText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace wavelo::chron {

namespace {

// "Lane1; 25.88;;0" gives "Lane1", "25.88", "" and "0". There is always at least one field, so an
// empty line gives one empty field.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (;;) {
        auto semi = line.find(';', from);
        out.push_back(
            trimBlanks(line.substr(from, semi == std::string_view::npos ? std::string_view::npos : semi - from)));
        if (semi == std::string_view::npos)
            return out;
        from = semi + 1;
    }
}

bool allDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// "25.88", "102.89", "1:42.89", "25.8"; nothing for anything else. Empty and "0" are 0.
std::optional<core::SwimTime> watchTime(std::string_view s) {
    // "1:42.89" gives (1*60 + 42)*100 + 89 = 10289 hundredths. Minutes take at most two digits and
    // seconds at most four, so "102.89" also reads. Empty parts such as ":42" or "1:" are refused.
    if (s.empty() || s == "0")
        return core::kNoTime;
    int minutes = 0;
    auto colon = s.find(':');
    if (colon != std::string_view::npos) {
        if (!allDigits(s.substr(0, colon)) || colon > 2)
            return std::nullopt;
        minutes = lineNumber(s.substr(0, colon));
        s = s.substr(colon + 1);
    }
    auto dot = s.find('.');
    std::string_view whole = s.substr(0, dot);
    std::string_view frac = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    if (!allDigits(whole) || whole.size() > 4 ||
        (dot != std::string_view::npos && (!allDigits(frac) || frac.size() > 2)))
        return std::nullopt;
    int seconds = lineNumber(whole);
    // A single fraction digit is tenths: "25.8" becomes 2580 hundredths.
    int hundredths = frac.empty() ? 0 : lineNumber(frac) * (frac.size() == 1 ? 10 : 1);
    long long total = (minutes * 60LL + seconds) * 100 + hundredths;
    // 360000 hundredths is one hour; times from one hour up are refused.
    if (total >= 360000)
        return std::nullopt;
    return core::fromHundredths(static_cast<std::int32_t>(total));
}

// Only the form is checked here (sixteen hex digits); the value itself is not.
bool checkDigits(std::string_view s) {
    return s.size() == 16 &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Always written as seconds, never with minutes: 10289 hundredths gives "102.89".
std::string secondsText(core::SwimTime t) {
    int h = core::toHundredths(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%02d", h / 100, h % 100);
    return buf;
}

} // namespace

Outcome<DolphinRace> DolphinRace::parse(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        auto nl = text.find('\n', from);
        // CR before LF is removed, so files with CR LF and with LF line ends read alike.
        std::string_view line = text.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos)
            break;
        from = nl + 1;
    }
    while (!lines.empty() && trimBlanks(lines.back()).empty())
        lines.pop_back();
    if (lines.empty())
        return makeError("empty race file");
    DolphinRace race;
    auto head = fields(lines[0]);
    if (head.size() < 3 || (!head[0].empty() && !allDigits(head[0])) || !allDigits(head[1]) || !allDigits(head[2]) ||
        lineNumber(head[2]) < 1 || lineNumber(head[2]) > 99 || hasControl(lines[0]))
        return makeError("not a race header: '" + excerpt(lines[0]) + "' (event;heat;splits;round expected)", "line 1");
    race.eventNo = lineNumber(head[0]);
    race.heat = lineNumber(head[1]);
    race.splits = lineNumber(head[2]);
    race.round = head.size() > 3 ? std::string(head[3]) : std::string();
    std::map<int, int> linesOfLane;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string where = "line " + std::to_string(i + 1);
        std::string_view line = trimBlanks(lines[i]);
        if (line.empty())
            continue;
        // Only the last line may be a check line; a sixteen-digit line anywhere else becomes one
        // field and is warned about as not a lane line.
        if (i + 1 == lines.size() && checkDigits(line))
            continue;
        auto f = fields(line);
        std::string_view laneText = f[0];
        // Both "Lane3" and "3" read as lane 3; "Lane" matches in any case.
        if (startsWithNoCase(laneText, "Lane"))
            laneText.remove_prefix(4);
        if (f.size() < 2 || f.size() > 4 || !allDigits(laneText)) {
            race.warnings.push_back(where + ": not a lane line: '" + excerpt(line) + "'");
            continue;
        }
        int lane = lineNumber(laneText);
        if (lane < 1 || lane >= kLaneCount) {
            race.warnings.push_back(where + ": lane " + std::string(excerpt(laneText)) + " outside 1 to 10");
            continue;
        }
        Split s;
        s.lane = lane;
        bool ok = true;
        // Watches without a field stay 0 (no time). At most four fields means w - 1 is at most 2.
        for (std::size_t w = 1; w < f.size(); ++w) {
            auto t = watchTime(f[w]);
            if (!t) {
                race.warnings.push_back(where + ": watch time '" + excerpt(f[w]) + "' does not read");
                ok = false;
                break;
            }
            s.watches[w - 1] = *t;
        }
        if (!ok)
            continue;
        // Splits are numbered by the count of the lane's lines that got this far. Lines over the
        // count still raise it, so each later line of that lane warns too.
        s.split = ++linesOfLane[lane];
        if (s.split > race.splits) {
            race.warnings.push_back(where + ": lane " + std::to_string(lane) + " has more than " +
                                    std::to_string(race.splits) + " lines");
            continue;
        }
        race.times.push_back(s);
    }
    return race;
}

// Zero times are left out before sorting. 2580, 2595 and 2610 give 2595; 2588 and 2591 give 2589
// because the division cuts off.
core::SwimTime backupTime(const std::array<core::SwimTime, 3>& watches) {
    std::vector<std::int32_t> h;
    for (auto t : watches)
        if (core::hasTime(t))
            h.push_back(core::toHundredths(t));
    std::sort(h.begin(), h.end());
    switch (h.size()) {
    case 3: return core::fromHundredths(h[1]);
    case 2: return core::fromHundredths((h[0] + h[1]) / 2);
    case 1: return core::fromHundredths(h[0]);
    default: return core::kNoTime;
    }
}

// The heat text is the heat number in decimal. Lines where no watch has a time are skipped without
// a record, but the new-heat and summary records are always there, even for a race with no times.
std::vector<TLineRec> DolphinRace::records() const {
    std::vector<TLineRec> out;
    TLineRec base;
    base.EventNo = eventNo;
    base.HeatText = std::to_string(heat);
    TLineRec r = base;
    r.Kind = kind::NewHeat;
    r.LapCount = 0;
    out.push_back(r);
    for (const auto& s : times) {
        core::SwimTime t = backupTime(s.watches);
        if (!core::hasTime(t))
            continue;
        r = base;
        // The line numbered `splits` is the finish ("A"); earlier lines are splits ("I").
        r.Kind = s.split == splits ? kind::Arrival : kind::Split;
        r.Flag = 'M';
        r.Lane = s.lane;
        r.LapCount = s.split;
        r.Time = t;
        out.push_back(r);
    }
    r = base;
    r.Kind = kind::Summary;
    r.LapCount = 0;
    out.push_back(r);
    return out;
}

std::string DolphinRace::toText() const {
    // Event 0 is written as an empty field and an empty round as "All".
    std::string out = (eventNo > 0 ? std::to_string(eventNo) : std::string()) + ";" + std::to_string(heat) + ";" +
                      std::to_string(splits) + ";" + (round.empty() ? std::string("All") : round) + "\n";
    // Writes every lane below kLaneCount with every split from 1 to splits, even those with no
    // entry in times. A missing entry is written as three "0" fields, and for duplicates the first
    // entry in file order is used.
    for (int lane = 1; lane < kLaneCount; ++lane) {
        for (int k = 1; k <= splits; ++k) {
            out += "Lane" + std::to_string(lane);
            auto it = std::find_if(times.begin(), times.end(),
                                   [&](const Split& s) { return s.lane == lane && s.split == k; });
            for (int w = 0; w < 3; ++w) {
                core::SwimTime t = it == times.end() ? 0 : it->watches[static_cast<std::size_t>(w)];
                out += ";" + (core::hasTime(t) ? secondsText(t) : std::string("0"));
            }
            out += "\n";
        }
    }
    return out;
}

} // namespace wavelo::chron
