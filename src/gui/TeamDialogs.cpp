/*
 * Provides the club-team competition windows and their command handlers. `installTeamCommands`
 * wires the commands for the competition type, the team browser in entry or result mode, and the
 * relay name forms. `TeamBrowserDialog` lists the teams and opens `TeamEditDialog` for new or
 * existing ones. The editor turns its widgets into a `meet::Team` plus per-slot data through
 * `typedTeam`, checks that with `runCheck`, and then writes either entries or results. When the
 * browser closes after entry work, it runs `Teams::cleanup`.
 */
#include "gui/TeamDialogs.h"

#include "app/TLanguage.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/Texts.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/MainWindow.h"
#include "gui/PrintDialog.h"
#include "meet/QueryRows.h"
#include "meet/TRennTable.h"
#include "reports/TVelReport.h"
#include "reports/lists/RelayForms.h"
#include "store/lifecycle/MeetStore.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A zero, negative or out-of-range time shows as an empty field. Otherwise the last digit is cut
// before formatting, so 12345 is shown as the formatted 12340.
QString timeShown(core::SwimTime t) {
    return t <= 0 || t >= core::kMaxTime ? QString() : q(core::formatTime(t - t % 10)).trimmed();
}

// A failure as the user reads it: a language text alone, otherwise with where it happened.
QString errorText(const Error& e) {
    // A `LOCK` error is shown by its message alone, without the location.
    if (e.textId == "LOCK")
        return q(e.message);
    // An error without a text id falls back to `e.text()`. One with a text id reads like "message
    // (slot 3)".
    return e.textId.empty() ? q(e.text()) : q(e.message) + QStringLiteral(" (") + q(e.where) + QStringLiteral(")");
}

// A refusal by the user is recognised only by this message text, and callers stay silent for it.
bool notConfirmed(const Error& e) { return e.message == "not confirmed"; }

} // namespace

// Without an open meet nothing is asked or changed. `Teams` gets the prompter here so it can ask
// before the programme is rebuilt.
bool changeCompetitionType(AppContext& ctx, int type) {
    if (!ctx.meetOpen())
        return false;
    meet::Teams teams(*ctx.store, &ctx.prompter);
    const Status st = teams.setCompetitionType(type);
    // The status line is cleared on success and on failure alike, after `setCompetitionType` has
    // returned.
    ctx.prompter.setStatusText({});
    if (!st) {
        if (!notConfirmed(st.error()))
            ctx.prompter.showNotice(errorText(st.error()).toStdString(), true);
        return false;
    }
    return true;
}

void installTeamCommands(AppContext& ctx, MainWindow& window) {
    // Types 0 to 3 each get their own command name, ActFsnVmType0 to ActFsnVmType3, and `t` is
    // captured by value.
    for (int t = 0; t <= 3; ++t)
        window.setHandler("ActFsnVmType" + std::to_string(t), [&ctx, t] { changeCompetitionType(ctx, t); });
    // `results` is copied into an init-capture, so the entry handler and the result handler each
    // keep their own mode.
    for (auto [command, results] : {std::pair{"ActFsnVmMeldEdit", false}, std::pair{"ActFsnVmResult", true}})
        window.setHandler(command, [&ctx, &window, results = results] {
            if (!ctx.meetOpen())
                return;
            TeamBrowserDialog dlg(ctx, results, &window);
            dlg.exec();
        });
    window.setHandler("ActPrnStafNamen", [&ctx, &window] {
        if (!ctx.meetOpen())
            return;
        bool ok = false;
        // The dialog title is the first `;`-separated section of M400. The prompt is S18 followed
        // by a hint on how events are written.
        const QString events = QInputDialog::getText(&window, q(app::tr("M400")).section(QLatin1Char(';'), 0, 0),
                                                     q(app::tr("S18")).trimmed() + QStringLiteral(" (1-3, @1, …)"),
                                                     QLineEdit::Normal, QString(), &ok);
        // Cancelling the input skips the report entirely.
        if (!ok)
            return;
        reports::TVelReport report;
        reports::RelayForms forms(*ctx.store, reports::RelayFormOptions{});
        // The trimmed text is handed to `RelayForms::setup` as the event selection before the
        // print dialog opens.
        forms.setup(report, events.trimmed().toStdString());
        PrintDialog dlg(report, ctx.settings, &window);
        dlg.exec();
    });
}

