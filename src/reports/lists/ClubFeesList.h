#pragma once
// The club fees overview: per club its swimmers, entries, licence stamps, entry fees and penalty
// fees with the amount it owes, and the totals of the meet. The club figures are computed first.

#include "meet/Fees.h"
#include "reports/TVelReport.h"

#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::reports {

struct ClubFeesOptions {
    std::string events;          // selection text; empty: every event
    bool countWithdrawn = false; // withdrawn entries (status 3) pay too
    bool withEntriesOnly = true; // leave out clubs without counted entries
    int firstPage = 1;
};

class ClubFeesList {
public:
    ClubFeesList(store::MeetStore& store, ClubFeesOptions options);
    void setup(TVelReport& report);
    // The figures the last run printed.
    const std::vector<meet::ClubFigureRow>& rows() const { return m_rows; }

private:
    store::MeetStore& m_store;
    ClubFeesOptions m_options;
    std::vector<meet::ClubFigureRow> m_rows;
};

// Computes the figures and reads them back: what the list, the command line and the desktop table
// show.
Outcome<std::vector<meet::ClubFigureRow>> computeClubFees(store::MeetStore& store, const ClubFeesOptions& options,
                                                          const std::function<bool(const std::string&)>& progress = {});

} // namespace wavelo::reports
