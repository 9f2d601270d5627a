#pragma once
// A GUI application for the tests that paint (fonts need one) and small file helpers.

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <memory>

namespace wavelo::reports::test {

inline void ensureGuiApp() {
    static std::unique_ptr<QGuiApplication> app;
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_reports";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
}

// The text pdftotext reads from a PDF (layout kept); empty when the tool is missing.
inline QString pdfText(const QString& pdf) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        return {};
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline bool havePdfToText() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }

} // namespace wavelo::reports::test
