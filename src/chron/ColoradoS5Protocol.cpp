/*
 * Builds and checks the byte frames of the Colorado System 5 command protocol, and converts race
 * results, event definitions, pool settings and name lists to and from their byte layouts.
 * requestFrame and answerFrame wrap bytes in a little-endian length and a complementary checksum,
 * and parseAnswer undoes that. parseHeader and parseRace read a race payload, and racePayload
 * writes one. The local byte readers return 0 past the end of their input, so the length checks
 * come before any field is read.
 */
#include "chron/ColoradoS5Protocol.h"

#include "core/values/Dates.h"

#include <QDate>

#include <algorithm>
#include <cstdio>

namespace wavelo::chron::colorado {

namespace {
// Bytes beyond the end read as 0, which gives a one-byte status payload a zero high byte.
unsigned byteAt(std::string_view s, std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; }
unsigned le16(std::string_view s, std::size_t i) { return byteAt(s, i) | (byteAt(s, i + 1) << 8); }
std::uint32_t le32(std::string_view s, std::size_t i) {
    return byteAt(s, i) | (byteAt(s, i + 1) << 8) | (byteAt(s, i + 2) << 16) |
           (static_cast<std::uint32_t>(byteAt(s, i + 3)) << 24);
}
void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// Plain byte sum; callers reduce it modulo 65536.
unsigned sum(std::string_view s) {
    unsigned t = 0;
    for (char c : s)
        t += static_cast<unsigned char>(c);
    return t;
}
// Cuts or zero-pads text to exactly `width` bytes: "ab" at width 4 becomes "ab" and two zero
// bytes.
std::string fixed(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, width));
    s.resize(width, '\0');
    return s;
}
} // namespace

std::string requestFrame(std::string_view command) {
    unsigned length = static_cast<unsigned>(command.size() + 4) & 0xFFFF;
    std::string out;
    put16(out, length);
    out.append(command);
    // The checksum makes the length bytes, command bytes and checksum add up to 0xFFFF: "T" (0x54)
    // has length 5 and check 0xFFFF - 89 = 0xFFA6, sent as 05 00 54 A6 FF.
    unsigned check = (0xFFFFu - ((length & 0xFF) + (length >> 8) + sum(command))) & 0xFFFF;
    put16(out, check);
    return out;
}

Outcome<Answer> parseAnswer(std::string_view frame) {
    if (frame.size() < 2)
        return makeError("answer without its length");
    unsigned length = le16(frame, 0);
    if (length < 4)
        return makeError("answer length " + std::to_string(length) + " below 4");
    // Bytes after the announced length are ignored, so a frame may be passed with trailing input.
    if (frame.size() < length)
        return makeError("answer of " + std::to_string(frame.size()) + " bytes, " + std::to_string(length) +
                         " announced");
    // The payload lies between the two length bytes and the two checksum bytes.
    std::string_view payload = frame.substr(2, length - 4);
    unsigned check = le16(frame, length - 2);
    if (((check + sum(payload) + (length & 0xFF) + (length >> 8)) & 0xFFFF) != 0xFFFF)
        return makeError("answer checksum does not add up");
    Answer a;
    // Lengths 4 to 6 carry 0 to 2 status bytes, and the payload stays empty: length 5 with the
    // byte 0x32 gives status 50, and length 4 gives status 0.
    if (length < 7)
        a.status = static_cast<std::uint16_t>(le16(payload, 0));
    else
        a.payload = std::string(payload);
    return a;
}

std::string answerFrame(std::string_view payload) {
    unsigned length = static_cast<unsigned>(payload.size() + 4) & 0xFFFF;
    std::string out;
    put16(out, length);
    out.append(payload);
    put16(out, (0xFFFFu - ((length & 0xFF) + (length >> 8) + sum(payload))) & 0xFFFF);
    return out;
}

// A two-byte payload gives length 6, so parseAnswer reads it back as a status.
std::string statusFrame(std::uint16_t status) {
    std::string p;
    put16(p, status);
    return answerFrame(p);
}

std::string RaceHeader::text() const {
    // An impossible date, such as month 0, prints "?"; 1 h 5 min 3 s prints as "1:05.03".
    QDate date(year, month, day);
    QString d = date.isValid() ? QString::fromStdString(core::shortDate(date)) : QString("?");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d.%02d", hours, minutes, seconds);
    return d.toStdString() + ",  " + buf;
}

