#pragma once
// Colorado scoreboard line: the lane and place lines a Colorado system sends to its scoreboard.
// 9600 baud, 8 data bits, no parity, 1 stop bit. No event or heat numbers.
//
// Messages are framed SOH (0x01) body CR (0x0D); positions count from 1 in the body:
//   13 characters            the running time; " 1." at 6..8 after times were shown means a new
//                            race started (a new-heat record)
//   14 or more characters    lane line; lane-first: 3..4 lane, 5..6 place, 7..14 time text;
//                            place-first: 3..4 place, 5..6 lane. A place gives kind "A", two
//                            blanks kind "I". SOH "  04 2 1:02.34" CR: lane 4, place 2, 1:02.34.
// The lap of a record is the count of lane lines of its lane since the heat began.
// Lane lines shorter than 14 characters, garbled times and lanes outside 0..10 are dropped with
// a warning.
#include "chron/Clock.h"

#include <array>

namespace wavelo::chron {

class TClockColoradoSCB : public TClock {
public:
    using TClock::TClock;
    void SetDefaults() override;
    void ResetHeat() override { m_laps.fill(0); }
    std::optional<TLineRec> ReadRecord() override;

    // "Lane/Place" (true) or "Place/Lane" (false), chosen in the setup window.
    void setLaneFirst(bool laneFirst) { m_laneFirst = laneFirst; }
    bool laneFirst() const { return m_laneFirst; }

private:
    std::array<int, kLaneCount> m_laps{};
    bool m_timesSeen = false;
    bool m_laneFirst = true;
};

} // namespace wavelo::chron
