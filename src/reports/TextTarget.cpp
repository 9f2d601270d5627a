#include "reports/TextTarget.h"

#include "reports/OutputFile.h"

#include "core/values/TextLists.h"
#include "reports/TVelDocument.h"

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
    m_file = std::make_unique<core::SafeOutputFile>();
    if (Status s = m_file->open(m_path); !s) {
        m_file.reset();
        return s;
    }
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

void TextTarget::put(double y, int column, const QString& s) { m_lines[std::lround(y * 10)].push_back({column, s}); }

namespace {
// `text` in at most `width` characters: a name "Family, First" first loses its first name down to
// the initial (the rule of the lists for a narrow column), then anything is cut.
QString fitted(const QString& text, int width) {
    if (width <= 0)
        return {};
    if (text.size() <= width)
        return text;
    if (const auto comma = text.indexOf(", "); comma > 0) {
        const std::string first = text.mid(comma + 2).toStdString();
        const QString shorter = text.left(comma + 2) + QString::fromStdString(core::shortFirstName(first));
        if (shorter.size() <= width)
            return shorter;
    }
    return text.left(width);
}

int leadingBlanks(const QString& s) {
    int n = 0;
    while (n < s.size() && s[n].isSpace())
        ++n;
    return n;
}
} // namespace

QString TextTarget::render(std::vector<Run> runs) {
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.column < b.column; });
    QString line;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        int column = runs[i].column;
        QString s = runs[i].text;
        // Two texts that would touch on the coarse grid keep one blank between them.
        if (column > 0 && column <= line.size() && !s.isEmpty() && !s[0].isSpace() && !line[column - 1].isSpace())
            ++column;
        // A text that reaches into the next one never overwrites it: a name is shortened to leave
        // a blank before it, any other text moves the next one to the right instead.
        if (i + 1 < runs.size()) {
            Run& after = runs[i + 1];
            const int next = after.column + leadingBlanks(after.text);
            if (next > column && column + s.size() > next) {
                if (s.contains(", "))
                    s = fitted(s, next - column - 1);
                else
                    after.column += static_cast<int>(column + s.size() + 1 - next);
            }
        }
        if (line.size() < column + s.size())
            line = line.leftJustified(column + static_cast<int>(s.size()), ' ');
        line.replace(column, s.size(), s);
    }
    return line;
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
    for (const auto& [y, runs] : m_lines) {
        if (lastY >= 0) {
            // Whole empty lines between two rows stay visible.
            const long gap = std::lround((y - lastY) / (m_lineHeight * 10.0));
            for (long i = 1; i < gap; ++i)
                page += "\n";
        }
        QString l = render(runs);
        while (l.endsWith(' '))
            l.chop(1);
        page += l.toStdString() + "\n";
        lastY = y;
    }
    m_lines.clear();
    if (m_file) {
        if (!m_file->write(page.data(), page.size()))
            m_failed = true;
    } else {
        m_all += page;
    }
    return m_failed ? Status(makeError(m_file->device()->errorString().toStdString(), m_path)) : Status();
}

Status TextTarget::finish() {
    if (!m_file)
        return {};
    return commitOutput(m_file, m_failed, m_path);
}

void TextTarget::abort() { dropOutput(m_file); }

} // namespace wavelo::reports
