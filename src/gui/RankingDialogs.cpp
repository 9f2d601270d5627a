/*
 * Runs the rankings and builds the lists that follow them. runRanking wraps the program's prompter
 * in a DialogPrompter, so a ranking's questions still reach the user while its status lines go to
 * the calculation dialog, and it polls that dialog for cancel. ResultListDialog saves its choices,
 * offers to rank the events whose places are not current, then builds a ResultList report and
 * hands it to its sink, with an optional writer of one HTML page per event. FinalStartListDialog
 * builds a StartList limited to one stage. Both list dialogs start from the meet's common list
 * options in meeting.ini, or from the defaults when no meet is open.
 */
#include "gui/RankingDialogs.h"

#include "app/TLanguage.h"
#include "core/settings/TVelIniFile.h"
#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "gui/AppContext.h"
#include "meet/Ranking.h"
#include "meet/Records.h"
#include "reports/lists/HtmlPerEvent.h"
#include "reports/lists/ResultList.h"
#include "reports/lists/StartList.h"
#include "store/lifecycle/MeetStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace wavelo::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The list options the meet keeps; the defaults when no meet is open.
reports::EventListOptions meetListOptions(AppContext& ctx) {
    // The ini is looked at only while a meet is open; with no meet, or no meeting ini, the
    // default-constructed options are returned.
    if (core::TVelIniFile* ini = ctx.meetOpen() ? ctx.store->meetingIni() : nullptr)
        return reports::readListOptions(*ini);
    return {};
}

// The program's prompter for questions; status lines go to the dialog.
class DialogPrompter : public core::Prompter {
public:
    // Holds references only, so it must not outlive the prompter or the dialog; in runRanking it
    // is a local that both of them outlast.
    DialogPrompter(core::Prompter& inner, CalcDialog& dialog) : m_inner(inner), m_dialog(dialog) {}
    bool askYesNo(const std::string& text) override { return m_inner.askYesNo(text); }
    core::Answer askYesNoCancel(const std::string& text) override { return m_inner.askYesNoCancel(text); }
    bool showNotice(const std::string& text, bool warning, bool withCancel) override {
        return m_inner.showNotice(text, warning, withCancel);
    }
    int askChoice(const std::string& text, const std::vector<std::string>& captions, int cancelPos,
                  int defaultPos) override {
        return m_inner.askChoice(text, captions, cancelPos, defaultPos);
    }
    // Only the status text is redirected, so each line shows in the calculation dialog rather than
    // in the main window's status bar.
    void setStatusText(const std::string& text) override { m_dialog.setStatus(q(text)); }

private:
    core::Prompter& m_inner;
    CalcDialog& m_dialog;
};

// The name passed to CalcDialog as its form class; Finals, and any kind other than Heats or Semis,
// get the last name.
QString formClassOf(RankingKind kind) {
    return kind == RankingKind::Heats   ? QStringLiteral("TfrmCalcVRangList")
           : kind == RankingKind::Semis ? QStringLiteral("TfrmCalcHRangList")
                                        : QStringLiteral("TfrmCalcFRangList");
}

// Creates a checkbox owned by parent, with its object name set and its state preset; the
// constructor below uses the settings key as the name.
QCheckBox* check(const char* name, const char* text, bool on, QWidget* parent) {
    auto* c = new QCheckBox(QString::fromLatin1(text), parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(on);
    return c;
}

} // namespace

