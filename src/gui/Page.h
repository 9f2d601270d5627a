#pragma once
// One of the four pages of the main window. Every command asks the page shown whether it may be
// left, lets it store its pending edits and refresh afterwards (see MainWindow::runCommand).

#include <QLabel>
#include <QVBoxLayout>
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
    virtual QString helpTopic() const { return objectName(); }
};

// The pages a later release fills in: a short note in their place.
class PlaceholderPage : public Page {
    Q_OBJECT
public:
    PlaceholderPage(const QString& name, const QString& labelName, const QString& text, QWidget* parent = nullptr)
        : Page(parent) {
        setObjectName(name);
        auto* l = new QLabel(text, this);
        l->setObjectName(labelName);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        auto* lay = new QVBoxLayout(this);
        lay->addWidget(l);
    }
};

} // namespace wavelo::gui
