/*
 * Holds two dialogs. PrintSetupDialog edits a TVelDocument's page layout, and PrintDialog chooses
 * the printer, the copies and the output for a TVelReport. PrintDialog loads the report's document
 * from the settings section the report names and opens the setup dialog when its button is
 * pressed. Before every output it saves the copies and the printer. Each output path (print,
 * preview, HTML, PDF, text) returns an error text that is empty on success, and showResult
 * displays it.
 */
#include "gui/PrintDialog.h"

#include "reports/ReportOutput.h"

#include "gui/FormTranslator.h"

#include "core/settings/TVelIniFile.h"
#include "core/values/Texts.h"
#include "gui/FormTranslator.h"
#include "gui/PrintPreview.h"
#include "reports/HtmlTarget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {
// The range is set before the value because a new QSpinBox tops out at 99, which would clamp a
// stored value such as 150 copies.
QSpinBox* spin(QWidget* parent, int min, int max, int value) {
    auto* s = new QSpinBox(parent);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}
// Joins footer lines with " | " so they fit in one edit field. splitLines undoes this.
QString lines(const std::vector<std::string>& v) {
    QStringList l;
    for (const auto& s : v)
        l << QString::fromStdString(s);
    return l.join(" | ");
}
// Each piece is trimmed, leading and trailing empty pieces are dropped and inner ones are kept.
// For example, " | a |  | b | " gives "a", "", "b".
std::vector<std::string> splitLines(const QString& text) {
    std::vector<std::string> out;
    for (const QString& s : text.split('|'))
        if (!s.trimmed().isEmpty() || !out.empty())
            out.push_back(s.trimmed().toStdString());
    while (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}
} // namespace

PrintSetupDialog::PrintSetupDialog(reports::TVelDocument& doc, QWidget* parent) : QDialog(parent), m_doc(doc) {
    setObjectName(QStringLiteral("TvelPageSetupDlg"));
    setWindowTitle(QStringLiteral("Page setup"));
    auto* form = new QFormLayout;
    const auto row = [&](const char* name, const char* text, QWidget* field) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setObjectName(QString::fromLatin1(name));
        label->setBuddy(field);
        form->addRow(label, field);
    };
    m_orientation = new QComboBox(this);
    // The position in this box is copied directly to and from the document's orientation value.
    m_orientation->addItems({QString::fromStdString(core::text("G52")), QString::fromStdString(core::text("G53"))});
    m_left = spin(this, 0, 100, 0), m_right = spin(this, 0, 100, 0), m_top = spin(this, 0, 100, 0),
    m_bottom = spin(this, 0, 100, 0);
    m_gap = spin(this, 0, 100, 0), m_columns = spin(this, 1, 9, 1);
    // The HTML width starts at -1, which is also its initial value. The footer size runs from 10
    // to 300 percent.
    m_footerSize = spin(this, 10, 300, 100), m_htmlWidth = spin(this, -1, 1000, -1);
    m_headOnColumn = new QCheckBox(QStringLiteral("Header and footer per column"), this);
    m_headOnColumn->setObjectName(QStringLiteral("chkHeadOnColumn"));
    m_fixedFont = new QLineEdit(this), m_propFont = new QLineEdit(this);
    m_footLeft = new QLineEdit(this), m_footCenter = new QLineEdit(this), m_footRight = new QLineEdit(this);
    m_template = new QLineEdit(this);
    m_orientation->setObjectName("rgrOrientation");
    m_columns->setObjectName("edtColumns");
    m_left->setObjectName("edtLeft");
    m_footCenter->setObjectName("edtFootCenter");
    row("lblOrientation", "Orientation", m_orientation);
    row("lblMargins", "Margins left, right, top, bottom (mm)", [&] {
        auto* w = new QWidget(this);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        for (auto* s : {m_left, m_right, m_top, m_bottom})
            h->addWidget(s);
        return w;
    }());
    row("lblColumns", "Columns", m_columns);
    row("lblColumnGap", "Column gap (mm)", m_gap);
    form->addRow(QString(), m_headOnColumn);
    row("lblFixedFont", "Fixed-pitch font", m_fixedFont);
    row("lblPropFont", "Proportional font", m_propFont);
    row("lblFootLeft", "Footer left", m_footLeft);
    row("lblFootCenter", "Footer centre", m_footCenter);
    row("lblFootRight", "Footer right", m_footRight);
    row("lblFooterSize", "Footer size (%)", m_footerSize);
    row("lblTemplate", "HTML template", m_template);
    row("lblHtmlWidth", "HTML table width", m_htmlWidth);
    auto* presets = new QComboBox(this);
    presets->setObjectName(QStringLiteral("cbxPresets"));
    presets->addItem(QStringLiteral("Standard"));
    for (const auto& n : reports::TVelDocument::presetNames())
        presets->addItem(QString::fromStdString(n));
    // Entry 0 does nothing. Entry i applies preset i-1 to a scratch document built from the
    // current fields and loads the result back into the fields, so m_doc changes only on OK.
    // Picking the third entry therefore applies preset 1, and the box then returns to its first
    // entry.
    connect(presets, &QComboBox::activated, this, [this, presets](int i) {
        if (i <= 0)
            return;
        reports::TVelDocument d;
        applyTo(d);
        d.applyPreset(i - 1);
        loadFrom(d);
        presets->setCurrentIndex(0);
    });
    form->addRow(QString(), presets);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The fields are checked on a copy. If geometry() fails, the warning shows its text, the
    // dialog stays open and m_doc is left untouched.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        reports::TVelDocument probe = m_doc;
        applyTo(probe);
        if (auto g = probe.geometry(); !g) {
            QMessageBox::warning(this, windowTitle(), QString::fromStdString(g.error().text()));
            return;
        }
        applyTo(m_doc);
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(buttons);
    // Loading comes after every field has been created, since loadFrom touches all of them.
    loadFrom(doc);
    translateForm(this);
}

