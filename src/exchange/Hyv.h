#pragma once
// Hy-Tek invitation files (.hyv): one header line and one line per event, fields separated by ";".
// The meet's invitation is written as one; one from another program gives a meet its events.

#include "core/Outcome.h"
#include "core/values/Money.h"
#include "core/values/SwimTime.h"

#include <QDate>

#include <optional>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::exchange {

struct HyvExportOptions {
    bool allowConverted = false; // ChkAllowConvertedTMEntries
};

struct HyvExportReport {
    std::string file;
    int events = 0;
};

// `path` with the extension ".hyv".
std::string hyvFileName(const std::string& path);
// The file's text: CR LF lines in Windows-1252, numbers and dates without regard to the locale.
Outcome<std::string> buildHyv(store::MeetStore& store, const HyvExportOptions& options, HyvExportReport& report);
Outcome<HyvExportReport> exportHyv(store::MeetStore& store, const HyvExportOptions& options, const std::string& path);

struct HyvEvent {
    int line = 0;
    std::string number; // as written: "12", "1A"
    bool finals = false;
    int gender = 0; // 0 men, 1 women, 2 mixed
    bool relay = false;
    int minAge = 0, maxAge = 99;
    int distance = 0; // the whole distance (a relay's all legs)
    int stroke = 0;   // the meet's stroke code
    core::SwimTime qualifying = 0;
    core::Money fee;
};

struct HyvFile {
    std::string fileName;
    std::string name, place;
    QDate first, last, ageDate;
    char course = 0;
    std::vector<HyvEvent> events;
    std::vector<std::string> warnings; // lines that did not read, with file and line
};

// A file that holds no event that reads is refused.
Outcome<HyvFile> parseHyv(const std::string& bytes, const std::string& fileName);
Outcome<HyvFile> readHyvFile(const std::string& path);

struct HyvImportReport {
    int eventsCreated = 0, ageGroups = 0, eventsSkipped = 0;
    std::vector<std::string> warnings;
};

// The file's events into the open meet, in one transaction. Lines of one number whose letters tell
// age groups apart ("1A", "1B") become one event with those age groups; a number the meet already
// has is skipped (named), a number the file gives two disciplines moves the second past the highest.
Outcome<HyvImportReport> importHyv(store::MeetStore& store, const HyvFile& file);

} // namespace wavelo::exchange