bool runRanking(AppContext& ctx, CalcDialog& dialog, RankingKind kind, const std::string& selection) {
    // The prompter is a local, so the ranking must not keep it past this call.
    DialogPrompter prompter(ctx.prompter, dialog);
    meet::Ranking ranking(*ctx.store, &prompter);
    // Captured by reference, so each poll reads the dialog's current cancel state.
    ranking.cancelled = [&dialog] { return dialog.cancelled(); };
    // Heats and Semis run their own pass; Finals, and any other kind, run finalsRanking.
    const Outcome<bool> r = kind == RankingKind::Heats   ? ranking.heatsRanking(selection)
                            : kind == RankingKind::Semis ? ranking.semiFinalRanking(selection)
                                                         : ranking.finalsRanking(selection);
    // A failed ranking shows its error as a warning and returns false without the status line and
    // without afterRanking.
    if (!r) {
        ctx.prompter.showNotice(r.error().text(), true);
        return false;
    }
    // What was done, also when it was nothing (every later round kept, nobody with a time).
    ctx.prompter.setStatusText(
        core::textFmt("M394", std::to_string(ranking.summary().events), std::to_string(ranking.summary().places)));
    // A cancelled ranking may have stored some events already: they are worth a copy too.
    if (ctx.afterRanking)
        ctx.afterRanking();
    // True only when the ranking succeeded and was not cancelled; a cancelled run returns false
    // even though afterRanking has already run.
    return *r && !dialog.cancelled();
}

RankingDialog::RankingDialog(AppContext& ctx, RankingKind kind, QWidget* parent)
    : CalcDialog(ctx, formClassOf(kind), parent), m_kind(kind) {
    setWindowTitle(kind == RankingKind::Heats   ? QStringLiteral("Heats ranking")
                   : kind == RankingKind::Semis ? QStringLiteral("Semi-final ranking")
                                                : QStringLiteral("Finals ranking"));
    finishSetup();
}

bool RankingDialog::calculate(const std::string& selection) {
    // A failed or cancelled ranking ends here, so no record notice appears.
    if (!runRanking(m_ctx, *this, m_kind, selection))
        return false;
    // The records the ranked age groups now hold a swim for, named once the ranking is done.
    std::string text;
    // Each broken record becomes one M403 line, and the lines are joined by newlines; with no
    // records broken the text stays empty and no notice is shown.
    for (const auto& b : meet::Records(*m_ctx.store).brokenIn(selection))
        text += (text.empty() ? "" : "\n") + app::trf("M403", b.event, b.katCode, b.name);
    if (!text.empty())
        m_ctx.prompter.showNotice(text, false);
    return true;
}

