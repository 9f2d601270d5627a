/*
 * Builds the two accreditation editors and installs their menu commands. Each dialog fills
 * QTableWidgets from meet::Accreditation when it is constructed, and editButtons wires Add,
 * Remove, Save and Close under one table. Save calls the dialog's save(), which rebuilds the
 * records from the cells and returns an error text; the dialog closes only when that text is
 * empty. The person types dialog also lists the meet's persons from the schwimmer table and writes
 * only those whose type or own zones differ from what is stored.
 */
#include "gui/AccreditationDialogs.h"

#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/MainWindow.h"
#include "meet/Accreditation.h"
#include "meet/QueryRows.h"
#include "store/lifecycle/MeetStore.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// Trims before converting, so a cell holding only spaces counts as empty in the save checks.
std::string s(const QString& t) { return t.trimmed().toStdString(); }
// Gives empty text for a cell that has no item, so callers need not test for null.
std::string cell(const QTableWidget* t, int row, int col) {
    const QTableWidgetItem* it = t->item(row, col);
    return it ? s(it->text()) : std::string();
}

// The column count follows the header list; rows start at zero and are added with addRow.
QTableWidget* makeTable(QWidget* parent, const char* name, const QStringList& headers) {
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(headers);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->setVisible(false);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    return t;
}

// Appends one row with one new item per value; columns beyond the list get no item.
void addRow(QTableWidget* t, const QStringList& values) {
    const int r = t->rowCount();
    t->insertRow(r);
    for (int c = 0; c < values.size(); ++c)
        t->setItem(r, c, new QTableWidgetItem(values[c]));
}

// Add, Remove, Save and Close under a table; Save stores and closes, or shows why it cannot.
template <typename D> void editButtons(D* dlg, QVBoxLayout* lay, QTableWidget* table, int columns) {
    // D must provide save() returning an error text, plus the QDialog members used here; every
    // connection uses dlg as its context, so the connections end with the dialog.
    auto* buttons = new QDialogButtonBox(dlg);
    auto button = [&](const char* name, const char* text, QDialogButtonBox::ButtonRole role) {
        auto* b = buttons->addButton(QString::fromLatin1(text), role);
        b->setObjectName(QString::fromLatin1(name));
        // Auto-default is off, so focusing one of these buttons does not make it the one Enter
        // presses.
        b->setAutoDefault(false);
        return b;
    };
    auto* add = button("btnAdd", "Add", QDialogButtonBox::ActionRole);
    auto* remove = button("btnRemove", "Remove", QDialogButtonBox::ActionRole);
    auto* save = button("btnSave", "Save", QDialogButtonBox::AcceptRole);
    auto* close = button("btnClose", "Close", QDialogButtonBox::RejectRole);
    lay->addWidget(buttons);
    // The new row gets an empty item in every column, so cell() and editItem always find items,
    // and editing starts in its first cell.
    QObject::connect(add, &QPushButton::clicked, dlg, [table, columns] {
        QStringList empty;
        for (int i = 0; i < columns; ++i)
            empty << QString();
        addRow(table, empty);
        table->setCurrentCell(table->rowCount() - 1, 0);
        table->editItem(table->item(table->rowCount() - 1, 0));
    });
    // Does nothing while there is no current row, when currentRow() is -1.
    QObject::connect(remove, &QPushButton::clicked, dlg, [table] {
        if (table->currentRow() >= 0)
            table->removeRow(table->currentRow());
    });
    // An error keeps the dialog open with its edits and is shown under the window title.
    QObject::connect(save, &QPushButton::clicked, dlg, [dlg] {
        const QString error = dlg->save();
        if (error.isEmpty())
            dlg->accept();
        else
            QMessageBox::warning(dlg, dlg->windowTitle(), error);
    });
    QObject::connect(close, &QPushButton::clicked, dlg, &QDialog::reject);
}

} // namespace

AccessZoneDialog::AccessZoneDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TdlgAccessZone"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgAccessZone")});
    setWindowTitle(QStringLiteral("Zones"));
    auto* lay = new QVBoxLayout(this);
    m_table = makeTable(this, "grdZones", {QStringLiteral("Id"), QStringLiteral("Name")});
    lay->addWidget(m_table);
    editButtons(this, lay, m_table, 2);
    if (auto zones = meet::Accreditation(*m_ctx.store).zones())
        for (const auto& z : *zones)
            addRow(m_table, {q(z.id), q(z.name)});
    dumpFormTexts(this);
    translateForm(this);
    resize(420, 360);
}

QString AccessZoneDialog::save() {
    std::vector<meet::AccessZone> zones;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        meet::AccessZone z{cell(m_table, r, 0), cell(m_table, r, 1)};
        // Drops rows whose id and name are both empty, so blank rows added with Add are not
        // stored; a row with only one of the two is passed on for saveZones to judge.
        if (!z.id.empty() || !z.name.empty())
            zones.push_back(z);
    }
    // The whole list goes to the store in one call, and its error text becomes the Save warning.
    auto st = meet::Accreditation(*m_ctx.store).saveZones(zones);
    return st ? QString() : q(st.error().text());
}

