#include "gui/ParticipantListDialog.h"

#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/MainWindow.h"
#include "gui/PersistedWidgets.h"
#include "gui/PrintDialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

constexpr const char* kSection = "TdlgTnList";

// Each list keeps its own choices: a confirmation for one club is no reason to narrow the next
// participant list.
const char* settingsSection(ParticipantListKind kind) {
    switch (kind) {
    case ParticipantListKind::ByEvent: return "TdlgTnRnList";
    case ParticipantListKind::ByClub: return "TdlgTnClubList";
    case ParticipantListKind::BySwimmer: return "TdlgTnSwimerList";
    case ParticipantListKind::Confirmation: break;
    }
    return "TdlgTnConfirmList";
}

} // namespace

ParticipantListDialog::ParticipantListDialog(AppContext& ctx, ParticipantListKind kind, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind) {
    setObjectName(QStringLiteral("dlgTnList"));
    setProperty("formClasses", QStringList{QString::fromLatin1(kSection)});
    setWindowTitle(QStringLiteral("Participant list"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* events = new PLineEdit(this);
    events->setObjectName(QStringLiteral("edtRnNumbs"));
    events->setPlaceholderText(QStringLiteral("1-10, 15"));
    m_events = events;
    auto* clubs = new PLineEdit(this);
    clubs->setObjectName(QStringLiteral("edtVereine"));
    clubs->setToolTip(QStringLiteral("Club mask: * and ?, ! excludes"));
    m_clubs = clubs;
    form->addRow(buddyLabel("lblRnNumbs", "Events (empty: all)", m_events), m_events);
    form->addRow(buddyLabel("lblVereine", "Clubs (empty: all)", m_clubs), m_clubs);
    lay->addLayout(form);
    m_own = {events, clubs};
    if (kind == ParticipantListKind::Confirmation) {
        auto* withdrawn = new PCheckBox(this);
        withdrawn->setObjectName(QStringLiteral("chkWithdrawn"));
        withdrawn->setText(QStringLiteral("Withdrawn entries pay too"));
        m_withdrawn = withdrawn;
        lay->addWidget(withdrawn);
        m_own.push_back(withdrawn);
    }
    auto* buttons = new QDialogButtonBox(this);
    auto* print = buttons->addButton(QStringLiteral("Print ..."), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("btnPrint"));
    print->setDefault(true);
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    lay->addWidget(buttons);
    connect(print, &QPushButton::clicked, this, &ParticipantListDialog::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    dumpFormTexts(this);
    translateForm(this);
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr)
        app::loadControls(m_own, *ini, settingsSection(kind), 1);
    m_events->setFocus();
    m_events->selectAll();
}

ParticipantListDialog::~ParticipantListDialog() = default;

reports::TVelReport& ParticipantListDialog::prepareReport() {
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr)
        (void)app::saveControls(m_own, *ini, settingsSection(m_kind), 1);
    const std::string events = m_events->text().trimmed().toStdString();
    const std::string clubs = m_clubs->text().trimmed().toStdString();
    m_report = std::make_unique<reports::TVelReport>();
    if (m_kind == ParticipantListKind::Confirmation) {
        reports::ConfirmationOptions o;
        o.clubs = clubs;
        o.countWithdrawn = m_withdrawn && m_withdrawn->isChecked();
        auto list = std::make_unique<reports::ConfirmationList>(*m_ctx.store, o);
        list->setup(*m_report, events);
        m_list = std::move(list);
    } else {
        const auto order = m_kind == ParticipantListKind::ByEvent  ? reports::ParticipantOrder::ByEvent
                           : m_kind == ParticipantListKind::ByClub ? reports::ParticipantOrder::ByClub
                                                                   : reports::ParticipantOrder::BySwimmer;
        m_list = std::make_unique<reports::ParticipantList>(*m_ctx.store, order, clubs);
        m_list->setup(*m_report, events);
    }
    return *m_report;
}

void ParticipantListDialog::print() {
    if (!m_ctx.meetOpen())
        return;
    PrintDialog dlg(prepareReport(), m_ctx.settings, this);
    dlg.exec();
}

void installParticipantCommands(AppContext& ctx, MainWindow& window) {
    const std::pair<const char*, ParticipantListKind> commands[] = {
        {"ActTnRnList", ParticipantListKind::ByEvent},
        {"ActTnClubList", ParticipantListKind::ByClub},
        {"ActTnSwimerList", ParticipantListKind::BySwimmer},
        {"ActTnConfirmList", ParticipantListKind::Confirmation}};
    for (const auto& [command, kind] : commands)
        window.setHandler(command, [&ctx, &window, command = std::string(command), kind = kind] {
            if (!ctx.meetOpen())
                return;
            ParticipantListDialog dlg(ctx, kind, &window);
            if (QAction* a = window.action(command))
                dlg.setWindowTitle(a->text().remove(QLatin1Char('&')));
            dlg.exec();
        });
}

} // namespace wavelo::gui
