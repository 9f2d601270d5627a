/*
 * Record browser dialogs over base and meet tables. RecordBrowser shows a store::Table in a
 * read-only grid, keeping each row's bookmark in its first cell, with a form of line editors
 * below; picking a row moves the table there and fills the form. Subclasses add editors, choose
 * the table and columns with setTable, and supply writeRecord and removeRecord, which Save and
 * Delete call before the grid reloads. ClubDialog also edits a club's official address,
 * SwimmerDialog serves the base or the meet register, and DisciplineDialog adds user disciplines.
 */
#include "gui/BaseDialogs.h"

#include "app/TLanguage.h"
#include "core/values/SwimCodes.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "store/base/BaseData.h"
#include "store/base/SwimmerRegister.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// Trimmed editor text, used for every field written.
std::string s(const QLineEdit* e) { return e->text().trimmed().toStdString(); }

// Adapts the prompter for the swimmer register functions, turning any answer other than Yes or No
// into Cancel; the lambdas hold ctx by reference, so the result must not outlive it.
store::SwimmerQuestions questions(AppContext& ctx) {
    store::SwimmerQuestions ask;
    ask.yesNo = [&ctx](const std::string& t) { return ctx.prompter.askYesNo(t); };
    ask.yesNoCancel = [&ctx](const std::string& t) {
        auto a = ctx.prompter.askYesNoCancel(t);
        return a == core::Answer::Yes  ? store::Reply::Yes
               : a == core::Answer::No ? store::Reply::No
                                       : store::Reply::Cancel;
    };
    ask.status = [&ctx](const std::string& t) { ctx.prompter.setStatusText(t); };
    return ask;
}

} // namespace

RecordBrowser::RecordBrowser(AppContext& ctx, const char* formClass, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    // formClass is both the object name and the only entry of the formClasses property.
    setObjectName(QString::fromLatin1(formClass));
    setProperty("formClasses", QStringList{QString::fromLatin1(formClass)});
    resize(900, 600);
    auto* lay = new QVBoxLayout(this);
    auto* searchRow = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("Search"));
    searchLabel->setObjectName(QStringLiteral("lblSearch"));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("edtSearch"));
    m_search->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_search);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    lay->addLayout(searchRow);
    // Only typing searches, through textEdited; text set in code does not.
    connect(m_search, &QLineEdit::textEdited, this, &RecordBrowser::search);

    auto* split = new QSplitter(Qt::Vertical);
    m_grid = new QTableWidget;
    m_grid->setObjectName(QStringLiteral("grdRecords"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid never edits, so every change goes through the form editors below it.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Moving the current cell, by mouse, keys or search, moves the table to that row's record.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) { selectRow(row); });
    split->addWidget(m_grid);
    auto* formHost = new QWidget;
    m_form = new QFormLayout(formHost);
    split->addWidget(formHost);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    lay->addWidget(split, 1);

    m_buttons = new QHBoxLayout;
    connect(addButton("btnNew", "New"), &QPushButton::clicked, this, &RecordBrowser::startNew);
    // Enter in the form saves what was typed; closing is a click (or Escape), never Enter.
    QPushButton* save = addButton("btnSave", "Save");
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &RecordBrowser::saveCurrent);
    connect(addButton("btnDelete", "Delete"), &QPushButton::clicked, this, &RecordBrowser::deleteCurrent);
    m_buttons->addStretch();
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* closeButton = close->button(QDialogButtonBox::Close);
    closeButton->setObjectName(QStringLiteral("btnClose"));
    closeButton->setAutoDefault(false);
    // Close goes through reject(), which asks about unsaved form edits.
    connect(close, &QDialogButtonBox::rejected, this, &RecordBrowser::reject);
    m_buttons->addWidget(close);
    lay->addLayout(m_buttons);
}

// Buttons join the row in the order added, so buttons a subclass adds come after the stretch and
// Close; each has auto-default off.
QPushButton* RecordBrowser::addButton(const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption));
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    m_buttons->addWidget(b);
    return b;
}

