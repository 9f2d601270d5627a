/*
 * Builds the DSV import and export windows and runs their jobs. The import window restores the
 * last file and the create-events choice and reads the file as soon as it is named, to show its
 * list type, format, meet and last date. On Import it reads the file again, saves both choices and
 * passes the file through a DsvSource to importEntries. The export window shows only the fields
 * its kind uses and fills them from the meet's ini file and from the settings. On Export it checks
 * the file and the deadline, saves the choices, builds the options and calls exportDsv.
 */
#include "gui/DsvDialogs.h"

#include "core/settings/TVelIniFile.h"
#include "exchange/DsvImport.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "store/lifecycle/MeetStore.h"
#include "store/maindata/MainData.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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

// Each section name serves both as the window's form class and as the ini section, in the settings
// and in the meet's ini file alike.
constexpr const char* kImportSection = "TdlgDsvImport";
constexpr const char* kExportSection = "TdlgDsvExport";

// The key prefixes the per-kind entries, so each list kind keeps its own file, clubs, format and
// zip; for example, Entries reads "EntriesFile". Every kind not listed here, Results among them,
// maps to "Results".
const char* kindKey(exchange::DsvExportKind k) {
    switch (k) {
    case exchange::DsvExportKind::Definition: return "Definition";
    case exchange::DsvExportKind::Entries: return "Entries";
    case exchange::DsvExportKind::ClubResults: return "ClubResults";
    default: return "Results";
    }
}

} // namespace

DsvImportDialog::DsvImportDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("dlgDsvImport"));
    setProperty("formClasses", QStringList{QString::fromLatin1(kImportSection)});
    setWindowTitle(QStringLiteral("Import DSV file"));
    resize(640, 420);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    QPushButton* browse = nullptr;
    // fileRow hands back the line edit and the Browse button through its reference parameters;
    // both are used below.
    auto* row = fileRow(this, m_file, browse);
    form->addRow(buddyLabel("lblFile", "File", m_file), row);
    m_createEvents = new QCheckBox(QStringLiteral("Create the file's events in a meet without events"), this);
    m_createEvents->setObjectName(QStringLiteral("chkCreateEvents"));
    form->addRow(QString(), m_createEvents);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    m_info->setWordWrap(true);
    form->addRow(QString(), m_info);
    lay->addLayout(form);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    auto* run = addJobButtons(this, lay, "btnImport", "Import");
    // readFile fills the placeholders in this order: list name, format, meet name, meet place and
    // last date.
    m_infoText = hiddenText(this, "lblInfoText", "%1, format %2: %3, %4, last session %5");
    m_countsText = hiddenText(this, "lblCounts",
                              "new: clubs %1, swimmers %2, relays %3, entries %4; existing: swimmers %5, entries %6; "
                              "events created %7, results %8");

    // Without stored values the file is empty and creating events is on.
    m_file->setText(q(m_ctx.settings.readString(kImportSection, "File", "")));
    m_createEvents->setChecked(m_ctx.settings.readBool(kImportSection, "CreateEvents", true));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), m_file->text(),
                                                       QStringLiteral("DSV (*.dsv *.dsv4 *.dsv6 *.dsv7 *.dsv8 *.zip)"));
        if (!f.isEmpty()) {
            m_file->setText(f);
            // A file picked by Browse is read at once; a typed name is read when editing finishes.
            readFile();
        }
    });
    connect(m_file, &QLineEdit::editingFinished, this, &DsvImportDialog::readFile);
    connect(run, &QPushButton::clicked, this, &DsvImportDialog::runImport);
    dumpFormTexts(this);
    translateForm(this);
    // With a remembered file its description shows at once; an empty name is not read, so no error
    // text appears on opening.
    if (!m_file->text().isEmpty())
        readFile();
}

bool DsvImportDialog::readFile() {
    // A fresh reader is used each time and nothing is kept, so runImport reads the file again
    // rather than relying on this read.
    exchange::TVelDsvReader reader;
    if (!reader.loadFromFile(m_file->text().trimmed().toStdString())) {
        // Read errors go into the info label, not the log.
        m_info->setText(q(exchange::joinLines(reader.errors())));
        return false;
    }
    m_info->setText(m_infoText->text()
                        .arg(q(exchange::dsvListName(reader.listType())))
                        .arg(q(reader.formatValue()))
                        .arg(q(reader.meetName()))
                        .arg(q(reader.meetPlace()))
                        .arg(reader.lastDate().toString(QStringLiteral("dd.MM.yyyy"))));
    return true;
}

