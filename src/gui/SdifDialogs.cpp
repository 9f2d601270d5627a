/*
 * Dialogs that move meet data between the open meet's store and HyTek/SDIF files: SDIF or Hy3
 * entry import, SDIF export of entries or results, and export and import of a .hyv invitation. The
 * import dialog works in two steps. readFile parses the file into an SdifImportState (reader,
 * source, Lenex tree, club choices) and fills the club list. runImport copies the user's ticks
 * into those choices, runs LenexImport on the tree, drops the state and reads the file again. The
 * export dialogs keep their choices in the open meet's ini section and report counts in their log,
 * as does the .hyv import; the import dialogs remember their file in the application settings.
 */
#include "gui/SdifDialogs.h"

#include "app/TLanguage.h"
#include "core/settings/TVelIniFile.h"
#include "exchange/Hy3.h"
#include "exchange/Hyv.h"
#include "exchange/LenexImport.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/ProgressWindow.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>

namespace wavelo::gui {

namespace {

// Converts a std::string to a QString, reading the bytes as UTF-8 the way QString::fromStdString
// does.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The meet's settings section of these files.
constexpr const char* kMeetSection = "USSDIF";

// Returns an empty string when no store is open or it has no meeting ini, so the export dialogs
// open with blank fields when there is no meet.
std::string meetValue(AppContext& ctx, const char* key) {
    core::TVelIniFile* ini = ctx.store ? ctx.store->meetingIni() : nullptr;
    return ini ? ini->readString(kMeetSection, key, "") : std::string();
}

// Does nothing when there is no meeting ini, and the result of the write is discarded, so a failed
// save goes unnoticed.
void setMeetValue(AppContext& ctx, const char* key, const std::string& value) {
    if (core::TVelIniFile* ini = ctx.store ? ctx.store->meetingIni() : nullptr)
        (void)ini->writeString(kMeetSection, key, value);
}

// An existing file is replaced only when the user says so (G10).
bool mayWrite(AppContext& ctx, const QString& path) {
    // True at once for a new path; for an existing one the user's answer to G10 decides, and a No
    // makes the caller return before writing anything.
    return !QFileInfo::exists(path) || ctx.prompter.askYesNo(app::trf("G10", path.toStdString()));
}

} // namespace

// ---- import ----

struct SdifImportState {
    // Only one of the two readers is loaded, chosen by the dialog's kind; a Hy3 file is then read
    // through the TSDifReader that hy3.sdif() returns.
    exchange::TSDifReader sdif;
    exchange::Hy3Reader hy3;
    // Made only when a meet is open and the file passed its checks; runImport dereferences it,
    // which is sound because m_state is set only after it exists.
    std::unique_ptr<exchange::SdifSource> source;
    // The Lenex tree converted from source; LenexImport::run works on it, after which the dialog
    // treats it as used up.
    exchange::TLenex doc;
    // One entry per club of the tree, in the same order as the rows of m_teams, because runImport
    // copies the ticks across by index.
    std::vector<exchange::LenexClubChoice> choices;
};

// The kind selects the object name, form class, title, file filter and settings section, so the
// Hy3 and SDIF dialogs remember separate files and options.
SdifImportDialog::SdifImportDialog(AppContext& ctx, HyTekFile kind, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind) {
    const bool hy3 = kind == HyTekFile::Hy3;
    setObjectName(hy3 ? QStringLiteral("dlgHy3Import") : QStringLiteral("dlgSdifImport"));
    setProperty("formClasses", QStringList{hy3 ? QStringLiteral("TdlgHy3Import") : QStringLiteral("TdlgSdifImport")});
    setWindowTitle(hy3 ? QStringLiteral("Import Hy-Tek entries") : QStringLiteral("Import SDIF file"));
    resize(680, 560);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    QPushButton* browse = nullptr;
    form->addRow(buddyLabel("lblFile", "File", nullptr), fileRow(this, m_file, browse));
    m_createEvents = new QCheckBox(QStringLiteral("Create the file's events in a meet without events"), this);
    m_createEvents->setObjectName(QStringLiteral("chkCreateEvents"));
    form->addRow(QString(), m_createEvents);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    m_info->setWordWrap(true);
    form->addRow(QString(), m_info);
    lay->addLayout(form);
    m_teams = new QListWidget(this);
    m_teams->setObjectName(QStringLiteral("lstTeams"));
    lay->addWidget(m_teams, 1);
    auto* tickRow = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("Tick all"), this);
    all->setObjectName(QStringLiteral("btnAll"));
    auto* none = new QPushButton(QStringLiteral("Tick none"), this);
    none->setObjectName(QStringLiteral("btnNone"));
    m_ticked = new QLabel(this);
    m_ticked->setObjectName(QStringLiteral("lblTicked"));
    tickRow->addWidget(all);
    tickRow->addWidget(none);
    tickRow->addWidget(m_ticked, 1);
    lay->addLayout(tickRow);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    auto* run = addJobButtons(this, lay, "btnImport", "Import");
    // These format texts are kept in widgets so translateForm can translate them; their text is
    // read when it is used, after translation.
    m_countsText =
        hiddenText(this, "lblCounts", "Clubs: %1; swimmers and relays: %2; entries: %3; events created %4, results %5");
    auto* infoText = hiddenText(this, "lblInfoText", "%1 %2 (%3 %4): %5, %6, %7 to %8");
    m_proposedText = hiddenText(this, "lblProposed", "%1 does not exist; the folder's SDIF file %2 is read instead.");

