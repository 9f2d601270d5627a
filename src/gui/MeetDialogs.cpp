/*
 * Deletes meet data in one of two modes: a whole meet chosen from the meets in the data directory,
 * or chosen parts (entries and results, swimmers, event structure) of the open meet, narrowed by
 * club, region and nation masks. The constructor builds the widgets, picks the starting mode from
 * whether a meet is open, connects the mode buttons and the swimmers and events boxes to
 * updateState, and then translates the form. Once the dialog is accepted, the caller runs
 * runDelete, which reads the widgets, asks the store to delete and reports any store error through
 * the prompter.
 */
#include "gui/MeetDialogs.h"

#include "app/TLanguage.h"
#include "core/values/Dates.h"
#include "gui/AppContext.h"
#include "gui/FormTranslator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {
// Converts a std::string to a QString for the meet names in the list.
QString q(const std::string& s) { return QString::fromStdString(s); }
} // namespace

DeleteMeetDialog::DeleteMeetDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TdlgDelMeeting"));
    setProperty("formClasses", QStringList{QStringLiteral("TdlgDelMeeting")});
    setWindowTitle(QStringLiteral("Delete meet"));
    auto* lay = new QVBoxLayout(this);

    m_whole = new QRadioButton(QStringLiteral("Delete the whole meet"));
    m_whole->setObjectName(QStringLiteral("rboWhole"));
    m_meet = new QComboBox;
    m_meet->setObjectName(QStringLiteral("cbxMeeting"));
    // Each meet becomes one item: its text is the number padded to four digits, the name and the
    // short date, and its data is the plain number that runDelete reads back. Meet 7 named
    // "Spring" shows as "0007  Spring  " followed by its date, and an unnamed meet shows "New
    // Meeting".
    for (const auto& e : store::meetList(ctx.store->dataDir())) {
        m_meet->addItem(QStringLiteral("%1  %2  %3")
                            .arg(e.number, 4, 10, QLatin1Char('0'))
                            .arg(e.name.empty() ? QStringLiteral("New Meeting") : q(e.name),
                                 QString::fromStdString(core::shortDate(e.date))),
                        e.number);
        // Preselects the open meet. When no entry matches, the combo stays on its first item,
        // which Qt makes current on the first addItem.
        if (e.number == ctx.store->openMeetNumber())
            m_meet->setCurrentIndex(m_meet->count() - 1);
    }
    lay->addWidget(m_whole);
    lay->addWidget(m_meet);

    m_parts = new QRadioButton(QStringLiteral("Delete parts of the open meet"));
    m_parts->setObjectName(QStringLiteral("rboParts"));
    lay->addWidget(m_parts);
    auto* parts = new QGroupBox;
    parts->setObjectName(QStringLiteral("grpParts"));
    auto* pl = new QFormLayout(parts);
    m_entries = new QCheckBox(QStringLiteral("Entries and results"));
    m_entries->setObjectName(QStringLiteral("chkEntries"));
    m_swimmers = new QCheckBox(QStringLiteral("Swimmers"));
    m_swimmers->setObjectName(QStringLiteral("chkSwimmers"));
    m_events = new QCheckBox(QStringLiteral("Event structure"));
    m_events->setObjectName(QStringLiteral("chkEvents"));
    pl->addRow(m_entries);
    pl->addRow(m_swimmers);
    pl->addRow(m_events);
    // Adds one mask row: a line edit with a label whose buddy is that edit, so the label's
    // shortcut focuses the field. Returns the edit.
    auto mask = [&](const char* name, const char* lbl, const char* text) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        auto* l = new QLabel(QString::fromLatin1(text));
        l->setObjectName(QString::fromLatin1(lbl));
        l->setBuddy(e);
        pl->addRow(l, e);
        return e;
    };
    m_club = mask("edtKlubMask", "lblKlubMask", "Clubs");
    m_region = mask("edtRegionMask", "lblRegionMask", "Regions");
    m_nation = mask("edtNationMask", "lblNationMask", "Nations");
    auto* hint = new QLabel(QStringLiteral("Masks: patterns with * and ?, ! excludes; empty: all"));
    hint->setObjectName(QStringLiteral("lblMaskHint"));
    hint->setWordWrap(true);
    pl->addRow(hint);
    lay->addWidget(parts);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(box);

    // With no open meet there are no parts to delete, so the parts mode is disabled and whole is
    // checked. With a meet open, parts is the default.
    const bool open = ctx.meetOpen();
    m_parts->setEnabled(open);
    (open ? m_parts : m_whole)->setChecked(true);
    // The entries box is not connected, because only the mode and the two boxes that force entries
    // change what updateState must do.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(m_whole), static_cast<QAbstractButton*>(m_parts),
                               static_cast<QAbstractButton*>(m_swimmers), static_cast<QAbstractButton*>(m_events)})
        connect(b, &QAbstractButton::toggled, this, &DeleteMeetDialog::updateState);
    // Runs once so the enabled states match the starting mode before the dialog is shown.
    updateState();
    dumpFormTexts(this);
    translateForm(this);
}

// Enables the meet choice in whole mode and every part control in parts mode, then applies the
// rule that ties entries to swimmers and events.
void DeleteMeetDialog::updateState() {
    const bool whole = m_whole->isChecked();
    m_meet->setEnabled(whole);
    for (QWidget* w : std::initializer_list<QWidget*>{m_entries, m_swimmers, m_events, m_club, m_region, m_nation})
        w->setEnabled(!whole);
    // Swimmers and the event structure cannot go while their entries stay.
    if (m_swimmers->isChecked() || m_events->isChecked()) {
        // Forces entries on and locks it. If both swimmers and events are later unchecked, the
        // loop above enables the box again but leaves it checked.
        m_entries->setChecked(true);
        m_entries->setEnabled(false);
    }
}

bool DeleteMeetDialog::runDelete() {
    if (m_whole->isChecked()) {
        // An empty meet list leaves nothing to delete, so this returns false without asking.
        if (m_meet->currentIndex() < 0)
            return false;
        const int n = m_meet->currentData().toInt();
        // The question shows the chosen meet's full item text on the first line, followed by the
        // translated message text.
        const std::string question = m_meet->currentText().toStdString() + "\n" + app::tr("M142");
        if (!m_ctx.prompter.askYesNo(question))
            return false;
        auto st = m_ctx.store->deleteMeet(n);
        if (!st) {
            m_ctx.prompter.showNotice(st.error().text(), true);
            return false;
        }
        return true;
    }
    store::DeleteParts parts;
    parts.entries = m_entries->isChecked();
    parts.swimmers = m_swimmers->isChecked();
    parts.eventStructure = m_events->isChecked();
    // Choosing no part counts as nothing deleted, and the store is not called.
    if (!parts.entries && !parts.swimmers && !parts.eventStructure)
        return false;
    // Each mask is built from the raw field text. The hint label says that an empty mask selects
    // all.
    parts.clubMask = core::TVelMask(m_club->text().toStdString());
    parts.regionMask = core::TVelMask(m_region->text().toStdString());
    parts.nationMask = core::TVelMask(m_nation->text().toStdString());
    auto st = m_ctx.store->deleteParts(parts);
    if (!st) {
        m_ctx.prompter.showNotice(st.error().text(), true);
        return false;
    }
    return true;
}

} // namespace wavelo::gui
