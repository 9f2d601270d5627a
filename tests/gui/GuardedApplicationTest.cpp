// A storage failure thrown while an event is handled ends that handler with the engine's message;
// the program and the next events go on.

#include "gui/GuardedApplication.h"
#include "store/engine/Statement.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdio>

namespace {

// Posted events reach it one after another: QEvent::User throws an EngineFailure built from an
// engine message and a file name, while User + 1 only counts into `handled`, so the test can see
// that the next event still arrived.
class Failing : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw wavelo::store::EngineFailure(wavelo::makeError("database disk image is malformed", "meeting.sqlite"));
        if (e->type() == QEvent::User + 1)
            ++handled;
        return QObject::event(e);
    }
    int handled = 0;
};

} // namespace

int main(int argc, char** argv) {
    wavelo::gui::GuardedApplication app(argc, argv);
    QString shown;
    // The hook replaces the failure display with a capture, so no window opens and the text can be
    // searched for the file name and the message.
    app.showFailure = [&shown](const QString& text) { shown = text; };
    Failing target;
    // Both events are queued before processEvents, so a single pass delivers the failing one first
    // and then the counted one.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(static_cast<QEvent::Type>(QEvent::User + 1)));
    QCoreApplication::processEvents();
    const bool ok = app.failures() == 1 && target.handled == 1 && shown.contains(QStringLiteral("meeting.sqlite")) &&
                    shown.contains(QStringLiteral("malformed"));
    std::printf("%s: failures %d, next event handled %d, shown \"%s\"\n", ok ? "PASS" : "FAIL", app.failures(),
                target.handled, qPrintable(shown));
    // The exit code (0 pass, 1 fail) is what CTest reads as the result.
    return ok ? 0 : 1;
}
