// `scoreboard serve`: the scoreboard server without windows, on the open meet; `scoreboard listen`:
// a minimal client that prints what a board would be sent (for tests and for checking a link at
// the pool); `export ares`: the list files of an ARES 21 timing system.

#include "chron/AsyncCom.h"
#include "cli/CliUtil.h"
#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/values/TextLists.h"
#include "core/values/Texts.h"
#include "meet/TRennTable.h"
#include "timing/AresExport.h"
#include "timing/ScbServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <ostream>
#include <unistd.h>

namespace wavelo::cli {

namespace {

// Set only by stopServing and read by runLoop's loop condition. runLoop clears it at its start, so
// a signal from an earlier run does not end the next one at once.
volatile std::sig_atomic_t g_stop = 0;
// The write end of a pipe the event loop watches: a signal wakes the loop at once, whatever it was
// waiting for.
volatile std::sig_atomic_t g_wakeFd = -1;
// Runs as a signal handler, so it only sets the flag and writes one byte to the wake pipe. The
// byte's value does not matter, because the reader drains and discards it. The pipe is
// non-blocking, so a full pipe makes the write fail instead of blocking the handler.
extern "C" void stopServing(int) {
    g_stop = 1;
    if (g_wakeFd >= 0) {
        const char c = 1;
        [[maybe_unused]] const auto n = ::write(g_wakeFd, &c, 1);
    }
}

// Runs the event loop until a signal, the idle limit or `done`. The loop sleeps until there is
// something to do: a datagram, a due timer (delivery, keep-alive, the watch of the meet), a signal.
template <typename Done> void runLoop(int idleExitMs, const QElapsedTimer& idle, Done done) {
    g_stop = 0;
    int fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> wake;
    // O_NONBLOCK lets the drain loop below stop on an empty pipe instead of blocking. If pipe2
    // fails there is no notifier, so a signal only sets the flag, which is checked after the loop
    // next wakes for some other event.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_wakeFd = fds[1];
        wake = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
        // Reads until the pipe is empty: several signals may have left several bytes, and bytes
        // left behind would keep the notifier firing.
        QObject::connect(wake.get(), &QSocketNotifier::activated, [fd = fds[0]] {
            char buf[64];
            while (::read(fd, buf, sizeof buf) > 0) {
            }
        });
    }
    // The value-initialised struct leaves sa_flags at zero. The previous SIGINT and SIGTERM
    // handlers are saved so they can be put back after the loop.
    struct sigaction act {};
    struct sigaction previousInt {
    }, previousTerm{};
    act.sa_handler = stopServing;
    sigemptyset(&act.sa_mask);
    ::sigaction(SIGINT, &act, &previousInt);
    ::sigaction(SIGTERM, &act, &previousTerm);
    // The idle limit needs a clock tick of its own only when there is one.
    QTimer idleTick;
    // The timer has no slot; it only wakes WaitForMoreEvents so the elapsed check below runs. Its
    // period is a tenth of the limit, kept within 20 to 250 ms: 30000 ms gives 250 ms, and 100 ms
    // gives 20 ms.
    if (idleExitMs > 0)
        idleTick.start(std::clamp(idleExitMs / 10, 20, 250));
    // processEvents blocks until at least one event arrives. The stop flag, done() and the idle
    // limit are checked after each batch.
    while (!g_stop && !done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // idle belongs to the caller. listen restarts it on each counted message, while serve
        // never does, so serve's limit counts from the start of the loop.
        if (idleExitMs > 0 && idle.elapsed() > idleExitMs)
            break;
    }
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    // Cleared before the descriptors are closed, so a late signal does not write to a closed or
    // reused descriptor.
    g_wakeFd = -1;
    // The notifier is destroyed before the descriptor it watches is closed.
    wake.reset();
    if (fds[0] >= 0) {
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

// Reads the options, opens the meet, configures the service, connects the board or TV server on
// the named link, then announces the meet. It serves until a signal or the idle limit, then closes
// the meet, disconnects and prints the counters on the error stream.
int scoreboardServe(Args& args, Context& ctx) {
    auto link = args.option("--link");
    auto udp = args.option("--udp");
    auto local = args.flag("--local");
    const bool tv = args.flag("--tv");
    const int idleExit = args.intOption("--idle-exit").value_or(0);
    const int catLane = args.intOption("--cat-lane").value_or(0);
    const int abbreviation = args.intOption("--abbreviation").value_or(0);
    auto records = args.option("--records");
    const bool sevenBit = args.flag("--7bit");
    args.positional(0, 0);
    // Exactly one link source must be given: none or two of them is a usage error.
    if ((link ? 1 : 0) + (udp ? 1 : 0) + (local ? 1 : 0) != 1)
        throw CliError(ExitUsage, "choose one of --link NAME, --udp HOST[:PORT] and --local");
    if (abbreviation < 0 || abbreviation > 2)
        throw CliError(ExitUsage, "--abbreviation: 0 club, 1 region, 2 nation");

    auto session = openEventSession(ctx);
    timing::ScoreboardService service;
    timing::ScbOptions options;
    options.abbreviation = abbreviation;
    options.catLane = catLane;
    options.only7Bit = sevenBit;
    // Only the first two comma-separated items are used, trimmed, and any others are ignored. "WR"
    // alone gives recordType1 "WR" and an empty recordType2.
    if (records) {
        const auto types = core::splitList(*records, ',');
        options.recordType1 = types.size() > 0 ? core::trim(types[0]) : "";
        options.recordType2 = types.size() > 1 ? core::trim(types[1]) : "";
    }
    service.setOptions(options);
    std::ostream& out = *ctx.out;
    std::ostream& err = *ctx.err;
    // Service log lines go to the error stream, so standard output carries only the "serving"
    // line.
    service.onLog = [&](const std::string& t) { err << "wavelo-cli: " << t << std::endl; };

    timing::ScbLinkContext lc;
    // "--udp HOST:PORT" is an "IP_" link that exists only for this run.
    core::TVelMemIniFile oneLink;
    // An in-memory ini with section "Ports" and key "IP_CLI" holding HOST[:PORT]. lc.settings
    // points at it instead of the meet's settings, so connecting to "IP_CLI" finds it. It lives
    // until the function returns, after Disconnect.
    if (udp)
        (void)oneLink.writeString("Ports", "IP_CLI", *udp);
    lc.settings = udp ? static_cast<const core::IniFileBase*>(&oneLink) : session->settings.get();
    lc.ownTitle = "Wavelo Meet";
    // Keeps the text before the first dot, so "3.2.1" gives "3". With no dot, find returns npos
    // and the whole string is kept.
    lc.majorVersion = std::string(WAVELO_VERSION).substr(0, std::string(WAVELO_VERSION).find('.'));
    const std::string name = udp ? "IP_CLI" : local ? "local" : *link;
    // --tv selects the service's TV server instead of the board; the rest of the command uses
    // either through the same interface.
    timing::TScbServer& server = tv ? service.tv() : service.board();
    // A failed connection ends the command with ExitBadInput, naming the link after text M106.
    if (Status s = server.Connect(name, lc); !s)
        throw CliError(ExitBadInput, core::text("M106") + "  (" + name + "): " + s.error().text());
    service.meetOpened(*session->store);
    // A TAB-separated line that a script can read: server name, link name and, only when it is
    // non-zero, the bound port.
    out << "serving\t" << server.name() << "\t" << name;
    if (server.boundPort())
        out << "\tport " << server.boundPort();
    out << std::endl;
    QElapsedTimer idle;
    idle.start();
    // done is always false, so only a signal or --idle-exit ends serving. An --idle-exit of 0
    // means there is no limit.
    runLoop(idleExit * 1000, idle, [] { return false; });
    // The meet is closed on the service before the server disconnects. The counters are printed
    // afterwards, so they cover the whole run.
    service.meetClosed();
    server.Disconnect();
    err << "scoreboard serve: " << server.sent() << " messages sent, " << server.ignored() << " ignored, "
        << server.refused() << " too long, " << server.dropped() << " requests dropped (flood)" << std::endl;
    return ExitOk;
}

// Kind, the heat key for the kinds that carry one, then the text's own TAB-separated fields; line
// breaks inside a text are shown as \r and \n so that one message stays one line.
std::string printable(const timing::TScbData& d) {
    // Escapes CR and LF as two characters each, so "A\r\nB" prints as A\r\nB on one line.
    std::string text;
    for (char c : d.text)
        text += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    // A kind with a heat key prints as "I\t12\t99\t3\t1\t" followed by the text. Other kinds print
    // just the letter, a TAB and the text.
    std::string out(1, d.kind);
    if (timing::scbHasHeatKey(d.kind))
        out += "\t" + std::to_string(d.key.eventNo) + "\t" + std::to_string(d.key.stageCode) + "\t" +
               std::to_string(d.key.heat) + "\t" + std::to_string(d.key.katCode);
    return out + "\t" + text;
}

// "B", "I 12 99 3 1", "L 12 0 0 1": kind, then event, stage, heat, age group.
timing::TScbData requestOf(const std::string& text) {
    // Splits the trimmed text on spaces. The first part must be exactly one character, which
    // becomes the kind.
    const auto parts = core::splitList(core::trim(text), ' ');
    if (parts.empty() || parts[0].size() != 1)
        throw CliError(ExitUsage, "--request: expected a kind letter and up to four numbers, got '" + text + "'");
    timing::TScbData d{parts[0][0], {0, 0, 0, 0}, ""};
    auto n = [&](size_t i) { return i < parts.size() ? intArgument(parts[i], "--request") : 0; };
    // Numbers not given are 0, so "B" gives an all-zero key. The text's age group goes into the
    // key's third place and its heat into the fourth.
    d.key = chron::HeatKey{n(1), n(2), n(4), n(3)};
    return d;
}

// Opens the board's side of a UDP or local link, sends the --request messages, then prints each
// parsed message until --count is reached, --timeout passes, or a signal arrives.
int scoreboardListen(Args& args, Context& ctx) {
    auto udp = args.option("--udp");
    auto local = args.option("--local");
    const bool tv = args.flag("--tv");
    std::vector<std::string> requests;
    // Each --request is collected in the order given, and all are sent before listening starts.
    while (auto r = args.option("--request"))
        requests.push_back(*r);
    const int count = args.intOption("--count").value_or(0);
    const int timeout = args.intOption("--timeout").value_or(0);
    // With --no-keepalive, kind 'A' messages are neither printed nor counted, and they do not
    // restart the idle timer.
    const bool quiet = args.flag("--no-keepalive");
    args.positional(0, 0);
    if ((udp ? 1 : 0) + (local ? 1 : 0) != 1)
        throw CliError(ExitUsage, "choose one of --udp HOST[:PORT] and --local");
    std::unique_ptr<chron::TVelAsyncCom> com;
    if (udp) {
        // The board's side of the link: it receives on the server's port + 1 and asks on the port.
        auto [host, port] = timing::scbUdpTarget(*udp, tv ? 2540 : 2530);
        auto u = std::make_unique<chron::TVelUDPCom>(host, port + 1, port, timing::scbListenAddressFor(host), true);
        if (Status s = u->open(); !s)
            throw CliError(ExitBadInput, *udp + ": " + s.error().text());
        com = std::move(u);
    } else {
        const std::string major = std::string(WAVELO_VERSION).substr(0, std::string(WAVELO_VERSION).find('.'));
        // TV and board use different local link numbers and titles, and the title carries the
        // major version taken the same way as in serve.
        auto l = std::make_unique<chron::TVelLocalCom>(tv ? 26 : 25, "Wavelo Meet",
                                                       (tv ? "TV Control " : "Scoreboard ") + major);
        if (Status s = l->listen(); !s)
            throw CliError(ExitBadInput, "local link: " + s.error().text());
        com = std::move(l);
    }
    std::ostream& out = *ctx.out;
    int seen = 0;
    QElapsedTimer idle;
    idle.start();
    // The handler captures locals by reference. This is valid because the loop below runs before
    // the function returns. A message that does not parse is reported with its size and is neither
    // counted nor allowed to restart the idle timer.
    com->OnReceive = [&](chron::TVelAsyncCom*, const std::string& m) {
        auto d = timing::scbParse(m);
        if (!d) {
            *ctx.err << "wavelo-cli: message with a wrong length ignored (" << m.size() << " bytes)" << std::endl;
            return;
        }
        if (quiet && d->kind == 'A')
            return;
        ++seen;
        idle.restart();
        out << printable(*d) << std::endl;
    };
    // A request that scbMessage cannot encode is skipped without a message.
    for (const auto& r : requests)
        if (auto m = timing::scbMessage(requestOf(r)))
            com->Send(*m);
    // --timeout is measured in seconds since the last counted message, or since the start. For
    // example, --count 2 --timeout 5 ends after the second message or after 5 s without one. With
    // both at 0, only a signal ends listening.
    runLoop(timeout * 1000, idle, [&] { return count > 0 && seen >= count; });
    return ExitOk;
}

// Answers writeAresFiles' questions without a terminal. Only the yes/no question whose text equals
// text G98 gets the --yes value; every other yes/no is answered yes. Yes/no/cancel questions
// always get Cancel, choices take their default, notices are acknowledged and status text is
// dropped.
class ExportPrompter : public core::Prompter {
public:
    explicit ExportPrompter(bool replace) : m_replace(replace) {}
    bool askYesNo(const std::string& text) override { return text == core::text("G98") ? m_replace : true; }
    core::Answer askYesNoCancel(const std::string&) override { return core::Answer::Cancel; }
    bool showNotice(const std::string&, bool, bool) override { return true; }
    int askChoice(const std::string&, const std::vector<std::string>&, int, int d) override { return d; }
    void setStatusText(const std::string&) override {}

private:
    bool m_replace;
};

// Builds AresOptions from the command line, resolves --events to event numbers, refuses an earlier
// export without --yes, then writes the files and prints one TSV row of counts.
int exportAres(Args& args, Context& ctx) {
    timing::AresOptions o;
    o.directory = args.required("--out");
    o.sessions = args.option("--sessions").value_or("");
    auto events = args.option("--events");
    o.codedEventNumbers = args.flag("--coded-events");
    const bool yes = args.flag("--yes");
    // Empty items are skipped after trimming, so "WR, ,ER" gives WR and ER.
    if (auto r = args.option("--records"))
        for (const auto& t : core::splitList(*r, ','))
            if (!core::trim(t).empty())
                o.recordTypes.push_back(core::trim(t));
    o.abbreviation = args.intOption("--abbreviation").value_or(0);
    args.positional(0, 0);
    if (o.abbreviation < 0 || o.abbreviation > 2)
        throw CliError(ExitUsage, "--abbreviation: 0 club, 1 region, 2 nation");
    auto s = openEventSession(ctx);
    // The selection is resolved through the event cursor. The set removes duplicate numbers when
    // several items of one event match. A selection that matches nothing is an error.
    if (events) {
        meet::TRennTable t(*s->store->meet().dbMeeting(), s->store->base().dbStamm());
        t.select(*events, true, true);
        std::set<int> chosen;
        while (t.next())
            chosen.insert(t.number());
        if (chosen.empty())
            throw CliError(ExitBadInput, "--events: '" + *events + "' names no event of the meet");
        o.events = chosen;
    }
    // A missing directory is created; files already there are replaced only with --yes.
    ExportPrompter ask(yes);
    // lstcat.txt alone serves as the sign of an earlier export, and it is checked before anything
    // is written.
    if (!yes && QFile::exists(QDir(QString::fromStdString(o.directory)).filePath("lstcat.txt")))
        throw CliError(ExitRefused, o.directory + ": ARES files are already there; give --yes to replace them");
    auto r = timing::writeAresFiles(*s->store, o, ask);
    if (!r)
        throw CliError(ExitBadInput, r.error().text());
    *ctx.out << "directory\tcompetitors\traces\tstart lines\trecords\n"
             << o.directory << "\t" << r->competitors << "\t" << r->races << "\t" << r->startLines << "\t" << r->records
             << "\n";
    return ExitOk;
}

} // namespace

// Each command pairs a name with a usage line and a description for help, and with the function
// that runs it.
void registerScoreboardCommands(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "scoreboard serve",
        "(--link NAME|--udp HOST[:PORT]|--local) [--tv] [--cat-lane N] [--abbreviation 0-2] [--records WR,ER] "
        "[--7bit] [--idle-exit SECONDS]",
        "serve a scoreboard (or with --tv the TV graphics) from the open meet until interrupted", scoreboardServe));
    registry.add(std::make_unique<SimpleCommand>(
        "scoreboard listen",
        "(--udp HOST[:PORT]|--local) [--tv] [--request \"I 12 99 3 1\"]... [--count N] [--timeout SECONDS] "
        "[--no-keepalive]",
        "act as a board: send requests, print each message received (kind, heat key, text)", scoreboardListen));
    registry.add(std::make_unique<SimpleCommand>(
        "export ares",
        "--out DIR [--sessions \"1,2\"] [--events SEL] [--coded-events] [--records WR,ER,MR] [--abbreviation 0-2]",
        "write the nine list files of an ARES 21 timing system for the chosen sessions", exportAres));
}

} // namespace wavelo::cli