// ---- team editor ----

TeamEditDialog::TeamEditDialog(AppContext& ctx, const meet::Team& team, bool results, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_team(team), m_results(results) {
    // Every widget gets an object name here, and `translateForm` runs at the end of the
    // constructor, once all of them exist.
    setObjectName(QStringLiteral("frmVmEdit"));
    setProperty("formClasses", QStringList{QStringLiteral("TfrmVmEdit")});
    setWindowTitle(QStringLiteral("Mannschaft"));
    auto* lay = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    lay->addWidget(tabs);

    meet::Teams teams(*ctx.store);
    // Without a programme for the current type, `slots` is 0 and `split` is 1. Both part loops
    // then run from 1 to 0, so no slot rows are built.
    const meet::TeamProgramme* pr = meet::teamProgramme(teams.competitionType());
    const int slots = pr ? pr->slots : 0;
    const int split = pr ? pr->splitSlot : 1;

    auto* general = new QWidget(tabs);
    general->setObjectName(QStringLiteral("tabAllgemein"));
    auto* g = new QGridLayout(general);
    // Each call appends a label and its field on the next free grid row. The label becomes the
    // field's buddy for its mnemonic.
    auto addRow = [&](const char* name, const QString& text, QWidget* field) {
        auto* l = new QLabel(text, general);
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(field);
        const int row = g->rowCount();
        g->addWidget(l, row, 0);
        g->addWidget(field, row, 1);
    };
    m_club = new QLineEdit(q(team.club), general);
    m_club->setObjectName(QStringLiteral("edtKlub"));
    m_club->setMaxLength(6);
    addRow("lblKlub", QStringLiteral("Verein (Abkürzung):"), m_club);
    m_number = new QSpinBox(general);
    m_number->setObjectName(QStringLiteral("edtTeamNr"));
    m_number->setRange(0, 99);
    m_number->setSpecialValueText(QStringLiteral("-"));
    // A team not yet saved (`vmId` ≤ 0) shows 0, which the special value text displays as "-".
    m_number->setValue(team.vmId > 0 ? team.teamNr : 0);
    addRow("lblTeamNr", QStringLiteral("Mannschaft Nr. :"), m_number);
    m_gender = new QComboBox(general);
    m_gender->setObjectName(QStringLiteral("cbxGeschlecht"));
    m_gender->addItems({q(core::genderName(0)), q(core::genderName(1))});
    // Any gender value other than 1 is shown as the first entry.
    m_gender->setCurrentIndex(team.gender == 1 ? 1 : 0);
    addRow("lblGeschlecht", QStringLiteral("Geschlecht"), m_gender);
    m_lane = new QSpinBox(general);
    m_lane->setObjectName(QStringLiteral("edtStartbahn"));
    m_lane->setRange(0, 10);
    m_lane->setValue(team.startLane);
    addRow("lblStartbahn", QStringLiteral("Bahn im 1. Wettkampf:"), m_lane);
    m_heat = new QSpinBox(general);
    m_heat->setObjectName(QStringLiteral("edtLauf"));
    m_heat->setRange(0, 999);
    m_heat->setValue(team.heat);
    addRow("lblLauf", QStringLiteral("Laufzuteilung 1. Wettkampf:"), m_heat);
    g->setRowStretch(g->rowCount(), 1);
    // In result mode the general page is built but hidden. Its fields still feed `typedTeam`, so
    // club, number and lane keep their loaded values.
    if (!results)
        tabs->addTab(general, QStringLiteral("Allgemein"));
    else
        general->hide();

    std::vector<meet::TeamMemberEntry> entries = teams.memberEntries(team);
    store::MeetStore& st = *ctx.store;
    meet::TRennTable rn(*st.meet().dbMeeting(), st.base().dbStamm(), st.meetingIni());
    const QStringList statuses = q(app::tr("S5")).split(QLatin1Char(';'));
    for (int part = 1; part <= 2; ++part) {
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        grid->setVerticalSpacing(2);
        // Part 1 holds slots 1 to `split`-1 and part 2 holds `split` to `slots`. For example,
        // split 7 with 12 slots gives 1–6 and 7–12.
        const int from = part == 1 ? 1 : split, to = part == 1 ? split - 1 : slots;
        for (int s = from; s <= to; ++s) {
            const auto i = static_cast<size_t>(s - 1);
            // Grid rows count from the first slot of the part, so each tab starts at row 0.
            const int row = s - from;
            // The slot is mapped to an event number by gender, and `gotoEvent` positions `rn` on
            // it so that `disciplineText` describes it.
            const int event = meet::slotEvent(s, team.gender);
            const bool exists = rn.gotoEvent(event);
            auto* label = new QLabel(
                QStringLiteral("%1.  %2").arg(s).arg(exists ? q(rn.disciplineText()) : QStringLiteral("-----")), page);
            label->setMinimumWidth(200);
            grid->addWidget(label, row, 0);
            // A slot whose event is missing gets only its label. Its widget pointers stay null,
            // and `typedTeam` keeps the stored member for it.
            if (!exists)
                continue;
            const auto& e = entries[i];
            m_member[i] = new QLineEdit(e.member > 0 ? QString::number(e.member) : QString(), page);
            // Names are zero-padded to two digits, so slot 3 becomes edtId03 and edtZeit03.
            m_member[i]->setObjectName(QStringLiteral("edtId%1").arg(s, 2, 10, QLatin1Char('0')));
            m_member[i]->setMaximumWidth(80);
            m_name[i] = new QLabel(q(e.name), page);
            m_name[i]->setMinimumWidth(180);
            // Result mode shows the result time; entry mode shows the entry time.
            m_time[i] = new QLineEdit(timeShown(results ? e.time : e.entryTime), page);
            m_time[i]->setObjectName(QStringLiteral("edtZeit%1").arg(s, 2, 10, QLatin1Char('0')));
            m_time[i]->setMaximumWidth(90);
            m_status[i] = new QComboBox(page);
            m_status[i]->addItems(statuses);
            // The stored status is clamped into the range of the S5 list, so an unknown value
            // still selects an item.
            m_status[i]->setCurrentIndex(std::clamp(e.status, 0, static_cast<int>(statuses.size()) - 1));
            // In result mode the member number is hidden and read-only. Time and status can be
            // edited only where the member has an entry.
            if (results) {
                m_member[i]->setReadOnly(true);
                m_member[i]->hide();
                m_time[i]->setEnabled(e.hasEntry);
                m_status[i]->setEnabled(e.hasEntry);
            }
            grid->addWidget(m_member[i], row, 1);
            grid->addWidget(m_name[i], row, 2);
            grid->addWidget(m_time[i], row, 3);
            grid->addWidget(m_status[i], row, 4);
            // The member's name follows the number typed.
            connect(m_member[i], &QLineEdit::editingFinished, this, [this, i] {
                bool ok = false;
                // A text that does not parse leaves `ok` false. The lookup still runs with the
                // resulting id, but its rows are ignored and the name is cleared.
                const qlonglong id = m_member[i]->text().trimmed().toLongLong(&ok);
                // Only non-relay swimmers match, and an unknown number clears the name label.
                const auto r = meet::detail::rows(*m_ctx.store->meet().dbMeeting(),
                                                  "SELECT TRIM(COALESCE(Name, '') || ' ' || COALESCE(Vorname, '')) "
                                                  "FROM schwimmer WHERE \"SW-ID\" = ?1 AND COALESCE(IstStaffel, 0) = 0",
                                                  {meet::detail::p(static_cast<std::int64_t>(id))});
                m_name[i]->setText(ok && !r.empty() ? q(r[0][0].toText()) : QString());
            });
        }
        grid->setRowStretch(grid->rowCount(), 1);
        auto* scroll = new QScrollArea(tabs);
        scroll->setObjectName(part == 1 ? QStringLiteral("tabTeil1") : QStringLiteral("tabTeil2"));
        scroll->setWidget(page);
        scroll->setWidgetResizable(true);
        tabs->addTab(scroll, part == 1 ? QStringLiteral("Wettkämpfe &1. Teil") : QStringLiteral("Wettkämpfe &2. Teil"));
    }

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setWordWrap(true);
    lay->addWidget(m_message);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* check = buttons->addButton(QStringLiteral("Prüfen"), QDialogButtonBox::ActionRole);
    check->setObjectName(QStringLiteral("btnCheck"));
    connect(check, &QPushButton::clicked, this, [this] { runCheck(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
    translateForm(this);
    resize(720, 560);
}

// Starts from the loaded team and overwrites its fields from the widgets, with the club trimmed
// and upper-cased. Each slot is reset first, so a blank time or member leaves 0. `problem` may be
// null, as `save` passes, and then nothing is reported.
meet::Team TeamEditDialog::typedTeam(meet::TeamSlots& slots, QString* problem) const {
    meet::Team t = m_team;
    t.club = m_club->text().trimmed().toUpper().toStdString();
    t.teamNr = m_number->value();
    t.gender = m_gender->currentIndex();
    t.heat = m_heat->value();
    t.startLane = m_lane->value();
    for (int s = 1; s <= meet::kTeamSlots; ++s) {
        const auto i = static_cast<size_t>(s - 1);
        auto& sl = slots[i];
        sl = {};
        // Slots without widgets keep the stored member and no time or status.
        if (!m_member[i]) {
            sl.member = t.members[i];
            continue;
        }
        const QString id = m_member[i]->text().trimmed();
        // An empty id counts as valid and means 0. Only a non-empty, non-numeric text sets a
        // problem.
        bool ok = id.isEmpty();
        sl.member = id.isEmpty() ? 0 : id.toLongLong(&ok);
        // Only the first problem is recorded, as "slot: 'typed text' message"; later ones are
        // dropped.
        if (!ok && problem && problem->isEmpty())
            *problem = QStringLiteral("%1: '%2' %3").arg(s).arg(id, q(core::text("M136")));
        const QString time = m_time[i]->text().trimmed();
        if (!time.isEmpty()) {
            const core::TypedTime typed = core::readTypedTime(time.toStdString());
            if (!typed.ok() && problem && problem->isEmpty())
                *problem = QStringLiteral("%1: '%2' %3").arg(s).arg(time, q(typed.problem));
            // An unreadable time is stored as 0, and the problem set above reports it.
            sl.time = typed.ok() ? typed.value : 0;
        }
        sl.status = m_status[i]->currentIndex();
        t.members[i] = sl.member;
    }
    return t;
}

void TeamEditDialog::showMessage(const QString& text, bool error) {
    m_message->setText(text);
    // Errors are shown in red. Other messages reset the style to the default.
    m_message->setStyleSheet(error ? QStringLiteral("color: #b00020;") : QString());
}

// Typing problems are reported before `Teams::check` runs, so the store check only sees
// well-formed input.
bool TeamEditDialog::runCheck(bool quiet) {
    meet::TeamSlots slots{};
    QString problem;
    const meet::Team t = typedTeam(slots, &problem);
    if (!problem.isEmpty()) {
        showMessage(problem, true);
        return false;
    }
    const Status st = meet::Teams(*m_ctx.store).check(t);
    if (!st) {
        showMessage(errorText(st.error()), true);
        const std::string& where = st.error().where;
        // A check error located at "slot N" moves the focus to that member field. For "slot 4",
        // `atoi` reads 4 and the field at index 3 gets the focus, but only if it exists.
        if (where.rfind("slot ", 0) == 0) {
            const int s = std::atoi(where.c_str() + 5);
            if (s >= 1 && s <= meet::kTeamSlots && m_member[static_cast<size_t>(s - 1)])
                m_member[static_cast<size_t>(s - 1)]->setFocus();
        }
        return false;
    }
    // Quiet mode, used by `save`, leaves the message untouched on success. Result mode clears it
    // instead of showing M235.
    if (!quiet)
        showMessage(m_results ? QString() : q(core::text("M235")), false);
    return true;
}

bool TeamEditDialog::save() {
    // The check runs quietly first, so a failed check leaves its message and stops before anything
    // is written.
    if (!runCheck(true))
        return false;
    meet::TeamSlots slots{};
    // The slots are typed again because those filled by the check are local to `runCheck`.
    const meet::Team t = typedTeam(slots, nullptr);
    meet::Teams teams(*m_ctx.store);
    if (m_results) {
        if (auto st = teams.saveResults(t, slots); !st) {
            showMessage(errorText(st.error()), true);
            return false;
        }
        return true;
    }
    // Entry mode returns the team's id. Storing it in `m_team` makes `savedId` report the id of a
    // newly created team.
    auto id = teams.saveEntries(t, slots);
    if (!id) {
        showMessage(errorText(id.error()), true);
        return false;
    }
    m_team.vmId = *id;
    return true;
}

// ---- team browser ----

TeamBrowserDialog::TeamBrowserDialog(AppContext& ctx, bool results, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_results(results) {
    // `done` also runs through this class, so any way of closing the browser reaches the cleanup.
    setObjectName(QStringLiteral("frmVmBrowse"));
    setProperty("formClasses", QStringList{QStringLiteral("TfrmVmBrowse")});
    setWindowTitle(QStringLiteral("Mannschaften VM"));
    auto* lay = new QVBoxLayout(this);
    auto* mode = new QComboBox(this);
    mode->setObjectName(QStringLiteral("cbxMode"));
    mode->addItems({QStringLiteral("Meldungen erfassen"), QStringLiteral("Resultate erfassen")});
    mode->setCurrentIndex(results ? 1 : 0);
    lay->addWidget(mode);
    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QStringLiteral("grdTeams"));
    m_table->setHorizontalHeaderLabels({q(core::text("M35")), q(core::text("M4")), QStringLiteral("M/W"),
                                        q(core::text("M31")), QStringLiteral("Lauf/Bahn")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    lay->addWidget(m_table);
    auto* row = new QHBoxLayout;
    m_new = new QPushButton(QStringLiteral("&New"), this);
    m_new->setObjectName(QStringLiteral("btnNew"));
    auto* edit = new QPushButton(QStringLiteral("&Edit"), this);
    edit->setObjectName(QStringLiteral("btnEdit"));
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    m_delete->setObjectName(QStringLiteral("btnDelete"));
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    for (auto* b : {m_new, edit, m_delete})
        row->addWidget(b);
    row->addStretch(1);
    row->addWidget(close);
    lay->addLayout(row);
    connect(m_new, &QPushButton::clicked, this, [this] { editTeam(true); });
    connect(edit, &QPushButton::clicked, this, [this] { editTeam(false); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { editTeam(false); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteTeam(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Switching the mode only changes the flag for later edits and disables New and Delete in
    // result mode. The list itself is not reloaded.
    connect(mode, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        m_results = i == 1;
        m_new->setEnabled(!m_results);
        m_delete->setEnabled(!m_results);
    });
    m_new->setEnabled(!m_results);
    m_delete->setEnabled(!m_results);
    translateForm(this);
    reload();
    resize(560, 420);
}

void TeamBrowserDialog::reload() {
    // The selected team's id is remembered so the same team stays selected after the rebuild.
    const std::int64_t keep = currentTeam();
    const auto teams = meet::Teams(*m_ctx.store).list();
    std::map<std::string, std::string> names;
    // Without base data, club names stay empty. `Name60` is used when it is not empty; otherwise
    // `Name30` is used.
    if (const store::Database* base = m_ctx.store->base().dbStamm())
        for (const auto& r :
             meet::detail::rows(*base, "SELECT KlubAbk, COALESCE(NULLIF(Name60, ''), Name30, '') FROM klub"))
            names[r[0].toText()] = r[1].toText();
    m_table->setRowCount(static_cast<int>(teams.size()));
    int row = 0;
    for (const auto& t : teams) {
        // `names[t.club]` inserts an empty name for a club not in the base data. The second cell
        // then shows only the team number.
        const QStringList cells = {q(t.club), q(names[t.club]) + QStringLiteral(" ") + QString::number(t.teamNr),
                                   t.gender == 1 ? QStringLiteral("W") : QStringLiteral("M"), QString::number(t.teamNr),
                                   t.heat > 0 && t.startLane > 0 ? QStringLiteral("%1/%2").arg(t.heat).arg(t.startLane)
                                                                 : QString()};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Each cell carries the team id, which `currentTeam` reads back from column 0.
            item->setData(Qt::UserRole, static_cast<qlonglong>(t.vmId));
            m_table->setItem(row, c, item);
        }
        if (t.vmId == keep)
            m_table->selectRow(row);
        ++row;
    }
    // With nothing selected before, the first row is selected. A previous team that is now gone
    // leaves no selection.
    if (keep == 0 && row > 0)
        m_table->selectRow(0);
}

std::int64_t TeamBrowserDialog::currentTeam() const {
    // With no table or no current row, 0 is returned, and `Teams::find` is expected to find
    // nothing for it.
    const int r = m_table ? m_table->currentRow() : -1;
    if (r < 0 || !m_table->item(r, 0))
        return 0;
    return m_table->item(r, 0)->data(Qt::UserRole).toLongLong();
}

void TeamBrowserDialog::editTeam(bool insert) {
    meet::Teams teams(*m_ctx.store);
    meet::Team team;
    // Editing needs a team found for the current row, otherwise nothing opens. A new team starts
    // from the defaults with number 0.
    if (!insert) {
        auto t = teams.find(currentTeam());
        if (!t)
            return;
        team = *t;
    } else {
        team.teamNr = 0;
    }
    TeamEditDialog dlg(m_ctx, team, m_results, this);
    if (dlg.exec() == QDialog::Accepted) {
        // Only an accepted edit in entry mode marks entry work, and it stays marked once set.
        m_entryWork = m_entryWork || !m_results;
        reload();
    }
}

void TeamBrowserDialog::deleteTeam() {
    meet::Teams teams(*m_ctx.store);
    auto t = teams.find(currentTeam());
    if (!t)
        return;
    // The club name and number from column 1 of the current row head the confirmation question.
    const std::string label = m_table->item(m_table->currentRow(), 1)->text().toStdString();
    if (!m_ctx.prompter.askYesNo(label + "\n" + core::text("M231")))
        return;
    // A failed removal shows G17 followed by the error, and leaves the entry-work flag unchanged.
    if (auto st = teams.remove(t->vmId); !st) {
        m_ctx.prompter.showNotice(q(core::text("G17")).toStdString() + "\n" + errorText(st.error()).toStdString(),
                                  true);
        return;
    }
    m_entryWork = true;
    reload();
}

void TeamBrowserDialog::done(int r) {
    // Entries of members no team names any more go when the browser closes.
    if (m_entryWork) {
        // The prompter is passed so that the cleanup can report progress. The status text is
        // cleared afterwards.
        auto removed = meet::Teams(*m_ctx.store, &m_ctx.prompter).cleanup();
        m_ctx.prompter.setStatusText({});
        if (!removed)
            m_ctx.prompter.showNotice(errorText(removed.error()).toStdString(), true);
    }
    QDialog::done(r);
}

} // namespace wavelo::gui
