/*
 * Implements the shared frame for calculation commands. Pressing start runs start(), which saves
 * the trimmed selection under the form's settings section and marks the dialog as running. It then
 * disables the start button, shows a wait cursor and calls the subclass's calculate()
 * synchronously. The dialog closes only when calculate() succeeds without a cancel. While
 * calculate() runs, setStatus() pumps the event loop, so a cancel click or Escape can reach
 * reject(). During a run, reject() only raises the cancelled flag and does not close the dialog.
 */
#include "gui/CalcDialog.h"

#include "gui/AppContext.h"
#include "gui/FormTranslator.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wavelo::gui {

CalcDialog::CalcDialog(AppContext& ctx, const QString& formClass, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_formClass(formClass) {
    setObjectName(formClass.mid(1)); // "TfrmCalcStartList" -> "frmCalcStartList"
    setProperty("formClasses", QStringList{formClass});
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* lbl = new QLabel(QStringLiteral("Events"), this);
    lbl->setObjectName(QStringLiteral("lblSelection"));
    m_selection = new QLineEdit(this);
    m_selection->setObjectName(QStringLiteral("edtSelection"));
    m_selection->setPlaceholderText(QStringLiteral("1-10, 15"));
    lbl->setBuddy(m_selection);
    form->addRow(lbl, m_selection);
    lay->addLayout(form);
    m_options = new QVBoxLayout;
    lay->addLayout(m_options);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setMinimumWidth(360);
    lay->addWidget(m_status);
    auto* buttons = new QDialogButtonBox(this);
    m_start = buttons->addButton(QStringLiteral("Start"), QDialogButtonBox::AcceptRole);
    m_start->setObjectName(QStringLiteral("btnStart"));
    m_start->setDefault(true);
    m_cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    lay->addWidget(buttons);
    // A failed or cancelled run leaves the dialog open with the same selection, so the user can
    // correct it and press start again.
    connect(m_start, &QPushButton::clicked, this, [this] {
        if (start())
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &CalcDialog::reject);
    // The proposal comes from the settings section named by formClass under key edtSelection, and
    // is empty when nothing was saved yet; start() writes the same key back.
    m_selection->setText(
        QString::fromStdString(m_ctx.settings.readString(m_formClass.toStdString(), "edtSelection", "")));
    // The last selection is a proposal: typing replaces it instead of appending to it.
    m_selection->setFocus();
    m_selection->selectAll();
}

void CalcDialog::setSelectionText(const QString& text) {
    m_selection->setText(text);
    m_selection->selectAll();
}

void CalcDialog::finishSetup() {
    // Called after the subclass has added its option controls, so those controls are covered as
    // well.
    dumpFormTexts(this);
    translateForm(this);
}

QString CalcDialog::selectionText() const { return m_selection->text().trimmed(); }

bool CalcDialog::start() {
    // setStatus() runs the event loop inside calculate(), so a second start request can arrive
    // mid-run; it is refused instead of nesting a second calculation.
    if (m_running)
        return false;
    m_ctx.settings.writeString(m_formClass.toStdString(), "edtSelection", selectionText().toStdString());
    m_running = true;
    m_cancelled = false;
    m_start->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // calculate() receives the same trimmed text that was just saved, so surrounding spaces never
    // reach the work.
    const bool done = calculate(selectionText().toStdString());
    QApplication::restoreOverrideCursor();
    m_start->setEnabled(true);
    m_running = false;
    // m_cancelled can be set by reject() during a processEvents() call, so even a calculate() that
    // returns true counts as not completed after a cancel.
    return done && !m_cancelled;
}

void CalcDialog::setStatus(const QString& text) {
    m_status->setText(text);
    // Keeps the window painting and lets the cancel button be pressed between events.
    QApplication::processEvents();
}

// Escape and the cancel button both arrive here, so a running calculation is never closed
// underneath the work that is still using the dialog.
void CalcDialog::reject() {
    if (m_running) {
        m_cancelled = true; // the work stops at the next event
        return;
    }
    QDialog::reject();
}

} // namespace wavelo::gui
