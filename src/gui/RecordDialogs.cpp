/*
 * Provides the record tools: a points calculator that turns a time into points or points into a
 * time for a chosen table, pool and discipline; a grid editor for the record lines of one event
 * and age group, with steps between groups and events and a split-time subdialog; a dialog that
 * keeps the meet's extra record types and generates record lines; and a Lenex import and export
 * dialog with a mapping per list. The editor keeps m_lines in step with the grid rows and saves
 * every row before a step, insert, split edit or close, so a row that does not parse blocks the
 * move. installRecordCommands connects the four commands to the main window.
 */
#include "gui/RecordDialogs.h"

#include "app/TLanguage.h"
#include "core/values/Nations.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "exchange/Lenex.h"
#include "exchange/RecordLists.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/MainWindow.h"
#include "meet/PointTable.h"
#include "meet/QueryRows.h"
#include "meet/Results.h"
#include "meet/TRennTable.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// Trims the text, so everything read through s loses surrounding spaces before it is parsed or
// stored.
std::string s(const QString& t) { return t.trimmed().toStdString(); }

// Sets the object name and returns the same widget, so a widget can be created and named in one
// expression.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel* label(const char* name, const char* text, QWidget* buddy = nullptr) {
    auto* l = named(new QLabel(QString::fromLatin1(text)), name);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QPushButton* button(const char* name, const char* text) {
    return named(new QPushButton(QString::fromLatin1(text)), name);
}

// Radio buttons in a group box; ids from 0 in order.
QButtonGroup* radios(QWidget* owner, QGroupBox* box, const std::vector<std::pair<const char*, const char*>>& items,
                     int checked) {
    // The group is owned by owner and the layout by box; ids follow the order of items, so
    // checkedId gives the item's index, or -1 when none is checked.
    auto* group = new QButtonGroup(owner);
    auto* lay = new QVBoxLayout(box);
    int id = 0;
    for (const auto& [name, text] : items) {
        auto* r = named(new QRadioButton(QString::fromLatin1(text)), name);
        group->addButton(r, id);
        // Only the item whose id equals checked starts on; a checked value out of range leaves all
        // of them off.
        r->setChecked(id == checked);
        lay->addWidget(r);
        ++id;
    }
    return group;
}

// Blank text is a valid zero time and leaves why untouched; otherwise why gets the first problem
// found, and the value is 0 when the text did not parse.
core::SwimTime readTime(const QString& text, std::string& why) {
    const std::string t = s(text);
    if (t.empty())
        return 0;
    // The form of the text is checked first, and only text that passes is parsed.
    why = core::timeTextProblem(t);
    const core::SwimTime v = why.empty() ? core::parseTime(t) : 0;
    // A parsed value of zero or less, or above kMaxTime, is refused as well, but it is still
    // returned, so callers must test why, as every caller here does.
    if (why.empty() && (v <= 0 || v > core::kMaxTime))
        why = "'" + t + "' is not a swim time (like 1:02.34)";
    return v;
}

// Times of 10 or less give empty text, so a zero time leaves a blank cell or field; other times
// are formatted and trimmed.
QString timeText(core::SwimTime t) { return t > 10 ? q(core::trim(core::formatTime(t))) : QString(); }

} // namespace

// ---- points calculator ----

