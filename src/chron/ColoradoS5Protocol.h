#pragma once
// The command protocol of Colorado System 5 / 4000a, without the link: request frames, answer
// checks, the race header and results, and the records of the event and name upload.
//
// Request:  L (16-bit little-endian, command length + 4), the command bytes, checksum (16-bit
//           little-endian) = 0xFFFF - (L low + L high + sum of command bytes), modulo 65536.
//           "W" is 05 00 57 A3 FF.
// Answer:   R (16-bit little-endian, counting itself and the checksum), R - 4 payload bytes, the
//           checksum; valid when checksum + payload bytes + R low + R high = 0xFFFF (mod 65536).
//           R below 7: the payload is a status word (little-endian, missing bytes 0) and no data.
//           R below 4 cannot hold its own length and checksum and is refused.
// Race results (answer to "SSR" / "SSE"): a 47-byte header, then one block per lane of
//           (payload length - 47) / lanes bytes: a status byte (255 disqualified) and per split a
//           32-bit little-endian time in thousandths of a second.
//   header bytes (from 0): 6 seconds, 7 minutes, 8 hours, 10 month, 11 day, 14 lanes,
//           15 splits per lane, 38..39 year (little-endian).

#include "core/Outcome.h"
#include "core/values/SwimTime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::chron::colorado {

constexpr int kHeaderLength = 47;
constexpr std::uint16_t kStatusHeatNotFound = 50;
constexpr int kSequences = 8;
constexpr int kNameLength = 15;

std::string requestFrame(std::string_view command);

struct Answer {
    std::string payload; // empty when the answer was a status word
    std::uint16_t status = 0;
};
// `frame` is one whole answer, length and checksum included.
Outcome<Answer> parseAnswer(std::string_view frame);
// The answer frame a system would send for `payload` (the simulator and tests).
std::string answerFrame(std::string_view payload);
std::string statusFrame(std::uint16_t status);

struct RaceHeader {
    int seconds = 0, minutes = 0, hours = 0, day = 0, month = 0, year = 0;
    int lanes = 0;
    int splits = 0;
    // The date in the short date format, ",  " and the time as "h:nn.ss".
    std::string text() const;
};
Outcome<RaceHeader> parseHeader(std::string_view payload);

struct LaneResult {
    int lane = 0;
    bool disqualified = false;
    std::vector<core::SwimTime> splits; // hundredths as time values, 0 where none
};
struct RaceResults {
    RaceHeader header;
    std::vector<LaneResult> lanes;
};
// Refuses a payload shorter than its header, lanes = 0, and lane blocks too small for their
// splits, so nothing is ever read past the payload.
Outcome<RaceResults> parseRace(std::string_view payload);
// The payload of race results (the simulator and tests). `lanes[i]` is lane i + 1.
std::string racePayload(const RaceHeader& header, const std::vector<LaneResult>& lanes);

// Commands.
std::string cmdVersion();                                               // "W"
std::string cmdMeet();                                                  // "T"
std::string cmdStepMeet(bool next);                                     // "M+", "M-"
std::string cmdReadSequence(int n);                                     // "Rs" n 0
std::string cmdSetSequence(int n, std::string_view name);               // "Is" n name, zeros to 22 bytes
std::string cmdReadSequenceBack(int n);                                 // "Rs" n and 21 zero bytes
std::string cmdUploadEvent(std::string_view record11);                  // "Iu" + 11 bytes
std::string cmdEndUpload(int n);                                        // "Ir" n 0
std::string cmdBeginSettings();                                         // "Rg"
std::string cmdSettingsGroup();                                         // "Ig" 1 1
std::string cmdReadSettings();                                          // "Ri"
std::string cmdWriteSettings(std::string_view block5);                  // "Ii" + 5 bytes
std::string cmdUploadName(int group, int index, std::string_view name); // "It" + 18 bytes
std::string cmdReadRace(int raceNo);                                    // "SSR" race (16-bit)
std::string cmdReadHeat(int heat, int eventNo);                         // "SSE" heat 0 event (16-bit)

// One event of the upload.
struct EventDef {
    int number = 0;
    int distance = 0; // total metres
    int gender = 0;   // 0 men, 1 women, 2 mixed
    int stroke = 0;   // 0 to 6
    bool relay = false;
    int agePosition = 0; // position of its age-group text in the upload's list; 0: none
};
std::string eventRecord(int sequence, const EventDef& event);

// The pool settings block as read with "Ri", changed for the meet.
struct PoolSettings {
    int lanes = 8;
    bool fiftyMetrePool = false;
    bool metricPool = true;       // 25 m or 50 m (not yards)
    bool splitsPerLength = false; // split length equals the pool length
};
std::string adjustSettings(std::string block5, const PoolSettings& pool);

// The name records of the upload in their order (group, index, name).
struct NameRecord {
    int group = 0;
    int index = 0;
    std::string name;
};
// genders: men, women, mixed; ageTitle: the heading of the age groups (index 0); ageTexts: the
// age-group texts of the meet, the all-ages text first (indexes 1 to 19);
// strokes: the stroke names 0 to 9.
std::vector<NameRecord> nameRecords(const std::vector<std::string>& genders, const std::string& ageTitle,
                                    const std::vector<std::string>& ageTexts, const std::vector<std::string>& strokes);

} // namespace wavelo::chron::colorado
