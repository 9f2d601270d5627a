/*
 * Writes a report as HTML. `begin` picks a template (the document's own, then "default.htt" in the
 * definitions directory, then the built-in one), writes its lines up to the @BODY@ marker with the
 * title and date filled in, and keeps the later lines for `finish`. `text` collects runs into one
 * cell per column of the current layout, and `flushRow` writes those cells as one table row,
 * opening a table if none is open. A layout change, a rule, an anchor, a top link or an empty full
 * line feed closes the table. `finish` writes the kept lines, with @ANCHORS@ filled in, and
 * commits the file; after the first failed write, later writes are skipped.
 */
#include "reports/HtmlTarget.h"

#include "core/values/Dates.h"
#include "reports/OutputFile.h"

#include "reports/TVelDocument.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextStream>

namespace wavelo::reports {

namespace {
// Used when neither the document's template nor "default.htt" can be opened; like any template, it
// has @TITLE@ and @BODY@ on lines of their own, which is how `begin` finds them.
const QString kBuiltInTemplate = "<!doctype html public \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n"
                                 "<html><head><title>\n@TITLE@\n</title></head><body><center>\n@BODY@\n"
                                 "</center></body></html>";

// Looks the character up in `letters` and takes the name at the same index, so both tables must
// stay in the same order: 'é' is at index 9 and gives "&eacute;". Any other character gives an
// empty string.
QString entityFor(QChar c) {
    static const QString letters = QString::fromUtf8("äëïöüÄÖÜáéíóúâêîôûàèìòùç");
    static const char* const names[] = {"auml",   "euml",   "iuml",   "ouml",   "uuml",   "Auml",   "Ouml",   "Uuml",
                                        "aacute", "eacute", "iacute", "oacute", "uacute", "acirc",  "ecirc",  "icirc",
                                        "ocirc",  "ucirc",  "agrave", "egrave", "igrave", "ograve", "ugrave", "ccedil"};
    const int i = letters.indexOf(c);
    return i < 0 ? QString() : QStringLiteral("&") + names[i] + ";";
}
} // namespace

// Works on a QString so each accented letter is compared as one character, not as UTF-8 bytes.
// Only a pair of blanks becomes non-breaking, so three blanks give "&nbsp;&nbsp; ", and a single
// blank stays as it is.
std::string htmlText(const std::string& text) {
    const QString in = QString::fromStdString(text);
    QString out;
    out.reserve(in.size() + 8);
    for (int i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '\'')
            out += "&#39;";
        else if (c == ' ' && i + 1 < in.size() && in[i + 1] == ' ') {
            out += "&nbsp;&nbsp;";
            // Skips the second blank of the pair so it is not escaped again.
            ++i;
        } else if (const QString e = entityFor(c); !e.isEmpty())
            out += e;
        else
            out += c;
    }
    return out.toStdString();
}

HtmlTarget::HtmlTarget(std::string path, std::string definitionsDir)
    : m_path(std::move(path)), m_defsDir(std::move(definitionsDir)) {}

// An unfinished report is dropped here instead of being committed.
HtmlTarget::~HtmlTarget() { abort(); }

// The page geometry is ignored because HTML widths come from `doc.htmlWidth`. The first candidate
// that exists and opens is used as the template, and its content replaces the built-in one.
Status HtmlTarget::begin(const TVelDocument& doc, const PageGeometry&, const std::string& title) {
    m_htmlWidth = doc.htmlWidth;
    QString templ = kBuiltInTemplate;
    QStringList candidates;
    if (!doc.htmlTemplate.empty())
        candidates << QString::fromStdString(doc.htmlTemplate);
    if (!m_defsDir.empty())
        candidates << QDir(QString::fromStdString(m_defsDir)).filePath("default.htt");
    for (const QString& c : candidates) {
        QFile f(c);
        if (f.exists() && f.open(QIODevice::ReadOnly)) {
            templ = QString::fromUtf8(f.readAll());
            break;
        }
    }
    // If the open fails, `m_file` stays null, so every later `write` does nothing and `finish`
    // reports "nothing was written".
    m_file = std::make_unique<core::SafeOutputFile>();
    if (Status s = m_file->open(m_path); !s) {
        m_file.reset();
        return s;
    }
    const QString date = QString::fromStdString(core::shortDate(QDate::currentDate()));
    bool body = false;
    // Lines before @BODY@ go out now. Later lines wait in `m_tail` until `finish`, when every
    // anchor is known. @DATE@ is replaced in both parts. A marker matches only when it is the
    // whole trimmed line, and that line is replaced completely.
    for (QString line : templ.split('\n')) {
        // Removes the CR of CRLF templates so the marker comparison and the output do not depend
        // on line endings.
        if (line.endsWith('\r'))
            line.chop(1);
        line.replace("@DATE@", date);
        if (body) {
            m_tail.push_back(line);
        } else if (line.trimmed() == "@TITLE@") {
            write(QString::fromStdString(htmlText(title)) + "\n");
        } else if (line.trimmed() == "@BODY@") {
            // `topLink` points to this anchor.
            write("<a name=_top></a>\n");
            body = true;
        } else {
            write(line + "\n");
        }
    }
    // Reports a write that failed while the template head was being written.
    return m_failed ? Status(makeError(m_file->device()->errorString().toStdString(), m_path)) : Status();
}

