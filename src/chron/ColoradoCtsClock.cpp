/*
 * Decodes a stream of scoreboard bytes into timing records. ReadRecord splits the bytes into
 * control bytes, which select a channel and its flags, and readout bytes, which readout writes
 * into a per-channel eight-digit display. A completed lane display becomes an arrival or split, a
 * running lane marks a start, and the event-heat channel sets event and heat. Records are queued
 * and handed out one per ReadRecord call, with holdsRecords telling poll that more are waiting.
 * SetDefaults resets all this state, so each activation starts out of sync.
 */
#include "chron/ColoradoCtsClock.h"

namespace wavelo::chron {

namespace {
constexpr std::pair<int, int> kNothingShown{-1, -1};
// Display digits are stored as values 0 to 9; any other value is a blank or a non-digit symbol.
bool isDigit(std::uint8_t v) { return v <= 9; }
} // namespace

void ColoradoCtsClock::SetDefaults() {
    TClock::SetDefaults();
    m_port.setLine(LineSettings{9600, 8, Parity::Even, StopBits::One});
    // Each activation listens afresh.
    for (auto& d : m_display)
        d.fill(kBlank);
    m_shown.fill(kNothingShown);
    m_finished.fill(false);
    m_splits.fill(0);
    m_channel = -1;
    m_synced = m_raceOn = m_timesSeen = m_eventKnown = false;
    m_eventNo = 0;
    m_heatText.clear();
    m_queue.clear();
}

TLineRec ColoradoCtsClock::record(char k) const {
    TLineRec r;
    r.Kind = k;
    r.EventNo = m_eventNo;
    r.HeatText = m_heatText;
    // Start and new-heat records carry lap count 0.
    if (k == kind::NewHeat || k == kind::Start)
        r.LapCount = 0;
    return r;
}

void ColoradoCtsClock::newHeat(bool withRecord) {
    if (withRecord)
        m_queue.add(record(kind::NewHeat));
    m_timesSeen = false;
    m_finished.fill(false);
    m_splits.fill(0);
}

void ColoradoCtsClock::laneRunning(int lane) {
    // Whatever the lane showed before is gone from the board; the same time later is new.
    m_shown[static_cast<std::size_t>(lane)] = kNothingShown;
    // During a race, a running readout only clears that lane; a start is recorded when no race is
    // on or the lane had already finished.
    if (m_raceOn && !m_finished[static_cast<std::size_t>(lane)])
        return;
    // The new-heat record is queued only when the previous heat produced times.
    newHeat(m_timesSeen);
    m_queue.add(record(kind::Start));
    m_raceOn = true;
    m_synced = true;
}

void ColoradoCtsClock::laneShown(int lane) {
    const auto& d = m_display[static_cast<std::size_t>(lane)];
    // Minutes and tens of seconds may be blank; seconds, tenths and hundredths must be digits.
    for (int p = 2; p <= 4; ++p)
        if (!isDigit(d[p]) && d[p] != kBlank)
            return;
    for (int p = 5; p <= 7; ++p)
        if (!isDigit(d[p]))
            return;
    auto digit = [&](int p) { return isDigit(d[p]) ? d[p] : 0; };
    if (digit(4) > 5) {
        warn(byteAt(m_port.consumed() - 1) + ": lane " + std::to_string(lane) + " shows " + std::to_string(digit(4)) +
             "0 seconds");
        return;
    }
    // Positions 2-3 are minutes, 4-5 seconds, 6 tenths and 7 hundredths, with blanks as 0:
    // blank,1,2,3,4,5 gives 6000 + 2300 + 45 = 8345, that is 1:23.45.
    int hundredths = (digit(2) * 10 + digit(3)) * 6000 + (digit(4) * 10 + digit(5)) * 100 + digit(6) * 10 + digit(7);
    if (hundredths == 0)
        return;
    const std::uint8_t placeValue = d[1];
    int place = 0;
    // Position 1 is the place: 1 to 10 makes an arrival and blank a split; any other value is
    // warned about and dropped.
    if (placeValue >= 1 && placeValue <= 10)
        place = placeValue;
    else if (placeValue != kBlank) {
        warn(byteAt(m_port.consumed() - 1) + ": lane " + std::to_string(lane) + " shows place readout " +
             std::to_string(placeValue));
        return;
    }
    auto& shown = m_shown[static_cast<std::size_t>(lane)];
    // The board repeats its readout, so only a changed place or time is new.
    if (shown == std::pair<int, int>{place, hundredths})
        return;
    shown = {place, hundredths};
    // Until the first start or event change, readouts are remembered but not queued, so a race
    // already running when listening began yields no partial results.
    if (!m_synced)
        return;
    TLineRec r = record(place > 0 ? kind::Arrival : kind::Split);
    r.Lane = lane;
    r.Place = place;
    r.Time = core::fromHundredths(hundredths);
    if (place > 0) {
        r.LapCount = kFinalLap;
        m_finished[static_cast<std::size_t>(lane)] = true;
    } else {
        // Splits are numbered per lane from 1; the finishing record gets kFinalLap.
        r.LapCount = ++m_splits[static_cast<std::size_t>(lane)];
    }
    m_timesSeen = true;
    m_queue.add(r);
}

void ColoradoCtsClock::eventHeatShown() {
    const auto& d = m_display[kEventHeatChannel];
    std::string event, heat;
    for (int p = 0; p < 8; ++p) {
        if (!isDigit(d[p]) && d[p] != kBlank)
            return;
        // Positions 0-2 hold the event digits and 5-7 the heat digits; 3 and 4 must be blank.
        if (p >= 3 && p <= 4 && d[p] != kBlank)
            return; // another layout of the module: not an event and heat
        if (isDigit(d[p]))
            (p <= 2 ? event : heat) += static_cast<char>('0' + d[p]);
    }
    if (event.empty() && heat.empty())
        return;
    int eventNo = event.empty() ? 0 : std::stoi(event);
    // Leading zeros are dropped: heat digits 0,0,7 give heat text "7", and a blank heat gives an
    // empty text.
    std::string heatText = heat.empty() ? std::string() : std::to_string(std::stoi(heat));
    if (m_eventKnown && eventNo == m_eventNo && heatText == m_heatText)
        return;
    // The first event and heat seen are only taken over; a later change starts a new heat and
    // counts as being in sync.
    bool change = m_eventKnown;
    m_eventKnown = true;
    m_eventNo = eventNo;
    m_heatText = heatText;
    if (change) {
        newHeat(true);
        m_raceOn = false;
        m_synced = true;
    }
}

void ColoradoCtsClock::readout(std::uint8_t b) {
    if (m_channel < 0 || m_format)
        return;
    // Bits 4-6 give the digit position and the low four bits, inverted, give the value: 0x7A is
    // position 7, value 5.
    const int pos = (b >> 4) & 7;
    const std::uint8_t value = (b & 0x0F) ^ 0x0F;
    const bool lane = m_channel >= 1 && m_channel < kLaneCount;
    if (m_running) {
        if (lane && pos == 0)
            laneRunning(m_channel);
        return;
    }
    m_display[static_cast<std::size_t>(m_channel)][static_cast<std::size_t>(pos)] = value;
    // Position 7 is the last digit, so the display is evaluated once it is complete.
    if (pos != 7)
        return;
    if (lane)
        laneShown(m_channel);
    else if (m_channel == kEventHeatChannel)
        eventHeatShown();
}

std::optional<TLineRec> ColoradoCtsClock::ReadRecord() {
    while (m_queue.empty()) {
        auto b = m_port.ReadByte();
        if (!b)
            break;
        if (*b & 0x80) {
            // A byte with the top bit set selects the channel from bits 1-5, inverted, with bit 0
            // as the format flag and bit 6 as running: 0xBC selects channel 1 with neither flag
            // set.
            m_channel = ((*b >> 1) & 0x1F) ^ 0x1F;
            m_format = (*b & 1) != 0;
            m_running = (*b & 0x40) != 0;
        } else {
            readout(*b);
        }
    }
    auto r = m_queue.take();
    // Tells poll that queued records remain even when the port has no input left.
    m_dataWithoutPort = !m_queue.empty();
    return r;
}

} // namespace wavelo::chron
