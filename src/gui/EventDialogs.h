#pragma once
// The meet selection of "copy the event structure of another meet": the meets of the data
// directory, newest first; the open meet is not offered.

#include <QDialog>

class QListWidget;

namespace wavelo::gui {

struct AppContext;

class EventMeetDialog : public QDialog {
    Q_OBJECT
public:
    EventMeetDialog(AppContext& ctx, QWidget* parent = nullptr);
    // The chosen meet's number; 0 when none is chosen.
    int selectedMeet() const;
    QListWidget* meetList() const { return m_list; }

private:
    QListWidget* m_list;
};

} // namespace wavelo::gui
