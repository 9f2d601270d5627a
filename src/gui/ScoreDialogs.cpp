/*
 * Holds the dialogs for the score lists (club fees, medal table, points standings, combined-event
 * results, team standings and team forms), the dialogs that browse and edit combined-event
 * definitions, and installScoreCommands, which ties each dialog to a main-window command. The list
 * dialogs share ScoreListDialog. Their constructors add rows through addLine, addCheck and addSpin
 * and then call finish, which adds Print and Close and translates the form. Print asks the
 * subclass's produce to read the fields into an options struct, build the list object and set up
 * the report. A false produce has already told the user why and stops printing.
 * CombinedBrowseDialog lists the definitions and opens CombinedEditDialog, reloading the list
 * after an accepted edit.
 */
#include "gui/ScoreDialogs.h"

#include "app/TLanguage.h"
#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "gui/MainWindow.h"
#include "gui/PrintDialog.h"
#include "meet/Standings.h"
#include "meet/Teams.h"
#include "reports/lists/ClubFeesList.h"
#include "reports/lists/CombinedList.h"
#include "reports/lists/MedalList.h"
#include "reports/lists/TeamForm.h"
#include "reports/lists/TeamScoreList.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// Every text read from a field goes through this helper, so leading and trailing blanks never
// reach the options.
std::string s(const QString& t) { return t.trimmed().toStdString(); }

// Upper case as the user types (selection texts and identifiers).
void upperCaseInput(QLineEdit* e) {
    // Keeps the cursor position, because setText would move it to the end. The programmatic
    // setText emits no textEdited, so the handler does not run again.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
    });
}

} // namespace

// ---- the common frame ----

ScoreListDialog::ScoreListDialog(AppContext& ctx, const char* formClass, const char* title, QWidget* parent)
    : QDialog(parent), m_ctx(ctx) {
    setObjectName(QString::fromLatin1(formClass).replace(0, 1, QLatin1Char('d')));
    setProperty("formClasses", QStringList{QString::fromLatin1(formClass)});
    setWindowTitle(QString::fromUtf8(title));
    auto* lay = new QVBoxLayout(this);
    m_form = new QFormLayout;
    lay->addLayout(m_form);
}

// Must run after every row is added: dumpFormTexts and translateForm only reach the widgets
// present at this point, and the buttons go below the form.
void ScoreListDialog::finish() {
    auto* buttons = new QDialogButtonBox(this);
    auto* print = buttons->addButton(QStringLiteral("Print ..."), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("btnPrint"));
    // Print is the default button, so Enter in a field prints.
    print->setDefault(true);
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    // The cast relies on the constructor having installed a QVBoxLayout as the dialog's layout.
    static_cast<QVBoxLayout*>(layout())->addWidget(buttons);
    connect(print, &QPushButton::clicked, this, &ScoreListDialog::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    dumpFormTexts(this);
    translateForm(this);
}

// Each add helper appends one row to m_form, names the widget so the form translator can find it,
// and returns it for the subclass to keep.
QLineEdit* ScoreListDialog::addLine(const char* name, const char* label, const char* labelText) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    m_form->addRow(buddyLabel(label, labelText, e), e);
    return e;
}

QCheckBox* ScoreListDialog::addCheck(const char* name, const char* text, bool checked) {
    auto* c = new QCheckBox(QString::fromUtf8(text), this);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(checked);
    m_form->addRow(QString(), c);
    return c;
}

