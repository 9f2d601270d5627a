/*
 * Connects the two scoreboard clients and keeps them supplied. TScbServer owns one link, opened by
 * Connect as a local channel, a UDP socket or a serial line. It frames outgoing data through
 * scbMessage and passes each request that scbParse accepts to onRequest. ScoreboardService routes
 * both servers' requests to handle and runs two timers: one sends "A" every 2 seconds, the other
 * calls pushChanges every 20 ms. sendHeat sets a server's heat and records its "G" lines in
 * m_shown, which pushChanges later compares against; handle answers nothing until meetOpened has
 * set a store.
 */
#include "timing/ScbServer.h"

#include "chron/ComPort.h"
#include "core/settings/TVelIniFile.h"
#include "core/values/SwimCodes.h"
#include "store/engine/Database.h"
#include "store/lifecycle/MeetStore.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTimer>

#include <cctype>

namespace wavelo::timing {

namespace {

// Lowercases only a, so b must be given in lower case: "LOCAL" and "Local" both equal "local".
bool iequals(const std::string& a, const char* b) {
    std::string l;
    for (char c : a)
        l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l == b;
}

} // namespace

std::pair<std::string, int> scbUdpTarget(const std::string& value, int defaultPort) {
    std::string host = value.empty() ? std::string("localhost") : value;
    int port = defaultPort;
    // An IPv6 address holds colons of its own; only "[addr]:port" or a single colon names a port.
    const auto colon = host.rfind(':');
    const bool bracketed = !host.empty() && host.front() == '[';
    // "board:3000" gives ("board", 3000), and "[::1]:2600" gives ("::1", 2600). "fe80::1" has two
    // colons and keeps the default port. ":3000" ends as ("localhost", 3000).
    if (colon != std::string::npos && (bracketed || host.find(':') == colon)) {
        const std::string p = host.substr(colon + 1);
        host = host.substr(0, colon);
        // The five-digit limit keeps stoi in range. "host:70000" passes it, but fails the range
        // check below, so the default port stays.
        bool digits = !p.empty() && p.size() <= 5;
        for (char c : p)
            digits = digits && std::isdigit(static_cast<unsigned char>(c));
        const int n = digits ? std::stoi(p) : 0;
        // The client's port is one above: 65535 leaves none.
        if (n >= 1 && n <= 65534)
            port = n;
    }
    if (bracketed && host.size() >= 2 && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty())
        host = "localhost";
    return {host, port};
}

// A name that is not an address is looked up through DNS, which can block, and its first address
// is used; an unresolvable name gives the IPv4 wildcard. A loopback peer keeps its own address
// family. Otherwise the first address of the same family whose subnet holds the peer wins.
std::string scbListenAddressFor(const std::string& peerAddress) {
    QHostAddress peer(QString::fromStdString(peerAddress));
    if (peer.isNull()) {
        const auto info = QHostInfo::fromName(QString::fromStdString(peerAddress));
        if (!info.addresses().isEmpty())
            peer = info.addresses().first();
    }
    if (peer.isNull())
        return "0.0.0.0";
    if (peer.isLoopback())
        return peer.protocol() == QAbstractSocket::IPv6Protocol ? "::1" : "127.0.0.1";
    for (const auto& iface : QNetworkInterface::allInterfaces())
        for (const auto& e : iface.addressEntries())
            if (e.ip().protocol() == peer.protocol() && peer.isInSubnet(e.ip(), e.prefixLength()))
                return e.ip().toString().toStdString();
    return peer.protocol() == QAbstractSocket::IPv6Protocol ? "::" : "0.0.0.0";
}

TScbServer::TScbServer(std::string name, int defaultPort, int channel)
    : m_name(std::move(name)), m_port(defaultPort), m_channel(channel) {}

TScbServer::~TScbServer() { Disconnect(); }

Status TScbServer::Connect(const std::string& link, const ScbLinkContext& ctx) {
    // Connecting to the same open link keeps it. Any other link first closes the current one,
    // which sends it "O" "1".
    if (m_com && link == m_link)
        return {};
    Disconnect();
    std::unique_ptr<chron::TVelAsyncCom> com;
    chron::TVelUDPCom* udp = nullptr;
    if (iequals(link, "local")) {
        auto local = std::make_unique<chron::TVelLocalCom>(static_cast<std::uint16_t>(m_channel),
                                                           m_name + " " + ctx.majorVersion, ctx.ownTitle);
        // On an open failure the status is returned with m_com already reset by Disconnect, so the
        // server stays closed.
        if (Status s = local->listen(); !s)
            return s;
        com = std::move(local);
    } else if (link.rfind("IP_", 0) == 0) {
        // The "Ports" entry named after the link gives host and port. The server sends to that
        // port and receives on the port above it, which is why scbUdpTarget rejects 65535.
        const std::string value = ctx.settings ? ctx.settings->readString("Ports", link, "localhost") : "localhost";
        auto [host, port] = scbUdpTarget(value, m_port);
        // Requests are taken only from the configured client, on the interface that reaches it.
        auto u = std::make_unique<chron::TVelUDPCom>(host, port, port + 1, scbListenAddressFor(host), true);
        if (Status s = u->open(); !s)
            return s;
        udp = u.get();
        com = std::move(u);
    } else {
        // Serial lines default to 19200 baud, 8 data bits, no parity and one stop bit. An entry
        // under "Zeitmessanlage" replaces this only when it parses.
        chron::LineSettings line{19200, 8, chron::Parity::None, chron::StopBits::One};
        if (ctx.settings) {
            const std::string text = ctx.settings->readString("Zeitmessanlage", link, "");
            if (!text.empty())
                if (auto parsed = chron::parseSettingsText(text))
                    line = *parsed;
        }
        auto serial = std::make_unique<chron::TVelSerialCom>(link, line);
        if (Status s = serial->open(); !s)
            return s;
        com = std::move(serial);
    }
    // A board asks for a header, a heat, a list now and then. One datagram of thousands of
    // requests gets a few answers: the same request waiting twice is answered once, and a turn of
    // the loop answers a bounded number, so the program stays responsive under any flood.
    com->setInputLimits({kRequestsPerDatagram, kRequestsWaiting, kRequestsPerTurn, true});
    // A message that fails to parse only counts toward ignored. Each parsed one goes to onRequest,
    // which ScoreboardService sets to handle.
    com->OnReceive = [this](chron::TVelAsyncCom*, const std::string& message) {
        auto d = scbParse(message);
        if (!d) {
            ++m_ignored;
            return;
        }
        if (onRequest)
            onRequest(*this, *d);
    };
    m_com = std::move(com);
    m_udp = udp;
    m_link = link;
    // m_com must be set before this Send, since Send does nothing while the server is closed.
    Send(TScbData{'O', {}, "0"});
    return {};
}

void TScbServer::Disconnect() {
    if (!m_com)
        return;
    // Sent while the link is still open. The link's dropped count is added before the link is
    // destroyed, so dropped() keeps its total across reconnects. Clearing heat stops pushChanges
    // for this server.
    Send(TScbData{'O', {}, "1"});
    m_dropped += m_com->droppedInput();
    m_com.reset();
    m_udp = nullptr;
    m_link.clear();
    heat.reset();
}

void TScbServer::Send(const TScbData& data) {
    if (!m_com)
        return;
    // A body over kScbMaxBody counts toward refused and is not sent. sent counts only messages
    // handed to the link.
    auto m = scbMessage(data);
    if (!m) {
        ++m_refused;
        return;
    }
    m_com->Send(*m);
    ++m_sent;
}

std::uint16_t TScbServer::boundPort() const { return m_udp ? m_udp->boundPort() : 0; }

ScoreboardService::ScoreboardService()
    : m_board(std::make_unique<TScbServer>("Scoreboard", 2530, 25)),
      m_tv(std::make_unique<TScbServer>("TV Control", 2540, 26)), m_keepAlive(std::make_unique<QTimer>()),
      m_watch(std::make_unique<QTimer>()) {
    // The scoreboard uses port 2530 and local channel 25, the TV client 2540 and 26. Both timers
    // start at once and fire only while Qt's event loop runs.
    for (TScbServer* s : {m_board.get(), m_tv.get()})
        s->onRequest = [this](TScbServer& server, const TScbData& d) { handle(server, d); };
    m_keepAlive->setInterval(kKeepAliveMs);
    QObject::connect(m_keepAlive.get(), &QTimer::timeout, [this] { keepAlive(); });
    m_keepAlive->start();
    m_watch->setInterval(kWatchMs);
    QObject::connect(m_watch.get(), &QTimer::timeout, [this] { pushChanges(); });
    m_watch->start();
}

ScoreboardService::~ScoreboardService() = default;

void ScoreboardService::keepAlive() {
    // Send does nothing for a closed server, so keep-alives reach only linked clients.
    for (TScbServer* s : {m_board.get(), m_tv.get()})
        s->Send(TScbData{'A', {}, ""});
}

void ScoreboardService::meetOpened(store::MeetStore& store) {
    m_store = &store;
    // Told directly (the setup window, the command line): the watch must not announce it again.
    if (&store == m_watched)
        m_watchedMeet = store.openMeetNumber();
    m_shown.clear();
    // Taking the current version means pushChanges sends nothing until the meet is written again,
    // even if a server still holds a heat.
    m_seenVersion = meetVersion();
    for (TScbServer* s : {m_board.get(), m_tv.get()})
        s->Send(TScbData{'O', {}, "2"});
}

void ScoreboardService::meetClosed() {
    if (!m_store)
        return;
    if (m_store == m_watched)
        m_watchedMeet = 0;
    m_store = nullptr;
    m_shown.clear();
    for (TScbServer* s : {m_board.get(), m_tv.get()}) {
        // Clearing each server's heat stops pushChanges until a client asks for a heat in the next
        // meet.
        s->heat.reset();
        s->Send(TScbData{'O', {}, "3"});
    }
}

void ScoreboardService::timingRecord(const chron::TLineRec& rec) {
    if (rec.Kind == chron::kind::KeepAlive)
        return;
    const auto key = rec.heatKey();
    windowHeat.event = rec.EventNo;
    windowHeat.katCode = key.katCode;
    // Only the text before the first blank is kept: "H1 Final" gives "H1". Without a blank, the
    // whole text stays.
    const auto blank = rec.HeatText.find(' ');
    windowHeat.heatText = rec.HeatText.substr(0, blank);
    for (TScbServer* s : {m_board.get(), m_tv.get()})
        s->Send(TScbData{'F', {}, rec.toText()});
}

void ScoreboardService::heatWritten() {
    for (TScbServer* s : {m_board.get(), m_tv.get()})
        s->Send(TScbData{'O', {}, "4"});
}

void ScoreboardService::sendHeat(TScbServer& server, const chron::HeatKey& key) {
    ScbContent content(*m_store, m_options);
    // The heat and the shown lines are replaced before sending, so pushChanges compares against
    // exactly this batch. atoi reads the leading lane number of each "G" text, and "N" closes the
    // batch.
    server.heat = key;
    auto& shown = m_shown[&server];
    shown.clear();
    for (const auto& d : content.heatLines(key)) {
        server.Send(d);
        if (d.kind == 'G')
            shown[std::atoi(d.text.c_str())] = d.text;
    }
    server.Send(TScbData{'N', {}, ""});
}

void ScoreboardService::handle(TScbServer& server, const TScbData& request) {
    if (!m_store)
        return;
    ScbContent content(*m_store, m_options);
    switch (request.kind) {
    case 'B':
        server.Send(content.header());
        for (const auto& c : content.events())
            server.Send(c);
        break;
    case 'I': sendHeat(server, request.key); break;
    case 'K': {
        // A prelim, or an age group of 0 or less, uses age group 1, the whole heat. A stage number
        // of 0 becomes heat 1. The record line "D" follows the heat's lines.
        const auto stage = core::parseStage(windowHeat.heatText);
        int kat = windowHeat.katCode;
        if (stage.code == core::stage::Prelim || kat <= 0)
            kat = 1;
        const chron::HeatKey key{windowHeat.event, stage.code, kat, stage.number > 0 ? stage.number : 1};
        sendHeat(server, key);
        server.Send(content.records(key));
        break;
    }
    case 'L':
    case 'M':
        // "M" stops after the first entry beyond the lane count. Both "L" and "M" end with "N".
        for (const auto& g : content.ranking(request.key.eventNo, request.key.katCode, request.kind == 'M'))
            server.Send(g);
        server.Send(TScbData{'N', {}, ""});
        break;
    default:
        if (onLog)
            onLog(server.name() + ": request '" + std::string(1, request.kind) + "' ignored");
        break;
    }
}

std::pair<std::uint64_t, std::int64_t> ScoreboardService::meetVersion() {
    auto* db = m_store ? m_store->meet().dbMeeting() : nullptr;
    if (!db)
        return {0, -1};
    const std::uint64_t own = db->tableSerial("meldung") + db->tableSerial("resultate") + db->tableSerial("schwimmer");
    std::int64_t other = -1;
    if (auto r = db->select("PRAGMA data_version"); r && !r->rows.empty())
        other = r->rows[0][0].toInt();
    return {own, other};
}

void ScoreboardService::pushChanges() {
    if (m_watched) {
        const int open = m_watched->meet().dbMeeting() ? m_watched->openMeetNumber() : 0;
        // When the watched store's open meet number changes, clients get "O" "3" and then, for a
        // number above 0, "O" "2".
        if (open != m_watchedMeet) {
            meetClosed();
            m_watchedMeet = open;
            if (open > 0)
                meetOpened(*m_watched);
        }
    }
    if (!m_store || (!m_board->heat && !m_tv->heat))
        return;
    const auto version = meetVersion();
    // Nothing is read again until the version moves, so most ticks cost only the version check.
    if (version == m_seenVersion)
        return;
    m_seenVersion = version;
    ScbContent content(*m_store, m_options);
    for (TScbServer* s : {m_board.get(), m_tv.get()}) {
        if (!s->heat || !s->isConnected())
            continue;
        auto& shown = m_shown[s];
        std::map<int, std::vector<TScbData>> now;
        // Each lane collects its "G" line and, for catLane, the "E" line that follows it. Only the
        // "G" text is compared, and the whole list goes out when it differs.
        for (const auto& d : content.heatLines(*s->heat))
            if (d.kind == 'G' || d.kind == 'E')
                now[d.kind == 'G' ? std::atoi(d.text.c_str()) : m_options.catLane].push_back(d);
        std::map<int, std::string> next;
        for (const auto& [lane, lines] : now)
            next[lane] = lines.front().text;
        for (const auto& [lane, text] : next) {
            auto it = shown.find(lane);
            if (it != shown.end() && it->second == text)
                continue;
            for (const auto& d : now[lane])
                s->Send(d);
            s->Send(TScbData{'N', {}, ""});
        }
        // A swimmer moved out of a lane: the lane is empty now.
        for (const auto& [lane, text] : shown)
            if (!next.count(lane)) {
                s->Send(TScbData{'H', *s->heat, std::to_string(lane)});
                s->Send(TScbData{'N', {}, ""});
            }
        // The new lines become the base for comparing the next change.
        shown = std::move(next);
    }
}

} // namespace wavelo::timing
