/*
 * Renders timing records as the byte streams of several timer and scoreboard protocols, one
 * function per protocol. Each function walks the records in order and emits text for new heats,
 * starts and times. NewHeat records delimit the heats, and TL6000 and Swim2000 first run finalLaps
 * over all records so that a split or heat line can refer to a lane's last lap in the same heat.
 * Numeric fields are clamped into the range their protocol field can hold, and lane 10 is written
 * as digit 0 wherever the field is one character. The Colorado S5 and Dolphin encoders build
 * structured results and leave the byte layout to colorado::answerFrame and DolphinRace.
 */
#include "chron/ProtocolEncoders.h"

#include "chron/ColoradoS5Protocol.h"
#include "chron/DolphinRace.h"
#include "chron/LineText.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace wavelo::chron {

namespace {

// The format takes one int, and snprintf cuts the output to 31 characters.
std::string fmt(const char* f, int v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// Right-aligned time text of `width` characters.
std::string timeText(core::SwimTime t, std::size_t width = 8) {
    std::string s = core::formatTime(t);
    if (s.empty())
        s = "0.00";
    s = std::string(trimBlanks(s));
    if (s.size() < width)
        s.insert(0, width - s.size(), ' ');
    return s.substr(s.size() - width);
}

// 6234 hundredths gives "010234" (1 min, 2 s, 34 hundredths). Minutes stop at 99 so the field
// stays six digits.
std::string mmsshh(core::SwimTime t) {
    int h = core::toHundredths(t);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", std::min(h / 6000, 99), (h / 100) % 60, h % 100);
    return buf;
}

bool isTime(const TLineRec& r) { return r.Kind == kind::Arrival || r.Kind == kind::Split; }

// Per heat (from one new-heat record to the next) and lane: the lap of its final time.
std::vector<std::map<int, int>> finalLaps(const std::vector<TLineRec>& records) {
    std::vector<std::map<int, int>> out(1);
    for (const auto& r : records) {
        if (r.Kind == kind::NewHeat)
            out.emplace_back();
        else if (isTime(r))
            out.back()[r.Lane] = std::max(out.back()[r.Lane], r.LapCount);
    }
    return out;
}

// Forces the heat into 0..99 for the two-digit heat fields.
int heatNumber(const std::string& heatText) { return std::clamp(lineNumber(heatText), 0, 99); }

} // namespace

std::string encodeTl6000(const std::vector<TLineRec>& records) {
    auto laps = finalLaps(records);
    std::size_t heat = 0;
    std::string out;
    for (const auto& r : records) {
        if (r.Kind == kind::NewHeat) {
            ++heat;
            out += "QG\r\n";
            continue;
        }
        if (!isTime(r))
            continue;
        int n = 0;
        if (r.Kind == kind::Split)
            n = std::clamp(laps[heat][r.Lane] - r.LapCount, 1, 99);
        out += "QA";
        // Lane 10 is written as '0'. Place 1 is written as '0', and place 10 or higher as '9'.
        out += static_cast<char>('0' + std::clamp(r.Lane, 0, 10) % 10);
        out += static_cast<char>('0' + std::clamp(r.Place - 1, 0, 9));
        out += n ? fmt("%2d", n) : std::string("  ");
        out += mmsshh(r.Time) + "   \r\n";
    }
    return out;
}

std::string encodeAlgeS4(const std::vector<TLineRec>& records) {
    std::string out;
    for (const auto& r : records) {
        if (r.Kind == kind::NewHeat) {
            // Each new heat writes a ranking-list line and then an event line with the event and
            // heat right-aligned in two-character columns.
            out += "1.     B\r";
            out += "WKNr. " + fmt("%2d", std::clamp(r.EventNo, 0, 99)) + std::string(10, ' ') +
                   fmt("%2d", heatNumber(r.HeatText)) + "\r";
        } else if (isTime(r)) {
            out += std::string(r.Kind == kind::Arrival ? "A " : "T ") + fmt("%2d", std::clamp(r.LapCount, 0, 99)) +
                   std::string(5, ' ') + static_cast<char>('0' + std::clamp(r.Lane, 0, 10) % 10) + ' ' +
                   timeText(r.Time) + "\r";
        }
    }
    return out;
}

std::string encodeSwim2000(const std::vector<TLineRec>& records) {
    auto laps = finalLaps(records);
    std::size_t heat = 0;
    std::string out;
    for (const auto& r : records) {
        switch (r.Kind) {
        case kind::NewHeat: {
            ++heat;
            int total = 0;
            // laps[heat] is the heat this record opens, so "T:" gives its largest final lap. A
            // heat without times writes no "T:" line.
            for (auto [lane, lap] : laps[heat])
                total = std::max(total, lap);
            out += "------------------------\r";
            out += "ID: " + std::to_string(r.EventNo) + "/" + r.HeatText + "\r";
            if (total > 0)
                out += "T:" + fmt("%2d", std::min(total, 99)) + "\r";
            break;
        }
        case kind::Start: out += "START\r"; break;
        case kind::Arrival:
        case kind::Split:
            out += fmt("%02d", std::clamp(r.Lane, 0, 99)) + " TP " + fmt("%03d", std::clamp(r.LapCount, 0, 999)) +
                   "    " + timeText(r.Time) + "\r";
            break;
        case kind::Reaction:
        case kind::TakeOver: {
            // The remark is padded to four characters and split around a dot, so "+012" is written
            // as "+0.12".
            std::string rem = (r.Remark + "    ").substr(0, 4);
            out += fmt("%02d", std::clamp(r.Lane, 0, 99)) + " SB" + std::string(11, ' ') + rem.substr(0, 2) + "." +
                   rem.substr(2, 2) + "\r";
            break;
        }
        default: break;
        }
    }
    return out;
}

std::string encodeColoradoScb(const std::vector<TLineRec>& records, bool laneFirst) {
    std::string out;
    for (const auto& r : records) {
        if (r.Kind == kind::NewHeat) {
            // A new heat writes a fixed running-time line.
            out += "\x01" + std::string(5, ' ') + " 1." + "00   " + "\r";
        } else if (isTime(r)) {
            std::string lane = fmt("%02d", std::clamp(r.Lane, 0, 10));
            // Splits leave the place field blank, and arrivals clamp the place to 1..99.
            std::string place = r.Kind == kind::Arrival ? fmt("%2d", std::clamp(r.Place, 1, 99)) : std::string("  ");
            out += "\x01  " + (laneFirst ? lane + place : place + lane) + timeText(r.Time) + "\r";
        }
    }
    return out;
}

std::string encodeColoradoS5(const std::vector<TLineRec>& records) {
    std::string out;
    std::map<int, std::map<int, core::SwimTime>> lanes; // lane block -> lap -> time
    bool open = false;
    // Emits one race answer for the collected heat. Because of open, input with no NewHeat and no
    // usable time writes nothing, while a heat opened by NewHeat is written even without times.
    auto flush = [&] {
        if (!open)
            return;
        colorado::RaceHeader h;
        h.year = 2024;
        h.month = 6;
        h.day = 1;
        h.hours = 10;
        int splits = 1, count = 1;
        // count is the highest lane block seen and splits is the highest lap, capped at 60. Laps
        // above the cap are dropped, and missing laps stay 0.
        for (const auto& [lane, times] : lanes) {
            count = std::max(count, lane);
            for (const auto& [lap, t] : times)
                splits = std::max(splits, lap);
        }
        h.splits = std::min(splits, 60);
        std::vector<colorado::LaneResult> results(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            results[static_cast<std::size_t>(i)].lane = i + 1;
            results[static_cast<std::size_t>(i)].splits.assign(static_cast<std::size_t>(h.splits), 0);
        }
        for (const auto& [lane, times] : lanes)
            for (const auto& [lap, t] : times)
                if (lap >= 1 && lap <= h.splits)
                    results[static_cast<std::size_t>(lane - 1)].splits[static_cast<std::size_t>(lap - 1)] = t;
        out += colorado::answerFrame(colorado::racePayload(h, results));
        lanes.clear();
    };
    for (const auto& r : records) {
        if (r.Kind == kind::NewHeat) {
            flush();
            open = true;
        } else if (isTime(r) && r.Lane >= 0 && r.Lane <= 10 && r.LapCount >= 1) {
            open = true;
            lanes[r.Lane == 0 ? 10 : r.Lane][r.LapCount] = r.Time;
        }
    }
    // The last heat has no NewHeat after it, so it is flushed here.
    flush();
    return out;
}

std::string encodeDaktronics(const std::vector<TLineRec>& records) {
    std::string out;
    int lap = -1;
    for (const auto& r : records) {
        if (r.Kind == kind::NewHeat) {
            out += "EVENT:" + fmt("%3d", std::clamp(r.EventNo, 0, 999)) +
                   " HEAT:" + fmt("%2d", heatNumber(r.HeatText)) + "\r\n";
            out += "LN PL   TIME\r\n";
            lap = -1;
        } else if (isTime(r)) {
            // A "LAP n" line appears whenever the lap differs from that of the previous time in
            // the heat. Records grouped by lap therefore get one lap line per group.
            if (r.LapCount != lap) {
                lap = r.LapCount;
                out += "LAP " + std::to_string(lap) + "\r\n";
            }
            out += std::string(1, static_cast<char>('0' + std::clamp(r.Lane, 0, 10) % 10)) + "  " + timeText(r.Time) +
                   "\r\n";
        } else if (r.Kind == kind::Summary) {
            out += "\r\n\r\n\r\n";
        }
    }
    return out;
}

namespace {
// A channel byte: readout values (bit 0 clear) or format bytes, running bit 6.
char ctsChannel(int channel, bool format, bool running) {
    // Bit 7 is always set, the channel sits inverted in bits 1..5, bit 0 marks format bytes and
    // bit 6 a running time. Readout bytes never have bit 7 set.
    unsigned b =
        0x80u | ((static_cast<unsigned>(channel ^ 0x1F) & 0x1Fu) << 1) | (format ? 1u : 0u) | (running ? 0x40u : 0u);
    return static_cast<char>(b);
}
// The value is stored inverted in the low nibble, so the blank value 15 is sent as 0 and digit 0
// as 15.
char ctsReadout(int position, int value) { return static_cast<char>(((position & 7) << 4) | ((value ^ 0x0F) & 0x0F)); }
std::string ctsUpdate(int channel, const std::array<int, 8>& values) {
    // Each update is a channel byte, eight value readouts, a format channel byte and eight zero
    // readouts: 18 bytes in all.
    std::string out(1, ctsChannel(channel, false, false));
    for (int p = 0; p < 8; ++p)
        out += ctsReadout(p, values[static_cast<std::size_t>(p)]);
    // The format bytes follow as the consoles send them; decoders skip them.
    out += ctsChannel(channel, true, false);
    for (int p = 0; p < 8; ++p)
        out += ctsReadout(p, 0);
    return out;
}
} // namespace

std::string encodeColoradoCts(const std::vector<TLineRec>& records) {
    constexpr int B = 15; // blank readout
    std::string out;
    std::map<int, bool> lanesSeen;
    // The lanes that start running at a Start are all lanes 1..10 with a time anywhere in the
    // records, not only in the current heat.
    for (const auto& r : records)
        if (isTime(r) && r.Lane >= 1 && r.Lane <= 10)
            lanesSeen[r.Lane] = true;
    for (const auto& r : records) {
        if (r.Kind == kind::NewHeat) {
            int e = std::clamp(r.EventNo, 0, 999), h = heatNumber(r.HeatText);
            std::array<int, 8> v{B, B, B, B, B, B, B, B};
            // Digits fill positions from right to left, and leading positions stay blank. The last
            // position is always written, so event 45 gives blank, 4, 5 and event 0 shows 0.
            for (int p = 2, x = e; p >= 0 && (x > 0 || p == 2); --p, x /= 10)
                v[static_cast<std::size_t>(p)] = x % 10;
            for (int p = 7, x = h; p >= 5 && (x > 0 || p == 7); --p, x /= 10)
                v[static_cast<std::size_t>(p)] = x % 10;
            out += ctsUpdate(12, v);
        } else if (r.Kind == kind::Start) {
            for (auto [lane, seen] : lanesSeen) {
                out += ctsChannel(lane, false, true);
                out += ctsReadout(0, lane);
                out += ctsReadout(1, B);
            }
        } else if (isTime(r) && r.Lane >= 1 && r.Lane <= 10) {
            int h = core::toHundredths(r.Time);
            int m = std::min(h / 6000, 99), s = (h / 100) % 60, c = h % 100;
            // Leading zeros are blanked: 23.45 gives blank, blank, 2, 3, 4, 5 in positions 2..7,
            // and 5.07 gives blank, blank, blank, 5, 0, 7.
            std::array<int, 8> v{r.Lane,
                                 r.Kind == kind::Arrival ? std::clamp(r.Place, 1, 10) : B,
                                 m >= 10 ? m / 10 : B,
                                 m > 0 ? m % 10 : B,
                                 m > 0 || s >= 10 ? s / 10 : B,
                                 s % 10,
                                 c / 10,
                                 c % 10};
            out += ctsUpdate(r.Lane, v);
            // A lane that touched goes on showing its running time until the next touch.
            if (r.Kind == kind::Split) {
                out += ctsChannel(r.Lane, false, true);
                out += ctsReadout(0, r.Lane);
            }
        }
    }
    return out;
}

Outcome<std::string> encodeDolphin(const std::vector<TLineRec>& records) {
    DolphinRace race;
    bool heatSeen = false;
    for (const auto& r : records) {
        if (r.Kind == kind::NewHeat) {
            // A second NewHeat fails the whole encoding rather than writing a partial file.
            if (heatSeen)
                return makeError("a Dolphin race file holds one heat; " + std::string("write one file per heat"));
            heatSeen = true;
            race.eventNo = r.EventNo;
            race.heat = heatNumber(r.HeatText);
        } else if (isTime(r) && r.Lane >= 1 && r.Lane <= 10 && r.LapCount >= 1) {
            race.splits = std::max(race.splits, r.LapCount);
            // race.splits follows the highest lap, and each time is stored once for each of the
            // three watches.
            race.times.push_back({r.Lane, r.LapCount, {r.Time, r.Time, r.Time}});
        }
    }
    return race.toText();
}

} // namespace wavelo::chron
