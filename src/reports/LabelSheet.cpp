/*
 * Handles address labels on sheets: it loads, saves and checks the sheet settings and prints the
 * labels. `presets` gives named standard sheets. `load` and `save` use the "AdressLabels" settings
 * section, writing real numbers with one decimal and accepting a comma when reading them back.
 * `setupLabels` checks the sheet and clears the report's titles, headers and footers. It then
 * installs a callback that converts millimetres into the engine's units and prints each label as a
 * block, ending the page whenever a sheet is full.
 */
#include "reports/LabelSheet.h"

#include "core/settings/TVelIniFile.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace wavelo::reports {

namespace {
constexpr const char* kSection = "AdressLabels";
}

std::vector<std::pair<std::string, LabelSheet>> LabelSheet::presets() {
    // Takes offsets, space and label size in millimetres plus the label grid; font size, line
    // height and copies keep their defaults.
    auto make = [](double top, double left, double space, double w, double h, int cols, int rows) {
        LabelSheet s;
        s.topOffset = top, s.leftOffset = left, s.space = space, s.width = w, s.height = h, s.columns = cols,
        s.rows = rows;
        return s;
    };
    return {{"A4: 3 x 10,  70/29.7mm", make(5, 2, 6, 70.0, 29.7, 3, 10)},
            {"A4: 3 x 11,  70/27mm", make(3, 2, 6, 70.0, 27.0, 3, 11)},
            {"A4: 2 x 8,  105/37.1mm", make(5, 2, 6, 105.0, 37.1, 2, 8)},
            {"A4: 2 x 7,  105/42.4mm", make(5, 2, 6, 105.0, 42.4, 2, 7)},
            {"Letter: 3x10, 70/25mm Avery #05160", make(15, 8, 6, 70.0, 25.4, 3, 10)},
            {"Letter: 2x10, 105/25mm", make(5, 5, 4, 105.0, 25.0, 2, 10)}};
}

void LabelSheet::load(const core::IniFileBase& ini) {
    // A missing or unreadable value gives the default, and a comma is turned into a point first,
    // so "29,7" reads as 29.7.
    auto real = [&](const char* key, double def) {
        bool ok = false;
        const double v = QString::fromStdString(ini.readString(kSection, key, "")).replace(',', '.').toDouble(&ok);
        return ok ? v : def;
    };
    topOffset = real("TopOffset", 5), leftOffset = real("LeftOffset", 3), space = real("Space", 4);
    width = real("Width", 70), height = real("Height", 29.7);
    columns = ini.readInteger(kSection, "Columns", 3), rows = ini.readInteger(kSection, "Rows", 10);
    fontSize = ini.readInteger(kSection, "FontSize", 10), lineHeight = ini.readInteger(kSection, "LineHeight", 10);
    copies = ini.readInteger(kSection, "Copies", 1);
}

Status LabelSheet::save(core::IniFileBase& ini) const {
    // Writes one decimal, so for example 25.44 is stored as "25.4".
    auto num = [](double v) { return QString::number(v, 'f', 1).toStdString(); };
    return ini.writeValues(kSection, {{"TopOffset", num(topOffset)},
                                      {"LeftOffset", num(leftOffset)},
                                      {"Space", num(space)},
                                      {"Width", num(width)},
                                      {"Height", num(height)},
                                      {"Columns", std::to_string(columns)},
                                      {"Rows", std::to_string(rows)},
                                      {"FontSize", std::to_string(fontSize)},
                                      {"LineHeight", std::to_string(lineHeight)},
                                      {"Copies", std::to_string(copies)}});
}

// Checks run in order and the first failure is returned. Writing `!(x > 0)` also rejects NaN.
Status LabelSheet::validate() const {
    auto bad = [](const std::string& what) { return Status(makeError(what, "label sheet")); };
    if (columns < 1 || rows < 1)
        return bad("a sheet needs at least one row and one column of labels (" + std::to_string(rows) + " x " +
                   std::to_string(columns) + ")");
    if (!(height > 0))
        return bad("the label height must be above 0");
    // The label width must exceed the space because the printable width is width minus space.
    if (!(width > space) || space < 0)
        return bad("the label width must be larger than the space between labels");
    if (topOffset < 0 || leftOffset < 0)
        return bad("the offsets must not be negative");
    if (fontSize < 1 || lineHeight < 1)
        return bad("font size and line height must be at least 1");
    if (copies < 1)
        return bad("each address needs at least one label");
    return {};
}

