#pragma once
// The print dialog every list dialog builds on: printer (remembered in "Printer"/"Current"), copies,
// page setup (kept per report in the report's settings section) and the targets print, preview and
// HTML file (or a test page).

#include "reports/ReportOutput.h"
#include "reports/TVelReport.h"

#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
class QSpinBox;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace wavelo::core {
class IniFileBase;
} // namespace wavelo::core

namespace wavelo::gui {

// Page setup: orientation, margins, columns and gap, header per column, fonts, footer lines and
// footer size, HTML template and width, and the two presets. OK writes into the document.
class PrintSetupDialog : public QDialog {
    Q_OBJECT
public:
    PrintSetupDialog(reports::TVelDocument& doc, QWidget* parent = nullptr);
    void applyTo(reports::TVelDocument& doc) const;
    void loadFrom(const reports::TVelDocument& doc);

private:
    reports::TVelDocument& m_doc;
    QComboBox* m_orientation;
    QSpinBox *m_left, *m_right, *m_top, *m_bottom, *m_gap, *m_columns, *m_footerSize, *m_htmlWidth;
    QCheckBox* m_headOnColumn;
    QLineEdit *m_fixedFont, *m_propFont, *m_footLeft, *m_footCenter, *m_footRight, *m_template;
};

class PrintDialog : public QDialog {
    Q_OBJECT
public:
    PrintDialog(reports::TVelReport& report, core::IniFileBase& settings, QWidget* parent = nullptr);

    // The targets; each returns the run's error text, empty when it went well.
    std::string print();
    std::string preview();
    std::string writeHtml(const std::string& path);
    // A PDF or text file of the report.
    std::string writeFile(const std::string& path, reports::OutputFormat format);
    std::string pageSetupText() const;
    int copies() const;
    // Opens the setup dialog; OK stores the setup in the report's section.
    bool editPageSetup();
    // When set, the HTML command asks for a folder and writes one file per event and an index there
    // through this instead of one file; it returns the error text, empty when it went well.
    std::function<std::string(const std::string& folder)> htmlPerEvent;

private:
    void saveControls();
    void showResult(const std::string& error);

    reports::TVelReport& m_report;
    core::IniFileBase& m_settings;
    QComboBox* m_printer;
    QSpinBox* m_copies;
    QPushButton* m_setupText;
};

} // namespace wavelo::gui
