/*
 * Dialogs for the Swiss data exchange: reading an entry disk, writing an SSCHV transfer set,
 * importing a Swiss-Timing entry file, converting a Lenex file into the transfer set files, and
 * importing club and licence data; installSwissCommands binds them to commands of the main window.
 * Each constructor builds a form of named widgets, fills it from the settings, then dumps and
 * translates the form texts. Each run method reads the fields, stores them back into the settings,
 * may ask for a confirmation, and runs the exchange call under a wait cursor. It reports into the
 * log view and through the prompter, and returns true only on success. The directory dialogs share
 * the setting Directory/DiskRWPath, and only the licence dialog works asynchronously, with a stop
 * flag polled during its import.
 */
#include "gui/SwissDialogs.h"

#include "app/TLanguage.h"
#include "core/settings/TVelIniFile.h"
#include "exchange/EntryDisk.h"
#include "exchange/EntryDiskTransfer.h"
#include "exchange/Lenex.h"
#include "exchange/LenexToSschv.h"
#include "exchange/SschvExport.h"
#include "exchange/SschvLicenceDownload.h"
#include "exchange/SschvLicences.h"
#include "exchange/SwissTiming.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/MainWindow.h"
#include "store/lifecycle/MeetStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The transfer directory the disk windows start with, and where the last one used is kept.
QString transferDir(AppContext& ctx) {
    // A missing or empty DiskRWPath falls back to the home directory. Every run method that uses a
    // directory writes it back, so the next disk dialog opens with the last one used.
    QString d = q(ctx.settings.readString("Directory", "DiskRWPath", ""));
    return d.isEmpty() ? QDir::homePath() : d;
}

// Hands the new field and browse button back through the reference parameters so the caller can
// keep the field and connect the button. The returned row is added to the caller's form, which
// then owns it.
QHBoxLayout* dirRow(QWidget* parent, QLineEdit*& field, QPushButton*& browse) {
    auto* row = new QHBoxLayout;
    field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("edtDir"));
    browse = new QPushButton(QStringLiteral("Browse ..."), parent);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    row->addWidget(field, 1);
    row->addWidget(browse);
    return row;
}

// Does nothing without an open meet. The title is taken from the main window's action for the same
// command with '&' removed: "&Read entry disk" becomes "Read entry disk". Without such an action
// the dialog keeps its own title.
template <typename Dialog> void runDialog(AppContext& ctx, MainWindow& window, const char* command) {
    if (!ctx.meetOpen())
        return;
    Dialog dlg(ctx, &window);
    if (QAction* a = window.action(command))
        dlg.setWindowTitle(a->text().remove(QLatin1Char('&')));
    dlg.exec();
}

} // namespace

EntryDiskDialog::EntryDiskDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("dlgReadEntryDisk"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgReadEntryDisk")});
    setWindowTitle(QStringLiteral("Read entry disk"));
    resize(640, 480);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("cbxFormat"));
    // Each item shows the format's name and carries its key as item data; formatChanged and
    // runImport look the format up by that key.
    for (const auto& f : exchange::entryDiskFormats())
        m_format->addItem(q(f.name), q(f.key));
    form->addRow(buddyLabel("lblFormat", "Federation format", m_format), m_format);
    m_club = new QLineEdit(this);
    m_club->setObjectName(QStringLiteral("edtClubCode"));
    form->addRow(buddyLabel("lblClubCode", "Club code", m_club), m_club);
    QPushButton* browse = nullptr;
    form->addRow(buddyLabel("lblDir", "Transfer directory", nullptr), dirRow(this, m_dir, browse));
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    m_info->setWordWrap(true);
    form->addRow(QString(), m_info);
    lay->addLayout(form);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    auto* run = addJobButtons(this, lay, "btnImport", "Import");

    // The format is restored by its name, because runImport stores the name and not the key; a
    // name that is not found leaves the first format selected.
    const QString chosen = q(m_ctx.settings.readString("Datenaustausch", "MeldDiskFormat", ""));
    if (const int i = m_format->findText(chosen); i >= 0)
        m_format->setCurrentIndex(i);
    m_dir->setText(transferDir(m_ctx));
    // A cancelled directory chooser returns an empty string and changes nothing; a chosen
    // directory at once refreshes the description.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QString(), m_dir->text());
        if (!d.isEmpty()) {
            m_dir->setText(d);
            describe();
        }
    });
    connect(m_dir, &QLineEdit::editingFinished, this, &EntryDiskDialog::describe);
    // The combo box was already set above, before this connection existed, so that change sent no
    // signal to formatChanged; the call at the end of the constructor covers it.
    connect(m_format, qOverload<int>(&QComboBox::currentIndexChanged), this, &EntryDiskDialog::formatChanged);
    connect(run, &QPushButton::clicked, this, &EntryDiskDialog::runImport);
    // Both calls come after every widget has been built, so they see the whole form.
    dumpFormTexts(this);
    translateForm(this);
    // Sets the club field's enabled state and the directory description for the restored format
    // and directory.
    formatChanged();
}

