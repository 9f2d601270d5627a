#pragma once
// The desktop program's application object. A storage failure under a read (a damaged meet file, a
// full disk, a vanished network share) surfaces as an exception; here it ends the one user action
// that met it, with the engine's message shown, instead of ending the program with the meet open.

#include <QApplication>

#include <functional>

namespace wavelo::gui {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // How a failure is shown; a message box by default (tests record it instead).
    std::function<void(const QString&)> showFailure;
    int failures() const { return m_failures; }

private:
    int m_failures = 0;
};

} // namespace wavelo::gui
