#pragma once
// Targets that paint with QPainter: any paged paint device (a printer in the desktop program) and
// PDF files. Text stays text (Liberation faces, vector, searchable); pages go to the device as
// they finish.

#include "reports/ReportTarget.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <memory>
#include <string>
#include <unordered_map>

class QPagedPaintDevice;
class QPdfWriter;

namespace wavelo::core {
class SafeOutputFile;
}

namespace wavelo::reports {

class PaintTarget : public ReportTarget {
public:
    // The device must outlive the target; its page layout is set from the document.
    explicit PaintTarget(QPagedPaintDevice* device = nullptr);
    ~PaintTarget() override;

    Status begin(const TVelDocument& doc, const PageGeometry& geometry, const std::string& title) override;
    double textWidth(const std::string& text, const FontSpec& font) override;
    Status beginPage(int pageWidth, int pageHeight) override;
    void text(const TextRun& run) override;
    void line(double x1, double y1, double x2, double y2, double thickness) override;
    bool image(const std::string& file, double x, double y, int scalePercent, int align) override;
    Status endPage() override;
    Status finish() override;
    void abort() override;

    // Printers lose the part of the paper they cannot print on; the offset (tenths of mm) is taken
    // off every position.
    void setUnprintableOffset(double left, double top) { m_offX = left, m_offY = top; }

protected:
    void setDevice(QPagedPaintDevice* device) { m_device = device; }
    QPainter& painter() { return m_painter; }

private:
    struct CachedFont {
        QFont font;
        std::unique_ptr<QFontMetricsF> metrics;
        double ascent = 0;
    };
    CachedFont& fontFor(const FontSpec& spec);
    double px(double tenthsMm) const { return tenthsMm * m_scale; }

    QPagedPaintDevice* m_device = nullptr;
    QPainter m_painter;
    bool m_started = false;
    double m_scale = 1; // device pixels per tenth of mm
    double m_offX = 0, m_offY = 0;
    std::unordered_map<std::string, CachedFont> m_fonts;
    std::string m_lastFont;
};

// A PDF file, written to a temporary file beside it and renamed when complete.
class PdfTarget : public PaintTarget {
public:
    explicit PdfTarget(std::string path);
    ~PdfTarget() override;
    Status begin(const TVelDocument& doc, const PageGeometry& geometry, const std::string& title) override;
    Status finish() override;
    void abort() override;

private:
    std::string m_path;
    std::unique_ptr<core::SafeOutputFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
};

// Sets the device's page layout to the document's paper and orientation, without margins.
void applyPageLayout(QPagedPaintDevice& device, const TVelDocument& doc);

} // namespace wavelo::reports
