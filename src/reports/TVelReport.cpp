/*
 * Lays out a report described in device-independent units (x in thousandths of a text column, y in
 * tenths of a line) and sends every text, line and image to one ReportTarget. run() may first
 * produce the whole report into a CountingTarget so "@PAGES@" can be filled, then produces it
 * again on the real target. produce() resets all per-pass state, reads the page geometry, fires
 * the report's events per copy and then finishes or aborts the target. Text columns open and close
 * inside physical pages through startColumn/endColumn, which draw images and footers.
 * beginPage/beginList print headers and title blocks, and needSpace breaks columns. The first
 * error is latched by fail(), and usable() then turns every later operation into a no-op.
 */
#include "reports/TVelReport.h"

#include "core/values/Dates.h"
#include "core/values/Texts.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace wavelo::reports {

namespace {

// Measures like the real target and counts its pages; draws nothing.
class CountingTarget : public ReportTarget {
public:
    // Keeps the real target so that paged() and text measurement match it, which makes the
    // counting pass break pages exactly where the real pass will.
    explicit CountingTarget(ReportTarget& real) : m_real(real) {}
    bool paged() const override { return m_real.paged(); }
    double textWidth(const std::string& t, const FontSpec& f) override { return m_real.textWidth(t, f); }
    Status beginPage(int, int) override { return {}; }
    void text(const TextRun&) override {}
    void line(double, double, double, double, double) override {}
    // endColumn calls endPage only when a physical page closes, so this counts physical sheets,
    // not text columns.
    Status endPage() override {
        ++pages;
        return {};
    }
    Status finish() override { return {}; }
    // Read by run() after the counting pass and stored as m_totalPages.
    int pages = 0;

private:
    ReportTarget& m_real;
};

// True if any line holds the macro; an empty list gives false.
bool holdsPagesMacro(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(),
                       [](const std::string& l) { return l.find("@PAGES@") != std::string::npos; });
}

// Row count of a two-sided block: 2 left lines and 3 right lines give 3 rows.
int maxLines(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return static_cast<int>(std::max(a.size(), b.size()));
}

} // namespace

TVelReport::TVelReport() = default;

// Counts pages only on paged targets; an HTML target gets "?" for "@PAGES@" because m_totalPages
// stays 0.
Status TVelReport::run(ReportTarget& target) {
    const auto& d = m_doc;
    const bool wantCount = countPages || holdsPagesMacro(d.footerLeft) || holdsPagesMacro(d.footerCenter) ||
                           holdsPagesMacro(d.footerRight) || holdsPagesMacro(d.headerLeft) ||
                           holdsPagesMacro(d.headerRight) || holdsPagesMacro(d.titleLeft) ||
                           holdsPagesMacro(d.titleRight);
    // Reset first, so a run without a counting pass shows "?" rather than the previous run's
    // total.
    m_totalPages = 0;
    if (wantCount && target.paged()) {
        CountingTarget counter(target);
        // produce() resets the title and header lines, and onInitReport may change the document,
        // so the setup is restored to let the real pass start from the same state as the counting
        // one.
        const TVelDocument saved = m_doc;
        if (auto st = produce(counter, true); !st)
            return st;
        m_totalPages = counter.pages;
        m_doc = saved;
    }
    return produce(target, false);
}

// Default title and header lines for each pass: the date on the right of the title, and the text
// G55 followed by the page number on the right of the header. onInitReport may replace them.
void TVelReport::resetDocumentLines() {
    m_doc.titleLeft.clear();
    m_doc.titleRight = {"@DATE@"};
    m_doc.headerLeft.clear();
    m_doc.headerRight = {core::text("G55") + "@PAGE@"};
}

