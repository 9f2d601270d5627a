#pragma once
// Printing the start lists: the events, the list type, clubs printed in bold, the first page number
// and the common list options; the list goes to the print dialog (print, preview, HTML file).

#include "reports/TVelReport.h"
#include "reports/lists/ListFrame.h"

#include <QDialog>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace wavelo::app {
class IPersistable;
}
namespace wavelo::reports {
class StartList;
}

namespace wavelo::gui {

struct AppContext;

class StartListDialog : public QDialog {
    Q_OBJECT
public:
    explicit StartListDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~StartListDialog() override;

    reports::EventListOptions listOptions() const;
    QLineEdit* eventsField() const { return m_events; }
    QComboBox* listTypeBox() const { return m_listType; }
    // Sets up a fresh report of the start list with the dialog's choices; it lives until the
    // next call or the dialog's end.
    reports::TVelReport& prepareReport();
    // Opens the print dialog over the start list.
    void print();
    // Keeps the choices with the meet for the next time.
    void saveOptions();

private:
    AppContext& m_ctx;
    QLineEdit* m_events = nullptr;
    QComboBox* m_listType = nullptr;
    QLineEdit* m_bold = nullptr;
    QSpinBox* m_firstPage = nullptr;
    QComboBox* m_clubText = nullptr;
    QSpinBox* m_minSingle = nullptr;
    QSpinBox* m_reserves = nullptr;
    std::vector<app::IPersistable*> m_own;    // kept under the dialog's name
    std::vector<app::IPersistable*> m_common; // the common list options, section "Rennen"
    std::unique_ptr<reports::TVelReport> m_report;
    std::unique_ptr<reports::StartList> m_list;
};

} // namespace wavelo::gui