// Registers the editor under its field name for editor() and fillForm, and typing marks the form
// edited; names derive from the field, so "Name60" gives edtName60 and lblName60.
QLineEdit* RecordBrowser::addEditor(const std::string& field, const char* caption) {
    auto* e = new QLineEdit;
    e->setObjectName(QStringLiteral("edt") + q(field));
    auto* l = new QLabel(QString::fromUtf8(caption));
    l->setObjectName(QStringLiteral("lbl") + q(field));
    l->setBuddy(e);
    m_form->addRow(l, e);
    m_editors[field] = e;
    m_editorOrder.push_back(e);
    connect(e, &QLineEdit::textEdited, this, [this] { markEdited(); });
    return e;
}

// Null for a field without an editor.
QLineEdit* RecordBrowser::editor(const std::string& field) const {
    auto it = m_editors.find(field);
    return it == m_editors.end() ? nullptr : it->second;
}

// Call it after the editors exist: its reload fills the form, and ClubDialog's fillForm expects
// the address editors.
void RecordBrowser::setTable(store::Table* table, std::vector<Column> columns) {
    m_table = table;
    m_columns = std::move(columns);
    m_grid->setColumnCount(static_cast<int>(m_columns.size()));
    QStringList headers;
    for (const auto& c : m_columns)
        headers << QString::fromUtf8(c.caption);
    m_grid->setHorizontalHeaderLabels(headers);
    reload();
}

void RecordBrowser::reload() {
    // Blocks signals so that rebuilding the grid does not call selectRow for every row; the chosen
    // row is selected explicitly at the end.
    QSignalBlocker block(m_grid);
    m_grid->setRowCount(0);
    // A null table disables the whole dialog; a table that is not open leaves it enabled with an
    // empty grid.
    if (!m_table || !m_table->isOpen()) {
        setEnabled(m_table != nullptr);
        return;
    }
    // The table's current record before the rebuild, so the same record stays selected afterwards,
    // such as the one just saved.
    const auto keep = m_table->bookmark();
    int row = 0, current = -1;
    // Sizes the rows from recordCount up front, grows them when the table yields more, and cuts
    // them to the rows actually read at the end.
    m_grid->setRowCount(static_cast<int>(m_table->recordCount()));
    for (bool ok = m_table->first(); ok && !m_table->eof(); ok = m_table->next(), ++row) {
        if (row >= m_grid->rowCount())
            m_grid->setRowCount(row + 1);
        for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
            auto* it = new QTableWidgetItem(q(m_table->displayText(m_columns[c].field)));
            // Only the first cell carries the record's bookmark, and selectRow reads it from
            // there.
            if (c == 0)
                it->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(m_table->bookmark()));
            m_grid->setItem(row, c, it);
        }
        if (m_table->bookmark() == keep)
            current = row;
    }
    m_grid->setRowCount(row);
    m_grid->resizeColumnsToContents();
    if (row > 0) {
        // Falls back to the first row when the kept record is gone, for example after Delete.
        m_grid->setCurrentCell(current < 0 ? 0 : current, 0);
        selectRow(current < 0 ? 0 : current);
    }
}

void RecordBrowser::selectRow(int row) {
    // Ignores out-of-range rows and rows without a first item.
    if (!m_table || row < 0 || row >= m_grid->rowCount() || !m_grid->item(row, 0))
        return;
    // Cancels any pending edit or insert before moving and leaves new-record mode, so unsaved form
    // text is dropped without asking.
    if (m_table->state() != store::Table::State::Browse)
        m_table->cancel();
    m_inserting = false;
    m_table->gotoBookmark(m_grid->item(row, 0)->data(Qt::UserRole).toLongLong());
    fillForm();
    m_dirty = false;
}

void RecordBrowser::fillForm() {
    // Clears editors whose field the table lacks; subclasses overwrite some editors afterwards.
    for (auto& [field, e] : m_editors)
        e->setText(m_table && m_table->hasField(field) ? q(m_table->displayText(field)) : QString());
}

// Only the form is cleared; the table is not touched until Save, where writeRecord gets inserting
// = true.
void RecordBrowser::startNew() {
    m_inserting = true;
    m_dirty = false;
    for (auto& [field, e] : m_editors)
        e->clear();
    if (!m_editorOrder.empty())
        m_editorOrder.front()->setFocus();
}

