/*
 * ScriptedDevice ties byte delivery to a ManualTickClock. Queued chunks become readable on
 * bytesAvailable, read or waitForInput once the clock reaches their time, and a wait moves the
 * clock forward, so timeouts run without real waiting. TestHost answers the driver's questions
 * from public fields that a test sets, and it counts status refreshes.
 */
#pragma once
// Helpers shared by the timing tests: a Qt application for timers and sockets, a byte carrier
// that delivers bytes at set times of a manual clock, and a host that records what it is asked.

#include "chron/ByteDevice.h"
#include "chron/Clock.h"
#include "chron/TickClock.h"

#include <QCoreApplication>

#include <string>
#include <utility>
#include <vector>

namespace wavelo::chron::test {

// argc and argv are static because QCoreApplication keeps references to them for its whole life;
// the application is made once per process and is shared by every later test.
inline void ensureApp() {
    static int argc = 1;
    static char name[] = "test_chron";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// With the defaults the body sits between the bytes 0x01 and 0x04.
inline std::string frame(const std::string& body, char start = '\x01', char end = '\x04') {
    return std::string(1, start) + body + std::string(1, end);
}

// Bytes become readable when the manual clock reaches their time; waiting moves the clock.
class ScriptedDevice : public ByteDevice {
public:
    // Chunks are (clock ms, bytes) pairs and must be in time order: release stops at the first
    // chunk that is not yet due, so a later entry with an earlier time waits behind it.
    ScriptedDevice(ManualTickClock& clock, std::vector<std::pair<std::uint32_t, std::string>> chunks)
        : m_clock(clock), m_chunks(std::move(chunks)) {}
    Status open(const LineSettings&) override {
        m_open = true;
        return {};
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    std::int64_t bytesAvailable() override {
        // Releasing first means the count reflects the clock as it is now, not as it was at the
        // last read.
        release();
        return static_cast<std::int64_t>(m_ready.size());
    }
    std::string read(std::size_t max) override {
        release();
        // Bytes beyond max stay in m_ready for the next read.
        std::string out = m_ready.substr(0, max);
        m_ready.erase(0, out.size());
        return out;
    }
    bool write(std::string_view b) override {
        written.append(b);
        return true;
    }
    // If the next chunk is due within ms, the clock jumps to its time (never backwards) and the
    // call returns true; otherwise the full ms pass. Example: clock 1000, ms 10, chunk at 1005
    // gives clock 1005 and true, while a chunk at 1020 gives clock 1010 and false.
    bool waitForInput(int ms) override {
        ++waits;
        std::uint32_t until = m_clock.uptimeMs() + static_cast<std::uint32_t>(ms);
        if (m_next < m_chunks.size() && m_chunks[m_next].first <= until) {
            m_clock.setMs(std::max(m_clock.uptimeMs(), m_chunks[m_next].first));
            release();
            return true;
        }
        m_clock.setMs(until);
        return false;
    }
    // Everything the driver wrote, in order, for tests to inspect.
    std::string written;
    int waits = 0;

private:
    void release() {
        while (m_next < m_chunks.size() && m_chunks[m_next].first <= m_clock.uptimeMs())
            m_ready += m_chunks[m_next++].second;
    }
    ManualTickClock& m_clock;
    std::vector<std::pair<std::uint32_t, std::string>> m_chunks;
    // Index of the first chunk not yet moved into m_ready.
    std::size_t m_next = 0;
    std::string m_ready;
    bool m_open = false;
};

class TestHost : public IChronHost {
public:
    bool TakeManualTimes() override { return takeManual; }
    bool PoolHasLaneZero() override { return laneZero; }
    void RefreshStatus(bool) override { ++refreshes; }
    // When no translate function is set, event and heat pass through unchanged.
    void TranslateEventHeat(std::int32_t& eventNo, std::string& heatText) override {
        if (translate)
            translate(eventNo, heatText);
    }
    bool takeManual = false;
    bool laneZero = false;
    // Counts calls whatever the flag passed.
    int refreshes = 0;
    std::function<void(std::int32_t&, std::string&)> translate;
};

} // namespace wavelo::chron::test
