/*
 * Two dialogs load the base data from outside: one from text files or a Quebec folder, the other
 * from a registration service or a file fetched from it before. Each constructor builds its form,
 * restores the last used values from the settings, wires the browse and Import buttons, and then
 * dumps and translates the form texts. Each runImport checks its input, runs the import while
 * showing a wait cursor, and reports the outcome in the log view, and errors also in a notice.
 * Message templates live in hidden labels, so their text is read only when it is used.
 */
#include "gui/BaseImportDialogs.h"

#include "app/TLanguage.h"
#include "core/settings/TVelIniFile.h"
#include "exchange/Lenex.h"
#include "exchange/RegistrationService.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/ProgressWindow.h"
#include "store/base/BaseImport.h"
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
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>

namespace wavelo::gui {

namespace {

// Shorthand for turning the data layer's std::string values into QString for the widgets.
QString q(const std::string& s) { return QString::fromStdString(s); }

// One name serves both as the form class in the formClasses property and as the settings section
// for this dialog's remembered values.
constexpr const char* kBaseSection = "TdlgBaseImport";

} // namespace

// ---- base data from text files ----

BaseImportDialog::BaseImportDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("dlgBaseImport"));
    setProperty("formClasses", QStringList{QString::fromLatin1(kBaseSection)});
    setWindowTitle(QStringLiteral("Import base data from text files"));
    resize(620, 420);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("cbxKind"));
    // The item order must match the Kind enum (0, 1, 2), because currentIndex() is compared
    // directly with Clubs, Swimmers and Quebec.
    m_kind->addItems(QStringLiteral("Clubs file;Swimmers file;Quebec files (folder)").split(QLatin1Char(';')));
    form->addRow(buddyLabel("lblKind", "What", m_kind), m_kind);
    QPushButton* browse = nullptr;
    auto* row = fileRow(this, m_file, browse);
    form->addRow(buddyLabel("lblFile", "File or folder", m_file), row);
    m_female = new QLineEdit(this);
    m_female->setObjectName(QStringLiteral("edtFemaleCode"));
    m_female->setMaximumWidth(80);
    form->addRow(buddyLabel("lblFemaleCode", "SEX value of women", m_female), m_female);
    m_yearOnly = new QCheckBox(QStringLiteral("BIRTHDATE holds only the year"), this);
    m_yearOnly->setObjectName(QStringLiteral("chkYearOnly"));
    form->addRow(QString(), m_yearOnly);
    lay->addLayout(form);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    QPushButton* run = addJobButtons(this, lay, "btnImport", "Import");
    // The %1 and %2 placeholders are filled with arg() when the text is used, so a translated text
    // has to keep them.
    m_askText = hiddenText(this, "lblAsk", "The base data's %1 are replaced by those of %2. Go on?");
    m_countsText = hiddenText(this, "lblCounts", "imported %1, skipped %2, problems %3");
    m_noFileText = hiddenText(this, "lblNoFile", "Please name the file (for Quebec: the folder) to read.");

    // The clamp keeps a stale or hand-edited stored value inside the three kinds; for example, 5
    // becomes 2 (Quebec) and -1 becomes 0 (Clubs).
    m_kind->setCurrentIndex(std::clamp(m_ctx.settings.readInteger(kBaseSection, "Kind", 0), 0, 2));
    m_file->setText(q(m_ctx.settings.readString(kBaseSection, "File", "")));
    m_female->setText(q(m_ctx.settings.readString(kBaseSection, "FemaleCode", "W")));
    m_yearOnly->setChecked(m_ctx.settings.readBool(kBaseSection, "YearOnly", false));
    // The female code and the year-only switch only matter for a swimmers file. They are run once
    // here for the restored kind, and again on every change of kind.
    const auto kindChanged = [this] {
        const bool swimmers = m_kind->currentIndex() == Swimmers;
        m_female->setEnabled(swimmers);
        m_yearOnly->setEnabled(swimmers);
    };
    kindChanged();
    connect(m_kind, &QComboBox::currentIndexChanged, this, kindChanged);
    connect(browse, &QPushButton::clicked, this, [this] {
        // Quebec reads a folder, so it asks for a directory; the other kinds ask for a file. Both
        // browsers start from the path already typed.
        const QString f = m_kind->currentIndex() == Quebec
                              ? QFileDialog::getExistingDirectory(this, QString(), m_file->text())
                              : QFileDialog::getOpenFileName(this, QString(), m_file->text(),
                                                             QStringLiteral("Text (*.txt *.tab *.csv);;* (*)"));
        if (!f.isEmpty())
            m_file->setText(f);
    });
    connect(run, &QPushButton::clicked, this, &BaseImportDialog::runImport);
    dumpFormTexts(this);
    translateForm(this);
}

