/*
 * Runs long work as a list of steps behind a window-modal progress dialog. While a ProgressWindow
 * exists, it takes over the store's status callback, so data-layer status texts become the
 * dialog's label. The destructor puts the previous callback back. run advances the bar one unit
 * per finished step and checks for cancel only between steps.
 */
#include "gui/ProgressWindow.h"

#include "gui/AppContext.h"
#include "gui/FormTranslator.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>

namespace wavelo::gui {

std::unique_ptr<QProgressDialog> makeProgressDialog(QWidget* parent, const QString& title) {
    auto d = std::make_unique<QProgressDialog>(parent);
    d->setObjectName(QStringLiteral("TFProgress"));
    d->setProperty("formClasses", QStringList{QStringLiteral("TFProgress")});
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), d.get());
    cancel->setObjectName(QStringLiteral("btnCancel"));
    d->setCancelButton(cancel);
    translateForm(d.get());
    d->setWindowTitle(title);
    d->setWindowModality(Qt::WindowModal);
    // The dialog appears only if the work lasts longer than 300 ms. With auto close and auto reset
    // off, reaching the maximum neither hides nor resets it, so run closes it itself.
    d->setMinimumDuration(300);
    d->setAutoClose(false);
    d->setAutoReset(false);
    return d;
}

ProgressWindow::ProgressWindow(AppContext& ctx, QWidget* parent, const QString& title)
    : m_ctx(ctx), m_dialog(makeProgressDialog(parent, title)) {
    m_oldStatus = m_ctx.store->onStatus;
    m_ctx.store->onStatus = [this](const std::string& t) {
        m_dialog->setLabelText(QString::fromStdString(t));
        // Keeps the window painting and lets a Cancel click register while a step is still
        // working.
        QApplication::processEvents();
    };
}

ProgressWindow::~ProgressWindow() { m_ctx.store->onStatus = m_oldStatus; }

bool ProgressWindow::wasCancelled() const { return m_dialog->wasCanceled(); }

bool ProgressWindow::run(const std::vector<Step>& steps) {
    // The range is 0 to the number of steps. Before a step runs, the value is the count already
    // done, so with 4 steps the bar reads 2 of 4 while the third runs. An empty list closes the
    // dialog at once and returns true.
    m_dialog->setRange(0, static_cast<int>(steps.size()));
    int done = 0;
    for (const auto& s : steps) {
        QApplication::processEvents();
        if (m_dialog->wasCanceled())
            return false;
        m_dialog->setLabelText(s.text);
        m_dialog->setValue(done);
        if (!s.run())
            return false;
        m_dialog->setValue(++done);
    }
    m_dialog->close();
    return true;
}

} // namespace wavelo::gui