void RecordBrowser::reject() {
    // A typed record is not lost by closing: save it, drop it, or stay.
    if (m_dirty && m_table) {
        // The first editor's text names the record in the question.
        const std::string what = m_editorOrder.empty() ? std::string() : s(m_editorOrder.front());
        switch (m_ctx.prompter.askYesNoCancel(app::trf("M434", what))) {
        case core::Answer::Yes:
            // A failed save keeps the dialog open with the typed text.
            if (!saveCurrent())
                return;
            break;
        case core::Answer::No: break;
        case core::Answer::Cancel: return;
        }
    }
    // Cancels any edit still open on the table before the dialog closes.
    if (m_table && m_table->state() != store::Table::State::Browse)
        m_table->cancel();
    m_dirty = false;
    QDialog::reject();
}

bool RecordBrowser::saveCurrent() {
    if (!m_table)
        return false;
    // On failure the edit begun by writeRecord is cancelled and m_inserting stays as it was, so
    // the user can correct the text and save again.
    auto st = writeRecord(m_inserting);
    if (!st) {
        if (m_table->state() != store::Table::State::Browse)
            m_table->cancel();
        m_ctx.prompter.showNotice(st.error().text(), true);
        return false;
    }
    m_inserting = false;
    m_dirty = false;
    // Rebuilds the grid and reselects the table's current record.
    reload();
    return true;
}

bool RecordBrowser::deleteCurrent() {
    // Nothing is deleted while a new record is being typed or the table is empty.
    if (!m_table || m_table->isEmpty() || m_inserting)
        return false;
    auto st = removeRecord();
    if (!st) {
        m_ctx.prompter.showNotice(st.error().text(), true);
        return false;
    }
    // Also reloads when removeRecord returned without removing, as after a declined question.
    reload();
    return true;
}

void RecordBrowser::search(const QString& text) {
    // Empty text does nothing, so clearing the box keeps the current row.
    if (!m_table || text.isEmpty())
        return;
    // Search in the leading field of the order the register is sorted by.
    const auto& idx = m_table->activeIndex();
    if (idx.fields.empty())
        return;
    const std::string field = idx.fields.front();
    // Picks the first row whose cell in that field's column starts with the text, ignoring case,
    // so "ab" finds "Abc"; nothing happens when the field is not a grid column.
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        for (int c = 0; c < static_cast<int>(m_columns.size()); ++c)
            if (m_columns[c].field == field && m_grid->item(r, c) &&
                m_grid->item(r, c)->text().startsWith(text, Qt::CaseInsensitive)) {
                m_grid->setCurrentCell(r, 0);
                return;
            }
    }
}

// --- clubs ---------------------------------------------------------------------------------------

namespace {
// Field and caption of each official address editor, registered as "adr.<field>";
// ClubDialog::fillForm fills them by position, so its values array must keep this order.
const std::pair<const char*, const char*> kAddressFields[] = {
    {"Name", "Address name"}, {"Strasse", "Street"}, {"Strasse2", "Street 2"},        {"PLZ", "Postcode"},
    {"Ort", "Place"},         {"State", "State"},    {"TelefonP", "Phone (private)"}, {"TelefonG", "Phone (work)"},
    {"Telefax", "Fax"},       {"E-Mail", "E-mail"},
};
}

ClubDialog::ClubDialog(AppContext& ctx, QWidget* parent) : RecordBrowser(ctx, "TFKlub", parent) {
    setWindowTitle(QStringLiteral("Clubs"));
    addEditor("KlubAbk", "Code")->setMaxLength(6);
    addEditor("Name60", "Name")->setMaxLength(60);
    addEditor("Name30", "Short name")->setMaxLength(30);
    addEditor("AbkLang", "Long code")->setMaxLength(15);
    addEditor("Region", "Region")->setMaxLength(6);
    addEditor("Nation", "Nation")->setMaxLength(3);
    // The club table has none of these "adr." fields, so the base fillForm clears them before the
    // address is filled in.
    for (const auto& [f, c] : kAddressFields)
        addEditor(std::string("adr.") + f, c);
    auto& base = ctx.store->base();
    setTable(&base.tblKlub(), {{"KlubAbk", "Code"}, {"Name60", "Name"}, {"Region", "Region"}, {"Nation", "Nation"}});
    translateForm(this);
}

