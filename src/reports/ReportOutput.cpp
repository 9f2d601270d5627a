/*
 * Turns a format name into an OutputFormat and runs a report into the matching target: a
 * PdfTarget, an HtmlTarget that also gets the definitions directory, or a TextTarget. Each target
 * lives on the stack only while report.run uses it, and the run's Status is returned unchanged.
 */
#include "reports/ReportOutput.h"

#include "reports/HtmlTarget.h"
#include "reports/PaintTarget.h"
#include "reports/TextTarget.h"

#include <QGuiApplication>

namespace wavelo::reports {

// Matching is exact and case-sensitive, so "PDF" or "Txt" gives nullopt.
std::optional<OutputFormat> parseOutputFormat(const std::string& text) {
    if (text == "pdf")
        return OutputFormat::Pdf;
    if (text == "html" || text == "htm")
        return OutputFormat::Html;
    if (text == "txt" || text == "text")
        return OutputFormat::Text;
    return std::nullopt;
}

Status writeReport(TVelReport& report, OutputFormat format, const std::string& path,
                   const std::string& definitionsDir) {
    switch (format) {
    case OutputFormat::Pdf: {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return makeError("PDF output needs the font system of a GUI application", path);
        PdfTarget t(path);
        return report.run(t);
    }
    case OutputFormat::Html: {
        HtmlTarget t(path, definitionsDir);
        return report.run(t);
    }
    case OutputFormat::Text: {
        TextTarget t(path);
        return report.run(t);
    }
    }
    return makeError("unknown output format", path);
}

} // namespace wavelo::reports
