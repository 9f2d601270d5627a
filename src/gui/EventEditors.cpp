/*
 * Form editors for the nodes of an event structure: periods, events, further stages and age
 * groups. Each editor derives from NodeEditor, which lays out its fields in a QFormLayout,
 * remembers each field's caption for error texts, and emits edited when the user changes a watched
 * field. The load methods fill the fields from a store::Table with m_loading set, so programmatic
 * fills emit nothing. The writeTo methods parse every field before they set any column, and they
 * return false with an InputError that names the first field that failed. setRights turns
 * EditRights into what can be changed, and the hidden InputTexts labels supply the wording of
 * every error message.
 */
#include "gui/EventEditors.h"

#include "core/values/Age.h"
#include "core/values/Money.h"
#include "core/values/SwimCodes.h"
#include "core/values/SwimTime.h"
#include "gui/FormWidgets.h"
#include "store/engine/Database.h"
#include "store/rules/Lookups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// An invalid value gives an empty field. The shown formats read back through readTime ("H:mm") and
// readDate ("d.M.yyyy").
QString timeText(const QTime& t) { return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString(); }
QString dateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }
// Zero or a negative value means no time and gives an empty field, which readSwimTime reads back
// as 0.
QString swimTimeText(int v) { return v > 0 ? q(core::formatTime(v, true)).trimmed() : QString(); }
// Shown as typed back: "12.50" (the list form "12.-" would not read back).
QString moneyField(const store::Table& t, const char* field) {
    // A null column gives an empty field, which readMoney turns back into a null Value.
    if (t.isNull(field))
        return {};
    // Rounds the stored units to the nearest cent. For example, 125000 becomes (125000+50)/100 =
    // 1250, shown as "12.50", while 125050 becomes 1251, shown as "12.51".
    const std::int64_t cents = (t.asMoney(field).units + 50) / 100;
    // The cents are padded to two digits, so 1205 shows as "12.05" rather than "12.5".
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// A further stage's place in the round choice.
int stageIndex(int stage) { return stage == core::stage::Final ? 1 : stage == core::stage::Semi ? 2 : 0; }

void fillGenders(QComboBox* c) {
    // The current index is restored after refilling, so renaming the genders in another language
    // keeps the chosen one. On the first fill the index is -1, so the box is left with no choice
    // until load picks one.
    const int at = c->currentIndex();
    c->clear();
    // The gender code is kept as item data, which load matches with findData and gender() reads
    // with currentData.
    for (int g = 0; g <= 2; ++g)
        c->addItem(q(core::genderName(g)), g);
    c->setCurrentIndex(at);
}

} // namespace

// ---- input texts ---------------------------------------------------------------------------

InputTexts::InputTexts(QWidget* parent) : QWidget(parent) {
    // The widget is never shown. Its labels only carry the message texts, which error() reads
    // through text(), so changing a label's text changes the messages.
    hide();
    const std::pair<Kind, std::pair<const char*, const char*>> texts[] = {
        {Time, {"evtMsgTime", "is not a time (hh:mm)"}},
        {Date, {"evtMsgDate", "is not a date (dd.mm.yyyy)"}},
        {Number, {"evtMsgNumber", "is not a whole number in the allowed range"}},
        {Amount, {"evtMsgAmount", "is not an amount"}},
        {SwimTime, {"evtMsgSwimTime", "is not a swim time (m:ss.hh)"}},
        {Required, {"evtMsgRequired", "must be given"}},
        {Locked, {"evtMsgLocked", "The event structure is locked."}},
    };
    // Each Kind gets one label, keyed by that Kind in m_labels.
    for (const auto& [kind, t] : texts) {
        auto* l = new QLabel(QString::fromLatin1(t.second), this);
        l->setObjectName(QString::fromLatin1(t.first));
        m_labels[kind] = l;
    }
}

QString InputTexts::text(Kind k) const { return m_labels.at(k)->text(); }

// ---- editor base ---------------------------------------------------------------------------

NodeEditor::NodeEditor(const InputTexts& texts, QWidget* parent) : QWidget(parent), m_texts(texts) {
    m_form = new QFormLayout(this);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setLabelAlignment(Qt::AlignLeft);
}

// Registers the label under its field, so error() can name the field by the caption the user sees.
QLabel* NodeEditor::caption(const char* name, const char* text, QWidget* buddy) {
    QLabel* l = buddyLabel(name, text, buddy);
    m_captions[buddy] = l;
    return l;
}

