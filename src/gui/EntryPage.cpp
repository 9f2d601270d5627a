#include "gui/EntryPage.h"

#include "gui/AppContext.h"
#include "gui/MainWindow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace wavelo::gui {

EntryPage::EntryPage(AppContext& ctx, MainWindow& window, QWidget* parent) : Page(parent), m_ctx(ctx), m_window(window) {
    setObjectName(QStringLiteral("pgEntries"));
    auto* l = new QLabel(QStringLiteral("Entries are edited here."), this);
    l->setObjectName(QStringLiteral("lblEntryPage"));
    l->setAlignment(Qt::AlignCenter);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(l);
}

} // namespace wavelo::gui
