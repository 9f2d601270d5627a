/*
 * Implements the steady-clock uptime source with one process-wide instance, and Deadline, which
 * fixes its start and span in milliseconds and compares the unsigned elapsed time with the span.
 */
#include "chron/TickClock.h"

#include <algorithm>
#include <chrono>

namespace wavelo::chron {

std::uint32_t SystemTickClock::uptimeMs() const {
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

SystemTickClock& SystemTickClock::instance() {
    static SystemTickClock clock;
    return clock;
}

Deadline::Deadline(const TickClock& clock, std::uint32_t ticks)
    : m_clock(&clock), m_startMs(clock.uptimeMs()), m_spanMs(std::min(ticks, kMaxTicks) * kTickMs) {}

bool Deadline::passed() const { return static_cast<std::uint32_t>(m_clock->uptimeMs() - m_startMs) > m_spanMs; }

std::uint32_t Deadline::remainingMs() const {
    std::uint32_t elapsed = m_clock->uptimeMs() - m_startMs;
    return elapsed >= m_spanMs ? 0 : m_spanMs - elapsed;
}

} // namespace wavelo::chron
