/*
 * Sets up one kind of Lenex export (invitation, entries or results). The fields are event and club
 * selections, dialect, organiser contact, zip, a final-only flag for results, the target file and
 * a log view. Last choices are restored from three places: events, clubs and file from the meet's
 * ini, contact from the application settings shared by all kinds, and dialect, zip and final-only
 * from the settings keyed by kind. runExport checks the path, saves the choices, builds options()
 * and calls exchange::exportLenex. It then logs the path, counts and warnings, or the error.
 */
#include "gui/LenexExportDialog.h"

#include "core/settings/TVelIniFile.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "store/lifecycle/MeetStore.h"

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

// Serves both as the form class and as the ini section for every key below.
constexpr const char* kSection = "TdlgLenexExport";

// Gives the key prefix: kind Entries with "Zip" gives "EntriesZip". Every kind other than
// Invitation and Entries maps to "Results".
const char* kindKey(exchange::LenexExportKind k) {
    switch (k) {
    case exchange::LenexExportKind::Invitation: return "Invitation";
    case exchange::LenexExportKind::Entries: return "Entries";
    default: return "Results";
    }
}

} // namespace

LenexExportDialog::LenexExportDialog(AppContext& ctx, exchange::LenexExportKind kind, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind) {
    setObjectName(QStringLiteral("dlgLenexExport"));
    setProperty("formClasses", QStringList{QString::fromLatin1(kSection)});
    setWindowTitle(QStringLiteral("Lenex export"));
    resize(640, 420);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_events = new QLineEdit(this);
    m_events->setObjectName(QStringLiteral("edtEvents"));
    m_events->setPlaceholderText(QStringLiteral("1-10, 15"));
    form->addRow(buddyLabel("lblEvents", "Events (empty: all)", m_events), m_events);
    m_clubs = new QLineEdit(this);
    m_clubs->setObjectName(QStringLiteral("edtClubs"));
    m_clubs->setPlaceholderText(QStringLiteral("GER, !GER, SUI BE*"));
    form->addRow(buddyLabel("lblClubs", "Clubs (nation, region, code; empty: all)", m_clubs), m_clubs);
    m_dialect = new QComboBox(this);
    m_dialect->setObjectName(QStringLiteral("cbxDialect"));
    m_dialect->addItems({QStringLiteral("Lenex 3.0"), QStringLiteral("Older Lenex dialect")});
    form->addRow(buddyLabel("lblDialect", "Format", m_dialect), m_dialect);
    m_contact = new QLineEdit(this);
    m_contact->setObjectName(QStringLiteral("edtContact"));
    form->addRow(buddyLabel("lblContact", "Organiser contact", m_contact), m_contact);
    m_zip = new QCheckBox(QStringLiteral("Zipped (.lxf)"), this);
    m_zip->setObjectName(QStringLiteral("chkZip"));
    form->addRow(QString(), m_zip);
    m_finalOnly = new QCheckBox(QStringLiteral("Final results only (no remaining entries)"), this);
    m_finalOnly->setObjectName(QStringLiteral("chkFinalOnly"));
    // Shown only for results, but read and saved for every kind; options() ignores it for the
    // other kinds.
    m_finalOnly->setVisible(kind == exchange::LenexExportKind::Results);
    form->addRow(QString(), m_finalOnly);
    QPushButton* browse = nullptr;
    auto* row = fileRow(this, m_file, browse);
    form->addRow(buddyLabel("lblFile", "File", m_file), row);
    lay->addLayout(form);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    auto* run = addJobButtons(this, lay, "btnExport", "Export");
    // Texts of the log, translated like any label.
    m_countsText = hiddenText(this, "lblCounts", "events %1, clubs %2, swimmers %3, relays %4, entries %5, results %6");
    m_noFileText = hiddenText(this, "lblNoFile", "Please name the file to write.");

    // The choices of the last export of this kind.
    const std::string key = kindKey(kind);
    auto& s = m_ctx.settings;
    // Selections and the file belong to the meet: another meet's file name offered here would
    // overwrite that meet's export.
    core::TVelIniFile* meetIni = m_ctx.store->meetingIni();
    // With no meeting ini the fields come up empty.
    const auto perMeet = [&](const std::string& name) {
        return meetIni ? q(meetIni->readString(kSection, key + name, "")) : QString();
    };
    m_events->setText(perMeet("Events"));
    m_clubs->setText(perMeet("Clubs"));
    m_contact->setText(q(s.readString(kSection, "Contact", "")));
    // Any stored value other than 1 selects index 0, Lenex 3.0.
    m_dialect->setCurrentIndex(s.readInteger(kSection, key + "Dialect", 0) == 1 ? 1 : 0);
    // A kind exported for the first time defaults to zipped.
    m_zip->setChecked(s.readBool(kSection, key + "Zip", true));
    m_finalOnly->setChecked(s.readBool(kSection, key + "FinalOnly", false));
    m_file->setText(perMeet("File"));

    connect(browse, &QPushButton::clicked, this, [this] {
        // The file dialog starts at the current text. Cancel returns an empty string, which leaves
        // the field as it was.
        const QString f =
            QFileDialog::getSaveFileName(this, QString(), m_file->text(), QStringLiteral("Lenex (*.lxf *.lef)"));
        if (!f.isEmpty())
            m_file->setText(f);
    });
    connect(run, &QPushButton::clicked, this, &LenexExportDialog::runExport);
    dumpFormTexts(this);
    translateForm(this);
}

