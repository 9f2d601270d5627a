#include "gui/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>

namespace wavelo::gui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("Wavelo Meet"));
    resize(1024, 700);

    m_pages = new QStackedWidget(this);
    auto* empty = new QLabel(tr("No meet is open."), m_pages);
    empty->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(empty);
    setCentralWidget(m_pages);

    buildMenus();

    m_meetLabel = new QLabel(this);
    statusBar()->addPermanentWidget(m_meetLabel);
    statusBar()->showMessage(tr("Ready"));
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&Meet"));
    QAction* quit = file->addAction(tr("E&xit"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    menuBar()->addMenu(tr("&Entries"));
    menuBar()->addMenu(tr("&Results"));
    menuBar()->addMenu(tr("&Lists"));
    menuBar()->addMenu(tr("&Timing"));
    menuBar()->addMenu(tr("E&xtras"));
    menuBar()->addMenu(tr("&Help"));
}

} // namespace wavelo::gui
