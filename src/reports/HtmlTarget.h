#pragma once
// HTML output: every printed row becomes a table row of a table per column layout, wrapped into a
// template. Texts from the data are escaped (<, >, &, quotes) so imported names cannot inject
// markup; only texts the report marks with tfMarkup pass as they are.

#include "reports/ReportTarget.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace wavelo::core {
class SafeOutputFile;
}

namespace wavelo::reports {

// Escapes a text for HTML: <, >, &, quotes, the 24 accented letters as named entities and two
// blanks as "&nbsp;&nbsp;".
std::string htmlText(const std::string& text);

class HtmlTarget : public ReportTarget {
public:
    // `definitionsDir` holds "default.htt", used when the document names no template.
    explicit HtmlTarget(std::string path, std::string definitionsDir = {});
    ~HtmlTarget() override;

    bool paged() const override { return false; }
    Status begin(const TVelDocument& doc, const PageGeometry& geometry, const std::string& title) override;
    double textWidth(const std::string& text, const FontSpec& font) override;
    Status beginPage(int, int) override { return {}; }
    void text(const TextRun& run) override;
    void line(double, double, double, double, double) override {}
    Status endPage() override { return {}; }
    Status finish() override;
    void abort() override;

    void columns(const TColDivList& layout) override;
    void lineFeed(int tenthsOfLine) override;
    void rule(double y, double x1, double x2, bool doubleLine) override;
    void anchor(const std::string& name) override;
    void topLink() override;

private:
    struct Cell {
        QString html;
        int align = 0; // tfRight / tfCenter for the cell
        int extent = 0;
        bool used = false;
    };
    void write(const QString& s);
    void flushRow();
    void closeTable();
    QString widthAttr(int thousandths) const;

    std::string m_path, m_defsDir;
    std::unique_ptr<core::SafeOutputFile> m_file;
    std::vector<QString> m_tail; // template lines after the body
    TColDivList m_layout;
    std::vector<Cell> m_cells;
    bool m_tableOpen = false, m_firstRow = true, m_failed = false;
    int m_htmlWidth = -1;
    std::vector<std::string> m_anchors;
};

} // namespace wavelo::reports
