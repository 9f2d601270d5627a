#pragma once
// Tab-separated text files for mail merges and spreadsheets: results, participants (certificates),
// club addresses and the accreditation list. One header line of column names, then one line per
// item; fields separated by a tab, lines ended by CR LF, UTF-8.
//
// Texts are written unquoted, so a field must not carry a tab or a line break (each becomes a
// blank), and a text that begins with "=", "+", "-" or "@" gets an apostrophe in front: a
// spreadsheet opening the file would otherwise run it as a formula. Numbers never depend on the
// locale ("28.61", never "28,61").

#include "core/Outcome.h"

#include <functional>
#include <string>
#include <vector>

namespace wavelo::core {
class Prompter;
}
namespace wavelo::store {
class MeetStore;
}

namespace wavelo::exchange {

// A stored text as a field of these files.
std::string tabField(const std::string& text);
// Hundredths as seconds with two decimals: 6234 gives "62.34".
std::string secondsText(int hundredths);
// The file of one accreditation type: list.txt becomes list_ATH.txt.
std::string fileForType(const std::string& path, const std::string& type);

enum class TextExportKind { Results, Participants, Addresses, Accreditation };

struct TextExportOptions {
    TextExportKind kind = TextExportKind::Results;
    std::string events;     // results: selection text of the events; empty: every event
    std::string clubMask;   // participants: mask over "club,region,nation"
    std::string regionMask; // addresses: mask over "region,nation"
    bool onlyMeetClubs = false;
    std::string homeNation;      // addresses: a club of another nation gets the nation's name as last line
    std::string types;           // accreditation: person types separated by ",", ";" or blanks; empty: all
    bool filePerType = false;    // accreditation: list_ATH.txt, list_OFF.txt, ...
    bool withMeetAddress = true; // addresses: the meet contact columns while a meet is open
    // Called every 10 items with the count so far; false cancels (nothing is written).
    std::function<bool(int)> progress;
};

struct TextExportReport {
    std::vector<std::string> files; // written
    std::vector<std::string> skipped;
    int items = 0; // lines below the headers
    bool cancelled = false;
};

// The header line of a kind (without line end). `zones` are the accreditation zone ids;
// `meetOpen` adds the meet contact columns of the address file.
std::string textExportHeader(TextExportKind kind, const std::vector<std::string>& zones = {}, bool meetOpen = true);

// Writes the file(s) of the kind. An existing file is replaced only when G10 is answered yes (the
// accreditation list asks per file: yes replaces, no skips it, cancel stops); a file that cannot
// be written is refused with G78 before anything is computed. Each file is written whole or not at
// all. The addresses kind works with or without an open meet; the others need one.
Outcome<TextExportReport> exportText(store::MeetStore& store, const TextExportOptions& options, const std::string& path,
                                     core::Prompter& ask);

} // namespace wavelo::exchange
