// Commands: result set, rank, finals, results.

#include "cli/Command.h"

namespace wavelo::cli {

void registerResultCommands(Registry& registry) { (void)registry; }

} // namespace wavelo::cli