// Only line edits, combo boxes, spin boxes and buttons get connected; any other widget type never
// emits edited. textEdited fires only on typing, not on setText. The m_loading check also silences
// the other signals while load or a refill sets values.
void NodeEditor::watch(QWidget* w) {
    auto changed = [this] {
        if (!m_loading)
            Q_EMIT edited();
    };
    if (auto* e = qobject_cast<QLineEdit*>(w))
        connect(e, &QLineEdit::textEdited, this, changed);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        connect(c, &QComboBox::currentIndexChanged, this, changed);
    else if (auto* s = qobject_cast<QSpinBox*>(w))
        connect(s, &QSpinBox::valueChanged, this, changed);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        connect(b, &QAbstractButton::toggled, this, changed);
}

QLineEdit* NodeEditor::addLine(const char* name, const char* label, const char* text, int maxLength) {
    auto* e = new QLineEdit;
    // A maxLength of 0 leaves the line edit's default limit in place.
    if (maxLength)
        e->setMaxLength(maxLength);
    return addField(e, name, label, text);
}

template <typename W> W* NodeEditor::addField(W* w, const char* name, const char* label, const char* text) {
    w->setObjectName(QString::fromLatin1(name));
    // The caption is registered before watch, so error() can already name the field when the first
    // edit arrives.
    m_form->addRow(caption(label, text, w), w);
    watch(w);
    return w;
}

void NodeEditor::setLineEditable(QLineEdit* e, bool on) {
    e->setReadOnly(!on);
    // A read-only field takes no focus by tab, so the keyboard walks only what can be changed.
    e->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
    // It looks read-only too: no white field, no typing hint.
    QPalette p = e->palette();
    p.setColor(QPalette::Base, palette().color(on ? QPalette::Base : QPalette::Window));
    e->setPalette(p);
    // The first call saves the original placeholder in the "hint" property. Without it, turning a
    // field read-only and back would lose its hint for good.
    if (!e->property("hint").isValid())
        e->setProperty("hint", e->placeholderText());
    e->setPlaceholderText(on ? e->property("hint").toString() : QString());
}

InputError NodeEditor::error(QWidget* field, const QString& value, InputTexts::Kind k) const {
    auto it = m_captions.find(field);
    // Falls back to the object name for a field that has no registered caption.
    QString name = it != m_captions.end() ? it->second->text() : field->objectName();
    // Drops the '&' mnemonic markers, so a caption "&Date" reads as "Date" in the message.
    name.remove(QLatin1Char('&'));
    // With no value the text is "Name: must be given"; otherwise it quotes the typed text, as in
    // Name: "x" is not a date.
    const QString text = value.isEmpty() ? QStringLiteral("%1: %2").arg(name, m_texts.text(k))
                                         : QStringLiteral("%1: \"%2\" %3").arg(name, value, m_texts.text(k));
    return {field, text};
}

bool NodeEditor::readTime(QLineEdit* e, QTime* out, InputError* err) const {
    // The output is reset first, so an empty field or a failed parse leaves an invalid QTime,
    // which is written as no time.
    const QString s = e->text().trimmed();
    *out = QTime();
    if (s.isEmpty())
        return true;
    // The formats are tried in order and the first valid parse wins. For example, "9.30" reads as
    // 09:30 through "H.mm", and "9" reads as 09:00 through "H".
    for (const char* f : {"H:mm", "H.mm", "H:mm:ss", "Hmm", "HHmm", "H"}) {
        const QTime t = QTime::fromString(s, QString::fromLatin1(f));
        if (t.isValid()) {
            *out = t;
            return true;
        }
    }
    *err = error(e, s, InputTexts::Time);
    return false;
}

bool NodeEditor::readDate(QLineEdit* e, QDate* out, InputError* err) const {
    const QString s = e->text().trimmed();
    *out = QDate();
    if (s.isEmpty())
        return true;
    // Accepts day.month.year, ISO dates and two-digit years. An empty field gives an invalid
    // QDate.
    for (const char* f : {"d.M.yyyy", "yyyy-MM-dd", "d.M.yy"}) {
        QDate d = QDate::fromString(s, QString::fromLatin1(f));
        if (d.isValid()) {
            // Any parsed year before 1950 moves on a century. A two-digit year falls in the 1900s,
            // so "1.2.45" becomes 2045, while "1.2.85" stays 1985.
            if (d.year() < 1950)
                d = d.addYears(100);
            *out = d;
            return true;
        }
    }
    *err = error(e, s, InputTexts::Date);
    return false;
}

