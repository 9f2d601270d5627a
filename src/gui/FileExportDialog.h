#pragma once
// The small file exports of the open meet in one window: the ASA results files and the four
// tab-separated text files (results, participants, club addresses, accreditation list). Each kind
// shows only its own choices; the choices are kept in the settings under the names the older
// program used, so they come back the next time.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace wavelo::gui {

struct AppContext;

enum class FileExportKind { Asa, Results, Participants, Addresses, Accreditation };

class FileExportDialog : public QDialog {
    Q_OBJECT
public:
    FileExportDialog(AppContext& ctx, FileExportKind kind, QWidget* parent = nullptr);

    // Writes the file(s) named in the file field; false when nothing was written (the log says why).
    bool runExport();

    QLineEdit* fileField() const { return m_file; }
    QLineEdit* choiceField() const { return m_choice; }
    QCheckBox* optionBox() const { return m_option; }
    QPlainTextEdit* logView() const { return m_log; }

private:
    void loadChoices();
    void saveChoices();

    AppContext& m_ctx;
    FileExportKind m_kind;
    QLineEdit* m_file = nullptr;
    QLineEdit* m_choice = nullptr; // sessions, events, club mask, region mask or person types
    QCheckBox* m_option = nullptr; // only clubs of the meet, or one file per person type
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_noFileText = nullptr;
    QLabel* m_asaText = nullptr;
    QLabel* m_linesText = nullptr;
};

} // namespace wavelo::gui
