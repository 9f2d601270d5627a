#pragma once
// The timing system simulator: the operator (or a test, or the command line) presses Start, the
// lanes, Summary and New race, and the simulator queues the records a timing system would send.
// `TClockTesten` delivers them one per 200 ms; `LineEncoder` turns them into a protocol's bytes.

#include "chron/ChronDataBuf.h"
#include "chron/Clock.h"
#include "chron/TickClock.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <random>

class QTimer;

namespace wavelo::chron {

class TimingSimulator {
public:
    static constexpr int kLanes = 10; // lanes 0 to 9
    using Random = std::function<int(int lo, int hi)>;

    explicit TimingSimulator(const TickClock& clock, Random random = {});

    int event = 1;
    int heat = 3;
    int laps = 1;

    bool start();                      // false when Start is not enabled
    bool lane(int n, bool startBlock); // false when the lane button is not enabled
    void summary();
    void newRace();
    void keepAlive();
    void reset(); // what hiding the window does

    TLineRecQueue& queue() { return m_queue; }
    bool running() const { return m_start.has_value(); }
    bool startEnabled() const { return m_startEnabled; }
    bool laneEnabled(int n) const { return n >= 0 && n < kLanes && m_laneEnabled[static_cast<size_t>(n)]; }
    std::string clockText() const; // "0:00.0"
    const std::array<std::string, kLanes>& summaryLines() const { return m_summary; }

private:
    void enqueue(TLineRec rec);
    int elapsedHundredths() const;

    const TickClock* m_clock;
    Random m_random;
    std::optional<std::uint32_t> m_start;
    bool m_raceStarted = false;
    bool m_startEnabled = true;
    std::array<bool, kLanes> m_laneEnabled{};
    std::array<int, kLanes> m_lapsDone{};
    std::map<int, int> m_placeOfLap;
    std::array<std::string, kLanes> m_summary;
    TLineRecQueue m_queue;
};

// "Test Timing System": no port; records come from the simulator, at most one per 200 ms.
class TClockTesten : public TClock {
public:
    TClockTesten(IChronHost& host, TVelComPort& port, TimingPrompter& prompter, TimingOptions options = {},
                 const TickClock& clock = SystemTickClock::instance());
    ~TClockTesten() override;
    void SetDefaults() override;
    std::optional<TLineRec> ReadRecord() override;
    void ModeChanged() override;

    TimingSimulator& simulator() { return m_sim; }
    // The 200 ms timer's work: a record may be taken again.
    void releaseNext() { m_dataWithoutPort = true; }
    // Called with true to show the simulator window, false to hide it.
    std::function<void(bool)> onShowSimulator;

private:
    TimingSimulator m_sim;
    std::unique_ptr<QTimer> m_release;
};

// What `timing simulate` sends: a whole heat with every lane swimming `laps` laps.
struct HeatScript {
    int event = 1;
    int heat = 1;
    int lanes = 8;
    int firstLane = 1;
    int laps = 1;
    unsigned seed = 1;
};
std::vector<TLineRec> simulateHeat(const HeatScript& script);

} // namespace wavelo::chron
