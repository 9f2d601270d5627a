#pragma once
// SDIF and Hy-Tek files from the desktop: the import window (an SDIF or .hy3 entries file: what the
// file is and its teams to tick before anything is stored, then the counts and the log), the SDIF
// export window (entries or results, plain or zipped), and the .hyv invitation both ways.

#include "exchange/Sdif.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace wavelo::gui {

struct AppContext;
struct SdifImportState;

enum class HyTekFile { Sdif, Hy3 };

class SdifImportDialog : public QDialog {
    Q_OBJECT
public:
    SdifImportDialog(AppContext& ctx, HyTekFile kind, QWidget* parent = nullptr);
    ~SdifImportDialog() override;

    // Reads the file named in the file field, shows what it is and lists its teams; false when it
    // does not read.
    bool readFile();
    // Imports the ticked teams of the file read; false when it failed (the log says why).
    bool runImport();
    void tickAll(bool on);

    QLineEdit* fileField() const { return m_file; }
    QCheckBox* createEventsBox() const { return m_createEvents; }
    QLabel* infoLabel() const { return m_info; }
    QListWidget* teamList() const { return m_teams; }
    QLabel* tickedLabel() const { return m_ticked; }
    QPlainTextEdit* logView() const { return m_log; }

private:
    void showTicked();

    AppContext& m_ctx;
    HyTekFile m_kind;
    QLineEdit* m_file = nullptr;
    QCheckBox* m_createEvents = nullptr;
    QLabel* m_info = nullptr;
    QListWidget* m_teams = nullptr;
    QLabel* m_ticked = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_countsText = nullptr;
    QLabel* m_proposedText = nullptr;
    QString m_infoFormat;
    std::unique_ptr<SdifImportState> m_state;
};

class SdifExportDialog : public QDialog {
    Q_OBJECT
public:
    SdifExportDialog(AppContext& ctx, exchange::SdifExportKind kind, QWidget* parent = nullptr);

    exchange::SdifExportOptions options() const;
    bool runExport();

    QLineEdit* fileField() const { return m_file; }
    QCheckBox* zipBox() const { return m_zip; }
    QComboBox* meetTypeBox() const { return m_meetType; }
    QPlainTextEdit* logView() const { return m_log; }

private:
    void saveChoices();

    AppContext& m_ctx;
    exchange::SdifExportKind m_kind;
    QLineEdit* m_file = nullptr;
    QLineEdit* m_clubs = nullptr;
    QLineEdit* m_contact = nullptr;
    QLineEdit* m_phone = nullptr;
    QComboBox* m_meetType = nullptr;
    QCheckBox* m_zip = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_countsText = nullptr;
    QLabel* m_noFileText = nullptr;
    QLabel* m_cancelledText = nullptr;
};

class HyvExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit HyvExportDialog(AppContext& ctx, QWidget* parent = nullptr);
    bool runExport();

    QLineEdit* fileField() const { return m_file; }
    QCheckBox* allowConvertedBox() const { return m_allowConverted; }
    QPlainTextEdit* logView() const { return m_log; }

private:
    AppContext& m_ctx;
    QLineEdit* m_file = nullptr;
    QCheckBox* m_allowConverted = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_doneText = nullptr;
    QLabel* m_noFileText = nullptr;
};

class HyvImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit HyvImportDialog(AppContext& ctx, QWidget* parent = nullptr);
    bool readFile();
    bool runImport();

    QLineEdit* fileField() const { return m_file; }
    QLabel* infoLabel() const { return m_info; }
    QPlainTextEdit* logView() const { return m_log; }

private:
    AppContext& m_ctx;
    QLineEdit* m_file = nullptr;
    QLabel* m_info = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_infoText = nullptr;
    QLabel* m_countsText = nullptr;
};

} // namespace wavelo::gui