// Resets every piece of layout state, so run() can call it twice in a row with the same result.
Status TVelReport::produce(ReportTarget& target, bool counting) {
    m_error.reset();
    m_cancelled = false;
    m_target = &target;
    m_page = firstPage;
    m_column = 0;
    m_x = m_y = 0;
    m_bodyTop = 0;
    m_fontPercent = 100;
    m_fontSize = 0;
    m_fixed = false;
    m_fontName.clear();
    m_physicalOpen = m_columnOpen = m_inHead = false;
    m_physicalPages = 0;
    m_title.clear();
    // Taken once per pass, so "@TIME@" is the same on every page.
    m_timeText = QTime::currentTime().toString("hh:mm").toStdString();
    m_date = dateText.empty() ? core::shortDate(QDate::currentDate()) : dateText;
    resetDocumentLines();
    m_layout = TColDivList();

    // Clears m_target on every exit, so operations called after the run see usable() and isHtml()
    // as false.
    auto finishWith = [&](Status st) -> Status {
        m_target = nullptr;
        return st;
    };
    auto geo = m_doc.geometry();
    // A geometry without room ends the pass before target.begin, so there is nothing to abort.
    if (!geo)
        return finishWith(geo.error());
    m_geo = *geo;
    if (onInitReport)
        onInitReport(*this);
    // The report may have changed its page setup while initialising.
    geo = m_doc.geometry();
    // From here on errors go through fail(), so the target is aborted at the end of a non-counting
    // pass.
    if (!geo)
        fail(geo.error());
    else
        m_geo = *geo;
    if (!m_error)
        if (auto st = target.begin(m_doc, m_geo, documentTitle()); !st)
            fail(st.error());

    if (!m_error) {
        // onAllExemplare takes over copy handling completely; the copies loop and its page closing
        // are skipped.
        if (onAllExemplare) {
            onAllExemplare(*this);
        } else {
            // Copy count: 1 when the target makes copies or is not paged; otherwise copies, at
            // least 1. With targetMakesCopies false, copies 3 gives 3 passes; copies 0 gives 1.
            const int n = (targetMakesCopies || !target.paged()) ? 1 : std::max(1, copies);
            for (int copy = 1; copy <= n && usable(); ++copy) {
                if (onProgress && n > 1)
                    onProgress(core::textFmt("G60", copy, n));
                if (onOneExemplar)
                    onOneExemplar(*this);
                // Each copy ends its open page, so the next copy starts on a fresh sheet.
                if (!m_error && (m_columnOpen || m_physicalOpen))
                    endColumn(true);
            }
        }
    }
    // HTML has no pages, so its footers are printed once, at the end of the output.
    if (!m_error && isHtml() && m_columnOpen)
        htmlFooters();
    if (!m_error && (m_columnOpen || m_physicalOpen))
        endColumn(true);
    // A cancellation becomes an error only when no other error is already latched.
    if (m_cancelled && !m_error)
        m_error = makeError("cancelled", "print", "CANCEL");
    if (m_error) {
        // The counting target draws nothing, so only the real target is aborted.
        if (!counting)
            target.abort();
        return finishWith(*m_error);
    }
    return finishWith(target.finish());
}

// Uses the explicit title first, then the first left title line, then the first left header line.
// Macros expand with the current page number.
std::string TVelReport::documentTitle() const {
    std::string title = m_title;
    if (title.empty() && !m_doc.titleLeft.empty())
        title = m_doc.titleLeft.front();
    if (title.empty() && !m_doc.headerLeft.empty())
        title = m_doc.headerLeft.front();
    return expandMacros(title);
}

// Prints the footer lines as three-part rows under a thin rule; indexes past the end of a side are
// printed as empty text.
void TVelReport::htmlFooters() {
    const int n = m_geo.footerLines;
    if (n == 0)
        return;
    auto at = [](const std::vector<std::string>& v, int i) {
        return i < static_cast<int>(v.size()) ? v[static_cast<size_t>(i)] : std::string();
    };
    rule(1);
    setColumns(TColDivList::of("L333;C334;R333"));
    for (int i = 0; i < n; ++i)
        printRow({expandMacros(at(m_doc.footerLeft, i)), expandMacros(at(m_doc.footerCenter, i)),
                  expandMacros(at(m_doc.footerRight, i))});
}

// Keeps the first error only; later failures are ignored so the original cause is reported.
void TVelReport::fail(const Error& error) {
    if (!m_error)
        m_error = error;
}

// Lines without '@' are returned unchanged without converting them through QString.
std::string TVelReport::expandMacros(const std::string& line) const {
    QString s = QString::fromStdString(line);
    if (!s.contains('@'))
        return line;
    s.replace("@PAGES@", m_totalPages > 0 ? QString::number(m_totalPages) : QStringLiteral("?"));
    s.replace("@PAGE@", QString::number(m_page));
    s.replace("@DATE@", QString::fromStdString(m_date));
    s.replace("@TIME@", QString::fromStdString(m_timeText));
    return s.toStdString();
}

