#pragma once
// The main-data page: the meet list on the left, the open meet's main data on the right. Values
// are edited by key and stored through MainData::set, so every check and lock of the data layer
// applies; nothing is written until the page stores its edits (Save, or leaving the page).

#include "gui/Page.h"
#include "store/maindata/MainData.h"

#include <map>
#include <optional>
#include <string>

class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QLabel;

namespace wavelo::gui {

struct AppContext;

class MainDataPage : public Page {
    Q_OBJECT
public:
    MainDataPage(AppContext& ctx, QWidget* parent = nullptr);

    bool canLeave() override;
    void storeEdits() override;
    void refreshPage() override;

    // New meet: clears the form to the defaults in edit mode; nothing exists until it is saved.
    void beginNewMeet();
    bool isNewMeet() const { return m_newMeet; }
    bool isDirty() const { return m_dirty; }
    // Stores pending edits now; false when a value was refused (the field has the focus).
    bool save();
    void cancel();
    void rebuildMeetList();

    // For scripts and tests: the editor of a key.
    QWidget* field(const std::string& key) const;
    // The caption the user sees beside a field, for messages about it.
    std::string fieldCaption(const std::string& key) const;
    void setFieldText(const std::string& key, const QString& value);
    QListWidget* meetList() const { return m_meetList; }

Q_SIGNALS:
    void openMeetRequested(int number);
    void meetSaved();

private:
    QWidget* buildForm();
    void addField(const std::string& key, QWidget* w);
    QString valueOf(const std::string& key) const;
    void show(const store::MainData& d);
    // The form's values put through the data layer's checks; the key of the refused value on failure.
    std::optional<store::MainData> collect(std::string* failedKey, std::string* message) const;
    void updateLaneFields();
    void updateLocks();
    void setEditable(bool on);
    void markDirty();

    AppContext& m_ctx;
    std::map<std::string, QWidget*> m_fields;
    QListWidget* m_meetList = nullptr;
    QLabel* m_meetLabel = nullptr;
    QLabel* m_noMeet = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QWidget* m_form = nullptr;
    bool m_newMeet = false;
    bool m_dirty = false;
    bool m_loading = false;
};

} // namespace wavelo::gui
