/*
 * Builds one export window for the kind it is given and runs that export. The constructor adds the
 * choice field, a checkbox for the address and accreditation kinds, the file row and a log;
 * loadChoices then fills these from the settings keys chosen by keysOf. runExport checks the path,
 * stores the choices through saveChoices, and calls exportAsa for the ASA kind or exportText for
 * the four text kinds. It writes the outcome to the log, whose texts sit in hidden labels so they
 * are translated with the rest of the form.
 */
#include "gui/FileExportDialog.h"

#include "core/values/Texts.h"
#include "exchange/AsaExport.h"
#include "exchange/TextExports.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Form class registered for translation in the constructor, and the section of keysOf's fallback.
constexpr const char* kSection = "TdlgFileExport";

// Where a kind keeps its choices: the program settings or the meet's own settings, a section and
// the keys of the file, the choice text and the option.
struct Keys {
    bool meetSettings;
    const char* section;
    const char* file;
    const char* choice;
    // An empty string means the kind has no checkbox to remember; callers test its first
    // character.
    const char* option; // "" none
};

// Example: Addresses keeps its file and regions in the program settings under section Rare75 and
// its checkbox under chkOnlyMeeting, while Participants has no option key. The final return is
// reached only for a value outside the enum.
Keys keysOf(FileExportKind k) {
    switch (k) {
    case FileExportKind::Asa: return {false, "Grunddaten", "EAsaFilename", "EAsaSessions", ""};
    case FileExportKind::Results: return {true, "Special", "edtResultFile", "edtResultEvents", ""};
    case FileExportKind::Participants: return {true, "Grunddaten", "edtTnExportFile", "edtKlubs", ""};
    case FileExportKind::Addresses: return {false, "Rare75", "klubExportFile", "edtRegionen", "chkOnlyMeeting"};
    case FileExportKind::Accreditation: return {true, "Akkreditierung", "ETextFile", "EAcTypes", "ChkFileProTyp"};
    }
    return {false, kSection, "File", "Choice", ""};
}

} // namespace

FileExportDialog::FileExportDialog(AppContext& ctx, FileExportKind kind, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind) {
    setObjectName(QStringLiteral("dlgFileExport"));
    setProperty("formClasses", QStringList{QString::fromLatin1(kSection)});
    setWindowTitle(QStringLiteral("Export"));
    resize(600, 360);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_choice = new QLineEdit(this);
    switch (kind) {
    case FileExportKind::Asa:
        m_choice->setObjectName(QStringLiteral("edtAsaSessions"));
        m_choice->setPlaceholderText(QStringLiteral("1, 2"));
        form->addRow(buddyLabel("lblAsaSessions", "Sessions (empty: all)", m_choice), m_choice);
        break;
    case FileExportKind::Results:
        m_choice->setObjectName(QStringLiteral("edtEvents"));
        m_choice->setPlaceholderText(QStringLiteral("1-10, 15"));
        form->addRow(buddyLabel("lblEvents", "Events (empty: all)", m_choice), m_choice);
        break;
    case FileExportKind::Participants:
        m_choice->setObjectName(QStringLiteral("edtKlubs"));
        m_choice->setPlaceholderText(QStringLiteral("SCB*, !GER"));
        form->addRow(buddyLabel("lblKlubs", "Clubs (club, region, nation; empty: all)", m_choice), m_choice);
        break;
    case FileExportKind::Addresses:
        m_choice->setObjectName(QStringLiteral("edtRegionen"));
        m_choice->setPlaceholderText(QStringLiteral("BE, GER"));
        form->addRow(buddyLabel("lblRegionen", "Regions (region, nation; empty: all)", m_choice), m_choice);
        // Usable only with a meet open; runExport counts it only while it is enabled.
        m_option = new QCheckBox(QStringLiteral("Only clubs of the current meet"), this);
        m_option->setObjectName(QStringLiteral("chkOnlyMeeting"));
        m_option->setEnabled(m_ctx.meetOpen());
        form->addRow(QString(), m_option);
        break;
    case FileExportKind::Accreditation:
        m_choice->setObjectName(QStringLiteral("EAcTypes"));
        m_choice->setPlaceholderText(QStringLiteral("ATH, OFF"));
        form->addRow(buddyLabel("lblAcTypes", "Person types (empty: all)", m_choice), m_choice);
        m_option = new QCheckBox(QStringLiteral("One file per person type"), this);
        m_option->setObjectName(QStringLiteral("ChkFileProTyp"));
        form->addRow(QString(), m_option);
        break;
    }
    // fileRow sets both browse and m_file through its reference parameters.
    QPushButton* browse = nullptr;
    auto* row = fileRow(this, m_file, browse);
    form->addRow(buddyLabel("lblFile", "File", m_file), row);
    lay->addLayout(form);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    auto* run = addJobButtons(this, lay, "btnExport", "Export");
    // Texts of the log, translated like any label.
    m_noFileText = hiddenText(this, "lblNoFile", "Please name the file to write.");
    m_asaText = hiddenText(this, "lblAsaCounts", "%1 events, %2 lines; header file %3");
    m_linesText = hiddenText(this, "lblLines", "%1 lines");

    loadChoices();
    connect(browse, &QPushButton::clicked, this, [this] {
        // Overwrite confirmation is off because choosing a file only fills the field; nothing is
        // written until Export.
        const QString filter =
            m_kind == FileExportKind::Asa ? QStringLiteral("ASA (*.mrf)") : QStringLiteral("Text (*.txt);;* (*)");
        const QString f = QFileDialog::getSaveFileName(this, QString(), m_file->text(), filter, nullptr,
                                                       QFileDialog::DontConfirmOverwrite);
        if (!f.isEmpty())
            m_file->setText(f);
    });
    connect(run, &QPushButton::clicked, this, &FileExportDialog::runExport);
    dumpFormTexts(this);
    translateForm(this);
}