// ---- geometry helpers ----

double TVelReport::columnLeft(int pageColumn) const {
    // Left edge of a text column on the page: with marginLeft 200, columnWidth 900, gap 100 and
    // column 1, it gives 200 + 1000 = 1200.
    return m_doc.marginLeft + static_cast<double>(m_geo.columnWidth + m_geo.gap) * pageColumn;
}

// With marginTop 150, lineHeight 45 and y 25 tenths, it gives 150 + 25*45/10 = 262.5.
double TVelReport::deviceY(int y) const { return m_doc.marginTop + static_cast<double>(y) * m_geo.lineHeight / 10.0; }

// Fixed pitch overrides any font name, and an explicit size overrides the percentage. baseFont 100
// at 80% gives 80, never below 1.
FontSpec TVelReport::currentFont(int flags) const {
    FontSpec f;
    f.fixed = m_fixed;
    f.name = m_fixed ? m_doc.fixedFont : (m_fontName.empty() ? m_doc.propFont : m_fontName);
    f.size = m_fontSize > 0 ? m_fontSize : std::max(1, m_geo.baseFont * m_fontPercent / 100);
    f.bold = flags & tfBold;
    f.italic = flags & tfItalic;
    f.underline = flags & tfUnderline;
    return f;
}

double TVelReport::widthMm(const std::string& text, const FontSpec& f) const {
    // Gives 0 once the run has ended and m_target is cleared.
    return m_target ? m_target->textWidth(text, f) : 0.0;
}

int TVelReport::textWidth(const std::string& text) const {
    if (m_geo.columnWidth <= 0)
        return 0;
    // A text 450 units wide on a 900-unit column gives 500 thousandths.
    return static_cast<int>(std::lround(widthMm(text, currentFont(0)) * 1000.0 / m_geo.columnWidth));
}

int TVelReport::roomLeft() const {
    if (m_geo.lineHeight <= 0)
        return 0;
    // Converts the body height to tenths of a line: bodyHeight 900 with lineHeight 45 gives 200,
    // minus the current y.
    return m_geo.bodyHeight() * 10 / m_geo.lineHeight - m_y;
}

// Places one text; `align` is 0 (left at devX), tfRight, tfCenter or tfDecimal. Returns nothing;
// x advances to the text's right end.
void TVelReport::place(double devX, int y, const std::string& text, int flags, int align, int column, int) {
    const FontSpec f = currentFont(flags);
    std::string shown = text;
    double left = devX;
    // Decimal alignment puts the right edge of the dot at devX, so decimals extend to the right.
    // Without a dot, the trimmed text ends at devX.
    if (align == tfDecimal) {
        const auto dot = text.find('.');
        if (dot != std::string::npos) {
            // For "12.50", left = devX - width("12.").
            left = devX - widthMm(text.substr(0, dot + 1), f);
        } else {
            shown = QString::fromStdString(text).trimmed().toStdString();
            left = devX - widthMm(shown, f);
        }
    }
    // Decimal alignment already set left; the right and center branches below only apply to their
    // own alignments.
    const double w = widthMm(shown, f);
    if (align == tfRight)
        left = devX - w;
    else if (align == tfCenter)
        left = devX - w / 2;
    TextRun run;
    run.x = left;
    run.y = deviceY(y);
    run.text = shown;
    run.font = f;
    run.flags = flags;
    run.column = column;
    run.fontPercent = m_fontPercent;
    const double colLeft = columnLeft(m_column);
    // Right end of the text in thousandths of the current column. m_x takes it so that
    // printCell(-1) continues in the next layout column at or after it.
    run.extent = m_geo.columnWidth > 0 ? static_cast<int>((left + w - colLeft) * 1000.0 / m_geo.columnWidth) : 0;
    m_target->text(run);
    m_x = run.extent;
}

// ---- pages ----

