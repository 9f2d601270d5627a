/*
 * Watches a folder with a one-second QTimer while the driver is active and turns new Dolphin race
 * files into queued records. On activation, ModeChanged clears all state and marks the files
 * already present as taken. Each scan records the candidates' sizes and takes a file when its
 * non-zero size equals the size seen at the previous look. It parses the file with DolphinRace and
 * queues the records, and ReadRecord hands them out one at a time.
 */
#include "chron/DolphinClock.h"

#include "chron/DolphinRace.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace wavelo::chron {

namespace {
// Larger than any race file; a bigger file is no race file and is not read.
constexpr qint64 kMaxFileBytes = 256 * 1024;
} // namespace

// The timer is owned here and its lambda captures this; the timer is destroyed together with the
// clock.
DolphinClock::DolphinClock(IChronHost& host, TVelComPort& port, TimingPrompter& prompter, TimingOptions options)
    : TClock(host, port, prompter, std::move(options)), m_scan(std::make_unique<QTimer>()) {
    m_scan->setInterval(kScanMs);
    QObject::connect(m_scan.get(), &QTimer::timeout, [this] { scanFolder(); });
}

DolphinClock::~DolphinClock() = default;

void DolphinClock::SetDefaults() {
    TClock::SetDefaults();
    m_caps.UsesPort = false;
    m_caps.HasManualTimes = true;
    m_caps.TakeManualDefault = true;
}

std::string DolphinClock::folder() const {
    return m_options.watchFolder.empty() ? m_port.portName() : m_options.watchFolder;
}

// Existing files are marked before the timer starts, so the first scan already skips them.
void DolphinClock::ModeChanged() {
    if (active()) {
        m_taken.clear();
        m_sizes.clear();
        m_queue.clear();
        skipExisting();
        m_scan->start();
    } else {
        m_scan->stop();
    }
}

static QStringList raceFiles(const QDir& dir) {
    return dir.entryList({"*.do3", "*.do4", "*.DO3", "*.DO4"}, QDir::Files, QDir::Name);
}

void DolphinClock::skipExisting() {
    QDir dir(QString::fromStdString(folder()));
    for (const QString& f : raceFiles(dir))
        m_taken.insert(f.toStdString());
}

int DolphinClock::scanFolder() {
    QDir dir(QString::fromStdString(folder()));
    if (!dir.exists()) {
        // The empty key in m_sizes records that the missing folder has been warned about. It is
        // erased once the folder exists again, so a later loss warns again.
        if (m_sizes.count(std::string()) == 0) {
            warn("folder " + folder() + " not found");
            m_sizes[std::string()] = 0; // warned once
        }
        return 0;
    }
    m_sizes.erase(std::string());
    int taken = 0;
    for (const QString& name : raceFiles(dir)) {
        std::string key = name.toStdString();
        if (m_taken.count(key))
            continue;
        QFile file(dir.filePath(name));
        qint64 size = file.size();
        auto it = m_sizes.find(key);
        // A file seen at 812 bytes and then again at 812 is taken on the second look. A file at 0
        // bytes is never taken while it stays empty.
        if (it == m_sizes.end() || it->second != size || size == 0) {
            m_sizes[key] = size;
            continue;
        }
        m_sizes.erase(it);
        m_taken.insert(key);
        ++taken;
        // A file that is too large or cannot be opened still counts as taken and is not tried
        // again.
        if (size > kMaxFileBytes || !file.open(QIODevice::ReadOnly)) {
            warn(key + ": " +
                 (size > kMaxFileBytes ? std::string("too large for a race file") : file.errorString().toStdString()));
            continue;
        }
        QByteArray bytes = file.readAll();
        auto race = DolphinRace::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (!race) {
            warn(key + ": " + race.error().text());
            continue;
        }
        for (const auto& w : race->warnings)
            warn(key + ": " + w);
        for (auto& r : race->records())
            m_queue.add(std::move(r));
    }
    // Only set here; ReadRecord clears it when the queue runs empty.
    if (!m_queue.empty())
        m_dataWithoutPort = true;
    return taken;
}

std::optional<TLineRec> DolphinClock::ReadRecord() {
    auto r = m_queue.take();
    m_dataWithoutPort = !m_queue.empty();
    return r;
}

} // namespace wavelo::chron
