#pragma once
// The relay line-ups per club: each club's relay teams of the selected events with the swimmers
// entered for their legs (number, name, year of birth) on one page per club, for the team leaders
// to check before the relays are swum. Legs not yet entered show an empty line.

#include "reports/lists/RelayForms.h"

namespace wavelo::reports {

class RelayLineups : public RelayForms {
public:
    RelayLineups(store::MeetStore& store, RelayFormOptions options);
    void setup(TVelReport& report, const std::string& selection);

private:
    void printTeam(TVelReport& r, const RelayForm& f);
    std::vector<RelayForm> m_teams;
    RelayFormOptions m_lineupOptions;
};

} // namespace wavelo::reports
