#pragma once
// Listens to the channel stream a Colorado console sends to its scoreboard (the CTS protocol of
// the Gen6 and older consoles, and of Gen7 in its legacy mode), for pools whose console feeds
// nothing but a scoreboard. 9600 baud (2400 on "slow" consoles), 8 data bits, even parity, 1 stop
// bit; the console never listens.
//
// Wire format: the scoreboard is up to 32 channels of 8 seven-segment readouts.
//   channel byte (bit 7 set)  bit 0: 0 readout values follow, 1 format bytes (decimal points,
//                             colons; not used); bit 6: the lane shows its running time;
//                             channel = ((byte >> 1) & 0x1F) XOR 0x1F
//   readout byte (bit 7 clear) bits 4..6 position 0..7, bits 0..3 the value XOR 0x0F:
//                             0..9 a digit, 10 shows "10" on the lane and place readouts,
//                             15 blank
// Readouts of one channel may come in any order and be interrupted by another channel (the
// running clock on channel 0 interleaves with everything); a channel byte repeated continues it.
//   channel 0                 running clock (not used)
//   channels 1..10            lane modules: position 0 lane, 1 place, 2..7 time MMSSth
//   channel 12                event at positions 0..2, heat at 5..7
//
// Records: a lane module that shows a time (its readout 7 written, not running) gives kind "A"
// with the place, or "I" (lap = the lane's count of splits) while the place is blank; the same
// display again gives nothing, a changed time gives the record again. A lane module switching to
// its running time starts a race: a start record, preceded by a new-heat record when times were
// shown since the last one. A new event or heat on channel 12 gives a new-heat record with it.
// The results standing on the board when listening begins belong to no known race: they are
// taken only after the first start or event/heat change.
#include "chron/ChronDataBuf.h"
#include "chron/Clock.h"

#include <array>

namespace wavelo::chron {

class ColoradoCtsClock : public TClock {
public:
    using TClock::TClock;
    void SetDefaults() override;
    std::optional<TLineRec> ReadRecord() override;

    static constexpr int kChannels = 32;
    static constexpr int kEventHeatChannel = 12;
    static constexpr int kBlank = 15;

private:
    void readout(std::uint8_t b);
    void laneShown(int lane);
    void eventHeatShown();
    void laneRunning(int lane);
    void newHeat(bool withRecord);
    TLineRec record(char kind) const;

    std::array<std::array<std::uint8_t, 8>, kChannels> m_display{};
    int m_channel = -1;
    bool m_format = false;
    bool m_running = false;
    // Per lane: the place and time last taken (-1: none), and whether it finished this race.
    std::array<std::pair<int, int>, kLaneCount> m_shown{};
    std::array<bool, kLaneCount> m_finished{};
    std::array<int, kLaneCount> m_splits{};
    bool m_synced = false;
    bool m_raceOn = false;
    bool m_timesSeen = false;
    bool m_eventKnown = false;
    int m_eventNo = 0;
    std::string m_heatText;
    TLineRecQueue m_queue;
};

} // namespace wavelo::chron
