#include "reports/TextTarget.h"

#include "reports/OutputFile.h"

#include "reports/TVelDocument.h"

#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace wavelo::reports {

namespace {
// Advance of a fixed-pitch character (0.6 em) per tenth of a point, in tenths of mm.
constexpr double kCharAdvance = 0.6 * 0.3528;
} // namespace

TextTarget::TextTarget(std::string path) : m_path(std::move(path)) {}
TextTarget::~TextTarget() { abort(); }

Status TextTarget::begin(const TVelDocument& doc, const PageGeometry& g, const std::string&) {
    m_charWidth = std::max(0.01, g.baseFont * kCharAdvance);
    m_lineHeight = std::max(1, g.lineHeight);
    m_left = doc.marginLeft;
    m_all.clear();
    m_pages = 0;
    if (m_path.empty())
        return {};
    m_file = std::make_unique<QSaveFile>(QString::fromStdString(m_path));
    if (!m_file->open(QIODevice::WriteOnly))
        return makeError(m_file->errorString().toStdString(), m_path);
    return {};
}

double TextTarget::textWidth(const std::string& text, const FontSpec& font) {
    // Every character is one cell of the grid, whatever the font.
    (void)font;
    return static_cast<double>(QString::fromStdString(text).size()) * m_charWidth;
}

Status TextTarget::beginPage(int, int) {
    m_lines.clear();
    return {};
}

int TextTarget::charColumn(double x) const {
    return std::max(0, static_cast<int>(std::lround((x - m_left) / m_charWidth)));
}

void TextTarget::put(double y, int column, const QString& s) {
    QString& line = m_lines[std::lround(y * 10)];
    // Two texts that would touch on the coarse grid keep one blank between them.
    if (column > 0 && column <= line.size() && !s.isEmpty() && !s[0].isSpace() && !line[column - 1].isSpace())
        ++column;
    if (line.size() < column + s.size())
        line = line.leftJustified(column + static_cast<int>(s.size()), ' ');
    line.replace(column, s.size(), s);
}

void TextTarget::text(const TextRun& run) {
    if (!run.text.empty())
        put(run.y, charColumn(run.x), QString::fromStdString(run.text));
}

void TextTarget::rule(double y, double x1, double x2, bool doubleLine) {
    const int from = charColumn(x1), to = charColumn(x2);
    // A rule lies in the leading above the row that follows it: keep it on a line of its own
    // before that row.
    if (to > from)
        put(y - m_lineHeight * 0.2, from, QString(to - from, doubleLine ? '=' : '-'));
}

Status TextTarget::endPage() {
    std::string page;
    if (m_pages++ > 0)
        page += "\f";
    long lastY = -1;
    for (const auto& [y, line] : m_lines) {
        if (lastY >= 0) {
            // Whole empty lines between two rows stay visible.
            const long gap = std::lround((y - lastY) / (m_lineHeight * 10.0));
            for (long i = 1; i < gap; ++i)
                page += "\n";
        }
        QString l = line;
        while (l.endsWith(' '))
            l.chop(1);
        page += l.toStdString() + "\n";
        lastY = y;
    }
    m_lines.clear();
    if (m_file) {
        if (m_file->write(page.data(), static_cast<qint64>(page.size())) != static_cast<qint64>(page.size()))
            m_failed = true;
    } else {
        m_all += page;
    }
    return m_failed ? Status(makeError(m_file->errorString().toStdString(), m_path)) : Status();
}

Status TextTarget::finish() {
    if (!m_file)
        return {};
    return commitOutput(m_file, m_failed, m_path);
}

void TextTarget::abort() { dropOutput(m_file); }

} // namespace wavelo::reports
