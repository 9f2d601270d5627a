/*
 * Declares the two printable ranking lists. Each holds a store reference, its options and the
 * lines its report initialisation computes. lines() and blocks() expose the last computed result,
 * which stays empty until a report using the list has run its init callback.
 */
#pragma once
// The medal table and the points standings as printed lists.

#include "meet/Medals.h"
#include "meet/Standings.h"
#include "reports/TVelReport.h"

#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::reports {

class MedalList {
public:
    MedalList(store::MeetStore& store, meet::MedalOptions options, int firstPage = 1);
    void setup(TVelReport& report);
    const std::vector<meet::MedalLine>& lines() const { return m_lines; }

private:
    // Held by reference: the store must outlive the list and every report it is set up on.
    store::MeetStore& m_store;
    meet::MedalOptions m_options;
    int m_firstPage = 1;
    std::vector<meet::MedalLine> m_lines;
};

class StandingsList {
public:
    StandingsList(store::MeetStore& store, meet::StandingsDefinition definition, std::string events, int firstPage = 1);
    void setup(TVelReport& report);
    const std::vector<meet::StandingsBlock>& blocks() const { return m_blocks; }

private:
    store::MeetStore& m_store;
    meet::StandingsDefinition m_def;
    std::string m_events;
    int m_firstPage = 1;
    std::vector<meet::StandingsBlock> m_blocks;
};

} // namespace wavelo::reports
