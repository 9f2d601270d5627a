#pragma once

#include <QMainWindow>

class QStackedWidget;
class QLabel;

namespace wavelo::gui {

// The main window: menu bar, the page area (main data, events, entries, results) and a status bar.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    QStackedWidget* pages() const { return m_pages; }

private:
    void buildMenus();

    QStackedWidget* m_pages = nullptr;
    QLabel* m_meetLabel = nullptr;
};

} // namespace wavelo::gui