    const char* section = hy3 ? "TdlgHy3Import" : "TdlgSdifImport";
    m_file->setText(q(m_ctx.settings.readString(section, "File", "")));
    m_createEvents->setChecked(m_ctx.settings.readBool(section, "CreateEvents", true));
    // A file chosen in the browser is read at once; cancelling the browser leaves the field and
    // the list as they were.
    connect(browse, &QPushButton::clicked, this, [this, hy3] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), m_file->text(),
                                                       hy3 ? QStringLiteral("Hy-Tek (*.hy3 *.zip)")
                                                           : QStringLiteral("SDIF (*.sd3 *.cl2 *.zip)"));
        if (!f.isEmpty()) {
            m_file->setText(f);
            readFile();
        }
    });
    // Changing the create-events box also reads the file again, because that flag is passed to
    // SdifSource when the tree is built and the tree must be rebuilt for a change to count.
    connect(m_file, &QLineEdit::editingFinished, this, &SdifImportDialog::readFile);
    connect(m_createEvents, &QCheckBox::toggled, this, [this] { readFile(); });
    // Every tick change in the list updates the ticked count.
    connect(m_teams, &QListWidget::itemChanged, this, [this] { showTicked(); });
    connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(run, &QPushButton::clicked, this, &SdifImportDialog::runImport);
    dumpFormTexts(this);
    translateForm(this);
    // The info format is taken only after translateForm, so readFile fills the translated text.
    m_infoFormat = infoText->text();
    // The remembered file is read only when a name was saved; showTicked then sets the count,
    // which is zero when the list is empty.
    if (!m_file->text().isEmpty())
        readFile();
    showTicked();
}

SdifImportDialog::~SdifImportDialog() = default;

