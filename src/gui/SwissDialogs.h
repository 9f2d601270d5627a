#pragma once
// The federation entry disk and the Swiss formats from the desktop: the window that reads one
// club's entries from a transfer directory in any registered federation format.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace wavelo::gui {

struct AppContext;
class MainWindow;

class EntryDiskDialog : public QDialog {
    Q_OBJECT
public:
    explicit EntryDiskDialog(AppContext& ctx, QWidget* parent = nullptr);

    // Shows what the directory holds.
    void describe();
    // Opens the disk, asks (M120), imports; false when refused, declined or failed.
    bool runImport();

    QComboBox* formatBox() const { return m_format; }
    QLineEdit* clubField() const { return m_club; }
    QLineEdit* directoryField() const { return m_dir; }
    QLabel* infoLabel() const { return m_info; }
    QPlainTextEdit* logView() const { return m_log; }

private:
    void formatChanged();

    AppContext& m_ctx;
    QComboBox* m_format = nullptr;
    QLineEdit* m_club = nullptr;
    QLineEdit* m_dir = nullptr;
    QLabel* m_info = nullptr;
    QPlainTextEdit* m_log = nullptr;
};

// Writes one of the three SSCHV transfer sets into a transfer directory.
class SschvExportDialog : public QDialog {
    Q_OBJECT
public:
    SschvExportDialog(AppContext& ctx, int set, QWidget* parent = nullptr);

    // Asks (G25) before the files of an earlier set are replaced; false when declined or failed.
    bool runExport();

    QLineEdit* clubField() const { return m_club; }
    QLineEdit* directoryField() const { return m_dir; }
    QLineEdit* contactField() const { return m_contact; }
    QPlainTextEdit* logView() const { return m_log; }

private:
    AppContext& m_ctx;
    int m_set;
    QLineEdit* m_club = nullptr;
    QLineEdit* m_dir = nullptr;
    QLineEdit* m_contact = nullptr;
    QLineEdit* m_phone = nullptr;
    QLabel* m_info = nullptr;
    QPlainTextEdit* m_log = nullptr;
};

// Replaces the meet's swimmers and entries with those of a Swiss Timing entry file.
class SwissTimingDialog : public QDialog {
    Q_OBJECT
public:
    explicit SwissTimingDialog(AppContext& ctx, QWidget* parent = nullptr);

    bool runImport();

    QLineEdit* fileField() const { return m_file; }
    QPlainTextEdit* logView() const { return m_log; }

private:
    AppContext& m_ctx;
    QLineEdit* m_file = nullptr;
    QPlainTextEdit* m_log = nullptr;
};

// The handlers of the commands these windows serve.
void installSwissCommands(AppContext& ctx, MainWindow& window);

} // namespace wavelo::gui
