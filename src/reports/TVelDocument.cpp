/*
 * Holds a report's page setup and derives page geometry from it. Presets and load fill the fields
 * and both end in applyOptions, which forces what the options forbid back to one column, portrait
 * and zero margins. geometry() validates the setup and computes page size, column width, base
 * font, line height and footer height in integer tenths; description() summarises it. load and
 * save use the same settings keys, with footers and images kept as newline-joined text. Free
 * functions give the paper table, find a paper by code and map font names to Liberation faces.
 */
#include "reports/TVelDocument.h"

#include "core/settings/TVelIniFile.h"
#include "core/values/Texts.h"

#include <QString>
#include <QStringList>
#include <algorithm>

namespace wavelo::reports {

// Sizes are portrait height then width; entry 0, code -1, has the same size as entry 2.
const std::vector<TPaper>& paperTable() {
    static const std::vector<TPaper> table = {
        {-1, "?", 2970, 2100},        {8, "A3", 4200, 2970},           {9, "A4", 2970, 2100},
        {11, "A5", 2100, 1485},       {12, "B4", 3540, 2500},          {13, "B5", 2570, 1820},
        {1, "US-Letter", 2794, 2159}, {2, "Letter small", 2794, 2159}, {5, "US-Legal", 3556, 2159},
        {7, "US-Exec.", 2667, 1841},  {24, "C Sheet", 5588, 4318},     {25, "D Sheet", 8636, 5588},
        {26, "E Sheet", 11176, 8636},
    };
    return table;
}

int paperIndexForCode(int code) {
    const auto& t = paperTable();
    // The search stops at index 1, so entry 0 is never matched by code and any unknown code, -1
    // included, yields 0.
    for (int i = static_cast<int>(t.size()) - 1; i >= 1; --i)
        if (t[static_cast<size_t>(i)].code == code)
            return i;
    return 0;
}

std::string platformFontName(const std::string& name) {
    // Comparison uses the trimmed name, ignoring case, so " arial " maps to "Liberation Sans"; an
    // unmatched name is returned as given, untrimmed.
    const QString n = QString::fromStdString(name).trimmed();
    if (n.compare("Courier New", Qt::CaseInsensitive) == 0 || n.compare("Courier", Qt::CaseInsensitive) == 0)
        return "Liberation Mono";
    if (n.compare("Arial", Qt::CaseInsensitive) == 0 || n.compare("Helvetica", Qt::CaseInsensitive) == 0)
        return "Liberation Sans";
    if (n.compare("Times New Roman", Qt::CaseInsensitive) == 0)
        return "Liberation Serif";
    return name;
}

TVelDocument::TVelDocument() {
    titleRight = {"@DATE@"};
    headerRight = {core::text("G55") + "@PAGE@"};
}

std::vector<std::string> TVelDocument::presetNames() { return {"1 Spalte, Hochformat", "2 Spalten, Querformat"}; }

// Any preset other than 1 gives one portrait column. Because applyOptions runs last, the options
// win: without doMultiCol, preset 1 still ends with one column and gap 0, and without
// doCanSetMargins every margin becomes 0.
void TVelDocument::applyPreset(int preset) {
    if (preset == 1) {
        orientation = 1;
        marginLeft = 130, marginRight = 130, marginTop = 110, marginBottom = 100;
        columns = 2, columnGap = 150;
    } else {
        orientation = 0;
        marginLeft = 150, marginRight = 150, marginTop = 100, marginBottom = 100;
        columns = 1, columnGap = 0;
    }
    fixedFont = "Courier New";
    propFont = "Arial";
    addressLeft = 1200, addressTop = 500;
    htmlTemplate.clear();
    htmlWidth = -1;
    applyOptions();
}

void TVelDocument::setOptions(unsigned opts) {
    // Example: opts 35 (address position, multi-column, orientation) is stored as 32, and
    // applyOptions then forces one column and portrait.
    if (opts & doCanSetAddressPos)
        opts &= ~static_cast<unsigned>(doMultiCol | doChgOrientation);
    options = opts;
    applyOptions();
}

// Only narrows values; turning an option back on leaves, for example, columns at 1 until it is set
// again.
void TVelDocument::applyOptions() {
    if (!(options & doMultiCol)) {
        columns = 1;
        columnGap = 0;
    }
    if (!(options & doChgOrientation))
        orientation = 0;
    if (!(options & doCanSetMargins))
        marginLeft = marginRight = marginTop = marginBottom = 0;
}

namespace {
// Trailing lines that are empty or whitespace are not counted, blank lines in between are: {"a",
// "", "b", " "} counts 3.
int contentLines(const std::vector<std::string>& lines) {
    int n = static_cast<int>(lines.size());
    while (n > 0 && QString::fromStdString(lines[static_cast<size_t>(n - 1)]).trimmed().isEmpty())
        --n;
    return n;
}
} // namespace

// Checks run in order and the first failure is returned: paper index, margins, width, height,
// columns, gap, column width, characters per line, font and line height, footer. Each divisor is
// checked positive before use.
Outcome<PageGeometry> TVelDocument::geometry() const {
    const auto& papers = paperTable();
    if (paperIndex < 0 || paperIndex >= static_cast<int>(papers.size()))
        return makeError("paper " + std::to_string(paperIndex) + " is not in the paper table", "page setup");
    const TPaper& p = papers[static_cast<size_t>(paperIndex)];
    PageGeometry g;
    // Landscape swaps the table's height and width.
    g.pageHeight = orientation == 1 ? p.width : p.height;
    g.pageWidth = orientation == 1 ? p.height : p.width;
    if (marginLeft < 0 || marginRight < 0 || marginTop < 0 || marginBottom < 0)
        return makeError("a margin is negative", "page setup");
    g.printableHeight = g.pageHeight - marginTop - marginBottom;
    const int across = g.pageWidth - marginLeft - marginRight;
    if (across <= 0)
        return makeError("the left and right margins leave no room across the page", "page setup");
    if (g.printableHeight <= 0)
        return makeError("the top and bottom margins leave no room on the page", "page setup");
    if (columns < 1)
        return makeError("the number of text columns must be at least 1", "page setup");
    if (columnGap < 0)
        return makeError("the column gap is negative", "page setup");
    g.columns = columns;
    g.gap = columns > 1 ? columnGap : 0;
    const int rest = across - (columns - 1) * g.gap;
    // Rounds to the nearest: A4 landscape with margins of 130 leaves 2710 across; two columns with
    // gap 150 leave 2560, and (2560 + 1) / 2 = 1280.
    g.columnWidth = columns > 1 ? (rest + columns / 2) / columns : across;
    if (g.columnWidth <= 0)
        return makeError("the text columns have no width (" + std::to_string(columns) + " columns, gap " +
                             std::to_string(columnGap) + ")",
                         "page setup");
    if (fixCharPerLine <= 0)
        return makeError("characters per line must be above 0", "page setup");
    // Worked example, all integer division: A4 portrait, side margins 150, one column gives
    // columnWidth 1800; 75 characters give perLine 158, baseFont 18000 / 158 = 113 and lineHeight
    // 113 * 254 / 600 = 47.
    const int perLine = fixCharPerLine * 2116 / 1000;
    if (perLine <= 0)
        return makeError("characters per line (" + std::to_string(fixCharPerLine) + ") is too small", "page setup");
    g.baseFont = g.columnWidth * 10 / perLine;
    g.lineHeight = g.baseFont * 254 / 600;
    if (g.baseFont <= 0 || g.lineHeight <= 0)
        return makeError("the text columns are too narrow for " + std::to_string(fixCharPerLine) +
                             " characters per line",
                         "page setup");
    g.footerLines = std::max({contentLines(footerLeft), contentLines(footerCenter), contentLines(footerRight)});
    // Lines of the tallest footer list, plus eight tenths of a line once there is any: two lines
    // at lineHeight 47 give 94 + 37 = 131.
    g.footerHeight = g.footerLines * g.lineHeight + (g.footerLines > 0 ? g.lineHeight * 8 / 10 : 0);
    if (g.footerHeight >= g.printableHeight)
        return makeError("the footer lines are taller than the page", "page setup");
    return g;
}

std::string TVelDocument::description() const {
    const auto& papers = paperTable();
    // Clamping keeps an out-of-range index printable; entry 0 or a failed geometry stop after
    // paper name and orientation, without sizes.
    const int idx = std::clamp(paperIndex, 0, static_cast<int>(papers.size()) - 1);
    std::string s = idx == 0 ? core::text("G54") : papers[static_cast<size_t>(idx)].name;
    s += " - " + core::text(orientation == 1 ? "G53" : "G52");
    auto g = geometry();
    if (idx == 0 || !g)
        return s;
    // Whole millimetres, truncated: columnWidth 1800 and bodyHeight 2770 show as "180 x 277".
    s += ",  (" + std::to_string(g->columnWidth / 10) + " x " + std::to_string(g->bodyHeight() / 10) + " mm";
    s += g->columns > 1 ? ";  " + std::to_string(g->columns) + "x)" : ")";
    return s;
}

namespace {
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    // Empty text gives no lines rather than one empty line, so empty footer lists stay empty
    // through save and load; "a\n" gives {"a", ""}, which joinLines writes back as "a\n".
    if (text.empty())
        return out;
    for (const QString& l : QString::fromStdString(text).split('\n'))
        out.push_back(l.toStdString());
    return out;
}
std::string joinLines(const std::vector<std::string>& lines) {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i)
        s += (i ? "\n" : "") + lines[i];
    return s;
}
} // namespace