// Returns true when the file was read and passed its checks. A state for runImport exists only
// when a meet is also open and the conversion to Lenex succeeded.
bool SdifImportDialog::readFile() {
    const bool hy3 = m_kind == HyTekFile::Hy3;
    // The new state is built locally and moved into m_state only after every step succeeds, so any
    // failure below leaves m_state empty.
    auto st = std::make_unique<SdifImportState>();
    std::string path = m_file->text().trimmed().toStdString();
    m_teams->clear();
    // The old state goes before reading, so a failed read never leaves a stale tree for runImport
    // to import.
    m_state.reset();
    if (path.empty()) {
        m_info->clear();
        showTicked();
        return false;
    }
    // A file name kept from an earlier meet often names last season's file: the folder's SDIF file
    // is offered in its place, and the log says so.
    if (!hy3 && !QFileInfo(q(path)).isFile()) {
        if (const std::string other = exchange::proposedSdifFile(path); !other.empty()) {
            m_log->appendPlainText(m_proposedText->text().arg(q(path), q(other)));
            path = other;
            // Blocks m_file's signals while its text is replaced, so nothing connected to the
            // field reacts to this change.
            const QSignalBlocker quiet(m_file);
            m_file->setText(q(path));
        }
    }
    auto progress = makeProgressDialog(this, windowTitle());
    // The maximum of 0 gives a busy indicator, since only line numbers are known; the line is
    // rounded down to hundreds for S41, e.g. 1234 shows as 1200. Only the SDIF loader is given
    // this callback.
    const auto reading = [&progress](int line) {
        progress->setMaximum(0);
        progress->setLabelText(q(app::trf("S41", line / 100 * 100)));
        QApplication::processEvents();
    };
    const bool read = hy3 ? st->hy3.loadFromFile(path) : st->sdif.loadFromFile(path, reading);
    progress->close();
    // Both kinds end in a TSDifReader, so the error text, the checks and the file info below work
    // the same for each.
    exchange::TSDifReader& reader = hy3 ? st->hy3.sdif() : st->sdif;
    if (!read) {
        m_info->setText(q(exchange::joinLines(reader.errors())));
        showTicked();
        return false;
    }
    if (auto ok = exchange::checkSdifForImport(reader); !ok) {
        m_info->setText(q(ok.error().text()));
        showTicked();
        return false;
    }
    // What the file is: its format, the program that wrote it, the meet, its place and days, and
    // the number of its teams (S50).
    m_info->setText(m_infoFormat.arg(hy3 ? QStringLiteral("Hy-Tek") : QStringLiteral("SDIF"))
                        .arg(q(reader.version()))
                        .arg(q(reader.software()))
                        .arg(q(reader.softwareVersion()))
                        .arg(q(reader.meetName()))
                        .arg(q(reader.meetPlace()))
                        .arg(reader.firstDate().toString(QStringLiteral("dd.MM.yyyy")))
                        .arg(reader.lastDate().toString(QStringLiteral("dd.MM.yyyy"))) +
                    QStringLiteral("; ") + q(app::trf("S50", static_cast<int>(reader.teams().size()))));
    // Without an open meet only the file info is shown; m_state stays empty, so runImport reads
    // again and then returns false.
    if (!m_ctx.meetOpen()) {
        showTicked();
        return true;
    }
    // The create-events choice is fixed into the source here; this is why toggling the box calls
    // readFile.
    st->source = std::make_unique<exchange::SdifSource>(reader, *m_ctx.store, m_createEvents->isChecked());
    if (auto ok = st->source->toLenex(st->doc); !ok) {
        m_info->setText(q(ok.error().text()));
        showTicked();
        return false;
    }
    // The first competition of the converted tree is the one imported.
    st->doc.selectCompetition(0);
    exchange::LenexImport import(*m_ctx.store);
    // The club choices come from the selected competition; the rows added below follow their
    // order.
    st->choices = import.clubList(st->doc, {});
    m_state = std::move(st);
    // M298 is shown for a club whose code has no match in the base data.
    const QString unknown = q(app::tr("M298"));
    for (const auto& c : m_state->choices) {
        QString known = unknown;
        // The code is looked up in dbStamm regardless of letter case.
        if (auto name = store::clubShortNameAnyCase(m_ctx.store->base().dbStamm(), c.code))
            known = q(*name);
        // Each row reads "name   code -> known name", with the M298 text after the arrow when the
        // code is unknown.
        auto* it = new QListWidgetItem(QStringLiteral("%1   %2 -> %3").arg(q(c.name), q(c.code), known), m_teams);
        // Rows can be ticked by the user and start ticked, so by default every club is imported.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Checked);
    }
    showTicked();
    return true;
}

// Each setCheckState emits itemChanged, which already updates the count; the last call still sets
// it for an empty list.
void SdifImportDialog::tickAll(bool on) {
    for (int i = 0; i < m_teams->count(); ++i)
        m_teams->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    showTicked();
}

// Counts the ticked rows and shows the number through M21.
void SdifImportDialog::showTicked() {
    int ticked = 0;
    for (int i = 0; i < m_teams->count(); ++i)
        ticked += m_teams->item(i)->checkState() == Qt::Checked ? 1 : 0;
    m_ticked->setText(q(app::trf("M21", ticked)));
}

