/*
 * Two dialogs for the finals of one event and age group share the frame of FinalEditsDialog: an
 * event field, an age-group box, an after-semi-finals check, a body layout the subclass fills, and
 * OK/Cancel. Choosing an event runs chooseEvent and then reload, which calls the subclass's
 * loadModel and fillLists. Leaving the shown event, group or check state, or cancelling, first
 * passes askSave, which may call saveModel. FinalDispensDialog moves swimmers between finalists,
 * withdrawn and reserves; FinalSwimOffDialog places swimmers into swim-off heats. Each subclass
 * builds its lists and then calls finishSetup.
 */
#include "gui/FinalDialogs.h"

#include "app/TLanguage.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/TextLists.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "gui/FormWidgets.h"
#include "meet/Ranking.h"
#include "meet/TRennTable.h"
#include "store/lifecycle/MeetStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Every list starts at least 300 pixels wide; the swim-off heat list lowers this afterwards.
QListWidget* list(const char* name, QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(300);
    return l;
}

} // namespace

// ---- the shared frame ----

FinalEditsDialog::FinalEditsDialog(AppContext& ctx, const QString& formClass, const char* askTextId, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_askText(askTextId) {
    // The form class minus its first character names the dialog: TFFinalDispens becomes
    // FFinalDispens.
    setObjectName(formClass.mid(1));
    setProperty("formClasses", QStringList{formClass});
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_event = new QLineEdit(this);
    m_event->setObjectName(QStringLiteral("EResRnNr"));
    // Accepts 0 to 99999; the width fits six digits plus a margin.
    m_event->setValidator(new QIntValidator(0, 99999, m_event));
    m_event->setFixedWidth(m_event->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    top->addWidget(buddyLabel("lblEvent", "&Event", m_event, this));
    top->addWidget(m_event);
    m_eventText = new QLabel(this);
    m_eventText->setObjectName(QStringLiteral("lblEventText"));
    top->addWidget(m_eventText, 1);
    m_ageGroup = new QComboBox(this);
    m_ageGroup->setObjectName(QStringLiteral("CBKategorie"));
    m_ageGroup->setMinimumContentsLength(12);
    top->addWidget(buddyLabel("lblKategorie", "&Age group", m_ageGroup, this));
    top->addWidget(m_ageGroup);
    lay->addLayout(top);
    m_afterSemis = new QCheckBox(QStringLiteral("After the semi-finals"), this);
    m_afterSemis->setObjectName(QStringLiteral("ChkHFinal"));
    lay->addWidget(m_afterSemis);
    m_body = new QHBoxLayout;
    lay->addLayout(m_body, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (saveChanges())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The event is taken only on Return; typing alone loads nothing.
    connect(m_event, &QLineEdit::returnPressed, this, [this] { chooseEvent(m_event->text().toInt()); });
    // activated fires only on a user choice. Reselecting the shown group does nothing. If askSave
    // fails, the box goes back to m_shownGroup so it still matches the loaded model.
    connect(m_ageGroup, &QComboBox::activated, this, [this](int i) {
        if (i == m_shownGroup)
            return;
        if (!askSave()) {
            m_ageGroup->setCurrentIndex(m_shownGroup);
            return;
        }
        reload();
    });
    // A failed save undoes the click so the check state matches the loaded data.
    connect(m_afterSemis, &QCheckBox::clicked, this, [this](bool on) {
        if (!askSave()) {
            m_afterSemis->setChecked(!on);
            return;
        }
        reload();
    });
}

QPushButton* FinalEditsDialog::button(const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QString::fromLatin1(name));
    // Not auto-default, so none of these buttons becomes the default one that Return in the event
    // field would press.
    b->setAutoDefault(false);
    return b;
}

void FinalEditsDialog::finishSetup() {
    resize(980, 520);
    dumpFormTexts(this);
    translateForm(this);
}

void FinalEditsDialog::showError(const std::string& text) { m_ctx.prompter.showNotice(text, true); }

// 0 when no age group is selected or the list is empty.
int FinalEditsDialog::katCode() const {
    const int i = m_ageGroup->currentIndex();
    return i >= 0 && i < static_cast<int>(m_groups.size()) ? m_groups[static_cast<size_t>(i)].code : 0;
}

void FinalEditsDialog::load(int event, int katCode) {
    m_event->setText(event > 0 ? QString::number(event) : QString());
    if (event <= 0 || !chooseEvent(event))
        return;
    // chooseEvent has already loaded its first finals group; the group with katCode is selected
    // and loaded only when it is a different one.
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].code == katCode && static_cast<int>(i) != m_ageGroup->currentIndex()) {
            m_ageGroup->setCurrentIndex(static_cast<int>(i));
            reload();
        }
}

