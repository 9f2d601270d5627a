#pragma once
// The British federation's neutral results files: a results file ".mrf" with one line per swim of
// an individual event and a header file ".hdr" (same name) with one line about the meet. Lines end
// in CR LF; texts are written in ISO-8859-1 where they fit (UTF-8 otherwise).

#include "core/Outcome.h"
#include "core/values/SwimTime.h"

#include <QDate>

#include <functional>
#include <optional>
#include <string>

namespace wavelo::core {
class Prompter;
}
namespace wavelo::store {
class MeetStore;
}

namespace wavelo::exchange {

// The federation's event code of a discipline (stroke code, distance index); nothing for a
// discipline it has no code for.
std::optional<int> asaEventCode(int stroke, int distanceIndex);

// One results line (without its line end): gender "F"/"M", names with commas turned into blanks,
// club, birth date "ddmmyy", time "mmsshh", event code, "H" for heats (stage 99) else "F".
struct AsaSwim {
    bool female = false;
    std::string familyName, firstName, club;
    QDate birth;
    core::SwimTime time = 0;
    int eventCode = 0;
    int stage = 99;
};
std::string asaResultLine(const AsaSwim& swim);

// The header line: meet name (48 characters at most), place (20), date "ddmmyy", course "11" for a
// 50 m pool, else "31".
std::string asaHeaderLine(const std::string& meetName, const std::string& place, const QDate& date, bool longCourse);

struct AsaExportOptions {
    // Session numbers separated by ",", ";" or blanks; empty: every session.
    std::string sessions;
};

struct AsaExportReport {
    std::string resultsFile, headerFile;
    int events = 0; // individual events walked
    int lines = 0;  // results lines written
};

// Writes `<path>.mrf` (extension forced) and its ".hdr". An existing results file is replaced only
// after G10 is answered yes. Rows with status 0 or 1 and a time are written; rows not swum yet
// have no time to report and are left out. Both files are written whole or not at all.
Outcome<AsaExportReport> exportAsa(store::MeetStore& store, const AsaExportOptions& options, const std::string& path,
                                   core::Prompter& ask);

// `path` with its extension replaced by `ext` (".mrf"), or added when it has none.
std::string withExtension(const std::string& path, const std::string& ext);

} // namespace wavelo::exchange