QSpinBox* ScoreListDialog::addSpin(const char* name, const char* label, const char* labelText, int min, int max,
                                   int value) {
    auto* b = new QSpinBox(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(min, max);
    b->setValue(value);
    m_form->addRow(buddyLabel(label, labelText, b), b);
    return b;
}

// Nothing happens without an open meet. A failed produce skips the print dialog.
void ScoreListDialog::print() {
    if (!m_ctx.meetOpen())
        return;
    reports::TVelReport report;
    if (!produce(report))
        return;
    // Progress texts from the report go to the status line, which is cleared once the dialog
    // closes.
    report.onProgress = [this](const std::string& text) { m_ctx.prompter.setStatusText(text); };
    PrintDialog dlg(report, m_ctx.settings, this);
    dlg.exec();
    m_ctx.prompter.setStatusText("");
}

// ---- club fees ----

ClubFeesDialog::ClubFeesDialog(AppContext& ctx, QWidget* parent)
    : ScoreListDialog(ctx, "TdlgStartgeld", "Entry fees by club", parent) {
    m_events = addLine("edtRnNumbs", "lblRnNumbs", "Events (empty: all)");
    upperCaseInput(m_events);
    m_withdrawn = addCheck("chkAbmeldungen", "Withdrawn entries pay the entry fee too", false);
    m_onlyEntries = addCheck("chkOnlyWithEntries", "Only clubs with entries", true);
    m_firstPage = addSpin("edtFirstPage", "lblFirstPage", "First page number", 1, 9999, 1);
    finish();
}

bool ClubFeesDialog::produce(reports::TVelReport& report) {
    reports::ClubFeesOptions o;
    o.events = s(m_events->text());
    o.countWithdrawn = m_withdrawn->isChecked();
    o.withEntriesOnly = m_onlyEntries->isChecked();
    o.firstPage = m_firstPage->value();
    // The list object is kept in m_list after produce returns; each print replaces it.
    m_list = std::make_shared<reports::ClubFeesList>(*m_ctx.store, o);
    m_list->setup(report);
    return true;
}

// ---- medal table ----

MedalListDialog::MedalListDialog(AppContext& ctx, QWidget* parent)
    : ScoreListDialog(ctx, "TdlgMedalList", "Medal table", parent) {
    m_events = addLine("edtRnNumbs", "lblRnNumbs", "Events (empty: all)");
    upperCaseInput(m_events);
    m_grouping = new QComboBox(this);
    m_grouping->setObjectName(QStringLiteral("cbxGrouping"));
    m_grouping->addItems({QStringLiteral("Clubs"), QStringLiteral("Regions"), QStringLiteral("Nations")});
    m_form->addRow(buddyLabel("lblGrouping", "Medals by", m_grouping), m_grouping);
    m_withMedalsOnly = addCheck("ChkWithMedalsOnly", "Only those with medals", true);
    m_firstPage = addSpin("edtFirstPage", "lblFirstPage", "First page number", 1, 9999, 1);
    finish();
}

bool MedalListDialog::produce(reports::TVelReport& report) {
    meet::MedalOptions o;
    o.events = s(m_events->text());
    // The combo index is clamped to 0..2 before the cast. With no current item the index is -1,
    // which becomes 0, the first choice (Clubs).
    o.grouping = static_cast<meet::Grouping>(std::clamp(m_grouping->currentIndex(), 0, 2));
    o.withMedalsOnly = m_withMedalsOnly->isChecked();
    m_list = std::make_shared<reports::MedalList>(*m_ctx.store, o, m_firstPage->value());
    m_list->setup(report);
    return true;
}

// ---- points standings ----

PointsListDialog::PointsListDialog(AppContext& ctx, QWidget* parent)
    : ScoreListDialog(ctx, "TdlgPunktList", "Points standings", parent) {
    m_events = addLine("edtRnNumbs", "lblRnNumbs", "Events (empty: all)");
    upperCaseInput(m_events);
    m_definitions = new QComboBox(this);
    m_definitions->setObjectName(QStringLiteral("CBListen"));
    // Choices are filled only with an open meet. The item data carries the definition's file name,
    // and the title is what the user sees. The current language code selects the language-specific
    // choices.
    if (m_ctx.meetOpen()) {
        const std::string lang = app::languageCode(app::Lang().currentLanguage());
        for (const auto& c : meet::standingsChoices(m_ctx.store->meet().dbMeeting()->directory(),
                                                    m_ctx.config().definitionsDirectory(), lang))
            m_definitions->addItem(q(c.title), q(c.fileName));
    }
    m_form->addRow(buddyLabel("lblListen", "Standings", m_definitions), m_definitions);
    m_firstPage = addSpin("edtFirstPage", "lblFirstPage", "First page number", 1, 9999, 1);
    finish();
}

// Checked twice: by the command handler before the dialog opens, and by produce.
bool PointsListDialog::hasDefinitions() const { return m_definitions->count() > 0; }

bool PointsListDialog::produce(reports::TVelReport& report) {
    if (!hasDefinitions()) {
        m_ctx.prompter.showNotice(app::tr("M37"), true);
        return false;
    }
    const std::string lang = app::languageCode(app::Lang().currentLanguage());
    // currentData is the file name stored with the chosen item, looked up in the meet directory
    // and the definitions directory.
    auto def = meet::loadStandingsDefinition(s(m_definitions->currentData().toString()),
                                             m_ctx.store->meet().dbMeeting()->directory(),
                                             m_ctx.config().definitionsDirectory(), lang);
    // A definition that cannot be loaded shows its error text and cancels printing.
    if (!def) {
        m_ctx.prompter.showNotice(def.error().text(), true);
        return false;
    }
    m_list = std::make_shared<reports::StandingsList>(*m_ctx.store, *def, s(m_events->text()), m_firstPage->value());
    m_list->setup(report);
    return true;
}

// ---- combined-event list ----

CombinedListDialog::CombinedListDialog(AppContext& ctx, QWidget* parent)
    : ScoreListDialog(ctx, "TdlgMkRangList", "Combined events results", parent) {
    m_minId = addLine("edtMinId", "lblMinId", "From combined event");
    m_maxId = addLine("edtMaxId", "lblMaxId", "To combined event");
    // Identifiers are single characters, kept upper case as the user types.
    for (QLineEdit* e : {m_minId, m_maxId}) {
        e->setMaxLength(1);
        upperCaseInput(e);
    }
    m_eventCount = addSpin("edtRnCount", "lblRnCount", "Events considered (1 to n)", 1, 8, 1);
    m_rankCount = addSpin("edtRgCount", "lblRgCount", "Lines per age group at most", 1, 999, 999);
    m_onlyRated = addCheck("chkOnlyRated", "Leave out members with missing results", true);
    m_detail = addCheck("chkDetailResult", "One column per event", false);
    m_singleRanks = addCheck("chkDoSingleRang", "Ranks in the single events (at most 4 events)", false);
    m_katFrom = addSpin("edtKatVon", "lblKatVon", "Age groups from code", 0, 99, 0);
    m_katTo = addSpin("edtKatBis", "lblKatBis", "Age groups to code", 0, 99, 99);
    m_tenths = addCheck("chkZehntelTimes", "Times to tenths", false);
    m_firstPage = addSpin("edtFirstPage", "lblFirstPage", "First page number", 1, 9999, 1);
    if (m_ctx.meetOpen()) {
        auto defs = meet::readCombinedDefinitions(*m_ctx.store);
        if (defs && !defs->empty()) {
            m_minId->setText(q(defs->front().id));
            m_maxId->setText(q(defs->back().id));
            // Defaults span the first to the last stored definition. The event count comes from
            // the first definition's lastCalc, clamped to 1..8, the spin box range.
            m_eventCount->setValue(std::clamp(defs->front().lastCalc, 1, 8));
        }
    }
    connect(m_detail, &QCheckBox::toggled, this, &CombinedListDialog::updateEnabled);
    // Keeps the range ordered: when the from id is set and the to id compares lower, the to id
    // follows it. For example, from "C" with to "A" makes to "C". An empty to id also compares
    // lower and is filled.
    connect(m_minId, &QLineEdit::editingFinished, this, [this] {
        if (!m_minId->text().isEmpty() && m_maxId->text() < m_minId->text())
            m_maxId->setText(m_minId->text());
    });
    // Any change to an input marks the sums as stale, so produce asks the list to compute them
    // again.
    for (QLineEdit* e : {m_minId, m_maxId})
        connect(e, &QLineEdit::textChanged, this, [this] { m_changed = true; });
    for (QSpinBox* b : {m_eventCount, m_rankCount, m_katFrom, m_katTo})
        connect(b, &QSpinBox::valueChanged, this, [this] { m_changed = true; });
    for (QCheckBox* c : {m_onlyRated, m_detail, m_singleRanks, m_tenths})
        connect(c, &QCheckBox::toggled, this, [this] { m_changed = true; });
    updateEnabled();
    finish();
}

// Without one column per event, single-event ranks are forced off and leaving out incomplete
// members is forced on, and both boxes are locked.
void CombinedListDialog::updateEnabled() {
    const bool detail = m_detail->isChecked();
    if (!detail) {
        m_singleRanks->setChecked(false);
        m_onlyRated->setChecked(true);
    }
    m_singleRanks->setEnabled(detail);
    m_onlyRated->setEnabled(detail);
}

// Definitions are read fresh on each check, so a definition deleted meanwhile is caught. A miss
// shows M206 and focuses and selects the field so the user can correct it.
bool CombinedListDialog::checkId(QLineEdit* field) {
    auto defs = meet::readCombinedDefinitions(*m_ctx.store);
    // The text is upper-cased before the comparison, so a lower-case letter set from outside the
    // typing handler still matches.
    const std::string id = s(field->text()).empty() ? std::string() : s(field->text().toUpper());
    if (defs)
        for (const auto& d : *defs)
            if (d.id == id)
                return true;
    m_ctx.prompter.showNotice(app::tr("M206"), true);
    field->setFocus();
    field->selectAll();
    return false;
}

bool CombinedListDialog::produce(reports::TVelReport& report) {
    // Both ends must name existing definitions; the first failure stops, with its field focused.
    if (!checkId(m_minId) || !checkId(m_maxId))
        return false;
    meet::CombinedOptions o;
    o.minId = s(m_minId->text().toUpper());
    o.maxId = s(m_maxId->text().toUpper());
    o.eventCount = m_eventCount->value();
    o.rankCount = m_rankCount->value();
    o.onlyRated = m_onlyRated->isChecked();
    o.detail = m_detail->isChecked();
    o.singleRanks = m_singleRanks->isChecked();
    o.katFrom = m_katFrom->value();
    o.katTo = m_katTo->value();
    o.tenths = m_tenths->isChecked();
    // The sums are computed again only when an input changed since the last list.
    const bool recompute = m_changed;
    m_changed = false;
    m_list = std::make_shared<reports::CombinedList>(*m_ctx.store, o, m_firstPage->value());
    m_list->setup(report, recompute);
    return true;
}

// ---- club-team ranking ----

TeamRankingDialog::TeamRankingDialog(AppContext& ctx, QWidget* parent)
    : ScoreListDialog(ctx, "TdlgVmRgList", "Team standings", parent) {
    m_slots = addLine("edtRnNumbs", "lblRnNumbs", "Event slots that count");
    // Event slots count from "1-28" unless the user changes them.
    m_slots->setText(QStringLiteral("1-28"));
    m_rankSlots = addLine("edtEzRnNumbs", "lblEzRnNumbs", "Event slots ranked first");
    m_men = addCheck("chkDoHerren", "Men's ranking", true);
    m_women = addCheck("chkDoDamen", "Women's ranking", true);
    m_heatLists = addCheck("chkDoEzListen", "Result lists of these events before the ranking", true);
    m_names = addCheck("chkDoNamen", "Names of the team members", false);
    m_firstPage = addSpin("edtFirstPage", "lblFirstPage", "First page number", 1, 9999, 1);
    finish();
}

bool TeamRankingDialog::produce(reports::TVelReport& report) {
    reports::TeamListOptions o;
    o.scores.slots = s(m_slots->text());
    o.scores.rankSlots = s(m_rankSlots->text());
    o.men = m_men->isChecked();
    o.women = m_women->isChecked();
    o.names = m_names->isChecked();
    o.heatLists = m_heatLists->isChecked();
    o.firstPage = m_firstPage->value();
    m_list = std::make_shared<reports::TeamScoreList>(*m_ctx.store, o);
    m_list->setup(report);
    return true;
}

// ---- the team form ----

namespace {

// "Club name 1,  Women" as the team choice lists a team.
QString teamCaption(AppContext& ctx, const meet::Team& t) {
    // The club's short name, then the team number, then the gender name after a comma and two
    // blanks.
    const std::string name = store::clubShortName(ctx.store->base().dbStamm(), t.club) + " " + std::to_string(t.teamNr);
    return q(name + ",  " + core::genderName(t.gender));
}

} // namespace

TeamFormDialog::TeamFormDialog(AppContext& ctx, bool results, QWidget* parent)
    : ScoreListDialog(ctx, "TdlgVmFormular", "Team form", parent), m_results(results) {
    m_allTeams = addCheck("chkAllTeams", "All teams", true);
    m_choice = new QPushButton(QStringLiteral("Choose ..."), this);
    m_choice->setObjectName(QStringLiteral("btnChoice"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblTeamCount"));
    auto* row = new QHBoxLayout;
    row->addWidget(m_choice);
    row->addWidget(m_count, 1);
    m_form->addRow(QString(), row);
    m_place = addLine("edtOrt", "lblOrt", "Place");
    m_pool = addLine("edtBad", "lblBad", "Pool");
    m_round = new QComboBox(this);
    m_round->setObjectName(QStringLiteral("CBTeamType"));
    m_form->addRow(buddyLabel("lblTeamType", "Round", m_round, this), m_round);
    m_referee[0] = addLine("edtSchiri1", "lblSchiri", "Referee (name, address)");
    m_referee[1] = addLine("edtSchiri2", "lblSchiri2", "");
    m_referee[2] = addLine("edtSchiri3", "lblSchiri3", "");
    m_phone = addLine("edtSchiriTel", "lblSchiriTel", "Referee's telephone");
    // The rounds offered depend on the meet's team competition type. With no rounds the combo is
    // disabled and the round printed is empty.
    const int type = ctx.meetOpen() ? ctx.store->mainData().teamCompetitionType() : 0;
    for (const auto& r : reports::teamFormRounds(type))
        m_round->addItem(q(r));
    m_round->setEnabled(m_round->count() > 0);
    if (ctx.meetOpen()) {
        m_place->setText(q(ctx.store->mainData().place()));
        m_pool->setText(q(ctx.store->mainData().poolName()));
    }
    connect(m_allTeams, &QCheckBox::toggled, this, [this] { updateChoice(); });
    connect(m_choice, &QPushButton::clicked, this, &TeamFormDialog::chooseTeams);
    finish();
    updateChoice();
}

// An empty list switches back to all teams, so the count and the tooltip never show an empty
// choice.
void TeamFormDialog::setChosenTeams(std::vector<std::int64_t> ids) {
    m_chosen = std::move(ids);
    m_allTeams->setChecked(m_chosen.empty());
    updateChoice();
}

// With all teams checked, every team is counted and the tooltip shows M239. Otherwise only teams
// whose id is in m_chosen are counted and listed, so chosen ids missing from the team list are
// ignored.
void TeamFormDialog::updateChoice() {
    const bool all = m_allTeams->isChecked();
    m_choice->setEnabled(!all);
    const auto teams = m_ctx.meetOpen() ? meet::Teams(*m_ctx.store).list() : std::vector<meet::Team>{};
    QStringList names;
    int count = 0;
    for (const auto& t : teams) {
        if (all) {
            ++count;
        } else if (std::find(m_chosen.begin(), m_chosen.end(), t.vmId) != m_chosen.end()) {
            ++count;
            names << teamCaption(m_ctx, t);
        }
    }
    m_count->setText(q(core::textFmt("M240", count)));
    m_choice->setToolTip(all ? q(core::text("M239")) : names.join(QLatin1Char('\n')));
}

void TeamFormDialog::chooseTeams() {
    if (!m_ctx.meetOpen())
        return;
    // A temporary dialog with multi-selection that preselects the teams already chosen and stores
    // each team's id as item data.
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("dlgVmChoice"));
    dlg.setWindowTitle(q(core::text("M238")));
    auto* lay = new QVBoxLayout(&dlg);
    auto* list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("lstTeams"));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumSize(320, 240);
    for (const auto& t : meet::Teams(*m_ctx.store).list()) {
        auto* item = new QListWidgetItem(teamCaption(m_ctx, t), list);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(t.vmId));
        item->setSelected(std::find(m_chosen.begin(), m_chosen.end(), t.vmId) != m_chosen.end());
    }
    lay->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    lay->addWidget(buttons);
    // Cancel leaves the earlier choice untouched.
    if (dlg.exec() != QDialog::Accepted)
        return;
    std::vector<std::int64_t> ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            ids.push_back(list->item(i)->data(Qt::UserRole).toLongLong());
    if (ids.empty())
        return; // nothing chosen: the choice stays as it was
    m_chosen = std::move(ids);
    updateChoice();
}

