#pragma once
// The start list per lane: for each lane of the pool the swimmers of every selected event's heats
// who start in it, event by event and heat by heat, with an empty field for the lane timekeeper's
// time. Each lane begins a page of its own, so the sheets can be handed out lane by lane.

#include "reports/lists/ListFrame.h"

#include <map>
#include <string>
#include <vector>

namespace wavelo::reports {

struct LaneStartRow {
    int event = 0; // event number as stored
    int heat = 0;
    std::string name, year, club, entryTime, status;
};

class LaneStartList : public EventListFrame {
public:
    LaneStartList(store::MeetStore& store, EventListOptions options);
    // The rows of each lane of the meet (first to last lane) for the selected events; lanes without
    // a swimmer are kept (an empty sheet says the lane is free).
    Outcome<std::map<int, std::vector<LaneStartRow>>> read(const std::string& selection);
    void setup(TVelReport& report, const std::string& selection);

protected:
    void printEvent(TVelReport&, const EventInfo&) override {}

private:
    void printLane(TVelReport& r, int lane, const std::vector<LaneStartRow>& rows);
    std::map<int, std::vector<LaneStartRow>> m_lanes;
};

} // namespace wavelo::reports