void ClubDialog::fillForm() {
    RecordBrowser::fillForm();
    // Reads the official address by club code from the base database, in kAddressFields order.
    auto addr = store::clubAddress(m_ctx.store->base().dbStamm(), nullptr, m_table->asString("KlubAbk"),
                                   store::AddressKind::Official);
    const std::string values[] = {addr.name,  addr.strasse,  addr.strasse2, addr.plz,     addr.ort,
                                  addr.state, addr.telefonP, addr.telefonG, addr.telefax, addr.email};
    int i = 0;
    for (const auto& [f, c] : kAddressFields)
        editor(std::string("adr.") + f)->setText(q(values[i++]));
}

Status ClubDialog::writeRecord(bool inserting) {
    auto& base = m_ctx.store->base();
    store::Table& klub = base.tblKlub();
    // Trims the code and turns it to upper case, so " ab1 " becomes "AB1"; an empty code is
    // refused.
    const std::string code = QString::fromStdString(s(editor("KlubAbk"))).toUpper().toStdString();
    if (code.empty())
        return Error{app::tr("G45"), "KlubAbk", "G45"};
    // For a new club, a lookup without adding refuses a code that already exists, a second lookup
    // with adding creates the club, and the fields below are then written through edit().
    if (inserting) {
        auto found = store::findClub(base, code, false);
        if (!found)
            return found.error();
        if (*found)
            return Error{code + ": " + app::tr("G45"), "KlubAbk", "G45"}; // the code is taken
        found = store::findClub(base, code, true);                        // adds the club with its official address
        if (!found)
            return found.error();
    }
    if (auto st = klub.edit(); !st)
        return st;
    for (const char* f : {"Name60", "Name30", "AbkLang", "Region", "Nation"})
        klub.setString(f, s(editor(f)));
    // Only an existing club gets its code overwritten with the edited one, so editing can change a
    // club's code.
    if (!inserting)
        klub.setString("KlubAbk", code);
    // checkClub runs on the edited record before post; its error returns with the edit open, and
    // saveCurrent cancels it.
    if (auto st = store::checkClub(klub); !st)
        return st;
    if (auto st = klub.post(); !st)
        return st;
    // The official address lives in the base address table under the club's MainAdr.
    store::Table& adr = base.tblAdr();
    const auto id = klub.intValue("MainAdr");
    // Without a MainAdr, or with no address of that id, the address editors are not stored and the
    // save still succeeds.
    if (id && adr.locate("AD-ID", {store::Value(*id)})) {
        if (auto st = adr.edit(); !st)
            return st;
        for (const auto& [f, c] : kAddressFields)
            adr.setString(f, s(editor(std::string("adr.") + f)));
        if (auto st = adr.post(); !st)
            return st;
        return adr.applyUpdates(); // the address cursor holds its posts until applied
    }
    return {};
}

Status ClubDialog::removeRecord() {
    const std::string code = m_table->asString("KlubAbk");
    // Asks only when chkConfDelKlub is set; declining returns success without removing.
    if (m_ctx.config().boolean("Config", "chkConfDelKlub") &&
        !m_ctx.prompter.askYesNo(app::trf("M118", code, m_table->asString("Name60"))))
        return {};
    return m_table->remove();
}

// --- swimmers ------------------------------------------------------------------------------------