PointsCalculator::PointsCalculator(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("FPCalculator"));
    setProperty("formClasses", QStringList{QStringLiteral("TFPCalculator")});
    auto* form = new QFormLayout;
    m_table = named(new QComboBox, "cbxTable");
    // Each entry shows its caption and keeps the stored table name as item data, which calculate
    // passes to openPointTable.
    for (const auto& c : meet::pointTableChoices(ctx.store->definitionsDir()))
        m_table->addItem(q(c.caption), q(c.stored));
    if (ctx.meetOpen()) {
        // The meet's table is matched by its stored name without regard to case
        // (MatchFixedString); a name not in the list gives -1, and the first entry is chosen.
        const int i = m_table->findData(q(ctx.store->mainData().pointFile()), Qt::UserRole, Qt::MatchFixedString);
        m_table->setCurrentIndex(std::max(0, i));
    }
    form->addRow(label("lblTable", "Points table", m_table), m_table);
    m_course = named(new QComboBox, "cbxCourse");
    m_course->addItems({QStringLiteral("25 m"), QStringLiteral("50 m"), QStringLiteral("25 yd")});
    // The pool index follows the order 25 m, 50 m, 25 yd; without a meet, 50 m is preselected.
    m_course->setCurrentIndex(ctx.meetOpen() ? ctx.store->mainData().poolIndex() : 1);
    form->addRow(label("lblCourse", "Pool", m_course), m_course);
    m_discipline = named(new QLineEdit(QStringLiteral("100 FR")), "edtDiscipline");
    form->addRow(label("lblDiscipline", "Discipline", m_discipline), m_discipline);
    m_gender = named(new QComboBox, "cbxGender");
    // The combobox index is passed to the table as the gender.
    m_gender->addItems({q(core::genderName(0)), q(core::genderName(1)), q(core::genderName(2))});
    form->addRow(label("lblGender", "Gender", m_gender), m_gender);
    m_age = named(new QSpinBox, "edtAge");
    m_age->setRange(0, 120);
    form->addRow(label("lblAge", "Age", m_age), m_age);
    m_time = named(new QLineEdit, "edtTime");
    m_time->setPlaceholderText(QStringLiteral("1:02.34"));
    form->addRow(label("lblTime", "Time", m_time), m_time);
    m_points = named(new QLineEdit, "edtPoints");
    form->addRow(label("lblPoints", "Points", m_points), m_points);
    m_result = named(new QLabel, "lblResult");
    auto* calc = button("btnCalc", "Calculate");
    auto* close = button("btnClose", "Close");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(calc);
    buttons->addWidget(close);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(m_result);
    lay->addLayout(buttons);
    connect(calc, &QPushButton::clicked, this, [this] { calculate(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // A time typed and Enter gives the points; points typed and Enter give the time.
    connect(m_time, &QLineEdit::returnPressed, this, [this] {
        // Clearing the other field sets the direction, because calculate converts from the time
        // whenever the time field is not blank.
        m_points->clear();
        calculate();
    });
    connect(m_points, &QLineEdit::returnPressed, this, [this] {
        // With the time field cleared, calculate reads the points and converts them to a time.
        m_time->clear();
        calculate();
    });
    // Neither button is default or auto-default, so Enter in a field only runs its returnPressed
    // handler and never also clicks Calculate or Close.
    calc->setDefault(false);
    calc->setAutoDefault(false);
    close->setAutoDefault(false);
    translateForm(this);
}

// Checks the discipline first, then the table, then converts whichever field holds input; the
// outcome goes to the result label and is also returned.
QString PointsCalculator::calculate() {
    const auto d = meet::parseDisciplineText(s(m_discipline->text()));
    QString out;
    // The table is opened on every call with the pool index as its course, so a change in either
    // combobox counts at once.
    auto table = meet::openPointTable(s(m_table->currentData().toString()), m_ctx.store->definitionsDir(),
                                      m_course->currentIndex());
    // An unreadable discipline shows "? " and the text as typed, ahead of any table error.
    if (!d) {
        out = QStringLiteral("? ") + m_discipline->text();
    } else if (!table) {
        out = q(table.error().text());
    } else if (!m_time->text().trimmed().isEmpty()) {
        std::string why;
        const core::SwimTime t = readTime(m_time->text(), why);
        if (!why.empty()) {
            out = q(why);
        } else {
            // The points are written into their field as well as into the result label.
            const int p = (*table)->points(*d, m_gender->currentIndex(), t, m_age->value());
            m_points->setText(QString::number(p));
            out = QString::number(p);
        }
    } else {
        bool ok = false;
        // Points text that is not a whole number skips the table and leaves an empty time and "-".
        const int p = m_points->text().trimmed().toInt(&ok);
        const core::SwimTime t = ok ? (*table)->timeForPoints(*d, m_gender->currentIndex(), p, m_age->value()) : 0;
        m_time->setText(timeText(t));
        // "-" when no positive time came back.
        out = t > 0 ? timeText(t) : QStringLiteral("-");
    }
    m_result->setText(out);
    return out;
}

// ---- record editor ----

namespace {
// The order of the grid's columns; ColCount is their number and sizes the row of cells in load.
enum Column { ColType, ColTime, ColDate, ColName, ColFirst, ColClub, ColYear, ColPlace, ColCount };
}

RecordEditor::RecordEditor(AppContext& ctx, int event, int code, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_event(event), m_code(code) {
    setObjectName(QStringLiteral("FRekorde"));
    setProperty("formClasses", QStringList{QStringLiteral("TFRekorde")});
    setWindowTitle(QStringLiteral("Rekorde bearbeiten"));
    m_header = named(new QLabel, "lblHeader");
    QFont f = m_header->font();
    f.setBold(true);
    m_header->setFont(f);
    // One grid row per entry of m_lines, in the same order; save, Delete and Splits index m_lines
    // by grid row.
    m_grid = named(new QTableWidget(0, ColCount), "grdRekorde");
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Type"), QStringLiteral("Time"), QStringLiteral("Date"),
                                       QStringLiteral("Name"), QStringLiteral("First name"), QStringLiteral("Club"),
                                       QStringLiteral("Year"), QStringLiteral("Place")});
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* buttons = new QHBoxLayout;
    auto* prevEvent = button("btnPrevEvent", "<< Event");
    auto* prevGroup = button("btnPrevGroup", "< Age group");
    auto* nextGroup = button("btnNextGroup", "Age group >");
    auto* nextEvent = button("btnNextEvent", "Event >>");
    auto* add = button("btnNew", "New");
    auto* del = button("btnDelete", "Delete");
    auto* splits = button("btnSplits", "Splits");
    auto* close = button("btnClose", "Close");
    for (QPushButton* b : {prevEvent, prevGroup, nextGroup, nextEvent})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton* b : {add, del, splits, close}) {
        buttons->addWidget(b);
        b->setAutoDefault(false);
    }
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_header);
    lay->addWidget(m_grid, 1);
    lay->addLayout(buttons);
    // step(true, …) moves between events and step(false, …) between the age groups of the current
    // event; each step saves first.
    connect(prevEvent, &QPushButton::clicked, this, [this] { step(true, false); });
    connect(nextEvent, &QPushButton::clicked, this, [this] { step(true, true); });
    connect(prevGroup, &QPushButton::clicked, this, [this] { step(false, false); });
    connect(nextGroup, &QPushButton::clicked, this, [this] { step(false, true); });
    connect(add, &QPushButton::clicked, this, &RecordEditor::newLine);
    connect(del, &QPushButton::clicked, this, &RecordEditor::deleteLine);
    connect(splits, &QPushButton::clicked, this, &RecordEditor::editSplits);
    // Close accepts only when every row saved; otherwise the dialog stays open on the cell at
    // fault.
    connect(close, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    resize(860, 360);
    translateForm(this);
    // Fills the header and rows for the event and age group given to the constructor.
    load();
}

