#pragma once
// Windows of points and records: the points calculator, the record editor of an age group (with
// the record's splits), the record definition with the generation of record lines, and the import
// and export of record lists.

#include "meet/Records.h"

#include <QDialog>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;

namespace wavelo::gui {

struct AppContext;
class MainWindow;

// The commands ActPCalculator, ActRekordDef, ActRekordImport and ActRekordExport.
void installRecordCommands(MainWindow& window, AppContext& ctx);

// Points of a time and the time of points, with any table offered.
class PointsCalculator : public QDialog {
    Q_OBJECT
public:
    PointsCalculator(AppContext& ctx, QWidget* parent = nullptr);
    // Computes from the time field (or, when it is empty, from the points field); the result text.
    QString calculate();

private:
    AppContext& m_ctx;
    QComboBox *m_table = nullptr, *m_course = nullptr, *m_gender = nullptr;
    QLineEdit *m_discipline = nullptr, *m_time = nullptr, *m_points = nullptr;
    QSpinBox* m_age = nullptr;
    QLabel* m_result = nullptr;
};

// The record lines of one age group; PgUp/PgDn step through the age groups, Shift+PgUp/PgDn
// through the events. Lines are saved when the window leaves them.
class RecordEditor : public QDialog {
    Q_OBJECT
public:
    RecordEditor(AppContext& ctx, int event, int code, QWidget* parent = nullptr);
    bool save();       // writes the lines shown; false (with a message) when a field is wrong
    void newLine();    // at the current line (after the last one when the user says so)
    void deleteLine(); // the current line with its splits
    void editSplits(); // the current line's splits
    void step(bool event, bool forward);
    int event() const { return m_event; }
    int code() const { return m_code; }
    QTableWidget* grid() const { return m_grid; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    void load();
    AppContext& m_ctx;
    int m_event, m_code;
    bool m_relay = false;
    QLabel* m_header = nullptr;
    QTableWidget* m_grid = nullptr;
    std::vector<meet::RecordLine> m_lines;
};

// The meet's own record types, the previous year's type, and the generation of record lines.
class RecordDefinition : public QDialog {
    Q_OBJECT
public:
    RecordDefinition(AppContext& ctx, QWidget* parent = nullptr);
    bool generate();
    void storeTypes();

protected:
    void reject() override;

private:
    AppContext& m_ctx;
    QPlainTextEdit* m_types = nullptr;
    QLineEdit *m_lastYear = nullptr, *m_generate = nullptr, *m_events = nullptr;
    QButtonGroup *m_groups = nullptr, *m_mode = nullptr;
};

// Import (record lists into the record lines) or export (record lines into a file's lists).
class RecordListDialog : public QDialog {
    Q_OBJECT
public:
    RecordListDialog(AppContext& ctx, bool import, QWidget* parent = nullptr);
    void setFile(const QString& path); // import: reads the file's list types into the mapping
    bool run();

private:
    AppContext& m_ctx;
    bool m_import;
    QLineEdit* m_file = nullptr;
    QTableWidget* m_mapping = nullptr;
    QListWidget* m_types = nullptr;
    QComboBox *m_dialect = nullptr, *m_club = nullptr;
    QButtonGroup *m_ages = nullptr, *m_overwrite = nullptr, *m_source = nullptr, *m_mode = nullptr;
    QCheckBox* m_integrate = nullptr;
};

} // namespace wavelo::gui