Status setupLabels(TVelReport& report, const LabelSheet& sheet, std::vector<std::string> addresses, int skip,
                   bool testPage) {
    // An invalid sheet fails before the report is changed.
    if (auto st = sheet.validate(); !st)
        return st;
    auto& doc = report.document();
    doc.setOptions(doCanSetTopOfs | doNoFontChange);
    // Labels carry no titles, headers or footers, so the report's init callback clears all of
    // them.
    report.onInitReport = [](TVelReport& r) {
        r.document().titleLeft.clear();
        r.document().titleRight.clear();
        r.document().headerLeft.clear();
        r.document().headerRight.clear();
        r.document().footerLeft.clear();
        r.document().footerCenter.clear();
        r.document().footerRight.clear();
    };
    const int perSheet = sheet.rows * sheet.columns;
    // Brings `skip` into 0..perSheet-1 even when it is negative: with 30 labels per sheet, 32 → 2
    // and -1 → 29.
    skip = ((skip % perSheet) + perSheet) % perSheet;
    // Sheet and addresses are captured by value because the callback runs after `setupLabels` has
    // returned.
    report.onOneExemplar = [sheet, addresses = std::move(addresses), skip, testPage, perSheet](TVelReport& r) {
        const PageGeometry& g = r.geometry();
        // Both values are divisors below; with either one not positive, nothing is printed.
        if (g.columnWidth <= 0 || g.lineHeight <= 0)
            return;
        r.setFontSize(sheet.fontSize * 10);
        // mm on the paper to the engine's units: thousandths of the column and tenths of a line.
        auto xUnits = [&](double mm) { return static_cast<int>(std::lround(mm * 10 * 1000 / g.columnWidth)); };
        auto yUnits = [&](double mm) { return static_cast<int>(std::lround(mm * 10 * 10 / g.lineHeight)); };
        const double lineMm = sheet.fontSize * 0.42336 * sheet.lineHeight / 10.0;
        // At least one tenth of a line between label lines, so lines never coincide.
        const int step = std::max(1, yUnits(lineMm));
        const int width = std::max(1, xUnits(sheet.width - sheet.space));
        // `position` counts labels from the start of the first sheet, skipped labels included, and
        // every multiple of `perSheet` after 0 ends the page first. Labels fill across, then down:
        // with 3 columns, position 4 is column 1, row 1. Half the space is added as the left
        // margin.
        auto place = [&](int position, const std::string& text) {
            const int onSheet = position % perSheet;
            if (position > 0 && onSheet == 0)
                r.endPage();
            const int col = onSheet % sheet.columns, row = onSheet / sheet.columns;
            const double x = sheet.leftOffset + col * sheet.width + sheet.space / 2;
            const double y = sheet.topOffset + row * sheet.height;
            r.printBlock(xUnits(x), yUnits(y), 0, text, step, width);
        };
        if (testPage) {
            std::string line;
            // Builds the widest run of "X" that fits the label width, capped at 200 characters.
            while (r.textWidth(line + "X") <= width && line.size() < 200)
                line += "X";
            const std::string block = line + "\n" + line + "\n" + line + "\n" + line + "\n" + line;
            // Stops as soon as the report reports a failure.
            for (int i = 0; i < perSheet && !r.failed(); ++i)
                place(i, block);
            return;
        }
        // Starting at `skip` leaves the first labels of the first sheet empty. The copies of one
        // address go on consecutive labels.
        int position = skip;
        for (const auto& a : addresses)
            for (int c = 0; c < sheet.copies && !r.failed(); ++c)
                place(position++, a);
    };
    return {};
}

} // namespace wavelo::reports