bool NodeEditor::readNumber(QLineEdit* e, int lo, int hi, int* out, InputError* err) const {
    const QString s = e->text().trimmed();
    // Unlike the other readers, an empty number is refused as Required rather than taken as no
    // value.
    if (s.isEmpty()) {
        *err = error(e, {}, InputTexts::Required);
        return false;
    }
    bool ok = false;
    const int v = s.toInt(&ok);
    // Both bounds are inclusive. For a period number (1 to 999), "0", "1000" and "12a" are all
    // refused.
    if (!ok || v < lo || v > hi) {
        *err = error(e, s, InputTexts::Number);
        return false;
    }
    *out = v;
    return true;
}

bool NodeEditor::readMoney(QLineEdit* e, store::Value* out, InputError* err) const {
    const QString s = e->text().trimmed();
    *out = store::Value();
    if (s.isEmpty())
        return true;
    const auto m = core::parseMoney(s.toStdString());
    // Refuses text that does not parse as money, and refuses negative amounts.
    if (!m || m->units < 0) {
        *err = error(e, s, InputTexts::Amount);
        return false;
    }
    *out = store::Value(m->units);
    return true;
}

bool NodeEditor::readSwimTime(QLineEdit* e, int* out, InputError* err) const {
    const QString s = e->text().trimmed();
    *out = 0;
    if (s.isEmpty())
        return true;
    const core::TypedTime typed = core::readTypedTime(s.toStdString());
    const core::SwimTime v = typed.value;
    // The text must both parse cleanly and hold a time; otherwise the field is refused.
    if (!typed.ok() || !core::hasTime(v)) {
        *err = error(e, s, InputTexts::SwimTime);
        return false;
    }
    *out = v;
    return true;
}

// ---- period --------------------------------------------------------------------------------

PeriodEditor::PeriodEditor(const InputTexts& texts, QWidget* parent) : NodeEditor(texts, parent) {
    m_number = addLine("evtPerNummer", "evtLblPerNummer", "Number", 3);
    m_date = addLine("evtPerDatum", "evtLblPerDatum", "Date", 10);
    m_date->setPlaceholderText(QStringLiteral("dd.mm.yyyy"));
    m_time = addLine("evtPerZeit", "evtLblPerZeit", "Start time", 8);
    m_time->setPlaceholderText(QStringLiteral("hh:mm"));
    m_title = addLine("evtPerTitel", "evtLblPerTitel", "Title", 100);
    for (QLineEdit* e : {m_number, m_date, m_time})
        e->setMaximumWidth(120);
}

void PeriodEditor::load(const store::Table& t) {
    m_loading = true;
    // A null number shows as empty, so saving without typing one fails as Required.
    m_number->setText(t.isNull("Nummer") ? QString() : QString::number(t.asInt("Nummer")));
    m_date->setText(dateText(t.asDate("Datum")));
    m_time->setText(timeText(t.asTime("Zeit")));
    m_title->setText(t.asQString("Titel"));
    m_loading = false;
}

void PeriodEditor::clear() {
    m_loading = true;
    for (QLineEdit* e : {m_number, m_date, m_time, m_title})
        e->clear();
    m_loading = false;
}

bool PeriodEditor::read(int* number, QDate* date, QTime* time, QString* title, InputError* err) const {
    // The checks short-circuit, so only the first failing field is reported. An earlier output may
    // already be set when a later field fails.
    if (!readNumber(m_number, 1, 999, number, err) || !readDate(m_date, date, err) || !readTime(m_time, time, err))
        return false;
    *title = m_title->text().trimmed();
    return true;
}

void PeriodEditor::setRights(const EditRights& r) {
    // The number belongs to the structure and follows structureLocked; date, time and title follow
    // only editing.
    setLineEditable(m_number, r.editing && !r.structureLocked);
    for (QLineEdit* e : {m_date, m_time, m_title})
        setLineEditable(e, r.editing);
}

// ---- event ---------------------------------------------------------------------------------

