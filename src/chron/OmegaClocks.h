#pragma once
// Drivers for the Omega timing systems.

#include "chron/Clock.h"

#include <array>

namespace wavelo::chron {

// OSM 6 with its data module (and ARES 21). 9600 baud, 7 data bits, even parity, 1 stop bit.
//
// Every message is framed: SOH (0x01) body EOT (0x04). Positions below count from 1 in the body.
//   keep-alive   0x12 '9' 0x14 'T' 'P'                                 -> kind "X"
//   header (18)  H3 '1': summary; H4 kind; H5 flag ('M' manual); H6..H7 lane mask;
//                H10..H12 event; H13..H14 heat; H17..H18 place. H3 '4' or '6': other
//                message types, not used (they clear a pending header).
//   data (19)    D3 LF; D4 lane; D5..D6 lap; D11..D18 time text ("   23.45", " 1:02.34");
//                for reaction and take-over: D13 sign, D15 seconds digit, D17..D18 hundredths.
// A data message makes a record only right after a header; the header is used once.
class TClockOsm6 : public TClock {
public:
    using TClock::TClock;
    void SetDefaults() override;
    std::optional<TLineRec> ReadRecord() override;
    void HeatCompleted() override;
    void ResetHeat() override {}

    static constexpr int kHeaderLength = 18;
    static constexpr int kDataLength = 19;

private:
    std::string m_header;
};

class TClockAres21 : public TClockOsm6 {
public:
    using TClockOsm6::TClockOsm6;
    void SetDefaults() override;
};

// OSM 6 without its data module (and OSM 5). Unframed lane messages:
//   BS (0x08), LF bytes (skipped), P (place digit), one byte (skipped), then 13 characters T:
//   T2..T3 lane, T5..T12 time text. T8..T12 " 0.00" is a reset: a new heat begins.
// A place digit 0 with a real time is not a result. The laps of a lane are counted here.
class TClockOsm6NM : public TClock {
public:
    using TClock::TClock;
    void SetDefaults() override;
    std::optional<TLineRec> ReadRecord() override;
    void ResetHeat() override { m_laps.fill(0); }

private:
    std::array<int, kLaneCount> m_laps{};
};

class TClockOsm5 : public TClockOsm6NM {
public:
    using TClockOsm6NM::TClockOsm6NM;
    void SetDefaults() override;
};

// PowerTime. 9600 baud, 8 data bits, no parity, 1 stop bit. Framed STX (0x02) body CR (0x0D):
//   start  (16)  'F' ... c15 '1'          -> kind "S" (and a new heat when times were seen)
//   finish (20)  'G' ... c5..c7 lane, c10..c15 MMSShh, c17 '1' manual -> kind "A", lap 999
class TClockPowerTime : public TClock {
public:
    using TClock::TClock;
    void SetDefaults() override;
    std::optional<TLineRec> ReadRecord() override;

private:
    bool m_startPending = false;
    bool m_timesSeen = false;
};

// Reads a decimal number, blanks around it allowed; 0 when it is not one.
int omegaNumber(std::string_view text);

} // namespace wavelo::chron