Outcome<RaceHeader> parseHeader(std::string_view payload) {
    // Only these header offsets are read; the other header bytes are ignored.
    if (payload.size() < kHeaderLength)
        return makeError("race header of " + std::to_string(payload.size()) + " bytes, " +
                         std::to_string(kHeaderLength) + " needed");
    RaceHeader h;
    h.seconds = static_cast<int>(byteAt(payload, 6));
    h.minutes = static_cast<int>(byteAt(payload, 7));
    h.hours = static_cast<int>(byteAt(payload, 8));
    h.month = static_cast<int>(byteAt(payload, 10));
    h.day = static_cast<int>(byteAt(payload, 11));
    h.lanes = static_cast<int>(byteAt(payload, 14));
    h.splits = static_cast<int>(byteAt(payload, 15));
    h.year = static_cast<int>(le16(payload, 38));
    return h;
}

Outcome<RaceResults> parseRace(std::string_view payload) {
    auto header = parseHeader(payload);
    if (!header)
        return header.error();
    RaceResults race;
    race.header = *header;
    const int lanes = header->lanes;
    const int splits = header->splits;
    if (lanes == 0)
        return makeError("race header names 0 lanes");
    // The lanes share the bytes after the header evenly, and any remainder is ignored: 8 lanes
    // with 2 splits in a 119-byte payload give 72 / 8 = 9-byte blocks, exactly the 1 + 4 × 2
    // needed.
    const std::size_t block = (payload.size() - kHeaderLength) / static_cast<std::size_t>(lanes);
    const std::size_t needed = 1 + 4 * static_cast<std::size_t>(splits);
    if (block < needed)
        return makeError("lane blocks of " + std::to_string(block) + " bytes cannot hold " + std::to_string(splits) +
                         " splits (" + std::to_string(needed) + " bytes)");
    for (int i = 0; i < lanes; ++i) {
        std::size_t at = kHeaderLength + static_cast<std::size_t>(i) * block;
        LaneResult lane;
        // Lane numbers come from the order of the blocks, the first block being lane 1.
        lane.lane = i + 1;
        lane.disqualified = byteAt(payload, at) == 255;
        for (int k = 0; k < splits; ++k) {
            std::uint32_t thousandths = le32(payload, at + 1 + 4 * static_cast<std::size_t>(k));
            // Beyond an hour a value is no race time; it is read as none.
            std::uint32_t hundredths = thousandths / 10;
            lane.splits.push_back(hundredths < 360000 ? core::fromHundredths(static_cast<std::int32_t>(hundredths))
                                                      : core::kNoTime);
        }
        race.lanes.push_back(std::move(lane));
    }
    return race;
}

std::string racePayload(const RaceHeader& h, const std::vector<LaneResult>& lanes) {
    // Header bytes the reader ignores stay zero, and the lane count comes from the vector size,
    // not from header.lanes.
    std::string p(kHeaderLength, '\0');
    p[6] = static_cast<char>(h.seconds);
    p[7] = static_cast<char>(h.minutes);
    p[8] = static_cast<char>(h.hours);
    p[10] = static_cast<char>(h.month);
    p[11] = static_cast<char>(h.day);
    p[14] = static_cast<char>(lanes.size());
    p[15] = static_cast<char>(h.splits);
    p[38] = static_cast<char>(h.year & 0xFF);
    p[39] = static_cast<char>((h.year >> 8) & 0xFF);
    for (const auto& lane : lanes) {
        p += static_cast<char>(lane.disqualified ? 255 : 0);
        for (int k = 0; k < h.splits; ++k) {
            // Lanes with fewer splits than header.splits are filled with zero times, so every
            // block has the same size.
            core::SwimTime t = k < static_cast<int>(lane.splits.size()) ? lane.splits[static_cast<std::size_t>(k)] : 0;
            // Hundredths times ten: 6123 is written as 61230 thousandths.
            put32(p, static_cast<std::uint32_t>(core::toHundredths(t)) * 10u);
        }
    }
    return p;
}

