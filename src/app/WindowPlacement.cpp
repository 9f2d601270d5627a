/*
 * Converts a window's placement to and from the text "left,top,width,height,state", stored under
 * "Windows" by window name, and fits a saved placement to the current screen. loadPlacement reads
 * and decodes the saved value, restorePlacement adjusts it for the screen, and savePlacement
 * writes only when the save mode allows it.
 */
#include "app/WindowPlacement.h"

#include "core/values/TextLists.h"

#include <algorithm>
#include <charconv>

namespace wavelo::app {

std::string encodePlacement(const WindowPlacement& p) {
    return std::to_string(p.left) + "," + std::to_string(p.top) + "," + std::to_string(p.width) + "," +
           std::to_string(p.height) + "," + std::to_string(p.state);
}

std::optional<WindowPlacement> decodePlacement(const std::string& text) {
    auto parts = core::splitList(text, ',');
    if (parts.size() != 5)
        return std::nullopt;
    int v[5];
    for (size_t i = 0; i < 5; ++i) {
        std::string s = core::trim(parts[i]);
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v[i]);
        if (s.empty() || ec != std::errc() || p != s.data() + s.size())
            return std::nullopt;
    }
    // Five valid numbers with an unknown state still decode, with the state becoming 0: " 10,
    // 20,800,600,7" gives {10, 20, 800, 600, 0}.
    if (v[4] < 0 || v[4] > 2)
        v[4] = 0;
    return WindowPlacement{v[0], v[1], v[2], v[3], v[4]};
}

RestoredPlacement restorePlacement(const std::optional<WindowPlacement>& saved, ScreenSize screen, bool sizeable,
                                   int currentWidth, int currentHeight) {
    RestoredPlacement r;
    r.placement = {0, 0, currentWidth, currentHeight, 0};
    if (!saved) {
        r.centred = true;
        return r;
    }
    WindowPlacement p = *saved;
    // Only a sizeable window takes the saved size, shrunk to at most 10 pixels less than the
    // screen; a fixed-size window keeps its current size.
    if (sizeable) {
        p.width = std::min(p.width, screen.width - 10);
        p.height = std::min(p.height, screen.height - 10);
    } else {
        p.width = currentWidth;
        p.height = currentHeight;
    }
    // Judged on the saved position: clamping first would pull every window back on screen.
    const bool outside = p.left > screen.width - 10 || p.left + p.width < 10 || p.top > screen.height - 30 ||
                         p.top + p.height < 10 || p.width <= 0 || p.height <= 0;
    // The clamped position is kept even when the window is to be centred. On a 1920x1080 screen, a
    // saved left of 2500 exceeds 1910, so the window counts as outside, is marked centred and has
    // its left clamped to 1910.
    p.left = std::clamp(p.left, 0, std::max(0, screen.width - 10));
    p.top = std::clamp(p.top, 0, std::max(0, screen.height - 10));
    r.placement = p;
    r.centred = outside;
    return r;
}

std::optional<WindowPlacement> loadPlacement(const IniFileBase& settings, const std::string& windowName) {
    if (!settings.valueExists("Windows", windowName))
        return std::nullopt;
    return decodePlacement(settings.readString("Windows", windowName, ""));
}

Status savePlacement(IniFileBase& settings, const std::string& windowName, const WindowPlacement& p,
                     WindowSaveMode mode, bool autoSave) {
    // A skipped write counts as success.
    if (mode == WindowSaveMode::None || (mode == WindowSaveMode::AutoSaveOnly && !autoSave))
        return Status::success();
    return settings.writeString("Windows", windowName, encodePlacement(p));
}

} // namespace wavelo::app