// The document holds margins and gap at ten times the millimetres shown, so 150 shows as 15.
// Integer division turns 155 into 15, and applyTo then writes back 150.
void PrintSetupDialog::loadFrom(const reports::TVelDocument& d) {
    m_orientation->setCurrentIndex(d.orientation);
    // The document's option bits only enable or disable fields. applyTo still copies disabled
    // fields back.
    m_orientation->setEnabled(d.options & reports::doChgOrientation);
    m_left->setValue(d.marginLeft / 10), m_right->setValue(d.marginRight / 10), m_top->setValue(d.marginTop / 10),
        m_bottom->setValue(d.marginBottom / 10);
    for (auto* s : {m_left, m_right, m_top, m_bottom})
        s->setEnabled(d.options & reports::doCanSetMargins);
    m_columns->setValue(d.columns), m_gap->setValue(d.columnGap / 10);
    m_columns->setEnabled(d.options & reports::doMultiCol);
    m_gap->setEnabled(d.options & reports::doMultiCol);
    m_headOnColumn->setChecked(d.headOnColumn);
    m_fixedFont->setText(QString::fromStdString(d.fixedFont));
    m_propFont->setText(QString::fromStdString(d.propFont));
    m_fixedFont->setEnabled(!(d.options & reports::doNoFontChange));
    m_propFont->setEnabled(!(d.options & reports::doNoFontChange));
    m_footLeft->setText(lines(d.footerLeft)), m_footCenter->setText(lines(d.footerCenter)),
        m_footRight->setText(lines(d.footerRight));
    m_footerSize->setValue(d.footerFontPercent);
    m_template->setText(QString::fromStdString(d.htmlTemplate));
    m_htmlWidth->setValue(d.htmlWidth);
}

// Reverses loadFrom, multiplying the millimetre fields by 10 and splitting the footer lines.
// applyOptions runs only after every field is set.
void PrintSetupDialog::applyTo(reports::TVelDocument& d) const {
    d.orientation = m_orientation->currentIndex();
    d.marginLeft = m_left->value() * 10, d.marginRight = m_right->value() * 10, d.marginTop = m_top->value() * 10,
    d.marginBottom = m_bottom->value() * 10;
    d.columns = m_columns->value(), d.columnGap = m_gap->value() * 10;
    d.headOnColumn = m_headOnColumn->isChecked();
    d.fixedFont = m_fixedFont->text().toStdString(), d.propFont = m_propFont->text().toStdString();
    d.footerLeft = splitLines(m_footLeft->text()), d.footerCenter = splitLines(m_footCenter->text()),
    d.footerRight = splitLines(m_footRight->text());
    d.footerFontPercent = m_footerSize->value();
    d.htmlTemplate = m_template->text().toStdString();
    d.htmlWidth = m_htmlWidth->value();
    d.applyOptions();
}

