/*
 * Offers three language lists, for screen, print and help. Each list shows only languages whose
 * file exists, sorted by display name, and each item keeps its language index in Qt::UserRole. The
 * list starts on the language now in use. OK runs apply(), which sets the print and help
 * languages, writes all three choices under "Config" and loads a changed screen language last.
 * needsFirstChoice reports whether no screen language has been saved yet.
 */
#include "gui/LanguageDialog.h"

#include "app/TLanguage.h"
#include "core/settings/SafeFile.h"
#include "gui/FormTranslator.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace wavelo::gui {

namespace {

// Help languages are offered by help-file existence, the others by language-file existence. The
// display name is text G/149 for that language (index plus one), or the language code when that
// text is empty.
void fill(QListWidget* list, bool help, int current) {
    auto& lang = app::Lang();
    std::vector<std::pair<QString, int>> items;
    for (int i = 0; i < app::kNoLanguage; ++i) {
        const bool exists = help ? core::fileExists(lang.helpFileName(i)) : lang.languageFileExists(i);
        if (!exists)
            continue;
        QString name = QString::fromStdString(lang.text("G", 149, i + 1));
        if (name.isEmpty())
            name = QString::fromStdString(app::languageCode(i));
        items.emplace_back(name, i);
    }
    // Sorting by locale reorders rows, which is why each item stores its index rather than relying
    // on row position.
    std::sort(items.begin(), items.end(),
              [](const auto& a, const auto& b) { return a.first.localeAwareCompare(b.first) < 0; });
    for (const auto& [name, index] : items) {
        auto* it = new QListWidgetItem(name, list);
        it->setData(Qt::UserRole, index);
    }
    // When the current language is not offered, no row becomes current and chosen() yields -1 for
    // this list.
    LanguageDialog::select(list, current);
}

// -1 without a current item; apply() then leaves that setting untouched.
int chosen(const QListWidget* list) {
    return list->currentItem() ? list->currentItem()->data(Qt::UserRole).toInt() : -1;
}

} // namespace

LanguageDialog::LanguageDialog(core::IniFileBase& settings, QWidget* parent) : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("TvelFLangSelect"));
    setProperty("formClasses", QStringList{QStringLiteral("TvelFLangSelect")});
    setWindowTitle(QStringLiteral("Language"));
    auto* grid = new QGridLayout(this);
    // Entry i of names, captions and lists belongs to the same column: list name, label name,
    // caption and member pointer. One loop builds all three lists, so the three arrays must stay
    // in the same order.
    const char* names[][2] = {
        {"lbxLanguage", "lblLanguage"}, {"lbxPrnLanguage", "lblPrnLanguage"}, {"lbxHlpLanguage", "lblHlpLanguage"}};
    const char* captions[] = {"Screen", "Print", "Help"};
    QListWidget** lists[] = {&m_screen, &m_print, &m_help};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(QString::fromLatin1(captions[i]));
        l->setObjectName(QString::fromLatin1(names[i][1]));
        *lists[i] = new QListWidget;
        (*lists[i])->setObjectName(QString::fromLatin1(names[i][0]));
        l->setBuddy(*lists[i]);
        grid->addWidget(l, 0, i);
        grid->addWidget(*lists[i], 1, i);
    }
    auto& lang = app::Lang();
    fill(m_screen, false, lang.currentLanguage());
    fill(m_print, false, lang.printLanguage());
    fill(m_help, true, lang.helpLanguage());
    auto* note = new QLabel(QStringLiteral("Some texts change only after the next start."));
    note->setObjectName(QStringLiteral("lblRestartNote"));
    note->setWordWrap(true);
    grid->addWidget(note, 2, 0, 1, 3);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(box, 3, 0, 1, 3);
    dumpFormTexts(this);
    translateForm(this);
}

// Searches by the stored language index, not by row, because rows are sorted by name.
bool LanguageDialog::select(QListWidget* list, int index) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == index) {
            list->setCurrentRow(i);
            return true;
        }
    return false;
}

// Print and help take effect at once. The screen choice is written first and loaded last, and only
// when it differs from the current language.
void LanguageDialog::apply() {
    auto& lang = app::Lang();
    const int screen = chosen(m_screen), print = chosen(m_print), help = chosen(m_help);
    if (screen >= 0)
        m_settings.writeInteger("Config", "lbxLanguage", screen);
    if (print >= 0) {
        lang.setPrintLanguage(print);
        m_settings.writeInteger("Config", "lbxPrnLanguage", print);
    }
    if (help >= 0) {
        lang.setHelpLanguage(help);
        // Writes back what helpLanguage() reports after the set, not the raw choice.
        m_settings.writeInteger("Config", "lbxHlpLanguage", lang.helpLanguage());
    }
    if (screen >= 0 && screen != lang.currentLanguage())
        lang.loadLanguage(screen, true);
}

// A missing key reads as -1, and so does any stored negative value; both count as no choice yet.
bool LanguageDialog::needsFirstChoice(const core::IniFileBase& settings) {
    return settings.readInteger("Config", "lbxLanguage", -1) < 0;
}

} // namespace wavelo::gui