void RecordEditor::load() {
    meet::Records records(*m_ctx.store);
    // A cursor over the events; when m_event is not found, the header text and m_relay keep their
    // earlier values.
    meet::TRennTable cursor(*m_ctx.store->meet().dbMeeting(), m_ctx.store->base().dbStamm(), m_ctx.store->meetingIni());
    std::string ageText;
    if (cursor.gotoEvent(m_event)) {
        // More than one leg makes it a relay: first name and year are hidden, and save stores them
        // empty and 0.
        m_relay = cursor.legs() > 1;
        ageText = cursor.ageRangeText(m_code, true);
        m_header->setText(q(app::tr("M28") + std::to_string(m_event) + "   " + cursor.disciplineText() + "  " +
                            cursor.genderText() + "  " + ageText));
    }
    // m_lines is reloaded from the store and the grid rebuilt from it, so grid text not yet saved
    // is replaced by what the store holds.
    m_lines = records.lines(records.rnIdOf(m_event), m_code);
    m_grid->setRowCount(0);
    const auto types = meet::meetRecordTypes(*m_ctx.store);
    for (const auto& l : m_lines) {
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        // The club cell shows the nation when the line has no club; dates appear as YYYY-MM-DD and
        // years only when positive.
        const QString cells[ColCount] = {q(l.type),
                                         timeText(l.time),
                                         l.date.isValid() ? l.date.toString(Qt::ISODate) : QString(),
                                         q(l.name),
                                         q(l.firstName),
                                         q(l.club.empty() ? l.nation : l.club),
                                         l.yearOfBirth > 0 ? QString::number(l.yearOfBirth) : QString(),
                                         q(l.place)};
        for (int c = 0; c < ColCount; ++c)
            m_grid->setItem(row, c, new QTableWidgetItem(cells[c]));
        // The tooltip of the type cell gives the record type's name.
        m_grid->item(row, ColType)->setToolTip(q(core::recordTypeName(l.type, types)));
    }
    m_grid->setColumnHidden(ColFirst, m_relay);
    m_grid->setColumnHidden(ColYear, m_relay);
    // Selects the first row so that, when there is a row, one is current after each load.
    if (m_grid->rowCount() > 0)
        m_grid->selectRow(0);
}

