#pragma once
// The time schedule command: pause between heats, automatic start times rounded to some minutes,
// the periods to compute; the estimate is stored and printed through the print dialog.

#include "meet/Schedule.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace wavelo::gui {

struct AppContext;

class ScheduleDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScheduleDialog(AppContext& ctx, QWidget* parent = nullptr);

    meet::ScheduleOptions options() const;
    QLineEdit* periodsField() const { return m_periods; }
    QSpinBox* pauseBox() const { return m_pause; }
    QCheckBox* setStartBox() const { return m_setStart; }
    QSpinBox* roundBox() const { return m_round; }
    // Opens the print dialog over the schedule (the estimate runs when the list starts).
    void print();

private:
    void updateEnabled();
    void saveOptions();

    AppContext& m_ctx;
    QSpinBox* m_pause = nullptr;
    QCheckBox* m_setStart = nullptr;
    QSpinBox* m_round = nullptr;
    QLineEdit* m_periods = nullptr;
};

} // namespace wavelo::gui