void TVelReport::drawFooters() {
    // Footers use their own proportional size, baseFont * footerFontPercent / 100. The body font
    // is saved and restored around them.
    const int nf = m_geo.footerLines;
    if (nf <= 0)
        return;
    const int savedPercent = m_fontPercent, savedSize = m_fontSize;
    const bool savedFixed = m_fixed;
    m_fixed = false;
    m_fontSize = std::max(1, m_geo.baseFont * m_doc.footerFontPercent / 100);
    // With headOnColumn, footers span only the current text column; otherwise they span the full
    // width between the margins.
    const bool perColumn = m_doc.headOnColumn;
    const double left = columnLeft(perColumn ? m_column : 0);
    const double right = perColumn ? left + m_geo.columnWidth
                                   : m_doc.marginLeft + (m_geo.pageWidth - m_doc.marginLeft - m_doc.marginRight);
    const double centre = (left + right) / 2;
    auto at = [](const std::vector<std::string>& v, int i) {
        return i < static_cast<int>(v.size()) ? v[static_cast<size_t>(i)] : std::string();
    };
    for (int i = 0; i < nf; ++i) {
        // The last footer line ends at the bottom of the printable area.
        const double top = m_doc.marginTop + m_geo.printableHeight - static_cast<double>(nf - i) * m_geo.lineHeight;
        const int y = static_cast<int>(std::floor((top - m_doc.marginTop) * 10.0 / m_geo.lineHeight));
        for (int part = 0; part < 3; ++part) {
            const std::string t = expandMacros(at(part == 0   ? m_doc.footerLeft
                                                  : part == 1 ? m_doc.footerCenter
                                                              : m_doc.footerRight,
                                                  i));
            if (t.empty())
                continue;
            // Column -1 marks text outside the layout columns. place() moves m_x here, but
            // startColumn resets x after drawing footers.
            place(part == 0   ? left
                  : part == 1 ? centre
                              : right,
                  y, t, 0,
                  part == 0   ? 0
                  : part == 1 ? tfCenter
                              : tfRight,
                  -1, 0);
        }
    }
    m_fontPercent = savedPercent;
    m_fontSize = savedSize;
    m_fixed = savedFixed;
}

// Opens a physical page if none is open. Images and per-page footers are drawn once per sheet;
// with headOnColumn, footers are drawn for every text column.
void TVelReport::startColumn() {
    if (!usable())
        return;
    if (!m_physicalOpen) {
        if (auto st = m_target->beginPage(m_geo.pageWidth, m_geo.pageHeight); !st) {
            fail(st.error());
            return;
        }
        m_physicalOpen = true;
        ++m_physicalPages;
        m_column = 0;
        m_titleBottom = 0;
        for (const auto& im : m_doc.images) {
            // align 1 measures from the right edge, 2 from the page centre, anything else from the
            // left. left and top are scaled by 10.
            const double x = im.align == 1   ? m_geo.pageWidth - im.left * 10.0
                             : im.align == 2 ? m_geo.pageWidth / 2.0 + im.left * 10.0
                                             : im.left * 10.0;
            m_target->image(im.file, x, im.top * 10.0, im.scale, im.align);
        }
        if (!m_doc.headOnColumn)
            drawFooters();
    }
    if (m_doc.headOnColumn)
        drawFooters();
    if (onProgress)
        onProgress(core::text("G55") + std::to_string(m_page));
    // Reset after the footers, which moved x, and before onStartPage, so that event sees a fresh
    // column.
    m_x = 0;
    m_y = 0;
    m_columnOpen = true;
    if (onStartPage)
        onStartPage(*this);
}

// onEndPage fires only for an open column on a paged target without error. Cancellation is polled
// only when a physical page closes.
void TVelReport::endColumn(bool force) {
    if (!m_columnOpen && !m_physicalOpen)
        return;
    if (m_columnOpen && !isHtml() && onEndPage && !m_error)
        onEndPage(*this);
    m_columnOpen = false;
    ++m_column;
    // With 2 columns: ending column 0 gives m_column 1 and the sheet stays open; ending column 1
    // gives 2 >= 2 and the sheet closes.
    if (m_column >= m_geo.columns || force) {
        if (m_physicalOpen && m_target)
            if (auto st = m_target->endPage(); !st)
                fail(st.error());
        m_physicalOpen = false;
        m_column = 0;
        if (isCancelled && isCancelled())
            m_cancelled = true;
    }
}

