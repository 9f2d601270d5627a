/*
 * Byte-stream devices fed by datagrams. LocalDatagramSocket binds a Unix datagram socket named by
 * a title under a per-user runtime directory, and prefixes each message with a two-byte channel.
 * LocalDevice and UdpDevice drain waiting datagrams into an unread buffer before every size query
 * and read, so callers see a continuous stream. Both devices share the buffer cap in keep, which
 * drops whole datagrams.
 */
#include "chron/NetDevices.h"

#include <QDir>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace wavelo::chron {

namespace {

constexpr int kLocalSendWaitMs = 1000;

// Uses XDG_RUNTIME_DIR/wavelo when set, else the temp directory with the user id appended, so
// different users get different directories.
std::string runtimeDir() {
    QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty())
        return xdg.toStdString() + "/wavelo";
    return QDir::tempPath().toStdString() + "/wavelo-" + std::to_string(::getuid());
}

bool fillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The path plus its terminating NUL must fit sun_path; an empty or too-long path is refused.
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// Appends, or drops the whole datagram when the unread buffer would pass its cap.
void keep(std::string& buffer, std::string_view bytes, std::int64_t& dropped) {
    // The drop counter only grows, so each warning reports the total dropped since the device was
    // created.
    if (buffer.size() + bytes.size() > kDatagramBufferCap) {
        dropped += static_cast<std::int64_t>(bytes.size());
        qWarning("timing link: receive buffer full, %lld bytes dropped so far", static_cast<long long>(dropped));
        return;
    }
    buffer.append(bytes);
}

} // namespace

LocalDatagramSocket::~LocalDatagramSocket() { close(); }

std::string LocalDatagramSocket::pathFor(const std::string& title) {
    std::string name = title;
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    std::string path = runtimeDir() + "/" + name;
    sockaddr_un addr;
    // Returns an empty path when the name would not fit a socket address; callers then fail in
    // fillAddress.
    return fillAddress(path, addr) ? path : std::string();
}

Status LocalDatagramSocket::bind(const std::string& title) {
    close();
    std::string path = pathFor(title);
    sockaddr_un addr;
    if (!fillAddress(path, addr))
        return makeError("local link name too long", title);
    QDir().mkpath(QString::fromStdString(runtimeDir()));
    ::chmod(runtimeDir().c_str(), 0700);
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return makeError(std::string("cannot create local socket: ") + std::strerror(errno), title);
    auto fail = [&](const std::string& what) -> Status {
        std::string e = std::strerror(errno);
        ::close(fd);
        return makeError(what + ": " + e, path);
    };
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EADDRINUSE)
            return fail("cannot bind local socket");
        // Someone alive accepts a connect; the leftover file of an ended program refuses it.
        int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // A bound, live socket accepts a datagram connect; a file left by an ended process refuses
        // it, and only then is it unlinked and the bind retried.
        bool alive = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (probe >= 0)
            ::close(probe);
        if (alive) {
            ::close(fd);
            return makeError("local link is in use by another program", path);
        }
        ::unlink(path.c_str());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            return fail("cannot bind local socket");
    }
    m_fd = fd;
    m_path = path;
    return {};
}

void LocalDatagramSocket::close() {
    // The socket file is unlinked only when this object bound it, and m_path is cleared so a
    // second close does nothing.
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }
    m_fd = -1;
    m_path.clear();
}

bool LocalDatagramSocket::sendTo(const std::string& title, std::uint16_t channel, std::string_view message) {
    sockaddr_un addr;
    if (!fillAddress(pathFor(title), addr))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    std::string datagram;
    datagram.reserve(message.size() + 2);
    // The channel goes first as two bytes, high byte first, matching the decoding in receive.
    datagram += static_cast<char>(channel >> 8);
    datagram += static_cast<char>(channel & 0xFF);
    datagram.append(message);
    // Connected, so a full receive queue of the partner shows as not writable; waiting for it is
    // bounded, since the partner may be hung.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return false;
    }
    ssize_t n = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Non-blocking send with no SIGPIPE. On a full queue it waits up to one second for the
        // socket to become writable and tries once more; any other error ends at once.
        n = ::send(fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, kLocalSendWaitMs) <= 0)
            break;
    }
    ::close(fd);
    // Succeeds only when the whole datagram was sent; a partial or failed send returns false.
    return n == static_cast<ssize_t>(datagram.size());
}