bool TeamFormDialog::produce(reports::TVelReport& report) {
    reports::TeamFormOptions o;
    o.results = m_results;
    if (!m_allTeams->isChecked()) {
        // When all teams is unchecked and nothing is chosen, a notice is shown and the choose
        // button gets focus instead of printing.
        if (m_chosen.empty()) {
            m_ctx.prompter.showNotice(core::text("M238"), true);
            m_choice->setFocus();
            return false;
        }
        o.teams = m_chosen;
    }
    o.place = s(m_place->text());
    o.pool = s(m_pool->text());
    // Each referee line goes into the matching slot; the lines are the three fields built in the
    // constructor.
    for (size_t i = 0; i < m_referee.size(); ++i)
        o.referee[i] = s(m_referee[i]->text());
    o.refereePhone = s(m_phone->text());
    o.round = s(m_round->currentText());
    // This dialog keeps its report object in m_report rather than m_list.
    m_report = std::make_shared<reports::TeamForm>(*m_ctx.store, o);
    m_report->setup(report);
    return true;
}

// ---- combined-event definitions ----

CombinedBrowseDialog::CombinedBrowseDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmMkBrowse"));
    setProperty("formClasses", QStringList{QStringLiteral("TfrmMkBrowse")});
    setWindowTitle(QStringLiteral("Define combined events"));
    auto* lay = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstMk"));
    m_list->setMinimumSize(420, 220);
    lay->addWidget(m_list);
    auto* row = new QHBoxLayout;
    // Creates a named button and appends it to the button row in order, so the stretch falls
    // between Print and Close.
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        row->addWidget(b);
        return b;
    };
    auto* add = button("btnNew", "New ...");
    auto* change = button("btnEdit", "Edit ...");
    auto* del = button("btnDelete", "Delete");
    auto* prn = button("btnPrint", "Print ...");
    row->addStretch();
    auto* close = button("btnClose", "Close");
    lay->addLayout(row);
    connect(add, &QPushButton::clicked, this, [this] { this->edit(true); });
    connect(change, &QPushButton::clicked, this, [this] { this->edit(false); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { this->edit(false); });
    connect(del, &QPushButton::clicked, this, &CombinedBrowseDialog::remove);
    connect(prn, &QPushButton::clicked, this, &CombinedBrowseDialog::print);
    // Close accepts the dialog. Changes are saved by the edit dialog, not here.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    reload();
    dumpFormTexts(this);
    translateForm(this);
}

