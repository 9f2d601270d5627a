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
// By short name, shown name or class name (case-insensitive); nullptr when unknown.
const DriverInfo* findDriver(const std::string& name);

// A driver for `info`, its defaults applied; nullptr for systems not built here.
std::unique_ptr<TClock> createDriver(const DriverInfo& info, IChronHost& host, TVelComPort& port,
                                     TimingPrompter& prompter, TimingOptions options = {});

// Every record the system's decoder finds in a capture, unfiltered, in order.
Outcome<std::vector<TLineRec>> decodeBytes(const std::string& system, std::string_view bytes);

// The bytes the system would send for these records. Kinds the protocol cannot express are left
// out (OSM 6 without module knows only new heats and arrivals, PowerTime only starts and finishes).
Outcome<std::string> encodeRecords(const std::string& system, const std::vector<TLineRec>& records);

} // namespace wavelo::chron
