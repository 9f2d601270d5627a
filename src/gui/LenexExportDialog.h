#pragma once
// The invitation, the entries or the results of the open meet as a Lenex file: which events and
// clubs, Lenex 3.0 or the older dialect, zipped or not, and where. The file is written through a
// temporary file, so an export that fails leaves an older file as it was.

#include "exchange/LenexExport.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace wavelo::gui {

struct AppContext;

class LenexExportDialog : public QDialog {
    Q_OBJECT
public:
    LenexExportDialog(AppContext& ctx, exchange::LenexExportKind kind, QWidget* parent = nullptr);

    exchange::LenexExportOptions options() const;
    // Writes the file named in the file field; false when it failed (the log says why).
    bool runExport();

    QLineEdit* fileField() const { return m_file; }
    QLineEdit* eventsField() const { return m_events; }
    QComboBox* dialectBox() const { return m_dialect; }
    QCheckBox* zipBox() const { return m_zip; }
    QPlainTextEdit* logView() const { return m_log; }

private:
    void saveChoices();

    AppContext& m_ctx;
    exchange::LenexExportKind m_kind;
    QLineEdit* m_file = nullptr;
    QLineEdit* m_events = nullptr;
    QLineEdit* m_clubs = nullptr;
    QLineEdit* m_contact = nullptr;
    QComboBox* m_dialect = nullptr;
    QCheckBox* m_zip = nullptr;
    QCheckBox* m_finalOnly = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_countsText = nullptr;
    QLabel* m_noFileText = nullptr;
};

} // namespace wavelo::gui
