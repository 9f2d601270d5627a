/*
 * Shows a welcome window with one button per way to begin. The clicked button's choice is stored
 * and the dialog accepted, so the caller reads choice() after exec; Close rejects and leaves the
 * choice at None.
 */
#include "gui/StartDialog.h"

#include "gui/FormTranslator.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wavelo::gui {

StartDialog::StartDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFStart"));
    setProperty("formClasses", QStringList{QStringLiteral("TFStart")});
    setWindowTitle(QStringLiteral("Welcome"));
    setMinimumWidth(380);
    auto* lay = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("There is no meet yet. How would you like to begin?"));
    intro->setObjectName(QStringLiteral("lblIntro"));
    intro->setWordWrap(true);
    lay->addWidget(intro);
    struct Button {
        const char* name;
        const char* caption;
        Choice choice;
    };
    // Each entry gives a button's object name, its caption with mnemonic, and the choice it
    // records.
    const Button buttons[] = {
        {"btnNewMeet", "&Create a meet", Choice::NewMeet},
        {"btnRestore", "&Open a backup", Choice::Restore},
        {"btnInvitation", "&Import an invitation (Lenex)", Choice::Invitation},
        {"btnLanguage", "Choose the &language", Choice::Language},
    };
    for (const Button& c : buttons) {
        auto* b = new QPushButton(QString::fromLatin1(c.caption));
        b->setObjectName(QString::fromLatin1(c.name));
        // Buttons are made half again as tall as their natural height, e.g. a hint of 24 gives 36.
        b->setMinimumHeight(b->sizeHint().height() * 3 / 2);
        // The choice is captured by value, so each button records its own entry.
        connect(b, &QPushButton::clicked, this, [this, choice = c.choice] {
            m_choice = choice;
            accept();
        });
        lay->addWidget(b);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close);
    box->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("btnClose"));
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(box);
    dumpFormTexts(this);
    translateForm(this);
}

} // namespace wavelo::gui
