#pragma once
// Small builders the dialogs share.

#include <QLabel>

namespace wavelo::gui {

// A label for `buddy` (may be null) with an object name, so that the window's language section
// reaches it.
inline QLabel* buddyLabel(const char* name, const char* text, QWidget* buddy, QWidget* parent = nullptr) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

} // namespace wavelo::gui
