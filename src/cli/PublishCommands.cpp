// Commands: print press (the press ranking list), publish (the live results site).

#include "cli/Command.h"
#include "cli/EventSession.h"
#include "reports/ReportOutput.h"
#include "reports/lists/PressList.h"
#include "reports/live/LiveSite.h"
#include "store/lifecycle/MeetStore.h"

#include <QDateTime>
#include <QGuiApplication>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <ostream>
#include <thread>

#include <sys/stat.h>

namespace wavelo::cli {

namespace {

// "1-3", "4-8:SCA*" or "4-8:SCA* !SCAB": a rank range with its club mask.
reports::PressRange parseRange(const std::string& text) {
    // Splits at the first colon: "4-8:SCA*" gives ranks "4-8" and mask "SCA*". Without a colon,
    // substr(0, npos) keeps the whole text as ranks and the mask keeps its default.
    const auto colon = text.find(':');
    const std::string ranks = text.substr(0, colon);
    reports::PressRange r;
    if (colon != std::string::npos)
        r.mask = text.substr(colon + 1);
    const auto dash = ranks.find('-');
    try {
        size_t used = 0;
        r.from = std::stoi(ranks.substr(0, dash), &used);
        // A single number is a one-place range: "3" gives from 3 and to 3. std::stoi throws on
        // text with no leading number, and the catch turns that into a usage error.
        r.to = dash == std::string::npos ? r.from : std::stoi(ranks.substr(dash + 1));
    } catch (...) {
        throw CliError(ExitUsage, "--ranks: '" + text + "' is not FROM-TO[:CLUBMASK]");
    }
    // Places count from 1 and a range may not run backwards, so "0-3" and "5-2" are both refused.
    if (r.from < 1 || r.to < r.from)
        throw CliError(ExitUsage, "--ranks: '" + text + "' is not a range of places from 1 on");
    return r;
}

// Builds a Qt GUI application only when PDF output needs one and none exists yet; otherwise it
// returns null. The caller keeps the returned object alive while the report is written.
std::unique_ptr<QGuiApplication> guiForPdf(reports::OutputFormat format) {
    if (format != reports::OutputFormat::Pdf || QCoreApplication::instance())
        return nullptr;
    // An explicit QT_QPA_PLATFORM is respected. Otherwise the offscreen platform lets PDF
    // rendering run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because Qt requires argc and argv to stay valid for the whole life of the
    // application object.
    static int argc = 1;
    static char name[] = "wavelo-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

// Answers the ranking's questions as `rank` does: --yes marks swimmers without time as not
// started, --no leaves them, neither stops at the first question.
class RankPrompter : public FlagPrompter {
public:
    explicit RankPrompter(std::optional<bool> answer) : FlagPrompter(answer), m_answer(answer) {}
    // With --yes or --no the choice is fixed: 1 with yes, 3 with no. Without either flag the base
    // class handles the question, and printPress later checks unanswered() through its refused
    // lambda.
    int askChoice(const std::string& text, const std::vector<std::string>& captions, int cancelPos, int def) override {
        if (!m_answer)
            return FlagPrompter::askChoice(text, captions, cancelPos, def);
        return *m_answer ? 1 : 3;
    }

private:
    std::optional<bool> m_answer;
};

int printPress(Args& args, Context& ctx) {
    const std::string formatText = args.required("--format");
    const auto format = reports::parseOutputFormat(formatText);
    if (!format)
        throw CliError(ExitUsage, "--format: '" + formatText + "' is not pdf, html or txt");
    const std::string out = args.required("--out");
    reports::PressListOptions o;
    o.events = args.option("--events").value_or("");
    std::vector<reports::PressRange> ranges;
    // --ranks may repeat. The loop takes occurrences until option returns none, and parses each
    // one as it comes.
    while (auto r = args.option("--ranks"))
        ranges.push_back(parseRange(*r));
    // o.ranges has a fixed number of slots, and more ranges than slots is a usage error.
    if (ranges.size() > o.ranges.size())
        throw CliError(ExitUsage, "--ranks: at most four ranges");
    if (!ranges.empty()) {
        // Given ranges replace all defaults. The slots are emptied first and then filled from the
        // front, so unused slots stay empty. Without --ranks the PressListOptions defaults stay
        // untouched.
        o.ranges = {};
        std::copy(ranges.begin(), ranges.end(), o.ranges.begin());
    }
    const std::string type = args.option("--type").value_or("wire");
    if (type != "wire" && type != "table")
        throw CliError(ExitUsage, "--type: '" + type + "' is not wire or table");
    o.listType = type == "table" ? 1 : 0;
    const std::string club = args.option("--club").value_or("code");
    // clubKind becomes the index of the matching word (code 0, long 1, region 2, nation 3), so
    // "region" gives 2. The value -1 marks that no word matched.
    const char* kinds[] = {"code", "long", "region", "nation"};
    o.clubKind = -1;
    for (int k = 0; k < 4; ++k)
        if (club == kinds[k])
            o.clubKind = k;
    if (o.clubKind < 0)
        throw CliError(ExitUsage, "--club: '" + club + "' is not code, long, region or nation");
    o.relaySwimmers = args.flag("--relay-swimmers");
    o.earlierRounds = args.flag("--earlier-rounds");
    o.splitSex = args.flag("--split-sex");
    o.publishOrder = args.flag("--publish-order");
    // Ranking first is the default; --no-rank turns it off.
    o.rankFirst = !args.flag("--no-rank");
    RankPrompter prompter(yesNoFlags(args));
    // o only borrows the prompter, which lives in this stack frame until the function returns.
    o.ask = &prompter;
    args.positional(0, 0);
    // Held in a local so the application outlives both output paths below.
    auto gui = guiForPdf(*format);
    auto s = openEventSession(ctx);
    // Runs after writing. An unanswered ranking question takes precedence over the write's own
    // status and ends the command as refused, with the question's text.
    auto refused = [&] {
        if (prompter.unanswered())
            throw CliError(ExitRefused, *prompter.unanswered() + " (answer with --yes or --no)");
    };
    // Text output goes straight to a file. PDF and HTML are first laid out into a report and then
    // rendered.
    if (*format == reports::OutputFormat::Text) {
        const Status st = reports::writePressListFile(*s->store, o, out);
        refused();
        if (!st)
            throw CliError(st.error().textId == "CANCEL" ? ExitRefused : ExitBadInput, st.error().text());
        *ctx.out << out << "\n";
        return ExitOk;
    }
    reports::TVelReport report;
    reports::PressList list(*s->store, o);
    // setup fills the report from the list. pagesProduced is read only after writeReport has
    // rendered it.
    list.setup(report);
    const Status st = reports::writeReport(report, *format, out, s->store->definitionsDir());
    refused();
    if (!st)
        throw CliError(st.error().textId == "CANCEL" ? ExitRefused : ExitBadInput, st.error().text());
    *ctx.out << out << "\t" << report.pagesProduced() << " pages\n";
    return ExitOk;
}

// Set only by the signal handler and read by the watch loop; volatile sig_atomic_t is the type a
// handler may write.
volatile std::sig_atomic_t g_stop = 0;
// Has C linkage because it is handed to std::signal.
extern "C" void stopWatching(int) { g_stop = 1; }

// What tells a replaced meet from a changed one: a restore puts a new database file and a new
// meeting.ini in place (new inodes), and an edit of the main data rewrites meeting.ini. Writes to
// the database itself change neither; the site's own change check follows those.
struct MeetFiles {
    struct Id {
        // The defaults describe a file that stat could not find, so a missing file compares equal
        // to a default Id.
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        std::int64_t mtimeNs = 0;
        bool operator==(const Id&) const = default;
    };
    Id database, ini;
    bool operator==(const MeetFiles&) const = default;
};

// Reads the file's identity (device and inode). With withContent it also reads the size and the
// modification time in nanoseconds, so 12 s and 5 ns give 12000000005. When stat fails, the
// defaults come back.
MeetFiles::Id fileId(const std::string& path, bool withContent) {
    struct stat st {};
    MeetFiles::Id id;
    if (::stat(path.c_str(), &st) != 0)
        return id;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    if (withContent) {
        id.size = st.st_size;
        id.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return id;
}

MeetFiles meetFiles(const std::string& dataDir, int meet) {
    const std::string dir = store::meetDirectoryPath(dataDir, meet);
    // The database counts by identity only, so ordinary writes to it go unseen here. meeting.ini
    // also counts by its size and modification time.
    return {fileId(dir + "/meeting.sqlite", false), fileId(dir + "/meeting.ini", true)};
}

// Publishes once and, with --watch, keeps publishing until a signal arrives or --for runs out.
// --refresh defaults to 30, --interval to 500 ms (at least 50), and --for to 0, which means no
// time limit.
int publish(Args& args, Context& ctx) {
    reports::LiveSiteOptions o;
    o.directory = args.required("--out");
    const bool watch = args.flag("--watch");
    o.refreshSeconds = args.intOption("--refresh").value_or(30);
    const int interval = args.intOption("--interval").value_or(500);
    const int seconds = args.intOption("--for").value_or(0);
    if (o.refreshSeconds < 0 || interval < 50 || seconds < 0)
        throw CliError(ExitUsage, "--refresh must be 0 or more, --interval at least 50 (ms), --for 0 or more");
    args.positional(0, 0);
    auto s = openEventSession(ctx);
    const int meet = s->store->openMeetNumber();
    // Taken before the first publish so that any replacement after it shows up in the loop.
    MeetFiles seenFiles = meetFiles(s->dataDir, meet);
    auto site = std::make_unique<reports::LiveSite>(*s->store, o);
    auto run = [&] {
        auto r = site->publish();
        if (!r)
            throw CliError(ExitBadInput, r.error().text());
        const std::string when = QTime::currentTime().toString("HH:mm:ss").toStdString();
        // A single run always prints its line. In watch mode only runs that wrote files print, so
        // idle polls stay silent.
        if (!watch || !r->written.empty()) {
            *ctx.out << when << "\t" << r->written.size() << " written\t" << r->unchanged << " unchanged";
            for (const auto& f : r->written)
                *ctx.out << "\t" << f;
            *ctx.out << std::endl;
        }
    };
    run();
    if (!watch)
        return ExitOk;
    // Watches until interrupted (or for --for seconds): reads only, so the meet is never locked.
    g_stop = 0;
    std::signal(SIGINT, stopWatching);
    std::signal(SIGTERM, stopWatching);
    // With --for 0 this end is never compared, because the loop condition short-cuts on seconds ==
    // 0.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!g_stop && (seconds == 0 || std::chrono::steady_clock::now() < end)) {
        // Sleeps first, so the first check comes one interval after the initial publish.
        std::this_thread::sleep_for(std::chrono::milliseconds(interval));
        const MeetFiles now = meetFiles(s->dataDir, meet);
        if (now != seenFiles) {
            // The connection and the main data read at opening still show the meet as it was.
            // A new database file (a restore) needs the meet opened again, once its files are all
            // back in place; an edited meeting.ini only needs the main data read again.
            if (!store::isMeetDirectory(s->dataDir, store::meetDirectoryName(meet)) || now.database.ino == 0)
                continue;
            // The site is dropped before the store's meet is closed or its main data replaced, and
            // it is built again afterwards against the new state.
            site.reset();
            if (now.database != seenFiles.database) {
                s->store->closeMeet();
                if (auto opened = s->store->openMeet(meet); !opened)
                    throw CliError(ExitBadInput, opened.error().text());
            } else if (auto* ini = s->store->meetingIni()) {
                s->store->mainData() = store::MainData::load(*ini, s->settings.get());
            }
            // Taken again after reopening instead of reusing now, so the baseline matches what was
            // actually opened.
            seenFiles = meetFiles(s->dataDir, meet);
            site = std::make_unique<reports::LiveSite>(*s->store, o);
            run();
            // The rebuild has already published, so the change check is skipped for this pass.
            continue;
        }
        // Otherwise only the site's own change check decides whether to publish.
        if (site->meetChanged())
            run();
    }
    // Default handlers come back, so a later interrupt ends the process normally.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return ExitOk;
}

} // namespace

// Each command is registered with its name, its usage line, its one-line help and the function
// that runs it.
void registerPublishCommands(Registry& r) {
    r.add(std::make_unique<SimpleCommand>(
        "publish", "--out DIR [--watch] [--for SECONDS] [--interval MS] [--refresh SECONDS]",
        "write the live results site (overview, event pages, schedule, JSON); --watch follows the meet", publish));
    r.add(std::make_unique<SimpleCommand>(
        "print press",
        "[--events SEL] [--ranks FROM-TO[:CLUBMASK]]... [--type wire|table] [--club code|long|region|nation] "
        "[--relay-swimmers] [--earlier-rounds] [--split-sex] [--publish-order] [--no-rank] [--yes|--no] "
        "--format pdf|html|txt --out FILE",
        "the press ranking list: the chosen places as wire text or a two-column table", printPress));
}

} // namespace wavelo::cli