bool DsvImportDialog::runImport() {
    const std::string path = m_file->text().trimmed().toStdString();
    (void)m_ctx.settings.writeString(kImportSection, "File", path);
    (void)m_ctx.settings.writeBool(kImportSection, "CreateEvents", m_createEvents->isChecked());
    exchange::TVelDsvReader reader;
    if (!reader.loadFromFile(path)) {
        const std::string text = exchange::joinLines(reader.errors());
        m_log->appendPlainText(q(text));
        m_ctx.prompter.showNotice(text, true);
        return false;
    }
    exchange::LenexImportOptions options;
    options.createEvents = m_createEvents->isChecked();
    // Age groups are created exactly when events are.
    options.createAgeGroups = options.createEvents;
    options.assignMissingCodes = true;
    options.ask = &m_ctx.prompter;
    exchange::DsvSource source(reader);
    // The wait cursor is restored before any message is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto r = exchange::importEntries(*m_ctx.store, source, options);
    QApplication::restoreOverrideCursor();
    if (!r) {
        m_log->appendPlainText(q(r.error().text()));
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    const auto& rep = r.value();
    // Eight values in the order of the pattern: first the new clubs, swimmers, relays and entries,
    // then the existing swimmers and entries, then events created and results.
    m_log->appendPlainText(m_countsText->text()
                               .arg(rep.clubsNew)
                               .arg(rep.swimmersNew)
                               .arg(rep.relaysNew)
                               .arg(rep.entriesNew)
                               .arg(rep.swimmersExisting)
                               .arg(rep.entriesExisting)
                               .arg(rep.eventsCreated)
                               .arg(rep.results));
    // After the counts come the import's warnings, then its log lines.
    for (const auto& w : rep.warnings)
        m_log->appendPlainText(q(w));
    for (const auto& l : rep.log)
        m_log->appendPlainText(q(l));
    return true;
}

DsvExportDialog::DsvExportDialog(AppContext& ctx, exchange::DsvExportKind kind, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind) {
    setObjectName(QStringLiteral("dlgDsvExport"));
    setProperty("formClasses", QStringList{QString::fromLatin1(kExportSection)});
    setWindowTitle(QStringLiteral("DSV export"));
    resize(640, 460);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Only club entry lists and club result lists are per club. For the other kinds the clubs
    // field is hidden, but it is still filled from the meet's ini and read by options().
    const bool perClub = kind == exchange::DsvExportKind::Entries || kind == exchange::DsvExportKind::ClubResults;
    m_clubs = new QLineEdit(this);
    m_clubs->setObjectName(QStringLiteral("edtClubs"));
    m_clubs->setPlaceholderText(QStringLiteral("GER, !GER, GER 17*"));
    if (perClub)
        form->addRow(buddyLabel("lblClubs", "Clubs (nation, region, code; empty: all)", m_clubs), m_clubs);
    else
        m_clubs->hide();
    m_organizer = new QLineEdit(this);
    m_organizer->setObjectName(QStringLiteral("edtOrganizer"));
    form->addRow(buddyLabel("lblOrganizer", "Organiser", m_organizer), m_organizer);
    m_host = new QLineEdit(this);
    m_host->setObjectName(QStringLiteral("edtHost"));
    form->addRow(buddyLabel("lblHost", "Host", m_host), m_host);
    m_contact = new QLineEdit(this);
    m_contact->setObjectName(QStringLiteral("edtContact"));
    form->addRow(buddyLabel("lblContact", "Contact (name, first name)", m_contact), m_contact);
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("edtEmail"));
    form->addRow(buddyLabel("lblEmail", "E-mail", m_email), m_email);
    m_deadline = new QLineEdit(this);
    m_deadline->setObjectName(QStringLiteral("edtDeadline"));
    m_deadline->setPlaceholderText(QStringLiteral("01.03.2025 18:00"));
    // Only the definitions list carries an entry deadline; the hidden field is still read by
    // options().
    if (kind == exchange::DsvExportKind::Definition)
        form->addRow(buddyLabel("lblDeadline", "Entry deadline (date, time)", m_deadline), m_deadline);
    else
        m_deadline->hide();
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("cbxFormat"));
    m_format->addItems({QStringLiteral("Format 7 (UTF-8)"), QStringLiteral("Format 4 (ANSI)")});
    // Format 4 has no definitions list.
    m_format->setEnabled(kind != exchange::DsvExportKind::Definition);
    form->addRow(buddyLabel("lblFormat", "Format", m_format), m_format);
    m_zip = new QCheckBox(QStringLiteral("Zipped (.zip)"), this);
    m_zip->setObjectName(QStringLiteral("chkZip"));
    form->addRow(QString(), m_zip);
    QPushButton* browse = nullptr;
    auto* row = fileRow(this, m_file, browse);
    form->addRow(buddyLabel("lblFile", "File", m_file), row);
    lay->addLayout(form);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    auto* run = addJobButtons(this, lay, "btnExport", "Export");
    m_countsText = hiddenText(this, "lblCounts", "events %1, clubs %2, swimmers %3, relays %4, entries %5, results %6");
    m_noFileText = hiddenText(this, "lblNoFile", "Please name the file to write.");
    m_badDeadlineText = hiddenText(this, "lblBadDeadline",
                                   "The entry deadline does not read: a date (01.03.2025), a time may follow (18:00).");

    // Per-kind values are read from the meet's ini under the key prefix. Without a meet ini every
    // per-meet field starts empty.
    const std::string key = kindKey(kind);
    auto& s = m_ctx.settings;
    core::TVelIniFile* meetIni = m_ctx.store->meetingIni();
    const auto perMeet = [&](const std::string& name) {
        return meetIni ? q(meetIni->readString(kExportSection, key + name, "")) : QString();
    };
    m_clubs->setText(perMeet("Clubs"));
    m_file->setText(perMeet("File"));
    // Organiser, host and deadline are per meet but shared by all kinds. Contact and e-mail come
    // from the settings, so they are shared by all meets.
    m_organizer->setText(meetIni ? q(meetIni->readString(kExportSection, "Organizer", "")) : QString());
    m_host->setText(meetIni ? q(meetIni->readString(kExportSection, "Host", "")) : QString());
    m_contact->setText(q(s.readString(kExportSection, "Contact", "")));
    m_email->setText(q(s.readString(kExportSection, "Email", "")));
    m_zip->setChecked(s.readBool(kExportSection, key + "Zip", false));
    // The bool picks the index: true gives 1 (format 4) only for a kind other than the definitions
    // list whose stored format is "4"; anything else gives 0 (format 7). The index signal is
    // connected only further down, so this leaves the stored file name as read.
    m_format->setCurrentIndex(kind != exchange::DsvExportKind::Definition && perMeet("Format") == QLatin1String("4"));
    m_deadline->setText(meetIni ? q(meetIni->readString(kExportSection, "Deadline", "")) : QString());

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f =
            QFileDialog::getSaveFileName(this, QString(), m_file->text(), QStringLiteral("DSV (*.dsv7 *.dsv)"));
        if (!f.isEmpty())
            m_file->setText(f);
    });
    // The file's extension follows the format (".dsv7" or ".dsv").
    connect(m_format, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Switching to format 4 turns "meet.dsv7" into "meet.dsv", and switching to format 7 turns
        // "meet.dsv" into "meet.dsv7"; any other ending stays as it is.
        QString f = m_file->text();
        if (index == 1 && f.endsWith(QLatin1String(".dsv7"), Qt::CaseInsensitive))
            f.chop(1);
        else if (index == 0 && f.endsWith(QLatin1String(".dsv"), Qt::CaseInsensitive))
            f += QLatin1Char('7');
        m_file->setText(f);
    });
    connect(run, &QPushButton::clicked, this, &DsvExportDialog::runExport);
    dumpFormTexts(this);
    translateForm(this);
}