// The file name and option are saved first, so they are kept even when the import fails.
bool SdifImportDialog::runImport() {
    const char* section = m_kind == HyTekFile::Hy3 ? "TdlgHy3Import" : "TdlgSdifImport";
    (void)m_ctx.settings.writeString(section, "File", m_file->text().trimmed().toStdString());
    (void)m_ctx.settings.writeBool(section, "CreateEvents", m_createEvents->isChecked());
    // A missing state is rebuilt by reading the file; the second test catches a read that
    // succeeded without an open meet and so built no state.
    if (!m_state && !readFile())
        return false;
    if (!m_state)
        return false;
    // Ticks are copied by row index, bounded by both sizes, so a list and choices of different
    // lengths cannot overrun.
    for (int i = 0; i < m_teams->count() && i < static_cast<int>(m_state->choices.size()); ++i)
        m_state->choices[static_cast<std::size_t>(i)].ticked = m_teams->item(i)->checkState() == Qt::Checked;
    exchange::LenexImportOptions options;
    // One box decides both whether events and whether age groups may be created.
    options.createEvents = options.createAgeGroups = m_createEvents->isChecked();
    // Points into m_state, which lives until after run returns, so the pointer stays valid for the
    // whole import.
    options.clubs = &m_state->choices;
    options.ask = &m_ctx.prompter;
    exchange::SdifSource& source = *m_state->source;
    // Captures the source by reference; this holds because m_state is reset only after run.
    options.beforeCommit = [this, &source](exchange::LenexImportReport& report) {
        return source.storeExtras(*m_ctx.store, report);
    };
    // The clubs count up in a window that can still stop the import; a stopped import stores nothing.
    auto progress = makeProgressDialog(this, windowTitle());
    // The maximum is at least 1, so a total of 0 gives no busy indicator; returning false after
    // Cancel stops the import.
    options.progress = [&progress](int done, int total, const std::string& club) {
        progress->setMaximum(std::max(total, 1));
        progress->setValue(done);
        progress->setLabelText(q(club));
        QApplication::processEvents();
        return !progress->wasCanceled();
    };
    exchange::LenexImport import(*m_ctx.store);
    // The wait cursor is set only around run and restored before any message is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto r = import.run(m_state->doc, options);
    QApplication::restoreOverrideCursor();
    progress->close();
    // The tree is spent; a second import reads the file again.
    m_state.reset();
    // A stop is told apart from other failures by the message "cancelled"; the file is read again
    // so the list comes back for another try.
    if (!r && r.error().message == "cancelled") {
        m_log->appendPlainText(q(app::tr("M296")));
        readFile();
        return false;
    }
    // Any other failure goes both to the log and to a notice.
    if (!r) {
        m_log->appendPlainText(q(r.error().text()));
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    const auto& rep = r.value();
    // Each M301 pair is new and existing; swimmers and relays are summed, e.g. 10 new swimmers and
    // 2 new relays show as 12 new.
    m_log->appendPlainText(
        m_countsText->text()
            .arg(q(app::trf("M301", rep.clubsNew, rep.clubsExisting)))
            .arg(q(app::trf("M301", rep.swimmersNew + rep.relaysNew, rep.swimmersExisting + rep.relaysExisting)))
            .arg(q(app::trf("M301", rep.entriesNew, rep.entriesExisting)))
            .arg(rep.eventsCreated)
            .arg(rep.results));
    for (const auto& w : rep.warnings)
        m_log->appendPlainText(q(w));
    for (const auto& l : rep.log)
        m_log->appendPlainText(q(l));
    // Reading again rebuilds the state and list, so the dialog is ready for a second import.
    readFile();
    return true;
}

// ---- SDIF export ----

SdifExportDialog::SdifExportDialog(AppContext& ctx, exchange::SdifExportKind kind, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind) {
    // One dialog serves entries and results; the kind decides only the settings key for the file
    // and the options sent to the exporter.
    setObjectName(QStringLiteral("dlgSdifExport"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgSdifExport")});
    setWindowTitle(QStringLiteral("SDIF export"));
    resize(600, 440);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_clubs = new QLineEdit(this);
    m_clubs->setObjectName(QStringLiteral("edtClubs"));
    m_clubs->setPlaceholderText(QStringLiteral("USA, !USA, USA PC*"));
    form->addRow(buddyLabel("lblClubs", "Clubs (nation, region, code; empty: all)", m_clubs), m_clubs);
    m_contact = new QLineEdit(this);
    m_contact->setObjectName(QStringLiteral("edtContact"));
    form->addRow(buddyLabel("lblContact", "Contact name", m_contact), m_contact);
    m_phone = new QLineEdit(this);
    m_phone->setObjectName(QStringLiteral("edtPhone"));
    form->addRow(buddyLabel("lblPhone", "Contact phone", m_phone), m_phone);
    m_meetType = new QComboBox(this);
    m_meetType->setObjectName(QStringLiteral("cbxMeetType"));
    // Thirteen meet types; the index, 0 to 12, is what is stored and exported.
    m_meetType->addItems(QStringLiteral("Invitational;Regional;LSC Championship;Zone;Zone Championship;National "
                                        "Championship;Juniors;Seniors;Dual;Time Trials;International;Open;League")
                             .split(QLatin1Char(';')));
    form->addRow(buddyLabel("lblMeetType", "Meet type", m_meetType), m_meetType);
    m_zip = new QCheckBox(QStringLiteral("Zipped (.zip)"), this);
    m_zip->setObjectName(QStringLiteral("chkZip"));
    form->addRow(QString(), m_zip);
    QPushButton* browse = nullptr;
    form->addRow(buddyLabel("lblFile", "File", nullptr), fileRow(this, m_file, browse));
    lay->addLayout(form);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    auto* run = addJobButtons(this, lay, "btnExport", "Export");
    m_countsText = hiddenText(this, "lblCounts", "clubs %1, swimmers %2, relays %3, swims %4, split records %5");
    m_noFileText = hiddenText(this, "lblNoFile", "Please name the file to write.");
    m_cancelledText =
        hiddenText(this, "lblCancelled", "Stopped at the club %1: the file holds only the clubs before it.");

    // Each kind has its own file key, ResultsFile or EntriesFile; the clubs, contact, meet type
    // and zip keys are shared by both.
    const char* prefix = kind == exchange::SdifExportKind::Results ? "Results" : "Entries";
    m_file->setText(q(meetValue(m_ctx, (std::string(prefix) + "File").c_str())));
    m_clubs->setText(q(meetValue(m_ctx, "Clubs")));
    m_contact->setText(q(meetValue(m_ctx, "ContactName")));
    m_phone->setText(q(meetValue(m_ctx, "ContactPhone")));
    // toInt gives 0 for an empty or non-numeric value, so the first type is the default; the clamp
    // keeps a stored index within the 13 items.
    m_meetType->setCurrentIndex(std::clamp(QString::fromStdString(meetValue(m_ctx, "MeetType")).toInt(), 0, 12));
    // Zip is stored as "1" or "0"; anything else reads as unzipped.
    m_zip->setChecked(meetValue(m_ctx, "Zip") == "1");
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f =
            QFileDialog::getSaveFileName(this, QString(), m_file->text(), QStringLiteral("SDIF (*.sd3 *.zip)"));
        if (!f.isEmpty())
            m_file->setText(f);
    });
    connect(run, &QPushButton::clicked, this, &SdifExportDialog::runExport);
    dumpFormTexts(this);
    translateForm(this);
}

// Gathers the form into export options; the progress callback is added later by runExport.
exchange::SdifExportOptions SdifExportDialog::options() const {
    exchange::SdifExportOptions o;
    o.kind = m_kind;
    o.zip = m_zip->isChecked();
    o.clubMask = m_clubs->text().trimmed().toStdString();
    o.contactName = m_contact->text().trimmed().toStdString();
    o.contactPhone = m_phone->text().trimmed().toStdString();
    o.meetType = m_meetType->currentIndex();
    return o;
}

// Values are saved trimmed to the meet's ini and are lost when no meeting ini is open.
void SdifExportDialog::saveChoices() {
    const char* prefix = m_kind == exchange::SdifExportKind::Results ? "Results" : "Entries";
    setMeetValue(m_ctx, (std::string(prefix) + "File").c_str(), m_file->text().trimmed().toStdString());
    setMeetValue(m_ctx, "Clubs", m_clubs->text().trimmed().toStdString());
    setMeetValue(m_ctx, "ContactName", m_contact->text().trimmed().toStdString());
    setMeetValue(m_ctx, "ContactPhone", m_phone->text().trimmed().toStdString());
    setMeetValue(m_ctx, "MeetType", std::to_string(m_meetType->currentIndex()));
    setMeetValue(m_ctx, "Zip", m_zip->isChecked() ? "1" : "0");
}

bool SdifExportDialog::runExport() {
    QString path = m_file->text().trimmed();
    // An empty path or a folder is refused with a note in the log, and the field gets the focus.
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        m_file->setFocus();
        m_log->appendPlainText(m_noFileText->text());
        return false;
    }
    // The extension follows the choice: ".zip" zipped, else ".sd3".
    const QFileInfo info(path);
    // E.g. "meet.sd3" with zip ticked becomes "meet.zip", "meet" becomes "meet.sd3", "meet.txt"
    // unzipped becomes "meet.sd3"; "MEET.SD3" is kept because the check ignores case.
    const QString wanted = m_zip->isChecked() ? QStringLiteral("zip") : QStringLiteral("sd3");
    if (info.suffix().compare(wanted, Qt::CaseInsensitive) != 0)
        path = (info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1)) + QLatin1Char('.') +
               wanted;
    // The corrected name is shown before the overwrite question, so the user is asked about the
    // file that will be written.
    m_file->setText(path);
    if (!mayWrite(m_ctx, path))
        return false;
    // Choices are saved only once the user has agreed to write the file.
    saveChoices();
    auto o = options();
    auto progress = makeProgressDialog(this, windowTitle());
    // Busy indicator only, since the exporter reports club names and not a count.
    progress->setMaximum(0);
    const QString exporting = q(app::tr("M13"));
    // Captures locals by reference, which is valid only while exportSdif runs; returning false
    // after Cancel stops the export.
    o.progress = [&progress, &exporting](const std::string& club) {
        progress->setLabelText(exporting + QStringLiteral(": ") + q(club));
        QApplication::processEvents();
        return !progress->wasCanceled();
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto r = exchange::exportSdif(*m_ctx.store, o, path.toStdString());
    QApplication::restoreOverrideCursor();
    progress->close();
    if (!r) {
        m_log->appendPlainText(q(r.error().text()));
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    // The file name the exporter reports is logged, followed by the counts.
    m_log->appendPlainText(q(r->file));
    m_log->appendPlainText(
        m_countsText->text().arg(r->clubs).arg(r->swimmers).arg(r->relays).arg(r->swims).arg(r->splitRecords));
    // A stop part way through still returns true; the message says the file holds only the clubs
    // before that one.
    if (!r->cancelledAt.empty())
        m_log->appendPlainText(m_cancelledText->text().arg(q(r->cancelledAt)));
    return true;
}

// ---- .hyv ----

HyvExportDialog::HyvExportDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    // The .hyv invitation export keeps its file and the converted-times flag in the meet's ini
    // section.
    setObjectName(QStringLiteral("dlgHyvExport"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgHyvExport")});
    setWindowTitle(QStringLiteral("Hy-Tek invitation"));
    resize(560, 300);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    QPushButton* browse = nullptr;
    form->addRow(buddyLabel("lblFile", "File", nullptr), fileRow(this, m_file, browse));
    m_allowConverted = new QCheckBox(QStringLiteral("Clubs may send converted entry times"), this);
    m_allowConverted->setObjectName(QStringLiteral("ChkAllowConvertedTMEntries"));
    form->addRow(QString(), m_allowConverted);
    lay->addLayout(form);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    auto* run = addJobButtons(this, lay, "btnExport", "Export");
    m_doneText = hiddenText(this, "lblDone", "events %1");
    m_noFileText = hiddenText(this, "lblNoFile", "Please name the file to write.");
    m_file->setText(q(meetValue(m_ctx, "EHyvInvFile")));
    m_allowConverted->setChecked(meetValue(m_ctx, "ChkAllowConvertedTMEntries") == "1");
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f =
            QFileDialog::getSaveFileName(this, QString(), m_file->text(), QStringLiteral("Hy-Tek (*.hyv)"));
        if (!f.isEmpty())
            m_file->setText(f);
    });
    connect(run, &QPushButton::clicked, this, &HyvExportDialog::runExport);
    dumpFormTexts(this);
    translateForm(this);
}

