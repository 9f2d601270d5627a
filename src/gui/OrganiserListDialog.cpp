#include "gui/OrganiserListDialog.h"

#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/MainWindow.h"
#include "gui/PersistedWidgets.h"
#include "gui/PrintDialog.h"
#include "meet/Accreditation.h"
#include "reports/LabelSheet.h"
#include "reports/lists/AccreditationLists.h"
#include "reports/lists/OrganiserLists.h"
#include "reports/lists/RefereeReport.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

using K = OrganiserListKind;

const char* settingsSection(K kind) {
    switch (kind) {
    case K::ClubList: return "TdlgKlubList";
    case K::ClubLabels: return "TdlgKlubLabel";
    case K::SwimmerList: return "TdlgSwimerList";
    case K::SwimmerRegister: return "TdlgSwimerListOriginal";
    case K::EventList: return "TdlgEventList";
    case K::EntryForm: return "TdlgEntryForm";
    case K::MeetOverview: return "TdlgPrintMeeting";
    case K::PenaltyClubs: return "TdlgReuegeldList";
    case K::PenaltyNames: return "TdlgReuegeldNames";
    case K::SplitDiff: return "TdlgSplitDiff";
    case K::Ribbons: return "TdlgRibbonLabels";
    case K::AccreditationCards: return "TdlgAccreditationCard";
    case K::AccreditationStatistics: return "TdlgAccessOverview";
    case K::RefereeReport: return "TdlgSchiriRapport";
    case K::BestPoints: break;
    }
    return "TdlgLenRanglist";
}

bool takesEvents(K k) {
    return k == K::EventList || k == K::EntryForm || k == K::PenaltyClubs || k == K::PenaltyNames ||
           k == K::SplitDiff || k == K::Ribbons || k == K::BestPoints || k == K::RefereeReport;
}
bool takesClubs(K k) {
    return k == K::ClubList || k == K::ClubLabels || k == K::SwimmerList || k == K::SwimmerRegister;
}
bool isLabels(K k) { return k == K::ClubLabels || k == K::Ribbons; }

// "1-3" or "2": ranks from and to; anything else gives 1 to 3.
std::pair<int, int> rankRange(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('-'));
    bool ok1 = false, ok2 = false;
    const int a = parts.value(0).trimmed().toInt(&ok1);
    const int b = parts.size() > 1 ? parts.value(1).trimmed().toInt(&ok2) : a;
    if (!ok1 || (parts.size() > 1 && !ok2) || a < 1 || b < a)
        return {1, 3};
    return {a, b};
}

} // namespace

