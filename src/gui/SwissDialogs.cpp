#include "gui/SwissDialogs.h"

#include "app/TLanguage.h"
#include "core/settings/TVelIniFile.h"
#include "exchange/EntryDisk.h"
#include "exchange/EntryDiskTransfer.h"
#include "exchange/SschvExport.h"
#include "exchange/SwissTiming.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/MainWindow.h"
#include "store/lifecycle/MeetStore.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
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

// The transfer directory the disk windows start with, and where the last one used is kept.
QString transferDir(AppContext& ctx) {
    QString d = q(ctx.settings.readString("Directory", "DiskRWPath", ""));
    return d.isEmpty() ? QDir::homePath() : d;
}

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
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("memLog"));
    m_log->setReadOnly(true);
    lay->addWidget(m_log, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* run = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::ActionRole);
    run->setObjectName(QStringLiteral("btnImport"));
    run->setDefault(true);
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    lay->addWidget(buttons);

    const QString chosen = q(m_ctx.settings.readString("Datenaustausch", "MeldDiskFormat", ""));
    if (const int i = m_format->findText(chosen); i >= 0)
        m_format->setCurrentIndex(i);
    m_dir->setText(transferDir(m_ctx));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QString(), m_dir->text());
        if (!d.isEmpty()) {
            m_dir->setText(d);
            describe();
        }
    });
    connect(m_dir, &QLineEdit::editingFinished, this, &EntryDiskDialog::describe);
    connect(m_format, qOverload<int>(&QComboBox::currentIndexChanged), this, &EntryDiskDialog::formatChanged);
    connect(run, &QPushButton::clicked, this, &EntryDiskDialog::runImport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    dumpFormTexts(this);
    translateForm(this);
    formatChanged();
}

void EntryDiskDialog::formatChanged() {
    const auto f = exchange::findEntryDiskFormat(m_format->currentData().toString().toStdString());
    m_club->setEnabled(f && f->needsClubCode);
    describe();
}

void EntryDiskDialog::describe() { m_info->setText(q(exchange::describeTransferDir(m_dir->text().toStdString()))); }

bool EntryDiskDialog::runImport() {
    const auto format = exchange::findEntryDiskFormat(m_format->currentData().toString().toStdString());
    if (!format || !m_ctx.meetOpen())
        return false;
    const std::string dir = m_dir->text().trimmed().toStdString();
    (void)m_ctx.settings.writeString("Datenaustausch", "MeldDiskFormat", format->name);
    (void)m_ctx.settings.writeString("Directory", "DiskRWPath", dir);
    if (m_ctx.store->mainData().teamCompetitionType() != 0) {
        m_ctx.prompter.showNotice(app::tr("M335"), true);
        return false;
    }
    exchange::EntryDiskMeet meet = exchange::EntryDiskMeet::load(*m_ctx.store);
    auto disk = exchange::openEntryDisk(*format, {dir, m_club->text().trimmed().toStdString(), &meet});
    if (!disk) {
        m_log->appendPlainText(q(disk.error().text()));
        m_ctx.prompter.showNotice(disk.error().text(), true);
        return false;
    }
    if (!m_ctx.prompter.askYesNo(exchange::entryDiskQuestion(**disk)))
        return false;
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
    if (!r->invalidEntries.empty()) {
        // The list of the entries no meet event took: name, year of birth, discipline, entry time.
        m_log->appendPlainText(QStringLiteral("%1  (%2, %3 %4)")
                                   .arg(windowTitle(), q(r->clubCode))
                                   .arg(r->invalidEntries.size())
                                   .arg(q(app::tr("G5"))));
        m_log->appendPlainText(
            q(app::tr("M4") + "\t" + app::tr("S15") + "\t" + app::tr("S16") + "\t" + app::tr("S17")));
        for (const auto& l : r->invalidEntries)
            m_log->appendPlainText(q(l));
    }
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
    const auto kind = static_cast<exchange::SschvSet>(set);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_info = new QLabel(q(exchange::sschvSetTitle(kind)), this);
    m_info->setObjectName(QStringLiteral("lblSet"));
    form->addRow(QString(), m_info);
    m_club = new QLineEdit(this);
    m_club->setObjectName(QStringLiteral("edtClubCode"));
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
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("memLog"));
    m_log->setReadOnly(true);
    lay->addWidget(m_log, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* run = buttons->addButton(QStringLiteral("Write"), QDialogButtonBox::ActionRole);
    run->setObjectName(QStringLiteral("btnWrite"));
    run->setDefault(true);
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    lay->addWidget(buttons);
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
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    dumpFormTexts(this);
    translateForm(this);
}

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
    auto* row = new QHBoxLayout;
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("edtFile"));
    auto* browse = new QPushButton(QStringLiteral("Browse ..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    row->addWidget(m_file, 1);
    row->addWidget(browse);
    form->addRow(buddyLabel("lblFile", "File", nullptr), row);
    auto* warning = new QLabel(QStringLiteral("Existing entries and swimmers will ALL be replaced."), this);
    warning->setObjectName(QStringLiteral("lblWarning"));
    warning->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
    form->addRow(QString(), warning);
    lay->addLayout(form);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("memLog"));
    m_log->setReadOnly(true);
    lay->addWidget(m_log, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* run = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::ActionRole);
    run->setObjectName(QStringLiteral("btnImport"));
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    lay->addWidget(buttons);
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
    const std::string path = m_file->text().trimmed().toStdString();
    (void)m_ctx.settings.writeString("Zeitmessanlage", "ESwissTimingImportFile", path);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto r = exchange::importSwissTimingFile(*m_ctx.store, path);
    QApplication::restoreOverrideCursor();
    const std::string message = r ? exchange::swissTimingSummary(*r) : "ERROR: " + r.error().text();
    m_log->appendPlainText(q(message));
    m_ctx.prompter.showNotice(message, !r);
    return r.ok();
}

void installSwissCommands(AppContext& ctx, MainWindow& window) {
    window.setHandler("ActReadEntryDisk",
                      [&ctx, &window] { runDialog<EntryDiskDialog>(ctx, window, "ActReadEntryDisk"); });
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
}

} // namespace wavelo::gui