bool FinalEditsDialog::chooseEvent(int event) {
    // Returning to the same event keeps what is shown, without asking or reloading.
    if (event == m_eventNumber && event > 0)
        return true;
    if (!askSave())
        return false;
    // A fresh table over the meet and base databases is read for each new event.
    meet::TRennTable t(*m_ctx.store->meet().dbMeeting(), m_ctx.store->base().dbStamm(), m_ctx.store->meetingIni());
    if (event <= 0 || !t.gotoEvent(event)) {
        showError(app::tr("M62"));
        // For an unknown event the field goes back to the event still shown, or becomes empty when
        // none is.
        m_event->setText(m_eventNumber > 0 ? QString::number(m_eventNumber) : QString());
        return false;
    }
    m_eventNumber = event;
    m_discipline = t.disciplineText();
    m_eventText->setText(q(m_discipline + "  " + t.genderText()));
    m_groups.clear();
    m_ageGroup->clear();
    for (const auto& g : t.ageGroups()) {
        Group gr{g.code, g.finals, g.finalsEff, q(t.ageRangeText(g.code, false))};
        if (gr.text.isEmpty())
            gr.text = QString::number(g.code);
        m_groups.push_back(gr);
        m_ageGroup->addItem(gr.text);
    }
    // The first age group that holds finals.
    int first = 0;
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].finals > 0) {
            first = static_cast<int>(i);
            break;
        }
    // With no group holding finals the first is taken; finals counts 0, 2, 1 select index 1. With
    // no groups the box has no selection, and reload loads nothing.
    m_ageGroup->setCurrentIndex(m_groups.empty() ? -1 : first);
    // A new event always starts with the after-semi-finals check cleared.
    m_afterSemis->setChecked(false);
    reload();
    return true;
}

void FinalEditsDialog::reload() {
    const int i = m_ageGroup->currentIndex();
    // Recorded before the range check, so askSave and the group handler know what is on screen
    // even when nothing could be loaded.
    m_shownGroup = i;
    if (i < 0 || i >= static_cast<int>(m_groups.size()))
        return;
    const Group& g = m_groups[static_cast<size_t>(i)];
    const bool semis = semisAllowed(g.finals, g.finalsEff);
    m_afterSemis->setEnabled(semis);
    // Where semis are not allowed the check is cleared as well as disabled, so loadModel is never
    // asked for semi-final data.
    if (!semis)
        m_afterSemis->setChecked(false);
    if (auto st = loadModel(m_eventNumber, g.code, m_afterSemis->isChecked()); !st)
        showError(st.error().text());
    // Lists are refilled even after a load error.
    fillLists();
}

bool FinalEditsDialog::askSave() {
    // Returns false only when the user agrees to save and saving fails; declining leaves the
    // changes unsaved and lets the caller go on.
    if (m_eventNumber <= 0 || !modelChanged())
        return true;
    const QString group = m_shownGroup >= 0 && m_shownGroup < static_cast<int>(m_groups.size())
                              ? m_groups[static_cast<size_t>(m_shownGroup)].text
                              : QString();
    const std::string text = m_discipline + " / " + group.toStdString() + "\n" + app::tr(m_askText);
    if (m_ctx.prompter.askYesNo(text))
        return saveChanges();
    return true;
}

bool FinalEditsDialog::saveChanges() {
    // Nothing to save counts as success, so OK on an unchanged form simply closes.
    if (m_eventNumber <= 0 || !modelChanged())
        return true;
    if (auto st = saveModel(); !st) {
        showError(st.error().text());
        return false;
    }
    return true;
}

void FinalEditsDialog::done(int r) {
    // Cancel, Escape and closing the window all end here with Rejected, so the question is asked
    // and a failed save keeps the dialog open. OK has already saved before accept, so it is not
    // asked again.
    if (r == QDialog::Rejected && !askSave())
        return;
    QDialog::done(r);
}

QString FinalEditsDialog::lineText(const meet::FinalsLine& l) const {
    // The rank is right-aligned in three places and the year cut to two digits: rank 3 and year
    // 2007 give "  3.  name  07".
    QString s = QStringLiteral("%1.  %2").arg(l.rank, 3).arg(q(l.name));
    if (l.year > 0)
        s += QStringLiteral("  %1").arg(l.year % 100, 2, 10, QLatin1Char('0'));
    // The time's last digit is set to zero before formatting, so 12345 becomes 12340. A swim-off
    // time is added in brackets only when it is above 10.
    s += QStringLiteral("  %1  %2").arg(q(l.club), q(core::trim(core::formatTime(l.time - l.time % 10))));
    if (l.swimOffTime > 10)
        s += QStringLiteral("  (%1)").arg(q(core::trim(core::formatTime(l.swimOffTime - l.swimOffTime % 10))));
    return s;
}

// ---- withdrawals ----