// Rebuilt from the widgets on every call, with the text fields trimmed. finalResultsOnly stays
// false for non-results kinds even when the restored box is checked. cryptLxf comes from the
// Special/CryptLXF config entry and has no widget here.
exchange::LenexExportOptions LenexExportDialog::options() const {
    exchange::LenexExportOptions o;
    o.kind = m_kind;
    o.dialect = m_dialect->currentIndex() == 1 ? exchange::LenexDialect::Old : exchange::LenexDialect::Lenex3;
    o.zip = m_zip->isChecked();
    o.events = m_events->text().trimmed().toStdString();
    o.clubMask = m_clubs->text().trimmed().toStdString();
    o.finalResultsOnly = m_kind == exchange::LenexExportKind::Results && m_finalOnly->isChecked();
    o.cryptLxf = m_ctx.config().boolean("Special", "CryptLXF");
    o.contact.name = m_contact->text().trimmed().toStdString();
    return o;
}

// Write results are discarded. The per-meet values are written only when a meeting ini exists.
// Contact has no kind prefix, so all kinds share one contact.
void LenexExportDialog::saveChoices() {
    const std::string key = kindKey(m_kind);
    auto& s = m_ctx.settings;
    if (core::TVelIniFile* meetIni = m_ctx.store->meetingIni()) {
        (void)meetIni->writeString(kSection, key + "Events", m_events->text().trimmed().toStdString());
        (void)meetIni->writeString(kSection, key + "Clubs", m_clubs->text().trimmed().toStdString());
        (void)meetIni->writeString(kSection, key + "File", m_file->text().trimmed().toStdString());
    }
    (void)s.writeString(kSection, "Contact", m_contact->text().trimmed().toStdString());
    (void)s.writeInteger(kSection, key + "Dialect", m_dialect->currentIndex());
    (void)s.writeBool(kSection, key + "Zip", m_zip->isChecked());
    (void)s.writeBool(kSection, key + "FinalOnly", m_finalOnly->isChecked());
}

bool LenexExportDialog::runExport() {
    const QString path = m_file->text().trimmed();
    // An empty path or a directory is refused before anything is saved, and the cursor goes back
    // to the file field.
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        m_file->setFocus();
        m_log->appendPlainText(m_noFileText->text());
        return false;
    }
    // Saved before the export runs, so the choices are kept even when the export fails.
    saveChoices();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto r = exchange::exportLenex(*m_ctx.store, options(), path.toStdString());
    // The wait cursor is restored before any message, so the notice below is not shown under it.
    QApplication::restoreOverrideCursor();
    if (!r) {
        m_log->appendPlainText(q(r.error().text()));
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    const auto& rep = r.value();
    m_log->appendPlainText(q(rep.path));
    // Each arg() fills the lowest-numbered remaining placeholder, so the call order must match %1
    // to %6.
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
