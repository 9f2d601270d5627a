#pragma once
// One of the four pages of the main window. Every command asks the page shown whether it may be
// left, lets it store its pending edits and refresh afterwards (see MainWindow::runCommand).

#include <QWidget>

namespace wavelo::gui {

class Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // False when pending edits are invalid; the page has told the user why.
    virtual bool canLeave() { return true; }
    virtual void storeEdits() {}
    virtual void refreshPage() {}
    // Another program wrote to the meet. The page shows it when nothing typed would be lost and
    // returns true; false asks again on the next look. Pages that read afresh whenever they are
    // used need nothing here.
    virtual bool othersWrote() { return true; }
    // Where typing starts when the page is chosen (Ctrl+1 … Ctrl+4, the View menu).
    virtual void takeFocus() {}
    virtual QString helpTopic() const { return objectName(); }
};

} // namespace wavelo::gui
