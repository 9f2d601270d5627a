#pragma once
// What carries the bytes of a timing link: a serial port, a UDP port, a local datagram socket, or
// bytes held in memory (captures, tests). The link above it does the look-ahead and time-outs.

#include "core/Outcome.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::chron {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

struct LineSettings {
    int baud = 9600; // 0: "Custom", the device keeps its rate
    int dataBits = 7;
    Parity parity = Parity::Even;
    StopBits stopBits = StopBits::One;
    bool operator==(const LineSettings&) const = default;
};

class ByteDevice {
public:
    virtual ~ByteDevice() = default;
    virtual Status open(const LineSettings& line) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual Status applySettings(const LineSettings&) { return {}; }
    // Bytes readable now, without waiting.
    virtual std::int64_t bytesAvailable() = 0;
    virtual std::string read(std::size_t max) = 0;
    virtual bool write(std::string_view bytes) = 0;
    // Waits up to `ms` for more input; true when some arrived.
    virtual bool waitForInput(int ms) = 0;
    // True when no byte will ever arrive beyond those already there (a capture in memory):
    // waiting is pointless and time-outs end at once.
    virtual bool finite() const { return false; }
    // Input dropped because a buffer was full (datagram carriers); counted, never silent.
    virtual std::int64_t droppedBytes() const { return 0; }
    // The carrier went away under an open link (a USB adapter unplugged): why, empty while it is
    // fine. The link closes it and opens it again by its name until it returns.
    virtual std::string lostReason() { return {}; }
};

// A capture held in memory; writes are collected.
class MemoryDevice : public ByteDevice {
public:
    explicit MemoryDevice(std::string bytes = {}) : m_in(std::move(bytes)) {}
    Status open(const LineSettings&) override {
        m_open = true;
        return {};
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    std::int64_t bytesAvailable() override { return static_cast<std::int64_t>(m_in.size() - m_pos); }
    std::string read(std::size_t max) override;
    bool write(std::string_view bytes) override {
        m_out.append(bytes);
        return true;
    }
    bool waitForInput(int) override { return false; }
    bool finite() const override { return true; }
    const std::string& written() const { return m_out; }

private:
    std::string m_in;
    std::size_t m_pos = 0;
    std::string m_out;
    bool m_open = false;
};

// Datagram carriers keep at most this many received bytes that nobody has read yet.
constexpr std::size_t kDatagramBufferCap = 64 * 1024;

// Port names: a device path ("/dev/ttyUSB0") is a serial port; "udp:PORT" or "udp:ADDRESS:PORT"
// listens for UDP datagrams; "local:TITLE" or "local:TITLE#CHANNEL" receives on the local
// datagram socket named TITLE.
std::unique_ptr<ByteDevice> makeDevice(const std::string& portName);

// Serial ports present on the system, sorted by device path.
Outcome<std::vector<std::string>> listSerialPorts();

} // namespace wavelo::chron
