/*
 * Builds the seeding options on top of CalcDialog, keeps its five option controls in the open
 * meet's settings under kSection, and turns them into meet::SeedOptions for meet::Seeding. The
 * constructor trims and loads the mode list before it wires up the enable rules. calculate saves
 * and checks the options before a run, and removeLanes runs the same path with the remove flag
 * raised for that one call.
 */
#include "gui/SeedDialog.h"

#include "app/TLanguage.h"
#include "core/values/Texts.h"
#include "gui/AppContext.h"
#include "gui/FormWidgets.h"
#include "gui/PersistedWidgets.h"
#include "meet/EventQueries.h"
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"

#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

// Settings section for the persisted controls, also handed to CalcDialog as the form name.
constexpr const char* kSection = "TfrmCalcStartList";

QString q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

SeedDialog::SeedDialog(AppContext& ctx, QWidget* parent) : CalcDialog(ctx, QString::fromLatin1(kSection), parent) {
    auto* form = new QFormLayout;
    auto* mode = new PComboBox(this);
    mode->setObjectName(QStringLiteral("RgrStListTyp"));
    mode->addItems({QStringLiteral("plain start list"), QStringLiteral("one main heat per age group"),
                    QStringLiteral("grouped by age group"), QStringLiteral("by the results of an event"),
                    QStringLiteral("cyclic lane rotation"), QStringLiteral("cyclic lane rotation, events by gender")});
    m_mode = mode;
    auto* heatOrder = new PComboBox(this);
    heatOrder->setObjectName(QStringLiteral("RgrHeatOrder2"));
    heatOrder->addItems({QStringLiteral("slow heats first"), QStringLiteral("fast heats first")});
    m_heatOrder = heatOrder;
    auto* ageOrder = new PComboBox(this);
    ageOrder->setObjectName(QStringLiteral("RgrHeatOrder"));
    ageOrder->addItems({QStringLiteral("youngest swimmers first"), QStringLiteral("oldest swimmers first")});
    m_ageOrder = ageOrder;
    auto* atEnd = new PCheckBox(this);
    atEnd->setObjectName(QStringLiteral("ChkKatHeatsAtEnd"));
    atEnd->setText(QStringLiteral("Main heats at the end"));
    m_atEnd = atEnd;
    auto* source = new PLineEdit(this);
    source->setObjectName(QStringLiteral("ERizeitEvent"));
    // The validator allows 1 to 32000, but the field can still be empty; options() then reads 0,
    // which calculate rejects in the by-results mode.
    source->setValidator(new QIntValidator(1, 32000, source));
    source->setMaximumWidth(80);
    m_source = source;
    form->addRow(buddyLabel("lblStListTyp", "Mode", m_mode), m_mode);
    form->addRow(buddyLabel("lblHeatOrder2", "Heat order", m_heatOrder), m_heatOrder);
    form->addRow(buddyLabel("lblHeatOrder", "Age groups", m_ageOrder), m_ageOrder);
    form->addRow(QString(), m_atEnd);
    m_sourceLabel = buddyLabel("lblRizeitEvent", "Results of event", m_source);
    form->addRow(m_sourceLabel, m_source);
    optionsArea()->addLayout(form);
    auto* remove = new QPushButton(QStringLiteral("Remove lane assignment"), this);
    remove->setObjectName(QStringLiteral("BRemove"));
    remove->setAutoDefault(false);
    optionsArea()->addWidget(remove);
    // The dialog closes only when the removal run returns true; a failed or cancelled run leaves
    // it open.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (removeLanes())
            accept();
    });

    m_persisted = {mode, heatOrder, ageOrder, atEnd, source};
    setWindowTitle(QStringLiteral("Seed start lists"));
    finishSetup();
    // The sixth mode is for meets of a type other than 0 only.
    if (!m_ctx.meetOpen() || m_ctx.store->mainData().meetType() == 0)
        while (m_mode->count() > 5)
            m_mode->removeItem(m_mode->count() - 1);
    // Loading follows the trim, so a stored mode is applied to the items that remain; if none ends
    // up current, the check below selects the first mode.
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr)
        app::loadControls(m_persisted, *ini, kSection, 1);
    if (m_mode->currentIndex() < 0)
        m_mode->setCurrentIndex(0);
    // The signals are connected only after loading, and updateEnabled is called once by hand, so
    // the enable state matches restored values, e.g. a restored mode 3 shows the source-event row.
    connect(m_mode, &QComboBox::currentIndexChanged, this, &SeedDialog::updateEnabled);
    connect(m_atEnd, &QCheckBox::toggled, this, &SeedDialog::updateEnabled);
    updateEnabled();
}