double HtmlTarget::textWidth(const std::string& text, const FontSpec& font) {
    // Only used for spans and wrapping: a fixed-pitch estimate is enough.
    return static_cast<double>(QString::fromStdString(text).size()) * font.size * 0.21168;
}

// Once a write fails, all later writes are skipped; `finish` turns `m_failed` into the error
// through `commitOutput`.
void HtmlTarget::write(const QString& s) {
    if (!m_file || m_failed)
        return;
    const QByteArray b = s.toUtf8();
    if (!m_file->write(b.constData(), static_cast<std::size_t>(b.size())))
        m_failed = true;
}

// The value is in thousandths of the table width. With no fixed width (negative), it becomes a
// percentage rounded to the nearest unit: 333 → (333+5)/10 = "33%". With `m_htmlWidth` 800, 250 →
// "200".
QString HtmlTarget::widthAttr(int thousandths) const {
    if (m_htmlWidth < 0)
        return QString::number((thousandths + 5) / 10) + "%";
    return QString::number(m_htmlWidth * thousandths / 1000);
}

// Only a different layout starts a new table, because the first row of each table fixes its column
// widths.
void HtmlTarget::columns(const TColDivList& layout) {
    if (layout == m_layout)
        return;
    flushRow();
    closeTable();
    m_layout = layout;
}

// A negative column is free text: it goes into column 0 with extent 1000 so it can span the row.
// Runs beyond the layout's last column are dropped.
void HtmlTarget::text(const TextRun& run) {
    const int col = run.column < 0 ? 0 : run.column;
    if (col >= m_layout.count())
        return;
    // Resizes and clears the cells only when their number differs from the layout's column count.
    if (m_cells.size() != static_cast<size_t>(m_layout.count()))
        m_cells.assign(static_cast<size_t>(m_layout.count()), Cell{});
    Cell& cell = m_cells[static_cast<size_t>(col)];
    // Only tfMarkup runs skip escaping. The wrapping order puts underline innermost, then italic,
    // then bold, with the font size tag outermost.
    QString h = (run.flags & tfMarkup) ? QString::fromStdString(run.text) : QString::fromStdString(htmlText(run.text));
    if (run.flags & tfUnderline)
        h = "<u>" + h + "</u>";
    if (run.flags & tfItalic)
        h = "<i>" + h + "</i>";
    if (run.flags & tfBold)
        h = "<b>" + h + "</b>";
    if (run.fontPercent != 100)
        h = QString("<em id=f%1>").arg(run.font.size / 10) + h + "</em>";
    cell.html += h;
    cell.used = true;
    cell.extent = std::max(cell.extent, run.extent);
    if (run.column < 0)
        cell.extent = 1000; // free text spans the row
    const Align a = m_layout.at(col).align;
    cell.align = (a == Align::Right || a == Align::Decimal) ? tfRight : a == Align::Center ? tfCenter : 0;
}

