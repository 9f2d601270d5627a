#pragma once
// The club-team ranking list per gender: rank, team, club, average and total points, and the
// members' names when asked. Each gender's ranking follows the result lists of its individual
// events that were ranked first, so the printout carries the swims behind the scores.

#include "meet/TeamScores.h"
#include "reports/TVelReport.h"

#include <memory>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::reports {

struct TeamListOptions {
    meet::TeamScoreOptions scores;
    bool men = true, women = true; // chkDoHerren, chkDoDamen
    bool names = false;            // chkDoNamen
    bool heatLists = true;         // the result lists of the events of scores.rankSlots first
    int firstPage = 1;
};

class TeamHeatLists;

class TeamScoreList {
public:
    TeamScoreList(store::MeetStore& store, TeamListOptions options);
    ~TeamScoreList();
    void setup(TVelReport& report);
    const std::vector<meet::TeamScore>& teams() const { return m_teams; }

private:
    store::MeetStore& m_store;
    TeamListOptions m_options;
    std::vector<meet::TeamScore> m_teams;
    std::unique_ptr<TeamHeatLists> m_heatLists;
};

} // namespace wavelo::reports
