/*
 * Edits one lane of a heat at a time in a three-tab dialog: relay swimmers, 50 m splits, and the
 * comment with reaction and take-over times. The constructor learns from the event's discipline
 * whether it is a relay and how many legs and split positions it has, then builds fixed arrays of
 * fields for the maximum counts and hides the unused ones. loadLane fills the fields and records
 * what it showed; saveLane compares against that record, checks every changed field and writes
 * only the changes in one transaction, then reloads. stepLane, done and the key filter all save
 * through saveLane.
 */
#include "gui/LaneDetailsDialog.h"

#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "meet/Comments.h"
#include "meet/QueryRows.h"
#include "meet/RelaySwimmers.h"
#include "store/lifecycle/MeetStore.h"
#include "store/rules/Lookups.h"
#include "store/rules/RuleContext.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Zero or negative times give an empty field; the judge part is removed before formatting, and the
// padding of the formatted text is trimmed.
QString timeText(core::SwimTime t) { return t > 0 ? q(core::formatTime(meet::withoutJudge(t))).trimmed() : QString(); }

// Adds a tab page with its own grid, handed back through `grid`. The order of the calls fixes the
// tab indexes: relay 0, splits 1, comment 2, which setTabEnabled(0, ...) and the initial page
// choice rely on.
QWidget* gridPage(QTabWidget* tabs, const char* name, const char* caption, QGridLayout*& grid) {
    auto* page = new QWidget(tabs);
    page->setObjectName(QString::fromLatin1(name));
    grid = new QGridLayout(page);
    tabs->addTab(page, QString::fromLatin1(caption));
    return page;
}

} // namespace

