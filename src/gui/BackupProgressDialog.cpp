/*
 * Builds the progress window: an info label, a file list and one Cancel button. Cancel only sets a
 * flag; the callback from progress() adds each reported file, keeps events flowing, and returns
 * false once the flag is set.
 */
#include "gui/BackupProgressDialog.h"

#include "gui/FormTranslator.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace wavelo::gui {

BackupProgressDialog::BackupProgressDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgBackupProgress"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgBackupProgress")});
    setWindowTitle(QStringLiteral("Backup"));
    setWindowModality(Qt::WindowModal);
    resize(480, 320);
    auto* lay = new QVBoxLayout(this);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lblArchiveInfo"));
    m_info->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(m_info);
    m_files = new QListWidget(this);
    m_files->setObjectName(QStringLiteral("lbxFiles"));
    lay->addWidget(m_files, 1);
    auto* buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    lay->addWidget(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &BackupProgressDialog::reject);
    translateForm(this);
}

// Escape, the close box and Cancel all end here; they only set the flag and disable the button, so
// the window stays until the caller hides it.
void BackupProgressDialog::reject() {
    m_cancelled = true;
    m_cancel->setEnabled(false);
}

void BackupProgressDialog::setInfo(const exchange::BackupInfo& info) {
    QString t;
    // Skips empty info lines; the size is whole KB by integer division.
    for (const char* key : {"Info1", "Info2", "Info3"})
        if (!info.value(key).empty())
            t += QString::fromStdString(info.value(key)) + QLatin1Char('\n');
    t += QStringLiteral("%1 KB").arg(info.archiveBytes / 1024);
    setInfoText(t);
}

void BackupProgressDialog::setInfoText(const QString& text) { m_info->setText(text); }

exchange::BackupProgress BackupProgressDialog::progress() {
    // processEvents lets a Cancel click reach reject() between two files, and the flag is read
    // right after it.
    return [this](const std::string& name, std::int64_t kb) {
        m_files->addItem(QStringLiteral("%1, %2 KB").arg(QString::fromStdString(name)).arg(kb));
        m_files->scrollToBottom();
        QApplication::processEvents();
        return !m_cancelled;
    };
}

} // namespace wavelo::gui
