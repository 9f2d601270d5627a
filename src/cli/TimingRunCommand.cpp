// `timing run`: the timing console without windows. A timing system's line is read from a serial
// device, a UDP port, the local link or a file of captured bytes; every record is printed, and with --auto
// every complete heat is written into the meet's results as the automatic mode does. SIGINT and
// SIGTERM stop it between two reads, so a heat is either written whole or not at all.

#include "chron/Drivers.h"
#include "chron/NetDevices.h"
#include "cli/CliUtil.h"
#include "cli/Command.h"
#include "cli/EventSession.h"
#include "core/values/Texts.h"
#include "meet/TRennTable.h"
#include "timing/TimingConsole.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <set>

namespace wavelo::cli {

namespace {

volatile std::sig_atomic_t g_stop = 0;
extern "C" void stopRun(int) { g_stop = 1; }

std::pair<std::string, int> udpTarget(const std::string& text) {
    const auto colon = text.rfind(':');
    const std::string address = colon == std::string::npos ? "0.0.0.0" : text.substr(0, colon);
    const int port = intArgument(colon == std::string::npos ? text : text.substr(colon + 1), "--udp");
    if (port <= 0 || port > 65535)
        throw CliError(ExitUsage, "--udp: expected [ADDRESS:]PORT, got '" + text + "'");
    return {address, port};
}

std::set<int> selectedEvents(store::MeetStore& store, const std::string& selection) {
    meet::TRennTable events(*store.meet().dbMeeting(), store.base().dbStamm());
    events.select(selection, true, true);
    std::set<int> out;
    while (events.next())
        out.insert(events.number());
    if (out.empty())
        throw CliError(ExitBadInput, "--events: '" + selection + "' names no event of the meet");
    return out;
}

int timingRun(Args& args, Context& ctx) {
    const std::string system = args.required("--system");
    auto device = args.option("--port");
    auto udp = args.option("--udp");
    auto local = args.option("--local");
    auto file = args.option("--file");
    auto selection = args.option("--events");
    auto table = args.option("--heat-table");
    const bool autoWrite = args.flag("--auto");
    const bool testMode = args.flag("--test-mode");
    const bool coded = args.flag("--coded-events");
    const int penaltyFee = args.intOption("--penalty-fee").value_or(0);
    const int idleExit = args.intOption("--idle-exit").value_or(0);
    args.positional(0, 0);
    if ((device ? 1 : 0) + (udp ? 1 : 0) + (local ? 1 : 0) + (file ? 1 : 0) != 1)
        throw CliError(ExitUsage, "choose one of --port, --udp, --local and --file");
    if (testMode && autoWrite)
        throw CliError(ExitUsage, "--test-mode lists what the system sends; it writes nothing (no --auto)");
    if (penaltyFee < 0 || penaltyFee > 2)
        throw CliError(ExitUsage, "--penalty-fee: 0 to 2");
    const chron::DriverInfo* info = chron::findDriver(system);
    if (!info || !info->available)
        throw CliError(ExitUsage, "--system: no timing system '" + system + "'");

    auto session = openEventSession(ctx);
    timing::ConsoleOptions options;
    options.autoWrite = autoWrite;
    options.codedEventNumbers = coded;
    options.penaltyFee = penaltyFee;
    if (table) {
        std::string lines = *table;
        std::replace(lines.begin(), lines.end(), ',', '\n');
        options.translation = timing::HeatTranslation::parse(lines);
    }
    if (selection)
        options.events = selectedEvents(*session->store, *selection);
    timing::TimingConsole console(*session->store, options);

    chron::TimingOptions driverOptions;
    driverOptions.chkConfDelClock = false; // nothing asks: stopping keeps what was written
    driverOptions.ports = chron::portOverrides(*session->settings);
    chron::TVelComPort port;
    if (device) {
        port.setPortName(*device);
    } else if (udp) {
        auto [address, number] = udpTarget(*udp);
        port.setPortName("udp:" + *udp);
        port.setDevice(std::make_unique<chron::UdpDevice>(address, number));
    } else if (local) {
        port.setPortName("local:" + *local);
        port.setDevice(std::make_unique<chron::LocalDevice>(*local, -1));
    } else {
        QFile f(QString::fromStdString(*file));
        if (!f.open(QIODevice::ReadOnly))
            throw CliError(ExitBadInput, *file + ": cannot read: " + f.errorString().toStdString());
        port.setPortName(*file);
        port.setDevice(std::make_unique<chron::MemoryDevice>(f.readAll().toStdString()));
    }
    chron::RecordingPrompter prompter(false);
    auto driver = chron::createDriver(*info, console, port, prompter, driverOptions);
    if (!driver)
        throw CliError(ExitUsage, "--system: '" + system + "' cannot be read live");

    std::ostream& out = *ctx.out;
    std::ostream& err = *ctx.err;
    int records = 0;
    QElapsedTimer idle;
    console.onRecord = [&](const chron::TLineRec& r) {
        ++records;
        idle.restart();
        out << "record\t" << r.toText() << std::endl;
    };
    console.onHeat = [&](const chron::TLineRec& r, const timing::HeatWrite& w) {
        out << "heat\t" << r.EventNo << "\t" << r.HeatText << "\t" << (w.written ? "written" : "kept") << "\t" << w.log
            << std::endl;
        if (!w.problems.empty())
            err << w.problems << std::endl;
    };
    console.onWarning = [&](const std::string& text) { err << "wavelo-cli: " << text << std::endl; };
    console.attach(*driver);
    // An unplugged device is said with its name; the run goes on and takes it back when it returns.
    port.onLinkEvent = [&](const std::string& text) { err << "wavelo-cli: " << text << std::endl; };

    // Test mode: every record is listed as the console's test display shows it, and then dropped.
    const auto listTests = [&] {
        while (testMode && driver->HasData()) {
            if (auto row = timing::testRow(driver->buffer().firstRecord()))
                out << "test\t" << row->lane << "\t" << row->time << "\t" << row->eventHeat << "\t" << row->remark
                    << std::endl;
            driver->ConsumeFirst();
        }
    };
    if (!driver->SetMode(testMode ? chron::ModeTest : chron::ModeSplit)) {
        // The notice in the user's language ("M106  (port)" is what the prompter kept).
        std::string why = "cannot open the link";
        if (!prompter.notices.empty()) {
            const std::string& n = prompter.notices.front();
            why = core::text(n.substr(0, n.find(' ')));
        }
        throw CliError(ExitBadInput, port.portName() + ": " + why);
    }
    // The line as it is in force: the system's defaults or the site's "Ports" entry for the port.
    if (device)
        out << "link\t" << port.portName() << "\t" << port.SettingsText() << std::endl;
    g_stop = 0;
    auto previousInt = std::signal(SIGINT, stopRun);
    auto previousTerm = std::signal(SIGTERM, stopRun);
    idle.start();
    while (!g_stop) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        driver->poll();
        listTests();
        port.waitForInput(20);
        if (idleExit > 0 && idle.elapsed() > idleExit * 1000LL)
            break;
        // A file ends with its last byte.
        if (file && port.InputCount() == 0 && idle.elapsed() > 200)
            break;
    }
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    const int waiting = driver->PendingCount();
    const int rejected = driver->rejectedLanes();
    driver->SetMode(chron::ModeOff);
    err << "timing run: " << records << " records, " << console.heatsWritten() << " heats written";
    if (waiting > 0)
        err << ", " << waiting << " records not taken (heat not complete)";
    if (rejected > 0)
        err << ", " << rejected << " records with a lane outside 0-10 dropped";
    err << std::endl;
    return ExitOk;
}

} // namespace

void registerTimingRunCommand(Registry& registry) {
    registry.add(std::make_unique<SimpleCommand>(
        "timing run",
        "--system NAME (--port DEV|--udp [ADDRESS:]PORT|--local NAME|--file FILE) [--auto] [--events SEL] "
        "[--heat-table \"99=A,98=B\"] [--coded-events] [--penalty-fee 0-2] [--idle-exit SECONDS] [--test-mode]",
        "run the timing console headless: print each record; with --auto write complete heats into the results; "
        "with --test-mode list the records as the console's test display does; systems: " +
            chron::driverNames(),
        timingRun));
}

} // namespace wavelo::cli