// Mode 1 enables the at-end box; age order applies to mode 2, or to mode 1 only with main heats at
// the end; the source-event row shows for mode 3 only, so mode 1 with the box unticked disables
// age order.
void SeedDialog::updateEnabled() {
    const int mode = m_mode->currentIndex();
    m_atEnd->setEnabled(mode == 1);
    m_ageOrder->setEnabled(mode == 2 || (mode == 1 && m_atEnd->isChecked()));
    m_sourceLabel->setVisible(mode == 3);
    m_source->setVisible(mode == 3);
}

meet::SeedOptions SeedDialog::options() const {
    meet::SeedOptions o;
    o.mode = static_cast<meet::SeedMode>(std::max(0, m_mode->currentIndex()));
    o.oldestFirst = m_ageOrder->currentIndex() == 1;
    o.mainHeatsAtEnd = m_atEnd->isChecked();
    o.fastHeatsFirst = m_heatOrder->currentIndex() == 1;
    o.sourceEvent = m_source->text().trimmed().toInt();
    o.remove = m_remove;
    return o;
}

void SeedDialog::saveOptions() {
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr)
        (void)app::saveControls(m_persisted, *ini, kSection, 1);
}

// The flag is raised only while start() runs, so options() read during that run carry remove, and
// later seeding runs do not.
bool SeedDialog::removeLanes() {
    m_remove = true;
    const bool done = start();
    m_remove = false;
    return done;
}

bool SeedDialog::calculate(const std::string& selection) {
    if (!m_ctx.meetOpen())
        return false;
    // Options are saved before validation, so a rejected run still keeps what was chosen.
    saveOptions();
    const meet::SeedOptions o = options();
    // Seeding by results needs a positive source event; removing lanes does not, whatever the
    // mode.
    if (o.mode == meet::SeedMode::ByResults && !o.remove && o.sourceEvent <= 0) {
        m_ctx.prompter.showNotice(app::tr("M113"), true);
        m_source->setFocus();
        return false;
    }
    const meet::EventQueries events(*m_ctx.store->meet().dbMeeting());
    meet::Seeding calc(*m_ctx.store);
    // Called with each event number: shows the event and its discipline text (empty for discipline
    // id 0) in the status line, and returns false to stop the run once the user cancels.
    auto r = calc.run(selection, o, [&](int event) {
        const int disciplineId = events.disciplineOf(event);
        const std::string discipline = disciplineId == 0
                                           ? std::string()
                                           : store::disciplineTextById(m_ctx.store->base().dbStamm(), disciplineId,
                                                                       store::ruleContext().distanceUnit);
        setStatus(q(app::tr("S18")) + QString::number(event) + QStringLiteral("  ") + q(discipline));
        return !cancelled();
    });
    if (!r) {
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    m_report = *r;
    m_ctx.prompter.setStatusText(
        core::textFmt("M395", std::to_string(m_report.events), std::to_string(m_report.entries)));
    // Entries that got no lane are listed one per line as name, club and event number below the
    // heading text.
    if (!m_report.unplaced.empty()) {
        std::string lines = app::tr("M356");
        for (const auto& u : m_report.unplaced)
            lines += "\n" + u.name + ", " + u.club + ", " + app::tr("M28") + std::to_string(u.event);
        m_ctx.prompter.showNotice(lines, true);
    }
    // A cancelled run still stores its report and shows the counts, but returns false.
    return !m_report.cancelled;
}

} // namespace wavelo::gui