EventEditor::EventEditor(const InputTexts& texts, QWidget* parent) : NodeEditor(texts, parent) {
    m_number = addLine("evtRnNummer", "evtLblRnNummer", "Event number", 5);
    m_number->setMaximumWidth(120);
    m_discipline = addField(new QComboBox, "evtRnDiszip", "evtLblRnDiszip", "Discipline");
    m_discipline->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_gender = addField(new QComboBox, "evtRnGeschlecht", "evtLblRnGeschlecht", "Gender");
    fillGenders(m_gender);
    m_date = addLine("evtRnDatum", "evtLblRnDatum", "Date");
    m_time = addLine("evtRnZeit", "evtLblRnZeit", "Start time", 8);
    m_time->setPlaceholderText(QStringLiteral("hh:mm"));
    m_fee = addLine("evtRnStartgeld", "evtLblRnStartgeld", "Entry fee", 12);
    m_fee2 = addLine("evtRnReuegeld", "evtLblRnReuegeld", "Penalty fee 1", 12);
    m_fee3 = addLine("evtRnReuegeld2", "evtLblRnReuegeld2", "Penalty fee 2", 12);
    m_fee4 = addLine("evtRnReuegeld3", "evtLblRnReuegeld3", "Penalty fee 3", 12);
    m_sponsor = addLine("evtRnSponsor", "evtLblRnSponsor", "Sponsor", 32);
    m_ages = addLine("evtRnAlter", "evtLblRnAlter", "Ages of the age groups");
    m_checkFinal = new QCheckBox(QStringLiteral("Age groups with finals"));
    m_checkFinal->setObjectName(QStringLiteral("evtRnCheckFinal"));
    m_checkFinal->setEnabled(false);
    m_form->addRow(QString(), m_checkFinal);
    for (QLineEdit* e : {m_date, m_time, m_fee, m_fee2, m_fee3, m_fee4})
        e->setMaximumWidth(120);
}

void EventEditor::fillDisciplines(const store::Database* base, char unit) {
    // The chosen discipline is kept by its id across the refill. The previous m_loading is
    // restored rather than cleared, in case this runs while loading is already under way.
    const QVariant at = m_discipline->currentData();
    const bool was = m_loading;
    m_loading = true;
    m_discipline->clear();
    for (const auto& [id, text] : store::disciplineCatalogue(base, unit))
        m_discipline->addItem(q(text), id);
    // If the old id is missing from the new catalogue, findData gives -1 and no discipline is
    // chosen, which writeTo refuses as Required.
    m_discipline->setCurrentIndex(m_discipline->findData(at));
    m_loading = was;
}

void EventEditor::retranslateChoices() {
    const bool was = m_loading;
    m_loading = true;
    fillGenders(m_gender);
    m_loading = was;
}

void EventEditor::load(const store::Table& t) {
    m_loading = true;
    m_number->setText(t.isNull("Nummer") ? QString() : QString::number(t.asInt("Nummer")));
    int at = m_discipline->findData(t.asInt("DiszipID"));
    // An id not in the catalogue gets one extra item under that id, so saving writes the same id
    // back. A later load finds that item and adds no second one.
    if (at < 0 && !t.isNull("DiszipID")) {
        // A discipline missing from the catalogue stays as it is.
        m_discipline->addItem(QString::fromLatin1(core::unknownDisciplineText()), t.asInt("DiszipID"));
        at = m_discipline->count() - 1;
    }
    m_discipline->setCurrentIndex(at);
    // A gender outside 0 to 2 finds no item and leaves the box empty.
    m_gender->setCurrentIndex(m_gender->findData(t.asInt("Geschlecht")));
    m_date->setText(dateText(t.asDate("Datum")));
    m_time->setText(timeText(t.asTime("Zeit")));
    m_fee->setText(moneyField(t, "Startgeld"));
    m_fee2->setText(moneyField(t, "Reuegeld"));
    m_fee3->setText(moneyField(t, "Reuegeld2"));
    m_fee4->setText(moneyField(t, "Reuegeld3"));
    m_sponsor->setText(t.asQString("Sponsor"));
    // A null MaxAlter counts as 99 when the age range text is built.
    m_ages->setText(q(core::ageRangeText(t.asInt("MinAlter"), t.isNull("MaxAlter") ? 99 : t.asInt("MaxAlter"), true)));
    m_checkFinal->setChecked(t.asBool("CheckFinal"));
    m_loading = false;
}

int EventEditor::gender() const { return m_gender->currentData().toInt(); }

