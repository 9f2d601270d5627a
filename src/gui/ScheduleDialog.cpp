/*
 * Builds the time schedule dialog: a periods field, a break between heats, a checkbox that sets
 * event start times, and a rounding step for those times. The fields start from the meet's ini
 * section, or from defaults when no meet is open. They are written back to that section each time
 * print runs. Print then builds a ScheduleList from options() and shows it in the print dialog,
 * with a status text until the dialog closes. The rounding box is enabled only while the
 * start-time checkbox is both enabled and checked, and that checkbox is disabled while event
 * titles are locked.
 */
#include "gui/ScheduleDialog.h"

#include "app/TLanguage.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/PrintDialog.h"
#include "meet/EventQueries.h"
#include "reports/lists/ResultList.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

// One string serves as the ini section for the stored values and as the form class listed in the
// dialog's formClasses property.
constexpr const char* kSection = "TdlgRnCalcTime";

} // namespace

ScheduleDialog::ScheduleDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("dlgRnCalcTime"));
    setProperty("formClasses", QStringList{QString::fromLatin1(kSection)});
    setWindowTitle(QStringLiteral("Time schedule per period"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_periods = new QLineEdit(this);
    m_periods->setObjectName(QStringLiteral("EAbsNumbs"));
    m_periods->setPlaceholderText(QStringLiteral("1, 2"));
    // Upper-cases what the user types and puts the cursor back where it was, because setText would
    // otherwise move it to the end. textEdited fires only on user edits, so the setText inside
    // does not trigger the handler again.
    connect(m_periods, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = m_periods->cursorPosition();
        m_periods->setText(t.toUpper());
        m_periods->setCursorPosition(pos);
    });
    m_pause = new QSpinBox(this);
    m_pause->setObjectName(QStringLiteral("edtBreak"));
    m_pause->setRange(0, 3600);
    m_setStart = new QCheckBox(QStringLiteral("Set the start times of the events"), this);
    m_setStart->setObjectName(QStringLiteral("chkSetEventStart"));
    m_round = new QSpinBox(this);
    m_round->setObjectName(QStringLiteral("edtRoundTime"));
    m_round->setRange(1, 240);
    form->addRow(buddyLabel("lblAbsNumbs", "Periods", m_periods), m_periods);
    form->addRow(buddyLabel("lblBreak", "Break between heats (seconds)", m_pause), m_pause);
    form->addRow(QString(), m_setStart);
    form->addRow(buddyLabel("lblRoundTime", "Round start times to (minutes)", m_round), m_round);
    lay->addLayout(form);
    auto* hint = new QLabel(QStringLiteral("Seed the start lists first: the estimate counts the seeded heats."), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);
    lay->addWidget(hint);
    auto* print = addJobButtons(this, lay, "btnPrint", "Print ...");
    connect(print, &QPushButton::clicked, this, &ScheduleDialog::print);
    connect(m_setStart, &QCheckBox::toggled, this, &ScheduleDialog::updateEnabled);

    // Last values of this meet; the periods default to all of them.
    core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr;
    m_pause->setValue(ini ? ini->readInteger(kSection, "edtBreak", 30) : 30);
    // The spin box range clamps the stored value to 1..240, and the max also guards the default
    // path below 1.
    m_round->setValue(std::max(1, ini ? ini->readInteger(kSection, "edtRoundTime", 5) : 5));
    m_setStart->setChecked(ini && ini->readBool(kSection, "chkSetEventStart", false));
    QString periods = ini ? QString::fromStdString(ini->readString(kSection, "EAbsNumbs", "")) : QString();
    // A meet with no stored periods defaults to every period it has. For example, periods 1, 2 and
    // 3 give "1, 2, 3".
    if (periods.isEmpty() && m_ctx.meetOpen()) {
        QStringList all;
        for (int period : meet::EventQueries(*m_ctx.store->meet().dbMeeting()).periodNumbers())
            all << QString::number(period);
        periods = all.join(QStringLiteral(", "));
    }
    m_periods->setText(periods);
    // Start times are event titles: not while those are locked.
    m_setStart->setEnabled(m_ctx.meetOpen() && !m_ctx.store->mainData().isLocked(store::MeetLock::RnTexte));
    // Needed after the values are set: setChecked on a box that is already unchecked emits no
    // toggled signal, so the rounding box would not be updated otherwise.
    updateEnabled();
    dumpFormTexts(this);
    translateForm(this);
}

void ScheduleDialog::updateEnabled() { m_round->setEnabled(m_setStart->isEnabled() && m_setStart->isChecked()); }

meet::ScheduleOptions ScheduleDialog::options() const {
    meet::ScheduleOptions o;
    o.pauseSeconds = m_pause->value();
    // A disabled checkbox counts as off even when its stored state is checked, so start times are
    // never set while titles are locked.
    o.setEventStart = m_setStart->isEnabled() && m_setStart->isChecked();
    o.roundMinutes = std::max(1, m_round->value());
    // Upper-cased again here, since text set from the ini or by code bypasses the typing handler.
    o.periods = m_periods->text().trimmed().toUpper().toStdString();
    return o;
}

// Stores the checkbox's raw state even when it is disabled, so the choice returns once the lock is
// lifted. Write results are ignored and the fields are saved untouched.
void ScheduleDialog::saveOptions() {
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr) {
        (void)ini->writeInteger(kSection, "edtBreak", m_pause->value());
        (void)ini->writeInteger(kSection, "edtRoundTime", m_round->value());
        (void)ini->writeBool(kSection, "chkSetEventStart", m_setStart->isChecked());
        (void)ini->writeString(kSection, "EAbsNumbs", m_periods->text().trimmed().toStdString());
    }
}

void ScheduleDialog::print() {
    if (!m_ctx.meetOpen())
        return;
    saveOptions();
    m_ctx.prompter.setStatusText(app::tr("M25"));
    reports::TVelReport report;
    // The options are read at this moment, after saveOptions, so the stored values and the printed
    // schedule agree.
    reports::ScheduleList list(*m_ctx.store, options());
    list.setup(report);
    PrintDialog dlg(report, m_ctx.settings, this);
    dlg.exec();
    m_ctx.prompter.setStatusText("");
}

} // namespace wavelo::gui
