#pragma once
// The frame of the calculation commands (seeding, ranking, finals): a selection text of events, the
// command's own options, a status line while it runs and a cancel button that is polled between
// events. Subclasses put their controls into optionsArea() and carry the work out in calculate().

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace wavelo::gui {

struct AppContext;

class CalcDialog : public QDialog {
    Q_OBJECT
public:
    // `formClass` names the language section and the settings section that keeps the last
    // selection text.
    CalcDialog(AppContext& ctx, const QString& formClass, QWidget* parent = nullptr);

    QLineEdit* selectionEdit() const { return m_selection; }
    QPushButton* startButton() const { return m_start; }
    QString selectionText() const;
    void setSelectionText(const QString& text);

    // Runs calculate() as the start button does; true when it completed.
    bool start();
    bool isRunning() const { return m_running; }
    // Polled by the work between events.
    bool cancelled() const { return m_cancelled; }
    // Shows a status line and keeps the window painting.
    void setStatus(const QString& text);
    // Translates the dialog from its language section (call at the end of a subclass constructor).
    void finishSetup();

protected:
    QVBoxLayout* optionsArea() const { return m_options; }
    // The work over the selection; returns false when it failed or was cancelled (the dialog
    // stays open then). Errors are shown by the work itself.
    virtual bool calculate(const std::string& selection) = 0;
    void reject() override;

    AppContext& m_ctx;

private:
    QString m_formClass;
    QLineEdit* m_selection = nullptr;
    QVBoxLayout* m_options = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_running = false;
    bool m_cancelled = false;
};

} // namespace wavelo::gui
