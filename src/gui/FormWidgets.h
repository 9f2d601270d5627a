#pragma once
// Small builders the dialogs share.

#include <QLabel>
#include <QPlainTextEdit>

class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace wavelo::gui {

// A label for `buddy` (may be null) with an object name, so that the window's language section
// reaches it.
inline QLabel* buddyLabel(const char* name, const char* text, QWidget* buddy, QWidget* parent = nullptr) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// A text the window's language section reaches but nobody sees: formats and messages the code
// fills in later.
inline QLabel* hiddenText(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->hide();
    return l;
}

// The read-only log of an import or export window.
inline QPlainTextEdit* makeLogView(QWidget* parent) {
    auto* log = new QPlainTextEdit(parent);
    log->setObjectName(QStringLiteral("memLog"));
    log->setReadOnly(true);
    return log;
}

// A file row: the field "edtFile" and its browse button "btnBrowse".
QHBoxLayout* fileRow(QWidget* parent, QLineEdit*& field, QPushButton*& browse);

// The button row of a window that does one job: the job's button (the default) and "Close", which
// rejects the window; added at the end of `lay`. Returns the job's button.
QPushButton* addJobButtons(QDialog* dialog, QBoxLayout* lay, const char* name, const char* text);

} // namespace wavelo::gui
