/*
 * Lets the user enter the swimmers of each leg of one relay entry, picked by an "event.team" code,
 * together with the entry's entry time and status. The constructor builds the code field,
 * read-only value labels, one line edit and one age label per leg, and a running total of the leg
 * ages. m_rowid is the shared state: zero means no entry is shown, and the save, check and total
 * steps then do nothing. showCode and done both call storeLegs first, so leaving an entry, whether
 * by a new code or by closing, writes its legs, time and status in one transaction and stays put
 * when that fails. Key presses in the code, time, status and leg fields pass through eventFilter,
 * so Enter loads a code or moves on.
 */
#include "gui/RelaySheetDialog.h"

#include "app/TLanguage.h"
#include "core/values/Age.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "core/values/Texts.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"
#include "meet/EntryRules.h"
#include "meet/QueryRows.h"
#include "meet/RelaySwimmers.h"
#include "meet/TRennTable.h"
#include "store/lifecycle/MeetStore.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

using meet::detail::intOf;
using meet::detail::p;
using meet::detail::rows;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Creates an empty named label at least 220 pixels wide, for the values that showCode fills in.
QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(220);
    return l;
}

} // namespace

RelaySheetDialog::RelaySheetDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("frmStafFormEdit"));
    setProperty("formClasses", QStringList{QStringLiteral("TFStafForm")});
    setWindowTitle(QStringLiteral("Staffelmeldeblatt erfassen"));
    auto* lay = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    lay->addLayout(top);
    auto* lblCode = new QLabel(QStringLiteral("Code (event.relay)"), this);
    lblCode->setObjectName(QStringLiteral("lblCode"));
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edtCode"));
    m_code->setMaximumWidth(120);
    lblCode->setBuddy(m_code);
    top->addWidget(lblCode, 0, 0);
    top->addWidget(m_code, 0, 1);
    m_event = valueLabel(this, "lblEvent");
    m_ageGroup = valueLabel(this, "lblAgeGroup");
    m_relay = valueLabel(this, "lblRelay");
    m_club = valueLabel(this, "lblClub");
    m_heatLane = valueLabel(this, "lblHeatLane");
    QFont bold = m_event->font();
    bold.setBold(true);
    m_event->setFont(bold);
    m_relay->setFont(bold);
    top->addWidget(m_event, 1, 0, 1, 3);
    top->addWidget(m_ageGroup, 2, 0, 1, 3);
    top->addWidget(m_relay, 3, 0, 1, 2);
    top->addWidget(m_club, 3, 2);
    auto* lblTime = new QLabel(QStringLiteral("Entry time"), this);
    lblTime->setObjectName(QStringLiteral("lblMeldezeit"));
    m_entryTime = new QLineEdit(this);
    m_entryTime->setObjectName(QStringLiteral("edtMeldezeit"));
    m_entryTime->setMaximumWidth(100);
    lblTime->setBuddy(m_entryTime);
    top->addWidget(lblTime, 4, 0);
    top->addWidget(m_entryTime, 4, 1);
    top->addWidget(m_heatLane, 4, 2);
    auto* lblStatus = new QLabel(QStringLiteral("Code"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_status = new QComboBox(this);
    m_status->setObjectName(QStringLiteral("cbxStatus"));
    // The status choices come from one translated text split at semicolons; the item index is the
    // status value that showCode loads and storeLegs compares and writes.
    for (const QString& s : QString::fromStdString(app::tr("S5")).split(QLatin1Char(';')))
        m_status->addItem(s);
    lblStatus->setBuddy(m_status);
    top->addWidget(lblStatus, 5, 0);
    top->addWidget(m_status, 5, 1);

    auto* legs = new QGridLayout;
    lay->addLayout(legs);
    // One row for each possible leg, 1 to kMaxLegs; the lambda captures k so legChanged knows
    // which row changed. Rows beyond the event's leg count are disabled by showCode.
    for (int k = 1; k <= meet::kMaxLegs; ++k) {
        auto* lbl = new QLabel(QString::number(k) + QStringLiteral("."), this);
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("edtLeg%1").arg(k));
        e->setMaximumWidth(90);
        auto* age = new QLabel(this);
        age->setMinimumWidth(300);
        m_legs[static_cast<size_t>(k - 1)] = e;
        m_ages[static_cast<size_t>(k - 1)] = age;
        legs->addWidget(lbl, k - 1, 0);
        legs->addWidget(e, k - 1, 1);
        legs->addWidget(age, k - 1, 2);
        connect(e, &QLineEdit::textChanged, this, [this, k] { legChanged(k); });
        e->installEventFilter(this);
    }
    auto* lblTotal = new QLabel(QStringLiteral("Total Alter"), this);
    lblTotal->setObjectName(QStringLiteral("lblTotalAlter"));
    m_totalAge = valueLabel(this, "lblTotalAge");
    legs->addWidget(lblTotal, meet::kMaxLegs, 0, 1, 2);
    legs->addWidget(m_totalAge, meet::kMaxLegs, 2);
    legs->setColumnStretch(2, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_check = buttons->addButton(QStringLiteral("Prüfen"), QDialogButtonBox::ActionRole);
    m_check->setObjectName(QStringLiteral("btnCheck"));
    m_check->setAutoDefault(false);
    lay->addWidget(buttons);
    // Close rejects, which ends in the overridden done and so saves the shown entry before the
    // window closes.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The check only validates the typed legs and shows the result; it writes nothing.
    connect(m_check, &QPushButton::clicked, this, [this] { m_ctx.prompter.showNotice(check().toStdString()); });
    m_code->installEventFilter(this);
    m_entryTime->installEventFilter(this);
    m_status->installEventFilter(this);
    translateForm(this);
    // With an empty code everything is cleared and disabled; m_rowid is still zero, so storeLegs
    // has nothing to save.
    showCode(QString());
    resize(560, 520);
}

bool RelaySheetDialog::showCode(const QString& code) {
    // Confirming the code that is already shown keeps the typed values instead of reloading them.
    if (m_rowid != 0 && code.trimmed() == m_shownCode)
        return true;
    // The entry being left is saved first; on failure the old entry stays shown and false tells
    // the caller not to move on.
    if (!storeLegs())
        return false;
    m_rowid = 0;
    m_shownCode = code.trimmed();
    m_legCount = 0;
    m_minAge = 0;
    // These bounds apply when no age group matches; updateTotal only marks groups starting at 75
    // or more, so they never mark the total.
    m_maxAge = 99;
    for (QLabel* l : {m_event, m_ageGroup, m_relay, m_club, m_heatLane})
        l->clear();
    // "12.345" gives event 12 and team 345; a code without exactly one dot, or with a part that is
    // not a number, leaves a flag false and nothing is looked up.
    const QStringList parts = m_shownCode.split(QLatin1Char('.'));
    bool okEvent = false, okTeam = false;
    const int event = parts.size() == 2 ? parts[0].toInt(&okEvent) : 0;
    const qlonglong team = parts.size() == 2 ? parts[1].toLongLong(&okTeam) : 0;
    store::MeetStore& st = *m_ctx.store;
    store::Database& db = *st.meet().dbMeeting();
    std::optional<meet::ResultDetails> details;
    if (okEvent && okTeam) {
        // Looks for the team's relay entry (RecType 99, swimmer flagged as a relay) in that event;
        // only the first match is used.
        const auto r = rows(db,
                            "SELECT m.rowid, IFNULL(m.RiZeit, 0), IFNULL(m.SortCode, 0), IFNULL(m.Lauf, -1), "
                            "IFNULL(m.Bahn, 0), s.Name, s.KlubAbk, s.Geschlecht, s.Birthdate FROM meldung m JOIN "
                            "schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" WHERE m.Nummer = ?1 AND m.RecType = 99 AND "
                            "m.\"SW-ID\" = ?2 AND s.IstStaffel <> 0 LIMIT 1",
                            {p(event), p(static_cast<std::int64_t>(team))});
        meet::TRennTable rn(db, st.base().dbStamm(), st.meetingIni());
        // The entry is shown only when the event table also has the event, since the leg count and
        // the texts come from it.
        if (!r.empty() && rn.gotoEvent(event)) {
            m_rowid = r[0][0].toInt();
            // The count is capped at kMaxLegs because only that many leg fields exist.
            m_legCount = std::min(meet::kMaxLegs, rn.legs());
            const int gender = intOf(r[0][7]);
            const QDate birth = QDate::fromString(q(r[0][8].toText()), Qt::ISODate);
            // Without a valid birthdate the relay gets kNoBirthAge.
            const int age = birth.isValid() ? core::relayAge(birth.year(), st.mainData().ageDate()) : core::kNoBirthAge;
            m_event->setText(q(core::text("S18")) + QString::number(event) + QStringLiteral(".   ") +
                             q(rn.disciplineText()) + QStringLiteral(" ") + q(rn.genderText()));
            m_ageGroup->setText(q(rn.ageTextFor(age, gender, true)));
            m_relay->setText(q(r[0][5].toText()));
            m_club->setText(q(r[0][6].toText()));
            const int heat = intOf(r[0][3]), lane = intOf(r[0][4]);
            // Heat and lane show only for a heat above zero; a missing heat reads as -1 and leaves
            // the label blank.
            m_heatLane->setText(heat > 0 ? QStringLiteral("%1 / %2").arg(heat).arg(lane) : QString());
            const core::SwimTime ri = intOf(r[0][1]);
            // Only times strictly between zero and kMaxTime are shown; storeLegs writes kMaxTime
            // back when the field is left empty.
            m_loadedTime = ri > 0 && ri < core::kMaxTime ? q(core::formatTime(ri)).trimmed() : QString();
            m_loadedStatus = intOf(r[0][2]);
            // The first group containing the relay age sets the bounds for the total; with an age
            // of 130 and groups 100–119 and 120–159 they become 120 and 159.
            for (const auto& g : rn.ageGroups())
                if (age >= g.minJahr && age <= g.maxJahr) {
                    m_minAge = g.minJahr;
                    m_maxAge = g.maxJahr;
                    break;
                }
            details = meet::Splits(st).findForEntry(m_rowid);
        }
    }
    // With no entry found every field is cleared and disabled, so nothing can be typed for a
    // missing entry.
    m_entryTime->setText(m_rowid ? m_loadedTime : QString());
    m_status->setCurrentIndex(m_rowid ? std::clamp(m_loadedStatus, 0, m_status->count() - 1) : 0);
    m_entryTime->setEnabled(m_rowid != 0);
    m_status->setEnabled(m_rowid != 0);
    m_check->setEnabled(m_rowid != 0);
    for (int k = 1; k <= meet::kMaxLegs; ++k) {
        QLineEdit* e = m_legs[static_cast<size_t>(k - 1)];
        // Leg fields are filled from the stored splits; setText emits textChanged when the text
        // differs, so legChanged refreshes that row's age label.
        const std::int64_t id = details ? details->legs[static_cast<size_t>(k - 1)] : 0;
        e->setText(id ? QString::number(id) : QString());
        e->setEnabled(m_rowid != 0 && k <= m_legCount);
    }
    // A typed code that matched no entry shows a question mark in the event label.
    if (!m_shownCode.isEmpty() && m_rowid == 0)
        m_event->setText(QStringLiteral("?"));
    updateTotal();
    return true;
}

// Empty fields and legs beyond m_legCount stay zero. A non-number or a value of zero or less also
// stays zero, and badLeg gets the first such leg (1-based), or 0: "17", "", "x", "-3" give {17, 0,
// 0, 0} and badLeg 3.
std::array<std::int64_t, meet::kMaxLegs> RelaySheetDialog::typedLegs(int* badLeg) const {
    std::array<std::int64_t, meet::kMaxLegs> legs{};
    if (badLeg)
        *badLeg = 0;
    for (int k = 1; k <= m_legCount; ++k) {
        const QString t = m_legs[static_cast<size_t>(k - 1)]->text().trimmed();
        if (t.isEmpty())
            continue;
        bool ok = false;
        const qlonglong id = t.toLongLong(&ok);
        if (!ok || id <= 0) {
            if (badLeg && !*badLeg)
                *badLeg = k;
            continue;
        }
        legs[static_cast<size_t>(k - 1)] = id;
    }
    return legs;
}

QString RelaySheetDialog::check() {
    if (!m_rowid)
        return {};
    int bad = 0;
    const auto legs = typedLegs(&bad);
    // A bad leg is reported without calling checkSheet.
    if (bad)
        return q(core::text("M136"));
    meet::RelaySwimmers relay(*m_ctx.store, nullptr);
    const Status st = relay.checkSheet(m_rowid, legs);
    // A successful Status is true and gives the success text; otherwise the error's message is
    // returned.
    return st ? q(core::text("M235")) : q(st.error().message);
}

bool RelaySheetDialog::storeLegs() {
    if (!m_rowid)
        return true;
    int bad = 0;
    const auto legs = typedLegs(&bad);
    // The cursor goes to the first bad leg so it can be corrected at once.
    if (bad) {
        m_ctx.prompter.showNotice(core::text("M136"), true);
        m_legs[static_cast<size_t>(bad - 1)]->setFocus();
        return false;
    }
    store::MeetStore& st = *m_ctx.store;
    // Legs, time and status are committed together, and only when all three steps succeed.
    store::Transaction tx(*st.meet().dbMeeting());
    meet::RelayCheckOptions options;
    options.checkClub = m_ctx.settings.readBool("Config", "chkStCheckKlub", true);
    options.checkAgeGender = m_ctx.settings.readBool("Config", "chkStCheckAgeSex", true);
    meet::RelaySwimmers relay(st, &m_ctx.prompter, options);
    const auto stored = meet::Splits(st).findForEntry(m_rowid);
    // Legs are rewritten only when they differ from the stored splits or, with no splits stored,
    // when any leg is non-zero; an unchanged sheet never calls enterLegs.
    const bool changed =
        !stored ? std::any_of(legs.begin(), legs.end(), [](std::int64_t id) { return id != 0; }) : stored->legs != legs;
    Status result;
    if (changed)
        result = relay.enterLegs(m_rowid, std::vector<std::int64_t>(legs.begin(), legs.begin() + m_legCount));
    meet::Entries entries(st, &m_ctx.prompter);
    const QString time = m_entryTime->text().trimmed();
    if (result && time != m_loadedTime) {
        // An empty field is written as kMaxTime; a parsed value of zero or less becomes an error
        // naming the entry time.
        const core::SwimTime t = time.isEmpty() ? core::kMaxTime : core::parseTime(time.toStdString());
        result = t > 0 ? entries.setEntryTime(m_rowid, t)
                       : Status(makeError("'" + time.toStdString() + "' is not a swim time", "entry time"));
    }
    if (result && m_status->currentIndex() != m_loadedStatus)
        result = entries.setStatus(m_rowid, m_status->currentIndex());
    if (result)
        result = tx.commit();
    if (!result) {
        m_ctx.prompter.showNotice(result.error().text(), true);
        const std::string& w = result.error().where;
        // An error whose where starts with "leg " focuses that leg, so "leg 3" focuses the third
        // field; any other error focuses the first. The clamp keeps the index inside the enabled
        // legs, even for a leg count of zero.
        const int leg = w.rfind("leg ", 0) == 0 ? std::atoi(w.c_str() + 4) : 1;
        m_legs[static_cast<size_t>(std::clamp(leg, 1, std::max(1, m_legCount)) - 1)]->setFocus();
        return false;
    }
    // The saved values become the new baseline, so the next save writes only later changes.
    m_loadedTime = time;
    m_loadedStatus = m_status->currentIndex();
    return true;
}

void RelaySheetDialog::legChanged(int k) {
    QLabel* out = m_ages[static_cast<size_t>(k - 1)];
    out->clear();
    bool ok = false;
    const qlonglong id = m_legs[static_cast<size_t>(k - 1)]->text().trimmed().toLongLong(&ok);
    // A positive id of a swimmer who is not a relay shows age and name; an unknown id or a relay's
    // id shows "?", and anything else leaves the label empty.
    if (ok && id > 0) {
        const auto r = rows(*m_ctx.store->meet().dbMeeting(),
                            "SELECT Name, Vorname, Birthdate, IstStaffel FROM schwimmer WHERE \"SW-ID\" = ?1",
                            {p(static_cast<std::int64_t>(id))});
        if (r.empty() || intOf(r[0][3]) != 0) {
            out->setText(QStringLiteral("?"));
        } else {
            const QDate birth = QDate::fromString(q(r[0][2].toText()), Qt::ISODate);
            const int age =
                core::swimmerAge(birth, m_ctx.store->mainData().ageDate(), m_ctx.store->mainData().ageRule());
            out->setText(QString::number(age) + QStringLiteral("   ") + q(r[0][0].toText()) + QStringLiteral(", ") +
                         q(r[0][1].toText()));
            // The age is kept as a property so that updateTotal can add it without parsing the
            // label text.
            out->setProperty("age", age);
        }
    }
    updateTotal();
}

void RelaySheetDialog::updateTotal() {
    int sum = 0;
    // Only legs within m_legCount whose label holds a swimmer count; empty and "?" labels add
    // nothing.
    for (int k = 1; k <= m_legCount; ++k) {
        QLabel* l = m_ages[static_cast<size_t>(k - 1)];
        if (!l->text().isEmpty() && l->text() != QStringLiteral("?"))
            sum += l->property("age").toInt();
    }
    m_totalAge->setText(m_rowid ? QString::number(sum) : QString());
    // Marked only for groups starting at 75 or more, for example group 100–119 with ages adding up
    // to 98.
    const bool red = m_rowid && m_minAge >= 75 && (sum < m_minAge || sum > m_maxAge);
    m_totalAge->setStyleSheet(red ? QStringLiteral("color: red; font-weight: bold") : QString());
    m_totalAge->setProperty("outOfBounds", red);
}

void RelaySheetDialog::done(int result) {
    // Every way of closing comes here, including Esc from the code field, and a failed save keeps
    // the window open.
    if (!storeLegs())
        return;
    QDialog::done(result);
}

void RelaySheetDialog::keyPressEvent(QKeyEvent* e) {
    // Esc goes back to the code field first; from there it closes.
    if (e->key() == Qt::Key_Escape && focusWidget() != m_code) {
        m_code->setFocus();
        m_code->selectAll();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool RelaySheetDialog::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_code) {
                // Enter in the code field loads that code and moves to leg 1 only when an entry
                // was found; the key is consumed either way, so it never triggers a button.
                if (showCode(m_code->text()) && m_rowid)
                    m_legs[0]->setFocus();
                return true;
            }
            // Elsewhere Enter acts like Tab and Shift+Enter like Shift+Tab.
            focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace wavelo::gui
