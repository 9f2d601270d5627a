/*
 * Collects the start-list options, keeps them per meet and prints the list. The events field, list
 * type and bold-club mask are stored under the dialog's own section. The common checks and the
 * club display choice go under a second section, with the three spin boxes written as plain
 * integers beside them. Printing first saves everything, builds a StartList into a fresh report
 * and hands it to PrintDialog, optionally with a writer for one HTML file per event. The seed
 * button opens SeedDialog with the current event selection.
 */
#include "gui/StartListDialog.h"

#include "core/values/Texts.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/PersistedWidgets.h"
#include "gui/PrintDialog.h"
#include "gui/SeedDialog.h"
#include "reports/lists/HtmlPerEvent.h"
#include "reports/lists/StartList.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

constexpr const char* kSection = "TdlgStartList";
// Section for the further settings group and the two count fields, kept apart from kSection.
constexpr const char* kCommonSection = "Rennen";

} // namespace

StartListDialog::StartListDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("dlgStartList"));
    setProperty("formClasses", QStringList{QString::fromLatin1(kSection)});
    setWindowTitle(QStringLiteral("Print start list"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* events = new PLineEdit(this);
    events->setObjectName(QStringLiteral("edtRnNumbs"));
    events->setPlaceholderText(QStringLiteral("1-10, 15"));
    m_events = events;
    auto* type = new PComboBox(this);
    type->setObjectName(QStringLiteral("cbxListType"));
    // The combo index is passed on as listType, so the item order must match startListTypeNames.
    for (const auto& n : reports::startListTypeNames())
        type->addItem(QString::fromStdString(n));
    m_listType = type;
    auto* bold = new PLineEdit(this);
    bold->setObjectName(QStringLiteral("edtVereine"));
    bold->setToolTip(QStringLiteral("Club mask: * and ?, ! excludes"));
    m_bold = bold;
    m_firstPage = new QSpinBox(this);
    m_firstPage->setObjectName(QStringLiteral("edtFirstPage"));
    m_firstPage->setRange(1, 9999);
    form->addRow(buddyLabel("lblRnNumbs", "Events", m_events), m_events);
    form->addRow(buddyLabel("lblListType", "List type", m_listType), m_listType);
    form->addRow(buddyLabel("lblVereine", "Clubs in bold", m_bold), m_bold);
    form->addRow(buddyLabel("lblFirstPage", "First page number", m_firstPage), m_firstPage);
    lay->addLayout(form);

    // The common list options.
    auto* more = new QGroupBox(QStringLiteral("Further settings"), this);
    more->setObjectName(QStringLiteral("grpEnhanced"));
    auto* grid = new QGridLayout(more);
    struct Check {
        const char* name;
        const char* text;
        bool def;
    };
    // The third value is each box's state before any stored value is loaded; with no meet open it
    // is what the user sees.
    const Check checks[] = {{"ChkAnfangszeit", "Start time in the event title", true},
                            {"ChkInfoZeilen", "Additional title lines", true},
                            {"ChkUseFirstInfo", "First age group's lines for all", true},
                            {"ChkDoAbsTitel", "Period titles", false},
                            {"ChkRennNewPage", "Each event on a new page", false},
                            {"chkDoNullHeat", "Print heat 0", true},
                            {"chkHtmlTopLinks", "HTML: link to the top before each event", true},
                            {"chkFullHeatTitle", "Heat titles written out", true},
                            {"chkStaffelNamen", "Relay swimmers' names", false},
                            {"chkMarkWarnings", "Mark swimmers with a warning", false},
                            {"chkDoubleHeats", "Two heats side by side", false},
                            {"chkHTMLFilePerRn", "HTML: one file per event and an index", false}};
    int row = 0;
    for (const auto& c : checks) {
        auto* box = new PCheckBox(more);
        box->setObjectName(QString::fromLatin1(c.name));
        box->setText(QString::fromUtf8(c.text));
        box->setChecked(c.def);
        // Checks fill two columns row by row, e.g. the fifth (row 4) lands in grid row 2, column
        // 0.
        grid->addWidget(box, row / 2, row % 2);
        m_common.push_back(box);
        ++row;
    }
    auto* clubText = new PComboBox(more);
    clubText->setObjectName(QStringLiteral("rgrAbkType"));
    clubText->addItems({QStringLiteral("club code"), QStringLiteral("long club abbreviation"), QStringLiteral("region"),
                        QStringLiteral("nation"), QStringLiteral("nation and club"),
                        QStringLiteral("region and club")});
    m_clubText = clubText;
    // The club display combo is persisted with the common section, unlike the spin boxes below.
    m_common.push_back(clubText);
    auto* clubRow = new QHBoxLayout;
    clubRow->addWidget(buddyLabel("lblAbkType", "Club shown as", clubText));
    clubRow->addWidget(clubText, 1);
    // (row + 1) / 2 rounds up, so the club row sits below the last check row even with an odd
    // count; with twelve checks it is grid row 6 and the counts row 7.
    grid->addLayout(clubRow, (row + 1) / 2, 0, 1, 2);
    m_minSingle = new QSpinBox(more);
    m_minSingle->setObjectName(QStringLiteral("edtMinSingleHeats"));
    m_minSingle->setRange(0, 99);
    m_reserves = new QSpinBox(more);
    m_reserves->setObjectName(QStringLiteral("EReserveCount"));
    m_reserves->setRange(0, 99);
    auto* counts = new QHBoxLayout;
    counts->addWidget(buddyLabel("lblMinSingleHeats", "Last heats alone", m_minSingle));
    counts->addWidget(m_minSingle);
    counts->addWidget(buddyLabel("lblReserveCount", "Reserves (finals)", m_reserves));
    counts->addWidget(m_reserves);
    counts->addStretch(1);
    grid->addLayout(counts, (row + 1) / 2 + 1, 0, 1, 2);
    lay->addWidget(more);

    auto* buttons = new QDialogButtonBox(this);
    auto* calc = buttons->addButton(QStringLiteral("Seed ..."), QDialogButtonBox::ActionRole);
    calc->setObjectName(QStringLiteral("btnCalc"));
    calc->setAutoDefault(false);
    auto* print = buttons->addButton(QStringLiteral("Print ..."), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("btnPrint"));
    print->setDefault(true);
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    lay->addWidget(buttons);
    connect(calc, &QPushButton::clicked, this, [this] {
        SeedDialog dlg(m_ctx, this);
        // An empty events field leaves the seed dialog's selection as it is; the seed dialog's
        // result is not used here.
        if (!m_events->text().trimmed().isEmpty())
            dlg.setSelectionText(m_events->text().trimmed());
        dlg.exec();
    });
    connect(print, &QPushButton::clicked, this, &StartListDialog::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // The first-page spin box is not in this list; it is read and written as an integer of its
    // own.
    m_own = {events, type, bold};
    dumpFormTexts(this);
    translateForm(this);
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr) {
        app::loadControls(m_own, *ini, kSection, 1);
        app::loadControls(m_common, *ini, kCommonSection, 1);
        // Stored counts are clamped to the spin box minimums, and the defaults apply where nothing
        // is stored.
        m_firstPage->setValue(std::max(1, ini->readInteger(kSection, "edtFirstPage", 1)));
        m_minSingle->setValue(std::max(0, ini->readInteger(kCommonSection, "edtMinSingleHeats", 0)));
        m_reserves->setValue(std::max(0, ini->readInteger(kCommonSection, "EReserveCount", 0)));
    }
    // A combo left without a current item after loading falls back to its first entry.
    if (m_listType->currentIndex() < 0)
        m_listType->setCurrentIndex(0);
    if (m_clubText->currentIndex() < 0)
        m_clubText->setCurrentIndex(0);
    // The last selection is a proposal: typing replaces it instead of appending to it.
    m_events->setFocus();
    m_events->selectAll();
}

StartListDialog::~StartListDialog() = default;

reports::EventListOptions StartListDialog::listOptions() const {
    reports::EventListOptions o;
    // Boxes are looked up by object name; a name with no matching box reads as unchecked.
    const auto checked = [this](const char* name) {
        auto* c = findChild<QCheckBox*>(QString::fromLatin1(name));
        return c && c->isChecked();
    };
    o.startTime = checked("ChkAnfangszeit");
    o.infoLines = checked("ChkInfoZeilen");
    o.useFirstInfo = checked("ChkUseFirstInfo");
    o.periodTitles = checked("ChkDoAbsTitel");
    o.eventNewPage = checked("ChkRennNewPage");
    o.nullHeat = checked("chkDoNullHeat");
    o.htmlTopLinks = checked("chkHtmlTopLinks");
    o.fullHeatTitle = checked("chkFullHeatTitle");
    o.relayNames = checked("chkStaffelNamen");
    o.markWarnings = checked("chkMarkWarnings");
    o.doubleHeats = checked("chkDoubleHeats");
    o.minSingleHeats = m_minSingle->value();
    o.reserveCount = m_reserves->value();
    // Clamped so a combo with no current item still yields index 0.
    o.clubTextType = std::max(0, m_clubText->currentIndex());
    o.listType = std::max(0, m_listType->currentIndex());
    o.boldClubs = m_bold->text().trimmed().toStdString();
    o.firstPage = m_firstPage->value();
    return o;
}

void StartListDialog::saveOptions() {
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr) {
        (void)app::saveControls(m_own, *ini, kSection, 1);
        (void)app::saveControls(m_common, *ini, kCommonSection, 1);
        (void)ini->writeInteger(kSection, "edtFirstPage", m_firstPage->value());
        (void)ini->writeInteger(kCommonSection, "edtMinSingleHeats", m_minSingle->value());
        (void)ini->writeInteger(kCommonSection, "EReserveCount", m_reserves->value());
    }
}

