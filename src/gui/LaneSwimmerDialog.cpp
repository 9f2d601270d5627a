/*
 * Lists the meet's swimmers, or relay teams when `relays` is set, as Name, Year and Club rows in a
 * model seen through a proxy. The proxy matches the search text in any column and, while "All
 * swimmers" is off, keeps only rows flagged as fitting the event. Each name item carries the
 * swimmer id under Qt::UserRole and the fit flag under kFitsRole, and chosen() reads the id from
 * the current proxy row. Opening, typing and toggling all mark the first visible row, and Up and
 * Down in the search line move that mark. pick() runs the dialog modally and returns the id, or 0.
 */
#include "gui/LaneSwimmerDialog.h"

#include "core/values/TextLists.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "meet/EntryQueries.h"
#include "meet/EntryRules.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/RuleContext.h"

#include <QCheckBox>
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

#include <unordered_set>

namespace wavelo::gui {

namespace {
// fromStdString reads the bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// One above Qt::UserRole, which holds the id, so both values sit on the name item in column 0.
constexpr int kFitsRole = Qt::UserRole + 1;

// The search line's filter, and without "All swimmers" only those who fit the event.
class SwimmerFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // invalidateFilter re-runs filterAcceptsRow on every source row; without it a toggle would
    // show no change until the search text changed.
    void setAll(bool all) {
        m_all = all;
        invalidateFilter();
    }

protected:
    // The fit flag is read from column 0 of the source row. Rows that pass go on to the base text
    // filter. m_all starts true, so nothing is hidden for fit before setAll is called.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (!m_all && !sourceModel()->index(row, 0, parent).data(kFitsRole).toBool())
            return false;
        return QSortFilterProxyModel::filterAcceptsRow(row, parent);
    }

private:
    bool m_all = true;
};
} // namespace

LaneSwimmerDialog::LaneSwimmerDialog(AppContext& ctx, const QString& title, bool relays, int event, QWidget* parent)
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
    // Filled only for a real event; the set gives each swimmer below a constant-time lookup.
    std::unordered_set<std::int64_t> fitting;
    if (event > 0)
        for (std::int64_t id : meet::Entries(*ctx.store).swimmersFitting(event))
            fitting.insert(id);
    m_model = new QStandardItemModel(0, 3, this);
    for (const auto& r : meet::EntryQueries(*ctx.store->meet().dbMeeting()).swimmersOfKind(relays)) {
        // With no first name, r.name is shown unchanged; otherwise core::swimmerName combines the
        // two in the configured name style.
        const std::string name =
            r.first.empty() ? r.name : core::swimmerName(r.name, r.first, store::ruleContext().nameStyle);
        // An empty or malformed birth date gives an invalid QDate, and the Year cell stays empty;
        // relays never show a year.
        const QDate birth = QDate::fromString(q(r.birth), Qt::ISODate);
        auto* n = new QStandardItem(q(name));
        n->setData(QVariant::fromValue<qlonglong>(r.id), Qt::UserRole);
        // Without an event every row counts as fitting, so the flag hides nobody.
        n->setData(event <= 0 || fitting.count(r.id) > 0, kFitsRole);
        auto* y = new QStandardItem(!relays && birth.isValid() ? QString::number(birth.year()) : QString());
        auto* c = new QStandardItem(q(r.club));
        for (QStandardItem* it : {n, y, c})
            it->setEditable(false);
        m_model->appendRow({n, y, c});
    }
    m_model->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Year"), QStringLiteral("Club")});
    auto* filter = new SwimmerFilter(this);
    m_proxy = filter;
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Key column -1 matches the text against all three columns, so "1998" finds swimmers by year.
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
    m_all = new QCheckBox(QStringLiteral("All swimmers"), this);
    m_all->setObjectName(QStringLiteral("chkAllSwimmers"));
    // Without an event there is nothing to narrow to, so the box is checked and disabled, and
    // setAll below gives the filter the same state.
    m_all->setChecked(event <= 0);
    m_all->setEnabled(event > 0);
    filter->setAll(event <= 0);
    lay->addWidget(m_all);
    // Toggling can filter away the marked row; marking row 0 keeps a selection whenever any row is
    // visible.
    connect(m_all, &QCheckBox::toggled, this, [this, filter](bool all) {
        filter->setAll(all);
        if (m_proxy->rowCount() > 0)
            m_view->selectRow(0);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    lay->addWidget(buttons);
    // chosen() is 0 when no row is current; OK then does nothing and the dialog stays open. Double
    // click behaves the same.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (chosen() > 0)
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_view, &QTableView::doubleClicked, this, [this] {
        if (chosen() > 0)
            accept();
    });
    // Trimmed, so a stray space does not hide every row.
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_proxy->setFilterFixedString(t.trimmed());
        if (m_proxy->rowCount() > 0)
            m_view->selectRow(0);
    });
    // Lets eventFilter see the line edit's key presses before the line edit handles them.
    m_filter->installEventFilter(this);
    if (m_proxy->rowCount() > 0)
        m_view->selectRow(0);
    resize(520, 460);
    // The title is set after translateForm, so the caller's title is the one shown.
    translateForm(this);
    setWindowTitle(title);
}

// currentIndex is a proxy index; column 0 of that proxy row maps to the name item holding the id.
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
            // The current row is -1 when nothing is marked, so Down gives 0. Down on the last row
            // and Up on row 0 stay put. With no rows the upper bound is max(0, -1) = 0. Returning
            // true keeps the key from the line edit.
            const int row = std::clamp(m_view->currentIndex().row() + (key == Qt::Key_Down ? 1 : -1), 0,
                                       std::max(0, m_proxy->rowCount() - 1));
            m_view->selectRow(row);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// The dialog lives on the stack and is destroyed on return; a cancelled dialog yields 0.
std::int64_t LaneSwimmerDialog::pick(AppContext& ctx, const QString& title, bool relays, int event, QWidget* parent) {
    LaneSwimmerDialog dlg(ctx, title, relays, event, parent);
    return dlg.exec() == QDialog::Accepted ? dlg.chosen() : 0;
}

} // namespace wavelo::gui
