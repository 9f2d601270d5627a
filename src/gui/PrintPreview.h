#pragma once
// The on-screen preview of a report and the printer target it paints through: first, previous,
// next and last page, zoom in and out, 100 %, page width and full page; the zoom percent is kept in
// the settings ("Printer"/"PreviewProzent").

#include "reports/PaintTarget.h"
#include "reports/TVelReport.h"

#include <QDialog>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;

namespace wavelo::core {
class IniFileBase;
} // namespace wavelo::core

namespace wavelo::gui {

// Paints a report on a printer (or the preview's printer), the paper set from the document.
class PrinterTarget : public reports::PaintTarget {
public:
    explicit PrinterTarget(QPrinter* printer);
    Status begin(const reports::TVelDocument& doc, const reports::PageGeometry& g, const std::string& title) override;

private:
    QPrinter* m_printer;
};

// Runs the report on the printer; an error is returned as the report's error.
Status printReport(reports::TVelReport& report, QPrinter& printer);

class PrintPreview : public QDialog {
    Q_OBJECT
public:
    PrintPreview(reports::TVelReport& report, core::IniFileBase* settings, QWidget* parent = nullptr);

    int pageCount() const;
    int currentPage() const;
    QString positionText() const;
    QPrintPreviewWidget* previewWidget() const { return m_preview; }
    // The error of the last run, empty when it went well.
    const std::string& lastError() const { return m_error; }
    // Scrolls the preview to the top edge of the current page.
    void showPageTop();
    // Where the current page's top edge is in the view, in pixels from the view's top (tests).
    int pageTopInView() const;

Q_SIGNALS:
    // The print command of the preview: the dialog closes and the caller prints.
    void printRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render(QPrinter* printer);
    void updatePosition();
    void setZoom(int percent);

    reports::TVelReport& m_report;
    core::IniFileBase* m_settings;
    QPrintPreviewWidget* m_preview = nullptr;
    QLabel* m_position = nullptr;
    std::string m_error;
};

} // namespace wavelo::gui
