/*
 * Builds two widget groups several dialogs share, naming each widget so a window's language
 * section can reach it.
 */
#include "gui/FormWidgets.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

namespace wavelo::gui {

QHBoxLayout* fileRow(QWidget* parent, QLineEdit*& field, QPushButton*& browse) {
    auto* row = new QHBoxLayout;
    field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("edtFile"));
    browse = new QPushButton(QStringLiteral("Browse ..."), parent);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    // The field takes the row's spare width.
    row->addWidget(field, 1);
    row->addWidget(browse);
    return row;
}

QPushButton* addJobButtons(QDialog* dialog, QBoxLayout* lay, const char* name, const char* text) {
    auto* buttons = new QDialogButtonBox(dialog);
    // ActionRole keeps the box from accepting or rejecting on this button, so the caller must
    // connect its click; Close is wired to reject below.
    auto* run = buttons->addButton(QString::fromUtf8(text), QDialogButtonBox::ActionRole);
    run->setObjectName(QString::fromLatin1(name));
    run->setDefault(true);
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    lay->addWidget(buttons);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    return run;
}

} // namespace wavelo::gui