// The index is clamped into the list: with 8 lanes, 10 becomes 7 and -1 becomes 0; an empty list
// gives 0, which every lane method checks before indexing.
LaneDetailsDialog::LaneDetailsDialog(AppContext& ctx, const meet::HeatRef& heat, std::vector<meet::LaneRow> lanes,
                                     int index, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_heat(heat), m_lanes(std::move(lanes)),
      m_index(std::clamp(index, 0, std::max(0, static_cast<int>(m_lanes.size()) - 1))) {
    setObjectName(QStringLiteral("FSplits"));
    setProperty("formClasses", QStringList{QStringLiteral("TFSplits")});
    setWindowTitle(QStringLiteral("Splits, relay swimmers and comment"));
    store::MeetStore& st = *ctx.store;
    meet::Splits splits(st);
    m_positions = splits.positions(heat.event);
    // The event's discipline; when the event is not found, m_relay stays false and m_legCount
    // stays 0, so only the splits and comment pages are usable.
    const auto disc = meet::detail::rows(*st.meet().dbMeeting(), "SELECT DiszipID FROM rennen WHERE Nummer = ?1",
                                         {meet::detail::p(heat.event)});
    if (!disc.empty()) {
        const auto codes = store::disciplineCodes(st.base().dbStamm(), meet::detail::intOf(disc[0][0]));
        m_relay = codes.factor > 0;
        // A relay has a positive factor; its swimmer count is capped at the number of leg fields
        // that exist.
        m_legCount = m_relay ? std::min(meet::kMaxLegs, core::relaySwimmers(codes.factor)) : 1;
    }

    auto* lay = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblLane"));
    QFont f = m_title->font();
    f.setBold(true);
    m_title->setFont(f);
    lay->addWidget(m_title);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcDetails"));
    lay->addWidget(m_pages, 1);

    QGridLayout* g = nullptr;
    QWidget* relayPage = gridPage(m_pages, "tabRelay", "Relay swimmers", g);
    // Fields are made for every possible leg so the arrays never hold null pointers; only the legs
    // in use are placed in the grid and shown.
    for (int k = 1; k <= meet::kMaxLegs; ++k) {
        auto* lbl = new QLabel(QString::number(k) + QStringLiteral("."), relayPage);
        auto* e = new QLineEdit(relayPage);
        e->setObjectName(QStringLiteral("edtName%1").arg(k));
        e->setMaximumWidth(90);
        auto* name = new QLabel(relayPage);
        name->setMinimumWidth(260);
        m_legs[static_cast<size_t>(k - 1)] = e;
        m_legNames[static_cast<size_t>(k - 1)] = name;
        const bool used = k <= m_legCount && m_relay;
        for (QWidget* w : std::initializer_list<QWidget*>{lbl, e, name})
            w->setVisible(used);
        if (used) {
            g->addWidget(lbl, k - 1, 0);
            g->addWidget(e, k - 1, 1);
            g->addWidget(name, k - 1, 2);
        }
        // Each keystroke looks up the swimmer for that leg and shows the name next to the number.
        connect(e, &QLineEdit::textChanged, this, [this, k] { showLegName(k); });
        e->installEventFilter(this);
    }
    // The stretch row below the last possible leg keeps the used rows at the top.
    g->setRowStretch(meet::kMaxLegs, 1);
    g->setColumnStretch(2, 1);
    m_pages->setTabEnabled(0, m_relay);

    QWidget* splitPage = gridPage(m_pages, "tabSplits", "Splits", g);
    // With a 100 m split length only every second 50 m field and the finish are editable: for 200
    // m, the 100 m and 200 m fields; for 150 m, the 100 m and 150 m fields.
    const bool hundred = st.mainData().splitLength() == 100;
    // More than 10 positions go into two columns: 16 positions give 8 per column, 11 give 6.
    const int perColumn = m_positions > 10 ? (m_positions + 1) / 2 : m_positions;
    for (int k = 1; k <= meet::kMaxSplits; ++k) {
        auto* lbl = new QLabel(QString::number(50 * k) + QStringLiteral("m:"), splitPage);
        auto* e = new QLineEdit(splitPage);
        e->setObjectName(QStringLiteral("edtSplit%1").arg(k));
        e->setMaximumWidth(100);
        auto* lap = new QLabel(splitPage);
        lap->setMinimumWidth(70);
        m_splits[static_cast<size_t>(k - 1)] = e;
        m_laps[static_cast<size_t>(k - 1)] = lap;
        const bool used = k <= m_positions;
        for (QWidget* w : std::initializer_list<QWidget*>{lbl, e, lap})
            w->setVisible(used);
        e->setEnabled(!hundred || k % 2 == 0 || k == m_positions);
        if (used) {
            // Each split takes three grid columns (label, field, lap); with 8 per column, split 9
            // lands in row 0, column 3. max(1, ...) avoids dividing by zero when there are no
            // positions.
            const int row = (k - 1) % std::max(1, perColumn), col = (k - 1) / std::max(1, perColumn) * 3;
            g->addWidget(lbl, row, col);
            g->addWidget(e, row, col + 1);
            g->addWidget(lap, row, col + 2);
        }
        connect(e, &QLineEdit::textChanged, this, [this] { showLaps(); });
        e->installEventFilter(this);
    }
    g->setRowStretch(std::max(1, perColumn), 1);

    QWidget* commentPage = gridPage(m_pages, "tabComment", "Comment and take-overs", g);
    auto* lblComment = new QLabel(QStringLiteral("Comment"), commentPage);
    lblComment->setObjectName(QStringLiteral("lblKommentar"));
    m_comment = new QComboBox(commentPage);
    m_comment->setObjectName(QStringLiteral("cbxKommentar"));
    m_comment->setEditable(true);
    m_comment->setInsertPolicy(QComboBox::NoInsert);
    m_comment->setMinimumWidth(320);
    // The blank first item lets the comment be cleared from the list; with NoInsert, typed text
    // stays a one-off and never joins the presets.
    m_comment->addItem(QString());
    for (const auto& preset : meet::commentPresets(st.meet().directory(), st.dataDir()))
        m_comment->addItem(q(preset));
    lblComment->setBuddy(m_comment);
    m_comment->installEventFilter(this);
    g->addWidget(lblComment, 0, 0);
    g->addWidget(m_comment, 0, 1, 1, 3);
    // Row 0 holds the comment, so leg k sits in grid row k; the first row is the reaction time and
    // is shown for every lane, take-overs only for the legs of a relay.
    for (int k = 1; k <= meet::kMaxLegs; ++k) {
        auto* lbl = new QLabel(k == 1 ? QStringLiteral("Reaction time") : QStringLiteral("Take-over leg %1").arg(k),
                               commentPage);
        lbl->setObjectName(k == 1 ? QStringLiteral("lblBlockOff") : QStringLiteral("lblAbloes%1").arg(k));
        auto* e = new QLineEdit(commentPage);
        e->setObjectName(k == 1 ? QStringLiteral("edtBlockOff") : QStringLiteral("edtAbloes%1").arg(k));
        e->setMaximumWidth(80);
        e->setPlaceholderText(QStringLiteral("+0.00"));
        lbl->setBuddy(e);
        m_takeOvers[static_cast<size_t>(k - 1)] = e;
        const bool used = k == 1 || (m_relay && k <= m_legCount);
        lbl->setVisible(used);
        e->setVisible(used);
        if (used) {
            g->addWidget(lbl, k, 0);
            g->addWidget(e, k, 1);
        }
        e->installEventFilter(this);
    }
    g->setRowStretch(meet::kMaxLegs + 1, 1);
    g->setColumnStretch(3, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("btnsDetails"));
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Translation runs once every widget exists and before loadLane sets the texts that vary per
    // lane.
    translateForm(this);
    loadLane();
    // Relays open on the swimmers page, other events on the splits page.
    m_pages->setCurrentIndex(m_relay ? 0 : 1);
    resize(560, 420);
}

// Returns 0 when the heat has no lanes.
int LaneDetailsDialog::currentLane() const { return m_lanes.empty() ? 0 : m_lanes[static_cast<size_t>(m_index)].lane; }

// Fills every page from the stored row and records what was shown, so saveLane can tell typed
// changes from untouched fields.
void LaneDetailsDialog::loadLane() {
    if (m_lanes.empty())
        return;
    const meet::LaneRow& lane = m_lanes[static_cast<size_t>(m_index)];
    meet::Splits splits(*m_ctx.store);
    // The lane's own row; relay swimmers entered for the heats show in later rounds.
    const auto own = splits.findForEntry(lane.rowid, false);
    const auto shown = own ? own : splits.findForEntry(lane.rowid, true);
    m_title->setText(QStringLiteral("%1 / %2   %3   %4")
                         .arg(q(core::stageLongText(m_heat.round, m_heat.heat)))
                         .arg(lane.lane)
                         .arg(q(lane.name))
                         .arg(timeText(lane.zeit)));
    for (int k = 1; k <= meet::kMaxLegs; ++k) {
        const std::int64_t id = shown ? shown->legs[static_cast<size_t>(k - 1)] : 0;
        // Legs borrowed from the other row are recorded as not loaded (0), so saving with them
        // still in place counts as a change and stores them for this lane.
        m_loadedLegs[static_cast<size_t>(k - 1)] = own ? id : 0;
        m_legs[static_cast<size_t>(k - 1)]->setText(id ? QString::number(id) : QString());
    }
    for (int k = 1; k <= meet::kMaxSplits; ++k) {
        core::SwimTime t = own ? own->splits[static_cast<size_t>(k - 1)] : 0;
        if (k == m_positions && t <= 0)
            t = lane.zeit; // the finish is the lane's time
        m_splits[static_cast<size_t>(k - 1)]->setText(timeText(t));
        // The record keeps the formatted text as shown, so an untouched field compares equal in
        // saveLane even when the finish came from the lane's time.
        m_loadedSplits[static_cast<size_t>(k - 1)] = m_splits[static_cast<size_t>(k - 1)]->text();
    }
    for (int k = 1; k <= meet::kMaxLegs; ++k) {
        const QString t = own ? q(meet::takeOverText(own->takeOvers[static_cast<size_t>(k - 1)])).trimmed() : QString();
        m_takeOvers[static_cast<size_t>(k - 1)]->setText(t);
        m_loadedTakeOvers[static_cast<size_t>(k - 1)] = t;
    }
    m_loadedComment = own ? q(own->comment) : QString();
    m_comment->setEditText(m_loadedComment);
    showLaps();
}

// An empty, non-numeric or non-positive number clears the name; a number with no swimmer, or one
// whose row is a relay team, shows "?"; otherwise the name, the first four characters of the birth
// date and the club abbreviation.
void LaneDetailsDialog::showLegName(int k) {
    QLabel* out = m_legNames[static_cast<size_t>(k - 1)];
    bool ok = false;
    const qlonglong id = m_legs[static_cast<size_t>(k - 1)]->text().trimmed().toLongLong(&ok);
    if (!ok || id <= 0) {
        out->clear();
        return;
    }
    const auto r = meet::detail::rows(*m_ctx.store->meet().dbMeeting(),
                                      "SELECT Name, Vorname, substr(Birthdate, 1, 4), KlubAbk, IstStaffel FROM "
                                      "schwimmer WHERE \"SW-ID\" = ?1",
                                      {meet::detail::p(static_cast<std::int64_t>(id))});
    if (r.empty() || meet::detail::intOf(r[0][4]) != 0) {
        out->setText(QStringLiteral("?"));
        return;
    }
    out->setText(q(core::swimmerName(r[0][0].toText(), r[0][1].toText(), store::ruleContext().nameStyle)) +
                 QStringLiteral("  ") + q(r[0][2].toText()) + QStringLiteral("  ") + q(r[0][3].toText()));
}

// Each lap is computed from the last positive split before it; empty fields are skipped without
// resetting that split. With 30.00 at 50 m, nothing at 100 m and 1:35.00 at 150 m, the 150 m lap
// is lapTime of 1:35.00 and 30.00. A split not above the previous one shows no lap.
void LaneDetailsDialog::showLaps() {
    core::SwimTime before = 0;
    for (int k = 1; k <= m_positions && k <= meet::kMaxSplits; ++k) {
        const QString text = m_splits[static_cast<size_t>(k - 1)]->text().trimmed();
        const core::SwimTime t = text.isEmpty() ? 0 : core::parseTime(text.toStdString());
        QLabel* lap = m_laps[static_cast<size_t>(k - 1)];
        lap->setText(t > 0 && before > 0 && t > before ? timeText(meet::lapTime(t, before)) : QString());
        if (t > 0)
            before = t;
    }
}

// Shows the error, switches to the tab that holds the field and focuses it. It always returns
// false, so the callers can return its result directly.
bool LaneDetailsDialog::refuse(const Error& e, QWidget* field) {
    m_ctx.prompter.showNotice(e.text(), true);
    if (field) {
        for (int i = 0; i < m_pages->count(); ++i)
            if (m_pages->widget(i)->isAncestorOf(field))
                m_pages->setCurrentIndex(i);
        field->setFocus();
    }
    return false;
}

// Three steps: read and check every page without touching the database, return at once if nothing
// changed, then write the changed parts in one transaction and reload the lane as stored.
bool LaneDetailsDialog::saveLane() {
    if (m_lanes.empty())
        return true;
    const meet::LaneRow& lane = m_lanes[static_cast<size_t>(m_index)];
    const std::string where = "lane " + std::to_string(lane.lane);
    // Read every field first: a field that cannot be read stops before anything is stored.
    std::vector<std::int64_t> legs;
    bool legsChanged = false;
    if (m_relay)
        for (int k = 1; k <= m_legCount; ++k) {
            const QString text = m_legs[static_cast<size_t>(k - 1)]->text().trimmed();
            // An empty leg reads as swimmer 0 and counts as valid.
            bool ok = text.isEmpty();
            const qlonglong id = text.isEmpty() ? 0 : text.toLongLong(&ok);
            if (!ok || id < 0)
                return refuse(makeError("'" + text.toStdString() + "' is not a swimmer number",
                                        where + ", leg " + std::to_string(k)),
                              m_legs[static_cast<size_t>(k - 1)]);
            legs.push_back(id);
            legsChanged = legsChanged || id != m_loadedLegs[static_cast<size_t>(k - 1)];
        }
    std::vector<std::pair<int, core::SwimTime>> splits;
    for (int k = 1; k <= m_positions && k <= meet::kMaxSplits; ++k) {
        QLineEdit* e = m_splits[static_cast<size_t>(k - 1)];
        const QString text = e->text().trimmed();
        // Unchanged splits are skipped; a changed one that is now empty is sent as time 0 to clear
        // it. Each entry pairs the distance in metres with the time, e.g. {150, t} for the third
        // field.
        if (text == m_loadedSplits[static_cast<size_t>(k - 1)])
            continue;
        core::SwimTime t = 0;
        if (!text.isEmpty()) {
            const std::string why = core::timeTextProblem(text.toStdString());
            t = why.empty() ? core::parseTime(text.toStdString()) : 0;
            if (t <= 0)
                return refuse(
                    makeError("'" + text.toStdString() + "' " + (why.empty() ? std::string("is not a swim time") : why),
                              where + ", split at " + std::to_string(50 * k) + " m"),
                    e);
        }
        splits.push_back({50 * k, t});
    }
    std::array<std::optional<std::string>, meet::kMaxLegs> takeOvers;
    bool takeOversChanged = false;
    // Every leg is compared, hidden ones too; a hidden field keeps its loaded text and so never
    // counts as changed. Unchanged legs stay empty in the optional array.
    for (int k = 1; k <= meet::kMaxLegs; ++k) {
        const QString text = m_takeOvers[static_cast<size_t>(k - 1)]->text().trimmed();
        if (text != m_loadedTakeOvers[static_cast<size_t>(k - 1)]) {
            takeOvers[static_cast<size_t>(k - 1)] = text.toStdString();
            takeOversChanged = true;
        }
    }
    const QString comment = m_comment->currentText();
    const bool commentChanged = comment != m_loadedComment;
    // Nothing changed: no transaction is opened and the lane counts as saved.
    if (!legsChanged && splits.empty() && !takeOversChanged && !commentChanged)
        return true;

    store::Database& db = *m_ctx.store->meet().dbMeeting();
    store::Transaction tx(db);
    // Any return from here up to the commit leaves the transaction uncommitted.
    if (!tx.status())
        return refuse(tx.status().error(), nullptr);
    if (legsChanged) {
        meet::RelayCheckOptions options;
        options.checkClub = m_ctx.settings.readBool("Config", "chkStCheckKlub", true);
        options.checkAgeGender = m_ctx.settings.readBool("Config", "chkStCheckAgeSex", true);
        meet::RelaySwimmers relay(*m_ctx.store, &m_ctx.prompter, options);
        if (auto st = relay.enterLegs(lane.rowid, legs); !st) {
            int leg = 1;
            // An error located at "leg N" puts the focus on leg N, clamped to the legs in use; any
            // other location falls back to leg 1.
            if (st.error().where.rfind("leg ", 0) == 0)
                leg = std::clamp(std::atoi(st.error().where.c_str() + 4), 1, std::max(1, m_legCount));
            return refuse(Error{st.error().message, where + ", " + st.error().where, st.error().textId},
                          m_legs[static_cast<size_t>(leg - 1)]);
        }
    }
    meet::Splits store(*m_ctx.store);
    if (!splits.empty())
        if (auto st = store.enterSplits(lane.rowid, splits, m_ctx.store->mainData().splitLength()); !st) {
            // The location text is read from its tenth character: for "split at 150 m", atoi gives
            // 150 and 150 / 50 = 3, the third split field, clamped to the positions in use.
            const int k = std::clamp(std::atoi(st.error().where.c_str() + 9) / 50, 1, std::max(1, m_positions));
            return refuse(Error{st.error().message, where + ", " + st.error().where, ""},
                          m_splits[static_cast<size_t>(k - 1)]);
        }
    if (takeOversChanged)
        if (auto st = store.enterTakeOvers(lane.rowid, takeOvers); !st) {
            const std::string& w = st.error().where;
            // 17 is the length of "take-over of leg ", so "take-over of leg 3" focuses the third
            // field; any other location focuses the first.
            const int k = w.rfind("take-over of leg ", 0) == 0 ? std::atoi(w.c_str() + 17) : 1;
            return refuse(Error{st.error().message, where + ", " + w, ""},
                          m_takeOvers[static_cast<size_t>(std::clamp(k, 1, meet::kMaxLegs) - 1)]);
        }
    if (commentChanged)
        if (auto st = store.saveComment(lane.rowid, comment.toStdString()); !st)
            return refuse(st.error(), m_comment);
    if (auto st = tx.commit(); !st)
        return refuse(st.error(), nullptr);
    // The lane as stored now: its time follows a changed finish split.
    const auto zeit =
        meet::detail::rows(db, "SELECT IFNULL(Zeit, 0) FROM meldung WHERE rowid = ?1", {meet::detail::p(lane.rowid)});
    if (!zeit.empty())
        m_lanes[static_cast<size_t>(m_index)].zeit = meet::detail::intOf(zeit[0][0]);
    loadLane();
    return true;
}

// Empty lanes (row id 0) are passed over. At either end of the heat the current lane stays shown,
// and the result is still true because the save succeeded.
bool LaneDetailsDialog::stepLane(bool forward) {
    if (!saveLane())
        return false;
    for (int i = m_index + (forward ? 1 : -1); i >= 0 && i < static_cast<int>(m_lanes.size()); i += forward ? 1 : -1)
        if (m_lanes[static_cast<size_t>(i)].rowid != 0) {
            m_index = i;
            loadLane();
            break;
        }
    return true;
}

// Only OK saves, and a refused save keeps the dialog open; Cancel and Esc close without saving the
// lane shown.
void LaneDetailsDialog::done(int result) {
    if (result == QDialog::Accepted && !saveLane())
        return;
    QDialog::done(result);
}

// Installed on every leg, split and take-over field and on the comment box. Enter and PgUp/PgDown
// are consumed here, so the dialog's default button never takes Enter from a field.
bool LaneDetailsDialog::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on to the next field, Shift+Enter back.
            focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) {
            // PgDown goes forward, PgUp back; a refused save has already been shown and focused,
            // so the result is not needed.
            stepLane(key->key() == Qt::Key_PageDown);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace wavelo::gui
