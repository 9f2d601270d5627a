/*
 * Shows a report in a print preview and paints it onto any printer through PrinterTarget, which
 * puts the page layout from the document on the printer before handing over to the paint target.
 * The preview widget asks for its pages through paintRequested, and render answers by running the
 * report with printReport and keeping any error text. The toolbar buttons turn pages or change the
 * zoom, and every click refreshes the position label afterwards. setZoom clamps the zoom, caps it
 * so one page picture stays within a pixel limit, and stores it in the settings. Page turns, zoom
 * changes and the first show all scroll the view so the current page's top edge is visible.
 */
#include "gui/PrintPreview.h"

#include "core/settings/TVelIniFile.h"
#include "core/values/Texts.h"
#include "gui/FormTranslator.h"
#include "gui/Icons.h"

#include <QGraphicsItem>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace wavelo::gui {

// The base gets the same pointer as its paint device; m_printer keeps it typed as QPrinter so
// begin can set printer-only properties on it.
PrinterTarget::PrinterTarget(QPrinter* printer) : PaintTarget(printer), m_printer(printer) {}

Status PrinterTarget::begin(const reports::TVelDocument& doc, const reports::PageGeometry& g,
                            const std::string& title) {
    // Full-page mode puts the painter's origin at the paper corner instead of the printable area,
    // so the margins come only from the document's layout. Paper, layout and document name are set
    // before the base's begin runs.
    m_printer->setFullPage(true);
    reports::applyPageLayout(*m_printer, doc);
    m_printer->setDocName(QString::fromStdString(title));
    return PaintTarget::begin(doc, g, title);
}

// The target lives on the stack for this one run only; the report's Status, including its error,
// is returned unchanged.
Status printReport(reports::TVelReport& report, QPrinter& printer) {
    PrinterTarget target(&printer);
    return report.run(target);
}

namespace {
// The upper bound, in pixels, on the width of one page picture; setZoom lowers the zoom to stay
// under it.
constexpr int kMaxZoomPixels = 23000;
}

// settings may be null; then the preview starts at 100 % and no zoom is stored.
PrintPreview::PrintPreview(reports::TVelReport& report, core::IniFileBase* settings, QWidget* parent)
    : QDialog(parent), m_report(report), m_settings(settings) {
    setObjectName(QStringLiteral("TVelPreview"));
    setWindowTitle(QString::fromStdString(core::text("G58")));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // Each button created here runs its action and then updatePosition, so the "page of pages"
    // label follows every page turn and zoom change. The lambda captures locals by reference and
    // is only used during construction; fn is copied into each connection.
    auto button = [&](const QString& text, const QString& name, auto fn) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, fn] {
            fn();
            updatePosition();
        });
        bar->addWidget(b);
        return b;
    };
    m_preview = new QPrintPreviewWidget(this);
    // Paging and zoom show the desktop's icons; the words are their tool tips.
    const auto iconButton = [&](const char* icon, const char* tip, const QString& name, auto fn) {
        QPushButton* b = button(QString(), name, fn);
        b->setIcon(themeIcon(QString::fromLatin1(icon)));
        b->setToolTip(QString::fromLatin1(tip));
        return b;
    };
    iconButton("go-first", "First page", "btnFirst", [this] {
        m_preview->setCurrentPage(1);
        showPageTop();
    });
    iconButton("go-previous", "Previous page", "btnPrev", [this] {
        // Previous stops at page 1 and Next at pageCount, so at either end the click leaves the
        // current page unchanged and only scrolls to its top.
        m_preview->setCurrentPage(std::max(1, m_preview->currentPage() - 1));
        showPageTop();
    });
    iconButton("go-next", "Next page", "btnNext", [this] {
        m_preview->setCurrentPage(std::min(pageCount(), m_preview->currentPage() + 1));
        showPageTop();
    });
    iconButton("go-last", "Last page", "btnLast", [this] {
        m_preview->setCurrentPage(pageCount());
        showPageTop();
    });
    // Zoom in multiplies the current factor by 1.25 and zoom out by 0.8, so one of each returns to
    // the start: 100 goes to 125 and back to 100. setZoom truncates and clamps the result.
    iconButton("zoom-in", "Zoom in", "btnZoomIn", [this] { setZoom(static_cast<int>(m_preview->zoomFactor() * 125)); });
    iconButton("zoom-out", "Zoom out", "btnZoomOut",
               [this] { setZoom(static_cast<int>(m_preview->zoomFactor() * 80)); });
    button("100 %", "btnZoom100", [this] { setZoom(100); })->setIcon(themeIcon(QStringLiteral("zoom-original")));
    // Page width and full page bypass setZoom, so the zoom they pick is neither capped nor stored
    // in the settings.
    button(QStringLiteral("Page width"), "btnFitWidth", [this] {
        m_preview->fitToWidth();
    })->setIcon(themeIcon(QStringLiteral("zoom-fit-width")));
    button(QStringLiteral("Full page"), "btnFullPage", [this] {
        m_preview->fitInView();
    })->setIcon(themeIcon(QStringLiteral("zoom-fit-best")));
    m_position = new QLabel(this);
    bar->addWidget(m_position);
    bar->addStretch();
    // The preview prints nothing itself; the receiver of printRequested prints after the dialog
    // has been accepted.
    button(QStringLiteral("Print"), "btnPrint", [this] {
        Q_EMIT printRequested();
        accept();
    })->setIcon(themeIcon(QStringLiteral("document-print")));
    layout->addLayout(bar);
    layout->addWidget(m_preview, 1);
    // paintRequested calls render whenever the widget rebuilds its pages, so every rebuild runs
    // the report again.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &PrintPreview::render);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &PrintPreview::updatePosition);
    translateForm(this);
    // A page-high window, but never larger than the screen (a laptop at 1024 x 700).
    QSize size(900, 1000);
    // boundedTo takes the smaller value in each dimension. Example: on an available area of 1024 x
    // 700 the limit is 984 x 640, so the window becomes 900 x 640.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
    resize(size);
    // The pages are generated before the stored zoom is applied, so setZoom and its scroll to the
    // page top work on a filled preview.
    m_preview->updatePreview();
    const int percent = m_settings ? m_settings->readInteger("Printer", "PreviewProzent", 100) : 100;
    setZoom(percent);
}

