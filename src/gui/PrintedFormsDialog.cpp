#include "gui/PrintedFormsDialog.h"

#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/MainWindow.h"
#include "gui/PersistedWidgets.h"
#include "gui/PrintDialog.h"
#include "reports/lists/LaneStartList.h"
#include "reports/lists/RelayLineups.h"
#include "reports/lists/StartCards.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

constexpr const char* kSection = "TdlgPrintedForm";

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
    : QDialog(parent), m_ctx(ctx), m_kind(kind) {
    setObjectName(QStringLiteral("dlgPrintedForm"));
    setProperty("formClasses", QStringList{QString::fromLatin1(kSection)});
    setWindowTitle(QStringLiteral("Print"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* events = new PLineEdit(this);
    events->setObjectName(QStringLiteral("edtRnNumbs"));
    events->setPlaceholderText(QStringLiteral("1-10, 15"));
    m_events = events;
    form->addRow(buddyLabel("lblRnNumbs", "Events (empty: all)", m_events), m_events);
    m_own = {events};
    if (kind != PrintedFormKind::LaneStartList) {
        auto* clubs = new PLineEdit(this);
        clubs->setObjectName(QStringLiteral("edtVereine"));
        clubs->setToolTip(QStringLiteral("Club mask: * and ?, ! excludes"));
        m_clubs = clubs;
        form->addRow(buddyLabel("lblVereine", "Clubs (empty: all)", m_clubs), m_clubs);
        m_own.push_back(clubs);
    }
    lay->addLayout(form);
    if (kind == PrintedFormKind::StartCards) {
        auto* byClub = new PCheckBox(this);
        byClub->setObjectName(QStringLiteral("chkByClub"));
        byClub->setText(QStringLiteral("Sorted by club and name"));
        m_byClub = byClub;
        lay->addWidget(byClub);
        m_own.push_back(byClub);
    }
    auto* buttons = new QDialogButtonBox(this);
    auto* print = buttons->addButton(QStringLiteral("Print ..."), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("btnPrint"));
    print->setDefault(true);
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    lay->addWidget(buttons);
    connect(print, &QPushButton::clicked, this, &PrintedFormDialog::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    dumpFormTexts(this);
    translateForm(this);
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr)
        app::loadControls(m_own, *ini, settingsSection(kind), 1);
    m_events->setFocus();
    m_events->selectAll();
}

PrintedFormDialog::~PrintedFormDialog() = default;

reports::TVelReport& PrintedFormDialog::prepareReport() {
    core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr;
    if (ini)
        (void)app::saveControls(m_own, *ini, settingsSection(m_kind), 1);
    const std::string events = m_events->text().trimmed().toStdString();
    const std::string clubs = m_clubs ? m_clubs->text().trimmed().toStdString() : std::string();
    m_report = std::make_unique<reports::TVelReport>();
    switch (m_kind) {
    case PrintedFormKind::LaneStartList: {
        auto list = std::make_unique<reports::LaneStartList>(*m_ctx.store, ini ? reports::readListOptions(*ini)
                                                                               : reports::EventListOptions{});
        list->setup(*m_report, events);
        m_list = std::move(list);
        break;
    }
    case PrintedFormKind::RelayNames: {
        reports::RelayFormOptions o;
        o.clubs = clubs;
        auto list = std::make_unique<reports::RelayLineups>(*m_ctx.store, o);
        list->setup(*m_report, events);
        m_list = std::move(list);
        break;
    }
    case PrintedFormKind::StartCards: {
        reports::StartCardOptions o;
        o.clubs = clubs;
        o.byClub = m_byClub && m_byClub->isChecked();
        auto list = std::make_unique<reports::StartCards>(*m_ctx.store, o);
        list->setup(*m_report, events);
        m_list = std::move(list);
        break;
    }
    }
    return *m_report;
}

void PrintedFormDialog::print() {
    if (!m_ctx.meetOpen())
        return;
    PrintDialog dlg(prepareReport(), m_ctx.settings, this);
    dlg.exec();
}

void installPrintedFormCommands(AppContext& ctx, MainWindow& window) {
    const std::pair<const char*, PrintedFormKind> commands[] = {{"ActLaneStartliste", PrintedFormKind::LaneStartList},
                                                                {"ActRelayNames", PrintedFormKind::RelayNames},
                                                                {"ActStartkarten", PrintedFormKind::StartCards}};
    for (const auto& [command, kind] : commands)
        window.setHandler(command, [&ctx, &window, command = std::string(command), kind = kind] {
            if (!ctx.meetOpen())
                return;
            PrintedFormDialog dlg(ctx, kind, &window);
            if (QAction* a = window.action(command))
                dlg.setWindowTitle(a->text().remove(QLatin1Char('&')));
            dlg.exec();
        });
}

} // namespace wavelo::gui
