/*
 * Maps what the user is looking at to a help topic and opens that topic's HTML page.
 * helpTopicOfPage and helpTopicOfWindow give a topic name, helpPagePath turns it into a file
 * beside the language's help index, and openHelp hands that file to the desktop. DialogHelpKey,
 * installed on the application, ties a bare F1 in any dialog to this chain.
 */
#include "gui/Help.h"

#include "app/TLanguage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>

#include <array>
#include <utility>

namespace wavelo::gui {

QString helpTopicOfPage(int pageIndex) {
    static const std::array<const char*, 4> pages = {"maindata", "events", "entries", "results"};
    // An index outside 0..3 gives an empty topic, which helpPagePath turns into the contents page.
    return pageIndex >= 0 && pageIndex < static_cast<int>(pages.size()) ? QString::fromLatin1(pages[pageIndex])
                                                                        : QString();
}

QString helpTopicOfWindow(const QWidget* window) {
    if (!window)
        return {};
    // Class and object name are joined and lowercased, so a word may match either one, in any
    // case.
    const QString name =
        (QString::fromLatin1(window->metaObject()->className()) + QLatin1Char(' ') + window->objectName()).toLower();
    // First match wins: the more particular words come before the general ones ("LenexExport"
    // is an exchange window, not a list).
    static const std::array<std::pair<const char*, const char*>, 42> words = {{
        {"lenex", "exchange"},  {"dsv", "exchange"},       {"export", "exchange"},   {"import", "exchange"},
        {"backup", "settings"}, {"restore", "settings"},   {"config", "settings"},   {"lang", "settings"},
        {"chron", "timing"},    {"timing", "timing"},      {"scoreboard", "timing"}, {"colorado", "timing"},
        {"ares", "timing"},     {"score", "scores"},       {"record", "scores"},     {"rekord", "scores"},
        {"points", "scores"},   {"pcalculator", "scores"}, {"team", "scores"},       {"combined", "scores"},
        {"medal", "scores"},    {"fee", "scores"},         {"standing", "scores"},   {"mkbrowse", "scores"},
        {"mkedit", "scores"},   {"vmbrowse", "scores"},    {"vmedit", "scores"},     {"stafform", "lists"},
        {"print", "lists"},     {"preview", "lists"},      {"pagesetup", "lists"},   {"list", "lists"},
        {"ranking", "lists"},   {"seed", "events"},        {"event", "events"},      {"meet", "maindata"},
        {"swimmer", "entries"}, {"club", "entries"},       {"entry", "entries"},     {"base", "entries"},
        {"split", "results"},   {"lane", "results"},
    }};
    // Matching is by substring in table order: a name containing "scoreboard" stops at "timing"
    // before the later "score" could give "scores".
    for (const auto& [word, topic] : words)
        if (name.contains(QLatin1String(word)))
            return QString::fromLatin1(topic);
    return {};
}

QString helpPagePath(const QString& topic) {
    const QString index = QString::fromStdString(app::Lang().helpFile());
    if (!QFileInfo(index).isFile())
        return {};
    if (!topic.isEmpty()) {
        QString page = index;
        // Drops the last five characters, so the index name must end in ".html"; e.g.
        // "help/x.html" with topic "events" gives "help/x/events.html".
        page.chop(5); // ".html"
        page += QLatin1Char('/') + topic + QStringLiteral(".html");
        if (QFileInfo(page).isFile())
            return page;
    }
    // An empty topic or a missing topic page falls back to the contents page.
    return index;
}

bool openHelp(const QString& topic) {
    const QString path = helpPagePath(topic);
    // The desktop is asked only when a path was found.
    return !path.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {

class DialogHelpKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Only F1 with no modifier is taken; Shift+F1 and every other key pass on unchanged.
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F1 ||
            static_cast<QKeyEvent*>(e)->modifiers() != Qt::NoModifier)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        QWidget* window = w ? w->window() : nullptr;
        // Only dialogs: the main window's F1 is its "Help" command, which knows the page.
        if (!qobject_cast<QDialog*>(window))
            return false;
        openHelp(helpTopicOfWindow(window));
        // Consuming the event keeps the dialog's own widgets from also handling F1.
        return true;
    }
};

} // namespace

// The application parents the filter, so the filter lives as long as the application and sees
// events for every object in it.
void installDialogHelpKey(QObject* application) { application->installEventFilter(new DialogHelpKey(application)); }

} // namespace wavelo::gui
