#pragma once
// The referee's report (form 3.5.2): the meet, its sessions and pool, the officials and the timing
// to fill in, every disqualification of the meet taken from the results (event, round, heat and
// lane, swimmer, club, status and the result comment as the reason), the counts of starts, swims
// not started and not finished, lines for remarks and the referee's signature.

#include "reports/lists/ListFrame.h"

#include <string>
#include <vector>

namespace wavelo::reports {

struct Disqualification {
    int event = 0;
    std::string eventText, round, heatLane, name, club, status, reason;
};

struct RefereeFigures {
    int starts = 0, notStarted = 0, notFinished = 0, disqualified = 0;
};

class RefereeReport : public EventListFrame {
public:
    explicit RefereeReport(store::MeetStore& store);
    // The disqualifications of the selected events (empty: all), in event, round, heat and lane order.
    Outcome<std::vector<Disqualification>> read(const std::string& selection);
    const RefereeFigures& figures() const { return m_figures; }
    void setup(TVelReport& report, const std::string& selection);

protected:
    void printEvent(TVelReport&, const EventInfo&) override {}

private:
    std::vector<Disqualification> m_list;
    RefereeFigures m_figures;
};

} // namespace wavelo::reports
