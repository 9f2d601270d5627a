#pragma once
// The federation entry disk and the Swiss formats from the desktop: the window that reads one
// club's entries from a transfer directory in any registered federation format, the SSCHV sets,
// the Swiss Timing entry file, the Lenex to central results converter and the federation's club
// and licence data.

#include <QDialog>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace wavelo::exchange {
class SschvLicenceDownload;
}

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

// A Lenex results file into the SSCHV central results set in a folder; the open meet stays as it is.
class LenexToSschvDialog : public QDialog {
    Q_OBJECT
public:
    explicit LenexToSschvDialog(AppContext& ctx, QWidget* parent = nullptr);

    // Asks (M419) before an earlier set is replaced; false when declined or failed.
    bool runConvert();

    QLineEdit* fileField() const { return m_file; }
    QLineEdit* directoryField() const { return m_dir; }
    QLineEdit* contactField() const { return m_contact; }
    QPlainTextEdit* logView() const { return m_log; }

private:
    AppContext& m_ctx;
    QLineEdit* m_file = nullptr;
    QLineEdit* m_dir = nullptr;
    QLineEdit* m_contact = nullptr;
    QLineEdit* m_phone = nullptr;
    QLabel* m_countsText = nullptr;
    QPlainTextEdit* m_log = nullptr;
};

// The federation's club and licence exports into the base data: fetched (without holding up the
// window) or read from files fetched before, then merged in one transaction.
class LicenceImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit LicenceImportDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~LicenceImportDialog() override;

    // Starts the download; the import follows when both files are in. False when it cannot start.
    bool startDownload();
    // The import of files fetched before (one or two, .zip or .txt); false when it failed.
    bool importFiles(const QStringList& files);
    bool busy() const { return m_busy; }

    QLineEdit* clubsAddressField() const { return m_clubsUrl; }
    QLineEdit* licencesAddressField() const { return m_licencesUrl; }
    QLineEdit* userField() const { return m_user; }
    QLineEdit* passwordField() const { return m_password; }
    QCheckBox* clearBox() const { return m_clear; }
    QPushButton* stopButton() const { return m_stop; }
    QProgressBar* progressBar() const { return m_progress; }
    QPlainTextEdit* logView() const { return m_log; }
    // The year whose licences count (tests fix it; 0 this year).
    void setCurrentYear(int year) { m_year = year; }

    void reject() override;

private:
    bool importBytes(const std::vector<std::pair<std::string, std::string>>& files);
    void setBusy(bool busy);

    AppContext& m_ctx;
    std::unique_ptr<exchange::SschvLicenceDownload> m_download;
    QLineEdit* m_clubsUrl = nullptr;
    QLineEdit* m_licencesUrl = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_clear = nullptr;
    QPushButton* m_fetch = nullptr;
    QPushButton* m_fromFile = nullptr;
    QPushButton* m_stop = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_countsText = nullptr;
    QLabel* m_stoppedText = nullptr;
    QPlainTextEdit* m_log = nullptr;
    bool m_busy = false;
    bool m_stopAsked = false;
    int m_year = 0;
};

// The handlers of the commands these windows serve.
void installSwissCommands(AppContext& ctx, MainWindow& window);

} // namespace wavelo::gui