// Writes the collected cells as one row and clears them. A row with no used cell writes nothing.
void HtmlTarget::flushRow() {
    bool any = false;
    for (const auto& c : m_cells)
        any = any || c.used;
    if (!any) {
        m_cells.clear();
        return;
    }
    // A new table makes this row the first one, which gives every column its width.
    if (!m_tableOpen) {
        write(QString("<table width=%1 border=0 cellspacing=0 cellpadding=0>\n")
                  .arg(m_htmlWidth < 0 ? "100%" : QString::number(m_htmlWidth)));
        m_tableOpen = true;
        m_firstRow = true;
    }
    QString row = "<tr valign=top>";
    const int n = m_layout.count();
    int i = 0;
    while (i < n) {
        const Cell& c = m_cells[static_cast<size_t>(i)];
        const ColDiv& col = m_layout.at(i);
        if (c.used) {
            // A left-aligned text that runs into empty columns spans them.
            int span = 1;
            // Spanning applies only to left-aligned cells after the first row. Example: extent 600
            // with empty next columns starting at 400 and 700 gives colspan 2.
            if (!m_firstRow && c.align == 0)
                while (i + span < n && !m_cells[static_cast<size_t>(i + span)].used &&
                       c.extent > m_layout.at(i + span).start)
                    ++span;
            QString td = "<td";
            if (m_firstRow)
                td += " width=" + widthAttr(col.width);
            if (c.align == tfRight)
                td += " align=right";
            else if (c.align == tfCenter)
                td += " align=center";
            if (span > 1)
                td += QString(" colspan=%1").arg(span);
            row += td + ">" + c.html + "</td>";
            i += span;
        } else if (m_firstRow) {
            row += "<td width=" + widthAttr(col.width) + "> </td>";
            ++i;
        } else {
            // After the first row, runs of empty columns merge into one cell.
            int span = 1;
            while (i + span < n && !m_cells[static_cast<size_t>(i + span)].used)
                ++span;
            row += span > 1 ? QString("<td colspan=%1></td>").arg(span) : QString("<td></td>");
            i += span;
        }
    }
    write(row + "</tr>\n");
    m_firstRow = false;
    m_cells.clear();
}

void HtmlTarget::closeTable() {
    if (m_tableOpen)
        write("</table>\n");
    m_tableOpen = false;
}

// A line feed ends the row if any cell is used. With no used cell, a feed of at least 10 tenths
// (one full line) closes the table and writes a break; a smaller feed writes nothing.
void HtmlTarget::lineFeed(int tenths) {
    bool any = false;
    for (const auto& c : m_cells)
        any = any || c.used;
    if (any)
        flushRow();
    else if (tenths >= 10) {
        closeTable();
        write("<br>\n");
    }
}

// Position and the double-line flag are ignored: the result is always one full-width rule in a
// table of its own.
void HtmlTarget::rule(double, double, double, bool) {
    flushRow();
    closeTable();
    write(QString("<table width=%1 border=0 cellspacing=0 cellpadding=0><tr><td><hr noshade size=\"1\" "
                  "color=\"black\"></td></tr></table>\n")
              .arg(m_htmlWidth < 0 ? "100%" : QString::number(m_htmlWidth)));
}

// The name is stored for the @ANCHORS@ list and escaped in the same way there, so the links match.
void HtmlTarget::anchor(const std::string& name) {
    flushRow();
    closeTable();
    m_anchors.push_back(name);
    write("<a name=\"" + QString::fromStdString(htmlText(name)) + "\"></a>\n");
}

void HtmlTarget::topLink() {
    flushRow();
    closeTable();
    write("<a href=\"#_top\">&lt;&lt; TOP &gt;&gt;</a>\n");
}

// The kept tail is written even when `begin` failed; `write` ignores it because there is no file.
Status HtmlTarget::finish() {
    flushRow();
    closeTable();
    // Each anchor becomes a link followed by "<br>", in the order the `anchor` calls came.
    for (const QString& line : m_tail) {
        if (line.contains("@ANCHORS@")) {
            QString list;
            for (const auto& a : m_anchors) {
                const QString n = QString::fromStdString(htmlText(a));
                list += "<a href=\"#" + n + "\">" + n + "</a><br>\n";
            }
            QString l = line;
            write(l.replace("@ANCHORS@", list) + "\n");
        } else {
            write(line + "\n");
        }
    }
    if (!m_file)
        return makeError("nothing was written", m_path);
    // After a failed write, the file is dropped with an error instead of being renamed into place.
    return commitOutput(m_file, m_failed, m_path);
}

// Also runs from the destructor; dropping the file leaves any older file at the path untouched.
void HtmlTarget::abort() { dropOutput(m_file); }

} // namespace wavelo::reports
