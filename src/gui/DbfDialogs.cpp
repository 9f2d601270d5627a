/*
 * Builds the window that writes either the KNZB entry files or the Aquabec result files into a
 * transfer directory, and runs that export. The constructor lays out the club code, the directory
 * and, for KNZB only, the old-format box. It restores the directory from the settings and wires
 * Browse and the job button. runExport checks the fields, prepares the directory and asks before
 * going on when files are already there. It then stores the directory, calls the export of the
 * chosen kind and reports counts, file names and warnings in the log, ending with a notice.
 */
#include "gui/DbfDialogs.h"

#include "app/TLanguage.h"
#include "core/settings/TVelIniFile.h"
#include "exchange/Aquabec.h"
#include "exchange/Knzb.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"

#include <QCheckBox>
#include <QFileDialog>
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

// The transfer directory of the federation files, shared with the other disk formats.
constexpr const char* kDirSection = "Directory";
// The key is read when the window opens and written only after the directory was prepared and any
// question about its files was answered Yes, so an empty field, a missing club or a No leaves the
// stored value as it was.
constexpr const char* kDirKey = "DiskRWPath";

} // namespace

DbfExportDialog::DbfExportDialog(AppContext& ctx, Kind kind, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_kind(kind) {
    // Both kinds share one layout; only the names, the title and a few texts depend on the kind.
    const bool knzb = kind == Kind::Knzb;
    setObjectName(knzb ? QStringLiteral("dlgKnzbExport") : QStringLiteral("dlgAquabecExport"));
    setProperty("formClasses",
                QStringList{knzb ? QStringLiteral("TdlgKnzbExport") : QStringLiteral("TdlgAquabecExport")});
    setWindowTitle(knzb ? QStringLiteral("KNZB entry files") : QStringLiteral("Aquabec result files"));
    resize(560, 340);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_club = new QLineEdit(this);
    m_club->setObjectName(QStringLiteral("edtKlubAbk"));
    m_club->setMaxLength(6);
    // For Aquabec an empty club code means all clubs; for KNZB runExport refuses an empty one.
    form->addRow(buddyLabel("lblClub", knzb ? "Club code" : "Club code (empty: all clubs)", m_club, this), m_club);
    auto* row = new QHBoxLayout;
    m_dir = new QLineEdit(this);
    m_dir->setObjectName(QStringLiteral("edtDirectory"));
    auto* browse = new QPushButton(QStringLiteral("Browse ..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    row->addWidget(m_dir, 1);
    row->addWidget(browse);
    form->addRow(buddyLabel("lblDirectory", "Directory", m_dir, this), row);
    m_oldFormat = new QCheckBox(QStringLiteral("Old data format"), this);
    m_oldFormat->setObjectName(QStringLiteral("chkOldFormat"));
    // The box is built for both kinds, so oldFormatBox() is never null, but it is shown and placed
    // in the form only for KNZB, and runExport reads it only there.
    m_oldFormat->setVisible(knzb);
    if (knzb)
        form->addRow(QString(), m_oldFormat);
    lay->addLayout(form);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    auto* run = addJobButtons(this, lay, "btnExport", "Export");
    m_noDirText = hiddenText(this, "lblNoDir", "Please name the directory to write into.");
    // The order of the placeholders differs by kind, and runExport fills them in the matching
    // order: swimmers, entries, relays for KNZB, and swimmers, relays, results for Aquabec.
    m_countsText = new QLabel(knzb ? QStringLiteral("swimmers %1, entries %2, relays %3")
                                   : QStringLiteral("swimmers %1, relays %2, results %3"),
                              this);
    m_countsText->setObjectName(QStringLiteral("lblCounts"));
    m_countsText->hide();
    m_dir->setText(q(ctx.settings.readString(kDirSection, kDirKey, "")));
    connect(browse, &QPushButton::clicked, this, [this] {
        // The chooser starts at the directory typed so far; a cancelled chooser returns an empty
        // string and leaves the field unchanged.
        const QString d = QFileDialog::getExistingDirectory(this, QString(), m_dir->text());
        if (!d.isEmpty())
            m_dir->setText(d);
    });
    connect(run, &QPushButton::clicked, this, &DbfExportDialog::runExport);
    dumpFormTexts(this);
    translateForm(this);
}

bool DbfExportDialog::runExport() {
    const std::string dir = m_dir->text().trimmed().toStdString();
    if (dir.empty()) {
        m_dir->setFocus();
        m_log->appendPlainText(m_noDirText->text());
        return false;
    }
    const std::string club = m_club->text().trimmed().toStdString();
    // Only KNZB needs a club; message M138 goes to the log and the club field takes the focus.
    if (m_kind == Kind::Knzb && club.empty()) {
        m_club->setFocus();
        m_log->appendPlainText(q(app::tr("M138")));
        return false;
    }
    // The directory is written to only when it takes a file; its files go only when the user agrees.
    auto files = exchange::prepareTransferDir(dir, false);
    if (!files) {
        m_log->appendPlainText(q(files.error().text()));
        m_ctx.prompter.showNotice(files.error().text(), true);
        return false;
    }
    // The number of files already in the directory goes into question G25; with zero files nothing
    // is asked, and a No ends the run before the settings are written.
    if (files.value() > 0 && !m_ctx.prompter.askYesNo(app::trf("G25", dir, files.value())))
        return false;
    (void)m_ctx.settings.writeString(kDirSection, kDirKey, dir);
    std::string done, failure;
    if (m_kind == Kind::Knzb) {
        exchange::KnzbExportOptions o;
        o.clubCode = club;
        o.oldFormat = m_oldFormat->isChecked();
        // Set for both kinds; the question above is the only point where the user can stop it.
        o.clear = true;
        auto r = exchange::exportKnzb(*m_ctx.store, o, dir);
        if (!r) {
            failure = r.error().text();
        } else {
            for (const auto& w : r->warnings)
                m_log->appendPlainText(q(w));
            m_log->appendPlainText(m_countsText->text().arg(r->swimmers).arg(r->entries).arg(r->relays));
            // KNZB names two files, one for individuals and one for relays, while Aquabec returns
            // a list that is joined below.
            done = r->individualFile + "\n" + r->relayFile;
        }
    } else {
        exchange::AquabecExportOptions o;
        o.clubCode = club;
        o.clear = true;
        auto r = exchange::exportAquabecResults(*m_ctx.store, o, dir);
        if (!r) {
            failure = r.error().text();
        } else {
            for (const auto& w : r->warnings)
                m_log->appendPlainText(q(w));
            m_log->appendPlainText(m_countsText->text().arg(r->swimmers).arg(r->relays).arg(r->results));
            for (const auto& f : r->files)
                done += (done.empty() ? "" : "\n") + f;
        }
    }
    // A failure of either kind ends here: the text goes to the log and, after G39, into an error
    // notice. Success logs the file names, then G40, and shows G40 as a plain notice.
    if (!failure.empty()) {
        m_log->appendPlainText(q(failure));
        m_ctx.prompter.showNotice(app::tr("G39") + "\n" + failure, true);
        return false;
    }
    m_log->appendPlainText(q(done));
    m_log->appendPlainText(q(app::tr("G40")));
    m_ctx.prompter.showNotice(app::tr("G40"), false);
    return true;
}

} // namespace wavelo::gui
