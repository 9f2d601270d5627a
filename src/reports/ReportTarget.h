#pragma once
// Where a report's pages go. The engine (TVelReport) lays out every text and line in page
// coordinates (tenths of a millimetre from the top-left corner of the paper) and also tells the
// target the row structure (column layout, cells, line feeds, rules), so a painting target uses
// the positions and the HTML writer the structure.

#include "core/Outcome.h"
#include "reports/TColDivList.h"

#include <string>

namespace wavelo::reports {

class TVelDocument;
struct PageGeometry;

// Text flags as report code combines them.
enum TextFlag : int {
    tfRight = 2,   // right-aligned at the position
    tfCenter = 4,  // centred at the position
    tfDecimal = 8, // the decimal point lines up at the position
    tfBold = 16,
    tfItalic = 32,
    tfUnderline = 64, // a line of text height / 15 under the text
    tfRotate = 128,   // rotated by 90 degrees
    // The text is markup written by the report itself (HTML only); every other text is escaped.
    tfMarkup = 0x1000,
};

struct FontSpec {
    bool fixed = false;
    std::string name = "Arial"; // as the setup names it; targets map it to an installed face
    int size = 100;             // tenths of a point
    bool bold = false, italic = false, underline = false;
};

struct TextRun {
    double x = 0, y = 0; // left end of the text and top of its line, tenths of mm on the page
    std::string text;
    FontSpec font;
    int flags = 0;
    // Structure for the HTML writer: the layout column (-1 for free placement), the text's extent
    // in thousandths of the text column and the row's font percent.
    int column = -1;
    int extent = 0;
    int fontPercent = 100;
};

class ReportTarget {
public:
    virtual ~ReportTarget() = default;

    // HTML has no pages: no page breaks, headers or per-page footers.
    virtual bool paged() const { return true; }
    // `title` is the document title (HTML page title, PDF metadata).
    virtual Status begin(const TVelDocument& doc, const PageGeometry& geometry, const std::string& title) { return {}; }
    // Width of a text in the given font, tenths of mm.
    virtual double textWidth(const std::string& text, const FontSpec& font) = 0;
    virtual Status beginPage(int pageWidth, int pageHeight) = 0;
    virtual void text(const TextRun& run) = 0;
    // thickness in tenths of mm
    virtual void line(double x1, double y1, double x2, double y2, double thickness) = 0;
    // A picture at (x, y), tenths of mm; `align` 0: x is its left edge, 1: its right edge, 2: its
    // centre; 100 % scale is 100 pixels per inch. False when the file cannot be read: the page goes
    // on without it.
    virtual bool image(const std::string& file, double x, double y, int scalePercent, int align) { return false; }
    virtual Status endPage() = 0;
    virtual Status finish() = 0;
    // Gives up: a partly written output is removed.
    virtual void abort() {}

    // Row structure, for targets that rebuild tables.
    virtual void columns(const TColDivList& layout) {}
    virtual void lineFeed(int tenthsOfLine) {}
    // A rule across x1..x2 at y (tenths of mm); the strokes also arrive through line().
    virtual void rule(double y, double x1, double x2, bool doubleLine) {}
    virtual void anchor(const std::string& name) {}
    virtual void topLink() {}
};

} // namespace wavelo::reports