FinalDispensDialog::FinalDispensDialog(AppContext& ctx, QWidget* parent)
    : FinalEditsDialog(ctx, QStringLiteral("TFFinalDispens"), "M116", parent), m_model(*ctx.store) {
    setWindowTitle(QStringLiteral("Withdrawals from the finals"));
    afterSemisCheck()->setText(QStringLiteral("Withdrawals from the final after the semi-finals"));
    m_finalists = list("lbxFinalists", this);
    m_withdrawn = list("lbxWithdrawn", this);
    m_reserves = list("lbxReserves", this);
    auto* grid = new QGridLayout;
    grid->addWidget(buddyLabel("lblFinalists", "Finalists", m_finalists, this), 0, 0);
    grid->addWidget(m_finalists, 1, 0, 3, 1);
    auto* moves = new QVBoxLayout;
    QPushButton* withdraw = button("btnWithdraw", "Withdraw >");
    QPushButton* reinstate = button("btnReinstate", "< Reinstate");
    QPushButton* next = button("btnNextFinal", "To the next final");
    QPushButton* prev = button("btnPrevFinal", "To the previous final");
    m_reset = button("btnReset", "Finals after the heats");
    QPushButton* calc = button("btnCalc", "Calculate");
    for (QPushButton* b : {withdraw, reinstate, next, prev, m_reset, calc})
        moves->addWidget(b);
    moves->addStretch(1);
    grid->addLayout(moves, 1, 1, 3, 1);
    grid->addWidget(buddyLabel("lblWithdrawn", "Withdrawn", m_withdrawn, this), 0, 2);
    grid->addWidget(m_withdrawn, 1, 2);
    grid->addWidget(buddyLabel("lblReserves", "Reserves", m_reserves, this), 2, 2);
    grid->addWidget(m_reserves, 3, 2);
    body()->addLayout(grid);

    connect(withdraw, &QPushButton::clicked, this,
            [this] { apply(m_model.withdraw(static_cast<size_t>(m_finalists->currentRow()))); });
    connect(reinstate, &QPushButton::clicked, this, [this] {
        // The withdrawn list comes first when it has a marked line and the focus, then the
        // reserves, then the withdrawn list.
        if (m_withdrawn->currentRow() >= 0 && m_withdrawn->hasFocus())
            apply(m_model.reinstateWithdrawn(static_cast<size_t>(m_withdrawn->currentRow())));
        else if (m_reserves->currentRow() >= 0)
            apply(m_model.reinstateReserve(static_cast<size_t>(m_reserves->currentRow())));
        else if (m_withdrawn->currentRow() >= 0)
            apply(m_model.reinstateWithdrawn(static_cast<size_t>(m_withdrawn->currentRow())));
    });
    connect(next, &QPushButton::clicked, this,
            [this] { apply(m_model.moveToNextFinal(static_cast<size_t>(m_finalists->currentRow()))); });
    connect(prev, &QPushButton::clicked, this,
            [this] { apply(m_model.moveToPreviousFinal(static_cast<size_t>(m_finalists->currentRow()))); });
    connect(m_reset, &QPushButton::clicked, this, [this] { apply(m_model.reset()); });
    connect(calc, &QPushButton::clicked, this, [this] {
        if (event() <= 0)
            return;
        meet::Ranking ranking(*m_ctx.store, &m_ctx.prompter);
        // Ranks the heats or the semi-finals as the check says. afterRanking is called only on
        // success, and the lists reload in both cases.
        const auto r = afterSemisCheck()->isChecked() ? ranking.rankSemis(event()) : ranking.rankHeats(event());
        if (!r)
            showError(r.error().text());
        else if (m_ctx.afterRanking)
            m_ctx.afterRanking();
        reload();
    });
    // Reinstating takes the list the user last marked a line in.
    connect(m_withdrawn, &QListWidget::itemPressed, this, [this] { m_reserves->setCurrentRow(-1); });
    connect(m_reserves, &QListWidget::itemPressed, this, [this] { m_withdrawn->setCurrentRow(-1); });
    finishSetup();
}

void FinalDispensDialog::apply(bool ok) {
    if (ok)
        fillLists();
}

