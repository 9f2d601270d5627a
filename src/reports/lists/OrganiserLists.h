#pragma once
// The lists an organiser prints around the start and result lists: the club list with the club
// figures, club address labels, the swimmer lists of the meet and of the base register, the event
// structure, the entry form, the meet overview, the penalty fees per club and by name, the split
// differences per lane, ribbon labels for the placed swimmers and the best results by points.

#include "reports/LabelSheet.h"
#include "reports/lists/ListFrame.h"

#include "meet/Fees.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wavelo::reports {

// The titles and column words of these lists, from one language text so that a translation keeps
// them together; English when the text is short of words.
enum class OrgLabel {
    ClubList,
    ClubLabels,
    SwimmerList,
    SwimmerRegister,
    EventStructure,
    EntryForm,
    MeetOverview,
    PenaltyClubs,
    PenaltyNames,
    SplitDiff,
    Ribbons,
    BestPoints,
    Code,
    Club,
    Region,
    Nation,
    Swimmers,
    Individual,
    Relays,
    Stamps,
    EntryFees,
    PenaltyFees,
    Total,
    Name,
    Year,
    Gender,
    Licence,
    Entries,
    Event,
    AgeGroups,
    Start,
    Fee,
    Limit,
    Time,
    Place,
    Points,
    Level,
    Lane,
    Diff,
    Heat,
    Signature,
    Date,
    EntryTime,
    Address,
    Phone,
    Email,
    Periods,
    Events,
    Pool,
    Lanes,
    Count
};
std::string orgLabel(OrgLabel l);

// The page head every one of these lists uses: the meet's header lines and the list's title.
void organiserTitles(TVelReport& r, store::MeetStore& store, const std::string& title);
// Column titles in a smaller bold font (long words fit narrow number columns), ruled off.
void columnTitles(TVelReport& r, const std::vector<std::string>& titles);
// A rule with a little room under it, so the next line's capitals stay clear of it.
void ruleLine(TVelReport& r);

struct ClubListOptions {
    std::string clubs;            // a club mask; empty: every club of the meet
    bool withEntriesOnly = false; // leave out clubs without counted entries
};

// Clubs with their figures (computed first, every event, withdrawn entries not counted).
class ClubList {
public:
    ClubList(store::MeetStore& store, ClubListOptions options);
    void setup(TVelReport& report);
    const std::vector<meet::ClubFigureRow>& rows() const { return m_rows; }

private:
    store::MeetStore& m_store;
    ClubListOptions m_options;
    std::vector<meet::ClubFigureRow> m_rows;
};

// The address block of each club of the meet (club name, then the contact's or the club's address
// lines), in club-code order; clubs without any address still get their name.
Outcome<std::vector<std::string>> clubAddressBlocks(store::MeetStore& store, const ClubListOptions& options);

struct SwimmerListOptions {
    bool baseRegister = false; // the base register's swimmers instead of the meet's
    std::string clubs;         // a club mask; empty: every club
    bool byClub = false;       // grouped by club instead of alphabetically
};

struct SwimmerLine {
    std::string name, year, gender, club, nation, licence;
    int entries = 0; // heat-round entries (meet swimmers)
    bool relay = false;
};

class SwimmerList {
public:
    SwimmerList(store::MeetStore& store, SwimmerListOptions options);
    Outcome<std::vector<SwimmerLine>> read();
    void setup(TVelReport& report);

private:
    store::MeetStore& m_store;
    SwimmerListOptions m_options;
    std::vector<SwimmerLine> m_lines;
};

// Per event its discipline, gender, ages, start, fees and age groups with their limits; period
// titles between the periods.
class EventStructureList : public EventListFrame {
public:
    explicit EventStructureList(store::MeetStore& store);
    void setup(TVelReport& report, const std::string& selection);

protected:
    void printEvent(TVelReport& r, const EventInfo& e) override;
};

// A form a swimmer fills in to enter: fields for name, year, club and licence, then every selected
// event with a box to tick and a field for the entry time. `copies` blank forms, one page each.
class EntryForm : public EventListFrame {
public:
    EntryForm(store::MeetStore& store, int forms = 1);
    void setup(TVelReport& report, const std::string& selection);

protected:
    void printEvent(TVelReport&, const EventInfo&) override {}

private:
    int m_forms;
};

// The meet's main data, its periods with their events, and the club figures with their totals.
class MeetOverview : public EventListFrame {
public:
    explicit MeetOverview(store::MeetStore& store);
    void setup(TVelReport& report);

protected:
    void printEvent(TVelReport&, const EventInfo&) override {}

private:
    std::vector<meet::ClubFigureRow> m_figures;
};

// One row with a penalty fee: who, which event and round, the level and the fee.
struct PenaltyLine {
    std::string club, name, eventText, time, marker;
    int event = 0;
    core::Money fee;
};

// Every entry row whose penalty-fee level is above 0, by club and name; with `names` the list
// prints each row, else one line per club with its count and sum.
class PenaltyFeeList : public EventListFrame {
public:
    PenaltyFeeList(store::MeetStore& store, std::string events, bool names);
    Outcome<std::vector<PenaltyLine>> read();
    void setup(TVelReport& report);

protected:
    void printEvent(TVelReport&, const EventInfo&) override {}

private:
    std::string m_selection;
    bool m_names;
    std::vector<PenaltyLine> m_lines;
};

// Per heat of the selected events, each lane's lap times (the differences between its splits) and
// the difference between the finish time and the last split (which shows a missed touch).
class SplitDiffList : public EventListFrame {
public:
    explicit SplitDiffList(store::MeetStore& store);
    void setup(TVelReport& report, const std::string& selection);

protected:
    void printEvent(TVelReport& r, const EventInfo& e) override;
    int reservedLines(const EventInfo&) const override { return 40; }
};

// The label texts of the placed swimmers of the selected events (ranks from..to): the place and
// name, the club, the event and age group, the time and the meet's name.
Outcome<std::vector<std::string>> ribbonTexts(store::MeetStore& store, const std::string& selection, int rankFrom,
                                              int rankTo);

struct PointsLine {
    int points = 0;
    std::string name, year, club, eventText, time;
};

// The results of the selected events by their points, best first (each swimmer's each event once,
// its best round); `count` lines at most.
class BestPointsList : public EventListFrame {
public:
    BestPointsList(store::MeetStore& store, std::string events, int count);
    Outcome<std::vector<PointsLine>> read();
    void setup(TVelReport& report);

protected:
    void printEvent(TVelReport&, const EventInfo&) override {}

private:
    std::string m_selection;
    int m_count;
    std::vector<PointsLine> m_lines;
};

} // namespace wavelo::reports
