#include "gui/GuardedApplication.h"

#include "store/engine/Statement.h"

#include <QMessageBox>
#include <QTimer>

namespace wavelo::gui {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    showFailure = [](const QString& text) {
        // After the failing handler has unwound, so no half-run event stays on the stack.
        QTimer::singleShot(0, [text] { QMessageBox::critical(nullptr, applicationDisplayName(), text); });
    };
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const store::EngineFailure& failure) {
        ++m_failures;
        if (showFailure)
            showFailure(QString::fromStdString(failure.error().text()));
        return false;
    }
}

} // namespace wavelo::gui
