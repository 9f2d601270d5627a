/*
 * Holds the results page, where the times of one heat are typed. The event field, round list,
 * age-group list and heat designation choose a heat. loadEvent caches the event's relay flag and
 * age groups in m_loadedEvent and m_groups, and loadHeat fills the lane grid and the header from
 * meet::Results. Changed lanes are written by saveLanes when a lane is left, on Enter, and before
 * any heat change or lane command. m_saving stops a save from starting inside another, and
 * m_badDesignation holds the cursor until the designation is valid. The page also registers the
 * main window's list, relay-sheet and final commands.
 */
#include "gui/ResultPage.h"

#include "app/TLanguage.h"
#include "core/values/SwimCodes.h"
#include "core/values/TextLists.h"
#include "gui/AppContext.h"
#include "gui/FinalDialogs.h"
#include "gui/FormWidgets.h"
#include "gui/LaneDetailsDialog.h"
#include "gui/LaneGrid.h"
#include "gui/LaneSwimmerDialog.h"
#include "gui/MainWindow.h"
#include "gui/PrintDialog.h"
#include "gui/RankingDialogs.h"
#include "gui/RelaySheetDialog.h"
#include "gui/TimingPanel.h"
#include "meet/Records.h"
#include "meet/TRennTable.h"
#include "reports/lists/ResultList.h"
#include "store/lifecycle/MeetStore.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

// Turns the store's std::string texts into QString, read as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Splits a ';'-separated translated text into one list entry per element; used for the status,
// status-key and fee lists.
QStringList parts(const std::string& text) {
    QStringList out;
    for (const auto& p : core::splitList(text, ';'))
        out << q(p);
    return out;
}

// Round kinds of the round list, in its order.
constexpr int kKindHeats = 0, kKindFinals = 1, kKindSemis = 2, kKindSwimOffFinals = 3, kKindSwimOffSemis = 4;

} // namespace

