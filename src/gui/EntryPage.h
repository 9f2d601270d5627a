#pragma once
// The entries page: the meet's swimmers and relay teams and their entries.

#include "gui/Page.h"

namespace wavelo::gui {

struct AppContext;
class MainWindow;

class EntryPage : public Page {
    Q_OBJECT
public:
    // Installs the handlers of the commands this page starts into `window`.
    EntryPage(AppContext& ctx, MainWindow& window, QWidget* parent = nullptr);

private:
    AppContext& m_ctx;
    MainWindow& m_window;
};

} // namespace wavelo::gui
