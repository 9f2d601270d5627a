// Commands: seed, startlist, schedule.

#include "cli/Command.h"

namespace wavelo::cli {

void registerSeedCommands(Registry& registry) { (void)registry; }

} // namespace wavelo::cli