void FileExportDialog::loadChoices() {
    const Keys k = keysOf(m_kind);
    // Kinds flagged for the meet use the meet's ini when a store exists; without a store they fall
    // back to the program settings. A null meet ini ends the load and leaves the fields empty.
    core::TVelIniFile* ini = k.meetSettings && m_ctx.store ? m_ctx.store->meetingIni() : &m_ctx.settings;
    if (!ini)
        return;
    std::string def;
    if (m_kind == FileExportKind::Addresses)
        def = QDir(QDir::homePath()).filePath(QStringLiteral("vereine.txt")).toStdString();
    m_file->setText(q(ini->readString(k.section, k.file, def)));
    m_choice->setText(q(ini->readString(k.section, k.choice, "")));
    if (m_option && *k.option)
        m_option->setChecked(ini->readBool(k.section, k.option, false) && m_option->isEnabled());
}

void FileExportDialog::saveChoices() {
    const Keys k = keysOf(m_kind);
    core::TVelIniFile* ini = k.meetSettings && m_ctx.store ? m_ctx.store->meetingIni() : &m_ctx.settings;
    if (!ini)
        return;
    (void)ini->writeString(k.section, k.file, m_file->text().trimmed().toStdString());
    (void)ini->writeString(k.section, k.choice, m_choice->text().trimmed().toStdString());
    // Skipped while the box is disabled, so a stored choice is not overwritten by the forced-off
    // state.
    if (m_option && *k.option && m_option->isEnabled())
        (void)ini->writeBool(k.section, k.option, m_option->isChecked());
}

bool FileExportDialog::runExport() {
    const QString path = m_file->text().trimmed();
    // An empty path, or one naming an existing folder, stops here before anything is saved or
    // written.
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        m_file->setFocus();
        m_log->appendPlainText(m_noFileText->text());
        return false;
    }
    // Choices are stored before the export runs, so they are kept even when it fails.
    saveChoices();
    auto& store = *m_ctx.store;
    const std::string choice = m_choice->text().trimmed().toStdString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    if (m_kind == FileExportKind::Asa) {
        exchange::AsaExportOptions o;
        o.sessions = choice;
        auto r = exchange::exportAsa(store, o, path.toStdString(), m_ctx.prompter);
        // Restored on each path before the log is written.
        QApplication::restoreOverrideCursor();
        if (!r) {
            m_log->appendPlainText(q(r.error().text()));
            return false;
        }
        // The field is replaced by the results file name the exporter reports.
        m_file->setText(q(r->resultsFile));
        m_log->appendPlainText(q(core::text("G105")) + "\n" + q(r->resultsFile));
        // arg fills %1, %2 and %3 in turn: 12 events, 340 lines and header file h.mrf give "12
        // events, 340 lines; header file h.mrf" before translation.
        m_log->appendPlainText(m_asaText->text().arg(r->events).arg(r->lines).arg(q(r->headerFile)));
        return true;
    }
    exchange::TextExportOptions o;
    switch (m_kind) {
    case FileExportKind::Results:
        o.kind = exchange::TextExportKind::Results;
        o.events = choice;
        break;
    case FileExportKind::Participants:
        o.kind = exchange::TextExportKind::Participants;
        o.clubMask = choice;
        break;
    case FileExportKind::Addresses:
        o.kind = exchange::TextExportKind::Addresses;
        o.regionMask = choice;
        o.onlyMeetClubs = m_option->isEnabled() && m_option->isChecked();
        o.homeNation =
            m_ctx.meetOpen() ? store.mainData().nation() : m_ctx.settings.readString("Config", "lastDefaultNation", "");
        break;
    default:
        o.kind = exchange::TextExportKind::Accreditation;
        o.types = choice;
        o.filePerType = m_option->isChecked();
        break;
    }
    // Shows the running count in the status line and handles pending non-input events so the
    // window repaints during the export; it always returns true.
    o.progress = [this](int n) {
        m_ctx.prompter.setStatusText(core::textFmt("G101", n));
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    };
    auto r = exchange::exportText(store, o, path.toStdString(), m_ctx.prompter);
    QApplication::restoreOverrideCursor();
    if (!r) {
        m_log->appendPlainText(q(r.error().text()));
        // This error id is raised as a notice as well as logged.
        if (r.error().textId == "G41")
            m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    for (const auto& f : r->files)
        m_log->appendPlainText(q(core::text("G105")) + "\n" + q(f));
    for (const auto& f : r->skipped)
        m_log->appendPlainText(q(f) + " -");
    m_log->appendPlainText(m_linesText->text().arg(r->items));
    // Success means at least one file was written; an export that ends with none returns false
    // even without an error.
    ok = !r->files.empty();
    return ok;
}

} // namespace wavelo::gui
