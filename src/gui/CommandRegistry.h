#pragma once
// The command set of the main window: one table of every command with its category, shortcut,
// tag and preconditions. Menus and tool buttons are built from it, and its captions and hints come
// from the "ActionList" block of the main window's language section.

#include "gui/FormTranslator.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;

namespace wavelo::gui {

enum class Category {
    File,
    Meet,
    View,
    Clubs,
    Swimmers,
    Events,
    Entries,
    Results,
    Timing,
    Accreditation,
    Swiss,
    Special,
    Help
};

// Tags: commands below 100 store and refresh the current page around their run; 100 marks
// commands that do not touch the page; 100..103 of the View menu are the page switches (page = tag - 100).
inline constexpr int kTagNoPage = 100;

struct CommandDef {
    const char* name;
    Category category;
    const char* shortcut; // "" none
    int tag;
    bool needsMeet; // disabled while no meet is open
    bool built;     // false: a later release carries it out; shown disabled with a note
};

// Every command, in menu order.
const std::vector<CommandDef>& commandTable();
const CommandDef* findCommand(const std::string& name);

// Object name and design-time caption of each category's menu ("mnuFile", "&File").
const char* categoryMenuName(Category c);
const char* categoryDesignCaption(Category c);

// The languages' action list: the QActions of the table, owned by the main window. It takes its
// captions and hints from the "ActionList" block (triples "@name", caption, hint; "." keeps).
class ActionList : public QObject, public ITranslatable {
    Q_OBJECT
public:
    explicit ActionList(QObject* parent);

    QAction* action(const std::string& name) const;
    const std::vector<QAction*>& actions() const { return m_actions; }
    const CommandDef& def(const QAction* a) const;

    void setTexts(const std::vector<std::string>& lines) override;
    std::string getTexts() const override;
    // Text shown as the tooltip of a command that is not available in this release.
    void setNotBuiltText(const QString& text);

private:
    std::vector<QAction*> m_actions;
    std::map<std::string, QAction*> m_byName;
    QString m_notBuilt;
};

} // namespace wavelo::gui
