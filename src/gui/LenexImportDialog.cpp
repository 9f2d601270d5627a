/*
 * Drives a Lenex import in two steps that share the dialog's state. readFile loads the document
 * and checks its events against the open meet when there are any to check against. It then fills
 * m_choices with one entry per club. runImport hands the same m_doc and m_choices to the import,
 * with a progress callback. The list widget mirrors m_choices: showClubs rebuilds it under
 * m_filling, and the code field edits the current row's choice in place. updateState enables
 * Import only once a document is read, at least one club is ticked and a meet is open.
 */
#include "gui/LenexImportDialog.h"

#include "app/TLanguage.h"
#include "exchange/Lenex.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/ProgressWindow.h"
#include "meet/EventQueries.h"
#include "store/rules/Lookups.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Both the settings section that keeps the last browse directory and the form class the window's
// texts are listed under.
constexpr const char* kSection = "TdlgLenexImport";

// True when the open meet already has events; this decides whether events are checked on reading
// and whether the import may create them.
bool meetHasEvents(AppContext& ctx) { return meet::EventQueries(*ctx.store->meet().dbMeeting()).eventCount() > 0; }

} // namespace

LenexImportDialog::LenexImportDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("dlgLenexImport"));
    setProperty("formClasses", QStringList{QString::fromLatin1(kSection)});
    setWindowTitle(QStringLiteral("Import Lenex entries"));
    resize(720, 600);
    auto* lay = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("edtFile"));
    auto* browse = new QPushButton(QStringLiteral("Browse ..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    auto* read = new QPushButton(QStringLiteral("Read file"), this);
    read->setObjectName(QStringLiteral("btnRead"));
    fileRow->addWidget(buddyLabel("lblFile", "File", m_file));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    fileRow->addWidget(read);
    lay->addLayout(fileRow);
    // Checked by default; it only matters while the open meet has no events.
    m_createEvents = new QCheckBox(QStringLiteral("A meet without events takes the file's events"), this);
    m_createEvents->setObjectName(QStringLiteral("chkCreateEvents"));
    m_createEvents->setChecked(true);
    lay->addWidget(m_createEvents);

    m_clubs = new QListWidget(this);
    m_clubs->setObjectName(QStringLiteral("lstClubs"));
    lay->addWidget(m_clubs, 2);
    auto* clubRow = new QHBoxLayout;
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edtClubCode"));
    // Club codes are at most six characters here and are upper-cased as they are typed.
    m_code->setMaxLength(6);
    m_ticked = new QLabel(this);
    m_ticked->setObjectName(QStringLiteral("lblTicked"));
    auto* all = new QPushButton(QStringLiteral("Tick all"), this);
    all->setObjectName(QStringLiteral("btnTickAll"));
    auto* none = new QPushButton(QStringLiteral("Tick none"), this);
    none->setObjectName(QStringLiteral("btnTickNone"));
    clubRow->addWidget(buddyLabel("lblClubCode", "Club code", m_code));
    clubRow->addWidget(m_code);
    clubRow->addWidget(m_ticked, 1);
    clubRow->addWidget(all);
    clubRow->addWidget(none);
    lay->addLayout(clubRow);

    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_import = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::ActionRole);
    m_import->setObjectName(QStringLiteral("btnImport"));
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    lay->addWidget(buttons);

    // The chosen directory is remembered before reading, so the next browse starts there even when
    // the file proves unusable.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = q(m_ctx.settings.readString(kSection, "Dir", ""));
        const QString f =
            QFileDialog::getOpenFileName(this, QString(), dir, QStringLiteral("Lenex (*.lef *.lxf *.xml)"));
        if (f.isEmpty())
            return;
        m_ctx.settings.writeString(kSection, "Dir", QFileInfo(f).absolutePath().toStdString());
        m_file->setText(f);
        readFile(f);
    });
    // The button and Enter both read whatever path the field holds, trimmed, so a path typed by
    // hand works like a browsed one.
    connect(read, &QPushButton::clicked, this, [this] { readFile(m_file->text().trimmed()); });
    connect(m_file, &QLineEdit::returnPressed, this, [this] { readFile(m_file->text().trimmed()); });
    // Row -1 (the list just cleared) or a row past m_choices empties the code field instead of
    // indexing out of range.
    connect(m_clubs, &QListWidget::currentRowChanged, this, [this](int row) {
        m_code->setText(row >= 0 && row < static_cast<int>(m_choices.size()) ? q(m_choices[row].code) : QString());
    });
    // showClubs sets check states while filling; m_filling keeps those from being copied back as
    // user ticks.
    connect(m_clubs, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
        if (m_filling)
            return;
        const int row = m_clubs->row(it);
        m_choices[row].ticked = it->checkState() == Qt::Checked;
        updateState();
    });
    // textEdited fires only for typing, so the setText done on a row change does not write back
    // into the choice. For example, " ab1 " is stored as "AB1", and only that row's text is
    // redone.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int row = m_clubs->currentRow();
        if (row < 0)
            return;
        m_choices[row].code = text.trimmed().toUpper().toStdString();
        updateClubRow(row);
    });
    // Up and down in the code field walk the clubs, so codes can be typed one after the other.
    m_code->installEventFilter(this);
    // Both buttons change the choices and rebuild the whole list, instead of setting each item's
    // check state one by one.
    connect(all, &QPushButton::clicked, this, [this] {
        for (auto& c : m_choices)
            c.ticked = true;
        showClubs();
    });
    connect(none, &QPushButton::clicked, this, [this] {
        for (auto& c : m_choices)
            c.ticked = false;
        showClubs();
    });
    connect(m_import, &QPushButton::clicked, this, &LenexImportDialog::runImport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // No document yet, so Import starts disabled.
    updateState();
    dumpFormTexts(this);
    translateForm(this);
}

