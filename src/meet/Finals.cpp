#include "meet/Finals.h"

#include "store/lifecycle/MeetStore.h"

namespace wavelo::meet {

Status qualifyFromHeats(store::TMeetStore&, int, int) { return {}; }
Status qualifyFromSemis(store::TMeetStore&, int, int) { return {}; }

} // namespace wavelo::meet
