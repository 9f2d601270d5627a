/*
 * Builds the dialog for one of the four participant lists and turns its event and club choices
 * into a list on the report. installParticipantCommands links each Entries command to a factory
 * that creates the dialog for that command's kind. When the list is run, setupList builds either a
 * ConfirmationList or a ParticipantList sorted by event, club or swimmer. It then sets that list
 * up on the report with the events text and returns it.
 */
#include "gui/ParticipantListDialog.h"

#include "gui/AppContext.h"
#include "gui/MainWindow.h"
#include "reports/lists/ParticipantList.h"

#include <QCheckBox>

namespace wavelo::gui {

namespace {

// Each list keeps its own choices: a confirmation for one club is no reason to narrow the next
// participant list.
const char* settingsSection(ParticipantListKind kind) {
    switch (kind) {
    case ParticipantListKind::ByEvent: return "TdlgTnRnList";
    case ParticipantListKind::ByClub: return "TdlgTnClubList";
    case ParticipantListKind::BySwimmer: return "TdlgTnSwimerList";
    // Confirmation leaves the switch and reaches the final return, so every path returns a name.
    case ParticipantListKind::Confirmation: break;
    }
    return "TdlgTnConfirmList";
}

} // namespace

ParticipantListDialog::ParticipantListDialog(AppContext& ctx, ParticipantListKind kind, QWidget* parent)
    : ListPrintDialog(ctx, "dlgTnList", "TdlgTnList", settingsSection(kind), parent), m_kind(kind) {
    setWindowTitle(QStringLiteral("Participant list"));
    addEventsField();
    addClubsField();
    if (kind == ParticipantListKind::Confirmation)
        m_withdrawn = addCheck("chkWithdrawn", "Withdrawn entries pay too");
    finishSetup();
}

std::shared_ptr<void> ParticipantListDialog::setupList(reports::TVelReport& report) {
    if (m_kind == ParticipantListKind::Confirmation) {
        reports::ConfirmationOptions o;
        o.clubs = clubsText();
        o.countWithdrawn = m_withdrawn && m_withdrawn->isChecked();
        auto list = std::make_shared<reports::ConfirmationList>(*m_ctx.store, o);
        list->setup(report, eventsText());
        return list;
    }
    // Confirmation has already returned above, so the last branch here is reached only by
    // BySwimmer.
    const auto order = m_kind == ParticipantListKind::ByEvent  ? reports::ParticipantOrder::ByEvent
                       : m_kind == ParticipantListKind::ByClub ? reports::ParticipantOrder::ByClub
                                                               : reports::ParticipantOrder::BySwimmer;
    auto list = std::make_shared<reports::ParticipantList>(*m_ctx.store, order, clubsText());
    list->setup(report, eventsText());
    return list;
}

void installParticipantCommands(AppContext& ctx, MainWindow& window) {
    const std::pair<const char*, ParticipantListKind> commands[] = {
        {"ActTnRnList", ParticipantListKind::ByEvent},
        {"ActTnClubList", ParticipantListKind::ByClub},
        {"ActTnSwimerList", ParticipantListKind::BySwimmer},
        {"ActTnConfirmList", ParticipantListKind::Confirmation}};
    for (const auto& [command, kind] : commands)
        installListCommand(ctx, window, command, [&ctx, &window, kind = kind] {
            return std::make_unique<ParticipantListDialog>(ctx, kind, &window);
        });
}

} // namespace wavelo::gui
