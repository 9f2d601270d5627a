#include "gui/ProgressWindow.h"

#include "gui/AppContext.h"

#include <QApplication>
#include <QProgressDialog>

namespace wavelo::gui {

ProgressWindow::ProgressWindow(AppContext& ctx, QWidget* parent, const QString& title)
    : m_ctx(ctx), m_dialog(std::make_unique<QProgressDialog>(parent)) {
    m_dialog->setObjectName(QStringLiteral("TFProgress"));
    m_dialog->setWindowTitle(title);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(300);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_oldStatus = m_ctx.store->onStatus;
    m_ctx.store->onStatus = [this](const std::string& t) {
        m_dialog->setLabelText(QString::fromStdString(t));
        QApplication::processEvents();
    };
}

ProgressWindow::~ProgressWindow() { m_ctx.store->onStatus = m_oldStatus; }

bool ProgressWindow::wasCancelled() const { return m_dialog->wasCanceled(); }

bool ProgressWindow::run(const std::vector<Step>& steps) {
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
