#pragma once
// The rounds after the heats: qualification into semi-finals and finals, swim-offs, withdrawals.

#include "core/Outcome.h"
#include "core/values/SwimCodes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wavelo::store {
class MeetStore;
struct LaneSettings;
} // namespace wavelo::store

namespace wavelo::meet {

// One heats row of an age group as qualification reads it.
struct HeatsRow {
    std::int64_t swId = 0;
    int sortCode = 0;
    int zeit = 0;
    int rang = 0;
    bool judged = false;
    int dispRang = 0;
};
// A next-round row: a copy of the source row with the new round, heat and lane, the qualifying
// time as entry time and an empty result.
struct NextRoundRow {
    std::int64_t swId = 0;
    int round = 0, heat = 0, lane = 0;
    int riZeit = 0; // the source row's time
    int rang = 0;
    bool judged = false;
    int dispRang = 0;
};
// The next-round rows of one age group (`Finals`, `FinalsEff`) from its heats rows, best first;
// the rows are taken in rank order (unranked last, equal ranks by SW-ID) up to the first one
// without a result.
std::vector<NextRoundRow> qualifiersFromHeats(int finals, int finalsEff, const store::LaneSettings& lanes,
                                              std::vector<HeatsRow> rows);
// Whether a finalist's heats row pays no time-limit fee (`Reuegeld` := `MReuegeld`).
bool finalistsPayNoFee(store::MeetStore& store);

// Creates the next-round rows of one age group of an event from its heats ranks. Called by the
// heats ranking after it has written `Rang`, `Total` and `FinalsEff` of that age group.
Status qualifyFromHeats(store::MeetStore& store, int event, int katCode);
// Creates the final's rows of an age group with semi-finals (`Finals` 4) from the semi-final ranks.
Status qualifyFromSemis(store::MeetStore& store, int event, int katCode);

// For the finals command: deletes the age group's rows of the round(s) that qualification from
// the heats (or, with `fromSemis`, from the semi-finals) creates and qualifies again. Refused when
// one of those rows already holds a result. One transaction.
Status rebuildNextRound(store::MeetStore& store, int event, int katCode, bool fromSemis);
// The same for many age groups (the whole meet) in one transaction: when one of them is refused,
// nothing is written.
struct NextRoundGroup {
    int event = 0, katCode = 0;
    bool fromSemis = false;
};
Status rebuildNextRounds(store::MeetStore& store, const std::vector<NextRoundGroup>& groups);

// One swimmer line of the two dialogs.
struct FinalsLine {
    std::int64_t swId = 0;
    int rank = 0; // source-round `Rang`
    int time = 0; // source-round `Zeit`
    int sortCode = 0;
    int dispRang = 0;
    int final = 0;       // finalists: final 1, 2, 3 (A, B, C; with semi-finals 1)
    int swimOffTime = 0; // `Zeit` of the swimmer's swim-off row, 0 without
    std::string name, club;
    int year = 0;
};

// Withdrawals and reserves of one age group (the logic of "Finaldispensen erfassen").
class FinalWithdrawals {
public:
    explicit FinalWithdrawals(store::MeetStore& store);

    // `afterSemis` (ChkHFinal): the finalists of the final after the semi-finals.
    Status load(int event, int katCode, bool afterSemis);

    const std::vector<FinalsLine>& finalists() const { return m_finalists; } // by final, then rank
    const std::vector<FinalsLine>& withdrawn() const { return m_withdrawn; } // by rank
    const std::vector<FinalsLine>& reserves() const { return m_reserves; }   // by rank
    int places() const { return m_places; }                                  // per final
    int finals() const { return m_finals; }
    bool changed() const { return m_changed; }

    // Each returns false when the index (or the move) is not possible.
    bool withdraw(size_t finalist);
    bool reinstateWithdrawn(size_t index);
    bool reinstateReserve(size_t index);
    bool moveToNextFinal(size_t finalist);
    bool moveToPreviousFinal(size_t finalist);
    bool reset(); // only with finalists and not after the semi-finals

    // Rewrites the age group's next-round rows and `DispRang`, in one transaction.
    Status save();

private:
    bool reinstate(FinalsLine line);
    void sortFinalists();
    int count(int final) const;
    int nextRoundOf(int final) const;

    store::MeetStore& m_store;
    int m_event = 0, m_rnId = 0, m_kat = 0, m_source = 99;
    int m_lanes = 8, m_places = 8, m_finals = 1;
    int m_finalsScheme = 0, m_finalsEff = 0;
    bool m_afterSemis = false, m_changed = false;
    std::vector<FinalsLine> m_finalists, m_withdrawn, m_reserves;
};

// Swim-off heats of one age group (the logic of "Final Swim Offs definieren").
class SwimOffs {
public:
    explicit SwimOffs(store::MeetStore& store);

    // `afterSemis` (ChkHFinal): swim-off round 49 instead of 8.
    Status load(int event, int katCode, bool afterSemis);
    int round() const { return m_round; }

    const std::vector<FinalsLine>& remaining() const { return m_remaining; }
    const std::vector<std::vector<FinalsLine>>& heats() const { return m_heats; }
    bool changed() const { return m_changed; }

    // Adds a remaining swimmer to heat `heat` (from 0) while it has a free lane.
    bool addSwimmer(size_t remainingIndex, size_t heat);
    bool removeSwimmer(size_t heat, size_t index);
    size_t newHeat();
    bool deleteHeat(size_t heat);

    // Writes the swim-off rows (heat, lane by rank order) and deletes the ones no longer listed.
    Status save();

private:
    store::MeetStore& m_store;
    int m_event = 0, m_rnId = 0, m_kat = 0, m_round = core::stage::SwimOffPrelim, m_lanes = 8;
    bool m_changed = false;
    std::vector<FinalsLine> m_remaining;
    std::vector<std::vector<FinalsLine>> m_heats;
};

} // namespace wavelo::meet