bool HyvExportDialog::runExport() {
    const QString typed = m_file->text().trimmed();
    // An empty path or a folder is refused with a note in the log, as in the SDIF export.
    if (typed.isEmpty() || QFileInfo(typed).isDir()) {
        m_file->setFocus();
        m_log->appendPlainText(m_noFileText->text());
        return false;
    }
    // hyvFileName gives the final name from what was typed; that name is shown, asked about, saved
    // and written.
    const QString path = q(exchange::hyvFileName(typed.toStdString()));
    m_file->setText(path);
    if (!mayWrite(m_ctx, path))
        return false;
    // Saved before the export runs, so they are kept even when it fails.
    setMeetValue(m_ctx, "EHyvInvFile", path.toStdString());
    setMeetValue(m_ctx, "ChkAllowConvertedTMEntries", m_allowConverted->isChecked() ? "1" : "0");
    exchange::HyvExportOptions o;
    o.allowConverted = m_allowConverted->isChecked();
    // Runs without a progress window or wait cursor.
    auto r = exchange::exportHyv(*m_ctx.store, o, path.toStdString());
    if (!r) {
        m_log->appendPlainText(q(r.error().text()));
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    m_log->appendPlainText(m_doneText->text().arg(r->events));
    // The file name, a line break and G105.
    const std::string done = r->file + "\n" + app::tr("G105");
    m_log->appendPlainText(q(done));
    // Shown as a notice that is not an error.
    m_ctx.prompter.showNotice(done, false);
    return true;
}

// The .hyv import keeps its file in the application settings, not the meet's ini.
HyvImportDialog::HyvImportDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("dlgHyvImport"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgHyvImport")});
    setWindowTitle(QStringLiteral("Import Hy-Tek invitation"));
    resize(600, 400);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    QPushButton* browse = nullptr;
    form->addRow(buddyLabel("lblFile", "File", nullptr), fileRow(this, m_file, browse));
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    m_info->setWordWrap(true);
    form->addRow(QString(), m_info);
    lay->addLayout(form);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    auto* run = addJobButtons(this, lay, "btnImport", "Import");
    m_infoText = hiddenText(this, "lblInfoText", "%1, %2, %3 to %4: %5 event lines");
    m_countsText = hiddenText(this, "lblCounts", "events created %1 with %2 age groups; events skipped %3");
    m_file->setText(q(m_ctx.settings.readString("TdlgHyvImport", "File", "")));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f =
            QFileDialog::getOpenFileName(this, QString(), m_file->text(), QStringLiteral("Hy-Tek (*.hyv)"));
        if (!f.isEmpty()) {
            m_file->setText(f);
            readFile();
        }
    });
    // Finishing the edit of the name shows the file's details again.
    connect(m_file, &QLineEdit::editingFinished, this, &HyvImportDialog::readFile);
    connect(run, &QPushButton::clicked, this, &HyvImportDialog::runImport);
    dumpFormTexts(this);
    translateForm(this);
    if (!m_file->text().isEmpty())
        readFile();
}