// ---- print dialog ----

PrintDialog::PrintDialog(reports::TVelReport& report, core::IniFileBase& settings, QWidget* parent)
    : QDialog(parent), m_report(report), m_settings(settings) {
    // The document is loaded before the page-setup button is built, because the button shows the
    // loaded layout's description.
    setObjectName("TvelPrintDlg");
    m_report.document().load(m_settings, m_report.iniVarSection);
    auto* form = new QFormLayout;
    m_printer = new QComboBox(this);
    m_printer->setObjectName("cbxPrinter");
    m_printer->addItems(QPrinterInfo::availablePrinterNames());
    // The saved printer is selected only if it is still available. Otherwise the first printer in
    // the list stays selected, and with no printers the box is empty.
    const QString current = QString::fromStdString(m_settings.readString("Printer", "Current", ""));
    if (const int i = m_printer->findText(current); i >= 0)
        m_printer->setCurrentIndex(i);
    // Copies are kept per report section under edtExemplare, default to 1 and are clamped to
    // 1–999.
    m_copies = spin(this, 1, 999, m_settings.readInteger(m_report.iniVarSection, "edtExemplare", 1));
    m_copies->setObjectName("edtExemplare");
    m_setupText = new QPushButton(QString::fromStdString(m_report.document().description()), this);
    m_setupText->setObjectName("btnPageSetup");
    connect(m_setupText, &QPushButton::clicked, this, [this] { editPageSetup(); });
    const auto row = [&](const char* name, const char* text, QWidget* field) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setObjectName(QString::fromLatin1(name));
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row("lblPrinter", "Printer", m_printer);
    row("lblCopies", "Copies", m_copies);
    row("lblPageSetup", "Page setup", m_setupText);

    auto* buttons = new QHBoxLayout;
    auto* print = new QPushButton(QStringLiteral("Print"), this);
    print->setObjectName("btnPrint");
    connect(print, &QPushButton::clicked, this, [this] { showResult(this->print()); });
    buttons->addWidget(print);
    // A report that can print a test page turns the preview button into a test-page button. That
    // button is enabled even without pdCanPreview, and the report gets no file buttons.
    const bool testPage = m_report.options & reports::pdCanTestPage;
    auto* previewButton = new QPushButton(QString::fromStdString(core::text(testPage ? "G56" : "G58")), this);
    previewButton->setToolTip(QString::fromStdString(core::text(testPage ? "G57" : "G59")));
    previewButton->setObjectName("btnPreview");
    previewButton->setEnabled(testPage || (m_report.options & reports::pdCanPreview));
    connect(previewButton, &QPushButton::clicked, this, [this] { showResult(preview()); });
    buttons->addWidget(previewButton);
    if (!testPage) {
        auto* html = new QPushButton(QStringLiteral("HTML file"), this);
        html->setObjectName("btnHtml");
        html->setEnabled(m_report.options & reports::pdCanHTML);
        connect(html, &QPushButton::clicked, this, [this] {
            const QString dir =
                QString::fromStdString(m_settings.readString("Printer", "HtmlDir", QDir::homePath().toStdString()));
            // When htmlPerEvent is set, the user picks a folder instead of a file, and
            // htmlPerEvent writes into it.
            if (htmlPerEvent) {
                const QString folder =
                    QFileDialog::getExistingDirectory(this, QString::fromStdString(core::text("G91")), dir);
                if (folder.isEmpty())
                    return;
                (void)m_settings.writeString("Printer", "HtmlDir", folder.toStdString());
                showResult(htmlPerEvent(folder.toStdString()));
                return;
            }
            QString file = QFileDialog::getSaveFileName(this, QString(), dir, "HTML (*.htm *.html)");
            if (file.isEmpty())
                return;
            // A name without the extension gets ".htm", so "results" becomes "results.htm".
            if (!file.endsWith(".htm") && !file.endsWith(".html"))
                file += ".htm";
            (void)m_settings.writeString("Printer", "HtmlDir", QFileInfo(file).absolutePath().toStdString());
            showResult(writeHtml(file.toStdString()));
        });
        buttons->addWidget(html);
        // PDF and plain text files of the same pages.
        const auto fileButton = [&](const char* name, const char* text, const char* filter, const char* ext,
                                    reports::OutputFormat format) {
            auto* b = new QPushButton(QString::fromLatin1(text), this);
            b->setObjectName(QString::fromLatin1(name));
            // filter and ext point to string literals, so the copied pointers stay valid for as
            // long as the button exists.
            connect(b, &QPushButton::clicked, this, [this, filter, ext, format] {
                const QString dir =
                    QString::fromStdString(m_settings.readString("Printer", "PrnDir", QDir::homePath().toStdString()));
                QString file = QFileDialog::getSaveFileName(this, QString(), dir, QString::fromLatin1(filter));
                if (file.isEmpty())
                    return;
                // The extension check ignores case, so "a.PDF" is kept as it is and "a" becomes
                // "a.pdf".
                if (!file.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
                    file += QLatin1String(ext);
                (void)m_settings.writeString("Printer", "PrnDir", QFileInfo(file).absolutePath().toStdString());
                showResult(writeFile(file.toStdString(), format));
            });
            buttons->addWidget(b);
        };
        fileButton("btnPdf", "PDF file", "PDF (*.pdf)", ".pdf", reports::OutputFormat::Pdf);
        fileButton("btnText", "Text file", "Text (*.txt)", ".txt", reports::OutputFormat::Text);
    }
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    // The page-setup button shows the layout's own description, not a caption.
    const QString setupText = m_setupText->text();
    translateForm(this);
    m_setupText->setText(setupText);
}

int PrintDialog::copies() const { return m_copies->value(); }
std::string PrintDialog::pageSetupText() const { return m_setupText->text().toStdString(); }

// Returns true only on OK. On OK the document is saved to the report's section and the button
// shows its new description. On cancel the document is read again from that section.
bool PrintDialog::editPageSetup() {
    PrintSetupDialog dlg(m_report.document(), this);
    if (dlg.exec() != QDialog::Accepted) {
        m_report.document().load(m_settings, m_report.iniVarSection);
        return false;
    }
    (void)m_report.document().save(m_settings, m_report.iniVarSection);
    m_setupText->setText(QString::fromStdString(m_report.document().description()));
    return true;
}

// Runs first in every output, so the choices are stored even when the output fails. The printer is
// written only when the list has entries.
void PrintDialog::saveControls() {
    (void)m_settings.writeInteger(m_report.iniVarSection, "edtExemplare", m_copies->value());
    if (m_printer->count() > 0)
        (void)m_settings.writeString("Printer", "Current", m_printer->currentText().toStdString());
}

// An empty text means success, and nothing is shown.
void PrintDialog::showResult(const std::string& error) {
    if (!error.empty())
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(error));
}

