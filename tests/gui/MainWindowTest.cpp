#include "gui/MainWindow.h"

#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QtTest>

class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensAndCloses() {
        wavelo::gui::MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.menuBar()->actions().size() >= 5);
        QVERIFY(w.pages()->count() >= 1);
        QVERIFY(w.statusBar() != nullptr);
        QVERIFY(w.close());
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
