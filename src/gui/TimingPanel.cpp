/*
 * Drives the results page's timing panel. open() builds a SplitReview over the running driver's
 * buffer and uses PanelHost as the review's link to the page and the program's prompts; close()
 * tears the review down, refreshes the page and emits closed(). In split mode a 50 ms timer calls
 * lookOnce(), which steps the review until a time waits for the operator. The timer then stays
 * stopped until saveSplit(), saveHeat() or dropCurrent() settles that time and starts it again. In
 * heat mode no timer runs: showWaiting() lists the lane times, and saveHeat() hands the writing to
 * the saver passed to open(). The driver is fetched anew through m_driver at each use, so
 * lookOnce() closes the panel once the console is switched off.
 */
#include "gui/TimingPanel.h"

#include "app/TLanguage.h"
#include "chron/Clock.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "gui/AppContext.h"
#include "gui/FormWidgets.h"
#include "gui/LaneGrid.h"
#include "gui/ResultPage.h"
#include "timing/SplitReview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {
// Turns the std::string texts of the timing and core code into QString for the widgets.
QString q(const std::string& s) { return QString::fromStdString(s); }
} // namespace

// The review's questions go to the program's message boxes, its heat is the page's.
class PanelHost : public timing::ReviewHost {
public:
    // Only references are held, so the context and the page must outlive the host; TimingPanel
    // owns it and holds the same two references.
    PanelHost(AppContext& ctx, ResultPage& page) : m_ctx(ctx), m_page(page) {}
    std::optional<meet::HeatRef> shownHeat() override {
        // With no heat on the page, the review gets an empty optional instead of a heat reference.
        if (!m_page.hasHeat())
            return std::nullopt;
        return m_page.currentHeat();
    }
    bool showHeat(const meet::HeatRef& heat) override { return m_page.showHeat(heat); }
    void status(const std::string& text) override {
        // The text is kept so that saveHeat() can put the review's last status in front of the
        // problems it reports.
        lastStatus = text;
        m_ctx.prompter.setStatusText(text);
    }
    bool askYesNo(const std::string& question) override { return m_ctx.prompter.askYesNo(question); }
    int askChoice(const std::string& question, const std::vector<std::string>& buttons) override {
        // Passes the prompter the index of the last button (count minus one) and 0 along with the
        // buttons; an empty button list yields -1.
        return m_ctx.prompter.askChoice(question, buttons, static_cast<int>(buttons.size()) - 1, 0);
    }
    std::string lastStatus;

private:
    AppContext& m_ctx;
    ResultPage& m_page;
};