void TVelReport::printHeaderBlock(const std::vector<std::string>& left, const std::vector<std::string>& right,
                                  bool bold, bool onPage) {
    const int flags = bold ? tfBold : 0;
    const int n = maxLines(left, right);
    // Right lines of a page-wide block align to the last text column of the sheet; with 3 columns
    // and no headOnColumn, that is the right edge of column 2.
    const int lastColumn = (onPage && !m_doc.headOnColumn) ? m_geo.columns - 1 : m_column;
    for (int i = 0; i < n; ++i) {
        // Rows are 10 tenths apart from the current y; m_y itself is not moved, so callers advance
        // it.
        const int y = m_y + i * 10;
        if (i < static_cast<int>(left.size()) && !left[static_cast<size_t>(i)].empty())
            place(columnLeft(m_column), y, expandMacros(left[static_cast<size_t>(i)]), flags, 0, -1, 0);
        if (i < static_cast<int>(right.size()) && !right[static_cast<size_t>(i)].empty())
            place(columnLeft(lastColumn) + m_geo.columnWidth, y, expandMacros(right[static_cast<size_t>(i)]), flags,
                  tfRight, -1, 0);
    }
}

// Sets the page number and opens a column if needed. HTML targets get no page headers.
void TVelReport::beginPage(int number) {
    if (!usable())
        return;
    m_page = number;
    if (!m_columnOpen)
        startColumn();
    if (!usable() || isHtml())
        return;
    // Without headOnColumn, only the first text column of a sheet carries the header.
    const bool headerHere = m_doc.headOnColumn || m_column == 0;
    if (headerHere)
        printHeaderBlock(m_doc.headerLeft, m_doc.headerRight, false, true);
    // The body starts 15 tenths below the header block: 2 header lines give y = 35.
    m_y = maxLines(m_doc.headerLeft, m_doc.headerRight) * 10 + 15;
    if (m_column > 0 && !m_doc.headOnColumn)
        m_y = std::max(m_y, m_titleBottom);
    m_x = 0;
    // The layout and font are saved so that column titles printed by onPageHead cannot leak their
    // settings into the body.
    const TColDivList layout = m_layout;
    const int percent = m_fontPercent, size = m_fontSize;
    const bool fixed = m_fixed;
    const std::string name = m_fontName;
    if (onPageHead) {
        m_inHead = true;
        onPageHead(*this);
        m_inHead = false;
    }
    m_layout = layout;
    m_fontPercent = percent, m_fontSize = size, m_fixed = fixed, m_fontName = name;
    m_bodyTop = m_y;
    // Computed in long long so a large y times lineHeight cannot overflow. A header that fills the
    // body would break pages forever, so it is an error.
    if (static_cast<long long>(m_y) * m_geo.lineHeight / 10 >= m_geo.bodyHeight())
        fail(makeError("the header lines and column titles are taller than the page", "page setup"));
}

// Closes any open page so each list starts on a new sheet, with the page number at firstPage.
void TVelReport::beginList(int space) {
    if (!usable())
        return;
    if (m_columnOpen || m_physicalOpen)
        endColumn(true);
    if (!usable())
        return;
    if (isHtml()) {
        m_page = firstPage;
        startColumn();
        const TColDivList saved = m_layout;
        // HTML shows the title lines as bold two-part rows, then a rule, the spacing and the
        // column titles once.
        setColumns(TColDivList::of("L720;R280"));
        const int n = maxLines(m_doc.titleLeft, m_doc.titleRight);
        for (int i = 0; i < n; ++i) {
            auto at = [&](const std::vector<std::string>& v) {
                return i < static_cast<int>(v.size()) ? expandMacros(v[static_cast<size_t>(i)]) : std::string();
            };
            printRow({at(m_doc.titleLeft), at(m_doc.titleRight)}, tfBold);
        }
        rule(1);
        setColumns(saved);
        lineFeed(space);
        if (onPageHead)
            onPageHead(*this);
        m_layout = saved;
        m_bodyTop = m_y;
        return;
    }
    // Title lines go between the page header and the column titles of the first page.
    Event head = std::move(onPageHead);
    onPageHead = nullptr;
    beginPage(firstPage);
    onPageHead = std::move(head);
    if (!usable())
        return;
    // The title is printed bold, then y moves past it and gets a double rule and the spacing. That
    // y is kept so later columns of this sheet start below it.
    printHeaderBlock(m_doc.titleLeft, m_doc.titleRight, true, true);
    m_y += maxLines(m_doc.titleLeft, m_doc.titleRight) * 10;
    rule(-1);
    m_y += space;
    m_titleBottom = m_y;
    const TColDivList layout = m_layout;
    if (onPageHead) {
        m_inHead = true;
        onPageHead(*this);
        m_inHead = false;
    }
    m_layout = layout;
    m_bodyTop = m_y;
    // Same check as in beginPage, now including the title block.
    if (static_cast<long long>(m_y) * m_geo.lineHeight / 10 >= m_geo.bodyHeight())
        fail(makeError("the title and header lines are taller than the page", "page setup"));
}

