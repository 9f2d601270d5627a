#pragma once
// The registers of the base data: clubs with their official address, swimmers of the base and of
// the open meet (with copying between them), and the discipline catalogue. Every change goes
// through the cursors and the save and delete rules of the data layer.

#include "core/Outcome.h"

#include <QDialog>

#include <map>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QTableWidget;
class QHBoxLayout;
class QFormLayout;
class QPushButton;

namespace wavelo::store {
class Table;
}

namespace wavelo::gui {

struct AppContext;

// A list of the table's records over an edit form of some of its fields.
class RecordBrowser : public QDialog {
    Q_OBJECT
public:
    struct Column {
        std::string field;
        const char* caption;
    };
    RecordBrowser(AppContext& ctx, const char* formClass, QWidget* parent);

    QTableWidget* grid() const { return m_grid; }
    QLineEdit* editor(const std::string& field) const;
    void reload();
    // Moves the cursor to the row's record and shows it in the form.
    void selectRow(int row);
    bool saveCurrent();
    bool deleteCurrent();
    void startNew();
    // Typed into the form and not saved yet.
    bool hasUnsavedEdits() const { return m_dirty; }
    void reject() override;

protected:
    void setTable(store::Table* table, std::vector<Column> columns);
    QLineEdit* addEditor(const std::string& field, const char* caption);
    QPushButton* addButton(const char* name, const char* caption);
    virtual void fillForm();
    // Writes the form into the record (the cursor is in edit or insert mode) and posts it.
    virtual Status writeRecord(bool inserting) = 0;
    virtual Status removeRecord() = 0;
    void search(const QString& text);

    AppContext& m_ctx;
    store::Table* m_table = nullptr;
    std::vector<Column> m_columns;
    std::map<std::string, QLineEdit*> m_editors;
    std::vector<QLineEdit*> m_editorOrder; // as the form shows them: the first takes the cursor
    void markEdited() { m_dirty = true; }
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_search = nullptr;
    QFormLayout* m_form = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    bool m_inserting = false;
    bool m_dirty = false;
};

class ClubDialog : public RecordBrowser {
    Q_OBJECT
public:
    ClubDialog(AppContext& ctx, QWidget* parent = nullptr);

protected:
    void fillForm() override;
    Status writeRecord(bool inserting) override;
    Status removeRecord() override;
};

class SwimmerDialog : public RecordBrowser {
    Q_OBJECT
public:
    // `base`: the base register, else the open meet's.
    SwimmerDialog(AppContext& ctx, bool base, QWidget* parent = nullptr);
    // Copies the selected base swimmer into the open meet.
    bool copyToMeet();
    static void updateBaseFromMeet(AppContext& ctx, QWidget* parent);
    QComboBox* genderBox() const { return m_gender; }

protected:
    void fillForm() override;
    Status writeRecord(bool inserting) override;
    Status removeRecord() override;

private:
    bool m_base;
    QComboBox* m_gender = nullptr;
};

class DisciplineDialog : public RecordBrowser {
    Q_OBJECT
public:
    DisciplineDialog(AppContext& ctx, QWidget* parent = nullptr);

protected:
    Status writeRecord(bool inserting) override;
    Status removeRecord() override;
};

} // namespace wavelo::gui
