#pragma once
// Choosing the screen, print and help languages. A changed screen language is loaded at once and
// every open window is translated again.

#include "core/settings/TVelIniFile.h"

#include <QDialog>

class QListWidget;

namespace wavelo::gui {

class LanguageDialog : public QDialog {
    Q_OBJECT
public:
    LanguageDialog(core::IniFileBase& settings, QWidget* parent = nullptr);

    QListWidget* screenList() const { return m_screen; }
    // Selects a language by index in a list (false when it is not offered).
    static bool select(QListWidget* list, int index);
    // Stores and applies the choice (what OK does).
    void apply();

    // At first start (no language saved yet) the dialog comes before any other window.
    static bool needsFirstChoice(const core::IniFileBase& settings);

private:
    core::IniFileBase& m_settings;
    QListWidget *m_screen, *m_print, *m_help;
};

} // namespace wavelo::gui
