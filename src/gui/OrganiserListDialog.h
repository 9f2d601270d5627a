#pragma once
// Printing the organiser's lists: the club list and club address labels, the swimmer lists, the
// event structure, entry forms, the meet overview, the penalty fees, the split differences per
// lane, ribbon labels and the best results by points. Each command opens this dialog with the
// choices its list takes; the list goes to the print dialog (print, preview, PDF, HTML or text).

#include "reports/TVelReport.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace wavelo::app {
class IPersistable;
}

namespace wavelo::gui {

struct AppContext;
class MainWindow;

enum class OrganiserListKind {
    ClubList,
    ClubLabels,
    SwimmerList,
    SwimmerRegister,
    EventList,
    EntryForm,
    MeetOverview,
    PenaltyClubs,
    PenaltyNames,
    SplitDiff,
    Ribbons,
    BestPoints,
    AccreditationCards,
    AccreditationStatistics,
    RefereeReport
};

class OrganiserListDialog : public QDialog {
    Q_OBJECT
public:
    OrganiserListDialog(AppContext& ctx, OrganiserListKind kind, QWidget* parent = nullptr);
    ~OrganiserListDialog() override;

    QLineEdit* eventsField() const { return m_events; }
    QLineEdit* clubsField() const { return m_clubs; }
    QLineEdit* ranksField() const { return m_ranks; }
    QLineEdit* typesField() const { return m_types; }
    QCheckBox* optionBox() const { return m_option; }
    QComboBox* sheetBox() const { return m_sheet; }
    // A fresh report of the list with the dialog's choices; it lives until the next call or the
    // dialog's end. A list that cannot be set up fails when it runs, with its message.
    reports::TVelReport& prepareReport();
    void print();

private:
    AppContext& m_ctx;
    OrganiserListKind m_kind;
    QLineEdit* m_events = nullptr;
    QLineEdit* m_clubs = nullptr;
    QLineEdit* m_ranks = nullptr;
    QLineEdit* m_types = nullptr;
    QCheckBox* m_option = nullptr;
    QComboBox* m_sheet = nullptr;
    QSpinBox* m_skip = nullptr;
    QSpinBox* m_number = nullptr;
    std::vector<app::IPersistable*> m_own;
    std::unique_ptr<reports::TVelReport> m_report;
    std::shared_ptr<void> m_list; // the list object the report's events call
};

// ActKlubPrnList, ActKlubPrnLabel, ActSwimerPrnList, ActSwimerPrnListOriginal, ActEventList,
// ActEntryForm, ActPrintMeeting, ActReuegeldList, ActReuegeldNames, ActSplitDiffForLane,
// ActRibbonLabels, ActLenRanglist, ActAccreditationCard, ActAccessPrintOverview,
// ActFsnSchiriRapport.
void installOrganiserListCommands(AppContext& ctx, MainWindow& window);

} // namespace wavelo::gui
