/*
 * Creates the shared context, falling back to the configured data directory when none is given,
 * and routes core text lookups through app::tr.
 */
#include "gui/AppContext.h"

#include "app/TLanguage.h"
#include "core/values/Texts.h"

namespace wavelo::gui {

AppContext::AppContext(core::TVelIniFile& programSettings, std::string dataDir) : settings(programSettings) {
    if (dataDir.empty())
        dataDir = config().dataDirectory();
    store = std::make_unique<store::MeetStore>(dataDir, &settings);
}

void installLanguageLookups() {
    core::setTextLookup([](std::string_view id) { return app::tr(id); });
}

} // namespace wavelo::gui