// The error is cleared on every run, so lastError describes only the most recent rendering.
void PrintPreview::render(QPrinter* printer) {
    m_error.clear();
    auto st = printReport(m_report, *printer);
    if (!st)
        m_error = st.error().text();
}

int PrintPreview::pageCount() const { return m_preview->pageCount(); }
int PrintPreview::currentPage() const { return m_preview->currentPage(); }
QString PrintPreview::positionText() const { return m_position->text(); }

void PrintPreview::updatePosition() {
    m_position->setText(QString::fromStdString(core::textFmt("G61", currentPage(), pageCount())));
}

void PrintPreview::setZoom(int percent) {
    // Worked case for the cap below: at 96 dpi a 210 mm page is about 794 px wide, so even 1000 %
    // stays under the limit. At 300 dpi it is about 2480 px, so 1000 % would be 24803 px and is
    // cut to 927 %.
    percent = std::clamp(percent, 10, 1000);
    // No zoom that would make the page picture wider than the limit of the page pictures.
    const double pageWidthPx = 210.0 / 25.4 * logicalDpiX();
    if (pageWidthPx * percent / 100.0 > kMaxZoomPixels)
        percent = static_cast<int>(kMaxZoomPixels * 100.0 / pageWidthPx);
    m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_preview->setZoomFactor(percent / 100.0);
    // The capped value is stored, so the next preview opens at the zoom that was actually used. A
    // failed write is ignored.
    if (m_settings)
        (void)m_settings->writeInteger("Printer", "PreviewProzent", percent);
    updatePosition();
    showPageTop();
}

// The scroll is deferred to the event loop with a zero timer; done at once, it would work against
// a view that has not yet been laid out.
void PrintPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window gets its size only now; the page it shows must start at its top edge.
    QTimer::singleShot(0, this, &PrintPreview::showPageTop);
}

namespace {

// The page pictures of the preview's scene, top to bottom.
std::vector<QRectF> pageRects(const QGraphicsView& view) {
    // Each item without a parent counts as one page picture; sorting by the top edge makes index i
    // the (i+1)th page.
    std::vector<QRectF> pages;
    for (const QGraphicsItem* item : view.scene()->items())
        if (!item->parentItem())
            pages.push_back(item->sceneBoundingRect());
    std::sort(pages.begin(), pages.end(), [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    return pages;
}

} // namespace

// Returns 0 when there is no view or scene, or when the current page has no picture. Otherwise it
// returns the page top mapped into viewport coordinates, so a page that has scrolled above the
// view gives a negative number.
int PrintPreview::pageTopInView() const {
    auto* view = m_preview->findChild<QGraphicsView*>();
    if (!view || !view->scene())
        return 0;
    const auto pages = pageRects(*view);
    const int i = m_preview->currentPage() - 1;
    if (i < 0 || i >= static_cast<int>(pages.size()))
        return 0;
    return view->mapFromScene(pages[static_cast<size_t>(i)].topLeft()).y();
}

// The preview widget centres the page it turns to, which at a readable zoom shows the middle of a
// page; a reader starts at the top (a small gap above it shows where the page begins).
void PrintPreview::showPageTop() {
    auto* view = m_preview->findChild<QGraphicsView*>();
    if (!view || !view->scene())
        return;
    // Moves the scroll bar by the page top's offset, less 8 px. Example: the value is 500 and the
    // page top is at 300 in the view; the new value is 792, and the page top ends up 8 px below
    // the view's top edge. When the page is not found the offset is 0, so the view moves up 8 px.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + pageTopInView() - 8);
}

} // namespace wavelo::gui
