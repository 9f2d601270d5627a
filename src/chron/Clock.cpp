/*
 * Implements the driver base, in which a single-shot 20 ms Qt timer calls poll. Poll pulls records
 * from the concrete driver's ReadRecord, filters and corrects them, and passes each to the
 * subscribers. The first subscriber is StoreRecord, which files each record into the buffer by
 * mode. SetMode opens and closes the port, applies per-port settings texts and seeds heat mode
 * with an empty heat, while the heat, split and selection methods read and trim that buffer. The
 * protected frame and line readers peek ahead in the port, consuming a message only once it is
 * complete and waiting on a deadline in between.
 */
#include "chron/Clock.h"

#include "core/settings/TVelIniFile.h"

#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <exception>

namespace wavelo::chron {

// Copies every key and value of the Ports section unchanged; a later duplicate key overwrites an
// earlier one.
std::map<std::string, std::string> portOverrides(const core::IniFileBase& programSettings) {
    std::map<std::string, std::string> out;
    for (auto& [key, value] : programSettings.readSectionValues("Ports"))
        out[key] = value;
    return out;
}

namespace {
// Trims only spaces, not tabs or line ends; an empty or all-space string gives an empty one, and "
// 0.61 " becomes "0.61".
std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}
// A poll round hands over at most this many records, so a flood cannot freeze the program.
constexpr int kMaxRecordsPerRound = 1000;
} // namespace

TClock::TClock(IChronHost& host, TVelComPort& port, TimingPrompter& prompter, TimingOptions options)
    : m_host(host), m_port(port), m_prompter(prompter), m_options(std::move(options)),
      m_timer(std::make_unique<QTimer>()) {
    // Single-shot: poll restarts the timer itself at the end of each round, so rounds never
    // overlap and a slow round delays the next.
    m_timer->setSingleShot(true);
    m_timer->setInterval(kPollMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { poll(); });
    // StoreRecord is subscribed first, so the buffer holds a record before any later subscriber
    // sees it.
    m_subscribers.push_back([this](const TLineRec& r) { StoreRecord(r); });
}

TClock::~TClock() = default;

void TClock::SetDefaults() {
    m_caps = ClockCaps{};
    // 9600 baud, 7 data bits, even parity, one stop bit; drivers that override SetDefaults call
    // this first and then set their own line.
    m_port.setLine(LineSettings{9600, 7, Parity::Even, StopBits::One});
}

bool TClock::HasResults() const { return m_mode == ModeSplit || (m_mode == ModeHeat && HasData()); }

bool TClock::HasData() const {
    switch (m_mode) {
    // The last heat is the one still being filled, so heat mode has data only once a second heat
    // exists.
    case ModeHeat: return m_buffer.count() > 1;
    case ModeSplit:
    case ModeTest: return !m_buffer.empty();
    default: return false;
    }
}

bool TClock::HeatEmpty() const {
    if (m_mode != ModeHeat || m_buffer.empty())
        return true;
    // lastHeat is not const, hence the cast; it is only read here.
    return !const_cast<TChronDataBuf&>(m_buffer).lastHeat().hasTime();
}

void TClock::startTimer() {
    // During a poll round the round itself restarts the timer, so starting it here is skipped.
    if (!m_polling)
        m_timer->start();
}

void TClock::stopTimer() { m_timer->stop(); }

bool TClock::pollTimerActive() const { return m_timer->isActive() || m_polling; }

