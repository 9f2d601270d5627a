#pragma once
// The timing systems the setup window offers, in their stored order, and the entry points that
// need no window: decode a capture, encode records as a system would send them.

#include "chron/Clock.h"

#include <memory>
#include <string>
#include <vector>

namespace wavelo::chron {

struct DriverInfo {
    int position;
    const char* shownName; // "Omega OSM 6"
    const char* className; // "TClockOsm6"
    const char* shortName; // "osm6", for the command line
    bool available;        // built in this module
};

const std::vector<DriverInfo>& driverTable();
// The short names of the systems that can be chosen, for a command's help ("ares21, osm6, ...").
std::string driverNames();
// By short name, shown name or class name (case-insensitive); nullptr when unknown.
const DriverInfo* findDriver(const std::string& name);

// A driver for `info`, its defaults applied; nullptr for systems not built here.
std::unique_ptr<TClock> createDriver(const DriverInfo& info, IChronHost& host, TVelComPort& port,
                                     TimingPrompter& prompter, TimingOptions options = {});

// Choices of a line that the setup window makes for a driver.
struct LineOptions {
    bool laneFirst = true; // Colorado scoreboard line: "Lane/Place" (else "Place/Lane")
};

struct DecodedCapture {
    std::vector<TLineRec> records;
    std::vector<std::string> warnings; // the first ones, each naming where
    int warningCount = 0;
};

// Every record the system's decoder finds in a capture, unfiltered, in order, with the warnings
// about input it dropped. For a system that takes files (Dolphin) the capture is one file.
Outcome<DecodedCapture> decodeCapture(const std::string& system, std::string_view bytes,
                                      const LineOptions& options = {});
// The records only.
Outcome<std::vector<TLineRec>> decodeBytes(const std::string& system, std::string_view bytes);

// The bytes the system would send for these records. Kinds the protocol cannot express are left
// out (OSM 6 without module knows only new heats and arrivals, PowerTime only starts and finishes).
Outcome<std::string> encodeRecords(const std::string& system, const std::vector<TLineRec>& records,
                                   const LineOptions& options = {});

// Positions of the systems this program adds after the setup window's own list.
constexpr int kPositionTest = 11;
constexpr int kPositionColoradoCts = 12;
constexpr int kPositionDolphin = 13;

} // namespace wavelo::chron