// Builds a header row (bold title and info text) and an edit row (lane, clock time, place, lap and
// the four buttons); the panel starts hidden with its timer stopped, and open() shows it.
TimingPanel::TimingPanel(AppContext& ctx, ResultPage& page, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_page(page), m_host(std::make_unique<PanelHost>(ctx, page)) {
    setObjectName(QStringLiteral("pnlChron"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 4, 0, 4);
    auto* top = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblChronTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lblChronInfo"));
    top->addWidget(m_title);
    top->addSpacing(16);
    top->addWidget(m_info);
    top->addStretch(1);
    lay->addLayout(top);

    auto* row = new QHBoxLayout;
    m_lane = new QLabel(this);
    m_lane->setObjectName(QStringLiteral("lblChronLane"));
    m_lane->setFont(bold);
    m_clock = new QLineEdit(this);
    m_clock->setObjectName(QStringLiteral("edtChronTime"));
    // Wide enough for a time written as 00:00.000 in the field's own font, plus 12 pixels for the
    // frame.
    m_clock->setFixedWidth(m_clock->fontMetrics().horizontalAdvance(QStringLiteral("00:00.000")) + 12);
    m_place = new QLabel(this);
    m_place->setObjectName(QStringLiteral("lblChronPlace"));
    m_lap = new QSpinBox(this);
    m_lap->setObjectName(QStringLiteral("edtChronLap"));
    // Lap values from -99 to 999 can be entered; saveSplit() passes the value to the review as it
    // stands.
    m_lap->setRange(-99, 999);
    m_lapLabel = buddyLabel("lblChronLap", "Lap", m_lap, this);
    m_save = new QPushButton(QStringLiteral("&Save"), this);
    m_save->setObjectName(QStringLiteral("btnChronSave"));
    m_saveHeat = new QPushButton(QStringLiteral("Save heat"), this);
    m_saveHeat->setObjectName(QStringLiteral("btnChronSaveHeat"));
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    m_delete->setObjectName(QStringLiteral("btnChronDelete"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnChronCancel"));
    row->addWidget(m_lane);
    row->addWidget(m_clock);
    row->addWidget(m_place);
    row->addSpacing(12);
    row->addWidget(m_lapLabel);
    row->addWidget(m_lap);
    row->addSpacing(12);
    row->addWidget(m_save);
    row->addWidget(m_saveHeat);
    row->addWidget(m_delete);
    row->addWidget(m_cancel);
    row->addStretch(1);
    lay->addLayout(row);

    connect(m_save, &QPushButton::clicked, this, [this] { saveSplit(); });
    // Enter in the clock field saves just like the Save button, so a corrected time can be typed
    // and confirmed from the keyboard.
    connect(m_clock, &QLineEdit::returnPressed, this, [this] { saveSplit(); });
    connect(m_saveHeat, &QPushButton::clicked, this, [this] { saveHeat(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { dropCurrent(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(); });
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape closes the panel only while the focus is on the panel or one of its children.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, [this] { close(); });

    m_timer = new QTimer(this);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] { lookOnce(); });
    hide();
}

TimingPanel::~TimingPanel() = default;

void TimingPanel::status(const std::string& text) { m_host->status(text); }

// Does nothing, and leaves any earlier state in place, when there is no driver or it is not
// switched on. Otherwise it replaces the review with a new one over the driver's buffer, so any
// review from an earlier open is dropped.
void TimingPanel::open(DriverSource driver, bool takeEventHeat, HeatSaver saveHeatMode) {
    chron::TClock* d = driver ? driver() : nullptr;
    if (!d || !d->active())
        return;
    m_driver = std::move(driver);
    m_saveHeatMode = std::move(saveHeatMode);
    // The mode is read only here; lookOnce() closes the panel if the driver later leaves split
    // mode.
    m_split = d->mode() == chron::ModeSplit;
    m_title->setText(q(app::tr(m_split ? "M169" : "M170")));
    m_review = std::make_unique<timing::SplitReview>(*m_ctx.store, d->buffer(), *m_host, takeEventHeat);
    m_review->open();
    m_open = true;
    // The per-time editors and buttons serve only a waiting split; in heat mode they are hidden
    // and the panel shows the lane times and the heat buttons.
    for (QWidget* w : std::initializer_list<QWidget*>{m_clock, m_lap, m_lapLabel, m_save, m_delete})
        w->setVisible(m_split);
    m_clock->clear();
    m_lane->clear();
    m_place->clear();
    m_info->clear();
    show();
    if (m_split)
        m_timer->start();
    else
        showWaiting();
}

// May be called when the panel is already closed. The timer, review and driver are always dropped,
// but the page refresh and closed() follow only if the panel was open.
void TimingPanel::close() {
    // The timer stops before the review goes, so no further look runs against it.
    m_timer->stop();
    m_review.reset();
    m_driver = nullptr;
    const bool was = m_open;
    m_open = false;
    hide();
    if (was) {
        m_page.refreshPage();
        Q_EMIT closed();
    }
}

void TimingPanel::lookOnce() {
    chron::TClock* d = m_driver ? m_driver() : nullptr;
    // Instead of looking, the panel closes when the driver is gone, no longer in split mode, or
    // the review is missing.
    if (!m_open || !d || d->mode() != chron::ModeSplit || !m_review) {
        if (m_open)
            close();
        return;
    }
    // Status texts let the event loop run; a tick arriving meanwhile must not look again.
    if (m_looking)
        return;
    const QScopedValueRollback<bool> guard(m_looking, true);
    // A busy buffer is worked through in one go, up to a bound that keeps the screen alive.
    bool taken = false;
    auto step = timing::SplitReview::Step::Taken;
    // Stops at the first step that returns something other than Taken. At most 100 steps run per
    // tick, which at the 50 ms interval means up to 2000 steps a second.
    for (int i = 0; i < 100 && step == timing::SplitReview::Step::Taken; ++i) {
        step = m_review->step();
        taken = taken || step == timing::SplitReview::Step::Taken;
        // The info label is one line: the review's newlines become three spaces.
        m_info->setText(q(m_review->info()).replace(QLatin1Char('\n'), QStringLiteral("   ")));
    }
    if (step == timing::SplitReview::Step::Close) {
        close();
        return;
    }
    // What the review wrote (statuses, take-overs) shows at once, unless the operator is editing
    // lanes: their typing is never thrown away.
    if (taken && m_page.grid()->changedRows().empty())
        m_page.refreshPage();
    if (step == timing::SplitReview::Step::Waiting) {
        // The operator's turn: no further looks until the time is saved or dropped.
        m_timer->stop();
        showWaiting();
    }
}

void TimingPanel::showWaiting() {
    if (!m_split) {
        // Heat mode: the first completed heat's lane times.
        QStringList lanes;
        // Lanes 0 to kLaneCount-1 are checked. A lane is listed when its time is above 10 or it is
        // marked idle; an idle lane without such a time shows an entry from a text list in place
        // of a time.
        if (chron::TClock* d = m_driver ? m_driver() : nullptr)
            for (int lane = 0; lane < chron::kLaneCount; ++lane)
                if (auto r = d->LaneRecord(lane); r && (r->Time > 10 || r->LaneIdle))
                    lanes << QStringLiteral("%1: %2").arg(lane).arg(r->Time > 10
                                                                        ? q(core::trim(core::formatTime(r->Time, true)))
                                                                        : q(core::listItem(app::tr("S5"), 4)));
        m_info->setText(lanes.join(QStringLiteral("   ")));
        return;
    }
    const auto& w = m_review ? m_review->waiting() : std::nullopt;
    // With nothing waiting, the lane, clock and place are emptied; the lap spin box keeps its last
    // value.
    if (!w) {
        m_lane->clear();
        m_clock->clear();
        m_place->clear();
        return;
    }
    m_lane->setText(QString::number(w->Lane));
    m_clock->setText(q(core::trim(core::formatTime(w->Time, true))));
    // A place of 3 shows as (3); a place of zero or below leaves the label empty.
    m_place->setText(w->Place > 0 ? QStringLiteral("(%1)").arg(w->Place) : QString());
    m_lap->setValue(w->LapCount);
    m_lapLabel->setText(q(app::tr("M330")));
    // Focus goes to the clock with its text selected, so typing replaces the time at once.
    m_clock->setFocus();
    m_clock->selectAll();
}

bool TimingPanel::saveSplit() {
    // Returns false and changes nothing when no time waits.
    if (!m_review || !m_review->waiting())
        return false;
    const core::TypedTime typed = core::readTypedTime(m_clock->text().toStdString());
    // An unreadable time is reported on the status line and the clock keeps the focus; the timer
    // stays stopped, as the wait left it.
    if (!typed.ok()) {
        status(typed.problem);
        m_clock->setFocus();
        return false;
    }
    m_timer->stop();
    // The page's pending edits are stored before the review writes the split, and the page is
    // refreshed only afterwards.
    m_page.storeEdits();
    auto saved = m_review->saveSplit(typed.value, m_lap->value());
    if (!saved) {
        // When the review refuses the split, the timer stays stopped and focus moves to the lap
        // field, so the same time can be saved again.
        status(saved.error().text());
        m_lap->setFocus();
        return false;
    }
    m_page.refreshPage();
    showWaiting();
    // Looking resumes only after the saved time has left the edit row.
    m_timer->start();
    return true;
}

void TimingPanel::saveHeat() {
    // In heat mode the saver from open() does the writing. Afterwards the panel shows the next
    // completed heat's lanes, or closes when the driver has no data left.
    if (!m_split) {
        if (m_saveHeatMode)
            m_saveHeatMode();
        m_page.refreshPage();
        chron::TClock* d = m_driver ? m_driver() : nullptr;
        if (d && d->HasData())
            showWaiting();
        else
            close();
        return;
    }
    if (!m_review)
        return;
    m_timer->stop();
    m_page.storeEdits();
    auto written = m_review->saveHeat();
    // An error and a list of problems each go to a notice; problems follow the last status text
    // the review reported.
    if (!written) {
        m_ctx.prompter.showNotice(written.error().text(), true);
    } else if (!written->problems.empty()) {
        m_ctx.prompter.showNotice(m_host->lastStatus + "\n" + written->problems, true);
    }
    m_page.refreshPage();
    showWaiting();
    m_timer->start();
}

void TimingPanel::dropCurrent() {
    if (!m_review || !m_review->waiting())
        return;
    // When the config's clock-delete confirmation is set, answering no leaves the waiting time in
    // place.
    if (m_ctx.config().boolean("Config", "chkConfDelClock") && !m_ctx.prompter.askYesNo(app::tr("M177")))
        return;
    m_review->dropCurrent();
    showWaiting();
    m_timer->start();
}

QString TimingPanel::title() const { return m_title->text(); }

QString TimingPanel::waitingText() const {
    // Empty when nothing waits. Otherwise the lane, clock and place labels are joined by spaces;
    // for example, lane 4 and place 2 give 4, the clock text and (2).
    if (!m_review || !m_review->waiting())
        return {};
    return m_lane->text() + QLatin1Char(' ') + m_clock->text() + QLatin1Char(' ') + m_place->text();
}

} // namespace wavelo::gui
