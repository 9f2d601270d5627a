#pragma once
// What the windows of the desktop program share for the whole run: the program settings, the meet
// store (base database and the open meet) and the message helpers.

#include "app/ProgramSettings.h"
#include "gui/QtPrompter.h"
#include "store/lifecycle/MeetClaim.h"
#include "store/lifecycle/MeetStore.h"

#include <functional>
#include <memory>
#include <string>

namespace wavelo::timing {
class ScoreboardService;
}

namespace wavelo::gui {

struct AppContext {
    // `dataDir` empty: the configured data directory.
    explicit AppContext(core::TVelIniFile& programSettings, std::string dataDir = {});

    core::TVelIniFile& settings;
    std::unique_ptr<store::MeetStore> store;
    // This desktop's hold on the open meet; none while it is open read-only.
    std::unique_ptr<store::MeetClaim> claim;
    QtPrompter prompter;
    // The scoreboard servers, owned by the main window (none in windows tested alone).
    timing::ScoreboardService* scoreboard = nullptr;
    // Called after every ranking that stored places (the main window starts an automatic backup).
    std::function<void()> afterRanking;

    app::Configuration config() const { return app::Configuration(settings); }
    bool meetOpen() const { return store && store->openMeetNumber() > 0; }
};

// Installs the language lookups: store messages and swim labels follow the loaded language.
void installLanguageLookups();

} // namespace wavelo::gui