bool BaseImportDialog::runImport() {
    const QString path = m_file->text().trimmed();
    const int kind = m_kind->currentIndex();
    // Quebec needs an existing directory, and the other kinds need an existing regular file. When
    // the path is empty or wrong, the dialog only focuses the field and logs the hint, and saves
    // nothing.
    if (path.isEmpty() || (kind == Quebec ? !QFileInfo(path).isDir() : !QFileInfo(path).isFile())) {
        m_file->setFocus();
        m_log->appendPlainText(m_noFileText->text());
        return false;
    }
    (void)m_ctx.settings.writeInteger(kBaseSection, "Kind", kind);
    (void)m_ctx.settings.writeString(kBaseSection, "File", path.toStdString());
    (void)m_ctx.settings.writeString(kBaseSection, "FemaleCode", m_female->text().trimmed().toStdString());
    (void)m_ctx.settings.writeBool(kBaseSection, "YearOnly", m_yearOnly->isChecked());
    // The registers are replaced, not merged: the user says so first.
    const QString what = kind == Clubs      ? m_kind->itemText(Clubs)
                         : kind == Swimmers ? m_kind->itemText(Swimmers)
                                            : m_kind->itemText(Quebec);
    // The settings are already written above, so a "no" here still keeps what was typed.
    if (!m_ctx.prompter.askYesNo(m_askText->text().arg(what, path).toStdString()))
        return false;
    store::BaseImportOptions opt;
    // An empty female code falls back to "W", the same default the settings use. The stored value
    // stays as typed, even when it is empty.
    opt.femaleCode = m_female->text().trimmed().isEmpty() ? "W" : m_female->text().trimmed().toStdString();
    opt.birthYearOnly = m_yearOnly->isChecked();
    auto progress = makeProgressDialog(this, windowTitle());
    progress->setCancelButton(nullptr); // one transaction per file: it ends whole or not at all
    progress->setMaximum(100);
    // Both callbacks capture the progress dialog by reference. This holds because the import runs
    // synchronously inside this function. processEvents lets the bar and the label repaint while
    // the import works.
    opt.progress = [&progress](int percent) {
        progress->setValue(percent);
        QApplication::processEvents();
    };
    opt.status = [&progress](const std::string& text) {
        progress->setLabelText(q(text));
        QApplication::processEvents();
    };
    store::DmoBase& base = m_ctx.store->base();
    const std::string p = path.toStdString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The kind picks the importer, and all three work on the long-lived base registers with the
    // same options.
    auto r = kind == Clubs      ? store::importClubsFile(base, p, opt)
             : kind == Swimmers ? store::importSwimmersFile(base, p, opt)
                                : store::importQuebec(base, p, opt);
    // The cursor is restored and the progress dialog closed before any notice appears.
    QApplication::restoreOverrideCursor();
    progress->close();
    // A failure of the file as a whole goes to both the log and a notice; nothing is counted then.
    if (!r) {
        m_log->appendPlainText(q(r.error().text()));
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    for (const auto& problem : r->problems)
        m_log->appendPlainText(QStringLiteral("%1:%2: %3").arg(path).arg(problem.line).arg(q(problem.message)));
    m_log->appendPlainText(
        m_countsText->text().arg(r->imported).arg(r->skipped).arg(static_cast<int>(r->problems.size())));
    m_log->appendPlainText(QStringLiteral("Import done"));
    return true;
}

// ---- registration service ----

RegistrationImportDialog::RegistrationImportDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("dlgRegistrationImport"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgRegistrationImport")});
    setWindowTitle(QStringLiteral("Import the swimmer register"));
    resize(620, 420);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("edtAddress"));
    m_address->setPlaceholderText(QStringLiteral("https://"));
    form->addRow(buddyLabel("lblAddress", "Address of the service", m_address), m_address);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("edtUser"));
    form->addRow(buddyLabel("lblUser", "User name", m_user), m_user);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    // The password field is never filled from the settings and never written to them.
    form->addRow(buddyLabel("lblPassword", "Password (not kept)", m_password), m_password);
    QPushButton* browse = nullptr;
    auto* row = fileRow(this, m_file, browse);
    form->addRow(buddyLabel("lblFile", "Or a file fetched before", m_file), row);
    lay->addLayout(form);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    QPushButton* run = addJobButtons(this, lay, "btnImport", "Import");
    m_countsText = hiddenText(this, "lblCounts", "clubs new %1, known %2; swimmers new %3, known %4");
    m_noSourceText = hiddenText(this, "lblNoSource", "Please name the service's address or a file.");
    // The address and user are kept as the command line keeps them; the password never is.
    m_address->setText(q(m_ctx.settings.readString("Registration", "Address", "")));
    m_user->setText(q(m_ctx.settings.readString("Registration", "User", "")));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), m_file->text(),
                                                       QStringLiteral("Lenex (*.lxf *.lef *.zip);;* (*)"));
        if (!f.isEmpty())
            m_file->setText(f);
    });
    connect(run, &QPushButton::clicked, this, &RegistrationImportDialog::runImport);
    dumpFormTexts(this);
    translateForm(this);
}

