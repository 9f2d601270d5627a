#pragma once
// Long work in steps: a modal progress window that shows the current step and the status texts of
// the data layer, keeps the window painting, and offers cancelling between steps.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QProgressDialog;
class QWidget;

namespace wavelo::gui {

struct AppContext;

// A window-modal progress dialog whose Cancel button speaks the program's language.
std::unique_ptr<QProgressDialog> makeProgressDialog(QWidget* parent, const QString& title);

class ProgressWindow {
public:
    struct Step {
        QString text;
        std::function<bool()> run; // false stops the work (the step has told the user why)
    };
    ProgressWindow(AppContext& ctx, QWidget* parent, const QString& title);
    ~ProgressWindow();
    // Runs the steps in order; false when one failed or the user cancelled between steps.
    bool run(const std::vector<Step>& steps);
    bool wasCancelled() const;

private:
    AppContext& m_ctx;
    std::unique_ptr<QProgressDialog> m_dialog;
    std::function<void(const std::string&)> m_oldStatus;
};

} // namespace wavelo::gui