// With no printers listed, no name is set and QPrinter keeps its default printer.
std::string PrintDialog::print() {
    saveControls();
    QPrinter printer(QPrinter::HighResolution);
    if (m_printer->count() > 0)
        printer.setPrinterName(m_printer->currentText());
    printer.setCopyCount(m_copies->value());
    // A printer that cannot make the copies itself gets them from the report loop.
    m_report.targetMakesCopies = printer.supportsMultipleCopies();
    m_report.copies = m_copies->value();
    // printReport's status is turned into the shared error-text convention.
    auto st = printReport(m_report, printer);
    return st ? std::string() : st.error().text();
}

// The flag is only recorded while the preview runs. Printing starts after the preview has closed,
// saves the controls again, and is skipped when the preview reported an error.
std::string PrintDialog::preview() {
    saveControls();
    PrintPreview pv(m_report, &m_settings, this);
    bool printNow = false;
    connect(&pv, &PrintPreview::printRequested, this, [&] { printNow = true; });
    pv.exec();
    if (!pv.lastError().empty())
        return pv.lastError();
    return printNow ? print() : std::string();
}

// The same report goes to a file in the chosen format, with no printer involved.
std::string PrintDialog::writeFile(const std::string& path, reports::OutputFormat format) {
    saveControls();
    auto st = reports::writeReport(m_report, format, path);
    return st ? std::string() : st.error().text();
}

// The report runs directly into an HtmlTarget at the path, one file for all its pages.
std::string PrintDialog::writeHtml(const std::string& path) {
    saveControls();
    reports::HtmlTarget target(path);
    auto st = m_report.run(target);
    return st ? std::string() : st.error().text();
}

} // namespace wavelo::gui
