#include "gui/LaneSwimmerDialog.h"

#include "core/values/TextLists.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "meet/EntryQueries.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
} // namespace

LaneSwimmerDialog::LaneSwimmerDialog(AppContext& ctx, const QString& title, bool relays, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("dlgLaneSwimmer"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgLaneSwimmer")});
    auto* lay = new QVBoxLayout(this);
    auto* lbl = new QLabel(QStringLiteral("Search"), this);
    lbl->setObjectName(QStringLiteral("lblSearch"));
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("edtSearch"));
    lbl->setBuddy(m_filter);
    lay->addWidget(lbl);
    lay->addWidget(m_filter);
    m_model = new QStandardItemModel(0, 3, this);
    for (const auto& r : meet::EntryQueries(*ctx.store->meet().dbMeeting()).swimmersOfKind(relays)) {
        const std::string name =
            r.first.empty() ? r.name : core::swimmerName(r.name, r.first, store::ruleContext().nameStyle);
        const QDate birth = QDate::fromString(q(r.birth), Qt::ISODate);
        auto* n = new QStandardItem(q(name));
        n->setData(QVariant::fromValue<qlonglong>(r.id), Qt::UserRole);
        auto* y = new QStandardItem(!relays && birth.isValid() ? QString::number(birth.year()) : QString());
        auto* c = new QStandardItem(q(r.club));
        for (QStandardItem* it : {n, y, c})
            it->setEditable(false);
        m_model->appendRow({n, y, c});
    }
    m_model->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Year"), QStringLiteral("Club")});
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setFilterKeyColumn(-1);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("grdSwimmers"));
    m_view->setModel(m_proxy);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setColumnWidth(0, 240);
    lay->addWidget(m_view, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (chosen() > 0)
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_view, &QTableView::doubleClicked, this, [this] {
        if (chosen() > 0)
            accept();
    });
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_proxy->setFilterFixedString(t.trimmed());
        if (m_proxy->rowCount() > 0)
            m_view->selectRow(0);
    });
    m_filter->installEventFilter(this);
    if (m_proxy->rowCount() > 0)
        m_view->selectRow(0);
    resize(520, 460);
    translateForm(this);
    setWindowTitle(title);
}

std::int64_t LaneSwimmerDialog::chosen() const {
    const QModelIndex i = m_view->currentIndex();
    if (!i.isValid())
        return 0;
    return m_proxy->index(i.row(), 0).data(Qt::UserRole).toLongLong();
}

bool LaneSwimmerDialog::eventFilter(QObject* watched, QEvent* e) {
    // Up and Down in the search line move the mark, so the hand stays on the keyboard.
    if (watched == m_filter && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            const int row = std::clamp(m_view->currentIndex().row() + (key == Qt::Key_Down ? 1 : -1), 0,
                                       std::max(0, m_proxy->rowCount() - 1));
            m_view->selectRow(row);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

std::int64_t LaneSwimmerDialog::pick(AppContext& ctx, const QString& title, bool relays, QWidget* parent) {
    LaneSwimmerDialog dlg(ctx, title, relays, parent);
    return dlg.exec() == QDialog::Accepted ? dlg.chosen() : 0;
}

} // namespace wavelo::gui