void CombinedBrowseDialog::reload() {
    // The current row index is kept across the rebuild, so after an edit the selection stays on
    // the same position, clamped to the new count.
    const int row = m_list->currentRow();
    m_list->clear();
    m_defs.clear();
    if (!m_ctx.meetOpen())
        return;
    if (auto defs = meet::readCombinedDefinitions(*m_ctx.store))
        m_defs = *defs;
    for (const auto& d : m_defs) {
        std::string events;
        // Empty slots (0) are left out. For example, events 3, 0 and 7 give "3, 7".
        for (int e : d.events)
            if (e > 0)
                events += (events.empty() ? "" : ", ") + std::to_string(e);
        m_list->addItem(
            q(d.id + ")  " + d.name + "   (" + app::tr(d.sumType == 0 ? "M250" : "M251") + ": " + events + ")"));
    }
    m_list->setCurrentRow(std::clamp(row, 0, m_list->count() - 1));
}

void CombinedBrowseDialog::edit(bool isNew) {
    if (!m_ctx.meetOpen())
        return;
    meet::CombinedDefinition def;
    if (isNew) {
        // A new definition gets the next free identifier. An empty identifier means none is left,
        // and the user gets notice G15.
        def.id = meet::nextCombinedId(*m_ctx.store);
        if (def.id.empty()) {
            m_ctx.prompter.showNotice(app::tr("G15"), true);
            return;
        }
        def.minResults = 1;
    } else {
        const int row = m_list->currentRow();
        // With no selection, or a stale row, edit does nothing.
        if (row < 0 || row >= static_cast<int>(m_defs.size()))
            return;
        def = m_defs[static_cast<size_t>(row)];
    }
    CombinedEditDialog dlg(m_ctx, def, this);
    // Reloads only after an accepted edit, since the edit dialog has saved by then.
    if (dlg.exec() == QDialog::Accepted)
        reload();
}