void TVelDocument::load(const core::IniFileBase& ini, const std::string& section) {
    const QString margin = QString::fromStdString(ini.readString(section, "PrnMargin", "None"));
    const QStringList m = margin.split(';');
    // A missing key or fewer than ten fields falls back to preset 0; otherwise a field that is not
    // a number reads as 0 and fields past the tenth are ignored.
    if (margin == "None" || m.size() < 10) {
        applyPreset(0);
    } else {
        std::vector<int> v;
        for (const auto& s : m)
            v.push_back(s.trimmed().toInt());
        marginLeft = v[0], marginRight = v[1], marginTop = v[2], marginBottom = v[3];
        // Only columns, gap and orientation are forced into range here; negative margins are kept
        // and reported by geometry().
        columns = std::max(1, v[4]), columnGap = std::max(0, v[5]);
        orientation = v[6] == 1 ? 1 : 0;
        headOnColumn = v[7] != 0;
        addressLeft = v[8], addressTop = v[9];
    }
    const QStringList f = QString::fromStdString(ini.readString(section, "PrnFonts", "")).split(',');
    // With fewer than two comma fields, fonts and HTML settings keep their current values. A
    // missing or non-numeric HTML width gives -1, and a footer percent missing or outside 10..300
    // gives 100.
    if (f.size() >= 2) {
        fixedFont = f[0].toStdString();
        propFont = f[1].toStdString();
        htmlTemplate = f.size() > 2 ? f[2].toStdString() : std::string();
        bool ok = false;
        htmlWidth = f.size() > 3 ? f[3].toInt(&ok) : -1;
        if (!ok)
            htmlWidth = -1;
        footerFontPercent = f.size() > 4 ? f[4].toInt(&ok) : 100;
        if (!ok || footerFontPercent < 10 || footerFontPercent > 300)
            footerFontPercent = 100;
    }
    footerLeft = splitLines(ini.readText(section, "PrnLeftFoot", ""));
    footerCenter = splitLines(ini.readText(section, "PrnCenterFoot", ""));
    footerRight = splitLines(ini.readText(section, "PrnRightFoot", ""));
    images.clear();
    // Each line is left;top;scale;align;file and fields from the fifth on are rejoined with ';',
    // so "10;20;x;7;a;b.png" gives left 10, top 20, scale 100, align 2 and file "a;b.png". Lines
    // with under five fields or an empty file are dropped.
    for (const auto& line : splitLines(ini.readText(section, "PrnImgList", ""))) {
        const QStringList it = QString::fromStdString(line).split(';');
        if (it.size() < 5 || it[4].trimmed().isEmpty())
            continue;
        bool ok = false;
        ReportImage im;
        im.left = it[0].toInt(&ok);
        if (!ok)
            im.left = 5;
        im.top = it[1].toInt(&ok);
        if (!ok)
            im.top = 5;
        im.scale = it[2].toInt(&ok);
        if (!ok || im.scale <= 0)
            im.scale = 100;
        im.align = std::clamp(it[3].toInt(), 0, 2);
        im.file = it.mid(4).join(';').trimmed().toStdString();
        images.push_back(im);
    }
    // Runs last so values read from the settings cannot exceed what the options allow.
    applyOptions();
}

