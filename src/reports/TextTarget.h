#pragma once
// Plain text for the command line: every text lands on a character grid whose width is the
// document's characters per line, fonts are fixed-pitch, rules are drawn with "-" and "=", and pages
// are separated by a form feed. No text overwrites another: a name ("Family, First") too long for
// the room before the next text of its line is shortened (first to "Family, F.", the rule of the
// lists for a narrow column, then cut), any other text pushes the next one to the right.

#include "reports/ReportTarget.h"

#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wavelo::core {
class SafeOutputFile;
}

namespace wavelo::reports {

class TextTarget : public ReportTarget {
public:
    // Empty path: the text is only kept for text().
    explicit TextTarget(std::string path = {});
    ~TextTarget() override;

    Status begin(const TVelDocument& doc, const PageGeometry& geometry, const std::string& title) override;
    double textWidth(const std::string& text, const FontSpec& font) override;
    Status beginPage(int pageWidth, int pageHeight) override;
    void text(const TextRun& run) override;
    void line(double, double, double, double, double) override {}
    Status endPage() override;
    Status finish() override;
    void abort() override;
    void rule(double y, double x1, double x2, bool doubleLine) override;

    // Everything produced so far (only kept when no file is written).
    const std::string& text() const { return m_all; }

private:
    struct Run {
        int column;
        QString text;
    };
    void put(double y, int column, const QString& s);
    static QString render(std::vector<Run> runs);
    int charColumn(double x) const;

    std::string m_path;
    std::unique_ptr<core::SafeOutputFile> m_file;
    std::string m_all;
    std::map<long, std::vector<Run>> m_lines; // key: y in hundredths of mm
    double m_charWidth = 1, m_lineHeight = 1, m_left = 0;
    int m_pages = 0;
    bool m_failed = false;
};

} // namespace wavelo::reports