bool RecordEditor::save() {
    meet::Records records(*m_ctx.store);
    // Rows beyond m_lines are skipped; rows are written through records.update one by one, and the
    // first failure marks its cell and returns false, with the earlier rows already stored.
    for (int row = 0; row < m_grid->rowCount() && row < static_cast<int>(m_lines.size()); ++row) {
        meet::RecordLine l = m_lines[static_cast<size_t>(row)];
        // A cell without an item reads as empty text.
        const auto cell = [&](int c) {
            return m_grid->item(row, c) ? m_grid->item(row, c)->text().trimmed() : QString();
        };
        const std::string where = app::tr("M28") + std::to_string(m_event) + ", " + s(cell(ColType)) + ": ";
        // Types are stored in upper case, e.g. "mr" becomes "MR".
        l.type = core::toUpperUtf8(s(cell(ColType)));
        std::string why;
        // A blank time cell is valid and stores a zero time.
        l.time = readTime(cell(ColTime), why);
        if (!why.empty()) {
            m_ctx.prompter.showNotice(where + why, true);
            m_grid->setCurrentCell(row, ColTime);
            return false;
        }
        // An empty cell clears the date; any other text must be YYYY-MM-DD or the row is refused.
        l.date = cell(ColDate).isEmpty() ? QDate() : QDate::fromString(cell(ColDate), Qt::ISODate);
        if (!cell(ColDate).isEmpty() && !l.date.isValid()) {
            m_ctx.prompter.showNotice(where + "'" + s(cell(ColDate)) + "' is not a date (YYYY-MM-DD)", true);
            m_grid->setCurrentCell(row, ColDate);
            return false;
        }
        l.name = s(cell(ColName));
        l.firstName = m_relay ? std::string() : s(cell(ColFirst));
        const std::string club = s(cell(ColClub));
        // Three upper-case letters are a nation; anything else is a club code.
        const bool nation = club.size() == 3 && core::toUpperUtf8(club) == club &&
                            core::Nations::instance().nationName(club).size() > 0;
        // E.g. "ABC" counts as a nation only when Nations has a name for it; "abc" or "ABCD"
        // always stays a club.
        l.club = nation ? std::string() : club;
        // When the cell holds a club, the line's stored nation is kept, not cleared.
        l.nation = nation ? club : l.nation;
        l.yearOfBirth = m_relay ? 0 : cell(ColYear).toInt();
        l.place = s(cell(ColPlace));
        if (auto st = records.update(l); !st) {
            m_ctx.prompter.showNotice(where + st.error().text(), true);
            m_grid->setCurrentCell(row, ColType);
            return false;
        }
        // m_lines takes the row only after the store accepted it, so it keeps matching what is
        // stored.
        m_lines[static_cast<size_t>(row)] = l;
    }
    return true;
}

void RecordEditor::newLine() {
    // Saving first keeps grid edits from being replaced by the load that follows the insert.
    if (!save())
        return;
    meet::Records records(*m_ctx.store);
    meet::RecordLine l;
    l.rnId = records.rnIdOf(m_event);
    l.code = m_code;
    // The first built-in type the age group does not have yet.
    l.type = "MR";
    // When the age group already has every meet type, the line keeps MR.
    for (const auto& t : meet::meetRecordTypes(*m_ctx.store))
        if (std::none_of(m_lines.begin(), m_lines.end(), [&](const auto& x) { return x.type == t.code; })) {
            l.type = t.code;
            break;
        }
    // The new line takes the current row's sort position; with no current row the position is 0,
    // and on the last row a yes to G139 also gives 0.
    int row = m_grid->currentRow();
    int at = 0;
    if (row >= 0 && row < static_cast<int>(m_lines.size())) {
        at = m_lines[static_cast<size_t>(row)].sort;
        if (row == static_cast<int>(m_lines.size()) - 1 && m_ctx.prompter.askYesNo(app::tr("G139")))
            at = 0; // after the last line
    }
    auto id = records.insert(l, at);
    if (!id) {
        m_ctx.prompter.showNotice(id.error().text(), true);
        return;
    }
    // After the reload, the cursor moves to the inserted line, found by the id insert returned.
    load();
    for (int r = 0; r < static_cast<int>(m_lines.size()); ++r)
        if (m_lines[static_cast<size_t>(r)].id == *id)
            m_grid->setCurrentCell(r, ColType);
}

void RecordEditor::deleteLine() {
    const int row = m_grid->currentRow();
    if (row < 0 || row >= static_cast<int>(m_lines.size()))
        return;
    // A failed remove is shown, but the grid reloads either way and so shows what the store holds.
    if (auto st = meet::Records(*m_ctx.store).remove(m_lines[static_cast<size_t>(row)].id); !st)
        m_ctx.prompter.showNotice(st.error().text(), true);
    load();
}