// Options are saved on every print. The report and list are rebuilt on each call and held as
// members, so the returned report stays valid until the next call replaces both.
reports::TVelReport& StartListDialog::prepareReport() {
    saveOptions();
    m_report = std::make_unique<reports::TVelReport>();
    // listOptions is read after saving, from the same widgets, so the stored and the used options
    // agree.
    m_list = std::make_unique<reports::StartList>(*m_ctx.store, listOptions());
    m_list->setup(*m_report, m_events->text().trimmed().toStdString());
    return *m_report;
}

void StartListDialog::print() {
    if (!m_ctx.meetOpen())
        return;
    // prepareReport runs before listOptions here, so the options are saved before they are copied
    // into o.
    PrintDialog dlg(prepareReport(), m_ctx.settings, this);
    const reports::EventListOptions o = listOptions();
    // This check is read only here; it decides whether PrintDialog gets the per-event HTML writer.
    auto* perEvent = findChild<QCheckBox*>(QStringLiteral("chkHTMLFilePerRn"));
    if (perEvent && perEvent->isChecked())
        dlg.htmlPerEvent = [this, o](const std::string& folder) {
            // The index file name comes from the application settings, with index.html when none
            // is set.
            const std::string index = m_ctx.settings.readString("Config", "edtHtmlDefaultFile", "index.html");
            auto written = reports::writeHtmlPerEvent(
                *m_ctx.store, m_events->text().trimmed().toStdString(), folder, index, core::text("M67"),
                [this, o](reports::TVelReport& r, const std::string& selection) {
                    // The factory builds a separate StartList for each selection it is given and
                    // returns ownership of it as a shared_ptr<void>.
                    auto list = std::make_shared<reports::StartList>(*m_ctx.store, o);
                    list->setup(r, selection);
                    return std::shared_ptr<void>(list);
                });
            // An empty string means success; otherwise the error text is returned.
            return written ? std::string() : written.error().text();
        };
    dlg.exec();
}

} // namespace wavelo::gui
