#pragma once
// Takes a heat from the timing buffer into the results: whether every lane of a heat has all its
// times (automatic mode waits for that), and the writing of the heat's times, splits, reaction and
// take-over values into its entry rows, through meet's result and split services in one
// transaction.

#include "chron/ChronDataBuf.h"
#include "chron/LineRec.h"
#include "meet/Results.h"

#include <string>

namespace wavelo::store {
class MeetStore;
}

namespace wavelo::timing {

struct HeatWrite {
    bool written = false;
    std::string problems; // one "- …" line per lane that needs a look; empty when all went well
    std::string log;      // M365 written, M366 already has results, M367 not in the start list
};

class HeatWriter {
public:
    explicit HeatWriter(store::MeetStore& store);

    // Penalty-fee level (`MReuegeld`) given to an idle lane marked as not started.
    void setPenaltyFee(int level) { m_penaltyFee = level; }

    // The heat of the meet that a record's event and heat text name; an error (M171 or M166) when
    // the meet has no such event or heat.
    Outcome<meet::HeatRef> heatOf(const chron::TLineRec& rec);

    // True when every lane of the meet has all its split times in the buffer, is idle by the
    // record's lane mask, or (without an entry) has none.
    bool heatComplete(chron::TChronDataBuf& buffer, const chron::TLineRec& rec, const meet::HeatRef& heat);

    // Writes the buffered times of the record's heat into `heat`. Without `force` a heat whose
    // entries already hold results is left alone (M366). Written records leave the buffer; on any
    // failure nothing is written and the records stay.
    Outcome<HeatWrite> writeHeat(chron::TChronDataBuf& buffer, const chron::TLineRec& rec, const meet::HeatRef& heat,
                                 bool force);

private:
    store::MeetStore& m_store;
    int m_penaltyFee = 0;
};

} // namespace wavelo::timing