LenexImportDialog::~LenexImportDialog() = default;

// From row 2 of 5, Down goes to row 3. Up at row 0 stays at 0, and Down with no current row (-1)
// goes to 0. Returning true keeps the key from the line edit; every other key goes on as usual.
bool LenexImportDialog::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_code && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && m_clubs->count() > 0) {
            const int row = std::clamp(m_clubs->currentRow() + (key == Qt::Key_Down ? 1 : -1), 0, m_clubs->count() - 1);
            m_clubs->setCurrentRow(row);
            // The whole code is selected so the next code typed replaces it.
            m_code->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void LenexImportDialog::log(const QString& line) { m_log->appendPlainText(line); }

// Everything from a previous read is dropped first, so a failed or empty path leaves no stale
// document and Import disabled.
bool LenexImportDialog::readFile(const QString& path) {
    m_doc.reset();
    m_choices.clear();
    m_log->clear();
    showClubs();
    if (path.isEmpty())
        return false;
    auto doc = std::make_unique<exchange::TLenex>();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool loaded = doc->loadFromFile(path.toStdString());
    QApplication::restoreOverrideCursor();
    // Errors carry the path, warnings do not; both are logged before the result is judged.
    for (const auto& e : doc->errors())
        log(path + QStringLiteral(": ") + q(e));
    for (const auto& w : doc->warnings())
        log(q(w));
    // Only the first competition of the file is used. The "no competition" line is added only when
    // no error explains the failure already.
    if (!loaded || !doc->errors().empty() || !doc->hasCompetitions() || !doc->selectCompetition(0)) {
        if (doc->errors().empty())
            log(path + QStringLiteral(": no competition in the file"));
        updateState();
        return false;
    }
    exchange::LenexImport import(*m_ctx.store);
    exchange::LenexImportOptions options;
    options.ask = &m_ctx.prompter;
    // A meet that takes the file's events has nothing to check them against yet.
    if (meetHasEvents(m_ctx) || !m_createEvents->isChecked()) {
        std::vector<std::string> lines;
        auto st = import.checkEvents(*doc, options, lines);
        for (const auto& l : lines)
            log(q(l));
        if (!st) {
            log(q(st.error().text()));
            updateState();
            return false;
        }
    }
    m_choices = import.clubList(*doc, options);
    // m_doc is kept only after every check passed; it is what enables Import.
    m_doc = std::move(doc);
    showClubs();
    // Selecting the first row fills the code field through currentRowChanged.
    if (!m_choices.empty())
        m_clubs->setCurrentRow(0);
    return true;
}

// Items are made user-checkable; m_filling stays set until all rows have their text, and
// updateState then recounts.
void LenexImportDialog::showClubs() {
    m_filling = true;
    m_clubs->clear();
    for (int i = 0; i < static_cast<int>(m_choices.size()); ++i) {
        auto* it = new QListWidgetItem(m_clubs);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        it->setCheckState(m_choices[i].ticked ? Qt::Checked : Qt::Unchecked);
        updateClubRow(i);
    }
    m_filling = false;
    updateState();
}

// The known name is looked up in the base club table by the assigned code, in any case. An empty
// or unknown code keeps the fallback message text.
void LenexImportDialog::updateClubRow(int row) {
    const auto& c = m_choices[static_cast<size_t>(row)];
    // NAME, CODE, "->", the assigned code and the base club's short name (M298 when unknown).
    QString known = q(app::tr("M298"));
    if (!c.code.empty())
        if (auto name = store::clubShortNameAnyCase(m_ctx.store->base().dbStamm(), c.code))
            known = q(*name);
    if (QListWidgetItem* it = m_clubs->item(row))
        it->setText(QStringLiteral("%1   %2 -> %3   %4").arg(q(c.name), q(c.fileCode), q(c.code), known));
}

// The code field is enabled only while there are clubs to give codes to.
void LenexImportDialog::updateState() {
    const int ticked =
        static_cast<int>(std::count_if(m_choices.begin(), m_choices.end(), [](const auto& c) { return c.ticked; }));
    m_ticked->setText(q(app::trf("M21", ticked)));
    m_import->setEnabled(m_doc && ticked > 0 && m_ctx.meetOpen());
    m_code->setEnabled(!m_choices.empty());
}

bool LenexImportDialog::runImport() {
    if (!m_doc)
        return false;
    exchange::LenexImport import(*m_ctx.store);
    exchange::LenexImportOptions options;
    // Decided again at import time: events are created only when the box is ticked and the meet
    // still has none.
    options.createEvents = m_createEvents->isChecked() && !meetHasEvents(m_ctx);
    options.clubs = &m_choices; // the events were checked (and any difference answered) on reading
    // A large file takes a while: the clubs count up in a window that can still stop the import,
    // and a stopped import stores nothing.
    auto progress = makeProgressDialog(this, windowTitle());
    // A total of 0 still gives a maximum of 1, so the bar has a range. processEvents lets the
    // Cancel button be pressed mid-import, and returning false asks the import to stop.
    options.progress = [&progress](int done, int total, const std::string& club) {
        progress->setMaximum(std::max(total, 1));
        progress->setValue(done);
        progress->setLabelText(q(club));
        QApplication::processEvents();
        return !progress->wasCanceled();
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto r = import.run(*m_doc, options);
    QApplication::restoreOverrideCursor();
    progress->close();
    // A stop is recognised by the error message "cancelled" and only logged, with no notice.
    if (!r && r.error().message == "cancelled") {
        log(q(app::tr("M296")));
        return false;
    }
    // The first ticked club without a code, if any, becomes current and its code field takes
    // focus, so it can be typed at once.
    if (!r) {
        // A club without code: show it so the user can give it one.
        for (int i = 0; i < static_cast<int>(m_choices.size()); ++i)
            if (m_choices[i].ticked && m_choices[i].code.empty()) {
                m_clubs->setCurrentRow(i);
                m_code->setFocus();
                break;
            }
        log(q(r.error().text()));
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    const auto& rep = r.value();
    log(QString());
    // Each count says what it counts.
    const auto labelled = [](const char* what, const std::string& counts) {
        return q(app::tr(what)) + QStringLiteral(": ") + q(counts);
    };
    // Swimmers and relays share one line: 10 new swimmers and 2 new relays count as 12 new.
    const QStringList counts{
        labelled("M396", app::trf("M301", rep.clubsNew, rep.clubsExisting)),
        labelled("M397", app::trf("M301", rep.swimmersNew + rep.relaysNew, rep.swimmersExisting + rep.relaysExisting)),
        labelled("M398", app::trf("M301", rep.entriesNew, rep.entriesExisting))};
    for (const QString& line : counts)
        log(line);
    // The status line gets the same three counts, joined with "; ".
    m_ctx.prompter.setStatusText(counts.join(QStringLiteral("; ")).toStdString());
    for (const auto& w : rep.warnings)
        log(q(w));
    for (const auto& l : rep.log)
        log(q(l));
    return true;
}

} // namespace wavelo::gui
