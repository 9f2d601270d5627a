// Timing commands: decode a captured line into records, and play a simulated heat out as a
// timing system's bytes (to a file, a serial port or a UDP peer), so a console can be tried
// without hardware.

#include "chron/ComPort.h"
#include "chron/Drivers.h"
#include "chron/OmegaClocks.h"
#include "chron/Simulator.h"
#include "cli/Command.h"

#include <QFile>
#include <QHostAddress>
#include <QSaveFile>
#include <QUdpSocket>

#include <ostream>

namespace wavelo::cli {

namespace {

// Accepts only an available driver outside the test position; on failure the message lists the
// short names of all such drivers, joined by ", ".
const chron::DriverInfo& lineSystem(const std::string& name) {
    const chron::DriverInfo* info = chron::findDriver(name);
    if (!info || !info->available || info->position == chron::kPositionTest) {
        std::string known;
        for (const auto& d : chron::driverTable())
            if (d.available && d.position != chron::kPositionTest)
                known += std::string(known.empty() ? "" : ", ") + d.shortName;
        throw CliError(ExitUsage, "--system: no line protocol '" + name + "' (known: " + known + ")");
    }
    return *info;
}

chron::LineOptions lineOptions(Args& args) {
    chron::LineOptions o;
    // Lane-first is the default; --place-first turns it off.
    o.laneFirst = !args.flag("--place-first");
    return o;
}

int timingDecode(Args& args, Context& ctx) {
    std::string system = args.required("--system");
    chron::LineOptions options = lineOptions(args);
    auto pos = args.positional(1, 1);
    const chron::DriverInfo& info = lineSystem(system);
    QFile f(QString::fromStdString(pos[0]));
    if (!f.open(QIODevice::ReadOnly))
        throw CliError(ExitBadInput, pos[0] + ": cannot read: " + f.errorString().toStdString());
    // The whole capture is read at once; the string_view passed to decodeCapture points into
    // bytes, which stays alive for the call.
    QByteArray bytes = f.readAll();
    auto decoded = chron::decodeCapture(
        info.shortName, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), options);
    if (!decoded)
        throw CliError(ExitBadInput, pos[0] + ": " + decoded.error().text());
    for (const auto& r : decoded->records)
        *ctx.out << r.toText() << "\n";
    // Dropped input is reported, the rest of the capture is still of use.
    for (const auto& w : decoded->warnings)
        *ctx.err << pos[0] << ": " << w << "\n";
    // The closing count is singular for one warning, so 1 prints "1 warning" and 3 prints "3
    // warnings".
    if (decoded->warningCount > 0)
        *ctx.err << pos[0] << ": " << decoded->warningCount << " warning" << (decoded->warningCount == 1 ? "" : "s")
                 << "\n";
    return ExitOk;
}

void sendToPort(const std::string& device, const chron::DriverInfo& info, const std::string& bytes) {
    chron::IChronHost host;
    chron::RecordingPrompter prompter;
    chron::TVelComPort port;
    port.setPortName(device);
    // The driver lives until the function returns, so it exists across Open, WriteText and Close.
    auto driver = chron::createDriver(info, host, port, prompter); // for its line defaults
    if (Status s = port.Open(); !s)
        throw CliError(ExitBadInput, s.error().text());
    if (!port.WriteText(bytes))
        throw CliError(ExitBadInput, device + ": writing failed");
    port.Close();
}

void sendUdp(const std::string& target, const std::string& bytes) {
    // The last colon splits the target, so "::1:5000" gives address "::1" and port 5000.
    auto colon = target.rfind(':');
    QHostAddress address;
    int port = -1;
    if (colon != std::string::npos) {
        address.setAddress(QString::fromStdString(target.substr(0, colon)));
        try {
            // A port that stoi cannot read leaves -1, and stoi stops at trailing text, so "5000x"
            // still gives 5000.
            port = std::stoi(target.substr(colon + 1));
        } catch (...) {
        }
    }
    // A host name that is not a literal address leaves the address null and is refused as usage.
    if (address.isNull() || port <= 0 || port > 65535)
        throw CliError(ExitUsage, "--udp: expected ADDRESS:PORT, got '" + target + "'");
    QUdpSocket socket;
    // One datagram per message keeps each framed message whole on the way.
    constexpr size_t kChunk = 512;
    // 1300 bytes go out as datagrams of 512, 512 and 276 bytes; a datagram written short stops the
    // run with the socket's error.
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
        QByteArray d = QByteArray::fromStdString(bytes.substr(at, kChunk));
        if (socket.writeDatagram(d, address, static_cast<quint16>(port)) != d.size())
            throw CliError(ExitBadInput, target + ": " + socket.errorString().toStdString());
    }
}