void EntryDiskDialog::formatChanged() {
    const auto f = exchange::findEntryDiskFormat(m_format->currentData().toString().toStdString());
    // The club code field is enabled only for a known format that needs a club code; an unknown
    // key disables it.
    m_club->setEnabled(f && f->needsClubCode);
    describe();
}

// Describes the directory as typed, untrimmed, unlike runImport, which trims it.
void EntryDiskDialog::describe() { m_info->setText(q(exchange::describeTransferDir(m_dir->text().toStdString()))); }

// The format and directory are stored before the team-competition check, so they are kept even
// when the import is refused afterwards.
bool EntryDiskDialog::runImport() {
    const auto format = exchange::findEntryDiskFormat(m_format->currentData().toString().toStdString());
    if (!format || !m_ctx.meetOpen())
        return false;
    const std::string dir = m_dir->text().trimmed().toStdString();
    (void)m_ctx.settings.writeString("Datenaustausch", "MeldDiskFormat", format->name);
    (void)m_ctx.settings.writeString("Directory", "DiskRWPath", dir);
    // A meet with a non-zero team competition type is refused with a notice before the disk is
    // opened.
    if (m_ctx.store->mainData().teamCompetitionType() != 0) {
        m_ctx.prompter.showNotice(app::tr("M335"), true);
        return false;
    }
    // openEntryDisk receives the address of this local meet, and the disk is used only while meet
    // is alive within this call.
    exchange::EntryDiskMeet meet = exchange::EntryDiskMeet::load(*m_ctx.store);
    auto disk = exchange::openEntryDisk(*format, {dir, m_club->text().trimmed().toStdString(), &meet});
    if (!disk) {
        m_log->appendPlainText(q(disk.error().text()));
        m_ctx.prompter.showNotice(disk.error().text(), true);
        return false;
    }
    // The question is built from the opened disk; answering no leaves the meet untouched.
    if (!m_ctx.prompter.askYesNo(exchange::entryDiskQuestion(**disk)))
        return false;
    // The cursor is restored straight after the import, whatever its outcome, before any message
    // box can appear.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto r = exchange::importEntryDisk(*m_ctx.store, **disk);
    QApplication::restoreOverrideCursor();
    if (!r) {
        m_log->appendPlainText(q(r.error().text()));
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    for (const auto& w : r->import.warnings)
        m_log->appendPlainText(q(w));
    for (const auto& l : r->import.log)
        m_log->appendPlainText(q(l));
    // Header line of the rejected entries. windowTitle() and the club code fill %1 and %2, the
    // count fills %3 and the translated text %4. With the title "Read entry disk", club "ABC" and
    // 3 entries the line starts "Read entry disk  (ABC, 3 ".
    if (!r->invalidEntries.empty()) {
        // The list of the entries no meet event took: name, year of birth, discipline, entry time.
        m_log->appendPlainText(QStringLiteral("%1  (%2, %3 %4)")
                                   .arg(windowTitle(), q(r->clubCode))
                                   .arg(r->invalidEntries.size())
                                   .arg(q(app::tr("G5"))));
        // A tab-separated row of four translated column titles, above the entry lines.
        m_log->appendPlainText(
            q(app::tr("M4") + "\t" + app::tr("S15") + "\t" + app::tr("S16") + "\t" + app::tr("S17")));
        for (const auto& l : r->invalidEntries)
            m_log->appendPlainText(q(l));
    }
    // The summary goes both into the log and into a notice that is not flagged as an error.
    const std::string summary = exchange::entryDiskSummary(*r);
    m_log->appendPlainText(q(summary));
    m_ctx.prompter.showNotice(summary);
    return true;
}

SschvExportDialog::SschvExportDialog(AppContext& ctx, int set, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_set(set) {
    setObjectName(QStringLiteral("dlgSschvExport"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgSschvExport")});
    setWindowTitle(QStringLiteral("SSCHV transfer set"));
    resize(600, 420);
    // The int passed by the caller is taken as an exchange::SschvSet; installSwissCommands passes
    // one of its enumerators.
    const auto kind = static_cast<exchange::SschvSet>(set);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_info = new QLabel(q(exchange::sschvSetTitle(kind)), this);
    m_info->setObjectName(QStringLiteral("lblSet"));
    form->addRow(QString(), m_info);
    m_club = new QLineEdit(this);
    m_club->setObjectName(QStringLiteral("edtClubCode"));
    // The central set takes no club code, so the field stays disabled for it, though its stored
    // value is still shown and saved.
    m_club->setEnabled(kind != exchange::SschvSet::Central);
    form->addRow(buddyLabel("lblClubCode", "Club code", m_club), m_club);
    QPushButton* browse = nullptr;
    form->addRow(buddyLabel("lblDir", "Transfer directory", nullptr), dirRow(this, m_dir, browse));
    m_contact = new QLineEdit(this);
    m_contact->setObjectName(QStringLiteral("edtContact"));
    form->addRow(buddyLabel("lblContact", "Contact (name)", m_contact), m_contact);
    m_phone = new QLineEdit(this);
    m_phone->setObjectName(QStringLiteral("edtPhone"));
    form->addRow(buddyLabel("lblPhone", "Phone", m_phone), m_phone);
    lay->addLayout(form);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    auto* run = addJobButtons(this, lay, "btnWrite", "Write");
    // Directory, club code, contact and phone are restored from the settings that runExport
    // writes.
    m_dir->setText(transferDir(m_ctx));
    m_club->setText(q(m_ctx.settings.readString("TdlgSschvExport", "ClubCode", "")));
    m_contact->setText(q(m_ctx.settings.readString("TdlgSschvExport", "Contact", "")));
    m_phone->setText(q(m_ctx.settings.readString("TdlgSschvExport", "Phone", "")));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QString(), m_dir->text());
        if (!d.isEmpty())
            m_dir->setText(d);
    });
    connect(run, &QPushButton::clicked, this, &SschvExportDialog::runExport);
    dumpFormTexts(this);
    translateForm(this);
}

// All four fields are stored before the meet text is logged and before any question, so they are
// kept even if the user declines to overwrite.
bool SschvExportDialog::runExport() {
    if (!m_ctx.meetOpen())
        return false;
    exchange::SschvExportOptions o;
    o.set = static_cast<exchange::SschvSet>(m_set);
    o.clubCode = m_club->text().trimmed().toStdString();
    o.contact.name = m_contact->text().trimmed().toStdString();
    o.contact.phone = m_phone->text().trimmed().toStdString();
    const std::string dir = m_dir->text().trimmed().toStdString();
    (void)m_ctx.settings.writeString("Directory", "DiskRWPath", dir);
    (void)m_ctx.settings.writeString("TdlgSschvExport", "ClubCode", o.clubCode);
    (void)m_ctx.settings.writeString("TdlgSschvExport", "Contact", o.contact.name);
    (void)m_ctx.settings.writeString("TdlgSschvExport", "Phone", o.contact.phone);
    m_log->appendPlainText(q(exchange::sschvSetTitle(o.set) + ": " + exchange::sschvMeetText(*m_ctx.store, o)));
    std::vector<std::string> all;
    // File names of all three sets are gathered, not only this one, so existing files of any set
    // in the directory count. Their number goes into the question, and answering no writes
    // nothing.
    for (auto s : {exchange::SschvSet::Entries, exchange::SschvSet::ClubResults, exchange::SschvSet::Central})
        for (const auto& n : exchange::sschvSetFiles(s))
            all.push_back(n);
    if (const auto present = exchange::transferSetFilesPresent(dir, all); !present.empty())
        if (!m_ctx.prompter.askYesNo(app::trf("G25", dir, static_cast<int>(present.size()))))
            return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto r = exchange::exportSschvSet(*m_ctx.store, o, dir);
    QApplication::restoreOverrideCursor();
    if (!r) {
        m_log->appendPlainText(q(r.error().text()));
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    // The report's notices come first, then a header line, the written file names and the closing
    // text.
    for (const auto& n : r->notices)
        m_log->appendPlainText(q(n));
    m_log->appendPlainText(q(app::tr("M144")));
    for (const auto& f : r->files)
        m_log->appendPlainText(q(f));
    m_log->appendPlainText(q(app::tr("G40")));
    m_ctx.prompter.showNotice(app::tr("G40"));
    return true;
}

SwissTimingDialog::SwissTimingDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("dlgSwissTimingImport"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgSwissTimingImport")});
    setWindowTitle(QStringLiteral("Import Swiss-Timing entryfile"));
    resize(600, 380);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    QPushButton* browse = nullptr;
    // The file row comes from the shared form helpers; the close button rejects the dialog, while
    // Import leaves it open for another run.
    auto* row = fileRow(this, m_file, browse);
    form->addRow(buddyLabel("lblFile", "File", nullptr), row);
    auto* warning = new QLabel(QStringLiteral("Existing entries and swimmers will ALL be replaced."), this);
    warning->setObjectName(QStringLiteral("lblWarning"));
    warning->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
    form->addRow(QString(), warning);
    lay->addLayout(form);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* run = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::ActionRole);
    run->setObjectName(QStringLiteral("btnImport"));
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    lay->addWidget(buttons);
    // The last imported file is restored from the setting that runImport writes.
    m_file->setText(q(m_ctx.settings.readString("Zeitmessanlage", "ESwissTimingImportFile", "")));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), m_file->text());
        if (!f.isEmpty())
            m_file->setText(f);
    });
    connect(run, &QPushButton::clicked, this, &SwissTimingDialog::runImport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    dumpFormTexts(this);
    translateForm(this);
}

