/*
 * A dialog that writes the meet's results as HTML pages into a folder and logs what was written.
 * The constructor builds named widgets, restores the last choices from the meet's ini section,
 * then connects the buttons. runExport saves the choices, turns them into HtmlResultOptions and
 * calls reports::writeHtmlResults, taking its messages from two hidden labels so they can be
 * translated. The browse and open buttons work on the folder field alone.
 */
#include "gui/HtmlResultDialog.h"

#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "reports/lists/HtmlResultList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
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
#include <algorithm>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kSection = "TdlgHtmlResult";
constexpr const char* kIniSection = "Special";

} // namespace

HtmlResultDialog::HtmlResultDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("dlgHtmlResult"));
    // The form class makes translateForm use this section and lets translateOpenForms reach the
    // dialog on a language switch.
    setProperty("formClasses", QStringList{QString::fromLatin1(kSection)});
    setWindowTitle(QStringLiteral("Results as HTML pages"));
    resize(600, 380);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_events = new QLineEdit(this);
    m_events->setObjectName(QStringLiteral("edtEvents"));
    m_events->setPlaceholderText(QStringLiteral("1-10, 15"));
    form->addRow(buddyLabel("lblEvents", "Events (empty: all)", m_events), m_events);
    m_splits = new QCheckBox(QStringLiteral("Split times under each result"), this);
    // The check boxes and the folder field use their object names as their keys in the meet's ini
    // section too.
    m_splits->setObjectName(QStringLiteral("ChkDoSplits"));
    form->addRow(QString(), m_splits);
    m_relayNames = new QCheckBox(QStringLiteral("Relay swimmers under each relay"), this);
    m_relayNames->setObjectName(QStringLiteral("ChkDoStafNamen"));
    form->addRow(QString(), m_relayNames);
    m_publishOrder = new QCheckBox(QStringLiteral("Order for publications (gender / discipline)"), this);
    m_publishOrder->setObjectName(QStringLiteral("ChkDoPublishOrder"));
    form->addRow(QString(), m_publishOrder);
    m_points = new QComboBox(this);
    m_points->setObjectName(QStringLiteral("cbxPoints"));
    // The item index is the points mode handed to the report, so the order of these three items
    // matters; a translation refills them by position.
    m_points->addItems({QStringLiteral("none"), QStringLiteral("the winner only"), QStringLiteral("every result")});
    form->addRow(buddyLabel("lblPoints", "Points", m_points), m_points);
    auto* folderRow = new QHBoxLayout;
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("EHtmlResultFolder"));
    auto* browse = new QPushButton(QStringLiteral("Browse ..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(browse);
    form->addRow(buddyLabel("lblFolder", "Folder", m_folder), folderRow);
    lay->addLayout(form);
    m_log = makeLogView(this);
    lay->addWidget(m_log, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* run = buttons->addButton(QStringLiteral("Write pages"), QDialogButtonBox::ActionRole);
    run->setObjectName(QStringLiteral("btnExport"));
    run->setDefault(true);
    auto* open = buttons->addButton(QStringLiteral("Open in browser"), QDialogButtonBox::ActionRole);
    open->setObjectName(QStringLiteral("btnOpen"));
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    lay->addWidget(buttons);
    // Hidden labels hold texts runExport reads: in the second, "%1" is the page count and "%2" the
    // folder.
    m_noFolderText = hiddenText(this, "lblNoFolder", "Please choose the folder for the pages.");
    m_writtenText = hiddenText(this, "lblWritten", "%1 pages written to %2");

    loadChoices();
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QString(), m_folder->text());
        if (!d.isEmpty())
            m_folder->setText(d);
    });
    connect(run, &QPushButton::clicked, this, &HtmlResultDialog::runExport);
    connect(open, &QPushButton::clicked, this, [this] {
        // An empty field makes QDir refer to the current directory; index.htm is opened when
        // present, else the folder itself.
        QDir d(m_folder->text().trimmed());
        const QString index =
            d.exists(QStringLiteral("index.htm")) ? d.filePath(QStringLiteral("index.htm")) : QString();
        QDesktopServices::openUrl(QUrl::fromLocalFile(index.isEmpty() ? d.absolutePath() : index));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The template is written before translation, so it holds the built-in texts rather than the
    // current language's.
    dumpFormTexts(this);
    translateForm(this);
}

void HtmlResultDialog::loadChoices() {
    // Without an open meet or its ini, the fields keep their built-in values.
    core::TVelIniFile* ini = m_ctx.store ? m_ctx.store->meetingIni() : nullptr;
    if (!ini)
        return;
    const std::string def = QDir(QDir::homePath()).filePath(QStringLiteral("results-html")).toStdString();
    m_folder->setText(q(ini->readString(kIniSection, "EHtmlResultFolder", def)));
    m_events->setText(q(ini->readString(kIniSection, "EHtmlResultEvents", "")));
    m_splits->setChecked(ini->readBool(kIniSection, "ChkDoSplits", false));
    m_relayNames->setChecked(ini->readBool(kIniSection, "ChkDoStafNamen", false));
    m_publishOrder->setChecked(ini->readBool(kIniSection, "ChkDoPublishOrder", false));
    // A stored value outside the three items is clamped: 5 becomes 2, -1 becomes 0.
    m_points->setCurrentIndex(std::clamp(ini->readInteger(kIniSection, "HtmlPoints", 0), 0, 2));
}

void HtmlResultDialog::saveChoices() {
    core::TVelIniFile* ini = m_ctx.store ? m_ctx.store->meetingIni() : nullptr;
    // Write results are discarded; text values are stored trimmed, as runExport uses them.
    if (!ini)
        return;
    (void)ini->writeString(kIniSection, "EHtmlResultFolder", m_folder->text().trimmed().toStdString());
    (void)ini->writeString(kIniSection, "EHtmlResultEvents", m_events->text().trimmed().toStdString());
    (void)ini->writeBool(kIniSection, "ChkDoSplits", m_splits->isChecked());
    (void)ini->writeBool(kIniSection, "ChkDoStafNamen", m_relayNames->isChecked());
    (void)ini->writeBool(kIniSection, "ChkDoPublishOrder", m_publishOrder->isChecked());
    (void)ini->writeInteger(kIniSection, "HtmlPoints", m_points->currentIndex());
}

bool HtmlResultDialog::runExport() {
    const QString folder = m_folder->text().trimmed();
    // No folder, or no meet to export, stops before anything is saved, with the hint in the log
    // and focus on the folder field.
    if (folder.isEmpty() || !m_ctx.store) {
        m_folder->setFocus();
        m_log->appendPlainText(m_noFolderText->text());
        return false;
    }
    // Choices are saved before writing, so they are kept even when the export fails.
    saveChoices();
    reports::HtmlResultOptions o;
    o.events = m_events->text().trimmed().toStdString();
    o.splits = m_splits->isChecked();
    o.relaySwimmers = m_relayNames->isChecked();
    o.publishOrder = m_publishOrder->isChecked();
    o.list.pointsMode = m_points->currentIndex();
    o.ask = &m_ctx.prompter;
    // The wait cursor covers the whole write and is restored before anything is logged.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto r = reports::writeHtmlResults(*m_ctx.store, o, folder.toStdString());
    QApplication::restoreOverrideCursor();
    if (!r) {
        m_log->appendPlainText(q(r.error().text()));
        return false;
    }
    // The count includes the index page when one was written: three files plus an index log "4
    // pages written to ...".
    const int pages = static_cast<int>(r->files.size()) + (r->indexFile.empty() ? 0 : 1);
    m_log->appendPlainText(m_writtenText->text().arg(pages).arg(folder));
    // The index path is logged first, then each page in the order the writer returned them.
    if (!r->indexFile.empty())
        m_log->appendPlainText(q(r->indexFile));
    for (const auto& f : r->files)
        m_log->appendPlainText(q(f));
    return true;
}

} // namespace wavelo::gui
