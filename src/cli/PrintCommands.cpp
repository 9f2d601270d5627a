// Commands: print startlist|resultlist|heatresult|schedule.

#include "cli/Command.h"

namespace wavelo::cli {

void registerPrintCommands(Registry& registry) { (void)registry; }

} // namespace wavelo::cli
