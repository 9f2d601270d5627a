/*
 * Simulates a swimming timing system. TimingSimulator turns presses of Start, the lanes, Summary
 * and New race into TLineRec records in a queue, stamped with event and heat and timed from a
 * TickClock. TClockTesten is a TClock driver without a port that takes one record from that queue
 * each time its 200 ms timer has re-armed it. It also starts or stops that timer and resets the
 * race as the mode changes. simulateHeat drives a simulator on a hand-stepped clock with a seeded
 * engine, so one script always yields the same records.
 */
#include "chron/Simulator.h"

#include "core/values/SwimTime.h"

#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace wavelo::chron {

TimingSimulator::TimingSimulator(const TickClock& clock, Random random) : m_clock(&clock), m_random(std::move(random)) {
    // Without a given source, a Mersenne Twister seeded from random_device is shared into the
    // lambda, so every copy of m_random draws from the one engine.
    if (!m_random) {
        auto engine = std::make_shared<std::mt19937>(std::random_device{}());
        m_random = [engine](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(*engine); };
    }
    reset();
}

void TimingSimulator::enqueue(TLineRec rec) {
    // Keep-alive records carry no event or heat; every other record takes the event and heat
    // current when it is queued, so later changes leave queued records as they were.
    if (rec.Kind != kind::KeepAlive) {
        rec.EventNo = event;
        rec.HeatText = std::to_string(heat);
    }
    m_queue.add(std::move(rec));
}

int TimingSimulator::elapsedHundredths() const {
    if (!m_start)
        return 0;
    // Unsigned subtraction keeps the span right across the 2^32 ms wrap. Example: start at 1000
    // ms, now 13450 ms gives 1245 hundredths.
    return static_cast<int>((m_clock->uptimeMs() - *m_start) / 10);
}

std::string TimingSimulator::clockText() const {
    int tenths = elapsedHundredths() / 10;
    char buf[32];
    // Example: 12345 hundredths are 1234 tenths, shown as 2:03.4 (1234/600 = 2 minutes, 123 % 60 =
    // 3 seconds, 4 tenths).
    std::snprintf(buf, sizeof buf, "%d:%02d.%d", tenths / 600, (tenths / 10) % 60, tenths % 10);
    return m_start ? buf : "0:00";
}

// Start works once per race: it disables itself, enables every lane and fixes the time the splits
// are measured from.
bool TimingSimulator::start() {
    if (!m_startEnabled)
        return false;
    m_start = m_clock->uptimeMs();
    m_raceStarted = true;
    m_startEnabled = false;
    m_laneEnabled.fill(true);
    TLineRec r;
    r.Kind = kind::Start;
    enqueue(r);
    return true;
}

bool TimingSimulator::lane(int n, bool startBlock) {
    if (!laneEnabled(n))
        return false;
    auto idx = static_cast<size_t>(n);
    TLineRec r;
    r.Lane = n;
    // A start-block press reports a reaction before the first lap, or a relay take-over after it,
    // with a random remark from +030 to +109; it advances neither lap nor place.
    if (startBlock) {
        r.Kind = m_lapsDone[idx] == 0 ? kind::Reaction : kind::TakeOver;
        char buf[8];
        std::snprintf(buf, sizeof buf, "+%03d", m_random(30, 109));
        r.Remark = buf;
        r.LapCount = m_lapsDone[idx];
        // operator[] adds a zero entry for a lap nobody has finished, so the place is 0 then.
        r.Place = m_placeOfLap[m_lapsDone[idx]];
    } else {
        // A wall touch counts a lap for the lane and the next place on that lap: the first lane to
        // finish lap 2 gets place 1 there. The last lap gives an Arrival and locks the lane.
        int lap = ++m_lapsDone[idx];
        int place = ++m_placeOfLap[lap];
        r.Kind = lap == laps ? kind::Arrival : kind::Split;
        r.Time = core::fromHundredths(elapsedHundredths());
        r.LapCount = lap;
        r.Place = place;
        if (r.Kind == kind::Arrival)
            m_laneEnabled[idx] = false;
        char buf[64];
        // Line "lane:place. (lap) time", with place and lap padded to two digits: lane 3, place 1,
        // lap 2 gives "3:01. (02) " and the formatted time.
        std::snprintf(buf, sizeof buf, "%d:%.2d. (%.2d) %s", n, place, lap, core::formatTime(r.Time).c_str());
        m_summary[idx] = buf;
    }
    enqueue(r);
    return true;
}

