#pragma once
// Start cards: one card per swimmer and event (the heats round), eight to an A4 sheet in two
// columns of four, with cut marks at the card corners. A card names the event, heat and lane, the
// swimmer, club and entry time and has fields for the time and the timekeeper's signature.

#include "reports/lists/ListFrame.h"

#include <string>
#include <vector>

namespace wavelo::reports {

struct StartCard {
    int event = 0;
    std::string eventText;  // "Event 3   100m Freestyle  Men  open"
    int heat = 0, lane = 0; // 0 while not seeded
    std::string name, year, club, entryTime;
};

struct StartCardOptions {
    std::string clubs;   // a club mask (TVelMask); empty: every club
    bool byClub = false; // cards sorted by club and name instead of event, heat and lane
    int perRow = 2;      // cards across a sheet
    int perColumn = 4;   // cards down a sheet
};

class StartCards : public EventListFrame {
public:
    StartCards(store::MeetStore& store, StartCardOptions options);
    // The cards of the selected events: every heat-round entry that is not withdrawn.
    Outcome<std::vector<StartCard>> read(const std::string& selection);
    void setup(TVelReport& report, const std::string& selection);

protected:
    void printEvent(TVelReport&, const EventInfo&) override {}

private:
    void printCard(TVelReport& r, const StartCard& c, int x, int y, int w, int h);
    StartCardOptions m_cardOptions;
    std::vector<StartCard> m_cards;
};

} // namespace wavelo::reports
