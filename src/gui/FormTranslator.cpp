/*
 * Translates a live window from the loaded language and describes it back for the translator's
 * template. translateForm walks the window's class chain and hands each section to
 * applyFormSection, which sets the caption and then routes every named block through findComponent
 * to applyBlock. applyBlock picks the widget kind by cast, with refillItems and tabOf serving the
 * list and tab cases. describeForm runs similar kind checks the other way, reading captions, hints
 * and items into a FormDescription, and dumpFormTexts passes that to the language object when a
 * dump directory is set.
 */
#include "gui/FormTranslator.h"

#include "app/TLanguage.h"
#include "gui/QtPrompter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A "." keeps the design-time text, so a block can give a button's tool tip and leave its caption
// (an icon-only button has none).
const std::string* line(const app::FormBlock& b, std::size_t i) {
    // An index past the end also gives null, so a one-line block sets only the caption and an
    // empty block sets nothing.
    return i < b.lines.size() && b.lines[i] != "." ? &b.lines[i] : nullptr;
}

// The tab widget and index when `w` is a page of one.
bool tabOf(QWidget* w, QTabWidget*& tabs, int& index) {
    // A tab page's parent is the tab widget's internal QStackedWidget, whose parent is the
    // QTabWidget itself; both hops must hold, so a page of a plain stacked widget is not taken for
    // a tab.
    QWidget* stack = w->parentWidget();
    if (!stack || !qobject_cast<QStackedWidget*>(stack))
        return false;
    tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    if (!tabs)
        return false;
    index = tabs->indexOf(w);
    return index >= 0;
}

void refillItems(const app::FormBlock& b, QComboBox* combo, QListWidget* list) {
    if (b.lines.size() < 2)
        return;
    QStringList items;
    for (std::size_t i = 1; i < b.lines.size(); ++i)
        items << q(b.lines[i]);
    if (combo) {
        // The selection is kept by position, not by text, since the translated items differ; if
        // the new list is shorter the selection is cleared, e.g. index 3 with two new items
        // becomes -1.
        int pos = combo->currentIndex();
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(pos < combo->count() ? pos : -1);
    } else {
        int pos = list->currentRow();
        list->clear();
        list->addItems(items);
        list->setCurrentRow(pos < list->count() ? pos : -1);
    }
}

void applyBlock(QObject* o, const app::FormBlock& b) {
    // An ITranslatable takes the whole block and is checked before any widget kind, so it gets no
    // generic label or button handling.
    if (auto* t = dynamic_cast<ITranslatable*>(o)) {
        t->setTexts(b.lines);
        return;
    }
    const std::string* first = line(b, 0);
    const std::string* second = line(b, 1);
    if (auto* a = qobject_cast<QAction*>(o)) {
        if (first)
            a->setText(q(*first));
        if (second)
            a->setToolTip(q(*second));
        return;
    }
    if (auto* m = qobject_cast<QMenu*>(o)) {
        if (first)
            m->setTitle(q(*first));
        if (second)
            m->setToolTip(q(*second));
        return;
    }
    // Actions and menus were handled above; any other object that is not a widget has no text to
    // set.
    auto* w = qobject_cast<QWidget*>(o);
    if (!w)
        return;
    QTabWidget* tabs = nullptr;
    int tabIndex = -1;
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (first)
            l->setText(q(*first));
        if (second)
            l->setToolTip(q(*second));
    } else if (auto* btn = qobject_cast<QAbstractButton*>(w)) {
        if (first)
            btn->setText(q(*first));
        if (second)
            btn->setToolTip(q(*second));
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (first)
            g->setTitle(q(*first));
        if (second)
            g->setToolTip(q(*second));
    } else if (tabOf(w, tabs, tabIndex)) {
        // A tab page takes only its tab text; a second line is not used.
        if (first)
            tabs->setTabText(tabIndex, q(*first));
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (first && *first != ".")
            c->setToolTip(q(*first));
        refillItems(b, c, nullptr);
    } else if (auto* lw = qobject_cast<QListWidget*>(w)) {
        if (first && *first != ".")
            lw->setToolTip(q(*first));
        refillItems(b, nullptr, lw);
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
        if (first && *first != ".")
            pe->setToolTip(q(*first));
        // The memo's text is the lines after the tool tip joined with newlines; a block with only
        // the tool tip keeps the current text.
        if (b.lines.size() > 1) {
            QStringList text;
            for (std::size_t i = 1; i < b.lines.size(); ++i)
                text << q(b.lines[i]);
            pe->setPlainText(text.join(QLatin1Char('\n')));
        }
    } else if (first) {
        // Any other named widget takes only a tool tip from its first line.
        w->setToolTip(q(*first));
    }
}

QObject* findComponent(QWidget* window, const std::string& name) {
    const QString n = q(name);
    if (window->objectName() == n)
        return nullptr; // the window itself has only its caption
    // findChild searches the whole child tree; a name that matches nothing gives null and the
    // caller skips the block.
    return window->findChild<QObject*>(n);
}

} // namespace

