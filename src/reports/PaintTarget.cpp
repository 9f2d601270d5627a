/*
 * Draws report pages with a QPainter on a paged paint device. Engine units are tenths of a
 * millimetre, and `m_scale` gives the device dots per such unit. Fonts and their device metrics
 * are cached under a key built from each font spec. The painter starts on the first page, and each
 * later page asks the device for a new one. `PdfTarget` points a 1200 dpi QPdfWriter at a
 * temporary output file with the document's paper, and commits the file only after painting has
 * finished without error.
 */
#include "reports/PaintTarget.h"

#include "reports/OutputFile.h"

#include "reports/TVelDocument.h"

#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <algorithm>

namespace wavelo::reports {

// The paper index is clamped into the table, so an index out of range takes the first or last
// paper. Sizes divided by 10 give millimetres. Zero margins make positions count from the paper's
// edge.
void applyPageLayout(QPagedPaintDevice& device, const TVelDocument& doc) {
    const auto& papers = paperTable();
    const TPaper& p = papers[static_cast<size_t>(std::clamp(doc.paperIndex, 0, static_cast<int>(papers.size()) - 1))];
    QPageLayout layout(QPageSize(QSizeF(p.width / 10.0, p.height / 10.0), QPageSize::Millimeter),
                       doc.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    device.setPageLayout(layout);
}

PaintTarget::PaintTarget(QPagedPaintDevice* device) : m_device(device) {}
PaintTarget::~PaintTarget() {
    if (m_painter.isActive())
        m_painter.end();
}

// The device must be set before this call. dpi/254 gives dots per tenth of a millimetre, about
// 4.72 at 1200 dpi. The font cache is cleared because its metrics belong to the device.
Status PaintTarget::begin(const TVelDocument& doc, const PageGeometry&, const std::string&) {
    if (!m_device)
        return makeError("no output device", "print");
    m_scale = m_device->logicalDpiX() / 254.0;
    m_fonts.clear();
    m_lastFont.clear();
    return {};
}

// The key holds every font field used below, for example "Arial|100p---", so fonts that differ in
// any field get separate entries. Metrics are taken against the device so widths match its
// resolution.
PaintTarget::CachedFont& PaintTarget::fontFor(const FontSpec& s) {
    std::string key = s.name;
    key += '|';
    key += std::to_string(s.size);
    key += s.fixed ? 'f' : 'p';
    key += s.bold ? 'b' : '-';
    key += s.italic ? 'i' : '-';
    key += s.underline ? 'u' : '-';
    auto it = m_fonts.find(key);
    if (it != m_fonts.end())
        return it->second;
    CachedFont cf;
    cf.font = QFont(QString::fromStdString(platformFontName(s.fixed ? s.name : s.name)));
    if (s.fixed)
        cf.font.setStyleHint(QFont::Monospace);
    else
        cf.font.setStyleHint(QFont::SansSerif);
    // Sizes are in tenths of a point: 100 gives 10 pt.
    cf.font.setPointSizeF(s.size / 10.0);
    cf.font.setBold(s.bold);
    cf.font.setItalic(s.italic);
    cf.font.setUnderline(s.underline);
    cf.font.setKerning(false);
    cf.metrics =
        m_device ? std::make_unique<QFontMetricsF>(cf.font, m_device) : std::make_unique<QFontMetricsF>(cf.font);
    cf.ascent = cf.metrics->ascent();
    return m_fonts.emplace(key, std::move(cf)).first->second;
}

// Device pixels divided by the scale give tenths of a millimetre; the width is 0 before `begin`
// has set a scale.
double PaintTarget::textWidth(const std::string& text, const FontSpec& font) {
    if (text.empty() || m_scale <= 0)
        return 0;
    return fontFor(font).metrics->horizontalAdvance(QString::fromStdString(text)) / m_scale;
}

// The first page starts the painter on the device, and each later page asks the device for a new
// page; either failure is returned as an error.
Status PaintTarget::beginPage(int, int) {
    if (!m_started) {
        if (!m_painter.begin(m_device))
            return makeError("the output cannot be started", "print");
        m_started = true;
    } else if (!m_device->newPage()) {
        return makeError("a new page cannot be started", "print");
    }
    m_lastFont.clear();
    return {};
}

void PaintTarget::text(const TextRun& run) {
    if (run.text.empty() || !m_painter.isActive())
        return;
    CachedFont& cf = fontFor(run.font);
    m_painter.setFont(cf.font);
    // `run.y` is the top of the text, and adding the ascent gives the baseline that `drawText`
    // expects.
    const QPointF at(px(run.x - m_offX), px(run.y - m_offY) + cf.ascent);
    // Rotated text turns -90 degrees around its anchor and reads upwards; the saved painter state
    // is restored afterwards.
    if (run.flags & tfRotate) {
        m_painter.save();
        m_painter.translate(at);
        m_painter.rotate(-90);
        m_painter.drawText(QPointF(0, 0), QString::fromStdString(run.text));
        m_painter.restore();
    } else {
        m_painter.drawText(at, QString::fromStdString(run.text));
    }
}

void PaintTarget::line(double x1, double y1, double x2, double y2, double thickness) {
    if (!m_painter.isActive())
        return;
    QPen pen(Qt::black);
    // The pen is at least one device pixel wide, and flat caps make the line end exactly at its
    // end points.
    pen.setWidthF(std::max(1.0, px(thickness)));
    pen.setCapStyle(Qt::FlatCap);
    m_painter.setPen(pen);
    m_painter.drawLine(QPointF(px(x1 - m_offX), px(y1 - m_offY)), QPointF(px(x2 - m_offX), px(y2 - m_offY)));
}

// Returns false when there is no painter, no file name or no readable image. At 100 %, an image
// 200 pixels wide is 2 inches, which is 508 tenths of a millimetre. Align 1 puts the right edge at
// x, 2 centres the image, and anything else puts the left edge at x.
bool PaintTarget::image(const std::string& file, double x, double y, int scalePercent, int align) {
    if (!m_painter.isActive() || file.empty())
        return false;
    QImage img(QString::fromStdString(file));
    if (img.isNull())
        return false;
    // 100 % is 100 pixels per inch.
    const double scale = std::max(1, scalePercent) / 100.0;
    const double w = img.width() / 100.0 * 254.0 * scale, h = img.height() / 100.0 * 254.0 * scale;
    const double left = align == 1 ? x - w : align == 2 ? x - w / 2 : x;
    m_painter.drawImage(QRectF(px(left - m_offX), px(y - m_offY), px(w), px(h)), img);
    return true;
}

Status PaintTarget::endPage() { return {}; }

Status PaintTarget::finish() {
    // A report without a page still leaves a valid (blank) document.
    if (!m_started && m_device && m_painter.begin(m_device))
        m_started = true;
    // If the painter cannot finish, the error is returned.
    if (m_painter.isActive() && !m_painter.end())
        return makeError("the output could not be completed", "print");
    return {};
}

void PaintTarget::abort() {
    if (m_painter.isActive())
        m_painter.end();
}

// ---- PDF ----

PdfTarget::PdfTarget(std::string path) : m_path(std::move(path)) {}
PdfTarget::~PdfTarget() { abort(); }

// The file is opened before the writer is created, so a failed open leaves no writer. The page
// layout is set before the painter begins on the first page.
Status PdfTarget::begin(const TVelDocument& doc, const PageGeometry& geometry, const std::string& title) {
    m_file = std::make_unique<core::SafeOutputFile>();
    if (Status s = m_file->open(m_path); !s) {
        m_file.reset();
        return s;
    }
    m_writer = std::make_unique<QPdfWriter>(m_file->device());
    m_writer->setResolution(1200);
    m_writer->setCreator("Wavelo Meet");
    m_writer->setTitle(QString::fromStdString(title));
    applyPageLayout(*m_writer, doc);
    setDevice(m_writer.get());
    return PaintTarget::begin(doc, geometry, title);
}

// When painting fails, `abort` drops the file. The writer is released before `commitOutput`
// renames the file; painting errors were already returned above, so `failed` is false.
Status PdfTarget::finish() {
    if (auto st = PaintTarget::finish(); !st) {
        abort();
        return st;
    }
    if (!m_file)
        return makeError("nothing was written", m_path);
    // A report without a single page still gives a valid file.
    m_writer.reset();
    return commitOutput(m_file, false, m_path);
}

// Also runs from the destructor, so an unfinished PDF never replaces the file at the path.
void PdfTarget::abort() {
    PaintTarget::abort();
    m_writer.reset();
    dropOutput(m_file);
}

} // namespace wavelo::reports
