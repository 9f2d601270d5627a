#pragma once
// The relay sheets: per club, each relay team entered in a selected relay event (heats round) with
// the code the sheet capture reads back ("e.t": event number and the team's meet number), the
// event, heat and lane, and one line per leg: the swimmer entered for it (number, name, year of
// birth) or an empty line to be filled in by hand.

#include "reports/lists/ListFrame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wavelo::reports {

struct RelayFormOptions {
    bool blank = false;      // empty leg lines even where swimmers are entered
    std::string clubs;       // a club mask (TVelMask); empty: every club
    bool clubNewPage = true; // each club on a page of its own
};

// One relay sheet as printed.
struct RelayForm {
    std::string club, clubName;
    int event = 0;
    std::int64_t team = 0; // SW-ID of the relay team
    std::string code;      // "e.t"
    std::string eventText, relayName, entryTime;
    int heat = -1, lane = 0;
    struct Leg {
        std::int64_t swimmer = 0;
        std::string name;
        int year = 0;
    };
    std::vector<Leg> legs; // one per leg of the event
};

class RelayForms : public EventListFrame {
public:
    RelayForms(store::MeetStore& store, RelayFormOptions options);
    // The sheets of the selected events (empty: every event), club by club.
    Outcome<std::vector<RelayForm>> read(const std::string& selection);
    void setup(TVelReport& report, const std::string& selection);

protected:
    void printEvent(TVelReport&, const EventInfo&) override {}

private:
    void printForm(TVelReport& r, const RelayForm& f);
    RelayFormOptions m_formOptions;
    std::vector<RelayForm> m_forms;
};

} // namespace wavelo::reports
