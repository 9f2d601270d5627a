#pragma once
// The scoreboard servers: one link each to a scoreboard and to a TV-graphics client (serial port,
// UDP, or a program on this computer), the messages they are sent, the requests they answer, the
// 2-second keep-alive, and the pushes when a result of a heat a client shows changes.
//
// Results are pushed by comparing: every few milliseconds the lines of each client's heat are
// read again when the meet changed (through this program or another one writing the same meet),
// and each lane whose line differs goes out followed by "N". So a board follows the result
// screen, the automatic mode and the command line alike, and shows only what is stored.

#include "chron/AsyncCom.h"
#include "chron/LineRec.h"
#include "core/Outcome.h"
#include "timing/ScbContent.h"
#include "timing/ScbData.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QTimer;

namespace wavelo::core {
class IniFileBase;
}
namespace wavelo::store {
class MeetStore;
}

namespace wavelo::timing {

struct ScbLinkContext {
    const core::IniFileBase* settings = nullptr; // section "Ports" (IP_ links), "Zeitmessanlage" (serial lines)
    std::string ownTitle = "Wavelo Meet";        // this program's title on the local link
    std::string majorVersion = "1";
};

// "host", "host:3000" -> (host, port); the default port when none or not a number in 1..65534.
std::pair<std::string, int> scbUdpTarget(const std::string& value, int defaultPort);
// The local address to receive on for a peer: loopback for a loopback peer, else the address of
// the interface whose network holds the peer; "0.0.0.0" only when no interface does.
std::string scbListenAddressFor(const std::string& peerAddress);

class TScbServer {
public:
    static constexpr std::size_t kRequestsPerDatagram = 16;
    static constexpr std::size_t kRequestsWaiting = 64;
    static constexpr std::size_t kRequestsPerTurn = 8;

    TScbServer(std::string name, int defaultPort, int channel);
    ~TScbServer();
    TScbServer(const TScbServer&) = delete;
    TScbServer& operator=(const TScbServer&) = delete;

    const std::string& name() const { return m_name; }
    int defaultPort() const { return m_port; }
    // "local", a name beginning with "IP_", or a serial port. The same link again does nothing.
    // Opens, then sends "O" "0". A failure leaves the server closed.
    Status Connect(const std::string& link, const ScbLinkContext& ctx);
    void Disconnect(); // "O" "1", then closed
    bool isConnected() const { return m_com != nullptr; }
    const std::string& link() const { return m_link; }
    // Dropped when closed or when the body does not fit the length field.
    void Send(const TScbData& data);

    // A received message that parsed (wrong lengths never get here).
    std::function<void(TScbServer&, const TScbData&)> onRequest;
    std::optional<chron::HeatKey> heat; // the heat the client asked for last

    std::uint16_t boundPort() const; // UDP links
    std::int64_t sent() const { return m_sent; }
    std::int64_t refused() const { return m_refused; }
    std::int64_t ignored() const { return m_ignored; }
    // Requests dropped by the bounds above.
    std::int64_t dropped() const { return m_dropped + (m_com ? m_com->droppedInput() : 0); }

private:
    std::string m_name;
    int m_port;
    int m_channel;
    std::string m_link;
    std::unique_ptr<chron::TVelAsyncCom> m_com;
    chron::TVelUDPCom* m_udp = nullptr;
    std::int64_t m_sent = 0, m_refused = 0, m_ignored = 0, m_dropped = 0;
};

// The two servers with what they serve. Lives as long as the program; a meet comes and goes.
class ScoreboardService {
public:
    static constexpr int kKeepAliveMs = 2000;
    static constexpr int kWatchMs = 20;

    ScoreboardService();
    ~ScoreboardService();

    TScbServer& board() { return *m_board; }
    TScbServer& tv() { return *m_tv; }
    void setOptions(const ScbOptions& options) { m_options = options; }
    const ScbOptions& options() const { return m_options; }

    // Follows the meets `store` opens and closes (the desktop program's one store).
    void watch(store::MeetStore& store) { m_watched = &store; }
    // "O" "2" / "O" "3" to both; requests are answered only while a meet is open.
    void meetOpened(store::MeetStore& store);
    void meetClosed();
    bool hasMeet() const { return m_store != nullptr; }

    // The heat of the window (request "K"): event, heat text ("3", "A", "H1"), age group.
    struct WindowHeat {
        int event = 0;
        std::string heatText;
        int katCode = 0;
    };
    WindowHeat windowHeat;
    // Every timing record but keep-alives: the window takes its heat, both clients get "F".
    void timingRecord(const chron::TLineRec& rec);
    // The automatic mode wrote a heat: "O" "4".
    void heatWritten();

    // Answers one request (what the servers' links call).
    void handle(TScbServer& server, const TScbData& request);
    // Sends what changed in the clients' heats since last time; the watch timer calls it.
    void pushChanges();
    void keepAlive();

    std::function<void(const std::string&)> onLog;

private:
    void sendHeat(TScbServer& server, const chron::HeatKey& key);
    // Moves with every write of this program to the heat tables and every commit of another one.
    std::pair<std::uint64_t, std::int64_t> meetVersion();

    std::unique_ptr<TScbServer> m_board, m_tv;
    ScbOptions m_options;
    store::MeetStore* m_store = nullptr;
    store::MeetStore* m_watched = nullptr;
    int m_watchedMeet = 0;
    std::unique_ptr<QTimer> m_keepAlive, m_watch;
    std::pair<std::uint64_t, std::int64_t> m_seenVersion{0, -1};
    // Per server: the lines last sent for its heat, by lane.
    std::map<TScbServer*, std::map<int, std::string>> m_shown;
};

} // namespace wavelo::timing