bool SwissTimingDialog::runImport() {
    if (!m_ctx.meetOpen())
        return false;
    // The path is stored before reading, so it is kept even when the file does not read.
    const std::string path = m_file->text().trimmed().toStdString();
    (void)m_ctx.settings.writeString("Zeitmessanlage", "ESwissTimingImportFile", path);
    // Read first: a file that does not read is said so before anything is asked or replaced.
    auto file = exchange::readSwissTimingFile(*m_ctx.store, path);
    if (!file) {
        const std::string message = "ERROR: " + file.error().text();
        m_log->appendPlainText(q(message));
        m_ctx.prompter.showNotice(message, true);
        return false;
    }
    // The question is asked only when something would be replaced; otherwise the import goes
    // straight on.
    if (const auto replaced = exchange::swissTimingReplaced(*m_ctx.store);
        replaced.any() && !m_ctx.prompter.askYesNo(exchange::swissTimingQuestion(replaced)))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto r = exchange::importSwissTiming(*m_ctx.store, *file);
    QApplication::restoreOverrideCursor();
    // One message serves both outcomes: the summary on success, or the error prefixed "ERROR: ",
    // in which case the notice is flagged as an error.
    const std::string message = r ? exchange::swissTimingSummary(*r) : "ERROR: " + r.error().text();
    m_log->appendPlainText(q(message));
    m_ctx.prompter.showNotice(message, !r);
    return r.ok();
}

