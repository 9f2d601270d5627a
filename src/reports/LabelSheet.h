#pragma once
// Address labels on sheets: offsets, label size and count per sheet in millimetres, settings
// section "AdressLabels".

#include "reports/TVelReport.h"

#include <string>
#include <utility>
#include <vector>

namespace wavelo::core {
class IniFileBase;
} // namespace wavelo::core

namespace wavelo::reports {

struct LabelSheet {
    double topOffset = 5, leftOffset = 3, space = 4; // mm
    double width = 70, height = 29.7;                // mm
    int columns = 3, rows = 10;
    int fontSize = 10;   // points
    int lineHeight = 10; // tenths of a line of the label font
    int copies = 1;      // labels per address

    static std::vector<std::pair<std::string, LabelSheet>> presets();
    void load(const core::IniFileBase& ini);
    Status save(core::IniFileBase& ini) const;
    // A sheet without rows or columns, a label no wider than its space or of no height, a font
    // size or copy count of 0 are errors naming the value.
    Status validate() const;
};

// Sets the report up to print each address (lines joined by "\n") `sheet.copies` times, label by
// label across then down, after skipping `skip` labels of the first sheet. With `testPage` one
// sheet of labels filled with five lines of "X" is printed instead.
Status setupLabels(TVelReport& report, const LabelSheet& sheet, std::vector<std::string> addresses, int skip,
                   bool testPage = false);

} // namespace wavelo::reports