SwimmerDialog::SwimmerDialog(AppContext& ctx, bool base, QWidget* parent)
    : RecordBrowser(ctx, base ? "TFSwimerOriginal" : "TFSwimer", parent), m_base(base) {
    // base picks the base register (tblOrgSwim) and its form class, otherwise the open meet's
    // register.
    setWindowTitle(base ? QStringLiteral("Base swimmer register") : QStringLiteral("Swimmer register"));
    addEditor("Name", "Name")->setMaxLength(60);
    addEditor("Vorname", "First name")->setMaxLength(30);
    addEditor("Birthdate", "Birth date")->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    m_gender = new QComboBox;
    m_gender->setObjectName(QStringLiteral("cbxGeschlecht"));
    // Combo index 0 is men and 1 is women; fillForm and writeRecord rely on this order.
    for (int g : {core::Men, core::Women})
        m_gender->addItem(q(core::genderName(g)));
    auto* genderLabel = new QLabel(QStringLiteral("Gender"));
    genderLabel->setObjectName(QStringLiteral("lblGeschlecht"));
    genderLabel->setBuddy(m_gender);
    m_form->addRow(genderLabel, m_gender);
    // activated fires only on a user's choice, so setting the index in fillForm does not mark the
    // form edited.
    connect(m_gender, &QComboBox::activated, this, [this] { markEdited(); });
    addEditor("KlubAbk", "Club")->setMaxLength(6);
    addEditor("Nation", "Nation")->setMaxLength(3);
    addEditor("LizNum", "Licence")->setMaxLength(15);
    if (base) {
        auto* copy = addButton("btnToMeet", "Copy to meet");
        // Copy to meet exists only for the base register and stays disabled when no meet was open
        // at construction.
        copy->setEnabled(ctx.meetOpen());
        connect(copy, &QPushButton::clicked, this, &SwimmerDialog::copyToMeet);
    }
    store::Table* t = nullptr;
    // The meet register without an open meet leaves the table null, and reload disables the
    // dialog.
    if (base)
        t = &ctx.store->base().tblOrgSwim();
    else if (ctx.meetOpen())
        t = &ctx.store->meet().tblSwim();
    if (t && t->isOpen())
        t->setIndex(ctx.config().swimmerTableIndexName());
    // CBSwSearchOrder 1 puts the first name before the name in the grid.
    const bool firstNameFirst = ctx.config().integer("Config", "CBSwSearchOrder") == 1;
    std::vector<Column> cols;
    if (firstNameFirst)
        cols = {{"Vorname", "First name"}, {"Name", "Name"}};
    else
        cols = {{"Name", "Name"}, {"Vorname", "First name"}};
    for (Column c : {Column{"Jahrgang", "Year"}, Column{"KlubAbk", "Club"}, Column{"Nation", "Nation"},
                     Column{"LizNum", "Licence"}})
        cols.push_back(c);
    setTable(t, cols);
    translateForm(this);
}

void SwimmerDialog::fillForm() {
    RecordBrowser::fillForm();
    // Shows the birth date as yyyy-mm-dd, and an invalid date as empty text.
    const QDate d = m_table->asDate("Birthdate");
    editor("Birthdate")->setText(d.isValid() ? d.toString(Qt::ISODate) : QString());
    // Any gender value other than women shows as men.
    m_gender->setCurrentIndex(m_table->asInt("Geschlecht") == core::Women ? 1 : 0);
}

Status SwimmerDialog::writeRecord(bool inserting) {
    store::Table& t = *m_table;
    // Insert or edit begins before validation; an error below leaves it for saveCurrent to cancel.
    if (auto st = inserting ? t.insert() : t.edit(); !st)
        return st;
    const QDate birth = store::parseMainDate(s(editor("Birthdate")));
    // Refuses text that does not parse; an empty field is allowed and leaves the birth date and
    // year unchanged.
    if (!s(editor("Birthdate")).empty() && !birth.isValid())
        return Error{"not a date: " + s(editor("Birthdate")), "Birthdate", ""};
    t.setString("Name", s(editor("Name")));
    t.setString("Vorname", s(editor("Vorname")));
    if (birth.isValid()) {
        t.setDate("Birthdate", birth);
        // Jahrgang follows the birth date's year, so 2010-05-03 gives 2010.
        t.setInt("Jahrgang", birth.year());
    }
    t.setInt("Geschlecht", m_gender->currentIndex() == 1 ? core::Women : core::Men);
    t.setString("KlubAbk", QString::fromStdString(s(editor("KlubAbk"))).toUpper());
    t.setString("Nation", QString::fromStdString(s(editor("Nation"))).toUpper());
    t.setString("LizNum", s(editor("LizNum")));
    // Uses the meet's age date when a meet is open, otherwise today.
    const QDate ageDate = m_ctx.meetOpen() ? m_ctx.store->mainData().ageDate() : QDate::currentDate();
    return store::saveSwimmer(t, m_ctx.store->base().dbStamm(), ageDate);
}

