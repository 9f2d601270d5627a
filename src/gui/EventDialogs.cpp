/*
 * Builds the meet chooser for copying an event structure from another meet. It lists the meets
 * that store::meetList finds in the store's data directory, except the meet that is open, and
 * keeps each meet's number in its item. selectedMeet reads that number back from the current row
 * once the dialog has closed.
 */
#include "gui/EventDialogs.h"

#include "core/values/Dates.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace wavelo::gui {

EventMeetDialog::EventMeetDialog(AppContext& ctx, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgSelMeeting"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgSelMeeting")});
    setWindowTitle(QStringLiteral("Choose a meet"));
    auto* lay = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Meet whose event structure is taken over"));
    caption->setObjectName(QStringLiteral("lblSelMeeting"));
    lay->addWidget(caption);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("lbxSelMeeting"));
    caption->setBuddy(m_list);
    // Items keep the order store::meetList returns. The open meet is skipped, so it is never
    // offered as its own source.
    for (const auto& e : store::meetList(ctx.store->dataDir())) {
        if (e.number == ctx.store->openMeetNumber())
            continue;
        // The number is zero-padded to four digits, so meet 7 shows as "M0007". A meet with an
        // empty name shows "New Meeting".
        auto* it = new QListWidgetItem(
            QStringLiteral("M%1  %2  %3  %4")
                .arg(e.number, 4, 10, QLatin1Char('0'))
                .arg(QString::fromStdString(core::shortDate(e.date)),
                     e.name.empty() ? QStringLiteral("New Meeting") : QString::fromStdString(e.name),
                     QString::fromStdString(e.place)),
            m_list);
        // The number stored under Qt::UserRole is what selectedMeet returns; the item text is only
        // for display.
        it->setData(Qt::UserRole, e.number);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    lay->addWidget(m_list);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    // With no other meet in the list, OK stays disabled and only Cancel can close the dialog.
    box->button(QDialogButtonBox::Ok)->setEnabled(m_list->count() > 0);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    lay->addWidget(box);
    resize(460, 320);
    dumpFormTexts(this);
    translateForm(this);
}

int EventMeetDialog::selectedMeet() const {
    const QListWidgetItem* it = m_list->currentItem();
    // Gives 0 when there is no current item, as happens when the list is empty.
    return it ? it->data(Qt::UserRole).toInt() : 0;
}

} // namespace wavelo::gui