// Only previews the file; nothing is kept, and runImport reads the file again.
bool HyvImportDialog::readFile() {
    auto f = exchange::readHyvFile(m_file->text().trimmed().toStdString());
    if (!f) {
        m_info->setText(q(f.error().text()));
        return false;
    }
    m_info->setText(m_infoText->text()
                        .arg(q(f->name))
                        .arg(q(f->place))
                        .arg(f->first.toString(QStringLiteral("dd.MM.yyyy")))
                        .arg(f->last.toString(QStringLiteral("dd.MM.yyyy")))
                        .arg(static_cast<int>(f->events.size())));
    return true;
}

bool HyvImportDialog::runImport() {
    // The path is saved first, so it is kept even when the read or import fails.
    const std::string path = m_file->text().trimmed().toStdString();
    (void)m_ctx.settings.writeString("TdlgHyvImport", "File", path);
    // The file is read anew, so changes made to it since the preview are imported.
    auto f = exchange::readHyvFile(path);
    if (!f) {
        m_log->appendPlainText(q(f.error().text()));
        m_ctx.prompter.showNotice(f.error().text(), true);
        return false;
    }
    auto r = exchange::importHyv(*m_ctx.store, f.value());
    if (!r) {
        m_log->appendPlainText(q(r.error().text()));
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    // Logs created events, their age groups and skipped events, then each warning.
    m_log->appendPlainText(m_countsText->text().arg(r->eventsCreated).arg(r->ageGroups).arg(r->eventsSkipped));
    for (const auto& w : r->warnings)
        m_log->appendPlainText(q(w));
    return true;
}

} // namespace wavelo::gui
