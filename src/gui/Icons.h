#pragma once
// Icons of the desktop's theme by their freedesktop names, so the program looks like the other
// programs of the desktop. Where the theme has no such icon (a bare window manager, the offscreen
// platform), the program draws a plain one of its own, so a button never ends up empty.

#include <QIcon>
#include <QString>

namespace wavelo::gui {

// Names with a drawn fallback: go-first, go-previous, go-next, go-last, zoom-in, zoom-out,
// zoom-original, zoom-fit-width, zoom-fit-best, document-print, document-new, document-close,
// preferences-system, system-users, contact-new.
QIcon themeIcon(const QString& name);

} // namespace wavelo::gui