// ---- Lenex file to the central results set ----

LenexToSschvDialog::LenexToSschvDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("dlgLenex2FsnDisk"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgLenex2FsnDisk")});
    setWindowTitle(QStringLiteral("LENEX-Datei  -> CENTRO-Diskette"));
    resize(620, 400);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* fileRow = new QHBoxLayout;
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("edtFile"));
    auto* browseFile = new QPushButton(QStringLiteral("Browse ..."), this);
    browseFile->setObjectName(QStringLiteral("btnBrowseFile"));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browseFile);
    form->addRow(buddyLabel("lblFile", "Lenex file", m_file), fileRow);
    QPushButton* browse = nullptr;
    QHBoxLayout* row = dirRow(this, m_dir, browse);
    form->addRow(buddyLabel("lblDir", "Output folder", m_dir), row);
    m_contact = new QLineEdit(this);
    m_contact->setObjectName(QStringLiteral("edtContact"));
    form->addRow(buddyLabel("lblContact", "Contact", m_contact), m_contact);
    m_phone = new QLineEdit(this);
    m_phone->setObjectName(QStringLiteral("edtPhone"));
    form->addRow(buddyLabel("lblPhone", "Phone", m_phone), m_phone);
    lay->addLayout(form);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    QPushButton* run = addJobButtons(this, lay, "btnConvert", "Convert");
    // runConvert fills its four placeholders %1 to %4 from the conversion report.
    m_countsText = hiddenText(this, "lblCounts", "Swiss clubs %1, swimmers %2, results %3, relays %4");
    m_dir->setText(transferDir(m_ctx));
    // This browse button is built here and not with fileRow, so the chooser can carry the Lenex
    // and zip filter.
    connect(browseFile, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), m_file->text(),
                                                       QStringLiteral("Lenex (*.lef *.lxf *.zip);;* (*)"));
        if (!f.isEmpty())
            m_file->setText(f);
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QString(), m_dir->text());
        if (!d.isEmpty())
            m_dir->setText(d);
    });
    connect(run, &QPushButton::clicked, this, &LenexToSschvDialog::runConvert);
    dumpFormTexts(this);
    translateForm(this);
}