void RecordEditor::editSplits() {
    const int row = m_grid->currentRow();
    // Nothing happens without a current row or when the rows do not save.
    if (row < 0 || row >= static_cast<int>(m_lines.size()) || !save())
        return;
    meet::Records records(*m_ctx.store);
    const meet::RecordLine& l = m_lines[static_cast<size_t>(row)];
    // One field per 50 m, the last holding the final time; e.g. n = 4 shows 50, 100, 150 and 200
    // m, the 200 m field filled from l.time.
    const int n = records.splitPositions(l.rnId);
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("FRSplits"));
    dlg.setProperty("formClasses", QStringList{QStringLiteral("TFRSplits")});
    auto* form = new QFormLayout;
    std::vector<QLineEdit*> edits;
    for (int k = 1; k <= n; ++k) {
        // Fields 1 to n-1 come from l.splits, so l.splits must hold at least n-1 entries.
        auto* e = new QLineEdit(timeText(k == n ? l.time : l.splits[static_cast<size_t>(k - 1)]));
        e->setObjectName(QStringLiteral("edtSplit%1").arg(k));
        form->addRow(QStringLiteral("%1 m").arg(k * 50), e);
        edits.push_back(e);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* lay = new QVBoxLayout(&dlg);
    lay->addLayout(form);
    lay->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    translateForm(&dlg);
    dlg.setWindowTitle(q(core::recordTypeName(l.type, meet::meetRecordTypes(*m_ctx.store))));
    if (dlg.exec() != QDialog::Accepted)
        return;
    std::vector<core::SwimTime> values;
    // Every field is read before anything is stored; the first bad one is named by its distance,
    // e.g. "150 m: …" for the third field, and nothing is saved.
    for (size_t k = 0; k < edits.size(); ++k) {
        std::string why;
        values.push_back(readTime(edits[k]->text(), why));
        if (!why.empty()) {
            m_ctx.prompter.showNotice(std::to_string((k + 1) * 50) + " m: " + why, true);
            return;
        }
    }
    // values holds the fields in order, the last being the final time.
    if (auto st = records.saveSplits(l.id, values); !st)
        m_ctx.prompter.showNotice(st.error().text(), true);
    load();
}

void RecordEditor::step(bool event, bool forward) {
    // A row that fails to save keeps the editor on the current event and age group.
    if (!save())
        return;
    meet::TRennTable cursor(*m_ctx.store->meet().dbMeeting(), m_ctx.store->base().dbStamm(), m_ctx.store->meetingIni());
    // Age-group steps stay within the current event: at the first or last group the code stays the
    // same, but the grid still reloads.
    if (!event) {
        if (!cursor.gotoEvent(m_event))
            return;
        const auto groups = cursor.ageGroups();
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.code == m_code; });
        if (it == groups.end())
            return;
        if (forward && it + 1 != groups.end())
            m_code = (it + 1)->code;
        else if (!forward && it != groups.begin())
            m_code = (it - 1)->code;
        load();
        return;
    }
    // Event numbers in ascending order straight from the meet database; when m_event is not among
    // them, nothing moves.
    const auto numbers =
        meet::detail::rows(*m_ctx.store->meet().dbMeeting(), "SELECT Nummer FROM rennen ORDER BY Nummer");
    std::vector<int> events;
    for (const auto& r : numbers)
        events.push_back(meet::detail::intOf(r[0]));
    auto it = std::find(events.begin(), events.end(), m_event);
    if (it == events.end())
        return;
    // At either end nothing moves and the grid is not reloaded.
    if (forward && it + 1 != events.end())
        ++it;
    else if (!forward && it != events.begin())
        --it;
    else
        return;
    // The same record type stays selected when the new age group has it.
    const int row = m_grid->currentRow();
    // The type is taken before load replaces m_lines.
    const std::string type =
        row >= 0 && row < static_cast<int>(m_lines.size()) ? m_lines[static_cast<size_t>(row)].type : std::string();
    m_event = *it;
    // The new event starts at its first age group; when it has none, m_code keeps the previous
    // group's code.
    if (cursor.gotoEvent(m_event) && !cursor.ageGroups().empty())
        m_code = cursor.ageGroups().front().code;
    load();
    // When several rows share the type, the last one found ends up selected; when none does,
    // load's first-row selection stays.
    for (int r = 0; r < static_cast<int>(m_lines.size()); ++r)
        if (m_lines[static_cast<size_t>(r)].type == type)
            m_grid->selectRow(r);
}

void RecordEditor::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown) {
        // Page Up and Page Down step back and forward by age group, and by event with Shift held.
        step(e->modifiers() & Qt::ShiftModifier, e->key() == Qt::Key_PageDown);
        return;
    }
    QDialog::keyPressEvent(e);
}

void RecordEditor::reject() {
    // Escape and closing the window go through here and are refused while a row does not save.
    if (save())
        QDialog::reject();
}

// ---- record definition ----

