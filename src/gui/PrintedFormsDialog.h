#pragma once
// Printing the lane start list, the relay line-ups per club and the start cards: the events, for the
// last two a club mask, for the cards their order.

#include "gui/ListPrintDialog.h"

namespace wavelo::gui {

enum class PrintedFormKind { LaneStartList, RelayNames, StartCards };

class PrintedFormDialog : public ListPrintDialog {
    Q_OBJECT
public:
    PrintedFormDialog(AppContext& ctx, PrintedFormKind kind, QWidget* parent = nullptr);

    QCheckBox* byClubBox() const { return m_byClub; }

protected:
    std::shared_ptr<void> setupList(reports::TVelReport& report) override;

private:
    PrintedFormKind m_kind;
    QCheckBox* m_byClub = nullptr;
};

// ActLaneStartliste, ActRelayNames, ActStartkarten.
void installPrintedFormCommands(AppContext& ctx, MainWindow& window);

} // namespace wavelo::gui
