#pragma once
// The entry file of a Swiss Timing system: one swimmer per line, fields separated by the broken
// bar "¦" (0xA6 in Windows-1252, C2 A6 in UTF-8): id, "surname, first name", club, two-digit year
// of birth, gender, and the entry times of 18 standard disciplines. The import replaces every
// swimmer and entry of the meet with the file's; the whole file is read and checked first, and the
// replacement runs in one transaction, so a file that stops on an error leaves the meet as it was.

#include "core/Outcome.h"
#include "core/values/SwimTime.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
} // namespace wavelo::store

namespace wavelo::exchange {

inline constexpr int kSwissTimingTimes = 18;

struct SwissTimingSwimmer {
    int line = 0;
    std::int64_t id = 0;
    std::string surname, firstName, club;
    int birthYear = 0;
    int gender = 0; // 0 men, 1 women
    std::array<core::SwimTime, kSwissTimingTimes> times{};
};

struct SwissTimingFile {
    std::vector<SwissTimingSwimmer> swimmers;
    int skippedLines = 0;                // header and comment lines
    std::vector<int> skippedLineNumbers; // the first of them
};

// The SSCHV code of time field 6 + i for a swimmer of `gender`.
int swissTimingSschvCode(int field, int gender);
// Two-digit years: below 21 are 2000 and above, 21 to 99 1900 and above; a larger number stays;
// not a number gives `noYear`.
int swissTimingYear(const std::string& field, int noYear);

// Splits lines and fields and reads every line, each line as UTF-8 when it is, else field by field
// as UTF-8 or Windows-1252; the first line that does not read is an error naming it, and so is a
// file without a single swimmer line (M423). `ageYear` is the year of the meet's age date (a year
// of birth that is no number means age 99).
Outcome<SwissTimingFile> parseSwissTiming(const std::string& bytes, const std::string& fileName, int ageYear);
Outcome<SwissTimingFile> readSwissTimingFile(store::MeetStore& store, const std::string& path);

// What an import would replace: the meet's swimmers (relay teams included), entries and result
// details.
struct SwissTimingReplaced {
    int swimmers = 0, entries = 0, resultDetails = 0;
    bool any() const { return swimmers > 0 || entries > 0 || resultDetails > 0; }
};
SwissTimingReplaced swissTimingReplaced(store::MeetStore& store);
// The question before they are replaced (M422, naming the counts).
std::string swissTimingQuestion(const SwissTimingReplaced& replaced);

struct SwissTimingReport {
    int swimmers = 0, entries = 0; // of the meet afterwards
    int dropped = 0;               // times no meet event took
};

// Replaces the meet's swimmers, entries and result details with the file's (one transaction).
Outcome<SwissTimingReport> importSwissTiming(store::MeetStore& store, const SwissTimingFile& file);
// Reads the file and imports it; the caller has asked before (see swissTimingReplaced).
Outcome<SwissTimingReport> importSwissTimingFile(store::MeetStore& store, const std::string& path);
// "%d swimers, %d entries".
std::string swissTimingSummary(const SwissTimingReport& report);

} // namespace wavelo::exchange
