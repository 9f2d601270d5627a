#pragma once
// Printing the participant lists (per event, club or swimmer) and the entry confirmations: the
// events, a club mask and, for the confirmations, whether withdrawn entries pay; the list goes to
// the print dialog (print, preview, PDF, HTML file).

#include "reports/TVelReport.h"
#include "reports/lists/ParticipantList.h"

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

enum class ParticipantListKind { ByEvent, ByClub, BySwimmer, Confirmation };

class ParticipantListDialog : public QDialog {
    Q_OBJECT
public:
    ParticipantListDialog(AppContext& ctx, ParticipantListKind kind, QWidget* parent = nullptr);
    ~ParticipantListDialog() override;

    QLineEdit* eventsField() const { return m_events; }
    QLineEdit* clubsField() const { return m_clubs; }
    // A fresh report of the list with the dialog's choices; it lives until the next call or the
    // dialog's end.
    reports::TVelReport& prepareReport();
    void print();

private:
    AppContext& m_ctx;
    ParticipantListKind m_kind;
    QLineEdit* m_events = nullptr;
    QLineEdit* m_clubs = nullptr;
    QCheckBox* m_withdrawn = nullptr;
    std::vector<app::IPersistable*> m_own;
    std::unique_ptr<reports::TVelReport> m_report;
    std::unique_ptr<reports::ParticipantList> m_list;
};

// The four commands of the Entries menu.
void installParticipantCommands(AppContext& ctx, MainWindow& window);

} // namespace wavelo::gui
