#pragma once
// DSV files from the desktop: the import window (a club entry list, a definitions list or a result
// list; what the file is shows before anything is stored) and the export window (the definitions
// list, club entry lists, the meet result list or club result lists, plain or zipped).

#include "exchange/DsvExport.h"

#include <QDate>
#include <QDialog>
#include <QTime>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace wavelo::gui {

struct AppContext;

class DsvImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit DsvImportDialog(AppContext& ctx, QWidget* parent = nullptr);

    // Reads the file named in the file field and shows what it is; false when it does not read.
    bool readFile();
    // Imports the file read; false when it failed (the log says why).
    bool runImport();

    QLineEdit* fileField() const { return m_file; }
    QCheckBox* createEventsBox() const { return m_createEvents; }
    QLabel* infoLabel() const { return m_info; }
    QPlainTextEdit* logView() const { return m_log; }

private:
    AppContext& m_ctx;
    QLineEdit* m_file = nullptr;
    QCheckBox* m_createEvents = nullptr;
    QLabel* m_info = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_infoText = nullptr;
    QLabel* m_countsText = nullptr;
};

class DsvExportDialog : public QDialog {
    Q_OBJECT
public:
    DsvExportDialog(AppContext& ctx, exchange::DsvExportKind kind, QWidget* parent = nullptr);

    exchange::DsvExportOptions options() const;
    bool runExport();

    QLineEdit* fileField() const { return m_file; }
    QCheckBox* zipBox() const { return m_zip; }
    QComboBox* formatBox() const { return m_format; }
    QLineEdit* deadlineField() const { return m_deadline; }
    QPlainTextEdit* logView() const { return m_log; }

    // "01.03.2025 18:00", "2025-03-01" or empty (no deadline); false when it does not read.
    static bool parseDeadline(const QString& text, QDate& date, QTime& time);

private:
    void saveChoices();

    AppContext& m_ctx;
    exchange::DsvExportKind m_kind;
    QLineEdit* m_file = nullptr;
    QLineEdit* m_clubs = nullptr;
    QLineEdit* m_organizer = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_contact = nullptr;
    QLineEdit* m_email = nullptr;
    QCheckBox* m_zip = nullptr;
    QComboBox* m_format = nullptr;   // format 7, format 4
    QLineEdit* m_deadline = nullptr; // the definitions list's entry deadline
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_countsText = nullptr;
    QLabel* m_noFileText = nullptr;
    QLabel* m_badDeadlineText = nullptr;
};

} // namespace wavelo::gui
