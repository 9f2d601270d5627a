#pragma once
// The rounds after the heats: qualification into semi-finals and finals, swim-offs, withdrawals.

#include "store/Result.h"

namespace wavelo::store {
class TMeetStore;
}

namespace wavelo::meet {

// Creates the next-round rows of one age group of an event from its heats ranks. Called by the
// heats ranking after it has written `Rang`, `Total` and `FinalsEff` of that age group.
Status qualifyFromHeats(store::TMeetStore& store, int event, int katCode);
// Creates the final's rows of an age group with semi-finals (`Finals` 4) from the semi-final ranks.
Status qualifyFromSemis(store::TMeetStore& store, int event, int katCode);

} // namespace wavelo::meet
