#include "gui/EventPage.h"

#include "gui/AppContext.h"
#include "gui/MainWindow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace wavelo::gui {

EventPage::EventPage(AppContext& ctx, MainWindow& window, QWidget* parent) : Page(parent), m_ctx(ctx), m_window(window) {
    setObjectName(QStringLiteral("pgEvents"));
    auto* l = new QLabel(QStringLiteral("The event structure is edited here."), this);
    l->setObjectName(QStringLiteral("lblEventPage"));
    l->setAlignment(Qt::AlignCenter);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(l);
}

} // namespace wavelo::gui
