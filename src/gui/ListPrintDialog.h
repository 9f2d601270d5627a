#pragma once
// The frame of the small windows that print one list: the choices in a form (events, a club mask,
// whatever else the list takes), "Print ..." and "Close"; the choices are kept per list in the
// meet's settings, and the list goes to the print dialog (print, preview, PDF, HTML or text).

#include "reports/TVelReport.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QVBoxLayout;

namespace wavelo::app {
class IPersistable;
}

namespace wavelo::gui {

struct AppContext;
class MainWindow;

class ListPrintDialog : public QDialog {
    Q_OBJECT
public:
    ~ListPrintDialog() override;

    QLineEdit* eventsField() const { return m_events; }
    QLineEdit* clubsField() const { return m_clubs; }
    // A fresh report of the list with the dialog's choices (which are kept first); it lives until
    // the next call or the dialog's end.
    reports::TVelReport& prepareReport();
    void print();

protected:
    // `formClass` names the window's texts in the language files; `section` the meet settings
    // section that keeps this list's choices.
    ListPrintDialog(AppContext& ctx, const char* objectName, const char* formClass, const char* section,
                    QWidget* parent);

    QLineEdit* addEventsField();
    QLineEdit* addClubsField();
    // A kept line of the form or a kept check box under it.
    QLineEdit* addLine(const char* name, const char* label, const char* labelText);
    QCheckBox* addCheck(const char* name, const char* text);
    void keep(app::IPersistable* control) { m_own.push_back(control); }
    QFormLayout* form() const { return m_form; }
    // Adds the buttons, translates the window and loads the kept choices; the last call of the
    // derived constructor.
    void finishSetup();

    // Sets the list up on `report`; what it returns lives as long as the report.
    virtual std::shared_ptr<void> setupList(reports::TVelReport& report) = 0;
    // False when the list cannot be printed now (no meet open).
    virtual bool canPrint() const;
    std::string eventsText() const;
    std::string clubsText() const;

    AppContext& m_ctx;

private:
    const char* m_section;
    QVBoxLayout* m_lay;
    QFormLayout* m_form;
    QLineEdit* m_events = nullptr;
    QLineEdit* m_clubs = nullptr;
    std::vector<app::IPersistable*> m_own;
    std::unique_ptr<reports::TVelReport> m_report;
    std::shared_ptr<void> m_list;
};

// Binds a command to its list window, titled as the command; with `needsMeet` the command does
// nothing while no meet is open.
void installListCommand(AppContext& ctx, MainWindow& window, const char* command,
                        std::function<std::unique_ptr<QDialog>()> make, bool needsMeet = true);

} // namespace wavelo::gui
