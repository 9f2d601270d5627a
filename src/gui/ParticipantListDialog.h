#pragma once
// Printing the participant lists (per event, club or swimmer) and the entry confirmations: the
// events, a club mask and, for the confirmations, whether withdrawn entries pay.

#include "gui/ListPrintDialog.h"

namespace wavelo::gui {

enum class ParticipantListKind { ByEvent, ByClub, BySwimmer, Confirmation };

class ParticipantListDialog : public ListPrintDialog {
    Q_OBJECT
public:
    ParticipantListDialog(AppContext& ctx, ParticipantListKind kind, QWidget* parent = nullptr);

protected:
    std::shared_ptr<void> setupList(reports::TVelReport& report) override;

private:
    ParticipantListKind m_kind;
    QCheckBox* m_withdrawn = nullptr;
};

// The four commands of the Entries menu.
void installParticipantCommands(AppContext& ctx, MainWindow& window);

} // namespace wavelo::gui
