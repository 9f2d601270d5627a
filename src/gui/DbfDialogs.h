#pragma once
// The dBase federation files from the desktop: the KNZB entries export (one club, new or old
// layout) and the Aquabec result export (all clubs or one), each into a transfer directory that is
// emptied after the user agrees.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace wavelo::gui {

struct AppContext;

class DbfExportDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Knzb, Aquabec };
    DbfExportDialog(AppContext& ctx, Kind kind, QWidget* parent = nullptr);

    bool runExport();

    QLineEdit* clubField() const { return m_club; }
    QLineEdit* dirField() const { return m_dir; }
    QCheckBox* oldFormatBox() const { return m_oldFormat; }
    QPlainTextEdit* logView() const { return m_log; }

private:
    AppContext& m_ctx;
    Kind m_kind;
    QLineEdit* m_club = nullptr;
    QLineEdit* m_dir = nullptr;
    QCheckBox* m_oldFormat = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_noDirText = nullptr;
    QLabel* m_countsText = nullptr;
};

} // namespace wavelo::gui