bool EventEditor::writeTo(store::Table& t, InputError* err) const {
    int number = 0;
    QTime time;
    store::Value fees[4];
    // The date, ages and CheckFinal are not written here; setRights keeps the first two read-only,
    // and CheckFinal is always disabled.
    if (!readNumber(m_number, 1, 32000, &number, err) || !readTime(m_time, &time, err))
        return false;
    QLineEdit* feeFields[] = {m_fee, m_fee2, m_fee3, m_fee4};
    for (int i = 0; i < 4; ++i)
        if (!readMoney(feeFields[i], &fees[i], err))
            return false;
    // The discipline is checked after the fees, so a fee error is reported first.
    if (m_discipline->currentIndex() < 0) {
        *err = error(m_discipline, {}, InputTexts::Required);
        return false;
    }
    t.setInt("Nummer", number);
    t.setInt("DiszipID", m_discipline->currentData().toInt());
    t.setInt("Geschlecht", gender());
    t.setTime("Zeit", time);
    const char* feeNames[] = {"Startgeld", "Reuegeld", "Reuegeld2", "Reuegeld3"};
    for (int i = 0; i < 4; ++i)
        t.setValue(feeNames[i], fees[i]);
    t.setString("Sponsor", m_sponsor->text().trimmed());
    return true;
}

void EventEditor::setRights(const EditRights& r) {
    const bool structure = r.editing && !r.structureLocked;
    // Number and discipline stay fixed once the event has entries. Gender follows only editing and
    // the structure lock.
    setLineEditable(m_number, structure && !r.eventHasEntries);
    m_discipline->setEnabled(structure && !r.eventHasEntries);
    m_gender->setEnabled(structure);
    for (QLineEdit* e : {m_time, m_fee, m_fee2, m_fee3, m_fee4, m_sponsor})
        setLineEditable(e, r.editing);
    // The event's date is its period's; the ages come from its age groups.
    setLineEditable(m_date, false);
    setLineEditable(m_ages, false);
}

// ---- further stage -------------------------------------------------------------------------

StageEditor::StageEditor(const InputTexts& texts, QWidget* parent) : NodeEditor(texts, parent) {
    m_kind = addField(new QComboBox, "evtStgArt", "evtLblStgArt", "Round");
    // The item order matches stageIndex: 0 main heats, 1 final, 2 semi-finals. The box stays
    // disabled because the round comes from RecType.
    m_kind->addItems({QStringLiteral("Main heats"), QStringLiteral("Final"), QStringLiteral("Semi-finals")});
    m_kind->setEnabled(false);
    m_time = addLine("evtStgZeit", "evtLblStgZeit", "Start time", 8);
    m_time->setPlaceholderText(QStringLiteral("hh:mm"));
    m_time->setMaximumWidth(120);
    m_heats = addField(new QSpinBox, "evtStgHHeatCount", "evtLblStgHHeatCount", "Number of main heats");
    m_heats->setRange(0, 99);
    m_heats->setMaximumWidth(120);
}

void StageEditor::load(const store::Table& t) {
    m_loading = true;
    // m_stage is kept for writeTo and setRights. Any RecType other than Final or Semi shows as
    // "Main heats".
    m_stage = t.asInt("RecType");
    m_kind->setCurrentIndex(stageIndex(m_stage));
    m_time->setText(timeText(t.asTime("Zeit")));
    m_heats->setValue(t.asInt("HHeatCount"));
    m_loading = false;
}

bool StageEditor::writeTo(store::Table& t, InputError* err) const {
    QTime time;
    if (!readTime(m_time, &time, err))
        return false;
    t.setTime("Zeit", time);
    // HHeatCount is written only for the Prelim stage, the same case in which setRights enables
    // the spin box.
    if (m_stage == core::stage::Prelim)
        t.setInt("HHeatCount", m_heats->value());
    return true;
}

void StageEditor::setRights(const EditRights& r) {
    setLineEditable(m_time, r.editing);
    // Reads m_stage, so the heat count box fits the node only when load has run before this call.
    m_heats->setEnabled(r.editing && m_stage == core::stage::Prelim);
}

// ---- age group -----------------------------------------------------------------------------

