#pragma once
// The window a backup or a restore runs under: what the archive is (its info lines and size), the
// files as they are packed or unpacked ("name, n KB"), and Cancel. Cancelling stops between two
// files; the backup and restore functions then leave nothing behind (no partial archive, the old
// meet or base data untouched).

#include "exchange/Backup.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace wavelo::gui {

class BackupProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit BackupProgressDialog(QWidget* parent = nullptr);

    void setInfo(const exchange::BackupInfo& info);
    void setInfoText(const QString& text);
    // For the backup and restore functions: shows each file and keeps the window answering; false
    // once Cancel was pressed.
    exchange::BackupProgress progress();
    bool cancelled() const { return m_cancelled; }

    // Escape or closing the window cancels like the button; the caller closes it when done.
    void reject() override;

    QListWidget* fileList() const { return m_files; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QLabel* m_info = nullptr;
    QListWidget* m_files = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_cancelled = false;
};

} // namespace wavelo::gui