// Works without an open meet. An empty file name only moves the focus to the file field, with
// nothing logged.
bool LenexToSschvDialog::runConvert() {
    const std::string file = m_file->text().trimmed().toStdString();
    const std::string dir = m_dir->text().trimmed().toStdString();
    if (file.empty()) {
        m_file->setFocus();
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    exchange::TLenex doc;
    const bool read = doc.loadFromFile(file);
    QApplication::restoreOverrideCursor();
    // Two cases: a file that was read but holds no competition gives one text, while a file that
    // did not read gives another with the reader's errors joined.
    if (!read || !doc.hasCompetitions()) {
        const std::string why =
            file + ": " + (read ? app::tr("M418") : app::trf("S43", exchange::joinLines(doc.errors())));
        m_log->appendPlainText(q(why));
        m_ctx.prompter.showNotice(why, true);
        return false;
    }
    // Only the first competition of the file is converted.
    doc.selectCompetition(0);
    std::vector<std::string> all;
    for (auto set : {exchange::SschvSet::Entries, exchange::SschvSet::ClubResults, exchange::SschvSet::Central})
        for (const auto& n : exchange::sschvSetFiles(set))
            all.push_back(n);
    // The same check across all three sets as in runExport. Here the directory is stored only
    // after the user agrees, or when no file is present.
    if (!exchange::transferSetFilesPresent(dir, all).empty() && !m_ctx.prompter.askYesNo(app::tr("M419")))
        return false;
    (void)m_ctx.settings.writeString("Directory", "DiskRWPath", dir);
    exchange::LenexToSschvOptions o;
    o.contact.name = m_contact->text().trimmed().toStdString();
    o.contact.phone = m_phone->text().trimmed().toStdString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A failure to build the slots from the base data becomes the outcome itself, so one error
    // path below reports both it and a failed conversion.
    auto slots = exchange::SschvSlots::fromBase(*m_ctx.store->base().dbStamm());
    auto r =
        slots ? exchange::writeLenexToSschv(doc, *slots, o, dir) : Outcome<exchange::LenexToSschvReport>(slots.error());
    QApplication::restoreOverrideCursor();
    if (!r) {
        m_log->appendPlainText(q(r.error().text()));
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    for (const auto& n : r->notices)
        m_log->appendPlainText(q(n));
    // The reader's warnings follow the conversion's own notices.
    for (const auto& w : doc.warnings())
        m_log->appendPlainText(q(w));
    // With 12 clubs, 80 swimmers, 300 results and 5 relays the untranslated template gives "Swiss
    // clubs 12, swimmers 80, results 300, relays 5".
    m_log->appendPlainText(m_countsText->text().arg(r->clubs).arg(r->swimmers).arg(r->results).arg(r->relays));
    m_log->appendPlainText(q(app::tr("M420")));
    m_ctx.prompter.showNotice(app::tr("M420"));
    return true;
}

// ---- club and licence data ----

LicenceImportDialog::LicenceImportDialog(AppContext& ctx, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_download(std::make_unique<exchange::SschvLicenceDownload>()) {
    setObjectName(QStringLiteral("dlgFsnImportLizenzen"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgFsnImportLizenzen")});
    setWindowTitle(QStringLiteral("Import SSCHV licence data"));
    resize(640, 480);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_clubsUrl = new QLineEdit(this);
    m_clubsUrl->setObjectName(QStringLiteral("edtClubsAddress"));
    m_clubsUrl->setPlaceholderText(QStringLiteral("https://"));
    form->addRow(buddyLabel("lblClubsAddress", "Address of the club file", m_clubsUrl), m_clubsUrl);
    m_licencesUrl = new QLineEdit(this);
    m_licencesUrl->setObjectName(QStringLiteral("edtLicencesAddress"));
    m_licencesUrl->setPlaceholderText(QStringLiteral("https://"));
    form->addRow(buddyLabel("lblLicencesAddress", "Address of the licence file", m_licencesUrl), m_licencesUrl);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("edtUser"));
    form->addRow(buddyLabel("lblUser", "User name", m_user), m_user);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    // The password is only echoed as dots and is never read from or written to the settings.
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(buddyLabel("lblPassword", "Password (not kept)", m_password), m_password);
    m_clear = new QCheckBox(QStringLiteral("vorhandene Stamm-Schwimmerkartei löschen"), this);
    m_clear->setObjectName(QStringLiteral("chkClearSwimmers"));
    form->addRow(QString(), m_clear);
    lay->addLayout(form);
    auto* actions = new QHBoxLayout;
    m_fetch = new QPushButton(QStringLiteral("Download and import"), this);
    m_fetch->setObjectName(QStringLiteral("btnDownload"));
    m_fromFile = new QPushButton(QStringLiteral("Import from file ..."), this);
    m_fromFile->setObjectName(QStringLiteral("btnFromFile"));
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setObjectName(QStringLiteral("btnStop"));
    // Stop is enabled only while setBusy(true) is in force.
    m_stop->setEnabled(false);
    actions->addWidget(m_fetch);
    actions->addWidget(m_fromFile);
    actions->addStretch(1);
    actions->addWidget(m_stop);
    lay->addLayout(actions);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prgProgress"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    lay->addWidget(m_progress);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    lay->addWidget(m_status);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    lay->addWidget(buttons);
    // Hidden templates: the counts line takes six numbers, and the stopped text replaces the error
    // when the user stopped the import.
    m_countsText =
        hiddenText(this, "lblCounts", "clubs new %1, updated %2, ignored %3; swimmers new %4, updated %5, ignored %6");
    m_stoppedText = hiddenText(this, "lblStopped", "Stopped; the base data are as they were.");
    // The addresses and the user are settings; the password never is.
    m_clubsUrl->setText(q(m_ctx.settings.readString("SUI", "Verein", "")));
    m_licencesUrl->setText(q(m_ctx.settings.readString("SUI", "Lizenz", "")));
    m_user->setText(q(m_ctx.settings.readString("SUI", "User", "")));
    connect(m_fetch, &QPushButton::clicked, this, &LicenceImportDialog::startDownload);
    // The file chooser always opens in the home directory; cancelling it imports nothing.
    connect(m_fromFile, &QPushButton::clicked, this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(
            this, QString(), QDir::homePath(), QStringLiteral("SSCHV (vereinexp.* lizexp.* *.zip *.txt);;* (*)"));
        if (!files.isEmpty())
            importFiles(files);
    });
    // The flag is read by the import's progress callback, and abort() cancels a running download.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        m_stopAsked = true;
        m_download->abort();
    });
    connect(close, &QPushButton::clicked, this, &LicenceImportDialog::reject);
    dumpFormTexts(this);
    translateForm(this);
}

// Defined here, where exchange::SschvLicenceDownload is complete, as std::unique_ptr needs that to
// delete it.
LicenceImportDialog::~LicenceImportDialog() = default;

void LicenceImportDialog::reject() {
    // The window stays while it works; closing asks the work to stop, which leaves the data as they were.
    if (m_busy) {
        m_stopAsked = true;
        m_download->abort();
        return;
    }
    QDialog::reject();
}

// Entering busy clears the stop flag, so a Stop from earlier work cannot cancel the new one.
void LicenceImportDialog::setBusy(bool busy) {
    m_busy = busy;
    m_fetch->setEnabled(!busy);
    m_fromFile->setEnabled(!busy);
    m_clear->setEnabled(!busy);
    m_stop->setEnabled(busy);
    if (busy)
        m_stopAsked = false;
}

// Both addresses are checked before anything is stored; the first one that fails stops here with a
// notice.
bool LicenceImportDialog::startDownload() {
    if (m_busy)
        return false;
    exchange::SschvDownloadRequest req;
    req.clubsAddress = m_clubsUrl->text().trimmed().toStdString();
    req.licencesAddress = m_licencesUrl->text().trimmed().toStdString();
    req.user = m_user->text().trimmed().toStdString();
    req.password = m_password->text().toStdString();
    for (const auto& a : {req.clubsAddress, req.licencesAddress})
        if (auto st = exchange::checkSschvAddress(a); !st) {
            const std::string why = app::tr("G140") + " " + st.error().text();
            m_log->appendPlainText(q(why));
            m_ctx.prompter.showNotice(why, true);
            return false;
        }
    (void)m_ctx.settings.writeString("SUI", "Verein", req.clubsAddress);
    (void)m_ctx.settings.writeString("SUI", "Lizenz", req.licencesAddress);
    (void)m_ctx.settings.writeString("SUI", "User", req.user);
    setBusy(true);
    // A range of 0 to 0 shows a busy indicator until the download reports a total size.
    m_progress->setRange(0, 0);
    m_status->setText(QStringLiteral("vereinexp.zip"));
    m_download->start(
        req,
        [this](int file, std::int64_t got, std::int64_t total) {
            m_status->setText(QStringLiteral("%1  %2 KiB")
                                  .arg(QLatin1String(file == 0 ? "vereinexp.zip" : "lizexp.zip"))
                                  .arg(got / 1024));
            if (total > 0) {
                m_progress->setRange(0, 100);
                m_progress->setValue(static_cast<int>(got * 100 / total));
            }
        },
        [this](Outcome<exchange::SschvDownloaded> got) {
            m_progress->setRange(0, 100);
            setBusy(false);
            if (!got) {
                m_progress->setValue(0);
                m_status->clear();
                m_log->appendPlainText(q(got.error().text()));
                m_ctx.prompter.showNotice(got.error().text(), true);
                return;
            }
            // The downloaded bytes get fixed file names and go down the same path as files chosen
            // on disk.
            importBytes({{"vereinexp.zip", std::move(got->clubs)}, {"lizexp.zip", std::move(got->licences)}});
        });
    return true;
}

// Every file is read before anything is imported; the first one that cannot be opened ends the
// call with nothing changed.
bool LicenceImportDialog::importFiles(const QStringList& files) {
    if (m_busy)
        return false;
    std::vector<std::pair<std::string, std::string>> bytes;
    for (const QString& f : files) {
        QFile file(f);
        if (!file.open(QIODevice::ReadOnly)) {
            const std::string why = f.toStdString() + ": " + file.errorString().toStdString();
            m_log->appendPlainText(q(why));
            m_ctx.prompter.showNotice(why, true);
            return false;
        }
        bytes.emplace_back(f.toStdString(), file.readAll().toStdString());
    }
    return importBytes(bytes);
}

// Takes one or two exports, at most one of each kind. The kind comes from readSschvExport, not
// from the order or the name, so two club exports fail with "a second export of the same kind".
bool LicenceImportDialog::importBytes(const std::vector<std::pair<std::string, std::string>>& files) {
    std::optional<exchange::SschvTextTable> clubs, licences;
    std::string problem;
    if (files.empty() || files.size() > 2)
        problem = "one or two files: the club export and the licence export";
    for (const auto& [name, bytes] : files) {
        // After the first problem no further file is read.
        if (!problem.empty())
            break;
        exchange::SschvTableKind kind{};
        auto table = exchange::readSschvExport(bytes, name, kind);
        if (!table) {
            problem = table.error().text();
            break;
        }
        auto& slot = kind == exchange::SschvTableKind::Clubs ? clubs : licences;
        if (slot)
            problem = name + ": a second export of the same kind";
        else
            slot = std::move(*table);
    }
    if (!problem.empty()) {
        m_log->appendPlainText(q(problem));
        m_ctx.prompter.showNotice(problem, true);
        return false;
    }
    setBusy(true);
    exchange::SschvLicenceImportOptions o;
    o.clearSwimmers = m_clear->isChecked();
    o.currentYear = m_year;
    // Returning false asks the import to stop. processEvents() repaints the window and lets a
    // click on Stop set the flag between steps.
    o.progress = [this](const std::string& text) {
        m_status->setText(q(text));
        // Paints the window and takes a click on Stop between lines.
        QCoreApplication::processEvents();
        return !m_stopAsked;
    };
    m_progress->setRange(0, 0);
    // A kind that was not supplied is passed as a null pointer.
    auto r = exchange::importSschvLicences(*m_ctx.store, clubs ? &*clubs : nullptr, licences ? &*licences : nullptr, o);
    m_progress->setRange(0, 100);
    m_progress->setValue(r ? 100 : 0);
    // Read before setBusy(false). A stopped import shows the stopped text as a plain notice rather
    // than as an error.
    const bool stopped = m_stopAsked;
    setBusy(false);
    if (!r) {
        const std::string why = stopped ? m_stoppedText->text().toStdString() : r.error().text();
        m_status->clear();
        m_log->appendPlainText(q(why));
        m_ctx.prompter.showNotice(why, !stopped);
        return false;
    }
    for (const auto& w : r->warnings)
        m_log->appendPlainText(q(w));
    // With 3 new, 40 updated and 0 ignored clubs and 120, 900 and 7 swimmers the untranslated
    // template gives "clubs new 3, updated 40, ignored 0; swimmers new 120, updated 900, ignored
    // 7".
    m_log->appendPlainText(m_countsText->text()
                               .arg(r->clubsNew)
                               .arg(r->clubsUpdated)
                               .arg(r->clubsIgnored)
                               .arg(r->swimmersNew)
                               .arg(r->swimmersUpdated)
                               .arg(r->swimmersIgnored));
    m_status->setText(q(app::tr("M214")));
    m_log->appendPlainText(q(app::tr("M214")));
    m_ctx.prompter.showNotice(app::tr("M214"));
    return true;
}

// The handlers capture ctx and window by reference, so both must outlive the window's handlers.
void installSwissCommands(AppContext& ctx, MainWindow& window) {
    window.setHandler("ActReadEntryDisk",
                      [&ctx, &window] { runDialog<EntryDiskDialog>(ctx, window, "ActReadEntryDisk"); });
    // Works like runDialog but passes the set, since SschvExportDialog takes it as an extra
    // argument. Each handler below holds its own copy of this lambda.
    const auto sschv = [&ctx, &window](exchange::SschvSet set, const char* command) {
        if (!ctx.meetOpen())
            return;
        SschvExportDialog dlg(ctx, static_cast<int>(set), &window);
        if (QAction* a = window.action(command))
            dlg.setWindowTitle(a->text().remove(QLatin1Char('&')));
        dlg.exec();
    };
    window.setHandler("ActFsnWriteEntries", [sschv] { sschv(exchange::SschvSet::Entries, "ActFsnWriteEntries"); });
    window.setHandler("ActFsnWriteClubResults",
                      [sschv] { sschv(exchange::SschvSet::ClubResults, "ActFsnWriteClubResults"); });
    window.setHandler("ActStMeldImport",
                      [&ctx, &window] { runDialog<SwissTimingDialog>(ctx, window, "ActStMeldImport"); });
    window.setHandler("ActFsnWriteCentro", [sschv] { sschv(exchange::SschvSet::Central, "ActFsnWriteCentro"); });
    // Neither needs a meet: the converter reads a file into a folder, the licence data go into the
    // base data.
    window.setHandler("ActLenex2FsnDisk", [&ctx, &window] {
        LenexToSschvDialog dlg(ctx, &window);
        dlg.exec();
    });
    window.setHandler("ActFsnImportLizenzen", [&ctx, &window] {
        LicenceImportDialog dlg(ctx, &window);
        dlg.exec();
    });
}

} // namespace wavelo::gui
