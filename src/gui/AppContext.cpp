#include "gui/AppContext.h"

#include "app/TLanguage.h"
#include "store/values/Texts.h"

namespace wavelo::gui {

AppContext::AppContext(store::TVelIniFile& programSettings, std::string dataDir) : settings(programSettings) {
    if (dataDir.empty())
        dataDir = config().dataDirectory();
    store = std::make_unique<store::TMeetStore>(dataDir, &settings);
}

void installLanguageLookups() {
    store::setTextLookup([](std::string_view id) { return app::tr(id); });
}

} // namespace wavelo::gui
