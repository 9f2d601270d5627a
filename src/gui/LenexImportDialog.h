#pragma once
// The entries of a Lenex file (.lef, .lxf; Lenex 3.0 or the older dialect) into the open meet: read
// the file, check its events against the meet's, tick the clubs and give each its code, import,
// and read the counts and the log. Nothing is written before "Import", and an import that fails
// writes nothing.

#include "exchange/LenexImport.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace wavelo::exchange {
class TLenex;
}

namespace wavelo::gui {

struct AppContext;

class LenexImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit LenexImportDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~LenexImportDialog() override;

    // Reads the file and checks its events; fills the club list. False when it cannot be used (the
    // log says why).
    bool readFile(const QString& path);
    // Imports the ticked clubs; false when the import failed (nothing written; the log says why).
    bool runImport();

    QLineEdit* fileField() const { return m_file; }
    QListWidget* clubList() const { return m_clubs; }
    QLineEdit* codeField() const { return m_code; }
    QPlainTextEdit* logView() const { return m_log; }
    QPushButton* importButton() const { return m_import; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showClubs();
    void updateClubRow(int row);
    void updateState();
    void log(const QString& line);

    AppContext& m_ctx;
    std::unique_ptr<exchange::TLenex> m_doc;
    std::vector<exchange::LenexClubChoice> m_choices;
    QLineEdit* m_file = nullptr;
    QCheckBox* m_createEvents = nullptr;
    QListWidget* m_clubs = nullptr;
    QLineEdit* m_code = nullptr;
    QLabel* m_ticked = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QPushButton* m_import = nullptr;
    bool m_filling = false;
};

} // namespace wavelo::gui