// Builds the header row, title row, timing panel, scrolled lane grid and key help, then wires the
// signals, builds the commands and translates the lists; the page starts with no heat shown.
ResultPage::ResultPage(AppContext& ctx, MainWindow& window, QWidget* parent)
    : Page(parent), m_ctx(ctx), m_window(window) {
    setObjectName(QStringLiteral("pgResults"));
    auto* lay = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    m_event = new QLineEdit(this);
    m_event->setObjectName(QStringLiteral("resERnNummer"));
    // The width allows six digits plus a 12-pixel margin, one more digit than the validator's
    // 99999.
    m_event->setValidator(new QIntValidator(0, 99999, m_event));
    m_event->setFixedWidth(m_event->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    // The filter lets eventFilter see the event field gaining focus, which clears a refused
    // designation.
    m_event->installEventFilter(this);
    top->addWidget(buddyLabel("resLblEvent", "&Event", m_event, this));
    top->addWidget(m_event);
    m_round = new QComboBox(this);
    m_round->setObjectName(QStringLiteral("resCBRound"));
    m_round->addItems({QStringLiteral("Heats / timed final"), QStringLiteral("Finals"), QStringLiteral("Semi-finals"),
                       QStringLiteral("Swim-off before the finals"),
                       QStringLiteral("Swim-off before the semi-finals")});
    top->addSpacing(12);
    top->addWidget(buddyLabel("resLblRound", "R&ound", m_round, this));
    top->addWidget(m_round);
    m_ageGroup = new QComboBox(this);
    m_ageGroup->setObjectName(QStringLiteral("resCBKategorie"));
    m_ageGroup->setMinimumContentsLength(12);
    top->addSpacing(12);
    top->addWidget(buddyLabel("resLblKategorie", "A&ge group", m_ageGroup, this));
    top->addWidget(m_ageGroup);
    m_designation = new QLineEdit(this);
    m_designation->setObjectName(QStringLiteral("resELauf"));
    // Sized for the longest designation form: a round letter, a two-digit heat, a space and the
    // age-group position.
    m_designation->setFixedWidth(m_designation->fontMetrics().horizontalAdvance(QStringLiteral("H00 00")) + 12);
    m_designation->setToolTip(QStringLiteral("3, A, B, C, F, H1, X1, Y1; a second number picks the age group"));
    top->addSpacing(12);
    top->addWidget(buddyLabel("resLblLauf", "&Heat", m_designation, this));
    top->addWidget(m_designation);
    m_prev = new QPushButton(QStringLiteral("< Previous"), this);
    m_prev->setObjectName(QStringLiteral("resBPrevLauf"));
    // The cursor stays in the lanes; the keys are PgUp and PgDn.
    m_prev->setFocusPolicy(Qt::NoFocus);
    // The tooltip names PgUp in the platform's native key text.
    m_prev->setToolTip(QKeySequence(Qt::Key_PageUp).toString(QKeySequence::NativeText));
    m_next = new QPushButton(QStringLiteral("Next >"), this);
    m_next->setObjectName(QStringLiteral("resBNextLauf"));
    m_next->setFocusPolicy(Qt::NoFocus);
    m_next->setToolTip(QKeySequence(Qt::Key_PageDown).toString(QKeySequence::NativeText));
    top->addWidget(m_prev);
    top->addWidget(m_next);
    top->addStretch(1);
    lay->addLayout(top);

    auto* titles = new QHBoxLayout;
    m_heatTitle = new QLabel(this);
    m_heatTitle->setObjectName(QStringLiteral("resHeatTitle"));
    QFont f = m_heatTitle->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    m_heatTitle->setFont(f);
    m_eventText = new QLabel(this);
    m_eventText->setObjectName(QStringLiteral("resEventText"));
    m_eventText->setFont(f);
    titles->addWidget(m_eventText);
    titles->addSpacing(24);
    titles->addWidget(m_heatTitle);
    titles->addStretch(1);
    lay->addLayout(titles);
    m_timingPanel = new TimingPanel(ctx, *this, this);
    lay->addWidget(m_timingPanel);

    m_grid = new LaneGrid(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(m_grid);
    // With widgetResizable set, the grid follows the width of the scroll area instead of keeping
    // its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    lay->addWidget(scroll, 1);
    auto* keys = new QLabel(QStringLiteral("Enter: save the lane and go to the next one. A letter in the time field "
                                           "chooses the status. PgUp/PgDown: previous/next heat. F8: late entry, "
                                           "Shift+F8: late entry in a new heat, F9/Shift+F9: move to another "
                                           "heat/lane (also in the lane's context menu)."),
                            this);
    keys->setObjectName(QStringLiteral("resLblKeys"));
    keys->setWordWrap(true);
    lay->addWidget(keys);
    // The key letter of each status, from the language (filled with the status texts).
    m_statusKeys = new QLabel(this);
    m_statusKeys->setObjectName(QStringLiteral("resStatusKeys"));
    m_statusKeys->setWordWrap(true);
    lay->addWidget(m_statusKeys);

    // The cursor moves on to the designation, with its text selected for overtyping, only when the
    // event could be shown.
    connect(m_event, &QLineEdit::returnPressed, this, [this] {
        if (showEvent(m_event->text().toInt())) {
            m_designation->setFocus();
            m_designation->selectAll();
        }
    });
    // After a valid designation the cursor goes to the first lane holding a swimmer (rowid not 0);
    // empty lanes are passed over.
    connect(m_designation, &QLineEdit::returnPressed, this, [this] {
        if (applyDesignation())
            for (int i = 0; i < m_grid->count(); ++i)
                if (m_grid->row(i).rowid != 0) {
                    m_grid->focusTime(i);
                    break;
                }
    });
    // editingFinished also fires on Enter while the field still has focus; the hasFocus test
    // leaves that case to returnPressed. Only a text that differs from the shown heat's
    // designation is applied.
    connect(m_designation, &QLineEdit::editingFinished, this, [this] {
        // A refused designation has been told already (its message box took the cursor away).
        if (!m_badDesignation && !m_designation->hasFocus() && m_haveHeat &&
            m_designation->text().trimmed() != designationText(m_heat))
            applyDesignation();
    });
    // activated fires only on a choice made by the user, so the setCurrentIndex calls in loadHeat
    // do not come back here.
    connect(m_round, &QComboBox::activated, this, [this](int kind) { roundKindChosen(kind); });
    connect(m_ageGroup, &QComboBox::activated, this, [this](int i) { ageGroupChosen(i); });
    connect(m_prev, &QPushButton::clicked, this, [this] { stepHeat(false); });
    connect(m_next, &QPushButton::clicked, this, [this] { stepHeat(true); });
    // PgDown steps forward and PgUp back. The shortcut context makes them work wherever the focus
    // is inside the page, the lane fields included.
    for (auto [key, forward] : {std::pair{Qt::Key_PageDown, true}, std::pair{Qt::Key_PageUp, false}}) {
        auto* s = new QShortcut(QKeySequence(key), this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        // The loop's forward is copied into fw so the lambda keeps its own value.
        connect(s, &QShortcut::activated, this, [this, fw = forward] { stepHeat(fw); });
    }
    connect(m_grid, &LaneGrid::laneLeft, this, [this](int row) { laneLeft(row); });
    connect(m_grid, &LaneGrid::laneEnter, this, [this](int row) { laneEnter(row); });
    connect(m_grid, &LaneGrid::laneMenu, this, [this](int row, const QPoint& pos) { laneMenu(row, pos); });
    connect(m_grid, &LaneGrid::timeEdited, this, [this](int row) { showReading(row); });

    buildCommands();
    retranslateItems();
    // The handle is kept so the destructor can remove the handler before the page is gone.
    m_langHandler = app::Lang().addLanguageChangedHandler([this](app::TLanguage&) { retranslateItems(); });
    showNoHeat();
}

ResultPage::~ResultPage() { app::Lang().removeLanguageChangedHandler(m_langHandler); }

void ResultPage::buildCommands() {
    // Each lane action is added to the page with a WidgetWithChildrenShortcut context, so F8 and
    // F9 act only while the focus is inside the page.
    const auto laneAction = [this](const char* name, const char* text, const QKeySequence& key) {
        auto* a = new QAction(QString::fromLatin1(text), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    m_actLate = laneAction("resActLateEntry", "Late entry", QKeySequence(Qt::Key_F8));
    m_actLateNew =
        laneAction("resActLateEntryNewHeat", "Late entry in a new heat", QKeySequence(Qt::SHIFT | Qt::Key_F8));
    m_actMoveHeat = laneAction("resActMoveHeat", "Move to heat ...", QKeySequence(Qt::Key_F9));
    m_actMoveLane = laneAction("resActMoveLane", "Move to lane ...", QKeySequence(Qt::SHIFT | Qt::Key_F9));
    // Acts on the focused lane, or on lane row 0 when no lane has focus (focusRow below 0).
    const auto current = [this] { return std::max(0, m_grid->focusRow()); };
    connect(m_actLate, &QAction::triggered, this, [this, current] { lateEntry(current(), false); });
    connect(m_actLateNew, &QAction::triggered, this, [this, current] { lateEntry(current(), true); });
    connect(m_actMoveHeat, &QAction::triggered, this, [this, current] { moveLane(current(), true); });
    connect(m_actMoveLane, &QAction::triggered, this, [this, current] { moveLane(current(), false); });
    m_actDetails = laneAction("resActDetails", "Splits, relay swimmers, comment ...", QKeySequence());
    connect(m_actDetails, &QAction::triggered, this, [this, current] { laneDetails(current()); });
    // The same details command is registered with the main window, so its own action reaches it
    // too.
    m_window.setHandler("ActLaneDetails", [this, current] { laneDetails(current()); });

    using K = RankingKind;
    // Gives the shown event's number as the preset selection of a list dialog, or an empty text
    // when no heat is shown; it is used only where the dialog has no selection of its own.
    const auto selection = [this] { return m_haveHeat ? QString::number(m_heat.event) : QString(); };
    m_window.setHandler("ActCalcVRanglist", [this, selection] {
        RankingDialog dlg(m_ctx, K::Heats, this);
        if (dlg.selectionText().isEmpty())
            dlg.setSelectionText(selection());
        dlg.exec();
    });
    // One dialog serves all three kinds. Heats takes the title of ActVRanglist, Semis that of
    // ActHRanglist, and any other kind that of ActFRanglist. The action's '&' mnemonic markers are
    // removed from the title.
    const auto resultList = [this, selection](K kind) {
        ResultListDialog dlg(
            m_ctx, kind, [this](reports::TVelReport& r, const HtmlPerEvent& perEvent) { showReport(r, perEvent); },
            this);
        if (QAction* a = m_window.action(kind == K::Heats   ? "ActVRanglist"
                                         : kind == K::Semis ? "ActHRanglist"
                                                            : "ActFRanglist"))
            dlg.setWindowTitle(a->text().remove(QLatin1Char('&')));
        if (dlg.selectionText().isEmpty())
            dlg.setSelectionText(selection());
        dlg.exec();
    };
    m_window.setHandler("ActVRanglist", [resultList] { resultList(K::Heats); });
    m_window.setHandler("ActHRanglist", [resultList] { resultList(K::Semis); });
    m_window.setHandler("ActFRanglist", [resultList] { resultList(K::Finals); });
    const auto startList = [this, selection](bool semis) {
        FinalStartListDialog dlg(
            m_ctx, semis, [this](reports::TVelReport& r, const HtmlPerEvent&) { showReport(r); }, this);
        if (QAction* a = m_window.action(semis ? "ActHStartlist" : "ActFStartlist"))
            dlg.setWindowTitle(a->text().remove(QLatin1Char('&')));
        if (dlg.selectionText().isEmpty())
            dlg.setSelectionText(selection());
        dlg.exec();
    };
    m_window.setHandler("ActFStartlist", [startList] { startList(false); });
    m_window.setHandler("ActHStartlist", [startList] { startList(true); });
    // Lists the shown heat only; without a heat the command does nothing.
    m_window.setHandler("ActHeatResultList", [this] {
        if (!m_haveHeat)
            return;
        reports::TVelReport report;
        reports::HeatResultList list(*m_ctx.store, reports::EventListOptions{},
                                     reports::HeatRef{m_heat.event, m_heat.round, m_heat.heat}, true);
        list.setup(report);
        showReport(report);
    });
    m_window.setHandler("ActStafFormEdit", [this] {
        RelaySheetDialog dlg(m_ctx, this);
        dlg.exec();
        // The relay sheet dialog stores relay legs itself, so the shown heat is read again after
        // it closes.
        if (m_haveHeat)
            loadHeat();
    });
    m_window.setHandler("ActFinalSwimOff", [this] {
        FinalSwimOffDialog dlg(m_ctx, this);
        dlg.load(m_haveHeat ? m_heat.event : 0, m_heat.katCode);
        dlg.exec();
    });
    m_window.setHandler("ActFinalDispens", [this] {
        FinalDispensDialog dlg(m_ctx, this);
        dlg.load(m_haveHeat ? m_heat.event : 0, m_heat.katCode);
        dlg.exec();
    });
}

void ResultPage::showReport(reports::TVelReport& report, const HtmlPerEvent& perEvent) {
    // When a report sink is set, the report goes to it and no print dialog opens.
    if (m_reportSink) {
        m_reportSink(report, perEvent);
        return;
    }
    PrintDialog dlg(report, m_ctx.settings, this);
    dlg.htmlPerEvent = perEvent;
    dlg.exec();
}

void ResultPage::retranslateItems() {
    // Status texts come from S5 and their key letters from M387, matched by position. Only
    // statuses with a non-empty key are listed, and only up to the shorter of the two lists.
    // Status 0 is shown with the M389 text instead of its own. With keys ["", "x"] and statuses
    // [a, b], the list reads "x b".
    const QStringList statuses = parts(app::tr("S5"));
    m_grid->setStatusItems(statuses);
    const QStringList keys = parts(app::tr("M387"));
    m_grid->setStatusKeys(keys);
    QStringList shown;
    for (int s = 0; s < statuses.size() && s < keys.size(); ++s)
        if (!keys[s].isEmpty())
            shown << QStringLiteral("%1 %2").arg(keys[s], s == 0 ? q(app::tr("M389")) : statuses[s]);
    m_statusKeys->setText(q(app::trf("M388", shown.join(QStringLiteral(", ")).toStdString())));
    QStringList fees = parts(app::tr("M184"));
    m_grid->setFeeItems(fees);
    // Typed lanes stay as they are; only the texts of the heat follow the language.
    if (m_haveHeat)
        m_heatTitle->setText(heatTitle());
}

// ---- page guard ----

bool ResultPage::canLeave() {
    // While a designation is refused, the page cannot be left; the cursor goes back to that field.
    if (m_badDesignation) {
        notice(app::tr("M166"));
        m_designation->setFocus();
        return false;
    }
    // Each changed lane must read as a valid result. The first that does not is named and focused.
    // Nothing is stored here; storeEdits does the storing.
    for (int i : m_grid->changedRows()) {
        meet::LaneResult r;
        if (!m_grid->laneResult(i, r)) {
            notice(badTimeText(i));
            m_grid->focusTime(i);
            return false;
        }
    }
    return true;
}

// -1 stands for all changed lanes rather than one row.
void ResultPage::storeEdits() { saveLanes(-1); }

void ResultPage::refreshPage() {
    if (!m_ctx.meetOpen()) {
        // Forgetting the loaded event makes a reopened meet read its event again.
        m_loadedEvent = 0;
        m_haveHeat = false;
        showNoHeat();
        return;
    }
    setEnabled(true);
    if (!m_haveHeat) {
        // Without a heat, the first event the table yields is shown, or nothing when it yields
        // none.
        meet::TRennTable t(*m_ctx.store->meet().dbMeeting(), m_ctx.store->base().dbStamm(), m_ctx.store->meetingIni());
        t.select("", true, true);
        if (t.next())
            showEvent(t.number());
        else
            showNoHeat();
        return;
    }
    // Commands may have changed the event (structure, rankings, new rounds): read it again.
    const int event = m_heat.event;
    // Clearing the cache forces loadEvent to read the event again instead of returning early.
    m_loadedEvent = 0;
    if (!loadEvent(event)) {
        m_haveHeat = false;
        // The event is gone. With m_haveHeat now false, this call takes the no-heat branch above
        // and cannot recurse again.
        refreshPage();
        return;
    }
    auto res = results();
    if (!res->heatExists(m_heat)) {
        const auto heats = res->heats(event, 99);
        // When the shown heat no longer exists, the first preliminary heat of the event is shown
        // instead, or heat 1 when there is none, with katCode 0.
        m_heat = meet::HeatRef{event, core::stage::Prelim, heats.empty() ? 1 : heats.front(), 0};
    }
    loadHeat();
}

// A heat written by the timing console or another desk shows up here; lanes typed in and not yet
// written are never overwritten, the page waits until they are.
bool ResultPage::othersWrote() {
    // Refuses while a save runs or any lane holds unsaved typing, so typed values are never
    // replaced by stored ones.
    if (m_saving || !m_grid->changedRows().empty())
        return false;
    // The focused row index is kept across the refresh, and the cursor goes back to it when the
    // row still exists.
    const int row = m_grid->focusRow();
    refreshPage();
    if (row >= 0 && row < m_grid->count() && m_grid->focusRow() != row)
        m_grid->focusTime(row);
    return true;
}

// ---- choosing the heat ----

std::unique_ptr<meet::Results> ResultPage::results() {
    // A new Results over the store is made on every call, so no state carries over between calls.
    return std::make_unique<meet::Results>(*m_ctx.store, &m_ctx.prompter);
}

void ResultPage::notice(const std::string& text) { m_ctx.prompter.showNotice(text, true); }

// "Lane 4: 1:2x.3 - Invalid input."
std::string ResultPage::badTimeText(int row) const {
    // Uses the grid's lane header text, so the message follows the language; "Lane" is used when
    // the grid has no such label.
    const auto* head = m_grid->findChild<QLabel*>(QStringLiteral("resHdrLane"));
    return QStringLiteral("%1 %2: %3 - %4")
        .arg(head ? head->text() : QStringLiteral("Lane"))
        .arg(m_grid->laneNumber(row))
        .arg(m_grid->row(row).time->text(), q(app::tr("G45")))
        .toStdString();
}

bool ResultPage::loadEvent(int event) {
    if (!m_ctx.meetOpen())
        return false;
    // The same event is not read twice; refreshPage clears m_loadedEvent when a fresh read is
    // needed.
    if (event == m_loadedEvent)
        return true;
    meet::TRennTable t(*m_ctx.store->meet().dbMeeting(), m_ctx.store->base().dbStamm(), m_ctx.store->meetingIni());
    if (event <= 0 || !t.gotoEvent(event))
        return false;
    m_loadedEvent = event;
    // More than one leg makes it a relay; the flag goes to the grid and to the late-entry swimmer
    // picker.
    m_relay = t.legs() > 1;
    m_eventText->setText(QStringLiteral("%1  %2").arg(q(t.disciplineText()), q(t.genderText())));
    m_groups.clear();
    m_ageGroup->clear();
    for (const auto& g : t.ageGroups()) {
        AgeGroup a{g.code, g.finals, q(t.ageRangeText(g.code, false))};
        // An age group without a range text is listed by its code number.
        if (a.text.isEmpty())
            a.text = QString::number(g.code);
        m_groups.push_back(a);
        m_ageGroup->addItem(a.text);
    }
    return true;
}

bool ResultPage::showEvent(int event) {
    if (!m_ctx.meetOpen())
        return false;
    // The changed lanes of the shown heat are saved first; if that fails, the shown heat stays.
    if (m_haveHeat && !saveLanes(-1))
        return false;
    const int before = m_loadedEvent;
    if (!loadEvent(event)) {
        notice(app::tr("M62"));
        // After a refused event, the field shows the number of the event still on screen.
        if (m_haveHeat)
            m_event->setText(QString::number(m_heat.event));
        m_loadedEvent = before;
        return false;
    }
    const auto heats = results()->heats(event, 99);
    m_badDesignation = false;
    // A new event opens at its first preliminary heat, or heat 1 when it has none, with katCode 0.
    m_heat = meet::HeatRef{event, core::stage::Prelim, heats.empty() ? 1 : heats.front(), 0};
    m_haveHeat = true;
    loadHeat();
    return true;
}

bool ResultPage::showHeat(const meet::HeatRef& heat) {
    if (m_haveHeat && !saveLanes(-1))
        return false;
    if (!loadEvent(heat.event)) {
        notice(app::tr("M62"));
        return false;
    }
    m_heat = heat;
    m_haveHeat = true;
    m_badDesignation = false;
    loadHeat();
    return true;
}

bool ResultPage::applyDesignation() {
    if (!m_haveHeat)
        return false;
    // Results parses the text against the shown event; the error message comes back with the
    // failed result.
    auto r = results()->heatFromDesignation(m_heat.event, m_designation->text().toStdString());
    if (!r) {
        m_badDesignation = true;
        notice(r.error().message);
        // The zero-delay timer puts the cursor back after the notice box has closed and taken the
        // focus. The flag is checked again, since entering the event field may have cleared it
        // meanwhile.
        QTimer::singleShot(0, this, [this] {
            if (m_badDesignation) {
                m_designation->setFocus();
                m_designation->selectAll();
            }
        });
        return false;
    }
    m_badDesignation = false;
    return showHeat(*r);
}

bool ResultPage::stepHeat(bool forward) {
    // No stepping while a refused designation is pending.
    if (!m_haveHeat || m_badDesignation)
        return false;
    // Measured before showHeat rebuilds the grid, so the cursor follows into the new heat only
    // when it was in the lanes.
    const bool inLanes = m_grid->focusRow() >= 0;
    auto r = results()->stepHeat(m_heat, forward);
    if (!r) {
        notice(r.error().message);
        return false;
    }
    if (!showHeat(*r))
        return false;
    if (inLanes)
        for (int i = 0; i < m_grid->count(); ++i)
            if (m_grid->row(i).rowid != 0) {
                m_grid->focusTime(i);
                break;
            }
    return true;
}

int ResultPage::roundKindOf(int round) const {
    // Maps a stage to its index in the round list; the four final stages share Finals, and any
    // stage not listed counts as heats.
    switch (round) {
    case core::stage::Final:
    case core::stage::FinalA:
    case core::stage::FinalB:
    case core::stage::FinalC: return kKindFinals;
    case core::stage::Semi: return kKindSemis;
    case core::stage::SwimOffPrelim: return kKindSwimOffFinals;
    case core::stage::SwimOffSemi: return kKindSwimOffSemis;
    default: return kKindHeats;
    }
}

QString ResultPage::designationText(const meet::HeatRef& h) const {
    // Finals are shown as a letter only, and later rounds as a letter and heat number. A
    // preliminary heat is shown by its number alone and returns before any group is added. A later
    // round adds the 1-based position of its age group when the event has several groups, so
    // semi-final heat 2 of the third group reads "H2 3".
    QString d;
    switch (h.round) {
    case core::stage::Final: d = QStringLiteral("F"); break;
    case core::stage::FinalA: d = QStringLiteral("A"); break;
    case core::stage::FinalB: d = QStringLiteral("B"); break;
    case core::stage::FinalC: d = QStringLiteral("C"); break;
    case core::stage::Semi: d = QStringLiteral("H%1").arg(h.heat); break;
    case core::stage::SwimOffPrelim: d = QStringLiteral("X%1").arg(h.heat); break;
    case core::stage::SwimOffSemi: d = QStringLiteral("Y%1").arg(h.heat); break;
    default: return QString::number(h.heat);
    }
    if (m_groups.size() > 1)
        for (size_t i = 0; i < m_groups.size(); ++i)
            if (m_groups[i].code == h.katCode)
                d += QStringLiteral(" %1").arg(i + 1);
    return d;
}

void ResultPage::roundKindChosen(int kind) {
    if (!m_haveHeat)
        return;
    // pos is the 1-based position of the shown heat's age group, or 1 when its code is not in the
    // list.
    int pos = 1;
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].code == m_heat.katCode)
            pos = static_cast<int>(i) + 1;
    const bool semis = pos <= static_cast<int>(m_groups.size()) && !m_groups.empty() &&
                       m_groups[static_cast<size_t>(pos - 1)].finals == 4;
    QString d;
    switch (kind) {
    case kKindFinals: d = semis ? QStringLiteral("F") : QStringLiteral("A"); break;
    case kKindSemis: d = QStringLiteral("H1"); break;
    case kKindSwimOffFinals: d = QStringLiteral("X1"); break;
    case kKindSwimOffSemis: d = QStringLiteral("Y1"); break;
    default: {
        // Heats go to the event's first heat number and never carry a group position.
        const auto heats = results()->heats(m_heat.event, 99);
        d = QString::number(heats.empty() ? 1 : heats.front());
    }
    }
    // With three groups and the second one shown, choosing semi-finals gives "H1 2".
    if (kind != kKindHeats && m_groups.size() > 1)
        d += QStringLiteral(" %1").arg(pos);
    m_designation->setText(d);
    // A refused choice puts the round list back to the kind of the heat still shown.
    if (!applyDesignation())
        m_round->setCurrentIndex(roundKindOf(m_heat.round));
}

void ResultPage::ageGroupChosen(int index) {
    if (!m_haveHeat || index < 0 || index >= static_cast<int>(m_groups.size()))
        return;
    meet::HeatRef h = m_heat;
    h.katCode = m_groups[static_cast<size_t>(index)].code;
    // A final moves to the final stage of the chosen group: Final when that group's finals field
    // is 4, FinalA otherwise.
    if (h.round == core::stage::Final || h.round == core::stage::FinalA || h.round == core::stage::FinalB ||
        h.round == core::stage::FinalC)
        h.round = m_groups[static_cast<size_t>(index)].finals == 4 ? core::stage::Final : core::stage::FinalA;
    // Preliminary heats are not chosen by group here. These, and rounds the chosen group lacks,
    // give the M166 notice; reloading then resets the list to the shown heat's group.
    if (h.round == core::stage::Prelim || !results()->heatExists(h)) {
        notice(app::tr("M166"));
        loadHeat();
        return;
    }
    showHeat(h);
}

void ResultPage::showNoHeat() {
    m_grid->setLaneRange(1, 0); // no lanes until a heat is shown
    m_event->clear();
    m_designation->clear();
    m_eventText->clear();
    m_heatTitle->clear();
    m_ageGroup->clear();
    m_groups.clear();
    // The page is disabled only when no meet is open.
    setEnabled(m_ctx.meetOpen());
}

QString ResultPage::heatTitle() const {
    const bool later = m_heat.round != core::stage::Prelim;
    // Later rounds in an event with several age groups append the group's text in parentheses.
    return q(core::stageLongText(m_heat.round, m_heat.heat)) +
           (later && m_groups.size() > 1 ? QStringLiteral("  (%1)").arg(m_ageGroup->currentText()) : QString());
}

void ResultPage::loadHeat() {
    if (!m_haveHeat || !m_ctx.meetOpen())
        return;
    const auto& md = m_ctx.store->mainData();
    // The lane range comes from the meet's main data, and the rows from the stored lanes of the
    // heat.
    m_grid->setLaneRange(md.firstLane(), md.lastLane());
    m_grid->setRows(results()->laneRows(m_heat), m_relay);
    m_event->setText(QString::number(m_heat.event));
    m_designation->setText(designationText(m_heat));
    m_round->setCurrentIndex(roundKindOf(m_heat.round));
    const bool later = m_heat.round != core::stage::Prelim;
    // The group list selects the shown heat's group, or the first entry when its code is not
    // listed, and nothing when the event has no groups.
    int pos = 0;
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].code == m_heat.katCode)
            pos = static_cast<int>(i);
    m_ageGroup->setCurrentIndex(m_groups.empty() ? -1 : pos);
    // The group can be changed only in later rounds with more than one group, matching
    // ageGroupChosen's refusal of preliminary heats.
    m_ageGroup->setEnabled(later && m_groups.size() > 1);
    m_heatTitle->setText(heatTitle());
    // Late entries and moves exist only in preliminary heats, as laneCommandAllowed also requires.
    const bool heats = m_heat.round == core::stage::Prelim;
    for (QAction* a : {m_actLate, m_actLateNew, m_actMoveHeat, m_actMoveLane})
        a->setEnabled(heats);
}

// ---- lanes ----

bool ResultPage::saveLanes(int row) {
    // Without a heat or an open meet there is nothing to save, and callers go on as after a
    // success.
    if (!m_haveHeat || !m_ctx.meetOpen())
        return true;
    // A message box of this save takes the cursor out of the lane; that must not save again.
    if (m_saving)
        return false;
    // The guard resets m_saving on every return below.
    const QScopedValueRollback<bool> guard(m_saving, true);
    std::vector<meet::LaneResult> lanes;
    std::vector<int> rows;
    // A row of 0 or more saves only that lane; -1 saves every changed lane.
    for (int i : m_grid->changedRows()) {
        if (row >= 0 && i != row)
            continue;
        meet::LaneResult r;
        // One unreadable lane stops the whole save before anything is stored. The cursor returns
        // to it after the notice has closed.
        if (!m_grid->laneResult(i, r)) {
            notice(badTimeText(i));
            QTimer::singleShot(0, this, [this, i] { m_grid->focusTime(i); });
            return false;
        }
        lanes.push_back(r);
        rows.push_back(i);
    }
    if (lanes.empty())
        return true;
    // All collected lanes go to the store in one call; after a failure none are marked saved and
    // they stay changed.
    if (auto st = results()->saveLanes(m_heat, lanes); !st) {
        notice(st.error().text());
        return false;
    }
    // Marked rows drop out of changedRows, so canLeave and othersWrote no longer hold on to them.
    for (int i : rows)
        m_grid->markSaved(i);
    showRecords(rows);
    return true;
}

// A saved swim that equals or beats a record is named in the status line at once, as the result
// list will name it under the swim.
void ResultPage::showRecords(const std::vector<int>& rows) {
    // For each saved lane with a swimmer, every record its swim beats or equals adds one line.
    // Identical lines are dropped, and the rest are joined with "; ".
    meet::Records records(*m_ctx.store);
    QStringList found;
    for (int i : rows) {
        const auto& row = m_grid->row(i);
        if (row.rowid == 0)
            continue;
        for (const auto& n : records.beatenBy(row.rowid))
            found << q(
                app::trf("M402", row.name->text().toStdString(), row.time->text().trimmed().toStdString(), n.name));
    }
    found.removeDuplicates();
    if (!found.isEmpty())
        m_window.statusBar()->showMessage(found.join(QStringLiteral("; ")));
}

// What the typed time reads as, before the lane is stored: "Lane 4: 1:21.33".
void ResultPage::showReading(int row) {
    bool ok = false;
    const QString reading = m_grid->readingOf(row, &ok);
    const auto* head = m_grid->findChild<QLabel*>(QStringLiteral("resHdrLane"));
    const QString lane =
        QStringLiteral("%1 %2: ").arg(head ? head->text() : QStringLiteral("Lane")).arg(m_grid->laneNumber(row));
    // A time that cannot be read shows the M382 text after the lane prefix instead.
    m_window.statusBar()->showMessage(lane + (ok ? reading : q(app::tr("M382"))));
}

void ResultPage::laneLeft(int row) {
    // Leaving a lane writes it only when its typing has changed.
    if (row >= 0 && row < m_grid->count() && m_grid->row(row).dirty)
        saveLanes(row);
}

void ResultPage::laneEnter(int row) {
    // A failed save leaves the cursor where saveLanes put it.
    if (!saveLanes(row))
        return;
    // After the save, the cursor goes to the next lane below that holds a swimmer, or stays on
    // this lane when there is none.
    for (int i = row + 1; i < m_grid->count(); ++i)
        if (m_grid->row(i).rowid != 0) {
            m_grid->focusTime(i);
            return;
        }
    m_grid->focusTime(row);
}

bool ResultPage::laneCommandAllowed(int row, bool needsSwimmer) {
    // Lane commands need a shown preliminary heat and a row inside the grid, and for moves also a
    // swimmer in the lane.
    return m_haveHeat && m_heat.round == core::stage::Prelim && row >= 0 && row < m_grid->count() &&
           (!needsSwimmer || m_grid->row(row).rowid != 0);
}

void ResultPage::laneMenu(int row, const QPoint& pos) {
    if (!laneCommandAllowed(row, false)) {
        // Later rounds have no late entries or moves; their details are edited all the same.
        if (m_haveHeat && row >= 0 && row < m_grid->count() && m_grid->row(row).rowid != 0) {
            QMenu menu(this);
            // exec returns the action chosen, or null when the menu is dismissed; only the single
            // details entry opens the dialog.
            if (menu.addAction(m_actDetails->text()) == menu.exec(pos))
                laneDetails(row);
        }
        return;
    }
    QMenu menu(this);
    QAction* details = menu.addAction(m_actDetails->text());
    // Details and moves need a swimmer, while late entries may also go into an empty lane.
    details->setEnabled(m_grid->row(row).rowid != 0);
    menu.addSeparator();
    QAction* late = menu.addAction(m_actLate->text());
    QAction* lateNew = menu.addAction(m_actLateNew->text());
    menu.addSeparator();
    QAction* toHeat = menu.addAction(m_actMoveHeat->text());
    QAction* toLane = menu.addAction(m_actMoveLane->text());
    const bool occupied = m_grid->row(row).rowid != 0;
    toHeat->setEnabled(occupied);
    toLane->setEnabled(occupied);
    QAction* chosen = menu.exec(pos);
    if (chosen == details)
        laneDetails(row);
    else if (chosen == late)
        lateEntry(row, false);
    else if (chosen == lateNew)
        lateEntry(row, true);
    else if (chosen == toHeat)
        moveLane(row, true);
    else if (chosen == toLane)
        moveLane(row, false);
}

void ResultPage::laneDetails(int row) {
    // All changed lanes are saved first, so the dialog reads what was typed.
    if (!m_haveHeat || row < 0 || row >= m_grid->count() || !saveLanes(-1))
        return;
    const auto lanes = results()->laneRows(m_heat);
    int index = -1;
    // Prefers the stored lane with this lane number and a swimmer, and otherwise the first stored
    // lane with a swimmer; with none, no dialog opens.
    for (size_t i = 0; i < lanes.size(); ++i)
        if (lanes[i].lane == m_grid->laneNumber(row) && lanes[i].rowid != 0)
            index = static_cast<int>(i);
    if (index < 0) {
        for (size_t i = 0; i < lanes.size() && index < 0; ++i)
            if (lanes[i].rowid != 0)
                index = static_cast<int>(i);
        if (index < 0)
            return;
    }
    LaneDetailsDialog dlg(m_ctx, m_heat, lanes, index, this);
    dlg.exec();
    // The dialog can move between lanes; after the reload, the cursor goes to the lane last shown
    // there.
    const int lane = dlg.currentLane();
    loadHeat();
    for (int i = 0; i < m_grid->count(); ++i)
        if (m_grid->laneNumber(i) == lane)
            m_grid->focusTime(i);
}

void ResultPage::lateEntry(int row, bool newHeat) {
    if (!laneCommandAllowed(row, false) || !saveLanes(-1))
        return;
    auto res = results();
    int heat = m_heat.heat;
    if (newHeat) {
        const auto heats = res->heats(m_heat.event, 99);
        // A new heat gets the number after the last heat, so heats 1 to 4 give 5; with no heats it
        // is 1.
        heat = heats.empty() ? 1 : heats.back() + 1;
    }
    const int lane = m_grid->laneNumber(row);
    const QString title = q(app::trf("M278", heat, lane));
    // A set m_pickSwimmer replaces the swimmer dialog; an id of 0 or less means no swimmer was
    // picked.
    const std::int64_t swId = m_pickSwimmer ? m_pickSwimmer(title, m_heat.event)
                                            : LaneSwimmerDialog::pick(m_ctx, title, m_relay, m_heat.event, this);
    if (swId <= 0)
        return;
    auto r = res->lateEntry(m_heat.event, swId, m_heat.heat, lane, newHeat);
    if (!r) {
        notice(r.error().message);
        // After a refused entry, the heat is read again, so the grid shows what the store holds.
        loadHeat();
        return;
    }
    if (newHeat)
        m_heat.heat = heat;
    loadHeat();
    m_grid->focusTime(row);
}

void ResultPage::moveLane(int row, bool toOtherHeat) {
    if (!laneCommandAllowed(row, true))
        return;
    const auto& md = m_ctx.store->mainData();
    bool ok = false;
    QAction* a = toOtherHeat ? m_actMoveHeat : m_actMoveLane;
    const QString title = a->text().remove(QStringLiteral("...")).trimmed();
    // The heat may be from 0 to 9999, and the lane is bounded by the meet's first and last lane;
    // cancelling moves nothing.
    const int value = toOtherHeat ? QInputDialog::getInt(this, title, title, m_heat.heat, 0, 9999, 1, &ok)
                                  : QInputDialog::getInt(this, title, title, m_grid->laneNumber(row), md.firstLane(),
                                                         md.lastLane(), 1, &ok);
    if (!ok)
        return;
    // A heat move keeps the lane number, and a lane move keeps the heat.
    moveLaneTo(row, toOtherHeat ? value : m_heat.heat, toOtherHeat ? m_grid->laneNumber(row) : value);
}

bool ResultPage::moveLaneTo(int row, int heat, int lane) {
    if (!laneCommandAllowed(row, true) || !saveLanes(-1))
        return false;
    const auto st = results()->move(m_grid->row(row).rowid, heat, lane);
    if (!st)
        notice(st.error().message);
    // The heat is read again after a failed move as well, so the grid matches the store.
    loadHeat();
    return st.ok();
}

bool ResultPage::eventFilter(QObject* watched, QEvent* e) {
    // Entering the event field gives up a refused designation.
    if (watched == m_event && e->type() == QEvent::FocusIn && m_badDesignation) {
        // The designation field goes back to the text of the heat still shown.
        m_badDesignation = false;
        if (m_haveHeat)
            m_designation->setText(designationText(m_heat));
    }
    return Page::eventFilter(watched, e);
}

// Entering the page puts the cursor on the event field.
void ResultPage::takeFocus() { m_event->setFocus(); }

} // namespace wavelo::gui
