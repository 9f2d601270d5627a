#pragma once
// A serial port by device path, through QSerialPort. No flow control, DTR on, RTS off.

#include "chron/ByteDevice.h"

#include <memory>

class QSerialPort;

namespace wavelo::chron {

class SerialDevice : public ByteDevice {
public:
    explicit SerialDevice(std::string path);
    ~SerialDevice() override;
    Status open(const LineSettings& line) override;
    void close() override;
    bool isOpen() const override;
    Status applySettings(const LineSettings& line) override;
    std::int64_t bytesAvailable() override;
    std::string read(std::size_t max) override;
    bool write(std::string_view bytes) override;
    bool waitForInput(int ms) override;
    std::string lostReason() override;

private:
    std::string m_path;
    std::unique_ptr<QSerialPort> m_port;
};

} // namespace wavelo::chron
