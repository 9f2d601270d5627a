#pragma once
// The club figures of a meet: per club the swimmers, the entries, the entry fees, the penalty fees
// and the licence stamps its swimmers without a licence number need. The calculator writes them
// into `statistik`, one row per club; club lists, labels, invoices and the club exports read them
// from there.
//
// Money is the four-decimal fixed point of core::Money throughout; a sum that does not fit the
// stored fields is refused with the club named, and nothing of that run stays stored.

#include "core/Outcome.h"
#include "core/values/Money.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::meet {

// The events of a selection text in selection order, each once; an empty text is every event. A
// text that names no existing event is an error naming the text.
Outcome<std::vector<int>> selectedEvents(store::MeetStore& store, const std::string& selection);

// A licence number counts when, trimmed, it reads as a whole number above 0, or failing that when
// the text is neither empty nor "0" (letters and other marks count as a number given).
bool hasLicence(std::string_view lizNum);

// The penalty fee of one row of fee level `level` (1 to 3 asterisks): the event's fee of that
// level when it is not 0, else the event's first-level fee times the level; 0 for other levels.
core::Money penaltyFee(int level, core::Money fee1, core::Money fee2, core::Money fee3);

struct ClubFigureRow {
    std::string club;           // KlubAbk
    std::string name;           // the club's long name from the base data ("???" for a club only just added)
    int swimmers[2] = {0, 0};   // Schwimmer0, Schwimmer1
    int individual[2] = {0, 0}; // Einzel0, Einzel1
    int relays[2] = {0, 0};     // Staffel0, Staffel1
    core::Money entryFees;      // Startgeld
    core::Money penaltyFees;    // Reuegeld
    int individualStamps = 0;   // ELizMarken
    int relayStamps = 0;        // SLizMarken
    bool hasEntries = false;    // HasMeldungen
    core::Money total() const { return entryFees + penaltyFees; }
};

class ClubFigures {
public:
    // All events; withdrawn entries (status 3) not counted.
    explicit ClubFigures(store::MeetStore& store);

    // A selection text; empty: every event. Both setters make the figures out of date.
    void setEvents(std::string selection);
    void setCountWithdrawn(bool count);
    bool upToDate() const { return m_upToDate; }

    // `progress` receives the club being written ("CODE   Name") and returns false to cancel.
    // Does nothing while the figures are up to date. A cancelled run keeps the clubs written so far
    // and leaves the others at zero; the figures stay out of date. A run that fails (a sum too
    // large, a table that cannot be written) leaves `statistik` as it was.
    Status compute(const std::function<bool(const std::string&)>& progress = {});

private:
    store::MeetStore& m_store;
    std::string m_events;
    bool m_countWithdrawn = false;
    bool m_upToDate = false;
};

// The figures as stored, in club-code order; with `withEntriesOnly` only clubs with counted entries.
Outcome<std::vector<ClubFigureRow>> readClubFigures(store::MeetStore& store, bool withEntriesOnly = false);

} // namespace wavelo::meet
