#pragma once
// Printing the organiser's lists: the club list and club address labels, the swimmer lists, the
// event structure, entry forms, the meet overview, the penalty fees, the split differences per
// lane, ribbon labels and the best results by points. Each command opens this dialog with the
// choices its list takes; the list goes to the print dialog (print, preview, PDF, HTML or text).

#include "gui/ListPrintDialog.h"

class QComboBox;
class QSpinBox;

namespace wavelo::gui {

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

class OrganiserListDialog : public ListPrintDialog {
    Q_OBJECT
public:
    OrganiserListDialog(AppContext& ctx, OrganiserListKind kind, QWidget* parent = nullptr);

    QLineEdit* ranksField() const { return m_ranks; }
    QLineEdit* typesField() const { return m_types; }
    QCheckBox* optionBox() const { return m_option; }
    QComboBox* sheetBox() const { return m_sheet; }

protected:
    // A list that cannot be set up fails when it runs, with its message.
    std::shared_ptr<void> setupList(reports::TVelReport& report) override;
    bool canPrint() const override;

private:
    OrganiserListKind m_kind;
    QLineEdit* m_ranks = nullptr;
    QLineEdit* m_types = nullptr;
    QCheckBox* m_option = nullptr;
    QComboBox* m_sheet = nullptr;
    QSpinBox* m_skip = nullptr;
    QSpinBox* m_number = nullptr;
};

// ActKlubPrnList, ActKlubPrnLabel, ActSwimerPrnList, ActSwimerPrnListOriginal, ActEventList,
// ActEntryForm, ActPrintMeeting, ActReuegeldList, ActReuegeldNames, ActSplitDiffForLane,
// ActRibbonLabels, ActLenRanglist, ActAccreditationCard, ActAccessPrintOverview,
// ActFsnSchiriRapport.
void installOrganiserListCommands(AppContext& ctx, MainWindow& window);

} // namespace wavelo::gui