AgeGroupEditor::AgeGroupEditor(const InputTexts& texts, QWidget* parent) : NodeEditor(texts, parent) {
    m_code = addLine("evtKatCode", "evtLblKatCode", "Age group");
    m_code->setMaximumWidth(120);
    // Every spin box made here takes 0 to 99, the same 99 that load shows for a null MaxJahr.
    auto spin = [this](const char* name, const char* label, const char* text) {
        auto* s = addField(new QSpinBox, name, label, text);
        s->setRange(0, 99);
        s->setMaximumWidth(120);
        return s;
    };
    m_min = spin("evtKatMinJahr", "evtLblKatMinJahr", "Age from");
    m_max = spin("evtKatMaxJahr", "evtLblKatMaxJahr", "Age to");
    m_gender = addField(new QComboBox, "evtKatGeschlecht", "evtLblKatGeschlecht", "Gender");
    fillGenders(m_gender);
    m_finals = addField(new QComboBox, "evtKatFinals", "evtLblKatFinals", "Finals");
    m_finals->addItems({QStringLiteral("No finals"), QStringLiteral("Final"), QStringLiteral("A and B final"),
                        QStringLiteral("A, B and C final"), QStringLiteral("Two semi-finals and final")});
    m_force = new QCheckBox(QStringLiteral("Hold every final of the scheme even with too few swimmers"));
    m_force->setObjectName(QStringLiteral("evtKatForceFinal"));
    // The checkbox sits on a row without a caption, so it is watched by hand. An error on it would
    // be named by its object name.
    watch(m_force);
    m_form->addRow(QString(), m_force);
    auto* order = new QWidget;
    auto* ol = new QHBoxLayout(order);
    ol->setContentsMargins(0, 0, 0, 0);
    m_orderAbc = new QRadioButton(QStringLiteral("A, B, C"));
    m_orderAbc->setObjectName(QStringLiteral("evtKatOrderAbc"));
    m_orderCba = new QRadioButton(QStringLiteral("C, B, A"));
    m_orderCba->setObjectName(QStringLiteral("evtKatOrderCba"));
    ol->addWidget(m_orderAbc);
    ol->addWidget(m_orderCba);
    ol->addStretch();
    // Only one radio button is watched. Both share a parent, so they exclude each other, and
    // switching either way toggles m_orderAbc.
    watch(m_orderAbc);
    m_form->addRow(caption("evtLblKatFinalOrder", "Order of the finals", order), order);
    m_byRg = spin("evtKatByRgCount", "evtLblKatByRgCount", "Final places per semi-final by placing");
    m_titel = addLine("evtKatTitelKurz", "evtLblKatTitelKurz", "Short title", 60);
    m_winner = addLine("evtKatWinnerTitle", "evtLblKatWinnerTitle", "Winner's title", 100);
    m_lim1 = addLine("evtKatLimite1", "evtLblKatLimite1", "Qualifying time 1", 10);
    m_lim2 = addLine("evtKatLimite2", "evtLblKatLimite2", "Qualifying time 2", 10);
    m_lim3 = addLine("evtKatLimite3", "evtLblKatLimite3", "Qualifying time 3", 10);
    m_limOther = new QLineEdit;
    m_limOther->setObjectName(QStringLiteral("evtKatLimiteOther"));
    m_limOther->setMaxLength(10);
    m_limOther->setMaximumWidth(120);
    watch(m_limOther);
    m_otherCourse = new QLabel;
    auto* other = new QWidget;
    auto* otl = new QHBoxLayout(other);
    otl->setContentsMargins(0, 0, 0, 0);
    otl->addWidget(m_limOther);
    otl->addWidget(m_otherCourse);
    otl->addStretch();
    m_form->addRow(caption("evtLblKatLimiteOther", "Qualifying time, other course", m_limOther), other);
    for (QLineEdit* e : {m_lim1, m_lim2, m_lim3})
        e->setMaximumWidth(120);
    // Not gated by m_loading, so the dependent fields also follow the finals choice while load
    // fills the box.
    connect(m_finals, &QComboBox::currentIndexChanged, this, [this] { updateFinalsFields(); });
}

void AgeGroupEditor::retranslateChoices() {
    const bool was = m_loading;
    m_loading = true;
    fillGenders(m_gender);
    m_loading = was;
}

