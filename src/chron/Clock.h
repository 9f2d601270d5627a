#pragma once
// The base of every timing driver: polls the link, lets the concrete driver decode records,
// filters them, keeps them in the timing buffer by mode and hands them to the subscribers.

#include "chron/ChronDataBuf.h"
#include "chron/ComPort.h"
#include "chron/LineRec.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace wavelo::core {
class IniFileBase;
}

namespace wavelo::chron {

class Deadline;

// What the driver asks of the timing setup window.
class IChronHost {
public:
    virtual ~IChronHost() = default;
    virtual void ShowConnection(int /*state: 0 none, 1 connected, 2 no connection*/) {}
    virtual void HideStatusWindow() {}
    virtual bool TakeEventHeat() { return false; }
    virtual bool TakeManualTimes() { return false; }
    virtual void CorrectEventHeat() {}
    virtual void TranslateEventHeat(std::int32_t& /*eventNo*/, std::string& /*heatText*/) {}
    virtual void RefreshStatus(bool /*resetRunningTime*/) {}
    virtual bool PoolHasLaneZero() { return false; }
};

// Questions and warnings of the timing interface, by language-text id. The program shows them
// with its language texts; tests answer them.
class TimingPrompter {
public:
    virtual ~TimingPrompter() = default;
    virtual bool AskYesNo(const std::string& textId) = 0;
    // `detail` (a port name) is shown after the text as "%s  (%s)".
    virtual void ShowNotice(const std::string& textId, const std::string& detail) = 0;
    virtual void Beep() {}
};

// Answers every question with the given answer and remembers what was asked and shown.
class RecordingPrompter : public TimingPrompter {
public:
    explicit RecordingPrompter(bool answer = true) : m_answer(answer) {}
    bool AskYesNo(const std::string& textId) override {
        asked.push_back(textId);
        return m_answer;
    }
    void ShowNotice(const std::string& textId, const std::string& detail) override {
        notices.push_back(textId + "  (" + detail + ")");
    }
    void Beep() override { ++beeps; }
    void setAnswer(bool a) { m_answer = a; }
    std::vector<std::string> asked, notices;
    int beeps = 0;

private:
    bool m_answer;
};

struct TimingOptions {
    bool chkConfDelClock = true;              // ask before timing data is thrown away
    std::map<std::string, std::string> ports; // section "Ports": port name -> settings text
    std::string replayFile;                   // empty: none
    std::string watchFolder;                  // drivers that take files: the folder (empty: the port name)
};

// The site's own line settings ("Ports" of the program settings, kept by hand): port name ->
// settings text. Whoever opens a link passes them on, so a console at 9600 8N1 connects although
// its system's defaults say otherwise.
std::map<std::string, std::string> portOverrides(const core::IniFileBase& programSettings);

enum ClockMode { ModeOff = 0, ModeHeat = 1, ModeSplit = 2, ModeTest = 3 };

struct ClockCaps {
    bool TakeManualDefault = false;
    bool ReportsEventHeat = true;
    bool CodedEventNumbers = false;
    bool AutoModeCapable = false;
    bool AutoFollowCapable = false;
    bool HasManualTimes = false;
    bool ModeSelectable = true;
    bool Polled = true;
    bool UsesPort = true;
};

class TClock {
public:
    using Subscriber = std::function<void(const TLineRec&)>;
    static constexpr int kPollMs = 20;
    static constexpr int kFrameTimeoutTicks = 10;

    TClock(IChronHost& host, TVelComPort& port, TimingPrompter& prompter, TimingOptions options = {});
    virtual ~TClock();
    TClock(const TClock&) = delete;
    TClock& operator=(const TClock&) = delete;

    // Call once after construction (the virtual defaults of the concrete driver apply then).
    void init() { SetDefaults(); }

    virtual void SetDefaults();
    virtual void ResetHeat() {}
    virtual std::optional<TLineRec> ReadRecord() = 0;
    virtual void HeatCompleted() {}
    virtual void ModeChanged() {}
    virtual bool HasResults() const;