bool TClock::SetMode(int mode) {
    // Asking for the current mode closes, asks and resets nothing.
    if (mode == m_mode)
        return true;
    if (m_mode != ModeOff) {
        // M105 is asked only when data would be lost and the option asks for confirmation; a No
        // keeps the old mode and returns false.
        bool nothingToLose = !HasData() && HeatEmpty();
        if (!nothingToLose && m_options.chkConfDelClock && !m_prompter.AskYesNo("M105"))
            return false;
        m_eventNo = 0;
        m_heatText.clear();
        m_port.Close();
        stopTimer();
        m_buffer.clear();
    }
    m_mode = mode;
    bool failed = false;
    if (mode != ModeOff) {
        SetDefaults();
        if (m_caps.UsesPort) {
            // A settings text found for the port name is applied before opening; if applying
            // fails, a warning is logged and the port opens anyway.
            auto it = m_options.ports.find(m_port.portName());
            if (it != m_options.ports.end()) {
                if (Status s = m_port.ApplySettingsText(it->second); !s)
                    qWarning("timing: [Ports] %s: %s", m_port.portName().c_str(), s.error().text().c_str());
            }
            if (Status s = m_port.OpenWithReplay(m_options.replayFile); !s) {
                qWarning("timing: %s", s.error().text().c_str());
                failed = true;
            }
        }
        if (!failed) {
            // The timer starts only for polled drivers, and for port drivers only when the port
            // reports connected.
            if ((!m_caps.UsesPort || m_port.Connected()) && m_caps.Polled)
                startTimer();
            // Heat mode starts with one empty heat that collects arrivals.
            if (mode == ModeHeat)
                m_buffer.appendHeat();
        }
    } else {
        m_port.Close();
    }
    // An open failure shows M106 with the port name and leaves the driver off, so the call returns
    // false and ModeChanged is skipped.
    if (failed) {
        m_prompter.ShowNotice("M106", m_port.portName());
        m_port.Close();
        stopTimer();
        m_buffer.clear();
        m_mode = ModeOff;
    }
    m_host.RefreshStatus(true);
    ResetHeat();
    if (m_mode == mode)
        ModeChanged();
    return m_mode == mode;
}

void TClock::StartNewHeat() {
    // HeatCompleted runs while the old heat is still last in the buffer, before the new empty heat
    // is appended.
    HeatCompleted();
    m_buffer.appendHeat();
    ResetHeat();
}

bool TClock::FinishHeat() {
    bool hadTimes = false;
    // Only a heat holding a time is closed, so calling this twice in a row adds no empty heat.
    if (m_mode == ModeHeat && !HeatEmpty()) {
        StartNewHeat();
        hadTimes = true;
    }
    m_host.RefreshStatus(true);
    return hadTimes;
}

void TClock::ConsumeFirst() {
    // In heat mode this guard keeps the only, still-filling heat from being deleted.
    if (HasData())
        m_buffer.deleteFirst();
    m_host.RefreshStatus(false);
}

void TClock::Flush() {
    m_buffer.clear();
    if (m_mode == ModeHeat)
        m_buffer.appendHeat();
    m_eventNo = 0;
    m_heatText.clear();
    ResetHeat();
}

std::optional<TLineRec> TClock::LaneRecord(int lane) const {
    if (m_buffer.empty())
        return std::nullopt;
    auto& buf = const_cast<TChronDataBuf&>(m_buffer);
    if (m_mode == ModeHeat) {
        if (lane < 0 || lane >= kLaneCount)
            return std::nullopt;
        // The first heat is the oldest in the buffer; when no heat is completed yet it is the one
        // still filling.
        return buf.firstHeat().Lanes[static_cast<size_t>(lane)];
    }
    if (m_mode == ModeSplit || m_mode == ModeTest)
        return buf.firstRecord();
    return std::nullopt;
}

std::string TClock::LaneRemark(int lane) const {
    if (m_mode != ModeHeat || m_buffer.empty() || lane < 0 || lane >= kLaneCount)
        return {};
    return const_cast<TChronDataBuf&>(m_buffer).firstHeat().Remarks[static_cast<size_t>(lane)];
}

int TClock::PendingCount() const {
    if (m_mode == ModeHeat)
        return std::max(0, m_buffer.count() - 1);
    return m_buffer.PendingTimes();
}

bool TClock::Contains(int eventNo, const std::string& heatText) const {
    return m_mode == ModeSplit && m_buffer.Contains(eventNo, heatText);
}

bool TClock::Select(int eventNo, const std::string& heatText) {
    if (m_mode != ModeSplit)
        return false;
    m_buffer.Select(eventNo, heatText);
    return true;
}

bool TClock::DeleteSelected() {
    if (m_mode != ModeSplit)
        return false;
    m_buffer.DeleteSelected();
    return true;
}