void AgeGroupEditor::load(const store::Table& t, int pool) {
    m_loading = true;
    m_code->setText(QString::number(t.asInt("Code")));
    m_min->setValue(t.asInt("MinJahr"));
    m_max->setValue(t.isNull("MaxJahr") ? 99 : t.asInt("MaxJahr"));
    m_gender->setCurrentIndex(m_gender->findData(t.asInt("Geschlecht")));
    // Out-of-range values are clamped to the five choices, so a stored 7 shows as "Two semi-finals
    // and final".
    m_finals->setCurrentIndex(std::clamp(t.asInt("Finals"), 0, 4));
    m_force->setChecked(t.asBool("ForceFinal"));
    (t.asInt("FinalOrder") == 1 ? m_orderCba : m_orderAbc)->setChecked(true);
    m_byRg->setValue(t.asInt("ByRgCount"));
    m_titel->setText(t.asQString("TitelKurz"));
    m_winner->setText(t.asQString("WinnerTitle"));
    m_lim1->setText(swimTimeText(t.asInt("Limite1")));
    m_lim2->setText(swimTimeText(t.asInt("Limite2")));
    m_lim3->setText(swimTimeText(t.asInt("Limite3")));
    m_limOther->setText(swimTimeText(t.asInt("LimiteOther")));
    // The other course: 50m for a 25 m pool, 25m for a 50 m pool, 50y for a 25 yd pool.
    m_otherCourse->setText(pool == 0   ? QStringLiteral("50m")
                           : pool == 2 ? QStringLiteral("50y")
                                       : QStringLiteral("25m"));
    m_loading = false;
    // Runs after loading has ended, using the rights from the last setRights call.
    updateFinalsFields();
}

bool AgeGroupEditor::writeTo(store::Table& t, InputError* err) const {
    int limits[4] = {};
    QLineEdit* fields[] = {m_lim1, m_lim2, m_lim3, m_limOther};
    // All four limits are parsed before any column is set. An empty limit is stored as 0.
    for (int i = 0; i < 4; ++i)
        if (!readSwimTime(fields[i], &limits[i], err))
            return false;
    t.setInt("MinJahr", m_min->value());
    t.setInt("MaxJahr", m_max->value());
    // Gender is written only for a mixed event, where setRights enables the box; otherwise the
    // column keeps its value. m_rights comes from the last setRights call.
    if (m_rights.mixedEvent)
        t.setInt("Geschlecht", m_gender->currentData().toInt());
    // The finals index is stored as the Finals value, 0 to 4 in the order of the items.
    const int finals = m_finals->currentIndex();
    t.setInt("Finals", finals);
    t.setBool("ForceFinal", m_force->isChecked());
    // Stores 1 for C, B, A and 0 otherwise, matching how load reads it back.
    t.setInt("FinalOrder", m_orderCba->isChecked() ? 1 : 0);
    t.setInt("ByRgCount", m_byRg->value());
    t.setString("TitelKurz", m_titel->text().trimmed());
    t.setString("WinnerTitle", m_winner->text().trimmed());
    const char* names[] = {"Limite1", "Limite2", "Limite3", "LimiteOther"};
    for (int i = 0; i < 4; ++i)
        t.setInt(names[i], limits[i]);
    return true;
}

void AgeGroupEditor::setRights(const EditRights& r) {
    m_rights = r;
    // The age group code is shown but never editable.
    setLineEditable(m_code, false);
    const bool structure = r.editing && !r.structureLocked;
    m_min->setEnabled(structure);
    m_max->setEnabled(structure);
    m_finals->setEnabled(structure);
    // Only a mixed event has age groups of their own gender.
    m_gender->setEnabled(structure && r.mixedEvent);
    // Titles and qualifying times follow titlesLocked, not structureLocked.
    for (QLineEdit* e : {m_titel, m_winner, m_lim1, m_lim2, m_lim3, m_limOther})
        setLineEditable(e, r.editing && !r.titlesLocked);
    updateFinalsFields();
}

void AgeGroupEditor::updateFinalsFields() {
    const bool structure = m_rights.editing && !m_rights.structureLocked;
    const int finals = m_finals->currentIndex();
    // Forcing finals needs a finals scheme, so any choice but "No finals".
    m_force->setEnabled(structure && finals > 0);
    // The order choice applies only to "A and B final" and "A, B and C final".
    m_orderAbc->setEnabled(structure && (finals == 2 || finals == 3));
    m_orderCba->setEnabled(structure && (finals == 2 || finals == 3));
    // Places by placing per semi-final apply only to "Two semi-finals and final".
    m_byRg->setEnabled(structure && finals == 4);
}

} // namespace wavelo::gui
