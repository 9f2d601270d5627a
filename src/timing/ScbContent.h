#pragma once
// What the scoreboard and TV-graphics clients are sent about the open meet: the meet header and
// event list, the lane lines of a heat, ranking lists and record lines, read from what is stored.
// Half-typed edits of the result screen are never part of it: a board shows only saved results.

#include "chron/LineRec.h"
#include "timing/ScbData.h"

#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::timing {

struct ScbOptions {
    int abbreviation = 0;    // `CbAbkType`: 0 club, 1 region, 2 nation
    std::string recordType1; // `ERekordtyp1`
    std::string recordType2; // `ERekordtyp2`
    int catLane = 0;         // `ECatLane`: after this lane's line the age group's records follow; 0 none
    bool only7Bit = false;   // `ChkOnly7Bit`
    std::string teleTitle1;  // `ETeleTitel1`
    std::string teleTitle2;  // `ETeleTitel2`
};

class ScbContent {
public:
    ScbContent(store::MeetStore& store, ScbOptions options) : m_store(store), m_opt(std::move(options)) {}
    const ScbOptions& options() const { return m_opt; }

    TScbData header();              // "B"
    std::vector<TScbData> events(); // one "C" per event, in event order
    // "G" per entry of the heat in lane order, "E" after the age-group lane; no "N".
    std::vector<TScbData> heatLines(const chron::HeatKey& heat);
    // The line of one lane: "G" (and "E" for the age-group lane), or "H" with the lane number.
    std::vector<TScbData> laneLines(const chron::HeatKey& heat, int lane);
    // Ranking list lines numbered from 0; age group 1 stands for all. `finalistsOnly` stops after the
    // first entry placed beyond the number of lanes. No "N".
    std::vector<TScbData> ranking(int event, int katCode, bool finalistsOnly);
    // "D": the records of type 1 for the heat's event and age group.
    TScbData records(const chron::HeatKey& heat);

private:
    struct Lane;
    std::vector<Lane> readHeat(const chron::HeatKey& heat);
    TScbData laneLine(const chron::HeatKey& heat, const Lane& l, int number);
    std::string abbreviation(const std::string& club, const std::string& nation);
    std::string personName(const std::string& family, const std::string& first, int year);
    std::string recordTimesText(int event, int katCode);
    std::string fold(const std::string& s) const;

    store::MeetStore& m_store;
    ScbOptions m_opt;
};

} // namespace wavelo::timing
