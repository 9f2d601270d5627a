#pragma once
// The start list: per event its heats (stage 99) in blocks of heats side by side by list type,
// then the finals and semi-finals from their own rows, per age group.

#include "reports/lists/ListFrame.h"

#include "core/values/TVelMask.h"

namespace wavelo::reports {

// List type names (cbxListType), index 0..6.
std::vector<std::string> startListTypeNames();

// The slots of a start list: with double heats two consecutive heats share a slot, except the
// last `minSingle` heats, which keep a slot each (six heats, 2 single: 1+2, 3+4, 5, 6).
std::vector<std::vector<int>> heatSlots(const std::vector<int>& heats, bool doubleHeats, int minSingle);

class StartList : public EventListFrame {
public:
    StartList(store::MeetStore& store, EventListOptions options);
    // Sets up `report` (titles, page head, body). Events are read when the report initialises.
    void setup(TVelReport& report, const std::string& selection);
    // The start list of later rounds only: 9 the finals (A, B, C or the final after the semi-finals),
    // 50 the semi-finals; per age group the larger of this and its first later round is printed.
    // 0 prints the heats and every later round.
    int onlyStage = 0;

protected:
    int reservedLines(const EventInfo& e) const override;
    void printEvent(TVelReport& r, const EventInfo& e) override;

private:
    struct Lane {
        int lane = 0;
        std::string name, year, club, entryTime, status;
        bool boldClub = false;
        std::int64_t swId = 0;
        int katCode = 0, stage = 0;
        bool relay = false;
        bool warning = false;
    };
    struct Heat {
        int heat = 0;
        std::vector<Lane> lanes;
    };
    std::vector<Heat> readHeats(int event, int stage, int katCode, bool anyKat) const;
    void printHeatBlock(TVelReport& r, const EventInfo& e, const std::vector<const Heat*>& block);
    void printFurtherStages(TVelReport& r, const EventInfo& e);
    // The relay swimmers of a lane on a line of their own (chkStaffelNamen).
    void printRelayNames(TVelReport& r, const EventInfo& e, const Lane& lane, const char* layout);
    // The heat's title: written out or short, with the age groups whose main heat it is.
    std::string heatTitle(const EventInfo& e, int heat) const;
    // Up to EReserveCount heat swimmers behind the finalists of an age group.
    const char* finalsLayout() const {
        return longClubText() ? "L190;R30;L20;L265;L45;L140;D100;L20;L190" : "L190;R30;L20;L300;L50;L80;D120;L20;L190";
    }
    void printReserves(TVelReport& r, const EventInfo& e, const AgeGroupInfo& group);

    core::TVelMask m_bold;
    int m_firstLane = 1, m_lastLane = 8;
};

} // namespace wavelo::reports
