#pragma once
// The configuration window: every option of section "Config" (and the switches of "Special") as
// persisted controls named by their keys. OK saves them; a changed data directory is created and
// switched to, or refused (the old one stays) when it cannot be created.

#include <QDialog>

#include <string>
#include <vector>

class QTabWidget;

namespace wavelo::app {
class IPersistable;
}

namespace wavelo::gui {

struct AppContext;

class ConfigDialog : public QDialog {
    Q_OBJECT
public:
    ConfigDialog(AppContext& ctx, QWidget* parent = nullptr);

    // What OK does; false when the new data directory was refused.
    bool apply();
    bool dataDirectoryChanged() const { return m_dirChanged; }
    QWidget* control(const std::string& key) const;

    // Today's date in a pattern of the settings ("d. mmmm yyyy").
    static QString previewDate(const QString& pattern, const QDate& date);

private:
    void load();
    void resetWindows();

    AppContext& m_ctx;
    QTabWidget* m_tabs = nullptr;
    std::vector<app::IPersistable*> m_controls; // section "Config"
    std::vector<app::IPersistable*> m_special;  // section "Special"
    std::string m_oldDataDir;
    bool m_dirChanged = false;
};

} // namespace wavelo::gui
