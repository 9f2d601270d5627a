#pragma once
// The program's help: HTML pages in the help language, opened in the desktop's browser. The
// contents page is the help file of the language ("wavelo-xde.html"); each topic is a page in the
// directory of the same name ("wavelo-xde/results.html"). F1 opens the topic of whatever the user
// is looking at: the active dialog's group, else the main window's page.

#include <QString>

class QObject;
class QWidget;

namespace wavelo::gui {

// "maindata", "events", "entries", "results" for the four pages (index 0..3); "" for the contents.
QString helpTopicOfPage(int pageIndex);
// The topic of a dialog, from its class and object name; "" when no group fits.
QString helpTopicOfWindow(const QWidget* window);
// The page of `topic` in the help language (the contents when the topic has no page); empty when
// no help file is installed.
QString helpPagePath(const QString& topic);
// Opens the page; false when there is no help file or the desktop could not open it.
bool openHelp(const QString& topic);

// Makes F1 open the topic of the active dialog; the main window handles F1 on its pages itself.
void installDialogHelpKey(QObject* application);

} // namespace wavelo::gui