// Built from the fields as they stand on each call; nothing is saved here.
exchange::DsvExportOptions DsvExportDialog::options() const {
    exchange::DsvExportOptions o;
    o.kind = m_kind;
    o.zip = m_zip->isChecked();
    o.clubMask = m_clubs->text().trimmed().toStdString();
    o.organizer = m_organizer->text().trimmed().toStdString();
    o.host = m_host->text().trimmed().toStdString();
    const QString contact = m_contact->text().trimmed();
    const int comma = contact.indexOf(QLatin1Char(','));
    // The contact is split at its first comma. "Doe, Jane" gives name "Doe" and first name "Jane",
    // and "A, B, C" gives "A" and "B, C". Without a comma the whole text is the name and the first
    // name is empty.
    o.contact.name = (comma < 0 ? contact : contact.left(comma)).trimmed().toStdString();
    o.contact.fname = comma < 0 ? std::string() : contact.mid(comma + 1).trimmed().toStdString();
    o.contact.email = m_email->text().trimmed().toStdString();
    o.format = m_format->currentIndex() == 1 ? 4 : 7;
    // The result is ignored. A deadline that does not read leaves its date or time invalid, and
    // runExport checks it beforehand only for the definitions list.
    parseDeadline(m_deadline->text(), o.deadline, o.deadlineTime);
    return o;
}