RecordDefinition::RecordDefinition(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("FRekordDef"));
    setProperty("formClasses", QStringList{QStringLiteral("TFRekordDef")});
    setWindowTitle(QStringLiteral("Rekorde definieren"));
    // ini is null when the store has none; then both fields start empty and storeTypes writes
    // nothing.
    auto* ini = ctx.store->meetingIni();
    m_types = named(new QPlainTextEdit, "MemRekordTypes");
    m_types->setPlainText(ini ? q(ini->readText("Rennen", "MemRekordTypes", "")) : QString());
    m_types->setPlaceholderText(QStringLiteral("RR=Regional record"));
    m_lastYear =
        named(new QLineEdit(ini ? q(ini->readString("Rennen", "ERTypVorjahr", "")) : QString()), "ERTypVorjahr");
    auto* form = new QFormLayout;
    form->addRow(label("lblMemRekordTypes", "Additional record types (ABK=Name)", m_types), m_types);
    form->addRow(label("lblERTypVorjahr", "Type of the previous year's winner", m_lastYear), m_lastYear);
    auto* gen = named(new QGroupBox(QStringLiteral("Generate record lines")), "grpGenerate");
    auto* gl = new QFormLayout(gen);
    // MR is the preset type for generating lines.
    m_generate = named(new QLineEdit(QStringLiteral("MR")), "ERekordTypes");
    gl->addRow(label("lblERekordTypes", "Record types", m_generate), m_generate);
    m_events = named(new QLineEdit, "edtRnNumbs");
    gl->addRow(label("lblRnNumbs", "Events", m_events), m_events);
    auto* groups = named(new QGroupBox(QStringLiteral("Age groups")), "RgrKategorien");
    // Id 0 is the first age group only and id 1 is all groups; generate passes the choice as a
    // bool.
    m_groups = radios(this, groups, {{"rbFirstKat", "nur 1. Kategorie"}, {"rbAllKat", "alle Kategorien"}}, 0);
    auto* mode = named(new QGroupBox(QStringLiteral("Existing lines")), "RgrMode");
    // The mode id, 0 to 2, goes to records.generate as it is; the third option is preset.
    m_mode = radios(this, mode,
                    {{"rbMode0", "vorher alles löschen"},
                     {"rbMode1", "nicht angegebene Rekordtypen löschen"},
                     {"rbMode2", "mit neuen Rekordtypen ergänzen"}},
                    2);
    gl->addRow(groups);
    gl->addRow(mode);
    auto* run = button("btnErstellen", "Erstellen");
    auto* close = button("btnClose", "Close");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(close);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(gen);
    lay->addLayout(buttons);
    connect(run, &QPushButton::clicked, this, [this] { generate(); });
    // Close and reject both store the types; the previous year's type is also stored each time its
    // field finishes editing.
    connect(close, &QPushButton::clicked, this, [this] {
        storeTypes();
        accept();
    });
    connect(m_lastYear, &QLineEdit::editingFinished, this, &RecordDefinition::storeTypes);
    resize(560, 520);
    translateForm(this);
}

void RecordDefinition::storeTypes() {
    if (auto* ini = m_ctx.store->meetingIni()) {
        ini->writeText("Rennen", "MemRekordTypes", s(m_types->toPlainText()));
        // The previous year's type is stored in upper case, the list of types as typed and
        // trimmed.
        ini->writeString("Rennen", "ERTypVorjahr", core::toUpperUtf8(s(m_lastYear->text())));
    }
}

void RecordDefinition::reject() {
    storeTypes();
    QDialog::reject();
}