std::vector<std::string> formClassChain(const QWidget* window) {
    std::vector<std::string> chain;
    // With no formClasses property the object name is the one fallback; a window with neither
    // gives an empty chain and is not translated.
    for (const QString& c : window->property("formClasses").toStringList())
        chain.push_back(c.toStdString());
    if (chain.empty() && !window->objectName().isEmpty())
        chain.push_back(window->objectName().toStdString());
    return chain;
}

void applyFormSection(QWidget* window, const app::FormSection& section) {
    if (section.caption) {
        std::string c = *section.caption;
        // A leading '$' is dropped first; a caption that is then empty, or '.', leaves the title
        // unchanged.
        if (!c.empty() && c[0] == '$')
            c.erase(0, 1);
        if (!c.empty() && c != ".")
            window->setWindowTitle(q(c));
    }
    // Blocks are applied in section order, so a later block for the same name overrides an earlier
    // one.
    for (const auto& b : section.blocks)
        if (QObject* o = findComponent(window, b.name))
            applyBlock(o, b);
}

void translateForm(QWidget* window) {
    // Sections run base first, so a derived class's section overwrites what the base section set
    // for the same components; a class with no section is skipped.
    for (const auto& cls : formClassChain(window))
        if (auto s = app::Lang().formSection(cls))
            applyFormSection(window, *s);
}

void translateOpenForms() {
    // Only windows that carry a formClasses property are retranslated; a window named only by its
    // object name is left as it is.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!formClassChain(w).empty() && w->property("formClasses").isValid())
            translateForm(w);
}

app::FormDescription describeForm(const QWidget* window) {
    app::FormDescription form;
    auto chain = formClassChain(window);
    // The template is named after the last, most derived class of the chain.
    form.className = chain.empty() ? window->objectName().toStdString() : chain.back();
    form.caption = window->windowTitle().toStdString();
    // findChildren is recursive, so nested widgets are listed too; unnamed children and Qt's
    // internal "qt_" objects are skipped because no block can address them.
    for (QObject* o : window->findChildren<QObject*>()) {
        if (o->objectName().isEmpty() || o->objectName().startsWith(QLatin1String("qt_")))
            continue;
        app::ComponentDescription c;
        c.name = o->objectName().toStdString();
        // A tab page is not recognised here and is described by its own widget kind; a list box
        // records only its hint, not its items.
        if (auto* t = dynamic_cast<ITranslatable*>(o)) {
            c.kind = app::ComponentKind::Translatable;
            c.translatableTexts = t->getTexts();
        } else if (qobject_cast<QAction*>(o)) {
            continue; // captions of commands come from the action list block
        } else if (auto* m = qobject_cast<QMenu*>(o)) {
            c.kind = app::ComponentKind::MenuItem;
            c.caption = m->title().toStdString();
        } else if (auto* l = qobject_cast<QLabel*>(o)) {
            c.kind = app::ComponentKind::Label;
            c.caption = l->text().toStdString();
            c.hint = l->toolTip().toStdString();
        } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
            c.kind = app::ComponentKind::Button;
            c.caption = b->text().toStdString();
            c.hint = b->toolTip().toStdString();
        } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
            c.kind = app::ComponentKind::GroupBox;
            c.caption = g->title().toStdString();
            c.hint = g->toolTip().toStdString();
        } else if (auto* cb = qobject_cast<QComboBox*>(o)) {
            c.kind = app::ComponentKind::ComboBox;
            c.hint = cb->toolTip().toStdString();
            for (int i = 0; i < cb->count(); ++i)
                c.items.push_back(cb->itemText(i).toStdString());
        } else if (auto* lw = qobject_cast<QListWidget*>(o)) {
            c.kind = app::ComponentKind::ListBox;
            c.hint = lw->toolTip().toStdString();
        } else if (auto* pe = qobject_cast<QPlainTextEdit*>(o)) {
            c.kind = app::ComponentKind::Memo;
            c.hint = pe->toolTip().toStdString();
            // The memo's whole text goes in as a single item.
            c.items.push_back(pe->toPlainText().toStdString());
        } else if (auto* w = qobject_cast<QWidget*>(o)) {
            c.kind = app::ComponentKind::Control;
            c.hint = w->toolTip().toStdString();
        } else {
            continue;
        }
        form.components.push_back(std::move(c));
    }
    return form;
}

void dumpFormTexts(const QWidget* window) {
    // Without a dump directory the walk over all children is skipped.
    if (app::Lang().textDumpDirectory().empty())
        return;
    // const_cast because the prompter takes a non-const parent widget.
    QtPrompter prompter(const_cast<QWidget*>(window));
    app::Lang().dumpFormTexts(describeForm(window), &prompter);
}

} // namespace wavelo::gui
