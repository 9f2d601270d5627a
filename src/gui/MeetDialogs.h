#pragma once
// Deleting meet data: the whole meet, or parts of the open one limited by club, region and nation
// masks.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace wavelo::gui {

struct AppContext;

class DeleteMeetDialog : public QDialog {
    Q_OBJECT
public:
    DeleteMeetDialog(AppContext& ctx, QWidget* parent = nullptr);
    // Carries out the choice after OK (asking first for a whole meet); true when data was deleted.
    bool runDelete();

    QRadioButton* wholeOption() const { return m_whole; }
    QRadioButton* partsOption() const { return m_parts; }
    QComboBox* meetChoice() const { return m_meet; }

private:
    void updateState();

    AppContext& m_ctx;
    QComboBox* m_meet;
    QRadioButton *m_whole, *m_parts;
    QCheckBox *m_entries, *m_swimmers, *m_events;
    QLineEdit *m_club, *m_region, *m_nation;
};

} // namespace wavelo::gui