bool RecordDefinition::generate() {
    // The types are written first, so the ini holds the current text when generate runs.
    storeTypes();
    meet::Records records(*m_ctx.store, &m_ctx.prompter);
    auto r = records.generate(meet::parseRecordTypeList(s(m_generate->text())), s(m_events->text()),
                              m_groups->checkedId() == 1, m_mode->checkedId());
    if (!r) {
        // M334 is the one error left without a notice here.
        if (r.error().textId != "M334")
            m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    // The counts of added, updated and deleted lines fill the M336 text.
    m_ctx.prompter.showNotice(core::textFmt("M336", r->added, r->updated, r->deleted));
    return true;
}

// ---- record lists ----

RecordListDialog::RecordListDialog(AppContext& ctx, bool import, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_import(import) {
    // One class serves both directions: import adds the mapping table and match options, export
    // the format, type, club and source choices, and m_import picks the branch in every method.
    setObjectName(import ? QStringLiteral("dlgRekordImport") : QStringLiteral("dlgRekordExport"));
    setProperty("formClasses",
                QStringList{import ? QStringLiteral("TdlgRekordImport") : QStringLiteral("TdlgRekordExport")});
    auto* lay = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    m_file = named(new QLineEdit, "edtFile");
    auto* browse = button("btnBrowse", "...");
    fileRow->addWidget(label("lblFile", "Record file", m_file));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    lay->addLayout(fileRow);
    if (import) {
        // Columns: the list's name (checkable, with the file's type as data), that type, and a
        // combobox of meet types it maps to.
        m_mapping = named(new QTableWidget(0, 3), "lstMapping");
        m_mapping->setHorizontalHeaderLabels({QStringLiteral("List"), QStringLiteral("Type"), QStringLiteral("->")});
        m_mapping->verticalHeader()->hide();
        m_mapping->horizontalHeader()->setStretchLastSection(true);
        lay->addWidget(m_mapping, 1);
        auto* ages = named(new QGroupBox(QStringLiteral("Age groups")), "rgrAges");
        m_ages = radios(this, ages,
                        {{"rbExact", "Alter von/bis muss exakt übereinstimmen."},
                         {"rbSubset", "Rekord auch importieren wenn nur Teilmenge."},
                         {"rbOpen", "Rekorde \"allg. Kategorie\" überall verwenden."}},
                        0);
        auto* over = named(new QGroupBox(QStringLiteral("Existing records")), "rgrOverwrite");
        // These ids are cast to RecordImportOptions::Overwrite in run, so the order of the items
        // fixes the values; replacing is preset.
        m_overwrite = radios(this, over,
                             {{"rbKeep", "nichts verändern."},
                              {"rbReplace", "vorhandene Rekorde ersetzen."},
                              {"rbBetter", "nur bessere Rekorde ersetzen."}},
                             1);
        lay->addWidget(ages);
        lay->addWidget(over);
        // Leaving the field after typing a path rebuilds the mapping from that file.
        connect(m_file, &QLineEdit::editingFinished, this, [this] { setFile(m_file->text()); });
    } else {
        auto* form = new QFormLayout;
        m_dialect = named(new QComboBox, "cbxDialect");
        m_dialect->addItems({QStringLiteral("Lenex 3.0"), QStringLiteral("Lenex (old dialect)")});
        form->addRow(label("lblDialect", "Format", m_dialect), m_dialect);
        m_types = named(new QListWidget, "lstTypes");
        for (const auto& t : meet::meetRecordTypes(*ctx.store)) {
            auto* it = new QListWidgetItem(q(t.code + "  " + t.name), m_types);
            it->setData(Qt::UserRole, q(t.code));
            // Every meet type starts checked with its code as data; run exports only the checked
            // codes.
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(Qt::Checked);
        }
        form->addRow(label("lblTypes", "Record types", m_types), m_types);
        m_club = named(new QComboBox, "cbxClub");
        m_club->addItems({QStringLiteral("Club code"), QStringLiteral("Region"), QStringLiteral("Nation"),
                          QStringLiteral("Club code and nation")});
        form->addRow(label("lblClub", "Club designation", m_club), m_club);
        lay->addLayout(form);
        auto* source = named(new QGroupBox(QStringLiteral("Source")), "rgrSource");
        // Id 1 makes the ranking the source.
        m_source = radios(this, source, {{"rbEntries", "Rekordeinträge"}, {"rbRanking", "Rangliste"}}, 0);
        m_integrate = named(new QCheckBox(QStringLiteral("Neue Rekorde aus Rangliste integrieren")), "chkIntegrate");
        // The checkbox sits inside the source box; run ignores it when the ranking is the source.
        source->layout()->addWidget(m_integrate);
        auto* mode = named(new QGroupBox(QStringLiteral("Mode")), "rgrMode");
        m_mode = radios(this, mode, {{"rbReplaceLists", "ersetzen"}, {"rbAddLists", "ergänzen"}}, 0);
        lay->addWidget(source);
        lay->addWidget(mode);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    lay->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        if (run())
            accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString filter = QStringLiteral("Lenex (*.lxf *.lef)");
        // Export asks no overwrite question (DontConfirmOverwrite); for import, the chosen file
        // also fills the mapping at once.
        const QString f = m_import ? QFileDialog::getOpenFileName(this, QString(), m_file->text(), filter)
                                   : QFileDialog::getSaveFileName(this, QString(), m_file->text(), filter, nullptr,
                                                                  QFileDialog::DontConfirmOverwrite);
        if (!f.isEmpty()) {
            m_file->setText(f);
            if (m_import)
                setFile(f);
        }
    });
    resize(620, import ? 520 : 560);
    translateForm(this);
}

void RecordListDialog::setFile(const QString& path) {
    // For export only the path is kept; for import the mapping is rebuilt, and stays empty when
    // the file cannot be loaded or has no root.
    m_file->setText(path);
    if (!m_import)
        return;
    m_mapping->setRowCount(0);
    exchange::TLenex doc;
    if (!doc.loadFromFile(s(path)) || !doc.root())
        return;
    const auto types = meet::meetRecordTypes(*m_ctx.store);
    // A list starts checked when its type is a key of this default mapping.
    const auto mapping = exchange::defaultRecordMapping(*m_ctx.store, *doc.root());
    for (const auto& [type, name] : exchange::recordListTypes(*doc.root())) {
        const int row = m_mapping->rowCount();
        m_mapping->insertRow(row);
        auto* list = new QTableWidgetItem(q(name));
        list->setFlags(list->flags() | Qt::ItemIsUserCheckable);
        list->setCheckState(mapping.count(type) ? Qt::Checked : Qt::Unchecked);
        list->setData(Qt::UserRole, q(type));
        m_mapping->setItem(row, 0, list);
        m_mapping->setItem(row, 1, new QTableWidgetItem(q(type)));
        auto* target = new QComboBox;
        for (const auto& t : types)
            target->addItem(q(t.code + "  " + t.name), q(t.code));
        // The target preselects the meet type whose code equals the list type in upper case; when
        // none does, an entry with empty data is put first and chosen, and run skips rows whose
        // target data is empty.
        const int i = target->findData(q(core::toUpperUtf8(type)));
        if (i >= 0)
            target->setCurrentIndex(i);
        else
            target->insertItem(0, QStringLiteral("????"), QString());
        if (i < 0)
            target->setCurrentIndex(0);
        m_mapping->setCellWidget(row, 2, target);
    }
    m_mapping->resizeColumnsToContents();
}

bool RecordListDialog::run() {
    const std::string path = s(m_file->text());
    // An empty path does nothing and keeps the dialog open, because Ok accepts only on true.
    if (path.empty())
        return false;
    if (m_import) {
        exchange::RecordImportOptions o;
        for (int row = 0; row < m_mapping->rowCount(); ++row) {
            auto* list = m_mapping->item(row, 0);
            auto* target = qobject_cast<QComboBox*>(m_mapping->cellWidget(row, 2));
            // A row counts only when it is checked and mapped to a type, keyed by the file's type
            // as read, e.g. a list of type x mapped to MR adds mapping["x"] = "MR".
            if (list && target && list->checkState() == Qt::Checked && !target->currentData().toString().isEmpty())
                o.mapping[s(list->data(Qt::UserRole).toString())] = s(target->currentData().toString());
        }
        // The radio ids are cast straight to the enum, so the order of the items fixes its values.
        o.ages = static_cast<exchange::RecordImportOptions::Ages>(m_ages->checkedId());
        o.overwrite = static_cast<exchange::RecordImportOptions::Overwrite>(m_overwrite->checkedId());
        auto r = exchange::importRecordFile(*m_ctx.store, path, o);
        if (!r) {
            m_ctx.prompter.showNotice(r.error().text(), true);
            return false;
        }
        // Warnings are added one per line and make the notice a warning.
        std::string text = core::textFmt("M377", r->added, r->replaced);
        for (const auto& w : r->warnings)
            text += "\n" + w.text();
        m_ctx.prompter.showNotice(text, !r->warnings.empty());
        return true;
    }
    exchange::RecordExportOptions o;
    for (int i = 0; i < m_types->count(); ++i)
        if (m_types->item(i)->checkState() == Qt::Checked)
            o.types.push_back(s(m_types->item(i)->data(Qt::UserRole).toString()));
    // With no type checked nothing is exported, no notice appears, and the dialog stays open.
    if (o.types.empty())
        return false;
    o.fromRanking = m_source->checkedId() == 1;
    // New records are integrated only when the record entries are the source.
    o.integrateNew = !o.fromRanking && m_integrate->isChecked();
    // Id 0 replaces; any other mode adds.
    o.replace = m_mode->checkedId() == 0;
    o.clubDesignation = m_club->currentIndex();
    // Format index 0, Lenex 3.0, is passed as true.
    auto r = exchange::exportRecordFile(*m_ctx.store, path, o, m_dialect->currentIndex() == 0);
    if (!r) {
        m_ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    // The notice gives the written path and the number of records.
    m_ctx.prompter.showNotice(r->path + ": " + std::to_string(r->records));
    return true;
}

// ---- commands ----

void installRecordCommands(MainWindow& window, AppContext& ctx) {
    window.setHandler("ActPCalculator", [&window, &ctx] {
        // The calculator is modeless and kept as a child of the window: a later command shows and
        // raises the existing one with its inputs.
        auto* w = window.findChild<PointsCalculator*>();
        if (!w)
            w = new PointsCalculator(ctx, &window);
        w->show();
        w->raise();
    });
    window.setHandler("ActRekordDef", [&window, &ctx] {
        // The other three dialogs are modal and built fresh for each command.
        RecordDefinition dlg(ctx, &window);
        dlg.exec();
    });
    window.setHandler("ActRekordImport", [&window, &ctx] {
        RecordListDialog dlg(ctx, true, &window);
        dlg.exec();
    });
    window.setHandler("ActRekordExport", [&window, &ctx] {
        RecordListDialog dlg(ctx, false, &window);
        dlg.exec();
    });
}

} // namespace wavelo::gui
