/*
 * A print dialog for three forms chosen by PrintedFormKind: the lane start list, relay line-ups
 * and start cards. The kind picks the settings section and which fields the base dialog shows.
 * setupList later builds the matching list object from the store and those fields and sets the
 * report up through it. installPrintedFormCommands binds one main-window command to each kind.
 */
#include "gui/PrintedFormsDialog.h"

#include "gui/AppContext.h"
#include "gui/MainWindow.h"
#include "reports/lists/LaneStartList.h"
#include "reports/lists/RelayLineups.h"
#include "reports/lists/StartCards.h"
#include "store/lifecycle/MeetStore.h"

#include <QCheckBox>

namespace wavelo::gui {

namespace {

// StartCards breaks out of the switch and shares the fallback return with any value outside the
// enum.
const char* settingsSection(PrintedFormKind kind) {
    switch (kind) {
    case PrintedFormKind::LaneStartList: return "TdlgLaneStartList";
    case PrintedFormKind::RelayNames: return "TdlgRelayNames";
    case PrintedFormKind::StartCards: break;
    }
    return "TdlgStartCards";
}

} // namespace

PrintedFormDialog::PrintedFormDialog(AppContext& ctx, PrintedFormKind kind, QWidget* parent)
    : ListPrintDialog(ctx, "dlgPrintedForm", "TdlgPrintedForm", settingsSection(kind), parent), m_kind(kind) {
    // Every kind gets the events field, relay line-ups and start cards also get the club mask, and
    // only the start cards get the order box. m_byClub stays null for the other kinds.
    addEventsField();
    if (kind != PrintedFormKind::LaneStartList)
        addClubsField();
    if (kind == PrintedFormKind::StartCards)
        m_byClub = addCheck("chkByClub", "Sorted by club and name");
    finishSetup();
}

// The list is returned as shared_ptr<void>; whoever holds it keeps the list object alive under a
// type-free handle.
std::shared_ptr<void> PrintedFormDialog::setupList(reports::TVelReport& report) {
    store::MeetStore& store = *m_ctx.store;
    switch (m_kind) {
    case PrintedFormKind::LaneStartList: {
        // The event-list options come from the meet's ini only when a meet is open; otherwise the
        // defaults are used.
        core::TVelIniFile* ini = m_ctx.meetOpen() ? store.meetingIni() : nullptr;
        auto list = std::make_shared<reports::LaneStartList>(store, ini ? reports::readListOptions(*ini)
                                                                        : reports::EventListOptions{});
        list->setup(report, eventsText());
        return list;
    }
    case PrintedFormKind::RelayNames: {
        reports::RelayFormOptions o;
        o.clubs = clubsText();
        auto list = std::make_shared<reports::RelayLineups>(store, o);
        list->setup(report, eventsText());
        return list;
    }
    case PrintedFormKind::StartCards: break;
    }
    reports::StartCardOptions o;
    o.clubs = clubsText();
    // Treated as false when the box does not exist.
    o.byClub = m_byClub && m_byClub->isChecked();
    auto list = std::make_shared<reports::StartCards>(store, o);
    list->setup(report, eventsText());
    return list;
}

void installPrintedFormCommands(AppContext& ctx, MainWindow& window) {
    const std::pair<const char*, PrintedFormKind> commands[] = {{"ActLaneStartliste", PrintedFormKind::LaneStartList},
                                                                {"ActRelayNames", PrintedFormKind::RelayNames},
                                                                {"ActStartkarten", PrintedFormKind::StartCards}};
    // kind is copied into the lambda, which captures a structured binding by name. ctx and window
    // are captured by reference, so both must outlive the installed command.
    for (const auto& [command, kind] : commands)
        installListCommand(ctx, window, command, [&ctx, &window, kind = kind] {
            return std::make_unique<PrintedFormDialog>(ctx, kind, &window);
        });
}

} // namespace wavelo::gui
