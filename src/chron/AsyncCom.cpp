/*
 * Carries messages between this program and scoreboards or other programs over local datagram
 * sockets, UDP or a serial port. Each link turns the bytes it receives into messages with a
 * UdpFramer, or takes them whole from the local socket, and puts them in the base-class queue
 * under the configured input bounds. A Qt timer started in the constructor drains that queue
 * through OnReceive, so a running event loop is needed both to receive and to deliver. Local links
 * with the same own title share one socket, found through a table of weak pointers and fanned out
 * by channel number.
 */
#include "chron/AsyncCom.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <map>

namespace wavelo::chron {

TVelAsyncCom::TVelAsyncCom() : m_timer(std::make_unique<QTimer>()) {
    m_timer->setInterval(kDeliveryMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { deliver(); });
    m_timer->start();
}

TVelAsyncCom::~TVelAsyncCom() = default;

void TVelAsyncCom::queueMessage(std::string message) {
    // The queue bound is checked before the repeat check; either drop only raises the count, and
    // the message is lost for good.
    if (m_limits.queued > 0 && m_queue.size() >= m_limits.queued) {
        ++m_droppedInput;
        return;
    }
    // The repeat check scans the whole waiting queue, so each message costs time in proportion to
    // the queue's length.
    if (m_limits.dropRepeats && std::find(m_queue.begin(), m_queue.end(), message) != m_queue.end()) {
        ++m_droppedInput;
        return;
    }
    m_queue.push_back(std::move(message));
}

void TVelAsyncCom::queueBatch(std::vector<std::string> messages) {
    std::size_t taken = 0;
    for (auto& m : messages) {
        // With perBatch 3 and five messages, three go on to queueMessage (where the queue bounds
        // can still drop them) and the other two are counted as dropped at once.
        if (m_limits.perBatch > 0 && taken >= m_limits.perBatch) {
            m_droppedInput += static_cast<std::int64_t>(messages.size() - taken);
            break;
        }
        ++taken;
        queueMessage(std::move(m));
    }
}

void TVelAsyncCom::deliver() {
    // A call that arrives while a delivery is running returns at once, so a handler that runs the
    // event loop cannot start a nested delivery.
    if (m_delivering)
        return;
    m_delivering = true;
    std::size_t handed = 0;
    // The post-increment lets exactly perDelivery messages through: with 2, handed goes 0 and 1,
    // then the test 2 < 2 fails and the rest wait for the next tick.
    while (!m_queue.empty() && (m_limits.perDelivery == 0 || handed++ < m_limits.perDelivery)) {
        // The message is taken off the queue before the handler runs, so the handler may queue new
        // messages without disturbing this one.
        std::string m = std::move(m_queue.front());
        m_queue.pop_front();
        if (OnReceive)
            OnReceive(this, m);
    }
    m_delivering = false;
}

std::vector<std::string> UdpFramer::feed(std::string_view bytes) {
    std::vector<std::string> out;
    // With a cap of 2048, 2000 bytes waiting and 100 arriving, the 2000 are dropped and the 100
    // start a new buffer; a single input larger than the cap is dropped as well.
    if (m_buffer.size() + bytes.size() > m_cap) {
        // A sender that never closes its messages: drop what waits rather than grow without end.
        m_dropped += static_cast<std::int64_t>(m_buffer.size());
        qWarning("UDP link: unframed input over %zu bytes dropped (%lld bytes so far)", m_cap,
                 static_cast<long long>(m_dropped + static_cast<std::int64_t>(bytes.size())));
        m_buffer.clear();
        if (bytes.size() > m_cap) {
            m_dropped += static_cast<std::int64_t>(bytes.size());
            return out;
        }
    }
    m_buffer.append(bytes);
    // One pass with a moving start, erased once at the end: a datagram of thousands of messages
    // costs its length, not its length times their number.
    size_t pos = 0;
    size_t nextSoh = m_buffer.find('\x01');
    for (;;) {
        const size_t eot = m_buffer.find('\x04', pos);
        if (eot == std::string::npos)
            break;
        // The SOH position is searched again only once the scan has passed it, so each byte is
        // searched about once.
        if (nextSoh != std::string::npos && nextSoh < pos)
            nextSoh = m_buffer.find('\x01', pos);
        if (nextSoh != std::string::npos && nextSoh < eot) {
            // The backward walk stops at the SOH nearest to the EOT, so in SOH "ab" SOH "cd" EOT
            // only "cd" is taken and "ab" is dropped.
            size_t soh = eot;
            while (m_buffer[--soh] != '\x01') {
            }
            out.push_back(m_buffer.substr(soh + 1, eot - soh - 1));
        } else if (nextSoh == std::string::npos) {
            out.push_back(m_buffer.substr(pos, eot - pos));
        }
        pos = eot + 1;
    }
    // Only the consumed part is erased; a message whose EOT has not come yet stays for the next
    // feed.
    m_buffer.erase(0, pos);
    return out;
}

// One receiving socket per own title, shared by the links of all channels.
class LocalEndpoint {
public:
    Status open(const std::string& title) {
        // The notifier is created only after a successful bind, because it watches the socket's
        // descriptor.
        if (Status s = m_socket.bind(title); !s)
            return s;
        m_notifier = std::make_unique<QSocketNotifier>(m_socket.fd(), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readAll(); });
        return {};
    }
    void readAll() {
        // Every waiting datagram is read in one go; its channel goes to each registered link with
        // that number, and datagrams for other channels are discarded.
        while (auto d = m_socket.receive())
            for (TVelLocalCom* l : m_links)
                if (l->channel() == d->first)
                    l->queueMessage(d->second);
    }
    std::vector<TVelLocalCom*> m_links;

private:
    LocalDatagramSocket m_socket;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

namespace {
std::map<std::string, std::weak_ptr<LocalEndpoint>>& endpoints() {
    // Weak pointers let an endpoint close once its last link is gone; a later listen on that title
    // finds the entry expired and opens a new socket.
    static std::map<std::string, std::weak_ptr<LocalEndpoint>> map;
    return map;
}
} // namespace

TVelLocalCom::TVelLocalCom(std::uint16_t channel, std::string otherTitle, std::string ownTitle)
    : m_channel(channel), m_otherTitle(std::move(otherTitle)), m_ownTitle(std::move(ownTitle)) {}

TVelLocalCom::~TVelLocalCom() {
    // The link takes itself out of the fan-out list, so the shared socket never hands a message to
    // a destroyed link.
    if (m_endpoint)
        std::erase(m_endpoint->m_links, this);
}

Status TVelLocalCom::listen() {
    // A second call on a link that already listens does nothing.
    if (m_endpoint)
        return {};
    auto& map = endpoints();
    std::shared_ptr<LocalEndpoint> ep = map[m_ownTitle].lock();
    if (!ep) {
        ep = std::make_shared<LocalEndpoint>();
        if (Status s = ep->open(m_ownTitle); !s)
            return s;
        map[m_ownTitle] = ep;
    }
    ep->m_links.push_back(this);
    m_endpoint = ep;
    return {};
}

void TVelLocalCom::Send(const std::string& message) {
    // No receiver under that title: nothing is sent and nothing is reported.
    LocalDatagramSocket::sendTo(m_otherTitle, m_channel, message);
}

TVelUDPCom::TVelUDPCom(std::string host, int localPort, int remotePort, std::string listenAddress, bool peerOnly)
    : m_host(std::move(host)), m_localPort(localPort), m_remotePort(remotePort),
      m_listenAddress(std::move(listenAddress)), m_peerOnly(peerOnly), m_send(std::make_unique<QUdpSocket>()),
      m_receive(std::make_unique<QUdpSocket>()) {}

TVelUDPCom::~TVelUDPCom() = default;

Status TVelUDPCom::open() {
    QHostAddress peer(QString::fromStdString(m_host));
    if (peer.isNull()) {
        // A text that is not an address literal is looked up by name, waiting for the answer, and
        // the first address found becomes the peer.
        QHostInfo info = QHostInfo::fromName(QString::fromStdString(m_host));
        if (info.addresses().isEmpty())
            return makeError("unknown host", m_host);
        peer = info.addresses().first();
    }
    // The peer is kept as text and parsed again on each send and each peer check.
    m_peerAddress = peer.toString().toStdString();
    QHostAddress listen;
    if (!listen.setAddress(QString::fromStdString(m_listenAddress)))
        return makeError("not an IP address: '" + m_listenAddress + "'", "UDP listen address");
    // With localPort -1 the receiving port is the remote port, so both sides can use one port
    // number.
    int port = m_localPort == -1 ? m_remotePort : m_localPort;
    if (port < 0 || port > 65535 || m_remotePort < 0 || m_remotePort > 65535)
        return makeError("UDP port out of range", m_host);
    if (!m_receive->bind(listen, static_cast<quint16>(port)))
        return makeError("cannot listen: " + m_receive->errorString().toStdString(),
                         m_listenAddress + ":" + std::to_string(port));
    QObject::connect(m_receive.get(), &QUdpSocket::readyRead, [this] { readPending(); });
    return {};
}

void TVelUDPCom::Send(const std::string& message) {
    QByteArray d;
    d.reserve(static_cast<qsizetype>(message.size() + 2));
    d.append('\x01');
    d.append(message.data(), static_cast<qsizetype>(message.size()));
    d.append('\x04');
    m_send->writeDatagram(d, QHostAddress(QString::fromStdString(m_peerAddress)), static_cast<quint16>(m_remotePort));
}

std::uint16_t TVelUDPCom::boundPort() const { return m_receive->localPort(); }

void TVelUDPCom::readPending() {
    // The flag is cleared on entry, so the call queued below can queue another one when it stops
    // at the bound again.
    m_readScheduled = false;
    int read = 0;
    while (m_receive->hasPendingDatagrams()) {
        // A sender that never pauses must not keep the program in here: the rest waits a turn.
        if (read++ >= kDatagramsPerRead) {
            if (!m_readScheduled) {
                m_readScheduled = true;
                // The socket is the timer call's context object, so the call is not made once the
                // socket is gone.
                QTimer::singleShot(0, m_receive.get(), [this] { readPending(); });
            }
            return;
        }
        QNetworkDatagram d = m_receive->receiveDatagram();
        // With peerOnly, a datagram from any address other than the resolved peer is skipped whole
        // before framing.
        if (m_peerOnly && d.senderAddress() != QHostAddress(QString::fromStdString(m_peerAddress)))
            continue;
        queueBatch(m_framer.feed(std::string_view(d.data().constData(), static_cast<size_t>(d.data().size()))));
    }
}

TVelSerialCom::TVelSerialCom(std::string path, LineSettings line)
    : m_path(std::move(path)), m_line(line), m_port(std::make_unique<QSerialPort>()) {}

TVelSerialCom::~TVelSerialCom() = default;

Status TVelSerialCom::open() {
    m_port->setPortName(QString::fromStdString(m_path));
    // Qt's read buffer is limited to the same size as the framer's cap, so neither holds more
    // input than that.
    m_port->setReadBufferSize(static_cast<qint64>(kInputBuffer));
    if (!m_port->open(QIODevice::ReadWrite))
        return makeError("cannot open serial port: " + m_port->errorString().toStdString(), m_path);
    const QSerialPort::Parity parity = m_line.parity == Parity::Odd     ? QSerialPort::OddParity
                                       : m_line.parity == Parity::Even  ? QSerialPort::EvenParity
                                       : m_line.parity == Parity::Mark  ? QSerialPort::MarkParity
                                       : m_line.parity == Parity::Space ? QSerialPort::SpaceParity
                                                                        : QSerialPort::NoParity;
    const QSerialPort::StopBits stop = m_line.stopBits == StopBits::Two          ? QSerialPort::TwoStop
                                       : m_line.stopBits == StopBits::OneAndHalf ? QSerialPort::OneAndHalfStop
                                                                                 : QSerialPort::OneStop;
    // A baud of 0 opens the port at 19200. The data-bit count is cast straight to Qt's enum.
    if (!m_port->setBaudRate(m_line.baud > 0 ? m_line.baud : 19200) ||
        !m_port->setDataBits(static_cast<QSerialPort::DataBits>(m_line.dataBits)) || !m_port->setParity(parity) ||
        !m_port->setStopBits(stop)) {
        std::string why = m_port->errorString().toStdString();
        // The port is closed before the error is returned, so a failed open leaves no half-set
        // port open.
        m_port->close();
        return makeError("serial port refuses its settings: " + why, m_path);
    }
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    QObject::connect(m_port.get(), &QSerialPort::readyRead, [this] { readPending(); });
    return {};
}

void TVelSerialCom::Send(const std::string& message) {
    if (!m_port->isOpen())
        return;
    // The 2 counts the SOH and EOT bytes: with 8000 bytes not yet written, a 200-byte message (202
    // framed) goes over 8192 and is dropped and counted.
    if (m_port->bytesToWrite() + static_cast<qint64>(message.size() + 2) > static_cast<qint64>(kOutputBuffer)) {
        ++m_droppedMessages;
        return;
    }
    QByteArray d;
    d.append('\x01');
    d.append(message.data(), static_cast<qsizetype>(message.size()));
    d.append('\x04');
    m_port->write(d);
}

void TVelSerialCom::readPending() {
    // Each readyRead hands all buffered bytes to the framer, and the messages it completes go to
    // the queue as one batch.
    QByteArray b = m_port->readAll();
    queueBatch(m_framer.feed(std::string_view(b.constData(), static_cast<size_t>(b.size()))));
}

} // namespace wavelo::chron
