#pragma once
// The event structure page: periods, events, further stages and age groups.

#include "gui/Page.h"

namespace wavelo::gui {

struct AppContext;
class MainWindow;

class EventPage : public Page {
    Q_OBJECT
public:
    // Installs the handlers of the commands this page starts into `window`.
    EventPage(AppContext& ctx, MainWindow& window, QWidget* parent = nullptr);

private:
    AppContext& m_ctx;
    MainWindow& m_window;
};

} // namespace wavelo::gui
