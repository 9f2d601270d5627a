/*
 * Wraps a QSerialPort on a device path as a ByteDevice. open names the port, caps its read buffer
 * and opens it read-write. It then applies the line settings, closing the port again if any
 * setting is refused, and finally sets no flow control, DTR on and RTS off. Reads and input checks
 * poll without blocking, or block for a bounded time in waitForInput, while write blocks until Qt
 * has drained its output. lostReason tells an unplugged or inaccessible device from a quiet one by
 * the port's error code and by whether the device path still exists.
 */
#include "chron/SerialDevice.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>

namespace wavelo::chron {

namespace {
// Caps QSerialPort's internal read buffer at 4096 bytes, so unread input beyond that is left with
// the driver until the caller reads.
constexpr qint64 kDriverBuffer = 4096;

// Maps the program's parity onto Qt's; the return after the switch is reached only for a value
// outside the enum.
QSerialPort::Parity qtParity(Parity p) {
    switch (p) {
    case Parity::None: return QSerialPort::NoParity;
    case Parity::Odd: return QSerialPort::OddParity;
    case Parity::Even: return QSerialPort::EvenParity;
    case Parity::Mark: return QSerialPort::MarkParity;
    case Parity::Space: return QSerialPort::SpaceParity;
    }
    return QSerialPort::EvenParity;
}

// Maps the program's stop bits onto Qt's; the return after the switch is reached only for a value
// outside the enum.
QSerialPort::StopBits qtStopBits(StopBits s) {
    switch (s) {
    case StopBits::One: return QSerialPort::OneStop;
    case StopBits::OneAndHalf: return QSerialPort::OneAndHalfStop;
    case StopBits::Two: return QSerialPort::TwoStop;
    }
    return QSerialPort::OneStop;
}
} // namespace

SerialDevice::SerialDevice(std::string path) : m_path(std::move(path)), m_port(std::make_unique<QSerialPort>()) {}

SerialDevice::~SerialDevice() = default;

Status SerialDevice::open(const LineSettings& line) {
    m_port->setPortName(QString::fromStdString(m_path));
    m_port->setReadBufferSize(kDriverBuffer);
    if (!m_port->open(QIODevice::ReadWrite))
        return makeError("cannot open serial port: " + m_port->errorString().toStdString(), m_path);
    // applySettings returns success on a closed port, so it only takes effect after the open
    // succeeded; a refused setting closes the port again, so a failed open leaves nothing open.
    if (Status s = applySettings(line); !s) {
        m_port->close();
        return s;
    }
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    // Modem lines do not exist on every carrier (pseudo-terminals, some USB adapters); a timing
    // system that needs DTR fails visibly anyway, so a refusal here is not fatal.
    m_port->setDataTerminalReady(true);
    m_port->setRequestToSend(false);
    // Drops any error the flow-control or modem-line calls left behind, so lostReason does not
    // read it as a lost device.
    m_port->clearError();
    return {};
}

void SerialDevice::close() {
    if (m_port->isOpen())
        m_port->close();
}

bool SerialDevice::isOpen() const { return m_port->isOpen(); }

// Every setting is tried even after one is refused, but only the first refusal is named, together
// with the port's latest error string.
Status SerialDevice::applySettings(const LineSettings& line) {
    if (!m_port->isOpen())
        return {};
    std::string refused;
    auto check = [&](bool ok, const char* what) {
        if (!ok && refused.empty())
            refused = what;
    };
    // A baud of 0 or less keeps the port's current rate.
    if (line.baud > 0)
        check(m_port->setBaudRate(line.baud), "baud rate");
    // The bit count is cast straight to Qt's DataBits, whose values are the counts 5 to 8.
    check(m_port->setDataBits(static_cast<QSerialPort::DataBits>(line.dataBits)), "data bits");
    check(m_port->setParity(qtParity(line.parity)), "parity");
    check(m_port->setStopBits(qtStopBits(line.stopBits)), "stop bits");
    if (!refused.empty())
        return makeError("serial port refuses the " + refused + ": " + m_port->errorString().toStdString(), m_path);
    return {};
}

std::int64_t SerialDevice::bytesAvailable() {
    if (!m_port->isOpen())
        return 0;
    // With Qt's buffer empty, a zero-time waitForReadyRead lets Qt pull what the driver already
    // holds, so a caller that only polls still sees fresh input.
    if (m_port->bytesAvailable() == 0)
        m_port->waitForReadyRead(0);
    return m_port->bytesAvailable();
}

std::string SerialDevice::read(std::size_t max) {
    // Takes up to max bytes already buffered, possibly none, without waiting.
    QByteArray b = m_port->read(static_cast<qint64>(max));
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

bool SerialDevice::write(std::string_view bytes) {
    if (!m_port->isOpen())
        return false;
    qint64 n = m_port->write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Waits up to 1000 ms per round until Qt has handed every queued byte to the driver; a
    // timed-out round reports failure.
    while (m_port->bytesToWrite() > 0)
        if (!m_port->waitForBytesWritten(1000))
            return false;
    return n == static_cast<qint64>(bytes.size());
}

// A device that is unplugged fails its reads with a resource error, and its path (by-id or
// ttyUSB name) goes away; either means the line is gone.
std::string SerialDevice::lostReason() {
    if (!m_port->isOpen())
        return {};
    // Resource, not-found and permission errors mean the device is gone; any other error, or none,
    // falls through to the path check.
    const auto e = m_port->error();
    if (e == QSerialPort::ResourceError || e == QSerialPort::DeviceNotFoundError || e == QSerialPort::PermissionError)
        return m_port->errorString().toStdString();
    if (!QFileInfo::exists(QString::fromStdString(m_path)))
        return "the device path is gone";
    return {};
}

// A negative wait is clamped to 0, which polls once; false on a closed port or when nothing
// arrives in time.
bool SerialDevice::waitForInput(int ms) { return m_port->isOpen() && m_port->waitForReadyRead(std::max(ms, 0)); }

Outcome<std::vector<std::string>> listSerialPorts() {
    std::vector<std::string> names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names.push_back(info.systemLocation().toStdString());
    // Sorted so the listing comes out in a stable order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace wavelo::chron