Status SwimmerDialog::removeRecord() {
    auto confirm = [this](const std::string& t) {
        // Asks only when chkConfDelSwimer is set; otherwise every question counts as yes.
        return !m_ctx.config().boolean("Config", "chkConfDelSwimer") || m_ctx.prompter.askYesNo(t);
    };
    if (!m_base)
        return store::deleteMeetSwimmer(m_ctx.store->meet(), *m_table, confirm);
    if (!confirm(m_table->asString("Name") + " " + m_table->asString("Vorname") + "\n" + app::tr("M139")))
        return {};
    return m_table->remove();
}

bool SwimmerDialog::copyToMeet() {
    if (!m_base || !m_ctx.meetOpen() || m_table->isEmpty())
        return false;
    // Copies the current base swimmer into the meet register, asking through the prompter, and
    // returns whether the store reports it copied.
    auto r = store::copyBaseSwimmerToMeet(*m_table, m_ctx.store->meet().tblSwim(), questions(m_ctx));
    if (!r) {
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    return *r;
}

// Merges the meet register into the base register and reports added, updated and skipped counts as
// "+a  ~u  =s", such as "+3  ~1  =20".
void SwimmerDialog::updateBaseFromMeet(AppContext& ctx, QWidget*) {
    if (!ctx.meetOpen())
        return;
    auto r = store::updateBaseFromMeet(ctx.store->meet().tblSwim(), ctx.store->base().tblOrgSwim(),
                                       ctx.store->base().dbStamm(), questions(ctx));
    // Clears any status text the status callback set during the run.
    ctx.prompter.setStatusText({});
    if (!r)
        ctx.prompter.showNotice(r.error().text(), true);
    else
        ctx.prompter.showNotice("+" + std::to_string(r->added) + "  ~" + std::to_string(r->updated) + "  =" +
                                std::to_string(r->skipped));
}

// --- disciplines ---------------------------------------------------------------------------------

DisciplineDialog::DisciplineDialog(AppContext& ctx, QWidget* parent) : RecordBrowser(ctx, "TFDisziplin", parent) {
    setWindowTitle(QStringLiteral("Disciplines"));
    addEditor("Bezeichnung", "Name")->setMaxLength(40);
    addEditor("Faktor", "Relay factor index (0 individual)");
    addEditor("Distanz", "Distance index");
    addEditor("Lage", "Stroke");
    auto* std = addButton("btnStandard", "Add standard disciplines");
    connect(std, &QPushButton::clicked, this, [this] {
        // Writes the standard disciplines into the base database with false as the second
        // argument, and reloads the grid even when that failed.
        auto st = store::writeStandardDisciplines(*m_ctx.store->base().dbStamm(), false);
        if (!st)
            m_ctx.prompter.showNotice(st.error().text(), true);
        reload();
    });
    setTable(
        &ctx.store->base().tblDiszip(),
        {{"ID", "Id"}, {"Bezeichnung", "Name"}, {"Faktor", "Factor"}, {"Distanz", "Distance"}, {"Lage", "Stroke"}});
    translateForm(this);
}

Status DisciplineDialog::writeRecord(bool inserting) {
    // Text that is not a number gives 0, which the Faktor caption calls individual.
    auto num = [this](const char* f) { return QString::fromStdString(s(editor(f))).toInt(); };
    if (inserting) {
        auto r = store::addUserDiscipline(m_ctx.store->base(), num("Faktor"), num("Distanz"), num("Lage"),
                                          s(editor("Bezeichnung")));
        if (!r)
            return r.error();
        // Moving the table to the new id lets reload keep the new discipline selected.
        m_table->locate("ID", {store::Value(static_cast<std::int64_t>(*r))});
        return {};
    }
    // Only the name of an existing discipline is edited; the rules keep a standard one's codes.
    if (auto st = m_table->edit(); !st)
        return st;
    m_table->setString("Bezeichnung", s(editor("Bezeichnung")));
    return m_table->post();
}

Status DisciplineDialog::removeRecord() {
    const int id = m_table->asInt("ID");
    // Always asks, unlike clubs and swimmers; declining returns success and nothing is deleted.
    if (!m_ctx.prompter.askYesNo(m_table->asString("Bezeichnung") + "\n" + app::tr("M177")))
        return {};
    // Deletes through deleteDiscipline by id rather than through the table cursor.
    return store::deleteDiscipline(m_ctx.store->base(), id);
}

} // namespace wavelo::gui