std::optional<TLineRec> TClock::NextSelected(bool remove) {
    if (m_mode != ModeSplit)
        return std::nullopt;
    auto r = m_buffer.NextSelected(remove);
    m_host.RefreshStatus(false);
    return r;
}

bool TClock::laneInRange(const TLineRec& rec) {
    // Lanes 0 to kLaneCount-1 pass; every refusal is counted in rejectedLanes.
    if (rec.Lane >= 0 && rec.Lane < kLaneCount)
        return true;
    ++m_rejectedLanes;
    qWarning("timing: record for lane %d refused (lanes are 0 to 10)", static_cast<int>(rec.Lane));
    return false;
}

void TClock::warn(std::string text) {
    // The count saturates instead of overflowing; only the first kWarningsKept texts are logged
    // and kept, later ones are only counted.
    if (m_warningCount < INT32_MAX)
        ++m_warningCount;
    if (m_warnings.size() < kWarningsKept) {
        qWarning("timing: %s", text.c_str());
        m_warnings.push_back(std::move(text));
    }
}

void TClock::setCurrentEventHeat(std::int32_t eventNo, std::string heatText) {
    m_eventNo = eventNo;
    m_heatText = std::move(heatText);
    m_host.RefreshStatus(false);
}

void TClock::StoreRecord(const TLineRec& rec) {
    // Keep-alive records leave the current event and heat unchanged.
    if (rec.Kind != kind::KeepAlive) {
        m_eventNo = rec.EventNo;
        m_heatText = rec.HeatText;
    }
    switch (m_mode) {
    case ModeHeat:
        // A new-heat or summary record opens a new heat only when the current one holds a time, so
        // repeated markers give no empty heats.
        if (rec.Kind == kind::NewHeat || rec.Kind == kind::Summary) {
            if (!HeatEmpty())
                StartNewHeat();
        } else if (rec.Kind == kind::Arrival) {
            if (laneInRange(rec))
                m_buffer.lastHeat().Lanes[static_cast<size_t>(rec.Lane)] = rec;
        } else if (rec.Kind == kind::Reaction) {
            if (laneInRange(rec))
                m_buffer.lastHeat().Remarks[static_cast<size_t>(rec.Lane)] = trimmed(rec.Remark);
        }
        break;
    case ModeSplit:
        // Split mode drops keep-alive and summary records; test mode keeps every record.
        if (rec.Kind != kind::KeepAlive && rec.Kind != kind::Summary)
            m_buffer.appendRecord(rec);
        break;
    case ModeTest: m_buffer.appendRecord(rec); break;
    default: break;
    }
}

void TClock::poll() {
    // Calls during a running round, or while the driver is off, do nothing.
    if (m_polling || m_mode == ModeOff)
        return;
    m_polling = true;
    // The timer is stopped while the round runs so nothing fires during it, and is restarted at
    // the end.
    m_timer->stop();
    try {
        for (int n = 0; n < kMaxRecordsPerRound; ++n) {
            bool fromPort = m_caps.UsesPort && m_port.InputCount() > 0;
            // The round ends when the port has no input and the driver holds no queued records.
            if (!fromPort && !m_dataWithoutPort)
                break;
            int before = m_caps.UsesPort ? m_port.InputCount() : 0;
            std::optional<TLineRec> rec = ReadRecord();
            if (!rec) {
                // A driver that neither consumed input nor holds records would spin here.
                if (!m_dataWithoutPort && (!m_caps.UsesPort || m_port.InputCount() >= before))
                    break;
                continue;
            }
            // Outside test mode, manual times are dropped unless the host takes them.
            if (m_mode != ModeTest && rec->isManual() && !m_host.TakeManualTimes())
                continue;
            // Lane 0 becomes lane 10 when the host's pool has no lane 0.
            if (rec->Lane == 0 && !m_host.PoolHasLaneZero())
                rec->Lane = 10;
            m_host.TranslateEventHeat(rec->EventNo, rec->HeatText);
            // Every subscriber indexes lane arrays; an impossible lane stops here.
            if (!laneInRange(*rec))
                continue;
            for (auto& s : m_subscribers)
                s(*rec);
        }
    } catch (const std::exception& e) {
        qWarning("timing: poll round ended: %s", e.what());
        m_prompter.Beep();
    }
    m_polling = false;
    // A link whose device went away keeps being polled: that is how it notices the return.
    if (m_mode != ModeOff && m_caps.Polled && (!m_caps.UsesPort || m_port.Connected() || m_port.reconnecting()))
        m_timer->start();
}