// The page number advances only when the sheet ends or each column has its own header. With 2
// columns and no headOnColumn, column 1 keeps the number of column 0.
void TVelReport::nextPage() {
    if (!usable() || isHtml())
        return;
    // Read before endColumn, which changes m_column.
    const bool pageEnds = m_column + 1 >= m_geo.columns;
    endColumn(false);
    beginPage((pageEnds || m_doc.headOnColumn) ? m_page + 1 : m_page);
}

void TVelReport::endPage() {
    if (usable() && (m_columnOpen || m_physicalOpen))
        endColumn(true);
}

// Returns true only when it broke to a new column. Inside onPageHead and on HTML it never breaks.
// With no open column it opens one and returns false.
bool TVelReport::needSpace(int n) {
    if (!usable() || isHtml() || m_inHead)
        return false;
    if (!m_columnOpen) {
        beginPage(m_page);
        return false;
    }
    // With n 10, y 190 and lineHeight 45, it needs 200*45/10 = 900; a bodyHeight of 880 breaks
    // only if the column already holds body text.
    const long long need = static_cast<long long>(n + m_y) * m_geo.lineHeight / 10;
    // Only a column that already holds something breaks: on a fresh one the block is printed even
    // when it is taller than the column, instead of turning pages forever.
    if (m_geo.bodyHeight() < need && m_y > m_bodyTop) {
        nextPage();
        return true;
    }
    return false;
}

void TVelReport::lineFeed(int n) {
    if (!usable())
        return;
    // Scaled by the font percentage with integer division: 10 tenths at 150% gives 15, and at 33%
    // gives 3.
    m_y += n * m_fontPercent / 100;
    m_x = 0;
    m_target->lineFeed(n * m_fontPercent / 100);
}

// Stored for printCell, and passed to the target while a run is active.
void TVelReport::setColumns(const TColDivList& layout) {
    m_layout = layout;
    if (m_target)
        m_target->columns(layout);
}

void TVelReport::setColumns(std::string_view layout) {
    auto l = TColDivList::parse(layout);
    // A layout that fails to parse latches the error and leaves the current layout in place.
    if (!l) {
        fail(l.error());
        return;
    }
    setColumns(*l);
}

void TVelReport::printCell(int column, const std::string& text, int flags) {
    if (!usable())
        return;
    if (!m_columnOpen)
        beginPage(m_page);
    if (!usable())
        return;
    if (column < 0) {
        // Column -1 picks the layout column at or after x, falling back to the last column.
        column = m_layout.columnAtOrAfter(m_x);
        if (column < 0)
            column = m_layout.count() - 1;
    }
    if (column >= m_layout.count())
        return;
    const ColDiv& c = m_layout.at(column);
    const double colLeft = columnLeft(m_column);
    const double unit = m_geo.columnWidth / 1000.0;
    // Alignment flags win over the column's own alignment. If several are set, right beats center,
    // which beats decimal.
    int align = flags & (tfRight | tfCenter | tfDecimal);
    double pos = colLeft + c.start * unit;
    if (align == 0) {
        switch (c.align) {
        case Align::Left: break;
        case Align::Right: align = tfRight; break;
        case Align::Center: align = tfCenter; break;
        case Align::Decimal: align = tfDecimal; break;
        }
    }
    if (align & tfRight) {
        align = tfRight;
        pos = colLeft + c.end() * unit;
    } else if (align & tfCenter) {
        align = tfCenter;
        pos = colLeft + (c.start + c.width / 2.0) * unit;
    } else if (align & tfDecimal) {
        align = tfDecimal;
        // The decimal anchor sits two digit widths left of the column end, so two decimals fit
        // after the dot.
        pos = colLeft + c.end() * unit - widthMm("00", currentFont(flags));
    }
    place(pos, m_y, text, flags, align, column, 0);
}

