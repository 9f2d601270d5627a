#pragma once
// The report engine. A report describes its pages line by line in a device-independent system —
// x in thousandths of the text column, y in tenths of a line from the top margin — through the
// operations below, and supplies its body through the events. The engine breaks pages, repeats
// headers, fills footers and sends everything to one target.
//
//   TVelReport r;
//   r.onInitReport = [](TVelReport& r) { r.document().titleLeft = {"Results"}; };
//   r.onOneExemplar = [](TVelReport& r) { r.beginList(10); r.printRow({"1.", "Name"}); };
//   PdfTarget pdf("out.pdf"); r.run(pdf);

#include "core/Outcome.h"
#include "reports/ReportTarget.h"
#include "reports/TColDivList.h"
#include "reports/TVelDocument.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wavelo::reports {

enum ReportOption : unsigned { pdCanPreview = 1, pdCanHTML = 2, pdCanTestPage = 4 };

class TVelReport {
public:
    using Event = std::function<void(TVelReport&)>;

    TVelReport();
    virtual ~TVelReport() = default;

    TVelDocument& document() { return m_doc; }
    const TVelDocument& document() const { return m_doc; }

    unsigned options = pdCanPreview | pdCanHTML;
    std::string iniVarSection = "TvelPrintDlg";
    int iniVarId = 0;
    int copies = 1;
    bool targetMakesCopies = true; // the printer prints the copies itself
    int firstPage = 1;
    std::string dateText; // "@DATE@"; empty: today in the short date format
    // Count the pages in a first pass so "@PAGES@" can be filled; set automatically when a
    // header, title or footer line of the setup holds the macro.
    bool countPages = false;

    Event onInitReport, onOneExemplar, onAllExemplare, onStartPage, onPageHead, onEndPage;
    std::function<bool()> isCancelled;
    std::function<void(const std::string&)> onProgress;

    // Produces the report on the target. Errors: a page setup without room, a header taller than
    // the page, a failure the report code raised with fail(), or the target's own.
    Status run(ReportTarget& target);

    // ---- operations for report code ----
    void beginList(int space);
    void beginPage(int number);
    void nextPage();
    bool needSpace(int tenthsOfLine);
    void lineFeed(int tenthsOfLine = 10);
    void setColumns(const TColDivList& layout);
    void setColumns(std::string_view layout);
    const TColDivList& columns() const { return m_layout; }
    void printCell(int column, const std::string& text, int flags = 0);
    void printRow(const std::vector<std::string>& texts, int flags = 0);
    void printParagraph(const std::string& text, int flags = 0);
    // Multi-line text at (x thousandths, y tenths of a line), wrapped to `width` thousandths after
    // " ", ",", ";", "-" or "+"; returns the number of lines. With lineStep 0 it only measures.
    int printBlock(int x, int y, int flags, const std::string& text, int lineStep, int width);
    void rule(int thickness = 1); // -1: a double line
    // Page coordinates relative to the margins: x thousandths, y tenths of a line; thickness in
    // fiftieths of a line, or when negative in tenths of mm.
    void drawLine(int x1, int y1, int thickness, int x2, int y2);
    // Absolute placement in tenths of mm from the paper's corner, for forms.
    void drawTextAt(int x, int y, const std::string& text, int flags = 0);
    bool drawImageAt(int x, int y, const std::string& file, int scalePercent = 100);
    void drawFrame(int x1, int y1, int x2, int y2, int thickness = 3);
    void setFontPercent(int percent);
    void setFontSize(int tenthsOfPoint);
    void setFontName(const std::string& name);
    void setPitch(bool fixed);
    int textWidth(const std::string& text) const; // thousandths of the text column
    void setDocumentTitle(const std::string& title) { m_title = title; }
    void anchor(const std::string& name);
    void topLink();
    void endPage(); // ends the physical page now
    // Stops the run with an error; later operations do nothing.
    void fail(const Error& error);

    // ---- state ----
    int pageNumber() const { return m_page; }
    int textColumn() const { return m_column; }
    int x() const { return m_x; }
    int y() const { return m_y; }
    void setX(int x) { m_x = x; }
    int fontPercent() const { return m_fontPercent; }
    const PageGeometry& geometry() const { return m_geo; }
    bool isHtml() const { return m_target && !m_target->paged(); }
    bool failed() const { return m_error.has_value(); }
    bool cancelled() const { return m_cancelled; }
    int pagesProduced() const { return m_physicalPages; }
    // Room left on the current column, tenths of a line.
    int roomLeft() const;
    std::string expandMacros(const std::string& line) const;

private:
    Status produce(ReportTarget& target, bool counting);
    std::string documentTitle() const;
    void htmlFooters();
    void resetDocumentLines();
    void startColumn();
    void endColumn(bool forceEndOfPage);
    void drawFooters();
    void printHeaderBlock(const std::vector<std::string>& left, const std::vector<std::string>& right, bool bold,
                          bool onPage);
    FontSpec currentFont(int flags) const;
    double columnLeft(int pageColumn) const; // tenths of mm
    double deviceY(int y) const;
    void place(double devX, int y, const std::string& text, int flags, int align, int column, int extentFrom);
    double widthMm(const std::string& text, const FontSpec& f) const;
    bool usable() const { return m_target && !m_error && !m_cancelled; }

    TVelDocument m_doc;
    PageGeometry m_geo;
    TColDivList m_layout;
    ReportTarget* m_target = nullptr;
    std::optional<Error> m_error;
    std::string m_title, m_timeText, m_date;
    int m_page = 1, m_column = 0, m_x = 0, m_y = 0;
    int m_fontPercent = 100, m_fontSize = 0;
    bool m_fixed = false;
    std::string m_fontName;
    bool m_physicalOpen = false, m_columnOpen = false, m_inHead = false, m_cancelled = false;
    int m_bodyTop = 0; // y after the header of the current column
    // y under the list's title block on the page that carries it: the title's right lines sit in the
    // page's last text column, so the later columns of that page start below them.
    int m_titleBottom = 0;
    int m_physicalPages = 0;
    int m_totalPages = 0; // from the counting pass
};

} // namespace wavelo::reports
