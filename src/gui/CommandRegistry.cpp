/*
 * Holds one static table of every main-window command, giving its name, category, shortcut, tag,
 * whether it needs an open meet and whether it is built, together with a parallel table of menu
 * names and captions indexed by `Category`. Lookup functions return pointers into this table,
 * which live for the whole program. `ActionList` creates one `QAction` per table row, owned by
 * itself, and stores the row index in each action's data so `def` can map the action back to its
 * row. Captions and hints arrive through `setTexts`, which then reapplies the not-built note so
 * that disabled commands keep their explanation in the tooltip.
 */
#include "gui/CommandRegistry.h"

#include "app/FormTexts.h"

#include <QAction>
#include <QKeySequence>

namespace wavelo::gui {

namespace {

using C = Category;

// Commands of later releases stay in the table (so menus, translations and shortcuts are complete)
// but are marked not built.
const std::vector<CommandDef> kCommands = {
    {"ActEditConfig", C::File, "", 0, false, true},
    {"ActSetLanguage", C::File, "", kTagNoPage, false, true},
    {"ActEditDisziplin", C::File, "", 0, false, true},
    {"ActEditDiplom", C::File, "", 0, false, true},
    {"ActSaveBase", C::File, "", 0, false, true},
    {"ActLoadBase", C::File, "", 0, false, true},
    {"ActReorgAll", C::File, "", 0, false, true},
    {"ActImportBasedata", C::File, "", 0, false, true},
    {"ActTerminate", C::File, "Alt+F4", kTagNoPage, false, true},
    {"ActNewMeeting", C::Meet, "", 0, false, true},
    {"ActOpenMeeting", C::Meet, "Ctrl+O", 0, false, true},
    {"ActCloseMeeting", C::Meet, "", 0, true, true},
    {"ActDelMeeting", C::Meet, "", 0, false, true},
    {"ActPrintMeeting", C::Meet, "", 0, true, true},
    {"ActSaveMeeting", C::Meet, "", 0, true, true},
    {"ActQuickSave", C::Meet, "", 0, true, true},
    {"ActLoadMeeting", C::Meet, "", 0, false, true},
    {"ActLoadMeetingPart", C::Meet, "", 0, true, true},
    {"ActViewMainData", C::View, "Ctrl+1", 100, false, true},
    {"ActViewEvent", C::View, "Ctrl+2", 101, false, true},
    {"ActViewEntry", C::View, "Ctrl+3", 102, false, true},
    {"ActViewResult", C::View, "Ctrl+4", 103, false, true},
    {"ActKlubBrowse", C::Clubs, "", 0, false, true},
    {"ActKlubPrnList", C::Clubs, "", 0, true, true},
    {"ActKlubPrnLabel", C::Clubs, "", 0, true, true},
    {"ActKlubExport", C::Clubs, "", 0, false, true},
    {"ActSwimerEditOriginal", C::Swimmers, "", 0, false, true},
    {"ActSwimerEdit", C::Swimmers, "", 0, true, true},
    {"ActSwimerPrnListOriginal", C::Swimmers, "", 0, false, true},
    {"ActSwimerPrnList", C::Swimmers, "", 0, true, true},
    {"ActSwimerUpdOriginal", C::Swimmers, "", 0, true, true},
    {"ActImportSwimRegExecute", C::Swimmers, "", 0, false, true},
    {"ActEventGetOld", C::Events, "", 0, true, true},
    {"ActEventCreateDefault", C::Events, "", 0, true, true},
    {"ActEventList", C::Events, "", 0, true, true},
    {"ActEntryForm", C::Events, "", 0, true, true},
    {"ActMkEventEdit", C::Events, "", 0, true, true},
    {"ActRekordDef", C::Events, "", 0, true, true},
    {"ActRekordImport", C::Events, "", 0, true, true},
    {"ActRekordExport", C::Events, "", 0, true, true},
    {"ActExpLnxInvitation", C::Events, "", 0, true, true},
    {"ActExpHyvInvitation", C::Events, "", 0, true, true},
    {"ActImpHyvInvitation", C::Events, "", 0, true, true},
    {"ActExpDSVInvitation", C::Events, "", 0, true, true},
    {"ActReadEntryDisk", C::Entries, "", 0, true, true},
    {"ActImpLenexEntries", C::Entries, "F4", 0, true, true},
    {"ActImpSDifEntries", C::Entries, "", 0, true, true},
    {"ActImpDsvEntries", C::Entries, "", 0, true, true},
    {"ActImpHy3Entries", C::Entries, "", 0, true, true},
    {"ActExpLenexEntries", C::Entries, "", 0, true, true},
    {"ActExpDSVEntries", C::Entries, "", 0, true, true},
    {"ActWriteKNZBEntries", C::Entries, "", 0, true, true},
    {"ActWriteSDIFEntries", C::Entries, "", 0, true, true},
    {"ActCalcStartlist", C::Entries, "", 0, true, true},
    {"ActEventTime", C::Entries, "", 0, true, true},
    {"ActStartlist", C::Entries, "", 0, true, true},
    {"ActTnRnList", C::Entries, "", 0, true, true},
    {"ActTnClubList", C::Entries, "", 0, true, true},
    {"ActTnSwimerList", C::Entries, "", 0, true, true},
    {"ActTnConfirmList", C::Entries, "", 0, true, true},
    {"ActStartgeld", C::Entries, "", 0, true, true},
    {"ActPrnStafNamen", C::Entries, "", 0, true, true},
    {"ActStartkarten", C::Entries, "", 0, true, true},
    {"ActLaneStartliste", C::Entries, "", 0, true, true},
    {"ActRelayNames", C::Entries, "", 0, true, true},
    {"ActStafFormEdit", C::Results, "", 0, true, true},
    {"ActLaneDetails", C::Results, "F6", 0, true, true},
    {"ActFinalSwimOff", C::Results, "", 0, true, true},
    {"ActFinalDispens", C::Results, "", 0, true, true},
    {"ActFStartlist", C::Results, "", 0, true, true},
    {"ActHStartlist", C::Results, "", 0, true, true},
    {"ActHeatResultList", C::Results, "", 0, true, true},
    {"ActCalcVRanglist", C::Results, "", 0, true, true},
    {"ActVRanglist", C::Results, "", 0, true, true},
    {"ActHRanglist", C::Results, "", 0, true, true},
    {"ActFRanglist", C::Results, "", 0, true, true},
    {"ActMkRanglist", C::Results, "", 0, true, true},
    {"ActPressRanglist", C::Results, "", 0, true, true},
    {"ActMedalList", C::Results, "", 0, true, true},
    {"ActRgPointList", C::Results, "", 0, true, true},
    {"ActLenRanglist", C::Results, "", 0, true, true},
    {"ActDiplome", C::Results, "", 0, true, true},
    {"ActSwDiplome", C::Results, "", 0, true, true},
    {"ActTnResultFile", C::Results, "", 0, true, true},
    {"ActResultFile", C::Results, "", 0, true, true},
    {"ActResultHtmlFlat", C::Results, "", 0, true, true},
    {"ActPublishLive", C::Results, "", kTagNoPage, true, true},
    {"ActRibbonLabels", C::Results, "", 0, true, true},
    {"ActExpLenexResults", C::Results, "", 0, true, true},
    {"ActExpDSVResults", C::Results, "", 0, true, true},
    {"ActExpDSVResultsClub", C::Results, "", 0, true, true},
    {"ActWriteSDIFResults", C::Results, "", 0, true, true},
    {"ActWriteAquabecResult", C::Results, "", 0, true, true},
    {"ActExpAsaResults", C::Results, "", 0, true, true},
    {"ActExpZadResult", C::Results, "", 0, true, true},
    {"ActReuegeldList", C::Results, "", 0, true, true},
    {"ActReuegeldNames", C::Results, "", 0, true, true},
    {"ActChronSetup", C::Timing, "Shift+F5", 0, false, true},
    {"ActChronData", C::Timing, "F5", 0, true, true},
    {"ActChronFinishHeat", C::Timing, "", 0, true, true},
    {"ActChronFlushBuffer", C::Timing, "", 0, true, true},
    {"ActChronSwitchSplitMode", C::Timing, "", 0, true, true},
    {"ActAutomodeSetup", C::Timing, "", 0, true, true},
    {"ActScoreboardSetup", C::Timing, "F7", 0, false, true},
    {"ActAresExport", C::Timing, "", 0, true, true},
    {"ActAccessZoneEdit", C::Accreditation, "", 0, true, true},
    {"ActAccessTypEdit", C::Accreditation, "", 0, true, true},
    {"ActAccessExport", C::Accreditation, "", 0, true, true},
    {"ActAccessPrintOverview", C::Accreditation, "", 0, true, true},
    {"ActAccreditationCard", C::Accreditation, "", 0, true, true},
    {"ActFsnSchiriRapport", C::Swiss, "", 0, true, true},
    {"ActFsnImportLizenzen", C::Swiss, "", 0, false, true},
    {"ActFsnVmType0", C::Swiss, "", 0, true, true},
    {"ActFsnVmType1", C::Swiss, "", 0, true, true},
    {"ActFsnVmType2", C::Swiss, "", 0, true, true},
    {"ActFsnVmType3", C::Swiss, "", 0, true, true},
    {"ActFsnVmMeldEdit", C::Swiss, "", 0, true, true},
    {"ActFsnVmMeldForm", C::Swiss, "", 0, true, true},
    {"ActFsnVmResult", C::Swiss, "", 0, true, true},
    {"ActFsnVmResultForm", C::Swiss, "", 0, true, true},
    {"ActFsnVmKlassement", C::Swiss, "", 0, true, true},
    {"ActLenex2FsnDisk", C::Swiss, "", 0, false, true},
    {"ActFsnLenex2VmFormular", C::Swiss, "", 0, false, false},
    {"ActInterRegioEdit", C::Swiss, "", 0, true, false},
    {"ActFsnWriteEntries", C::Swiss, "", 0, true, true},
    {"ActFsnWriteClubResults", C::Swiss, "", 0, true, true},
    {"ActFsnWriteCentro", C::Swiss, "", 0, true, true},
    {"ActStMeldImport", C::Special, "", 0, true, true},
    {"ActSpezRekConvert", C::Special, "", 0, true, false},
    {"ActSplitDiffForLane", C::Special, "", 0, true, true},
    {"ActPCalculator", C::Special, "", kTagNoPage, false, true},
    {"ActHlpContent", C::Help, "F1", kTagNoPage, false, true},
    {"ActHlpIndex", C::Help, "", kTagNoPage, false, true},
    {"ActVersionInfo", C::Help, "", kTagNoPage, false, true},
    {"ActSystemInfo", C::Help, "", kTagNoPage, false, true},
};

// One row per category: the menu's object name and its design-time caption with its accelerator
// mark.
struct CategoryText {
    const char* menu;
    const char* caption;
};
// Indexed by `static_cast<int>(Category)`, so the rows must stay in the enum's order and count
// (13, from File to Help); adding a category means adding a row at the matching position.
const CategoryText kCategories[] = {
    {"mnuFile", "&File"},         {"mnuMeet", "&Meet"},
    {"mnuView", "Vie&w"},         {"mnuClubs", "&Clubs"},
    {"mnuSwimmers", "&Swimmers"}, {"mnuEvents", "E&vents"},
    {"mnuEntries", "E&ntries"},   {"mnuResults", "&Results"},
    {"mnuTiming", "&Timing"},     {"mnuAccreditation", "&Accreditation"},
    {"mnuSwiss", "Sw&iss"},       {"mnuSpecial", "S&pecial"},
    {"mnuHelp", "He&lp"},
};

} // namespace

// The table is a namespace-level constant, so the returned reference and any pointer to its rows
// stay valid for the program's lifetime.
const std::vector<CommandDef>& commandTable() { return kCommands; }

// A linear search comparing the names exactly; it returns nullptr for an unknown name. If a name
// appeared twice, this would return the first row while `ActionList::action` would return the
// last.
const CommandDef* findCommand(const std::string& name) {
    for (const auto& c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

const char* categoryMenuName(Category c) { return kCategories[static_cast<int>(c)].menu; }
const char* categoryDesignCaption(Category c) { return kCategories[static_cast<int>(c)].caption; }

// Each action starts with the command name as its text until `setTexts` supplies a caption. The
// `needsMeet` flag is not applied here, only `built`.
ActionList::ActionList(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("ActionList"));
    for (const auto& c : kCommands) {
        auto* a = new QAction(QString::fromLatin1(c.name), this);
        a->setObjectName(QString::fromLatin1(c.name));
        // An empty shortcut string means the command has no key.
        if (*c.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(c.shortcut)));
        // The page switches share their tags with the commands that leave the page alone (100 is
        // both "no page" and the main-data page), so the category tells them apart.
        if (c.category == Category::View && c.tag >= kTagNoPage && c.tag <= kTagNoPage + 3)
            a->setCheckable(true);
        // The row index stored here is what `def` uses to find the row again: the first table
        // entry stores 0, and the View switch "ActViewResult" stores its own position in the
        // table.
        a->setData(static_cast<int>(&c - kCommands.data()));
        if (!c.built)
            a->setEnabled(false);
        m_actions.push_back(a);
        m_byName[c.name] = a;
    }
}

QAction* ActionList::action(const std::string& name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

// Uses `at`, so an action whose data does not hold a valid row index throws instead of reading
// past the table.
const CommandDef& ActionList::def(const QAction* a) const { return kCommands.at(a->data().toInt()); }

// Names that match no action are skipped, and a missing caption or hint leaves the current text as
// it is. Commands that are not built get the hint only as a status tip, because their tooltip is
// rebuilt from the caption and the note by the call at the end.
void ActionList::setTexts(const std::vector<std::string>& lines) {
    for (const auto& t : app::parseActionTexts(lines)) {
        QAction* a = action(t.name);
        if (!a)
            continue;
        if (t.caption)
            a->setText(QString::fromStdString(*t.caption));
        if (t.hint) {
            a->setStatusTip(QString::fromStdString(*t.hint));
            if (def(a).built)
                a->setToolTip(QString::fromStdString(*t.hint));
        }
    }
    setNotBuiltText(m_notBuilt);
}

// Writes one description per action in table order, holding its object name, current caption and
// status tip, which is the reverse of `setTexts`.
std::string ActionList::getTexts() const {
    std::vector<app::ActionDescription> d;
    for (auto* a : m_actions)
        d.push_back({a->objectName().toStdString(), a->text().toStdString(), a->statusTip().toStdString()});
    return app::actionListTexts(d);
}

// Each command that is not built gets a tooltip made of its caption plus the note: a caption of
// "Export" with the note "later" gives "Export — later", and an empty note leaves just the
// caption. The note is kept so that `setTexts` can reapply it after captions change.
void ActionList::setNotBuiltText(const QString& text) {
    m_notBuilt = text;
    for (auto* a : m_actions)
        if (!def(a).built)
            a->setToolTip(a->text() + (m_notBuilt.isEmpty() ? QString() : QStringLiteral(" — ") + m_notBuilt));
}

} // namespace wavelo::gui
