#pragma once
// Daktronics OmniSport 1000 result blocks. 9600 baud, 8 data bits, even parity, 2 stop bits.
//
// Text lines ended by LF (10), read without blanks or control characters around them; a line not
// complete within 10 ticks waits for the next poll. Positions count from 1:
//   "EVENT: 12 HEAT: 3"     event at 7..9, heat text at 16..17 as it stands (" 3"); a new heat
//   "LAP 2" / "LENGTH 2"    the lap of the times that follow (second word)
//   "LN ..."                column heading, ignored
//   "4   1:02.34"           lane digit at 1, time text at 4..11: kind "A" with the current lap
//   three empty lines       end of the block: kind "Z"
// A heat text with control characters, a negative lap and a garbled time drop their line with a
// warning.
#include "chron/ChronDataBuf.h"
#include "chron/Clock.h"

namespace wavelo::chron {

class TClockDaktronics1000 : public TClock {
public:
    using TClock::TClock;
    void SetDefaults() override;
    std::optional<TLineRec> ReadRecord() override;

private:
    // The next line; "$$$" when none is complete within 10 ticks.
    std::string readDaktronicsLine(std::int64_t& start);
    void takeLine(std::string_view line, std::int64_t start, bool& stop);

    int m_eventNo = 0;
    std::string m_heatText;
    int m_lap = 0;
    int m_emptyLines = 0;
    TLineRecQueue m_queue;
};

} // namespace wavelo::chron
