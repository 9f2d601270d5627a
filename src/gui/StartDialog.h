#pragma once
// The first thing a new user sees: four ways to begin instead of an empty form.

#include <QDialog>
#include <QString>

namespace wavelo::gui {

class StartDialog : public QDialog {
    Q_OBJECT
public:
    explicit StartDialog(QWidget* parent = nullptr);
    enum class Choice { None, NewMeet, Restore, Invitation, Language };
    Choice choice() const { return m_choice; }

private:
    Choice m_choice = Choice::None;
};

} // namespace wavelo::gui
