#pragma once
// The results page: one heat at a time, lane by lane.

#include "gui/Page.h"

namespace wavelo::gui {

struct AppContext;
class MainWindow;

class ResultPage : public Page {
    Q_OBJECT
public:
    // Installs the handlers of the commands this page starts into `window`.
    ResultPage(AppContext& ctx, MainWindow& window, QWidget* parent = nullptr);

private:
    AppContext& m_ctx;
    MainWindow& m_window;
};

} // namespace wavelo::gui