void TVelReport::printRow(const std::vector<std::string>& texts, int flags) {
    if (!usable())
        return;
    // Breaks before the row, not in the middle of it. An empty text is skipped but still takes its
    // column index.
    needSpace(10);
    for (size_t i = 0; i < texts.size(); ++i)
        if (!texts[i].empty())
            printCell(static_cast<int>(i), texts[i], flags);
    lineFeed(10);
}

namespace {
// Lines of a text wrapped to `width` by `measure`, breaking after any of `breaks`; a piece wider
// than a whole line is cut by characters.
std::vector<QString> wrapText(const QString& text, double width, const QString& breaks,
                              const std::function<double(const QString&)>& measure) {
    // Each '\n' paragraph gives at least one line. Pieces end after a break character and fill
    // lines greedily; lines are trimmed.
    std::vector<QString> out;
    for (const QString& para : text.split('\n')) {
        QStringList pieces;
        QString cur;
        for (QChar ch : para) {
            cur += ch;
            if (breaks.contains(ch)) {
                pieces << cur;
                cur.clear();
            }
        }
        // An empty paragraph still gets one empty piece, so it produces an empty line.
        if (!cur.isEmpty() || pieces.isEmpty())
            pieces << cur;
        QString line;
        for (QString piece : pieces) {
            // A piece always goes onto an empty line, even when it is too wide; it is then cut.
            if (measure(line + piece) <= width || line.isEmpty()) {
                if (line.isEmpty()) {
                    // Cuts the longest prefix that fits, down to one character, so each cut makes
                    // progress and the loop ends.
                    while (measure(piece) > width && piece.size() > 1) {
                        int n = piece.size() - 1;
                        while (n > 1 && measure(piece.left(n)) > width)
                            --n;
                        out.push_back(piece.left(n));
                        piece = piece.mid(n);
                    }
                }
                line += piece;
            } else {
                // The full line is emitted, and the piece that did not fit starts the next line.
                out.push_back(line.trimmed());
                line.clear();
                while (measure(piece) > width && piece.size() > 1) {
                    int n = piece.size() - 1;
                    while (n > 1 && measure(piece.left(n)) > width)
                        --n;
                    out.push_back(piece.left(n));
                    piece = piece.mid(n);
                }
                line = piece;
            }
        }
        out.push_back(line.trimmed());
    }
    return out;
}
} // namespace

