#pragma once
// The ranking lists as compact HTML pages: a folder, the events, splits, relay swimmers and the
// points column; one page per event and an index page. The choices are kept in the meet's settings.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace wavelo::gui {

struct AppContext;

class HtmlResultDialog : public QDialog {
    Q_OBJECT
public:
    explicit HtmlResultDialog(AppContext& ctx, QWidget* parent = nullptr);

    // Writes the pages into the folder field's folder; false when nothing was written (the log says why).
    bool runExport();

    QLineEdit* folderField() const { return m_folder; }
    QLineEdit* eventsField() const { return m_events; }
    QPlainTextEdit* logView() const { return m_log; }

private:
    void loadChoices();
    void saveChoices();

    AppContext& m_ctx;
    QLineEdit* m_folder = nullptr;
    QLineEdit* m_events = nullptr;
    QCheckBox* m_splits = nullptr;
    QCheckBox* m_relayNames = nullptr;
    QCheckBox* m_publishOrder = nullptr;
    QComboBox* m_points = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QLabel* m_noFolderText = nullptr;
    QLabel* m_writtenText = nullptr;
};

} // namespace wavelo::gui
