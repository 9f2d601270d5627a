#pragma once
// Saved window placements: section "Windows", key = the window's name, value
// "left,top,width,height,state" (state 0 normal, 1 minimised, 2 maximised; the rectangle is the
// normal placement even for a maximised window).

#include "app/SettingsTypes.h"

#include <optional>
#include <string>

namespace wavelo::app {

struct WindowPlacement {
    int left = 0, top = 0, width = 0, height = 0, state = 0;
};

// How windows are saved when they close: 0 those marked "auto save", 1 every window, 2 none.
enum class WindowSaveMode { AutoSaveOnly = 0, All = 1, None = 2 };

std::string encodePlacement(const WindowPlacement& p);
std::optional<WindowPlacement> decodePlacement(const std::string& text);

struct ScreenSize {
    int width = 0, height = 0;
};

struct RestoredPlacement {
    bool centred = false;      // centre the window (nothing usable was saved)
    WindowPlacement placement; // left/top always; width/height only for sizeable windows
};

// The rule for putting a window back: left and top are clamped into the screen, the size is taken
// (capped at the screen) only for sizeable windows, and a window that would lie off screen is centred.
RestoredPlacement restorePlacement(const std::optional<WindowPlacement>& saved, ScreenSize screen, bool sizeable,
                                   int currentWidth, int currentHeight);

std::optional<WindowPlacement> loadPlacement(const IniFileBase& settings, const std::string& windowName);
Status savePlacement(IniFileBase& settings, const std::string& windowName, const WindowPlacement& p,
                     WindowSaveMode mode, bool autoSave);

} // namespace wavelo::app
