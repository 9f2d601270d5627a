#pragma once
// Datagram carriers for a timing link and for the message channels: UDP (Qt Network) and the
// local link, a Unix-domain datagram socket under $XDG_RUNTIME_DIR/wavelo/ named after the
// receiving program's title.
//
// Local datagram layout: channel number (2 bytes, big-endian), then the message bytes. One
// datagram is one message; the channel lets one receiver serve several links.

#include "chron/ByteDevice.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QUdpSocket;

namespace wavelo::chron {

class LocalDatagramSocket {
public:
    LocalDatagramSocket() = default;
    ~LocalDatagramSocket();
    LocalDatagramSocket(const LocalDatagramSocket&) = delete;
    LocalDatagramSocket& operator=(const LocalDatagramSocket&) = delete;

    // $XDG_RUNTIME_DIR/wavelo/<title> ("/" in the title becomes "_"); empty when too long.
    static std::string pathFor(const std::string& title);
    // Receives on the socket named `title`. A stale socket file of a program that ended is
    // replaced; a live one makes this fail ("in use").
    Status bind(const std::string& title);
    void close();
    bool isBound() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // False when nobody receives under that title (nothing is sent then).
    static bool sendTo(const std::string& title, std::uint16_t channel, std::string_view message);
    // Next datagram without waiting.
    std::optional<std::pair<std::uint16_t, std::string>> receive();
    bool waitReadable(int ms);

private:
    int m_fd = -1;
    std::string m_path;
};

class LocalDevice : public ByteDevice {
public:
    // channel -1 accepts every channel.
    LocalDevice(std::string title, int channel) : m_title(std::move(title)), m_channel(channel) {}
    Status open(const LineSettings&) override;
    void close() override { m_socket.close(); }
    bool isOpen() const override { return m_socket.isBound(); }
    std::int64_t bytesAvailable() override;
    std::string read(std::size_t max) override;
    bool write(std::string_view) override { return false; }
    bool waitForInput(int ms) override;
    std::int64_t droppedBytes() const override { return m_dropped; }

private:
    void drain();
    std::string m_title;
    int m_channel;
    LocalDatagramSocket m_socket;
    std::string m_buffer;
    std::int64_t m_dropped = 0;
};

class UdpDevice : public ByteDevice {
public:
    UdpDevice(std::string listenAddress, int port);
    ~UdpDevice() override;
    Status open(const LineSettings&) override;
    void close() override;
    bool isOpen() const override;
    std::int64_t bytesAvailable() override;
    std::string read(std::size_t max) override;
    bool write(std::string_view) override { return false; }
    bool waitForInput(int ms) override;
    std::int64_t droppedBytes() const override { return m_dropped; }
    std::uint16_t boundPort() const;

private:
    void drain();
    std::string m_address;
    int m_port;
    std::unique_ptr<QUdpSocket> m_socket;
    std::string m_buffer;
    std::int64_t m_dropped = 0;
};

} // namespace wavelo::chron