void TVelReport::printParagraph(const std::string& text, int flags) {
    if (!usable())
        return;
    if (!m_columnOpen)
        beginPage(m_page);
    const FontSpec f = currentFont(flags);
    const double unit = m_geo.columnWidth / 1000.0;
    const double first = (1000 - std::clamp(m_x, 0, 999)) * unit;
    auto measure = [&](const QString& s) { return widthMm(s.toStdString(), f); };
    // The first line starts at x; the others use the whole column.
    auto lines = wrapText(QString::fromStdString(text), first, " ", measure);
    if (lines.size() > 1) {
        QString rest;
        // Everything after the first line is joined with spaces and wrapped again at full column
        // width, so line breaks after the first line become spaces.
        for (size_t i = 1; i < lines.size(); ++i)
            rest += (i > 1 ? " " : "") + lines[i];
        auto more = wrapText(rest, m_geo.columnWidth, " ", measure);
        lines.resize(1);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    for (size_t i = 0; i < lines.size() && usable(); ++i) {
        if (i > 0) {
            // Each later line feeds first and then checks for room. After the last line y stays on
            // that line.
            lineFeed(10);
            needSpace(10);
        }
        place(columnLeft(m_column) + (i == 0 ? m_x : 0) * unit, m_y, lines[i].toStdString(), flags, 0, -1, 0);
    }
}

// Returns 0 without a target or width. It neither moves x or y nor breaks pages. With lineStep 0
// it only counts lines.
int TVelReport::printBlock(int x, int y, int flags, const std::string& text, int lineStep, int width) {
    if (!m_target || width <= 0)
        return 0;
    const FontSpec f = currentFont(flags);
    const double unit = m_geo.columnWidth / 1000.0;
    auto lines = wrapText(QString::fromStdString(text), width * unit, " ,;-+",
                          [&](const QString& s) { return widthMm(s.toStdString(), f); });
    if (lineStep > 0 && usable()) {
        if (!m_columnOpen)
            beginPage(m_page);
        for (size_t i = 0; i < lines.size(); ++i)
            place(columnLeft(m_column) + x * unit, y + static_cast<int>(i) * lineStep, lines[i].toStdString(), flags, 0,
                  -1, 0);
    }
    return static_cast<int>(lines.size());
}

void TVelReport::rule(int thickness) {
    if (!usable())
        return;
    if (!m_columnOpen)
        beginPage(m_page);
    const double x1 = columnLeft(m_column), x2 = x1 + m_geo.columnWidth;
    // The rule sits one tenth below the current row's top; y is not advanced.
    const double y = deviceY(m_y + 1);
    // Thickness is in fiftieths of a line: with lineHeight 50, thickness 3 gives 3 and thickness 1
    // gives 1. The minimum is 1.
    const double t = std::max(1.0, std::abs(thickness) * m_geo.lineHeight / 50.0);
    m_target->rule(y, x1, x2, thickness < 0);
    m_target->line(x1, y, x2, y, thickness < 0 ? 1.0 : t);
    if (thickness < 0)
        m_target->line(x1, y + m_geo.lineHeight / 8.0, x2, y + m_geo.lineHeight / 8.0, 1.0);
}

void TVelReport::drawLine(int x1, int y1, int thickness, int x2, int y2) {
    if (!usable())
        return;
    const double unit = m_geo.columnWidth / 1000.0;
    // A negative thickness is used as given: -5 gives 5.
    const double t = thickness < 0 ? -thickness : std::max(1.0, thickness * m_geo.lineHeight / 50.0);
    m_target->line(columnLeft(m_column) + x1 * unit, deviceY(y1), columnLeft(m_column) + x2 * unit, deviceY(y2), t);
}

void TVelReport::drawTextAt(int x, int y, const std::string& text, int flags) {
    if (!usable())
        return;
    if (!m_columnOpen)
        beginPage(m_page);
    const int align = (flags & tfRight) ? tfRight : (flags & tfCenter) ? tfCenter : 0;
    // y is absolute here: convert to the engine's line units from the top margin.
    const FontSpec f = currentFont(flags);
    const double w = widthMm(text, f);
    TextRun run;
    // x and y go to the target as given, without margin or column offset. Neither m_x nor m_y
    // changes.
    run.x = align == tfRight ? x - w : align == tfCenter ? x - w / 2 : x;
    run.y = y;
    run.text = text;
    run.font = f;
    run.flags = flags;
    run.fontPercent = m_fontPercent;
    m_target->text(run);
}

bool TVelReport::drawImageAt(int x, int y, const std::string& file, int scalePercent) {
    if (!usable())
        return false;
    if (!m_columnOpen)
        beginPage(m_page);
    // Returns the target's result; false if the run is not usable.
    return m_target->image(file, x, y, scalePercent, 0);
}

void TVelReport::drawFrame(int x1, int y1, int x2, int y2, int thickness) {
    if (!usable())
        return;
    // Thickness below 1 becomes 1. The coordinates go straight to the target.
    const double t = std::max(1, thickness);
    m_target->line(x1, y1, x2, y1, t);
    m_target->line(x2, y1, x2, y2, t);
    m_target->line(x2, y2, x1, y2, t);
    m_target->line(x1, y2, x1, y1, t);
}

void TVelReport::setFontPercent(int percent) {
    // Limited to 10–1000%. It clears any explicit size so the percentage takes effect.
    m_fontPercent = std::clamp(percent, 10, 1000);
    m_fontSize = 0;
}
// Negative becomes 0, which means the percentage decides the size.
void TVelReport::setFontSize(int tenthsOfPoint) { m_fontSize = std::max(0, tenthsOfPoint); }
void TVelReport::setFontName(const std::string& name) { m_fontName = name; }
void TVelReport::setPitch(bool fixed) { m_fixed = fixed; }

void TVelReport::anchor(const std::string& name) {
    // Anchors and top links are emitted only on non-paged targets.
    if (usable() && isHtml())
        m_target->anchor(name);
}

void TVelReport::topLink() {
    if (usable() && isHtml())
        m_target->topLink();
}

} // namespace wavelo::reports
