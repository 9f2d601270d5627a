#pragma once
// Small builders the dialogs share.

#include <QLabel>

namespace wavelo::gui {

// A label for `buddy` with an object name, so that the dialog's language section reaches it.
inline QLabel* buddyLabel(const char* name, const char* text, QWidget* buddy) {
    auto* l = new QLabel(QString::fromUtf8(text));
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}

} // namespace wavelo::gui
