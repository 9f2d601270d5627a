#pragma once
// Ranking of the rounds of an event per age group: heats (with the age-group assignment, the
// totals, the number of finals, the fee levels and qualification into the next round), semi-finals
// (with their swim-offs and qualification into the final) and finals (A, B and C together).
//
// Rows of one age group are ranked in the order of the index `Zeiten` (stage, status, time), so
// every status comes after all normal results. Equal times to the hundredth share a rank; the
// finish judge's places split a tie only when all tied rows swam in one heat and all have a place.

#include "core/Outcome.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::core {
class Prompter;
} // namespace wavelo::core
namespace wavelo::store {
class MeetStore;
} // namespace wavelo::store

namespace wavelo::meet {

// ---- the pure rules ----

// One row of a group, in `Zeiten` order.
struct RankInput {
    int round = core::stage::Prelim;
    int sortCode = 0;
    core::SwimTime zeit = 0;
    int heat = 0;
};
struct RankOutput {
    int rang = 0;
    bool judgeDecided = false;
};
// Ranks of a group; `count` receives the number of rows ranked (0 when the group cannot be ranked
// because its first row has neither a valid time nor a status above 1; then every rank is 0).
std::vector<RankOutput> rankGroup(const std::vector<RankInput>& rows, int& count);

// Finals wanted by the scheme (`Finals`): 1, 2, 3, 4 -> 1, 2, 3, 2; others 0.
int finalsWanted(int finals);
// Finals held with `total` ranked rows on `lanes` lanes. An age group with nobody ranked holds none.
int finalsEffective(int finals, int total, int lanes, bool forceFinal);
// The number of leading limits (`Limite1..3`, 0 = none) below the time, or the manual level when
// larger.
int feeLevelFromLimits(core::SwimTime zeit, int mReuegeld, const std::array<int, 3>& limits);

// ---- the calculation commands ----

class Ranking {
public:
    // `ask` answers M193 (replace later rounds) and M89 (no time: not started?); without one every
    // question is answered no, and the M89 question leaves the swimmer. Both questions offer the
    // answer that changes nothing as their default.
    explicit Ranking(store::MeetStore& store, core::Prompter* ask = nullptr);
    ~Ranking();
    Ranking(const Ranking&) = delete;
    Ranking& operator=(const Ranking&) = delete;

    // Polled between steps; true cancels the run.
    std::function<bool()> cancelled;
    // Answer the replacement question with yes without asking (the caller has made sure no
    // result of a later round is lost).
    bool replaceWithoutAsking = false;

    // Each returns whether the run completed (not cancelled). An event the user declined to
    // replace is skipped and counts as completed. Errors of the database stop the run.
    Outcome<bool> heatsRanking(std::string_view selection);
    Outcome<bool> semiFinalRanking(std::string_view selection);
    Outcome<bool> finalsRanking(std::string_view selection);

    enum class Round { Heats, Semis, Finals };
    // The events of the selection whose stored places are not what this ranking would store now:
    // results changed since the last ranking, a swimmer has neither time nor status, or later
    // rounds are out of date. The ranking is tried without asking anything and undone, so lists
    // and exports can name what is not ranked yet without writing a row.
    Outcome<std::vector<int>> notRanked(Round round, std::string_view selection);

    // One event, as the commands do it for each selected one.
    Outcome<bool> rankHeats(int event);
    Outcome<bool> rankSemis(int event);
    Outcome<bool> rankFinals(int event);

    // Status lines shown in this run, for the progress window and tests.
    const std::vector<std::string>& statusLines() const { return m_status; }
    // What the run stored: events ranked (committed) and places given in them.
    struct Summary {
        int events = 0, places = 0;
    };
    const Summary& summary() const { return m_summary; }

private:
    // Nothing: the event has no rows of later rounds; Allowed: they may go.
    enum class Replace { Nothing, Allowed, Declined };
    Replace mayReplaceLaterRounds(int event, int limit, const std::string& line);
    Status deleteLaterRounds(int event, int limit);
    std::string lostResults(int event, int limit);
    Outcome<bool> rankHeatsInRun(int event, const std::string& line);
    Status rankAgeGroup(int event, int katCode, int roundLow, int roundHigh, int* total, bool fees);
    Status applySemiSwimOffs(int event, int katCode);
    std::string eventLine(int event);
    void status(const std::string& text);
    bool isCancelled() const { return cancelled && cancelled(); }
    Outcome<bool> forSelection(std::string_view selection, Outcome<bool> (Ranking::*fn)(int));

    // What a run reads once for all its events (swimmers, points table).
    struct RunCache;
    RunCache& cache();

    store::MeetStore& m_store;
    core::Prompter* m_ask;
    std::unique_ptr<RunCache> m_cache;
    bool m_inRun = false;
    std::vector<std::string> m_status;
    int m_noTimeMode = 0; // 0 ask, 1 mark all, 2 leave all
    bool m_trial = false; // notRanked(): nothing is asked, everything is undone
    int m_unrankable = 0; // groups with rows that could not be ranked, and stale later rounds
    Summary m_summary;
    int m_eventPlaces = 0;
    void eventDone();
};

} // namespace wavelo::meet
