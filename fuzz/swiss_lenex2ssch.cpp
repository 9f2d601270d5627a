// libFuzzer target: the Lenex to SSCHV central results converter on whatever document the Lenex
// reader makes of the input: clubs, persons, results with splits, relays with positions that name
// any person, events that are missing or odd.
// Run: build/<dir>/fuzz/swiss_lenex2ssch -max_total_time=600 -max_len=65536
#include "exchange/Lenex.h"
#include "exchange/LenexToSschv.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
// The individual and relay disciplines the converter fills most: (factor, stroke, distance index).
const wavelo::exchange::SschvSlots& slots() {
    static const wavelo::exchange::SschvSlots s = [] {
        wavelo::exchange::SschvSlots t;
        for (int d = 0; d < 8; ++d)
            for (int stroke = 0; stroke < 5; ++stroke) {
                t.add(0, stroke, d, 1 + (d * 5 + stroke) % 23);
                t.add(1, stroke, d, 24 + (d * 5 + stroke) % 23);
            }
        return t;
    }();
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    wavelo::exchange::TLenex doc;
    // A document with errors is still walked: the converter must take any tree.
    (void)doc.loadFromBytes(std::move(bytes), "fuzz.lef");
    if (!doc.hasCompetitions())
        return 0;
    wavelo::exchange::LenexToSschvReport report;
    (void)wavelo::exchange::buildLenexToSschv(doc, slots(), {}, report);
    return 0;
}