bool DsvExportDialog::parseDeadline(const QString& text, QDate& date, QTime& time) {
    // simplified() collapses runs of spaces, so "01.03.2025   18:00" still gives two parts.
    const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    date = {};
    time = {};
    // Empty text means no deadline, so both values stay null and the result is true.
    if (parts.isEmpty())
        return true;
    // More than two parts never reads; "01.03.2025 18:00 h" gives false with both values null.
    if (parts.size() > 2)
        return false;
    date = store::parseMainDate(parts[0].toStdString());
    if (parts.size() == 2)
        time = QTime::fromString(parts[1], QStringLiteral("H:mm"));
    // A time that was given must read too, so "01.03.2025 18" gives false.
    return date.isValid() && (parts.size() == 1 || time.isValid());
}

void DsvExportDialog::saveChoices() {
    const std::string key = kindKey(m_kind);
    auto& s = m_ctx.settings;
    // Without a meet ini the per-meet values are not saved; contact, e-mail and zip still are.
    if (core::TVelIniFile* meetIni = m_ctx.store->meetingIni()) {
        (void)meetIni->writeString(kExportSection, key + "Clubs", m_clubs->text().trimmed().toStdString());
        (void)meetIni->writeString(kExportSection, key + "File", m_file->text().trimmed().toStdString());
        (void)meetIni->writeString(kExportSection, "Organizer", m_organizer->text().trimmed().toStdString());
        (void)meetIni->writeString(kExportSection, "Host", m_host->text().trimmed().toStdString());
        // The format is saved only while the combo is enabled, which is for every kind except the
        // definitions list.
        if (m_format->isEnabled())
            (void)meetIni->writeString(kExportSection, key + "Format", m_format->currentIndex() == 1 ? "4" : "7");
        if (m_kind == exchange::DsvExportKind::Definition)
            (void)meetIni->writeString(kExportSection, "Deadline", m_deadline->text().simplified().toStdString());
    }
    (void)s.writeString(kExportSection, "Contact", m_contact->text().trimmed().toStdString());
    (void)s.writeString(kExportSection, "Email", m_email->text().trimmed().toStdString());
    (void)s.writeBool(kExportSection, key + "Zip", m_zip->isChecked());
}

bool DsvExportDialog::runExport() {
    const QString path = m_file->text().trimmed();
    // An empty path and a path naming an existing directory both get the same "name the file"
    // message.
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        m_file->setFocus();
        m_log->appendPlainText(m_noFileText->text());
        return false;
    }
    QDate date;
    QTime time;
    // Only the definitions list checks its deadline here; the parsed values are dropped, and
    // options() parses the text again.
    if (m_kind == exchange::DsvExportKind::Definition && !parseDeadline(m_deadline->text(), date, time)) {
        m_deadline->setFocus();
        m_log->appendPlainText(m_badDeadlineText->text());
        return false;
    }
    // The choices are saved before exporting, so they are kept even when the export fails.
    saveChoices();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto r = exchange::exportDsv(*m_ctx.store, options(), path.toStdString());
    QApplication::restoreOverrideCursor();
    if (!r) {
        m_log->appendPlainText(q(r.error().text()));
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    const auto& rep = r.value();
    // The written files come first, then the counts, then the warnings.
    for (const auto& f : rep.files)
        m_log->appendPlainText(q(f));
    m_log->appendPlainText(m_countsText->text()
                               .arg(rep.events)
                               .arg(rep.clubs)
                               .arg(rep.persons)
                               .arg(rep.relays)
                               .arg(rep.entries)
                               .arg(rep.results));
    for (const auto& w : rep.warnings)
        m_log->appendPlainText(q(w));
    return true;
}

} // namespace wavelo::gui
