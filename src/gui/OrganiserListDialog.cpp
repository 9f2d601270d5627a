/*
 * One print dialog serves the organiser's lists and label sheets. Its OrganiserListKind decides
 * which form fields exist, which settings section the dialog uses and which report setupList
 * prepares. The constructor adds only the fields that the kind reads (events, clubs, places,
 * person types, a count, a label sheet with a skip count, and one check box) and then calls
 * finishSetup. setupList reads those fields, builds the list object for the kind, lets it set up
 * the TVelReport and returns it as an opaque owner. The label kinds instead pass text blocks to
 * setupLabels and return empty. installOrganiserListCommands binds each command name to a factory
 * for its kind.
 */
#include "gui/OrganiserListDialog.h"

#include "gui/AppContext.h"
#include "gui/FormWidgets.h"
#include "gui/MainWindow.h"
#include "gui/PersistedWidgets.h"
#include "meet/Accreditation.h"
#include "reports/LabelSheet.h"
#include "reports/lists/AccreditationLists.h"
#include "reports/lists/OrganiserLists.h"
#include "reports/lists/RefereeReport.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace wavelo::gui {

namespace {

using K = OrganiserListKind;

// Each kind keeps its settings in its own section. BestPoints breaks out of the switch and gets
// the name after it, as would any value the switch does not list.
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

// These three predicates pick the shared fields. A kind can take events, clubs or neither, but no
// kind takes both.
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
    // Traces: "1-3" gives {1,3}, "2" gives {2,2}, " 4 - 6 " gives {4,6}, and "1-2-3" gives {1,2}
    // because the parts after the second are ignored. Inputs such as "3-1", "0", "" and "a" all
    // fall back to {1,3}.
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
    : ListPrintDialog(ctx, "dlgOrganiserList", "TdlgOrganiserList", settingsSection(kind), parent), m_kind(kind) {
    if (takesEvents(kind))
        addEventsField();
    if (takesClubs(kind))
        addClubsField();
    if (kind == K::Ribbons) {
        m_ranks = addLine("edtRaenge", "lblRaenge", "Places");
        // The default places match rankRange's fallback, so a cleared or garbled field prints the
        // same ribbons.
        m_ranks->setText(QStringLiteral("1-3"));
    }
    if (kind == K::AccreditationCards) {
        m_types = addLine("edtTypes", "lblTypes", "Person types (empty: all)");
        m_types->setToolTip(QStringLiteral("Person types, separated by blanks or commas"));
    }
    // One spin box means two things. For EntryForm it is the number of forms (default 1), and for
    // BestPoints it is the number of lines (default 100). Both are limited to 1 to 999.
    if (kind == K::EntryForm || kind == K::BestPoints) {
        m_number = new QSpinBox(this);
        m_number->setObjectName(QStringLiteral("edtAnzahl"));
        m_number->setRange(1, 999);
        m_number->setValue(kind == K::EntryForm ? 1 : 100);
        form()->addRow(kind == K::EntryForm ? buddyLabel("lblForms", "Forms", m_number)
                                            : buddyLabel("lblLines", "Lines", m_number),
                       m_number);
    }
    if (isLabels(kind)) {
        auto* sheet = new PComboBox(this);
        sheet->setObjectName(QStringLiteral("cbxLabelSheet"));
        // Items are added in presets() order. setupList uses the combo index to look up presets()
        // again, so both calls must return the same order.
        for (const auto& [name, s] : reports::LabelSheet::presets())
            sheet->addItem(QString::fromStdString(name));
        m_sheet = sheet;
        form()->addRow(buddyLabel("lblLabelSheet", "Label sheet", m_sheet), m_sheet);
        keep(sheet);
        m_skip = new QSpinBox(this);
        m_skip->setObjectName(QStringLiteral("edtSkip"));
        // The count of labels already used on the sheet is passed to setupLabels. It is limited to
        // 0 to 99.
        m_skip->setRange(0, 99);
        form()->addRow(buddyLabel("lblSkip", "Labels already used", m_skip), m_skip);
    }
    // m_option is one check box whose meaning depends on the kind. Every other kind leaves it
    // null, and setupList reads a null box as false.
    const bool clubOption = kind == K::ClubList || kind == K::ClubLabels;
    if (clubOption)
        m_option = addCheck("chkWithEntries", "Only clubs with entries");
    else if (kind == K::SwimmerList || kind == K::SwimmerRegister)
        m_option = addCheck("chkByClub", "Grouped by club");
    finishSetup();
}

// The base register's list is the one that needs no meet.
bool OrganiserListDialog::canPrint() const { return m_ctx.meetOpen() || m_kind == K::SwimmerRegister; }

// The returned pointer is the only owner of the list object after this returns. It stays empty for
// the label kinds and for failed label setups.
std::shared_ptr<void> OrganiserListDialog::setupList(reports::TVelReport& r) {
    const std::string events = eventsText();
    const std::string clubs = clubsText();
    const bool option = m_option && m_option->isChecked();
    store::MeetStore& store = *m_ctx.store;
    std::shared_ptr<void> made;
    // Replaces the report's start callback with one that fails the report with the error when it
    // runs, and clears the per-copy callback so nothing is printed.
    auto failWith = [&r](const Error& e) {
        r.onInitReport = [e](reports::TVelReport& rep) { rep.fail(e); };
        r.onOneExemplar = nullptr;
    };
    auto labels = [&](Outcome<std::vector<std::string>> blocks) {
        r.iniVarSection = "AdressLabels";
        if (!blocks)
            return failWith(blocks.error());
        const auto presets = reports::LabelSheet::presets();
        // With no sheet combo, or with no selection (index -1), the index is clamped to the first
        // preset.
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
        made = list;
        break;
    }
    // Club labels use the same club mask and entries-only option as the club list, but print as
    // address blocks.
    case K::ClubLabels: labels(reports::clubAddressBlocks(store, reports::ClubListOptions{clubs, option})); break;
    case K::SwimmerList:
    case K::SwimmerRegister: {
        reports::SwimmerListOptions o;
        // The register variant shares the swimmer list code; only this flag tells them apart.
        o.baseRegister = m_kind == K::SwimmerRegister;
        o.clubs = clubs;
        o.byClub = option;
        auto list = std::make_shared<reports::SwimmerList>(store, o);
        list->setup(r);
        made = list;
        break;
    }
    case K::EventList: {
        auto list = std::make_shared<reports::EventStructureList>(store);
        list->setup(r, events);
        made = list;
        break;
    }
    case K::EntryForm: {
        // The fallback 1 here and the 100 for BestPoints match the spin box defaults. They apply
        // only when the box is null, which the constructor never leaves for these kinds.
        auto list = std::make_shared<reports::EntryForm>(store, m_number ? m_number->value() : 1);
        list->setup(r, events);
        made = list;
        break;
    }
    case K::MeetOverview: {
        auto list = std::make_shared<reports::MeetOverview>(store);
        list->setup(r);
        made = list;
        break;
    }
    case K::PenaltyClubs:
    case K::PenaltyNames: {
        auto list = std::make_shared<reports::PenaltyFeeList>(store, events, m_kind == K::PenaltyNames);
        list->setup(r);
        made = list;
        break;
    }
    case K::SplitDiff: {
        auto list = std::make_shared<reports::SplitDiffList>(store);
        list->setup(r, events);
        made = list;
        break;
    }
    case K::Ribbons: {
        // A null places field becomes an empty string, which rankRange turns into places 1 to 3.
        const auto [from, to] = rankRange(m_ranks ? m_ranks->text() : QString());
        labels(reports::ribbonTexts(store, events, from, to));
        break;
    }
    case K::AccreditationCards: {
        auto list = std::make_shared<reports::AccreditationCards>(
            store, meet::zoneItems(m_types ? m_types->text().toStdString() : std::string()));
        list->setup(r);
        made = list;
        break;
    }
    case K::AccreditationStatistics: {
        auto list = std::make_shared<reports::AccreditationStatistics>(store);
        list->setup(r);
        made = list;
        break;
    }
    case K::RefereeReport: {
        auto list = std::make_shared<reports::RefereeReport>(store);
        list->setup(r, events);
        made = list;
        break;
    }
    case K::BestPoints: {
        auto list = std::make_shared<reports::BestPointsList>(store, events, m_number ? m_number->value() : 100);
        list->setup(r);
        made = list;
        break;
    }
    }
    return made;
}

// Each command name is paired with one kind. The factory copies the kind into its own lambda but
// captures ctx and window by reference, so both must outlive the installed commands. The final
// flag is false only for the base register, which is also the only kind that canPrint allows
// without an open meet.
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
        installListCommand(
            ctx, window, command,
            [&ctx, &window, kind = kind] { return std::make_unique<OrganiserListDialog>(ctx, kind, &window); },
            kind != K::SwimmerRegister);
}

} // namespace wavelo::gui
