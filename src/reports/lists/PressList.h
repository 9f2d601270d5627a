#pragma once
// The press ranking list: only the places the organiser chooses (the medallists, the home clubs'
// swimmers further down), as running text in the style of a news agency wire or as a two-column
// table; printed, or written as a plain text file that a word processor or a newsroom system takes.

#include "core/Outcome.h"
#include "reports/TVelReport.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace wavelo::core {
class Prompter;
}
namespace wavelo::store {
class MeetStore;
}

namespace wavelo::reports {

// One rank range with its club mask (club code, region and nation are matched; empty: all).
struct PressRange {
    int from = 0, to = 0; // edtVon<i>, edtBis<i>; 0 to 0 is unused
    std::string mask;     // edtKlub<i>
};

struct PressListOptions {
    std::string events; // selection text; empty: every event
    std::array<PressRange, 4> ranges{PressRange{1, 3, {}}, PressRange{}, PressRange{}, PressRange{}};
    bool relaySwimmers = false; // ChkStafNamen
    bool earlierRounds = false; // ChkDoVorlauf: finalists also with their earlier rounds (wire format)
    int clubKind = 0;           // rgrAbkType: 0 club code, 1 long code, 2 region, 3 nation
    int listType = 0;           // CBListType: 0 wire format, 1 table
    bool splitSex = false;      // ChkSplitSex: men first, then women; mixed events left out
    bool publishOrder = false;  // ChkDoPublishOrder: by gender and discipline
    bool rankFirst = true;      // run the heats ranking over the selection before reading
    core::Prompter* ask = nullptr;
};

struct PressRow {
    int round = 0;
    std::string rank;  // "2." (also for the second of a tie)
    bool tied = false; // same rank as the line before
    std::string name;
    int birthYear = 0;
    std::string club; // the designation of the chosen kind
    std::string time;
    std::string remark;
    std::vector<std::string> relaySwimmers;
};

struct PressBlock {
    int event = 0, katCode = 0;
    int pass = 0; // with men and women apart: 0 men, 1 women
    bool relay = false;
    std::string discipline, ageText, genderText; // ageText empty for an open age group
    std::vector<PressRow> rows;
};

struct PressListData {
    std::string title1, title2; // the two heading lines
    std::vector<PressBlock> blocks;
};

// The stage heading of the wire format ("Heats", "Final", "B-Final", ...).
std::string pressStageHeading(int round);

// Reads the listed rows (ranks first unless switched off). An empty result is no error.
Outcome<PressListData> readPressList(store::MeetStore& store, const PressListOptions& options);

// The text file: heading lines, then the wire text or each block's lines of TAB-separated fields.
std::string pressListText(const PressListData& data, const PressListOptions& options);
// Reads and writes the text file whole through a temporary file.
Status writePressListFile(store::MeetStore& store, const PressListOptions& options, const std::string& path);

// The printed list: reads when the report initialises, then prints the blocks.
class PressList {
public:
    PressList(store::MeetStore& store, PressListOptions options);
    void setup(TVelReport& report);
    const PressListData& data() const { return m_data; }

private:
    void printWire(TVelReport& r);
    void printTable(TVelReport& r);
    store::MeetStore& m_store;
    PressListOptions m_options;
    PressListData m_data;
};

} // namespace wavelo::reports
