// Commands: export lenex.

#include "cli/Command.h"

namespace wavelo::cli {

void registerExportCommands(Registry& registry) { (void)registry; }

} // namespace wavelo::cli