OrganiserListDialog::OrganiserListDialog(AppContext& ctx, OrganiserListKind kind, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind) {
    setObjectName(QStringLiteral("dlgOrganiserList"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgOrganiserList")});
    setWindowTitle(QStringLiteral("Print"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    if (takesEvents(kind)) {
        auto* events = new PLineEdit(this);
        events->setObjectName(QStringLiteral("edtRnNumbs"));
        events->setPlaceholderText(QStringLiteral("1-10, 15"));
        m_events = events;
        form->addRow(buddyLabel("lblRnNumbs", "Events (empty: all)", m_events), m_events);
        m_own.push_back(events);
    }
    if (takesClubs(kind)) {
        auto* clubs = new PLineEdit(this);
        clubs->setObjectName(QStringLiteral("edtVereine"));
        clubs->setToolTip(QStringLiteral("Club mask: * and ?, ! excludes"));
        m_clubs = clubs;
        form->addRow(buddyLabel("lblVereine", "Clubs (empty: all)", m_clubs), m_clubs);
        m_own.push_back(clubs);
    }
    if (kind == K::Ribbons) {
        auto* ranks = new PLineEdit(this);
        ranks->setObjectName(QStringLiteral("edtRaenge"));
        ranks->setText(QStringLiteral("1-3"));
        m_ranks = ranks;
        form->addRow(buddyLabel("lblRaenge", "Places", m_ranks), m_ranks);
        m_own.push_back(ranks);
    }
    if (kind == K::AccreditationCards) {
        auto* types = new PLineEdit(this);
        types->setObjectName(QStringLiteral("edtTypes"));
        types->setToolTip(QStringLiteral("Person types, separated by blanks or commas"));
        m_types = types;
        form->addRow(buddyLabel("lblTypes", "Person types (empty: all)", m_types), m_types);
        m_own.push_back(types);
    }
    if (kind == K::EntryForm || kind == K::BestPoints) {
        m_number = new QSpinBox(this);
        m_number->setObjectName(QStringLiteral("edtAnzahl"));
        m_number->setRange(1, 999);
        m_number->setValue(kind == K::EntryForm ? 1 : 100);
        form->addRow(kind == K::EntryForm ? buddyLabel("lblForms", "Forms", m_number)
                                          : buddyLabel("lblLines", "Lines", m_number),
                     m_number);
    }
    if (isLabels(kind)) {
        auto* sheet = new PComboBox(this);
        sheet->setObjectName(QStringLiteral("cbxLabelSheet"));
        for (const auto& [name, s] : reports::LabelSheet::presets())
            sheet->addItem(QString::fromStdString(name));
        m_sheet = sheet;
        form->addRow(buddyLabel("lblLabelSheet", "Label sheet", m_sheet), m_sheet);
        m_own.push_back(sheet);
        m_skip = new QSpinBox(this);
        m_skip->setObjectName(QStringLiteral("edtSkip"));
        m_skip->setRange(0, 99);
        form->addRow(buddyLabel("lblSkip", "Labels already used", m_skip), m_skip);
    }
    lay->addLayout(form);
    const bool clubOption = kind == K::ClubList || kind == K::ClubLabels;
    if (clubOption || kind == K::SwimmerList || kind == K::SwimmerRegister) {
        auto* box = new PCheckBox(this);
        box->setObjectName(clubOption ? QStringLiteral("chkWithEntries") : QStringLiteral("chkByClub"));
        box->setText(clubOption ? QStringLiteral("Only clubs with entries") : QStringLiteral("Grouped by club"));
        m_option = box;
        lay->addWidget(box);
        m_own.push_back(box);
    }
    auto* buttons = new QDialogButtonBox(this);
    auto* print = buttons->addButton(QStringLiteral("Print ..."), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("btnPrint"));
    print->setDefault(true);
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    lay->addWidget(buttons);
    connect(print, &QPushButton::clicked, this, &OrganiserListDialog::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    dumpFormTexts(this);
    translateForm(this);
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr)
        app::loadControls(m_own, *ini, settingsSection(kind), 1);
    if (m_types) {
        m_types->setFocus();
    } else if (m_events) {
        m_events->setFocus();
        m_events->selectAll();
    } else if (m_clubs) {
        m_clubs->setFocus();
    } else {
        print->setFocus();
    }
}

OrganiserListDialog::~OrganiserListDialog() = default;

reports::TVelReport& OrganiserListDialog::prepareReport() {
    core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr;
    if (ini)
        (void)app::saveControls(m_own, *ini, settingsSection(m_kind), 1);
    const std::string events = m_events ? m_events->text().trimmed().toStdString() : std::string();
    const std::string clubs = m_clubs ? m_clubs->text().trimmed().toStdString() : std::string();
    const bool option = m_option && m_option->isChecked();
    m_report = std::make_unique<reports::TVelReport>();
    reports::TVelReport& r = *m_report;
    store::MeetStore& store = *m_ctx.store;
    auto failWith = [&r](const Error& e) {
        r.onInitReport = [e](reports::TVelReport& rep) { rep.fail(e); };
        r.onOneExemplar = nullptr;
    };
    auto labels = [&](Outcome<std::vector<std::string>> blocks) {
        r.iniVarSection = "AdressLabels";
        if (!blocks)
            return failWith(blocks.error());
        const auto presets = reports::LabelSheet::presets();
        const int i = std::clamp(m_sheet ? m_sheet->currentIndex() : 0, 0, static_cast<int>(presets.size()) - 1);
        if (auto st = reports::setupLabels(r, presets[static_cast<size_t>(i)].second, std::move(*blocks),
                                           m_skip ? m_skip->value() : 0);
            !st)
            failWith(st.error());
    };
    switch (m_kind) {
    case K::ClubList: {
        auto list = std::make_shared<reports::ClubList>(store, reports::ClubListOptions{clubs, option});
        list->setup(r);
        m_list = list;
        break;
    }
    case K::ClubLabels: labels(reports::clubAddressBlocks(store, reports::ClubListOptions{clubs, option})); break;
    case K::SwimmerList:
    case K::SwimmerRegister: {
        reports::SwimmerListOptions o;
        o.baseRegister = m_kind == K::SwimmerRegister;
        o.clubs = clubs;
        o.byClub = option;
        auto list = std::make_shared<reports::SwimmerList>(store, o);
        list->setup(r);
        m_list = list;
        break;
    }
    case K::EventList: {
        auto list = std::make_shared<reports::EventStructureList>(store);
        list->setup(r, events);
        m_list = list;
        break;
    }
    case K::EntryForm: {
        auto list = std::make_shared<reports::EntryForm>(store, m_number ? m_number->value() : 1);
        list->setup(r, events);
        m_list = list;
        break;
    }
    case K::MeetOverview: {
        auto list = std::make_shared<reports::MeetOverview>(store);
        list->setup(r);
        m_list = list;
        break;
    }
    case K::PenaltyClubs:
    case K::PenaltyNames: {
        auto list = std::make_shared<reports::PenaltyFeeList>(store, events, m_kind == K::PenaltyNames);
        list->setup(r);
        m_list = list;
        break;
    }
    case K::SplitDiff: {
        auto list = std::make_shared<reports::SplitDiffList>(store);
        list->setup(r, events);
        m_list = list;
        break;
    }
    case K::Ribbons: {
        const auto [from, to] = rankRange(m_ranks ? m_ranks->text() : QString());
        labels(reports::ribbonTexts(store, events, from, to));
        break;
    }
    case K::AccreditationCards: {
        auto list = std::make_shared<reports::AccreditationCards>(
            store, meet::zoneItems(m_types ? m_types->text().toStdString() : std::string()));
        list->setup(r);
        m_list = list;
        break;
    }
    case K::AccreditationStatistics: {
        auto list = std::make_shared<reports::AccreditationStatistics>(store);
        list->setup(r);
        m_list = list;
        break;
    }
    case K::RefereeReport: {
        auto list = std::make_shared<reports::RefereeReport>(store);
        list->setup(r, events);
        m_list = list;
        break;
    }
    case K::BestPoints: {
        auto list = std::make_shared<reports::BestPointsList>(store, events, m_number ? m_number->value() : 100);
        list->setup(r);
        m_list = list;
        break;
    }
    }
    return r;
}

void OrganiserListDialog::print() {
    if (!m_ctx.meetOpen() && m_kind != K::SwimmerRegister)
        return;
    PrintDialog dlg(prepareReport(), m_ctx.settings, this);
    dlg.exec();
}

void installOrganiserListCommands(AppContext& ctx, MainWindow& window) {
    const std::pair<const char*, OrganiserListKind> commands[] = {
        {"ActKlubPrnList", K::ClubList},
        {"ActKlubPrnLabel", K::ClubLabels},
        {"ActSwimerPrnList", K::SwimmerList},
        {"ActSwimerPrnListOriginal", K::SwimmerRegister},
        {"ActEventList", K::EventList},
        {"ActEntryForm", K::EntryForm},
        {"ActPrintMeeting", K::MeetOverview},
        {"ActReuegeldList", K::PenaltyClubs},
        {"ActReuegeldNames", K::PenaltyNames},
        {"ActSplitDiffForLane", K::SplitDiff},
        {"ActRibbonLabels", K::Ribbons},
        {"ActLenRanglist", K::BestPoints},
        {"ActAccreditationCard", K::AccreditationCards},
        {"ActAccessPrintOverview", K::AccreditationStatistics},
        {"ActFsnSchiriRapport", K::RefereeReport}};
    for (const auto& [command, kind] : commands)
        window.setHandler(command, [&ctx, &window, command = std::string(command), kind = kind] {
            // The base register's list is the one that needs no meet.
            if (!ctx.meetOpen() && kind != K::SwimmerRegister)
                return;
            OrganiserListDialog dlg(ctx, kind, &window);
            if (QAction* a = window.action(command))
                dlg.setWindowTitle(a->text().remove(QLatin1Char('&')));
            dlg.exec();
        });
}

} // namespace wavelo::gui
