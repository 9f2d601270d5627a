#pragma once
// Message channels of the scoreboard server: received messages wait in a queue and are handed
// out every 50 ms, one by one, in arrival order.

#include "chron/NetDevices.h"
#include "core/Outcome.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSerialPort;
class QTimer;
class QUdpSocket;

namespace wavelo::chron {

class TVelAsyncCom {
public:
    using ReceiveFn = std::function<void(TVelAsyncCom* sender, const std::string& message)>;
    static constexpr int kDeliveryMs = 50;

    // Bounds on what the other side can make this program do. A server that answers requests
    // sets them, so that one datagram full of requests costs a few answers, not a hundred
    // thousand, and the program stays free to react (to a signal, to the next heat). 0: no bound.
    struct InputLimits {
        std::size_t perBatch = 0;    // messages taken from one datagram or one read; the rest dropped
        std::size_t queued = 0;      // messages waiting at most; newer ones are dropped
        std::size_t perDelivery = 0; // messages handed out per timer turn; the rest wait for the next
        bool dropRepeats = false;    // a message equal to one still waiting is dropped
    };

    TVelAsyncCom();
    virtual ~TVelAsyncCom();
    virtual void Send(const std::string& message) = 0;

    ReceiveFn OnReceive;
    // What the 50 ms timer does; a message is removed even when nobody listens.
    void deliver();
    void queueMessage(std::string message);
    // The messages of one datagram or one read, under the batch bound.
    void queueBatch(std::vector<std::string> messages);
    int queued() const { return static_cast<int>(m_queue.size()); }
    void setInputLimits(const InputLimits& limits) { m_limits = limits; }
    const InputLimits& inputLimits() const { return m_limits; }
    // Messages dropped by the bounds so far.
    std::int64_t droppedInput() const { return m_droppedInput; }

private:
    std::deque<std::string> m_queue;
    InputLimits m_limits;
    std::int64_t m_droppedInput = 0;
    std::unique_ptr<QTimer> m_timer;
    bool m_delivering = false;
};

// Cuts a stream of datagram bytes into SOH ... EOT messages. Bytes before a SOH are dropped; a
// message waits for its EOT. The unread rest is capped: past the cap it is dropped and counted.
class UdpFramer {
public:
    explicit UdpFramer(std::size_t cap = kDatagramBufferCap) : m_cap(cap) {}
    std::vector<std::string> feed(std::string_view bytes);
    std::size_t pending() const { return m_buffer.size(); }
    std::int64_t droppedBytes() const { return m_dropped; }

private:
    std::size_t m_cap;
    std::string m_buffer;
    std::int64_t m_dropped = 0;
};

class LocalEndpoint;

// A link to another program on this computer, by that program's title and a channel number.
// It receives on the socket of this program's own title.
class TVelLocalCom : public TVelAsyncCom {
public:
    TVelLocalCom(std::uint16_t channel, std::string otherTitle, std::string ownTitle);
    ~TVelLocalCom() override;
    // Error when the own title's socket cannot be opened; sending works regardless.
    Status listen();
    void Send(const std::string& message) override;
    std::uint16_t channel() const { return m_channel; }

private:
    std::uint16_t m_channel;
    std::string m_otherTitle;
    std::string m_ownTitle;
    std::shared_ptr<LocalEndpoint> m_endpoint;
};

// A UDP link: datagrams "SOH message EOT" to host:remotePort; received on localPort (remotePort
// when localPort is -1). With `peerOnly`, datagrams from other senders are dropped.
class TVelUDPCom : public TVelAsyncCom {
public:
    TVelUDPCom(std::string host, int localPort, int remotePort, std::string listenAddress = "0.0.0.0",
               bool peerOnly = false);
    ~TVelUDPCom() override;
    Status open();
    void Send(const std::string& message) override;
    std::uint16_t boundPort() const;
    const UdpFramer& framer() const { return m_framer; }
    // Reads what has arrived (the socket's signal does this in the program), a bounded number of
    // datagrams at a time; the rest is read on the next turn of the event loop.
    void readPending();
    static constexpr int kDatagramsPerRead = 64;

private:
    std::string m_host;
    int m_localPort;
    int m_remotePort;
    std::string m_listenAddress;
    bool m_peerOnly;
    std::unique_ptr<QUdpSocket> m_send;
    std::unique_ptr<QUdpSocket> m_receive;
    UdpFramer m_framer;
    std::string m_peerAddress;
    bool m_readScheduled = false;
};

// A serial link: messages go out framed by SOH and EOT, without waiting for the port; a board that
// stops taking bytes fills the output buffer, and messages beyond it are dropped and counted
// rather than held (a scoreboard wants the newest state, never a growing backlog). Input is cut
// into messages between SOH and EOT, its unread rest capped.
class TVelSerialCom : public TVelAsyncCom {
public:
    static constexpr std::size_t kOutputBuffer = 8192;
    static constexpr std::size_t kInputBuffer = 2048;
    TVelSerialCom(std::string path, LineSettings line);
    ~TVelSerialCom() override;
    Status open();
    void Send(const std::string& message) override;
    std::int64_t droppedMessages() const { return m_droppedMessages; }
    const UdpFramer& framer() const { return m_framer; }

private:
    void readPending();
    std::string m_path;
    LineSettings m_line;
    std::unique_ptr<QSerialPort> m_port;
    UdpFramer m_framer{kInputBuffer};
    std::int64_t m_droppedMessages = 0;
};

} // namespace wavelo::chron