// Stops the race but leaves Start disabled and m_raceStarted set, so only newRace or reset
// re-enables Start, and the next newRace moves on a heat.
void TimingSimulator::summary() {
    TLineRec r;
    r.Kind = kind::Summary;
    enqueue(r);
    m_start.reset();
    m_lapsDone.fill(0);
    m_placeOfLap.clear();
    m_laneEnabled.fill(false);
}

void TimingSimulator::newRace() {
    // The heat advances only if Start was pressed since the last reset; the NewHeat record is
    // stamped after the increment, so it carries the new heat.
    if (m_raceStarted)
        ++heat;
    TLineRec r;
    r.Kind = kind::NewHeat;
    enqueue(r);
    reset();
}

void TimingSimulator::keepAlive() {
    TLineRec r;
    r.Kind = kind::KeepAlive;
    enqueue(r);
}

// Back to idle: Start enabled, lanes locked, each summary line just "n:"; the queue is kept.
void TimingSimulator::reset() {
    m_start.reset();
    m_raceStarted = false;
    m_startEnabled = true;
    m_laneEnabled.fill(false);
    m_lapsDone.fill(0);
    m_placeOfLap.clear();
    for (int i = 0; i < kLanes; ++i)
        m_summary[static_cast<size_t>(i)] = std::to_string(i) + ":";
}

TClockTesten::TClockTesten(IChronHost& host, TVelComPort& port, TimingPrompter& prompter, TimingOptions options,
                           const TickClock& clock)
    : TClock(host, port, prompter, std::move(options)), m_sim(clock), m_release(std::make_unique<QTimer>()) {
    m_release->setInterval(200);
    // Each timeout re-arms m_dataWithoutPort, which limits delivery to one record per 200 ms.
    QObject::connect(m_release.get(), &QTimer::timeout, [this] { releaseNext(); });
}

TClockTesten::~TClockTesten() = default;

void TClockTesten::SetDefaults() {
    TClock::SetDefaults();
    m_caps.UsesPort = false;
    m_caps.CodedEventNumbers = true;
    m_caps.AutoModeCapable = true;
    m_caps.AutoFollowCapable = true;
}

std::optional<TLineRec> TClockTesten::ReadRecord() {
    // Clearing the flag means another record is offered only after the next releaseNext; an empty
    // queue gives nullopt.
    m_dataWithoutPort = false;
    return m_sim.queue().take();
}

void TClockTesten::ModeChanged() {
    // Any mode but off shows the simulator and runs the timer; off stops the timer and resets the
    // race, while queued records stay.
    bool show = mode() != ModeOff;
    if (show) {
        m_release->start();
    } else {
        m_release->stop();
        m_sim.reset();
    }
    if (onShowSimulator)
        onShowSimulator(show);
}

std::vector<TLineRec> simulateHeat(const HeatScript& script) {
    ManualTickClock clock(0);
    std::mt19937 engine(script.seed);
    TimingSimulator sim(clock,
                        [&engine](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); });
    sim.event = script.event;
    sim.heat = script.heat;
    // At least one lap, so every lane ends with an Arrival.
    sim.laps = std::max(1, script.laps);
    sim.newRace();
    sim.start();
    // Lanes count up from firstLane and wrap past 9: firstLane 5 with 8 lanes gives 5, 6, 7, 8, 9,
    // 0, 1, 2.
    int lanes = std::clamp(script.lanes, 0, TimingSimulator::kLanes);
    std::vector<int> order;
    for (int i = 0; i < lanes; ++i)
        order.push_back((script.firstLane + i) % TimingSimulator::kLanes);
    // A start-block press per lane before any touch gives each lane its reaction record.
    for (int lane : order)
        sim.lane(lane, true);
    // Each lap takes 25 to 35 s per lane; the touches come in time order.
    std::vector<std::pair<std::uint32_t, int>> touches;
    for (int lane : order) {
        std::uint32_t t = 0;
        for (int lap = 0; lap < sim.laps; ++lap) {
            // Touch times add up per lane, each lap taking 25000 to 35000 ms after the lane's
            // previous touch.
            t += static_cast<std::uint32_t>(std::uniform_int_distribution<int>(25000, 35000)(engine));
            touches.emplace_back(t, lane);
        }
    }
    // Sorting by time, then by lane, puts the touches into race order; the clock is set to each
    // touch before the press, so splits read the simulated time.
    std::stable_sort(touches.begin(), touches.end());
    for (auto [at, lane] : touches) {
        clock.setMs(at);
        sim.lane(lane, false);
    }
    sim.summary();
    std::vector<TLineRec> out;
    // Drains the queue into the result, from NewHeat through Summary.
    while (auto r = sim.queue().take())
        out.push_back(*r);
    return out;
}

} // namespace wavelo::chron