    void Subscribe(Subscriber subscriber) { m_subscribers.push_back(std::move(subscriber)); }
    // True when the driver is in the requested mode afterwards.
    bool SetMode(int mode);
    int mode() const { return m_mode; }
    bool active() const { return m_mode != ModeOff; }

    bool HasData() const;
    bool HeatEmpty() const;
    void StartNewHeat();
    bool FinishHeat();
    void ConsumeFirst();
    void Flush();
    std::optional<TLineRec> LaneRecord(int lane) const;
    std::string LaneRemark(int lane) const;
    int PendingCount() const;

    bool Contains(int eventNo, const std::string& heatText) const;
    bool Select(int eventNo, const std::string& heatText);
    bool DeleteSelected();
    std::optional<TLineRec> NextSelected(bool remove);

    // One poll round; the timer calls it every 20 ms while the driver is active.
    void poll();
    bool pollTimerActive() const;

    int currentEvent() const { return m_eventNo; }
    const std::string& currentHeat() const { return m_heatText; }
    const ClockCaps& caps() const { return m_caps; }
    TChronDataBuf& buffer() { return m_buffer; }
    const TChronDataBuf& buffer() const { return m_buffer; }
    TVelComPort& port() { return m_port; }
    // The driver holds records that need no further input.
    bool holdsRecords() const { return m_dataWithoutPort; }
    // Records refused because their lane was outside 0..10.
    int rejectedLanes() const { return m_rejectedLanes; }
    // Input the driver could not use: dropped, counted, and the first kWarningsKept kept with
    // the place where it was found ("byte 120: ...", "line 4: ...").
    static constexpr std::size_t kWarningsKept = 200;
    int warningCount() const { return m_warningCount; }
    const std::vector<std::string>& warnings() const { return m_warnings; }
    // The operator corrects the event and heat the driver goes on with.
    void setCurrentEventHeat(std::int32_t eventNo, std::string heatText);

protected:
    // The bytes between the next start byte and the end byte that follows within 10 ticks;
    // empty when none. A start byte found after `resyncAfter` bytes of a frame means its end
    // byte was lost: reading starts again there, so one damaged byte costs only its own message
    // and never swallows the next one. -1: the body may hold the start byte anywhere.
    std::string ReadFramed(std::uint8_t startByte, std::uint8_t endByte, int resyncAfter = -1);
    // As ReadFramed, but tells "no frame found" (nothing) apart from an empty frame.
    std::optional<std::string> readFrame(std::uint8_t startByte, std::uint8_t endByte, int resyncAfter = -1);
    bool WaitForBytes(int n, int ticks);
    // Waits for more input until `deadline`; false when none can come in time (passed, a finite
    // source at its end, or the link gone).
    bool waitMore(const Deadline& deadline);
    // The bytes before the next `endByte` (which is consumed as well). Nothing is consumed when the
    // end byte does not come within `ticks`, or when the line would outgrow the look-ahead buffer
    // (`tooLong` set; the caller decides what to drop).
    std::optional<std::string> readLine(std::uint8_t endByte, int ticks, bool* tooLong = nullptr);
    void StoreRecord(const TLineRec& rec);
    void warn(std::string text);
    // "byte N", N counting from 0 the bytes the link has handed out since it was opened.
    static std::string byteAt(std::int64_t offset) { return "byte " + std::to_string(offset); }

    IChronHost& m_host;
    TVelComPort& m_port;
    TimingPrompter& m_prompter;
    TimingOptions m_options;
    ClockCaps m_caps;
    bool m_dataWithoutPort = false;

private:
    void startTimer();
    void stopTimer();
    bool laneInRange(const TLineRec& rec);

    int m_mode = ModeOff;
    std::int32_t m_eventNo = 0;
    std::string m_heatText;
    TChronDataBuf m_buffer;
    std::vector<Subscriber> m_subscribers;
    std::unique_ptr<QTimer> m_timer;
    bool m_polling = false;
    int m_rejectedLanes = 0;
    int m_warningCount = 0;
    std::vector<std::string> m_warnings;
};

} // namespace wavelo::chron
