#include "gui/ResultPage.h"

#include "gui/AppContext.h"
#include "gui/MainWindow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace wavelo::gui {

ResultPage::ResultPage(AppContext& ctx, MainWindow& window, QWidget* parent) : Page(parent), m_ctx(ctx), m_window(window) {
    setObjectName(QStringLiteral("pgResults"));
    auto* l = new QLabel(QStringLiteral("Results are entered here."), this);
    l->setObjectName(QStringLiteral("lblResultPage"));
    l->setAlignment(Qt::AlignCenter);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(l);
}

} // namespace wavelo::gui
