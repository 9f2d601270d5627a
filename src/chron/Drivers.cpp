/*
 * Maps timing-system names to driver classes and offers three entry points that need no window:
 * building a driver, decoding a byte capture, and encoding records back into a system's wire
 * bytes. driverTable fixes each system's position, and findDriver resolves a name to a table
 * entry. createDriver, decodeCapture and encodeRecords then dispatch on that position. Decoding
 * replays the capture through a real driver reading from an in-memory port, while Dolphin captures
 * go to DolphinRace. Encoding uses a whole-list encoder for some systems and the per-record OSM 6,
 * OSM 6 NM and PowerTime encoders below for the rest.
 */
#include "chron/Drivers.h"

#include "chron/AlgeClocks.h"
#include "chron/ColoradoCtsClock.h"
#include "chron/ColoradoS5Clock.h"
#include "chron/ColoradoScoreboardClock.h"
#include "chron/DaktronicsClock.h"
#include "chron/DolphinClock.h"
#include "chron/DolphinRace.h"
#include "chron/LonginesClock.h"
#include "chron/OmegaClocks.h"
#include "chron/ProtocolEncoders.h"
#include "chron/Simulator.h"
#include "core/values/SwimTime.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace wavelo::chron {

namespace {

// Lower-cases byte by byte; the cast to unsigned char keeps std::tolower defined for bytes above
// 0x7F.
std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Formats one int with a printf pattern such as "%3d"; callers clamp the value first so the text
// fits the fixed field width.
std::string fmtInt(const char* f, int v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// Lane masks go out with bit 6 set, so they never collide with the framing bytes.
char maskChar(const std::string& mask, size_t i) {
    // A missing mask character counts as all five lane bits set, so a short or empty mask marks
    // the lanes it does not cover as active. Only bits 0..4 of the stored byte survive: for
    // example 0x7F becomes 0x1F, which goes out as 0x5F.
    unsigned bits = i < mask.size() ? static_cast<unsigned char>(mask[i]) & 0x1Fu : 0x1Fu;
    return static_cast<char>(0x40u | bits);
}

// Right-aligns the formatted time in exactly eight characters: shorter text is padded with leading
// blanks, and longer text keeps only its last eight characters.
std::string timeText8(core::SwimTime t) {
    std::string s = core::formatTime(t);
    if (s.empty())
        s = "    0.00";
    if (s.size() < 8)
        s.insert(0, 8 - s.size(), ' ');
    return s.substr(s.size() - 8);
}

// Builds one OSM 6 message as two SOH...EOT blocks: a header holding kind, flag, lane mask, event,
// heat and place, then a data block holding lane, lap and either a time or a remark.
std::string encodeOsm6(const TLineRec& r) {
    // A keep-alive has no fields and is sent as a fixed frame.
    if (r.Kind == kind::KeepAlive)
        return std::string("\x01\x12"
                           "9"
                           "\x14"
                           "TP\x04");
    std::string h;
    h += '0';
    h += '0';
    // The third header character is '1' only for a summary record.
    h += r.Kind == kind::Summary ? '1' : '0';
    h += r.Kind;
    h += r.Flag;
    h += maskChar(r.LaneMask, 0);
    h += maskChar(r.LaneMask, 1);
    // Header columns after the mask are: two blanks, the event in three places (0..999), the heat
    // number from omegaNumber in two places (0..99), two blanks, and the place in two places
    // (0..99).
    h += "  ";
    h += fmtInt("%3d", std::clamp(r.EventNo, 0, 999));
    h += fmtInt("%2d", std::clamp(omegaNumber(r.HeatText), 0, 99));
    h += "  ";
    h += fmtInt("%2d", std::clamp(r.Place, 0, 99));
    std::string d = "00\n";
    // A single lane digit: lanes 0..10 are clamped and taken modulo 10, so lane 10 is written as
    // '0'.
    d += static_cast<char>('0' + std::clamp(r.Lane, 0, 10) % 10);
    // Two lap digits: the final lap 999 becomes "99", and a negative lap count is clamped to "00".
    d += fmtInt("%02d", std::clamp(r.LapCount, 0, 999) % 100);
    d += "    ";
    if (r.Kind == kind::Reaction || r.Kind == kind::TakeOver) {
        // Appending four blanks lets the indexing below work on a remark shorter than four
        // characters. Remark "1234" gives "  1 2.34", and an empty remark gives eight blanks with
        // a '.'.
        std::string rem = r.Remark + "    ";
        d += std::string("  ") + rem[0] + ' ' + rem[1] + '.' + rem.substr(2, 2);
    } else {
        d += timeText8(r.Time);
    }
    d += ' ';
    return "\x01" + h + "\x04\x01" + d + "\x04";
}

std::string encodeOsm6NM(const TLineRec& r) {
    // A new heat is a fixed line with place 0, lane 0 and a zero time; all other kinds except
    // arrival and split produce no bytes.
    if (r.Kind == kind::NewHeat)
        return std::string("\x08") + "0 " + "  0    0.00 " + "\r\n";
    if (r.Kind != kind::Arrival && r.Kind != kind::Split)
        return {};
    std::string m = "\x08";
    // One place digit, clamped to 1..9, so place 0 is written as 1 and places above 9 as 9.
    m += static_cast<char>('0' + std::clamp(r.Place, 1, 9));
    m += ' ';
    m += ' ' + fmtInt("%2d", std::clamp(r.Lane, 0, 99)) + ' ' + timeText8(r.Time) + ' ';
    return m + "\r\n";
}

// PowerTime knows starts as a fixed message, plus arrivals and splits as "G" lines with the lane,
// the time as MMSShh and a manual flag; it produces no bytes for any other kind.
std::string encodePowerTime(const TLineRec& r) {
    if (r.Kind == kind::Start)
        return "\x02"
               "F             1 \r";
    if (r.Kind != kind::Arrival && r.Kind != kind::Split)
        return {};
    int h = core::toHundredths(r.Time);
    // Minutes are capped at 99 so the six-digit field cannot grow. For example, 6234 hundredths
    // gives 1 minute, 2 seconds and 34 hundredths, which is written "010234".
    int minutes = std::min(h / 6000, 99);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d%02d%02d", minutes, (h / 100) % 60, h % 100);
    std::string m =
        "G   " + fmtInt("%3d", std::clamp(r.Lane, 0, 999)) + "  " + digits + ' ' + (r.isManual() ? '1' : '0') + "   ";
    return "\x02" + m + "\r";
}

} // namespace

// Each entry's position equals its index here; createDriver and encodeRecords switch on it.
// Entries 11 to 13 equal kPositionTest, kPositionColoradoCts and kPositionDolphin.
const std::vector<DriverInfo>& driverTable() {
    static const std::vector<DriverInfo> table = {
        {0, "Omega ARES 21", "TClockAres21", "ares21", true},
        {1, "Omega OSM 6", "TClockOsm6", "osm6", true},
        {2, "Omega OSM 6 no Modul", "TClockOsm6NM", "osm6nm", true},
        {3, "Omega OSM 5", "TClockOsm5", "osm5", true},
        {4, "Longines TL 6000", "TClockTL6000", "tl6000", true},
        {5, "ALGE S-4", "TClockAlgeS4", "alges4", true},
        {6, "ALGE Swim2000", "TClockAlgeSwim2000", "algeswim2000", true},
        {7, "Omega PowerTime", "TClockPowerTime", "powertime", true},
        {8, "Colorado System 5 / 4000a", "TClockColoradoS5", "coloradoS5", true},
        {9, "Colorado SCOREBOARD", "TClockColoradoSCB", "coloradoscb", true},
        {10, "Daktronics OmniSport 1000", "TClockDaktronics1000", "daktronics1000", true},
        {11, "Test Timing System", "TClockTesten", "test", true},
        {12, "Colorado CTS scoreboard channel", "ColoradoCtsClock", "coloradocts", true},
        {13, "Colorado Dolphin stopwatches", "DolphinClock", "dolphin", true},
    };
    return table;
}

std::string driverNames() {
    std::string out;
    for (const auto& d : driverTable())
        if (d.available && d.shortName && *d.shortName)
            out += (out.empty() ? "" : ", ") + std::string(d.shortName);
    return out;
}

const DriverInfo* findDriver(const std::string& name) {
    std::string n = lower(name);
    for (const auto& d : driverTable())
        if (n == lower(d.shortName) || n == lower(d.shownName) || n == lower(d.className))
            return &d;
    return nullptr;
}

// Construction moves the options into the new driver, and init() runs only after construction has
// succeeded. A position not in the switch returns nullptr before init is reached.
std::unique_ptr<TClock> createDriver(const DriverInfo& info, IChronHost& host, TVelComPort& port,
                                     TimingPrompter& prompter, TimingOptions options) {
    std::unique_ptr<TClock> c;
    switch (info.position) {
    case 0: c = std::make_unique<TClockAres21>(host, port, prompter, std::move(options)); break;
    case 1: c = std::make_unique<TClockOsm6>(host, port, prompter, std::move(options)); break;
    case 2: c = std::make_unique<TClockOsm6NM>(host, port, prompter, std::move(options)); break;
    case 3: c = std::make_unique<TClockOsm5>(host, port, prompter, std::move(options)); break;
    case 4: c = std::make_unique<TClockTL6000>(host, port, prompter, std::move(options)); break;
    case 5: c = std::make_unique<TClockAlgeS4>(host, port, prompter, std::move(options)); break;
    case 6: c = std::make_unique<TClockAlgeSwim2000>(host, port, prompter, std::move(options)); break;
    case 7: c = std::make_unique<TClockPowerTime>(host, port, prompter, std::move(options)); break;
    case 8: c = std::make_unique<TClockColoradoS5>(host, port, prompter, std::move(options)); break;
    case 9: c = std::make_unique<TClockColoradoSCB>(host, port, prompter, std::move(options)); break;
    case 10: c = std::make_unique<TClockDaktronics1000>(host, port, prompter, std::move(options)); break;
    case 11: c = std::make_unique<TClockTesten>(host, port, prompter, std::move(options)); break;
    case kPositionColoradoCts: c = std::make_unique<ColoradoCtsClock>(host, port, prompter, std::move(options)); break;
    case kPositionDolphin: c = std::make_unique<DolphinClock>(host, port, prompter, std::move(options)); break;
    default: return nullptr;
    }
    c->init();
    return c;
}

Outcome<DecodedCapture> decodeCapture(const std::string& system, std::string_view bytes, const LineOptions& options) {
    const DriverInfo* info = findDriver(system);
    // The test system and unavailable systems have no decoder; an unknown name reaches the same
    // error.
    if (!info || !info->available || info->position == kPositionTest)
        return makeError("no line decoder for timing system '" + system + "'");
    DecodedCapture out;
    // Dolphin input is a whole file that DolphinRace parses at once, so no driver or port is
    // involved.
    if (info->position == kPositionDolphin) {
        auto race = DolphinRace::parse(bytes);
        if (!race)
            return race.error();
        out.records = race->records();
        out.warnings = race->warnings;
        out.warningCount = static_cast<int>(race->warnings.size());
        return out;
    }
    // A throwaway host, prompter and port let the real driver run unchanged against the capture.
    IChronHost host;
    RecordingPrompter prompter;
    TVelComPort port;
    auto driver = createDriver(*info, host, port, prompter);
    if (auto* scb = dynamic_cast<TClockColoradoSCB*>(driver.get()))
        scb->setLaneFirst(options.laneFirst);
    port.setDevice(std::make_unique<MemoryDevice>(std::string(bytes)));
    if (Status s = port.Open(); !s)
        return s.error();
    for (;;) {
        int before = port.InputCount();
        // Decoding stops when no input is left, unless the driver still holds buffered records
        // that further ReadRecord calls can return.
        if (before == 0 && !driver->holdsRecords())
            break;
        auto r = driver->ReadRecord();
        if (r)
            out.records.push_back(std::move(*r));
        else if (port.InputCount() >= before && !driver->holdsRecords())
            break;
    }
    out.warnings = driver->warnings();
    out.warningCount = driver->warningCount();
    return out;
}

Outcome<std::vector<TLineRec>> decodeBytes(const std::string& system, std::string_view bytes) {
    // Uses the default line options, so the Colorado scoreboard is read lane-first.
    auto d = decodeCapture(system, bytes);
    if (!d)
        return d.error();
    return std::move(d->records);
}

Outcome<std::string> encodeRecords(const std::string& system, const std::vector<TLineRec>& records,
                                   const LineOptions& options) {
    const DriverInfo* info = findDriver(system);
    if (!info || !info->available || info->position == kPositionTest)
        return makeError("no line encoder for timing system '" + system + "'");
    // These systems encode the whole record list at once; the remaining positions fall through to
    // the per-record loop.
    switch (info->position) {
    case 4: return encodeTl6000(records);
    case 5: return encodeAlgeS4(records);
    case 6: return encodeSwim2000(records);
    case 8: return encodeColoradoS5(records);
    case 9: return encodeColoradoScb(records, options.laneFirst);
    case 10: return encodeDaktronics(records);
    case kPositionColoradoCts: return encodeColoradoCts(records);
    case kPositionDolphin: return encodeDolphin(records);
    default: break;
    }
    std::string out;
    for (const auto& r : records) {
        switch (info->position) {
        case 0:
        // ARES 21 shares the OSM 6 encoder.
        case 1: out += encodeOsm6(r); break;
        case 2:
        // OSM 5 shares the OSM 6 NM encoder.
        case 3: out += encodeOsm6NM(r); break;
        case 7: out += encodePowerTime(r); break;
        default: break;
        }
    }
    return out;
}

} // namespace wavelo::chron
