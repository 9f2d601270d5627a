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

// The application lives to the end of the process on purpose: destroyed among the other statics
// at exit, it takes the font database down in the wrong order and the process crashes.
inline void ensureGuiApp() {
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_reports";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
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
