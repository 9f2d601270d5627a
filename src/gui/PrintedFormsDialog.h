#pragma once
// Printing the lane start list, the relay line-ups per club and the start cards: the events, for the
// last two a club mask, for the cards their order; the list goes to the print dialog (print,
// preview, PDF, HTML or text file).

#include "reports/TVelReport.h"
#include "reports/lists/ListFrame.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace wavelo::app {
class IPersistable;
}

namespace wavelo::gui {

struct AppContext;
class MainWindow;

enum class PrintedFormKind { LaneStartList, RelayNames, StartCards };

class PrintedFormDialog : public QDialog {
    Q_OBJECT
public:
    PrintedFormDialog(AppContext& ctx, PrintedFormKind kind, QWidget* parent = nullptr);
    ~PrintedFormDialog() override;

    QLineEdit* eventsField() const { return m_events; }
    QLineEdit* clubsField() const { return m_clubs; }
    QCheckBox* byClubBox() const { return m_byClub; }
    // A fresh report of the list with the dialog's choices; it lives until the next call or the
    // dialog's end.
    reports::TVelReport& prepareReport();
    void print();

private:
    AppContext& m_ctx;
    PrintedFormKind m_kind;
    QLineEdit* m_events = nullptr;
    QLineEdit* m_clubs = nullptr;
    QCheckBox* m_byClub = nullptr;
    std::vector<app::IPersistable*> m_own;
    std::unique_ptr<reports::TVelReport> m_report;
    std::unique_ptr<reports::EventListFrame> m_list;
};

// ActLaneStartliste, ActRelayNames, ActStartkarten.
void installPrintedFormCommands(AppContext& ctx, MainWindow& window);

} // namespace wavelo::gui