void FinalDispensDialog::fillLists() {
    const std::string letters = "FABC";
    // Finals 1 to 3 map to A, B and C, and values outside are clamped; a single final after the
    // semis is named F.
    const auto finalName = [&](int f) {
        if (m_model.finals() == 1 && afterSemisCheck()->isChecked())
            return QStringLiteral("F");
        return QString(QChar::fromLatin1(letters[static_cast<size_t>(std::clamp(f, 1, 3))]));
    };
    const int keep = m_finalists->currentRow();
    m_finalists->clear();
    for (const auto& l : m_model.finalists())
        m_finalists->addItem(finalName(l.final) + QStringLiteral("   ") + lineText(l));
    // The marked finalist row is kept where possible: past the new end it moves to the last row,
    // and in an empty list it becomes -1.
    m_finalists->setCurrentRow(std::min(keep, m_finalists->count() - 1));
    m_withdrawn->clear();
    for (const auto& l : m_model.withdrawn())
        m_withdrawn->addItem(lineText(l));
    m_reserves->clear();
    for (const auto& l : m_model.reserves())
        m_reserves->addItem(lineText(l));
    // Reset is offered only for finals after the heats, and only while there are finalists.
    m_reset->setEnabled(!m_model.finalists().empty() && !afterSemisCheck()->isChecked());
}

// ---- swim-offs ----

FinalSwimOffDialog::FinalSwimOffDialog(AppContext& ctx, QWidget* parent)
    : FinalEditsDialog(ctx, QStringLiteral("TFFinalSwimOffs"), "M347", parent), m_model(*ctx.store) {
    setWindowTitle(QStringLiteral("Define swim-offs"));
    afterSemisCheck()->setText(QStringLiteral("Swim-offs after the semi-finals"));
    m_remaining = list("lbxRemaining", this);
    m_heats = list("lbxHeats", this);
    m_heats->setMinimumWidth(120);
    m_heatSwimmers = list("lbxHeatSwimmers", this);
    auto* grid = new QGridLayout;
    grid->addWidget(buddyLabel("lblRemaining", "Swimmers", m_remaining, this), 0, 0);
    grid->addWidget(m_remaining, 1, 0);
    auto* moves = new QVBoxLayout;
    QPushButton* add = button("btnAdd", "Add >");
    QPushButton* remove = button("btnRemove", "< Remove");
    QPushButton* newHeat = button("btnNewHeat", "New heat");
    QPushButton* delHeat = button("btnDeleteHeat", "Delete heat");
    for (QPushButton* b : {add, remove, newHeat, delHeat})
        moves->addWidget(b);
    moves->addStretch(1);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(buddyLabel("lblHeats", "Swim-off heats", m_heats, this), 0, 2);
    grid->addWidget(m_heats, 1, 2);
    grid->addWidget(buddyLabel("lblHeatSwimmers", "Swimmers of the heat", m_heatSwimmers, this), 0, 3);
    grid->addWidget(m_heatSwimmers, 1, 3);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(3, 3);
    body()->addLayout(grid);

    connect(add, &QPushButton::clicked, this, [this] {
        // With no heats, adding first creates heat one; with no heat selected the swimmer goes to
        // the first heat.
        if (m_model.heats().empty())
            m_model.newHeat();
        const int heat = std::max(0, currentHeat());
        if (m_model.addSwimmer(static_cast<size_t>(m_remaining->currentRow()), static_cast<size_t>(heat)))
            fillLists();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_model.removeSwimmer(static_cast<size_t>(currentHeat()),
                                  static_cast<size_t>(m_heatSwimmers->currentRow())))
            fillLists();
    });
    connect(newHeat, &QPushButton::clicked, this, [this] {
        const size_t h = m_model.newHeat();
        fillLists();
        // The new heat is selected after the refill so its empty swimmer list is shown.
        m_heats->setCurrentRow(static_cast<int>(h));
    });
    connect(delHeat, &QPushButton::clicked, this, [this] {
        if (m_model.deleteHeat(static_cast<size_t>(currentHeat())))
            fillLists();
    });
    // The right-hand list always shows the swimmers of the heat selected in the middle list.
    connect(m_heats, &QListWidget::currentRowChanged, this, [this](int h) {
        m_heatSwimmers->clear();
        if (h >= 0 && h < static_cast<int>(m_model.heats().size()))
            for (const auto& l : m_model.heats()[static_cast<size_t>(h)])
                m_heatSwimmers->addItem(lineText(l));
    });
    finishSetup();
}

int FinalSwimOffDialog::currentHeat() const { return m_heats->currentRow(); }

void FinalSwimOffDialog::fillLists() {
    // Keeps the selected heat across the refill, the first heat at least.
    const int keep = std::max(0, m_heats->currentRow());
    m_remaining->clear();
    for (const auto& l : m_model.remaining())
        m_remaining->addItem(lineText(l));
    m_heats->clear();
    for (size_t h = 0; h < m_model.heats().size(); ++h)
        m_heats->addItem(q(core::stageLongText(99, static_cast<int>(h) + 1)));
    // Because clear() left no current row, setting one again emits currentRowChanged and refills
    // the heat's swimmers. With no heats nothing is selected, so that list is cleared here
    // instead.
    m_heats->setCurrentRow(std::min(keep, m_heats->count() - 1));
    if (m_heats->count() == 0)
        m_heatSwimmers->clear();
}

} // namespace wavelo::gui