AccessTypeDialog::AccessTypeDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TdlgAccessType"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgAccessType")});
    setWindowTitle(QStringLiteral("Person types"));
    auto* lay = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pgcAccess"));
    // The Zones column shows a type's zones as one text through zoneText; save parses it back with
    // zoneItems.
    m_types = makeTable(tabs, "grdTypes", {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Zones")});
    m_persons = makeTable(tabs, "grdPersons",
                          {QStringLiteral("No."), QStringLiteral("Name"), QStringLiteral("Club"),
                           QStringLiteral("Type"), QStringLiteral("Own zones")});
    tabs->addTab(m_types, QStringLiteral("Person types"));
    tabs->addTab(m_persons, QStringLiteral("Persons"));
    lay->addWidget(tabs);
    // Add and Remove act on the types table only, so persons can be neither added nor removed
    // here.
    editButtons(this, lay, m_types, 3);
    meet::Accreditation acc(*m_ctx.store);
    if (auto types = acc.types())
        for (const auto& t : *types)
            addRow(m_types, {q(t.id), q(t.name), q(meet::zoneText(t.zones))});
    // Every person of the meet (not the relay teams): number, name and club fixed, type and own
    // zones editable.
    if (const store::Database* db = m_ctx.store->meet().dbMeeting())
        for (const auto& row : meet::detail::rows(
                 *db, "SELECT \"SW-ID\", Name || CASE WHEN IFNULL(Vorname, '') = '' THEN '' ELSE ', ' || Vorname END, "
                      "IFNULL(KlubAbk, ''), IFNULL(AcType, ''), IFNULL(AcZones, '') FROM schwimmer "
                      "WHERE IFNULL(IstStaffel, 0) = 0 ORDER BY Name, Vorname")) {
            // Columns are number, name, club code, type and own zones; the name gets the first
            // name after a comma when there is one, so Name "X" and Vorname "Y" give "X, Y".
            addRow(m_persons, {q(row[0].toText()), q(row[1].toText()), q(row[2].toText()), q(row[3].toText()),
                               q(row[4].toText())});
            // Flags without Qt::ItemIsEditable make number, name and club read-only, while type
            // and own zones keep the default editable flags.
            for (int c = 0; c < 3; ++c)
                m_persons->item(m_persons->rowCount() - 1, c)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
    dumpFormTexts(this);
    translateForm(this);
    resize(620, 440);
}

// Collects the types, checks every person's type against them, stores the types, and then writes
// the persons that changed; a failing check returns before anything is stored.
QString AccessTypeDialog::save() {
    std::vector<meet::AccessType> types;
    for (int r = 0; r < m_types->rowCount(); ++r) {
        meet::AccessType t{cell(m_types, r, 0), cell(m_types, r, 1), meet::zoneItems(cell(m_types, r, 2))};
        // Drops blank rows as the zones dialog does; a row with only zones is still kept.
        if (!t.id.empty() || !t.name.empty() || !t.zones.empty())
            types.push_back(t);
    }
    meet::Accreditation acc(*m_ctx.store);
    // The persons are checked against the new types before anything is stored.
    for (int r = 0; r < m_persons->rowCount(); ++r) {
        const std::string type = cell(m_persons, r, 3);
        // Matches the type id case-insensitively, so a person typed "ab" passes against a type
        // "AB"; an empty type means no type and is not checked.
        if (!type.empty() && std::none_of(types.begin(), types.end(), [&](const meet::AccessType& t) {
                return QString::fromStdString(t.id).compare(q(type), Qt::CaseInsensitive) == 0;
            }))
            return QStringLiteral("%1: there is no person type '%2'").arg(q(cell(m_persons, r, 1)), q(type));
    }
    // Persons are written only after the types were stored; a failure here returns before any
    // person is written.
    if (auto st = acc.saveTypes(types); !st)
        return q(st.error().text());
    // Reads each person's stored type and zones again by the number in column 0 and compares them
    // as text with the cells.
    for (int r = 0; r < m_persons->rowCount(); ++r) {
        auto current =
            meet::detail::rows(*m_ctx.store->meet().dbMeeting(),
                               "SELECT IFNULL(AcType, ''), IFNULL(AcZones, '') FROM schwimmer "
                               "WHERE \"SW-ID\" = ?1",
                               {meet::detail::p(static_cast<std::int64_t>(std::stoll(cell(m_persons, r, 0))))});
        const std::string type = cell(m_persons, r, 3), zones = cell(m_persons, r, 4);
        // Skips unchanged persons; a number that finds no row (empty result) still goes to
        // setPerson.
        if (!current.empty() && current[0][0].toText() == type && current[0][1].toText() == zones)
            continue;
        // Stops at the first person that cannot be set and returns that person's name in front of
        // the error text.
        if (auto st = acc.setPerson(static_cast<std::int64_t>(std::stoll(cell(m_persons, r, 0))), type,
                                    meet::zoneItems(zones));
            !st)
            return q(cell(m_persons, r, 1) + ": " + st.error().text());
    }
    // Empty text means everything was stored, and the Save button closes the dialog.
    return {};
}

// Both handlers do nothing while no meet is open. Each dialog runs modally and takes the action's
// text without its '&' marks as its title, so "&Zones" becomes "Zones"; without the action the
// built-in title stays.
void installAccreditationCommands(AppContext& ctx, MainWindow& window) {
    window.setHandler("ActAccessZoneEdit", [&ctx, &window] {
        if (!ctx.meetOpen())
            return;
        AccessZoneDialog dlg(ctx, &window);
        if (QAction* a = window.action("ActAccessZoneEdit"))
            dlg.setWindowTitle(a->text().remove(QLatin1Char('&')));
        dlg.exec();
    });
    window.setHandler("ActAccessTypEdit", [&ctx, &window] {
        if (!ctx.meetOpen())
            return;
        AccessTypeDialog dlg(ctx, &window);
        if (QAction* a = window.action("ActAccessTypEdit"))
            dlg.setWindowTitle(a->text().remove(QLatin1Char('&')));
        dlg.exec();
    });
}

} // namespace wavelo::gui
