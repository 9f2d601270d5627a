#pragma once
// The page setup of one report: paper, orientation, margins, text columns, fonts, header, title
// and footer lines, images and the HTML settings, with the geometry derived from them.
//
// Units: page geometry in tenths of a millimetre, font sizes in tenths of a point.

#include "core/Outcome.h"

#include <string>
#include <vector>

namespace wavelo::core {
class IniFileBase;
} // namespace wavelo::core

namespace wavelo::reports {

struct TPaper {
    int code; // printer paper code; -1 for the printer's default
    const char* name;
    int height, width; // portrait, tenths of mm
};
const std::vector<TPaper>& paperTable();
// Entries 12 down to 1 are matched against the printer's code; no match gives entry 0.
int paperIndexForCode(int printerPaperCode);

enum DocOption : unsigned {
    doMultiCol = 1,
    doChgOrientation = 2,
    doCanSetMargins = 4,
    doCanSetTopOfs = 8,
    doNoFontChange = 16,
    doCanSetAddressPos = 32,
};

struct ReportImage {
    int left = 5, top = 5; // mm
    int scale = 100;       // percent; 100 % = 100 pixels per inch
    int align = 0;         // 0 left, 1 right, 2 centred
    std::string file;
};

// Everything derived from the setup for the current orientation (tenths of mm / of a point).
struct PageGeometry {
    int pageHeight = 0, pageWidth = 0;
    int printableHeight = 0;
    int columnWidth = 0; // C
    int columns = 1, gap = 0;
    int baseFont = 0;     // F, tenths of a point
    int lineHeight = 0;   // L, tenths of mm
    int footerHeight = 0; // tenths of mm
    int footerLines = 0;
    int bodyHeight() const { return printableHeight - footerHeight; }
};

class TVelDocument {
public:
    TVelDocument();

    std::string name = "Rare75";
    std::string printerName;
    int paperIndex = 2;  // A4 until a printer says otherwise
    int orientation = 0; // 0 portrait, 1 landscape
    int marginLeft = 150, marginRight = 150, marginTop = 100, marginBottom = 100;
    int columns = 1, columnGap = 0;
    bool headOnColumn = false;
    int addressLeft = 1200, addressTop = 500;
    std::string fixedFont = "Courier New", propFont = "Arial";
    int fixCharPerLine = 75;
    int footerFontPercent = 100;
    int htmlWidth = -1;
    std::string htmlTemplate;
    unsigned options = doMultiCol | doChgOrientation | doCanSetMargins;

    std::vector<std::string> titleLeft, titleRight;
    std::vector<std::string> headerLeft, headerRight;
    std::vector<std::string> footerLeft, footerCenter, footerRight;
    std::vector<ReportImage> images;

    static std::vector<std::string> presetNames();
    void applyPreset(int preset); // 0: one column portrait, 1: two columns landscape
    // Applies what the options forbid (single column, portrait, no margins).
    void applyOptions();
    void setOptions(unsigned opts);

    // A setup that leaves no room (margins wider than the paper, a column width of 0 or less, no
    // characters per line) is an error naming the setting; nothing divides by zero.
    Outcome<PageGeometry> geometry() const;
    // "A4 - Hochformat,  (180 x 267 mm)"; with several columns ";  2x)".
    std::string description() const;

    // Page setup in the settings section of the report ("PrnMargin", "PrnFonts", footers, images).
    void load(const core::IniFileBase& ini, const std::string& section);
    Status save(core::IniFileBase& ini, const std::string& section) const;
};

// "Courier New" and "Arial" are drawn with metric-compatible faces.
std::string platformFontName(const std::string& name);

} // namespace wavelo::reports