// Turns both "no frame" and an empty frame into an empty string.
std::string TClock::ReadFramed(std::uint8_t startByte, std::uint8_t endByte, int resyncAfter) {
    return readFrame(startByte, endByte, resyncAfter).value_or(std::string());
}

std::optional<std::string> TClock::readFrame(std::uint8_t startByte, std::uint8_t endByte, int resyncAfter) {
    for (;;) {
        // Bytes before the start byte are consumed and dropped; with no start byte in the input,
        // nothing is returned.
        auto b = m_port.ReadByte();
        if (!b)
            return std::nullopt;
        if (*b == startByte)
            break;
    }
    // The deadline starts only once the start byte is found.
    Deadline deadline(m_port.clock(), kFrameTimeoutTicks);
    int pos = 1;
    for (;;) {
        // A frame longer than the look-ahead cap is given up; the start byte is already consumed
        // and the rest stays unread.
        if (pos > kLookAheadCap)
            return std::nullopt;
        auto b = m_port.PeekByte(pos);
        if (!b) {
            // The bytes after the start byte stay unread for the next call.
            if (!waitMore(deadline))
                return std::nullopt;
            continue;
        }
        if (*b == endByte)
            break;
        // With resyncAfter 5, a start byte at pos 7 makes Read(7) drop the six bytes before it and
        // the new start byte, and the scan begins again behind it. A start byte at pos 5 or
        // earlier is kept as body data.
        if (*b == startByte && resyncAfter >= 0 && pos > resyncAfter) {
            m_port.Read(pos);
            pos = 1;
            continue;
        }
        ++pos;
    }
    // Position 1 is the next unread byte, so an end byte at pos 4 gives Read(3) for a three-byte
    // body, and ReadByte then drops the end byte.
    std::string body = m_port.Read(pos - 1);
    m_port.ReadByte();
    return body;
}

std::optional<std::string> TClock::readLine(std::uint8_t endByte, int ticks, bool* tooLong) {
    if (tooLong)
        *tooLong = false;
    // Negative ticks are treated as zero.
    Deadline deadline(m_port.clock(), static_cast<std::uint32_t>(std::max(ticks, 0)));
    int pos = 1;
    for (;;) {
        // Unlike readFrame, nothing has been consumed yet, so tooLong leaves the choice of what to
        // drop to the caller.
        if (pos > kLookAheadCap) {
            if (tooLong)
                *tooLong = true;
            return std::nullopt;
        }
        auto b = m_port.PeekByte(pos);
        if (!b) {
            if (!waitMore(deadline))
                return std::nullopt;
            continue;
        }
        if (*b == endByte)
            break;
        ++pos;
    }
    std::string line = m_port.Read(pos - 1);
    m_port.ReadByte();
    return line;
}

bool TClock::waitMore(const Deadline& deadline) {
    // Gives up for a passed deadline, a source that cannot grow or a lost link; otherwise it waits
    // at least 1 ms, even when the deadline is about to pass.
    if (deadline.passed() || !m_port.canGrow() || !m_port.Connected())
        return false;
    m_port.waitForInput(static_cast<int>(std::max<std::uint32_t>(deadline.remainingMs(), 1)));
    return true;
}

bool TClock::WaitForBytes(int n, int ticks) {
    Deadline deadline(m_port.clock(), static_cast<std::uint32_t>(std::max(ticks, 0)));
    // Returns true at once when n bytes are already waiting.
    while (m_port.InputCount() < n)
        if (!waitMore(deadline))
            return false;
    return true;
}

} // namespace wavelo::chron
