#pragma once
// The coarse clock behind the drivers' time-outs. One tick is 55 ms of uptime. Injected so tests
// can step time by hand.

#include <cstdint>

namespace wavelo::chron {

constexpr std::uint32_t kTickMs = 55;
// 2^32 ms of uptime in ticks: the counter wraps there, and no time-out may be longer.
constexpr std::uint32_t kMaxTicks = 78090314;

class TickClock {
public:
    virtual ~TickClock() = default;
    // Milliseconds of uptime; wraps at 2^32.
    virtual std::uint32_t uptimeMs() const = 0;
    std::uint32_t tick() const { return uptimeMs() / kTickMs; }
};

// Uptime of the process's monotonic clock.
class SystemTickClock : public TickClock {
public:
    std::uint32_t uptimeMs() const override;
    static SystemTickClock& instance();
};

class ManualTickClock : public TickClock {
public:
    explicit ManualTickClock(std::uint32_t startMs = 0) : m_ms(startMs) {}
    std::uint32_t uptimeMs() const override { return m_ms; }
    void setMs(std::uint32_t ms) { m_ms = ms; }
    void advance(std::uint32_t ms) { m_ms += ms; }

private:
    std::uint32_t m_ms;
};

// A time-out of n ticks from the moment it is made. It is measured from its start in
// milliseconds, so it lasts n x 55 ms whatever the phase of the tick counter at the start, and the
// unsigned difference carries it across the wrap of the uptime counter.
class Deadline {
public:
    Deadline(const TickClock& clock, std::uint32_t ticks);
    bool passed() const;
    // Milliseconds left, 0 once passed.
    std::uint32_t remainingMs() const;

private:
    const TickClock* m_clock;
    std::uint32_t m_startMs;
    std::uint32_t m_spanMs;
};

} // namespace wavelo::chron