std::optional<std::pair<std::uint16_t, std::string>> LocalDatagramSocket::receive() {
    if (m_fd < 0)
        return std::nullopt;
    char buf[65536];
    ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
    // A datagram shorter than the two channel bytes yields channel 0xFFFF with no payload, so
    // drain keeps looping; only a recv error, including an empty queue, ends it.
    if (n < 2)
        return n < 0 ? std::nullopt : std::optional(std::pair<std::uint16_t, std::string>{0xFFFF, {}});
    std::uint16_t channel =
        static_cast<std::uint16_t>((static_cast<unsigned char>(buf[0]) << 8) | static_cast<unsigned char>(buf[1]));
    return std::pair<std::uint16_t, std::string>{channel, std::string(buf + 2, static_cast<size_t>(n - 2))};
}

bool LocalDatagramSocket::waitReadable(int ms) {
    if (m_fd < 0)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    // A negative wait is treated as zero, so this never blocks indefinitely.
    return ::poll(&p, 1, ms < 0 ? 0 : ms) > 0;
}

Status LocalDevice::open(const LineSettings&) {
    m_buffer.clear();
    return m_socket.bind(m_title);
}

void LocalDevice::drain() {
    while (auto d = m_socket.receive()) {
        // A negative m_channel accepts every channel; otherwise datagrams for other channels are
        // discarded.
        if (m_channel >= 0 && d->first != m_channel)
            continue;
        keep(m_buffer, d->second, m_dropped);
    }
}

std::int64_t LocalDevice::bytesAvailable() {
    drain();
    return static_cast<std::int64_t>(m_buffer.size());
}

std::string LocalDevice::read(std::size_t max) {
    drain();
    std::string out = m_buffer.substr(0, max);
    m_buffer.erase(0, out.size());
    return out;
}

bool LocalDevice::waitForInput(int ms) {
    std::size_t before = m_buffer.size();
    if (m_socket.waitReadable(ms))
        drain();
    // True only when new bytes were kept, so datagrams for other channels or dropped ones report
    // no input.
    return m_buffer.size() > before;
}

UdpDevice::UdpDevice(std::string listenAddress, int port)
    : m_address(std::move(listenAddress)), m_port(port), m_socket(std::make_unique<QUdpSocket>()) {}

UdpDevice::~UdpDevice() = default;

Status UdpDevice::open(const LineSettings&) {
    QHostAddress address;
    // Only an IP address literal is accepted, not a host name.
    if (!address.setAddress(QString::fromStdString(m_address)))
        return makeError("not an IP address: '" + m_address + "'", "udp");
    if (m_port < 0 || m_port > 65535)
        return makeError("UDP port out of range", "udp:" + m_address);
    m_buffer.clear();
    // Port 0 passes the range check and binds to a port the system chooses; boundPort reports it.
    if (!m_socket->bind(address, static_cast<quint16>(m_port)))
        return makeError("cannot listen: " + m_socket->errorString().toStdString(),
                         "udp:" + m_address + ":" + std::to_string(m_port));
    return {};
}

void UdpDevice::close() { m_socket->close(); }

bool UdpDevice::isOpen() const { return m_socket->state() == QAbstractSocket::BoundState; }

std::uint16_t UdpDevice::boundPort() const { return m_socket->localPort(); }

void UdpDevice::drain() {
    while (m_socket->hasPendingDatagrams()) {
        QNetworkDatagram d = m_socket->receiveDatagram();
        keep(m_buffer, std::string_view(d.data().constData(), static_cast<size_t>(d.data().size())), m_dropped);
    }
}

std::int64_t UdpDevice::bytesAvailable() {
    // When nothing is pending, polls the socket once without waiting, so data that arrived in the
    // meantime is counted.
    if (!m_socket->hasPendingDatagrams())
        m_socket->waitForReadyRead(0);
    drain();
    return static_cast<std::int64_t>(m_buffer.size());
}

std::string UdpDevice::read(std::size_t max) {
    drain();
    std::string out = m_buffer.substr(0, max);
    m_buffer.erase(0, out.size());
    return out;
}

bool UdpDevice::waitForInput(int ms) {
    std::size_t before = m_buffer.size();
    // Pending datagrams are drained without waiting; otherwise it waits up to ms, and a negative
    // ms is treated as zero.
    if (m_socket->hasPendingDatagrams() || m_socket->waitForReadyRead(ms < 0 ? 0 : ms))
        drain();
    return m_buffer.size() > before;
}

} // namespace wavelo::chron
