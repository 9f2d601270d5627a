#pragma once
// The club-team ranking list per gender: rank, team, club, average and total points, and the
// members' names when asked.

#include "meet/TeamScores.h"
#include "reports/TVelReport.h"

#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::reports {

struct TeamListOptions {
    meet::TeamScoreOptions scores;
    bool men = true, women = true; // chkDoHerren, chkDoDamen
    bool names = false;            // chkDoNamen
    int firstPage = 1;
};

class TeamScoreList {
public:
    TeamScoreList(store::MeetStore& store, TeamListOptions options);
    void setup(TVelReport& report);
    const std::vector<meet::TeamScore>& teams() const { return m_teams; }

private:
    store::MeetStore& m_store;
    TeamListOptions m_options;
    std::vector<meet::TeamScore> m_teams;
};

} // namespace wavelo::reports