ResultListDialog::ResultListDialog(AppContext& ctx, RankingKind kind, ReportSink sink, QWidget* parent)
    : CalcDialog(ctx, QStringLiteral("TdlgVRangList"), parent), m_kind(kind), m_sink(std::move(sink)) {
    setWindowTitle(QStringLiteral("Print the result list"));
    // Every choice of this dialog is read from this section under its widget's object name, and
    // calculate writes it back under the same key.
    const std::string section = "TdlgVRangList";
    auto* form = new QFormLayout;
    m_rankCount = new QSpinBox(this);
    m_rankCount->setObjectName(QStringLiteral("edtRgCount"));
    m_rankCount->setRange(1, 999);
    // With nothing stored, the count starts at 999, the top of the spin box's range.
    m_rankCount->setValue(m_ctx.settings.readInteger(section, "edtRgCount", 999));
    auto* lbl = new QLabel(QStringLiteral("Ranks per age group"), this);
    lbl->setObjectName(QStringLiteral("lblRgCount"));
    lbl->setBuddy(m_rankCount);
    form->addRow(lbl, m_rankCount);
    optionsArea()->addLayout(form);
    // These three choices are program settings, unlike the list options below, which belong to the
    // meet.
    m_forfeits = check("chkDoForfait", "Print swimmers who did not start",
                       m_ctx.settings.readBool(section, "chkDoForfait", false), this);
    m_disqTimes = check("ChkDisqPrintTime", "Print the times of disqualified swimmers",
                        m_ctx.settings.readBool(section, "ChkDisqPrintTime", true), this);
    m_limitTimes = check("ChkNoLimitPrintTime", "Print times over the qualifying limit",
                         m_ctx.settings.readBool(section, "ChkNoLimitPrintTime", true), this);
    for (QCheckBox* c : {m_forfeits, m_disqTimes, m_limitTimes})
        optionsArea()->addWidget(c);
    // The common list options the meet keeps (meeting.ini, "Rennen").
    const reports::EventListOptions common = meetListOptions(m_ctx);
    m_twoCol = check("ChkTwoCol", "Two columns (no comments)", common.twoColumns, this);
    m_reaction = check("ChkBlockOff", "Reaction times instead of points", common.reactionTimes, this);
    m_clubText = new QComboBox(this);
    m_clubText->setObjectName(QStringLiteral("rgrAbkType"));
    m_clubText->addItems({QStringLiteral("club code"), QStringLiteral("long club abbreviation"),
                          QStringLiteral("region"), QStringLiteral("nation"), QStringLiteral("nation and club"),
                          QStringLiteral("region and club")});
    // The combobox index is stored as clubTextType, so the order of the items fixes the stored
    // numbers.
    m_clubText->setCurrentIndex(common.clubTextType);
    m_points = new QComboBox(this);
    m_points->setObjectName(QStringLiteral("rgrLENPunkte"));
    m_points->addItems({QStringLiteral("no points"), QStringLiteral("points of the winner"),
                        QStringLiteral("points of every result")});
    // The same holds for pointsMode: the index of the entry is the stored value.
    m_points->setCurrentIndex(common.pointsMode);
    auto* more = new QFormLayout;
    auto* clubLbl = new QLabel(QStringLiteral("Club shown as"), this);
    clubLbl->setObjectName(QStringLiteral("lblAbkType"));
    clubLbl->setBuddy(m_clubText);
    more->addRow(clubLbl, m_clubText);
    auto* pointsLbl = new QLabel(QStringLiteral("Points"), this);
    pointsLbl->setObjectName(QStringLiteral("lblLENPunkte"));
    pointsLbl->setBuddy(m_points);
    more->addRow(pointsLbl, m_points);
    optionsArea()->addWidget(m_twoCol);
    optionsArea()->addWidget(m_reaction);
    optionsArea()->addLayout(more);
    // Only this choice decides whether calculate hands the sink an HTML writer.
    m_perEvent = check("chkHTMLFilePerRn", "HTML: one file per event and an index",
                       m_ctx.settings.readBool(section, "chkHTMLFilePerRn", false), this);
    optionsArea()->addWidget(m_perEvent);
    finishSetup();
}

