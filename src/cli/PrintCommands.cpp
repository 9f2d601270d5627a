// Commands: print startlist|resultlist|heatresult|schedule|relayforms|participants|confirmations|
// lanestartlist|relaynames|startcards|certificates|clubs|clublabels|swimmers|events|entryform|meet|
// penaltyfees|splitdiff|ribbons|bestpoints, certificate layout.

#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/values/SwimCodes.h"
#include "core/values/Texts.h"
#include "meet/QueryRows.h"
#include "reports/LabelSheet.h"
#include "reports/ReportOutput.h"
#include "reports/lists/Certificates.h"
#include "reports/lists/HtmlPerEvent.h"
#include "reports/lists/LaneStartList.h"
#include "reports/lists/OrganiserLists.h"
#include "reports/lists/ParticipantList.h"
#include "reports/lists/RelayForms.h"
#include "reports/lists/RelayLineups.h"
#include "reports/lists/ResultList.h"
#include "reports/lists/StartCards.h"
#include "reports/lists/StartList.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <tuple>

namespace wavelo::cli {

namespace {

// Implements the "print" commands and "certificate layout" on the command line, each as a handler
// that reads its options from Args, opens the meet and writes a report. Most handlers follow one
// order: read every option (with commonArgs for --format, --out and --events), call
// args.positional(0, 0), create a GUI application if PDF needs one, open the event session, fill a
// TVelReport through a list object's setup, then pass writeReport's status to finish. Because
// options are checked before openEventSession, a usage error stops the command before the meet is
// opened. The event lists take their options from the meet's stored list options with the command
// line's laid over them, and can optionally save the result. Every failure leaves as a CliError
// whose exit code tells usage errors, bad input and refused questions apart.
struct PrintArgs {
    // Stays Text when commonArgs is not called (the certificates' mail-merge path), so guiForPdf
    // then creates nothing.
    reports::OutputFormat format = reports::OutputFormat::Text;
    std::string out;
    // Empty when --events is not given; handed unchanged to the lists as their event selection.
    std::string events;
};

// --format and --out are required and --events is optional; an unknown format is a usage error
// naming the three accepted spellings.
PrintArgs commonArgs(Args& args) {
    PrintArgs a;
    const std::string format = args.required("--format");
    auto f = reports::parseOutputFormat(format);
    if (!f)
        throw CliError(ExitUsage, "--format: '" + format + "' is not pdf, html or txt");
    a.format = *f;
    a.out = args.required("--out");
    a.events = args.option("--events").value_or("");
    return a;
}

// Fonts for PDF need a GUI application; a command line run in-process (tests) may have none yet.
std::unique_ptr<QGuiApplication> guiForPdf(reports::OutputFormat format) {
    if (format != reports::OutputFormat::Pdf || QCoreApplication::instance())
        return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "wavelo-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

// A failed status with error textId "CANCEL" exits as refused and any other failure as bad input.
// On success one line "OUT<tab>N pages" goes to the context's output, where N is the report's page
// count.
int finish(const Status& st, const PrintArgs& a, Context& ctx, reports::TVelReport& report) {
    if (!st)
        throw CliError(st.error().textId == "CANCEL" ? ExitRefused : ExitBadInput, st.error().text());
    *ctx.out << a.out << "\t" << report.pagesProduced() << " pages\n";
    return ExitOk;
}

// The list options given on the command line, laid over the meet's own (meeting.ini, "Rennen"):
// an option not given keeps the meet's value.
using OptionOverlay = std::function<void(reports::EventListOptions&)>;

// Each given option is range-checked at once and becomes one closure, so all usage errors appear
// before the meet is opened. The closures run in the order of the calls below, not in command-line
// order. For example, --double-heats 2 together with --single-heats leaves doubleHeats false,
// because the --single-heats closure is pushed later. In the same way --two-columns beats
// --one-column when both are given.
OptionOverlay listOptions(Args& args) {
    std::vector<OptionOverlay> set;
    // Reads an integer option and rejects a value outside lo..hi with the message `what`. The
    // checked value is copied into the closure, so it does not depend on args after this returns.
    const auto intOpt = [&](const std::string& name, int lo, int hi, const std::string& what, auto apply) {
        if (auto v = args.intOption(name)) {
            if (*v < lo || *v > hi)
                throw CliError(ExitUsage, name + ": " + what);
            set.push_back([v = *v, apply](reports::EventListOptions& o) { apply(o, v); });
        }
    };
    // Adds the closure only when the flag is present; an absent flag leaves the meet's value.
    const auto flagOpt = [&](const std::string& name, auto apply) {
        if (args.flag(name))
            set.push_back(apply);
    };
    intOpt("--type", 0, 6, "list types are 0 to 6", [](auto& o, int v) { o.listType = v; });
    intOpt("--ranks", 1, 999, "ranks from 1 to 999", [](auto& o, int v) { o.rankCount = v; });
    intOpt("--club-text", 0, 5,
           "0 club code, 1 long club code, 2 region, 3 nation, 4 nation and club, 5 region and club",
           [](auto& o, int v) { o.clubTextType = v; });
    // The number given is the count of single heats kept at the end, and giving it at all switches
    // double heats on.
    intOpt("--double-heats", 0, 99, "the number of single heats at the end (0 or more)", [](auto& o, int v) {
        o.doubleHeats = true;
        o.minSingleHeats = v;
    });
    intOpt("--reserves", 0, 99, "0 to 99 reserves", [](auto& o, int v) { o.reserveCount = v; });
    flagOpt("--single-heats", [](auto& o) { o.doubleHeats = false; });
    flagOpt("--warnings", [](auto& o) { o.markWarnings = true; });
    flagOpt("--short-heat-titles", [](auto& o) { o.fullHeatTitle = false; });
    flagOpt("--forfeits", [](auto& o) { o.doForfait = true; });
    flagOpt("--new-page", [](auto& o) { o.eventNewPage = true; });
    flagOpt("--period-titles", [](auto& o) { o.periodTitles = true; });
    flagOpt("--relay-names", [](auto& o) { o.relayNames = true; });
    flagOpt("--one-column", [](auto& o) { o.twoColumns = false; });
    flagOpt("--two-columns", [](auto& o) { o.twoColumns = true; });
    // Only negative distances are rejected; there is no upper bound, and 0 stands for no splits.
    if (auto from = args.intOption("--splits")) {
        if (*from < 0)
            throw CliError(ExitUsage, "--splits: a distance in metres (50 for every race), 0 for none");
        set.push_back([v = *from](auto& o) { o.individualSplits = v; });
    }
    if (auto relays = args.option("--relays")) {
        if (*relays != "none" && *relays != "names" && *relays != "splits")
            throw CliError(ExitUsage, "--relays: '" + *relays + "' is not none, names or splits");
        // Maps none to 0, names to 1 and splits to 2.
        const int v = *relays == "names" ? 1 : *relays == "splits" ? 2 : 0;
        set.push_back([v](auto& o) { o.relayDetails = v; });
    }
    // A negative value is raised to 0 rather than rejected.
    if (auto from = args.intOption("--splits-100-from"))
        set.push_back([v = std::max(0, *from)](auto& o) { o.splits100From = v; });
    flagOpt("--cumulative", [](auto& o) { o.cumulativeSplits = true; });
    flagOpt("--reaction", [](auto& o) { o.reactionTimes = true; });
    flagOpt("--take-overs", [](auto& o) { o.relayTakeOvers = true; });
    intOpt("--points", 0, 2, "0 none, 1 the winner only, 2 every result", [](auto& o, int v) { o.pointsMode = v; });
    flagOpt("--no-comments", [](auto& o) { o.resultComments = false; });
    flagOpt("--no-info-lines", [](auto& o) { o.infoLines = false; });
    // The vector is copied into the returned closure, which applies the collected changes in order
    // to whatever options it is given.
    return [set](reports::EventListOptions& o) {
        for (const auto& f : set)
            f(o);
    };
}

// The meet's list options with the command line's laid over them; --save keeps the result with
// the meet for the next list (and the desktop's list windows).
reports::EventListOptions meetListOptions(store::MeetStore& store, const OptionOverlay& overlay, bool save) {
    reports::EventListOptions o =
        store.meetingIni() ? reports::readListOptions(*store.meetingIni()) : reports::EventListOptions{};
    overlay(o);
    if (save && store.meetingIni())
        if (auto st = reports::writeListOptions(*store.meetingIni(), o); !st)
            throw CliError(ExitBadInput, st.error().text());
    return o;
}

// --per-event: an HTML file per event and an index in the folder --out; --format must be html.
bool perEventFlag(Args& args, const PrintArgs& a) {
    if (!args.flag("--per-event"))
        return false;
    if (a.format != reports::OutputFormat::Html)
        throw CliError(ExitUsage, "--per-event writes HTML: give --format html and a folder as --out");
    return true;
}

// A failure becomes bad input. On success each written file is printed on its own line; no page
// count is printed for this mode.
int finishPerEvent(const Outcome<reports::HtmlPerEventResult>& written, Context& ctx) {
    if (!written)
        throw CliError(ExitBadInput, written.error().text());
    for (const auto& f : written->files)
        *ctx.out << f << "\n";
    return ExitOk;
}

// Falls back to index.html when the session has no settings; otherwise the default is passed to
// readString for a missing key.
std::string htmlIndexName(const EventSession& s) {
    return s.settings ? s.settings->readString("Config", "edtHtmlDefaultFile", "index.html") : "index.html";
}

// --save, the list options and --per-event are all read before the positional check and before the
// meet is opened. The resolved options are shared by the per-event lists and the single list.
int printStartList(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    const bool save = args.flag("--save");
    auto overlay = listOptions(args);
    const bool perEvent = perEventFlag(args, a);
    args.positional(0, 0);
    auto gui = guiForPdf(a.format);
    auto s = openEventSession(ctx);
    const reports::EventListOptions options = meetListOptions(*s->store, overlay, save);
    if (perEvent)
        return finishPerEvent(
            reports::writeHtmlPerEvent(*s->store, a.events, a.out, htmlIndexName(*s), core::text("M67"),
                                       [&](reports::TVelReport& r, const std::string& selection) {
                                           // One StartList is built per selection handed in by
                                           // writeHtmlPerEvent. It is returned as
                                           // std::shared_ptr<void> so the list stays alive after
                                           // this lambda returns, without writeHtmlPerEvent
                                           // knowing its type.
                                           auto list = std::make_shared<reports::StartList>(*s->store, options);
                                           list->setup(r, selection);
                                           return std::shared_ptr<void>(list);
                                       }),
            ctx);
    reports::TVelReport report;
    // The list is a local next to the report, so it still exists when writeReport renders the
    // report.
    reports::StartList list(*s->store, options);
    list.setup(report, a.events);
    return finish(reports::writeReport(report, a.format, a.out), a, ctx, report);
}

// The ranking's questions answered from --yes / --no as the rank command answers them: yes marks
// every swimmer without time as not started, no leaves them; without a flag the first question
// stops the command with its text.
class ListRankPrompter : public FlagPrompter {
public:
    explicit ListRankPrompter(std::optional<bool> answer) : FlagPrompter(answer), m_answer(answer) {}
    // Without --yes or --no the base class handles the question. With either flag every question
    // gets the same fixed choice, 1 for yes and 3 for no, whatever its text, captions, cancel
    // position or default.
    int askChoice(const std::string& text, const std::vector<std::string>& captions, int cancelPos, int def) override {
        if (!m_answer)
            return FlagPrompter::askChoice(text, captions, cancelPos, def);
        return *m_answer ? 1 : 3;
    }

private:
    // Empty when neither --yes nor --no was given.
    std::optional<bool> m_answer;
};

// Builds ResultLists that rank the heats first unless --no-rank is given, with ListRankPrompter
// answering the ranking's questions. An unanswered question stops the command as refused and its
// text is shown with a hint to --yes or --no. That check comes after the output has been written
// in both paths, and before finish, so the refusal takes precedence over the write status.
int printResultList(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    const bool save = args.flag("--save");
    auto overlay = listOptions(args);
    const bool noRank = args.flag("--no-rank");
    auto answer = yesNoFlags(args);
    const bool perEvent = perEventFlag(args, a);
    args.positional(0, 0);
    auto gui = guiForPdf(a.format);
    auto s = openEventSession(ctx);
    const reports::EventListOptions options = meetListOptions(*s->store, overlay, save);
    ListRankPrompter prompter(answer);
    if (perEvent) {
        auto written = reports::writeHtmlPerEvent(*s->store, a.events, a.out, htmlIndexName(*s), core::text("M79"),
                                                  [&](reports::TVelReport& r, const std::string& selection) {
                                                      auto list =
                                                          std::make_shared<reports::ResultList>(*s->store, options);
                                                      // The same prompter serves every per-event list, so
                                                      // a question left unanswered by any of them is
                                                      // reported once writing is done.
                                                      list->rankFirst = !noRank;
                                                      list->ask = &prompter;
                                                      list->setup(r, selection);
                                                      return std::shared_ptr<void>(list);
                                                  });
        if (prompter.unanswered())
            throw CliError(ExitRefused, *prompter.unanswered() + " (answer with --yes or --no)");
        return finishPerEvent(written, ctx);
    }
    reports::TVelReport report;
    reports::ResultList list(*s->store, options);
    list.rankFirst = !noRank;
    list.ask = &prompter;
    list.setup(report, a.events);
    const Status st = reports::writeReport(report, a.format, a.out);
    if (prompter.unanswered())
        throw CliError(ExitRefused, *prompter.unanswered() + " (answer with --yes or --no)");
    return finish(st, a, ctx, report);
}

// Prints one heat's results. --events must hold a single event number for std::stoi. A missing or
// non-numeric value is a usage error, while trailing text is ignored, so "3,4" selects event 3.
int printHeatResult(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    auto overlay = listOptions(args);
    reports::HeatRef heat;
    heat.event = 0;
    try {
        heat.event = std::stoi(a.events);
    } catch (...) {
        throw CliError(ExitUsage, "--events: give the one event number of the heat");
    }
    // Without --heat the designation "1" is parsed. A parsed number below 1 is raised to 1, so the
    // heat is always at least 1.
    const std::string designation = args.option("--heat").value_or("1");
    const auto ref = core::parseStage(designation);
    heat.round = ref.code;
    heat.heat = std::max(1, ref.number);
    // The list receives the negation of --by-lane as its last constructor argument.
    const bool byLane = args.flag("--by-lane");
    args.positional(0, 0);
    auto gui = guiForPdf(a.format);
    auto s = openEventSession(ctx);
    reports::TVelReport report;
    // The meet's list options are applied with the overlay but never saved here, since this
    // command takes no --save.
    reports::HeatResultList list(*s->store, meetListOptions(*s->store, overlay, false), heat, !byLane);
    list.setup(report);
    return finish(reports::writeReport(report, a.format, a.out), a, ctx, report);
}

// The pause defaults to 30 seconds and rounding to 5 minutes. A negative pause or a rounding below
// 1 is a usage error found before the meet opens.
int printSchedule(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    meet::ScheduleOptions o;
    o.periods = args.option("--periods").value_or("");
    o.pauseSeconds = args.intOption("--pause").value_or(30);
    o.setEventStart = args.flag("--set-start");
    o.roundMinutes = args.intOption("--round").value_or(5);
    if (o.pauseSeconds < 0 || o.roundMinutes < 1)
        throw CliError(ExitUsage, "--pause must be 0 or more and --round at least 1");
    args.positional(0, 0);
    auto gui = guiForPdf(a.format);
    auto s = openEventSession(ctx);
    // Without --periods every period number in the table abschnitte is taken in ascending order,
    // each followed by a space. For example, periods 1 and 2 give "1 2 ".
    if (o.periods.empty())
        for (const auto& row :
             meet::detail::rows(*s->store->meet().dbMeeting(), "SELECT Nummer FROM abschnitte ORDER BY Nummer"))
            o.periods += row[0].toText() + " ";
    reports::TVelReport report;
    reports::ScheduleList list(*s->store, o);
    list.setup(report);
    return finish(reports::writeReport(report, a.format, a.out), a, ctx, report);
}

// --blank, the club mask and one page per club (unless --no-new-page) configure the relay forms,
// which are set up for the --events selection.
int printRelayForms(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    reports::RelayFormOptions o;
    o.blank = args.flag("--blank");
    o.clubs = args.option("--clubs").value_or("");
    o.clubNewPage = !args.flag("--no-new-page");
    args.positional(0, 0);
    auto gui = guiForPdf(a.format);
    auto s = openEventSession(ctx);
    reports::TVelReport report;
    reports::RelayForms list(*s->store, o);
    list.setup(report, a.events);
    return finish(reports::writeReport(report, a.format, a.out), a, ctx, report);
}

// --by defaults to event; any value other than event, club or swimmer is a usage error.
int printParticipants(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    const std::string by = args.option("--by").value_or("event");
    reports::ParticipantOrder order = reports::ParticipantOrder::ByEvent;
    if (by == "club")
        order = reports::ParticipantOrder::ByClub;
    else if (by == "swimmer")
        order = reports::ParticipantOrder::BySwimmer;
    else if (by != "event")
        throw CliError(ExitUsage, "--by: '" + by + "' is not event, club or swimmer");
    const std::string clubs = args.option("--clubs").value_or("");
    args.positional(0, 0);
    auto gui = guiForPdf(a.format);
    auto s = openEventSession(ctx);
    reports::TVelReport report;
    reports::ParticipantList list(*s->store, order, clubs);
    list.setup(report, a.events);
    return finish(reports::writeReport(report, a.format, a.out), a, ctx, report);
}

// --count-withdrawn is passed to the confirmation list together with the club mask.
int printConfirmations(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    reports::ConfirmationOptions o;
    o.clubs = args.option("--clubs").value_or("");
    o.countWithdrawn = args.flag("--count-withdrawn");
    args.positional(0, 0);
    auto gui = guiForPdf(a.format);
    auto s = openEventSession(ctx);
    reports::TVelReport report;
    reports::ConfirmationList list(*s->store, o);
    list.setup(report, a.events);
    return finish(reports::writeReport(report, a.format, a.out), a, ctx, report);
}

// Uses the meet's list options with the command line's overlay, never saved.
int printLaneStartList(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    auto overlay = listOptions(args);
    args.positional(0, 0);
    auto gui = guiForPdf(a.format);
    auto s = openEventSession(ctx);
    reports::TVelReport report;
    reports::LaneStartList list(*s->store, meetListOptions(*s->store, overlay, false));
    list.setup(report, a.events);
    return finish(reports::writeReport(report, a.format, a.out), a, ctx, report);
}

// Shares RelayFormOptions with the relay forms but leaves blank at its default, because this
// command has no --blank flag.
int printRelayNames(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    reports::RelayFormOptions o;
    o.clubs = args.option("--clubs").value_or("");
    o.clubNewPage = !args.flag("--no-new-page");
    args.positional(0, 0);
    auto gui = guiForPdf(a.format);
    auto s = openEventSession(ctx);
    reports::TVelReport report;
    reports::RelayLineups list(*s->store, o);
    list.setup(report, a.events);
    return finish(reports::writeReport(report, a.format, a.out), a, ctx, report);
}

// --by-club and the club mask are the only start card options; the selection comes from --events.
int printStartCards(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    reports::StartCardOptions o;
    o.clubs = args.option("--clubs").value_or("");
    o.byClub = args.flag("--by-club");
    args.positional(0, 0);
    auto gui = guiForPdf(a.format);
    auto s = openEventSession(ctx);
    reports::TVelReport report;
    reports::StartCards list(*s->store, o);
    list.setup(report, a.events);
    return finish(reports::writeReport(report, a.format, a.out), a, ctx, report);
}

// "A-B" or "A" for a range of numbers.
std::pair<int, int> range(const std::string& option, const std::string& text, int lo, int hi) {
    const auto dash = text.find('-');
    try {
        size_t used = 0;
        const int a = std::stoi(text.substr(0, dash), &used);
        const int b = dash == std::string::npos ? a : std::stoi(text.substr(dash + 1));
        if (a < lo || b > hi || a > b)
            throw std::out_of_range(text);
        return {a, b};
    } catch (const std::exception&) {
        throw CliError(ExitUsage, option + ": '" + text + "' is not a range from " + std::to_string(lo) + " to " +
                                      std::to_string(hi) + " such as 1-3");
    }
}

// With --mail-merge, commonArgs is skipped, so --format and --out are not required and the
// mail-merge file takes the place of --out. --ages and --ranks are checked against 0..99 and
// 1..999.
int printCertificates(Args& args, Context& ctx) {
    const std::string layoutFile = args.required("--layout");
    const auto mailMerge = args.option("--mail-merge");
    PrintArgs a;
    if (!mailMerge) {
        a = commonArgs(args);
    } else {
        a.events = args.option("--events").value_or("");
        a.out = *mailMerge;
    }
    reports::CertificateOptions o;
    if (auto ages = args.option("--ages"))
        std::tie(o.katFrom, o.katTo) = range("--ages", *ages, 0, 99);
    if (auto ranks = args.option("--ranks"))
        std::tie(o.rankFrom, o.rankTo) = range("--ranks", *ranks, 1, 999);
    o.onePerRelaySwimmer = args.flag("--per-relay-swimmer");
    const auto swimmer = args.intOption("--swimmer");
    args.positional(0, 0);
    // The layout is loaded and checked before the meet is opened, so a bad layout file fails
    // without touching the meet.
    auto layout = reports::loadDiplomLayout(layoutFile);
    if (!layout)
        throw CliError(ExitBadInput, layout.error().text());
    auto gui = guiForPdf(a.format);
    auto s = openEventSession(ctx);
    // Only the file name of the layout, without its folder, is passed to the certificates.
    reports::Certificates list(*s->store, *layout,
                               QFileInfo(QString::fromStdString(layoutFile)).fileName().toStdString(), o);
    std::vector<int> events;
    // For --swimmer the events are taken from the swimmer's own lines and then filtered by
    // --events. For example, with --events "3,7" and a swimmer swimming events 3, 5 and 7, events
    // 3 and 7 remain. Commas are put around both sides so that 3 does not match 13.
    if (swimmer) {
        auto lines = list.swimmerEvents(*swimmer);
        if (!lines)
            throw CliError(ExitBadInput, lines.error().text());
        // --events narrows the swimmer's events (numbers only); without it every event counts.
        for (const auto& l : *lines)
            if (a.events.empty() ||
                ("," + a.events + ",").find("," + std::to_string(l.event) + ",") != std::string::npos)
                events.push_back(l.event);
    }
    // Mail merge writes data rows instead of a report and prints "FILE<tab>N certificates", where
    // N is the number of rows.
    if (mailMerge) {
        auto data = swimmer ? list.forSwimmer(*swimmer, events) : list.byRanking(a.events);
        if (!data)
            throw CliError(ExitBadInput, data.error().text());
        if (auto st = reports::Certificates::writeMailMerge(*data, *mailMerge); !st)
            throw CliError(ExitBadInput, st.error().text());
        *ctx.out << *mailMerge << "\t" << data->size() << " certificates\n";
        return ExitOk;
    }
    reports::TVelReport report;
    if (swimmer)
        list.setupSwimmer(report, *swimmer, events);
    else
        list.setupRanking(report, a.events);
    const Status st = reports::writeReport(report, a.format, a.out);
    // Unlike finish, every write failure here exits as bad input with no special case for CANCEL.
    // The success line adds the number of certificates produced after the page count.
    if (!st)
        throw CliError(ExitBadInput, st.error().text());
    *ctx.out << a.out << "\t" << report.pagesProduced() << " pages\t" << list.produced() << " certificates\n";
    return ExitOk;
}

// Runs a list that needs nothing but the open meet and the output arguments.
template <typename Setup> int runList(const PrintArgs& a, Context& ctx, Setup setup) {
    auto gui = guiForPdf(a.format);
    auto s = openEventSession(ctx);
    reports::TVelReport report;
    setup(*s->store, report);
    return finish(reports::writeReport(report, a.format, a.out), a, ctx, report);
}

// The club list is set up without an event selection, so --events is read but not used.
int printClubs(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    reports::ClubListOptions o;
    o.clubs = args.option("--clubs").value_or("");
    o.withEntriesOnly = args.flag("--with-entries");
    args.positional(0, 0);
    std::unique_ptr<reports::ClubList> list;
    return runList(a, ctx, [&](store::MeetStore& store, reports::TVelReport& r) {
        list = std::make_unique<reports::ClubList>(store, o);
        list->setup(r);
    });
}

// The label sheet: a preset of the list (--sheet 1 to 6), the labels to skip on the first sheet.
reports::LabelSheet labelSheet(Args& args, int& skip) {
    const auto presets = reports::LabelSheet::presets();
    const int n = args.intOption("--sheet").value_or(1);
    if (n < 1 || n > static_cast<int>(presets.size()))
        throw CliError(ExitUsage, "--sheet: a label sheet from 1 to " + std::to_string(presets.size()));
    skip = args.intOption("--skip").value_or(0);
    if (skip < 0)
        throw CliError(ExitUsage, "--skip: the labels already used on the first sheet (0 or more)");
    return presets[static_cast<size_t>(n - 1)].second;
}

// The blocks come from `read` only once the meet is open. A read failure or an empty result stops
// the command as bad input before any label is laid out. iniVarSection is set before setupLabels
// lays out the report, and the blocks are moved into it.
int printLabels(const PrintArgs& a, Context& ctx, const reports::LabelSheet& sheet, int skip,
                const std::function<Outcome<std::vector<std::string>>(store::MeetStore&)>& read) {
    return runList(a, ctx, [&](store::MeetStore& store, reports::TVelReport& r) {
        auto blocks = read(store);
        if (!blocks)
            throw CliError(ExitBadInput, blocks.error().text());
        if (blocks->empty())
            throw CliError(ExitBadInput, "there is nothing to put on a label");
        r.iniVarSection = "AdressLabels";
        if (auto st = reports::setupLabels(r, sheet, std::move(*blocks), skip); !st)
            throw CliError(ExitBadInput, st.error().text());
    });
}

// Reads the label sheet and --skip before the positional check. The club filter is captured by
// reference, so it must outlive printLabels, which it does because it is a local here.
int printClubLabels(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    reports::ClubListOptions o;
    o.clubs = args.option("--clubs").value_or("");
    o.withEntriesOnly = args.flag("--with-entries");
    int skip = 0;
    const auto sheet = labelSheet(args, skip);
    args.positional(0, 0);
    return printLabels(a, ctx, sheet, skip,
                       [&](store::MeetStore& store) { return reports::clubAddressBlocks(store, o); });
}

// Without --ranks the ribbons cover ranks 1 to 3; a given range must lie within 1..999.
int printRibbons(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    int from = 1, to = 3;
    if (auto ranks = args.option("--ranks"))
        std::tie(from, to) = range("--ranks", *ranks, 1, 999);
    int skip = 0;
    const auto sheet = labelSheet(args, skip);
    args.positional(0, 0);
    return printLabels(a, ctx, sheet, skip,
                       [&](store::MeetStore& store) { return reports::ribbonTexts(store, a.events, from, to); });
}

// --by accepts only name or club and defaults to name; --base is passed to the list as
// baseRegister.
int printSwimmers(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    reports::SwimmerListOptions o;
    o.baseRegister = args.flag("--base");
    o.clubs = args.option("--clubs").value_or("");
    const std::string by = args.option("--by").value_or("name");
    if (by != "name" && by != "club")
        throw CliError(ExitUsage, "--by: '" + by + "' is not name or club");
    o.byClub = by == "club";
    args.positional(0, 0);
    std::unique_ptr<reports::SwimmerList> list;
    return runList(a, ctx, [&](store::MeetStore& store, reports::TVelReport& r) {
        list = std::make_unique<reports::SwimmerList>(store, o);
        list->setup(r);
    });
}

// Lists the event structure for the --events selection.
int printEvents(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    args.positional(0, 0);
    std::unique_ptr<reports::EventStructureList> list;
    return runList(a, ctx, [&](store::MeetStore& store, reports::TVelReport& r) {
        list = std::make_unique<reports::EventStructureList>(store);
        list->setup(r, a.events);
    });
}

// The number of forms defaults to 1 and must lie in 1..999.
int printEntryForm(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    const int forms = args.intOption("--forms").value_or(1);
    if (forms < 1 || forms > 999)
        throw CliError(ExitUsage, "--forms: 1 to 999 forms");
    args.positional(0, 0);
    std::unique_ptr<reports::EntryForm> list;
    return runList(a, ctx, [&](store::MeetStore& store, reports::TVelReport& r) {
        list = std::make_unique<reports::EntryForm>(store, forms);
        list->setup(r, a.events);
    });
}

// Needs only the output arguments; --events is read but not used by the overview.
int printMeet(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    args.positional(0, 0);
    std::unique_ptr<reports::MeetOverview> list;
    return runList(a, ctx, [&](store::MeetStore& store, reports::TVelReport& r) {
        list = std::make_unique<reports::MeetOverview>(store);
        list->setup(r);
    });
}

// The event selection and --names go to the list's constructor, and setup then takes only the
// report.
int printPenaltyFees(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    const bool names = args.flag("--names");
    args.positional(0, 0);
    std::unique_ptr<reports::PenaltyFeeList> list;
    return runList(a, ctx, [&](store::MeetStore& store, reports::TVelReport& r) {
        list = std::make_unique<reports::PenaltyFeeList>(store, a.events, names);
        list->setup(r);
    });
}

// Lists split differences for the --events selection.
int printSplitDiff(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    args.positional(0, 0);
    std::unique_ptr<reports::SplitDiffList> list;
    return runList(a, ctx, [&](store::MeetStore& store, reports::TVelReport& r) {
        list = std::make_unique<reports::SplitDiffList>(store);
        list->setup(r, a.events);
    });
}

// The line count defaults to 100; only values below 1 are rejected.
int printBestPoints(Args& args, Context& ctx) {
    const PrintArgs a = commonArgs(args);
    const int count = args.intOption("--count").value_or(100);
    if (count < 1)
        throw CliError(ExitUsage, "--count: at least 1 line");
    args.positional(0, 0);
    std::unique_ptr<reports::BestPointsList> list;
    return runList(a, ctx, [&](store::MeetStore& store, reports::TVelReport& r) {
        list = std::make_unique<reports::BestPointsList>(store, a.events, count);
        list->setup(r);
    });
}

// Takes exactly one positional argument, the layout file. The title, the font and one line per
// item are printed before the check runs, so they appear even when the check then fails the
// command as bad input.
int certificateLayout(Args& args, Context& ctx) {
    const auto pos = args.positional(1, 1);
    auto layout = reports::loadDiplomLayout(pos[0]);
    if (!layout)
        throw CliError(ExitBadInput, layout.error().text());
    *ctx.out << "title\t" << layout->title << "\nfont\t" << layout->stdFont << "\n";
    for (const auto& it : layout->items)
        *ctx.out << reports::diplomItemListText(it) << "\n";
    if (auto st = reports::checkDiplomLayout(*layout, pos[0], 210, 297); !st)
        throw CliError(ExitBadInput, st.error().text());
    return ExitOk;
}

} // namespace

// Each usage string ends with the common output arguments. The list-detail options are shown only
// for the result list and the heat result, and the meet options (--club-text, --save) only for the
// start and result lists. The label options are shown only for club labels and ribbons. The
// certificates usage offers either the common output arguments or --mail-merge.
void registerPrintCommands(Registry& r) {
    const std::string common = "--format pdf|html|txt --out FILE";
    const std::string details = "[--splits FROM_M] [--relays none|names|splits] [--splits-100-from M] [--cumulative] "
                                "[--reaction] [--take-overs] ";
    const std::string meetOptions = "[--club-text 0-5] [--save] ";
    r.add(std::make_unique<SimpleCommand>(
        "print startlist",
        "[--events SEL] [--type 0-6] [--double-heats SINGLE|--single-heats] [--warnings] [--reserves N] "
        "[--short-heat-titles] [--relay-names] [--no-info-lines] [--per-event] " +
            meetOptions + common,
        "print the start lists of the selected events (options not given: the meet's list options)", printStartList));
    r.add(std::make_unique<SimpleCommand>(
        "print resultlist",
        "[--events SEL] [--ranks N] [--forfeits] [--points 0|1|2] [--one-column|--two-columns] [--no-comments] "
        "[--no-info-lines] [--no-rank] [--yes|--no] [--per-event] " +
            meetOptions + details + common,
        "rank the heats and print the result lists per age group (options not given: the meet's)", printResultList));
    r.add(std::make_unique<SimpleCommand>("print heatresult",
                                          "--events N [--heat H|A|B|C|F|H1] [--by-lane] " + details + common,
                                          "print the result list of one heat", printHeatResult));
    r.add(std::make_unique<SimpleCommand>(
        "print schedule", "[--periods \"1,2\"] [--pause SEC] [--set-start] [--round M] " + common,
        "estimate, store and print the time schedule of the periods (default all)", printSchedule));
    r.add(std::make_unique<SimpleCommand>(
        "print relayforms", "[--events SEL] [--clubs MASK] [--blank] [--no-new-page] " + common,
        "print the relay sheets (code e.t, legs entered or empty) per club", printRelayForms));
    r.add(std::make_unique<SimpleCommand>(
        "print participants", "[--by event|club|swimmer] [--events SEL] [--clubs MASK] " + common,
        "print the entries of the heats per event, per club or per swimmer", printParticipants));
    r.add(std::make_unique<SimpleCommand>(
        "print confirmations", "[--events SEL] [--clubs MASK] [--count-withdrawn] " + common,
        "print each club's entries with its counts and fees, one club per page", printConfirmations));
    r.add(std::make_unique<SimpleCommand>("print lanestartlist", "[--events SEL] [--club-text 0-5] " + common,
                                          "print the start list per lane, one lane per page", printLaneStartList));
    r.add(std::make_unique<SimpleCommand>("print relaynames", "[--events SEL] [--clubs MASK] [--no-new-page] " + common,
                                          "print each club's relay teams with the swimmers of their legs",
                                          printRelayNames));
    r.add(std::make_unique<SimpleCommand>("print startcards", "[--events SEL] [--clubs MASK] [--by-club] " + common,
                                          "print a start card per swimmer and event, eight to a sheet with cut marks",
                                          printStartCards));
    r.add(std::make_unique<SimpleCommand>(
        "print certificates",
        "--layout FILE.dip [--events SEL] [--ages A-B] [--ranks A-B] [--per-relay-swimmer] [--swimmer N] "
        "(" +
            common + " | --mail-merge FILE)",
        "print certificates for the placed swimmers (or one swimmer's events), or write the mail-merge file",
        printCertificates));
    const std::string labels = "[--sheet 1-6] [--skip N] ";
    r.add(std::make_unique<SimpleCommand>("print clubs", "[--clubs MASK] [--with-entries] " + common,
                                          "print the clubs with their swimmers, entries and fees", printClubs));
    r.add(std::make_unique<SimpleCommand>("print clublabels", "[--clubs MASK] [--with-entries] " + labels + common,
                                          "print the clubs' address labels on a label sheet", printClubLabels));
    r.add(std::make_unique<SimpleCommand>("print swimmers", "[--base] [--clubs MASK] [--by name|club] " + common,
                                          "print the meet's swimmers (or the base register's with --base)",
                                          printSwimmers));
    r.add(std::make_unique<SimpleCommand>("print events", "[--events SEL] " + common,
                                          "print the event structure: events, fees, age groups and limits",
                                          printEvents));
    r.add(std::make_unique<SimpleCommand>("print entryform", "[--events SEL] [--forms N] " + common,
                                          "print blank entry forms listing the events", printEntryForm));
    r.add(std::make_unique<SimpleCommand>(
        "print meet", common, "print the meet overview: main data, sessions and the club figures", printMeet));
    r.add(std::make_unique<SimpleCommand>("print penaltyfees", "[--events SEL] [--names] " + common,
                                          "print the penalty fees per club, or every fee by name with --names",
                                          printPenaltyFees));
    r.add(std::make_unique<SimpleCommand>("print splitdiff", "[--events SEL] " + common,
                                          "print each lane's lap times and its finish against its last split",
                                          printSplitDiff));
    r.add(std::make_unique<SimpleCommand>("print ribbons", "[--events SEL] [--ranks A-B] " + labels + common,
                                          "print ribbon labels for the placed swimmers (ranks 1-3 unless given)",
                                          printRibbons));
    r.add(std::make_unique<SimpleCommand>("print bestpoints", "[--events SEL] [--count N] " + common,
                                          "print the best results by points", printBestPoints));
    r.add(std::make_unique<SimpleCommand>("certificate layout", "FILE.dip",
                                          "show and check a certificate layout: title, font and items",
                                          certificateLayout));
}

} // namespace wavelo::cli