std::string cmdVersion() { return "W"; }
std::string cmdMeet() { return "T"; }
std::string cmdStepMeet(bool next) { return next ? "M+" : "M-"; }
// The sequence number is sent as a raw byte, not as a digit.
std::string cmdReadSequence(int n) { return std::string("Rs") + static_cast<char>(n) + '\0'; }
std::string cmdSetSequence(int n, std::string_view name) {
    // The two command letters, the number byte and at most 19 name bytes fill the 22 bytes; a
    // shorter name is zero-padded.
    return fixed(std::string("Is") + static_cast<char>(n) + std::string(name.substr(0, 19)), 22);
}
std::string cmdReadSequenceBack(int n) { return std::string("Rs") + static_cast<char>(n) + std::string(21, '\0'); }
std::string cmdUploadEvent(std::string_view record11) { return "Iu" + fixed(record11, 11); }
std::string cmdEndUpload(int n) { return std::string("Ir") + static_cast<char>(n) + '\0'; }
std::string cmdBeginSettings() { return "Rg"; }
std::string cmdSettingsGroup() { return std::string("Ig\x01\x01", 4); }
std::string cmdReadSettings() { return "Ri"; }
std::string cmdWriteSettings(std::string_view block5) { return "Ii" + fixed(block5, 5); }
std::string cmdUploadName(int group, int index, std::string_view name) {
    std::string r;
    r += static_cast<char>(group);
    r += static_cast<char>(index);
    // The group byte, the index byte and the 15-byte name make 17 bytes, padded with one zero byte
    // to 18.
    r += fixed(name, kNameLength);
    return "It" + fixed(r, 18);
}
std::string cmdReadRace(int raceNo) {
    std::string c = "SSR";
    put16(c, static_cast<unsigned>(raceNo) & 0xFFFF);
    return c;
}
std::string cmdReadHeat(int heat, int eventNo) {
    std::string c = "SSE";
    // The heat is one byte followed by a zero, then the event as 16 bits: heat 3 of event 12 is
    // "SSE" 03 00 0C 00.
    c += static_cast<char>(heat & 0xFF);
    c += '\0';
    put16(c, static_cast<unsigned>(eventNo) & 0xFFFF);
    return c;
}

std::string eventRecord(int sequence, const EventDef& e) {
    // Event number and distance are stored as 16-bit little-endian values, and bytes 9 and 10 stay
    // zero.
    std::string r(11, '\0');
    r[0] = static_cast<char>(sequence);
    r[1] = static_cast<char>(e.number & 0xFF);
    r[2] = static_cast<char>((e.number >> 8) & 0xFF);
    r[3] = static_cast<char>(e.distance & 0xFF);
    r[4] = static_cast<char>((e.distance >> 8) & 0xFF);
    r[5] = static_cast<char>(e.gender + 3);
    r[6] = static_cast<char>(e.stroke + 10);
    // An individual event puts 20 plus its age position in byte 7, or leaves byte 7 at 0 when it
    // has none. A relay puts 20 in byte 7 and the age value in byte 8. Gender 1, stroke 2 and age
    // position 3 give bytes 4, 12 and 23 for an individual event.
    if (!e.relay) {
        if (e.agePosition > 0)
            r[7] = static_cast<char>(20 + e.agePosition);
    } else {
        r[7] = 20;
        if (e.agePosition > 0)
            r[8] = static_cast<char>(20 + e.agePosition);
    }
    return r;
}

std::string adjustSettings(std::string block, const PoolSettings& pool) {
    // A short block is zero-padded to 5 bytes; byte 0 keeps whatever the system sent.
    block.resize(5, '\0');
    // Lanes are rounded up to 6, 8 or 10: 5 gives 6, 7 gives 8, and anything above 8, even 12,
    // gives 10.
    block[1] = static_cast<char>(pool.lanes <= 6 ? 6 : pool.lanes <= 8 ? 8 : 10);
    block[2] = static_cast<char>(pool.splitsPerLength ? 1 : 0);
    block[3] = static_cast<char>(pool.fiftyMetrePool ? 1 : 0);
    block[4] = static_cast<char>(pool.metricPool ? 1 : 0);
    return block;
}

std::vector<NameRecord> nameRecords(const std::vector<std::string>& genders, const std::string& ageTitle,
                                    const std::vector<std::string>& ageTexts, const std::vector<std::string>& strokes) {
    auto at = [](const std::vector<std::string>& v, std::size_t i) { return i < v.size() ? v[i] : std::string(); };
    std::vector<NameRecord> out;
    // Group 0 lists men, women, men, women, then mixed at indexes 0 to 4; indexes 5 to 8 are
    // empty.
    const std::string genderOrder[] = {at(genders, 0), at(genders, 1), at(genders, 0), at(genders, 1), at(genders, 2)};
    for (int i = 0; i <= 8; ++i)
        out.push_back({0, i, i < 5 ? genderOrder[i] : std::string()});
    out.push_back({1, 0, ageTitle});
    for (int i = 1; i <= 19; ++i)
        out.push_back({1, i, at(ageTexts, static_cast<std::size_t>(i - 1))});
    for (int i = 0; i <= 9; ++i)
        out.push_back({2, i, at(strokes, static_cast<std::size_t>(i))});
    // The list holds 49 records in all: 9 gender, 20 age, 10 stroke and 10 empty group-3 entries.
    // Missing input entries become empty names.
    for (int i = 0; i <= 9; ++i)
        out.push_back({3, i, std::string()});
    return out;
}

} // namespace wavelo::chron::colorado
