#pragma once
// The participant lists: the entries of the heats round of the selected events per event, per club
// (each club's swimmers and relay teams with their events) or per swimmer (alphabetically), and the
// entry confirmation a club gets back: what it entered and what it owes, one club per page.

#include "reports/lists/ListFrame.h"

#include "core/values/TVelMask.h"
#include "meet/Fees.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wavelo::reports {

enum class ParticipantOrder { ByEvent, ByClub, BySwimmer };

// One entry of a swimmer or relay team in the heats round.
struct ParticipantEntry {
    int event = 0;
    std::string eventText; // event number, discipline and gender
    std::int64_t swimmer = 0;
    std::string name, year, club, clubName, nation, entryTime;
    bool relay = false;
};

// The labels of the lists, from one language text so that a translation keeps them together.
std::vector<std::string> participantLabels();

class ParticipantList : public EventListFrame {
public:
    // `clubs` is a club mask ("SCA SCB", "SC*"); empty: every club.
    ParticipantList(store::MeetStore& store, ParticipantOrder order, std::string clubs = {});
    // The entries of the selected events (empty: every event) in the order the list prints them.
    Outcome<std::vector<ParticipantEntry>> read(const std::string& selection);
    void setup(TVelReport& report, const std::string& selection);

protected:
    void printEvent(TVelReport& r, const EventInfo& e) override;
    int reservedLines(const EventInfo&) const override { return 40; }

    // One club block: heading, then each swimmer (or team) with its events and entry times.
    void printClub(TVelReport& r, const std::vector<const ParticipantEntry*>& entries);
    void printSwimmerEvents(TVelReport& r, const std::vector<const ParticipantEntry*>& entries, size_t& i,
                            bool withClub);
    void setTitles(TVelReport& r, const std::string& title);

    ParticipantOrder m_order;
    core::TVelMask m_clubs;
    std::vector<ParticipantEntry> m_entries;
};

struct ConfirmationOptions {
    std::string clubs;           // club mask; empty: every club with entries
    bool countWithdrawn = false; // withdrawn entries pay too (as the club fees list)
    int firstPage = 1;
};

// The confirmation per club: its swimmers and relay teams with events and entry times, then its
// counts and fees from the club figures (computed for the same events first).
class ConfirmationList : public ParticipantList {
public:
    ConfirmationList(store::MeetStore& store, ConfirmationOptions options);
    void setup(TVelReport& report, const std::string& selection);
    // The club figures the last run printed, in club order.
    const std::vector<meet::ClubFigureRow>& figures() const { return m_figures; }

private:
    void printFees(TVelReport& r, const meet::ClubFigureRow& c);
    ConfirmationOptions m_confirm;
    std::vector<meet::ClubFigureRow> m_figures;
};

} // namespace wavelo::reports
