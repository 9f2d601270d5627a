#pragma once
// The result list per event and age group (the ranking runs first), the result list of one heat,
// and the time schedule printout.

#include "meet/Schedule.h"
#include "reports/lists/ListFrame.h"

namespace wavelo::core {
class Prompter;
} // namespace wavelo::core

namespace wavelo::reports {

class ResultList : public EventListFrame {
public:
    ResultList(store::MeetStore& store, EventListOptions options);
    // Runs the heats ranking over the selection when the report initialises, then prints.
    void setup(TVelReport& report, const std::string& selection);
    bool rankFirst = true;
    core::Prompter* ask = nullptr; // answers the ranking's questions (no time: not started?)

    // ChkTwoCol applies: no splits, relay details or take-over values to print.
    bool twoColumnLayout() const;

protected:
    int reservedLines(const EventInfo& e) const override;
    void printEvent(TVelReport& r, const EventInfo& e) override;
};

struct HeatRef {
    int event = 0;
    int round = 99;
    int heat = 1;
};

class HeatResultList : public EventListFrame {
public:
    HeatResultList(store::MeetStore& store, EventListOptions options, HeatRef heat, bool byPlace = true);
    void setup(TVelReport& report);

    // The places of a heat: lanes with a status after all times, equal times in lane order.
    struct LaneKey {
        int lane = 0;
        int zeit = 0;
        int status = 0;
    };
    static std::vector<int> placesByKey(const std::vector<LaneKey>& lanes); // place per input lane
    // "0000623040;3"; "9999999999;3" for a lane with a status.
    static std::string sortKey(const LaneKey& lane);

protected:
    void printEvent(TVelReport& r, const EventInfo& e) override;

private:
    HeatRef m_heat;
    bool m_byPlace;
};

// The time schedule: the estimate runs and is stored first, then each period prints its items,
// start times, heat counts and durations with a total row.
class ScheduleList : public EventListFrame {
public:
    ScheduleList(store::MeetStore& store, meet::ScheduleOptions options);
    void setup(TVelReport& report);

protected:
    void printEvent(TVelReport&, const EventInfo&) override {}

private:
    void printPeriod(TVelReport& r, const meet::SchedulePeriod& period);
    meet::ScheduleOptions m_schedule;
    std::vector<meet::SchedulePeriod> m_result;
};

} // namespace wavelo::reports