bool RegistrationImportDialog::runImport() {
    const QString file = m_file->text().trimmed();
    const QString address = m_address->text().trimmed();
    // At least one source is needed. When both are given, the named file wins and the service is
    // not contacted.
    if (file.isEmpty() && address.isEmpty()) {
        m_address->setFocus();
        m_log->appendPlainText(m_noSourceText->text());
        return false;
    }
    // This is declared before the download so that the fetched file stays on disk until
    // loadFromFile has read it. It is removed when the function returns.
    QTemporaryDir tmp; // private to this user, removed with what it holds
    std::string path = file.toStdString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The address and user are saved only when the service is used; reading a local file leaves
    // them unchanged.
    if (file.isEmpty()) {
        (void)m_ctx.settings.writeString("Registration", "Address", address.toStdString());
        (void)m_ctx.settings.writeString("Registration", "User", m_user->text().trimmed().toStdString());
        exchange::RegistrationRequest req;
        req.address = address.toStdString();
        req.user = m_user->text().trimmed().toStdString();
        req.password = m_password->text().toStdString();
        // A temporary directory that could not be made becomes an error outcome, so it takes the
        // same failure path as a failed download.
        auto got = tmp.isValid() ? exchange::downloadRegistrationFile(req, tmp.path().toStdString())
                                 : Outcome<std::string>(makeError("no temporary directory"));
        if (!got) {
            // Every early return after setOverrideCursor restores the cursor first; otherwise the
            // wait cursor would stay.
            QApplication::restoreOverrideCursor();
            m_log->appendPlainText(q(got.error().text()));
            m_ctx.prompter.showNotice(got.error().text(), true);
            return false;
        }
        path = got.value();
    }
    exchange::TLenex doc;
    // loadFromFile only reports success or failure; the reasons are taken from doc.errors() and
    // joined into one text.
    const bool read = doc.loadFromFile(path);
    QApplication::restoreOverrideCursor();
    if (!read) {
        const std::string why = exchange::joinLines(doc.errors());
        m_log->appendPlainText(q(why));
        m_ctx.prompter.showNotice(why, true);
        return false;
    }
    // The wait cursor is set again just for the import into the store, after the load has
    // finished.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto r = exchange::importRegistration(*m_ctx.store, doc);
    QApplication::restoreOverrideCursor();
    if (!r) {
        m_log->appendPlainText(q(r.error().text()));
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    // Warnings from reading the document are logged only after the import itself has succeeded.
    for (const auto& w : doc.warnings())
        m_log->appendPlainText(q(w));
    // The counts separate new records from ones already known, for both clubs and swimmers.
    m_log->appendPlainText(
        m_countsText->text().arg(r->clubsNew).arg(r->clubsExisting).arg(r->swimmersNew).arg(r->swimmersExisting));
    return true;
}

} // namespace wavelo::gui