void CombinedBrowseDialog::remove() {
    const int row = m_list->currentRow();
    if (!m_ctx.meetOpen() || row < 0 || row >= static_cast<int>(m_defs.size()))
        return;
    const auto& d = m_defs[static_cast<size_t>(row)];
    // Asks for confirmation only when the configuration option is set. A refusal keeps the
    // definition.
    if (m_ctx.config().boolean("Config", "chkConfDelRenn") && !m_ctx.prompter.askYesNo(d.name + "\n" + app::tr("M203")))
        return;
    // On failure the list is left as it was and the error text is shown after G17.
    if (auto st = meet::deleteCombinedDefinition(*m_ctx.store, d.id); !st) {
        m_ctx.prompter.showNotice(app::tr("G17") + "\n" + st.error().text(), true);
        return;
    }
    reload();
}

void CombinedBrowseDialog::print() {
    if (!m_ctx.meetOpen())
        return;
    reports::TVelReport report;
    reports::CombinedDefinitionsList list(*m_ctx.store);
    list.setup(report);
    PrintDialog dlg(report, m_ctx.settings, this);
    dlg.exec();
}

CombinedEditDialog::CombinedEditDialog(AppContext& ctx, meet::CombinedDefinition def, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_def(std::move(def)) {
    setObjectName(QStringLiteral("frmMkEdit"));
    setProperty("formClasses", QStringList{QStringLiteral("TfrmMkEdit")});
    setWindowTitle(QStringLiteral("Combined event"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* id = new QLabel(q(m_def.id), this);
    id->setObjectName(QStringLiteral("lblIdValue"));
    form->addRow(buddyLabel("lblId", "Identifier", nullptr), id);
    m_name = new QLineEdit(q(m_def.name), this);
    m_name->setObjectName(QStringLiteral("edtBezeichnung"));
    m_name->setMaxLength(30);
    form->addRow(buddyLabel("lblBezeichnung", "Name", m_name), m_name);
    m_title = new QLineEdit(q(m_def.title), this);
    m_title->setObjectName(QStringLiteral("edtTitel"));
    m_title->setMaxLength(60);
    form->addRow(buddyLabel("lblTitel", "Title of the list", m_title), m_title);
    m_sumType = new QComboBox(this);
    m_sumType->setObjectName(QStringLiteral("cbxSumType"));
    m_sumType->addItems({QStringLiteral("Sum of times"), QStringLiteral("Sum of points")});
    // Any stored value other than 1 shows as a sum of times; the final sum type works the same
    // way.
    m_sumType->setCurrentIndex(m_def.sumType == 1 ? 1 : 0);
    form->addRow(buddyLabel("lblSumType", "Ranked by", m_sumType), m_sumType);
    m_finalSumType = new QComboBox(this);
    m_finalSumType->setObjectName(QStringLiteral("cbxFinalSumType"));
    m_finalSumType->addItems(
        {QStringLiteral("Fastest time over the rounds"), QStringLiteral("Time of the latest round")});
    m_finalSumType->setCurrentIndex(m_def.finalSumType == 1 ? 1 : 0);
    form->addRow(buddyLabel("lblFinalSumType", "Time shown per event", m_finalSumType), m_finalSumType);
    m_disqAll = new QCheckBox(QStringLiteral("A disqualification disqualifies from the whole combined event"), this);
    m_disqAll->setObjectName(QStringLiteral("chkDisq2FullDisq"));
    m_disqAll->setChecked(m_def.disqualifyAll);
    form->addRow(QString(), m_disqAll);
    m_percent = new QSpinBox(this);
    m_percent->setObjectName(QStringLiteral("edtZuschlagP"));
    m_percent->setRange(0, 1000);
    m_percent->setValue(m_def.surchargePercent);
    form->addRow(buddyLabel("lblZuschlagP", "Surcharge for a disqualification (percent)", m_percent), m_percent);
    m_fixed = new QSpinBox(this);
    m_fixed->setObjectName(QStringLiteral("edtZuschlagF"));
    m_fixed->setRange(0, 9999);
    m_fixed->setValue(m_def.surchargeFixed);
    form->addRow(buddyLabel("lblZuschlagF", "Fixed surcharge (seconds or points)", m_fixed), m_fixed);
    m_rankAll = new QCheckBox(QStringLiteral("Rank every member, also with missing results"), this);
    m_rankAll->setObjectName(QStringLiteral("chkRankAll"));
    m_rankAll->setChecked(m_def.rankAll);
    form->addRow(QString(), m_rankAll);
    m_minResults = new QSpinBox(this);
    m_minResults->setObjectName(QStringLiteral("edtMinResults"));
    m_minResults->setRange(0, 99);
    m_minResults->setValue(m_def.minResults);
    form->addRow(buddyLabel("lblMinResults", "Results counted and needed", m_minResults), m_minResults);
    m_ageEvent = new QSpinBox(this);
    m_ageEvent->setObjectName(QStringLiteral("edtKatRn"));
    m_ageEvent->setRange(0, 32767);
    m_ageEvent->setValue(m_def.ageEvent);
    form->addRow(buddyLabel("lblKatRn", "Age groups of event (0: none)", m_ageEvent), m_ageEvent);
    lay->addLayout(form);
    auto* grid = new QGridLayout;
    auto* head1 = new QLabel(QStringLiteral("Event"), this);
    head1->setObjectName(QStringLiteral("lblRennen"));
    auto* head2 = new QLabel(QStringLiteral("Column title"), this);
    head2->setObjectName(QStringLiteral("lblSpalte"));
    grid->addWidget(head1, 0, 1);
    grid->addWidget(head2, 0, 2);
    // Eight event slots, each with an event number (0 for unused) and a column title of at most 15
    // characters, in rows 1 to 8 under the headings.
    for (int k = 0; k < 8; ++k) {
        grid->addWidget(new QLabel(QString::number(k + 1) + QLatin1Char('.'), this), k + 1, 0);
        m_events[k] = new QSpinBox(this);
        m_events[k]->setObjectName(QStringLiteral("edtRennen%1").arg(k + 1));
        m_events[k]->setRange(0, 32767);
        m_events[k]->setValue(m_def.events[k]);
        grid->addWidget(m_events[k], k + 1, 1);
        m_titles[k] = new QLineEdit(q(m_def.columnTitles[k]), this);
        m_titles[k]->setObjectName(QStringLiteral("edtTitel%1").arg(k + 1));
        m_titles[k]->setMaxLength(15);
        grid->addWidget(m_titles[k], k + 1, 2);
    }
    lay->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    lay->addWidget(buttons);
    // OK closes the dialog only when save succeeds. On failure it stays open with the faulty field
    // focused.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_disqAll, &QCheckBox::toggled, this, &CombinedEditDialog::updateEnabled);
    connect(m_rankAll, &QCheckBox::toggled, this, &CombinedEditDialog::updateEnabled);
    updateEnabled();
    dumpFormTexts(this);
    translateForm(this);
}

void CombinedEditDialog::updateEnabled() {
    // Disqualifying from the whole combined event makes the surcharges irrelevant, and ranking
    // every member makes the minimum count irrelevant.
    m_percent->setEnabled(!m_disqAll->isChecked());
    m_fixed->setEnabled(!m_disqAll->isChecked());
    m_minResults->setEnabled(!m_rankAll->isChecked());
}

bool CombinedEditDialog::save() {
    // Works on a copy, so m_def changes only after a successful save.
    meet::CombinedDefinition d = m_def;
    d.name = s(m_name->text());
    d.title = s(m_title->text());
    d.sumType = m_sumType->currentIndex();
    d.finalSumType = m_finalSumType->currentIndex();
    d.disqualifyAll = m_disqAll->isChecked();
    d.surchargePercent = m_percent->value();
    d.surchargeFixed = m_fixed->value();
    d.rankAll = m_rankAll->isChecked();
    d.minResults = m_minResults->value();
    d.ageEvent = m_ageEvent->value();
    for (int k = 0; k < 8; ++k) {
        d.events[k] = m_events[k]->value();
        d.columnTitles[k] = s(m_titles[k]->text());
    }
    if (auto st = meet::saveCombinedDefinition(*m_ctx.store, d); !st) {
        // An error without a text id shows G16 followed by its text, and one with a text id shows
        // its message.
        m_ctx.prompter.showNotice(
            st.error().textId.empty() ? app::tr("G16") + "\n" + st.error().text() : st.error().message, true);
        QWidget* focus = m_name;
        const std::string& where = st.error().where;
        // The error's location picks the field to focus. "ZuschlagP" picks the percent box, and
        // "Rennen" plus one digit picks that slot: "Rennen3" gives index 2, with the digit clamped
        // to slots 1..8. Anything else focuses the name.
        if (where == "ZuschlagP")
            focus = m_percent;
        else if (where.rfind("Rennen", 0) == 0 && where.size() == 7)
            focus = m_events[static_cast<size_t>(std::clamp(where[6] - '1', 0, 7))];
        focus->setFocus();
        return false;
    }
    m_def = d;
    m_sumType->setCurrentIndex(d.sumType);
    m_minResults->setValue(d.minResults);
    return true;
}

// ---- commands ----

void installScoreCommands(MainWindow& window, AppContext& ctx) {
    // Each handler captures the window and context by reference and runs its dialog modally.
    window.setHandler("ActStartgeld", [&window, &ctx] {
        ClubFeesDialog dlg(ctx, &window);
        dlg.exec();
    });
    window.setHandler("ActMedalList", [&window, &ctx] {
        MedalListDialog dlg(ctx, &window);
        dlg.exec();
    });
    window.setHandler("ActRgPointList", [&window, &ctx] {
        PointsListDialog dlg(ctx, &window);
        // Without any standings definition the user gets notice M37 and no dialog opens.
        if (!dlg.hasDefinitions()) {
            ctx.prompter.showNotice(app::tr("M37"), true);
            return;
        }
        dlg.exec();
    });
    window.setHandler("ActMkRanglist", [&window, &ctx] {
        CombinedListDialog dlg(ctx, &window);
        dlg.exec();
    });
    window.setHandler("ActMkEventEdit", [&window, &ctx] {
        CombinedBrowseDialog dlg(ctx, &window);
        dlg.exec();
    });
    window.setHandler("ActFsnVmKlassement", [&window, &ctx] {
        TeamRankingDialog dlg(ctx, &window);
        dlg.exec();
    });
    // Both team form commands open the same dialog; only the results flag differs. The command
    // name is copied into a std::string that the lambda owns.
    for (const auto& [command, results] : {std::pair{"ActFsnVmMeldForm", false}, std::pair{"ActFsnVmResultForm", true}})
        window.setHandler(command, [&window, &ctx, command = std::string(command), results = results] {
            TeamFormDialog dlg(ctx, results, &window);
            // The caption says which of the two forms prints.
            if (QAction* a = window.action(command))
                dlg.setWindowTitle(dlg.windowTitle() + QStringLiteral(" - ") + a->text().remove(QLatin1Char('&')));
            dlg.exec();
        });
}

} // namespace wavelo::gui
