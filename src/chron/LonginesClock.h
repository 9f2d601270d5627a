#pragma once
// Longines TL 6000. 9600 baud, 7 data bits, no parity, 1 stop bit. The system sends no event or
// heat numbers.
//
// Messages are introduced by 'Q' and a type letter; bytes between messages are skipped.
//   "QG"                      a new heat (the system was reset)
//   "QA" T1..T13              a time; positions count from 1 in T:
//       T1        lane digit (lane 10 arrives as 0)
//       T2        place digit, 0 for the first
//       T3..T4    n, the split counted back from the finish; blank or 0: the final time
//       T5..T10   minutes, seconds, hundredths as six digits (MMSShh)
//       T11..T13  not used
// A time with n > 0 is kind "I" with lap -n (the n-th split before the finish); else kind "A" with
// lap 999. "QA" + "40 2010234   " is lane 4, place 1, lap -2, 1:02.34.
//
// Damage: a 'Q' inside the 13 bytes means bytes were lost; the time is dropped there and reading
// starts again at that 'Q'. Non-digits where digits belong, and a negative n, drop the time.

#include "chron/Clock.h"

namespace wavelo::chron {

class TClockTL6000 : public TClock {
public:
    using TClock::TClock;
    void SetDefaults() override;
    std::optional<TLineRec> ReadRecord() override;

    static constexpr int kTimeLength = 13;
};

} // namespace wavelo::chron