bool ResultListDialog::calculate(const std::string& selection) {
    // The choices are written before anything else, so they are kept even when the ranking
    // question is declined or the ranking fails.
    const std::string section = "TdlgVRangList";
    (void)m_ctx.settings.writeInteger(section, "edtRgCount", m_rankCount->value());
    (void)m_ctx.settings.writeBool(section, "chkDoForfait", m_forfeits->isChecked());
    (void)m_ctx.settings.writeBool(section, "ChkDisqPrintTime", m_disqTimes->isChecked());
    (void)m_ctx.settings.writeBool(section, "ChkNoLimitPrintTime", m_limitTimes->isChecked());
    (void)m_ctx.settings.writeBool(section, "chkHTMLFilePerRn", m_perEvent->isChecked());
    // A list changes nothing by itself: it names the events whose places are not current and
    // ranks them only when the user says so (Enter keeps the stored places).
    if (m_ctx.meetOpen()) {
        meet::Ranking ranking(*m_ctx.store);
        const auto round = m_kind == RankingKind::Heats   ? meet::Ranking::Round::Heats
                           : m_kind == RankingKind::Semis ? meet::Ranking::Round::Semis
                                                          : meet::Ranking::Round::Finals;
        // The event numbers in the selection whose places for this round are not current; an error
        // here stops the list.
        const auto open = ranking.notRanked(round, selection);
        if (!open) {
            m_ctx.prompter.showNotice(open.error().text(), true);
            return false;
        }
        if (!open->empty()) {
            // The numbers become one comma-separated text, e.g. events 3, 7 and 12 give "3, 7,
            // 12", which fills the question and is also the selection handed to runRanking.
            std::string numbers;
            for (int n : *open)
                numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
            // A cancelled or failed ranking prints nothing.
            if (m_ctx.prompter.askYesNo(core::textFmt("M430", numbers)) && !runRanking(m_ctx, *this, m_kind, numbers))
                return false;
        }
    }
    // Starting from the stored options keeps the values of fields this dialog does not show.
    reports::EventListOptions o = meetListOptions(m_ctx);
    o.twoColumns = m_twoCol->isChecked();
    o.reactionTimes = m_reaction->isChecked();
    // currentIndex is -1 for an empty combobox; the clamp keeps a negative value out of the
    // options.
    o.clubTextType = std::max(0, m_clubText->currentIndex());
    o.pointsMode = std::max(0, m_points->currentIndex());
    // The fields for this print only are filled in after this write, so the write sees them as
    // they were read from the meet.
    if (core::TVelIniFile* ini = m_ctx.meetOpen() ? m_ctx.store->meetingIni() : nullptr)
        (void)reports::writeListOptions(*ini, o);
    o.rankCount = m_rankCount->value();
    o.doForfait = m_forfeits->isChecked();
    o.disqualifiedTimes = m_disqTimes->isChecked();
    o.limitMissTimes = m_limitTimes->isChecked();
    reports::TVelReport report;
    reports::ResultList list(*m_ctx.store, o);
    // The list is built with rankFirst cleared, both here and for each HTML page; any ranking was
    // offered above.
    list.rankFirst = false;
    list.setup(report, selection);
    HtmlPerEvent perEvent;
    // Each page lists the events as they stand, asking nothing.
    if (m_perEvent->isChecked())
        perEvent = [this, o, selection](const std::string& folder) {
            // The index file's name comes from the program settings, index.html when none is
            // stored.
            const std::string index = m_ctx.settings.readString("Config", "edtHtmlDefaultFile", "index.html");
            auto written = reports::writeHtmlPerEvent(*m_ctx.store, selection, folder, index, core::text("M79"),
                                                      [this, o](reports::TVelReport& r, const std::string& events) {
                                                          // Each page gets its own ResultList with the same
                                                          // options; it is returned type-erased as a
                                                          // shared_ptr<void>.
                                                          auto list =
                                                              std::make_shared<reports::ResultList>(*m_ctx.store, o);
                                                          list->rankFirst = false;
                                                          list->setup(r, events);
                                                          return std::shared_ptr<void>(list);
                                                      });
            // An empty text on success, as HtmlPerEvent requires.
            return written ? std::string() : written.error().text();
        };
    // With no sink the report is built and dropped, and calculate still returns true.
    if (m_sink)
        m_sink(report, perEvent);
    return true;
}

FinalStartListDialog::FinalStartListDialog(AppContext& ctx, bool semis, ReportSink sink, QWidget* parent)
    : CalcDialog(ctx, QStringLiteral("TdlgFStartList"), parent), m_semis(semis), m_sink(std::move(sink)) {
    setWindowTitle(semis ? QStringLiteral("Start list of the semi-finals")
                         : QStringLiteral("Start list of the finals"));
    finishSetup();
}

bool FinalStartListDialog::calculate(const std::string& selection) {
    reports::TVelReport report;
    // The start list takes the meet's stored list options; this dialog offers no choices of its
    // own.
    reports::StartList list(*m_ctx.store, meetListOptions(m_ctx));
    // onlyStage limits the list to the semi-final or the final stage of each selected event.
    list.onlyStage = m_semis ? core::stage::Semi : core::stage::Final;
    list.setup(report, selection);
    // An empty HtmlPerEvent tells the sink that no HTML per event was asked for.
    if (m_sink)
        m_sink(report, {});
    return true;
}

} // namespace wavelo::gui