int timingSimulate(Args& args, Context& ctx) {
    const chron::DriverInfo& info = lineSystem(args.required("--system"));
    chron::HeatScript script;
    script.event = args.intOption("--event").value_or(1);
    script.heat = args.intOption("--heat").value_or(1);
    script.lanes = args.intOption("--lanes").value_or(8);
    script.firstLane = args.intOption("--first-lane").value_or(1);
    script.laps = args.intOption("--laps").value_or(1);
    // The seed is cast to unsigned, so a negative --seed wraps rather than failing.
    script.seed = static_cast<unsigned>(args.intOption("--seed").value_or(1));
    auto out = args.option("--out");
    auto port = args.option("--port");
    auto udp = args.option("--udp");
    bool text = args.flag("--records");
    chron::LineOptions options = lineOptions(args);
    args.positional(0, 0);
    // At most one destination may be given; with none, the bytes go to stdout.
    if ((out ? 1 : 0) + (port ? 1 : 0) + (udp ? 1 : 0) > 1)
        throw CliError(ExitUsage, "choose one of --out, --port and --udp");
    if (script.lanes < 1 || script.lanes > 10)
        throw CliError(ExitUsage, "--lanes: 1 to 10");
    if (script.laps < 1 || script.laps > 99)
        throw CliError(ExitUsage, "--laps: 1 to 99");
    if (script.event < 0 || script.event > 999 || script.heat < 0 || script.heat > 99)
        throw CliError(ExitUsage, "--event must be 0 to 999 and --heat 0 to 99");
    auto recs = chron::simulateHeat(script);
    // The heat is simulated before this check, but a race-file system may still only write to a
    // file.
    if (info.position == chron::kPositionDolphin && (port || udp))
        throw CliError(ExitUsage, "--system dolphin writes a race file: use --out FILE");
    // An encoding failure exits as usage.
    auto bytes = chron::encodeRecords(info.shortName, recs, options);
    if (!bytes)
        throw CliError(ExitUsage, bytes.error().text());
    if (out) {
        // QSaveFile replaces the target only when commit succeeds, so a failed write leaves any
        // earlier file in place.
        QSaveFile f(QString::fromStdString(*out));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes->data(), static_cast<qint64>(bytes->size())) < 0 ||
            !f.commit())
            throw CliError(ExitBadInput, *out + ": cannot write: " + f.errorString().toStdString());
    } else if (port) {
        sendToPort(*port, info, *bytes);
    } else if (udp) {
        sendUdp(*udp, *bytes);
    } else if (!text) {
        ctx.out->write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    }
    if (text)
        for (const auto& r : recs)
            *ctx.out << r.toText() << "\n";
    return ExitOk;
}

} // namespace

void registerTimingCommands(Registry& registry) {
    // The help text lists the driver names at registration.
    registry.add(std::make_unique<SimpleCommand>("timing decode", "--system NAME [--place-first] FILE",
                                                 "decode a captured timing line into records (tab-separated); "
                                                 "systems: " +
                                                     chron::driverNames(),
                                                 timingDecode));
    registry.add(std::make_unique<SimpleCommand>(
        "timing simulate",
        "--system NAME [--event N] [--heat H] [--lanes 8] [--first-lane 1] [--laps 1] [--seed N] "
        "[--place-first] [--out FILE|--port DEV|--udp ADDRESS:PORT] [--records]",
        "play a simulated heat as a timing system's line data (stdout by default); systems: " + chron::driverNames(),
        timingSimulate));
    // The live run and the scoreboard commands are registered from here as well.
    registerTimingRunCommand(registry);
    registerScoreboardCommands(registry);
}

} // namespace wavelo::cli