Status TVelDocument::save(core::IniFileBase& ini, const std::string& section) const {
    // The same ten fields in the order load reads them, with headOnColumn as 1 or 0.
    const std::string margin = std::to_string(marginLeft) + ";" + std::to_string(marginRight) + ";" +
                               std::to_string(marginTop) + ";" + std::to_string(marginBottom) + ";" +
                               std::to_string(columns) + ";" + std::to_string(columnGap) + ";" +
                               std::to_string(orientation) + ";" + (headOnColumn ? "1" : "0") + ";" +
                               std::to_string(addressLeft) + ";" + std::to_string(addressTop);
    const std::string fonts = fixedFont + "," + propFont + "," + htmlTemplate + "," + std::to_string(htmlWidth) + "," +
                              std::to_string(footerFontPercent);
    std::vector<std::string> imgs;
    for (const auto& im : images)
        imgs.push_back(std::to_string(im.left) + ";" + std::to_string(im.top) + ";" + std::to_string(im.scale) + ";" +
                       std::to_string(im.align) + ";" + im.file);
    // Writing stops at the first failing status, which is returned; keys after it are not written.
    if (auto st = ini.writeValues(section, {{"PrnMargin", margin}, {"PrnFonts", fonts}}); !st)
        return st;
    for (const auto& [key, lines] :
         std::vector<std::pair<const char*, const std::vector<std::string>*>>{{"PrnLeftFoot", &footerLeft},
                                                                              {"PrnCenterFoot", &footerCenter},
                                                                              {"PrnRightFoot", &footerRight},
                                                                              {"PrnImgList", &imgs}})
        if (auto st = ini.writeText(section, key, joinLines(*lines)); !st)
            return st;
    return {};
}

} // namespace wavelo::reports
