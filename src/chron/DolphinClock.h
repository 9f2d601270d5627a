#pragma once
// Takes the race files the Dolphin base station writes into a folder (see DolphinRace.h) as back-up
// times: each new "*.do3" / "*.do4" file becomes one heat of manual ("M") records. No serial line.
//
// Files already in the folder when the driver is switched on are not taken (they belong to races
// before it). A file is taken once, when its size has stayed the same over two looks, so a file
// still being written is not read half. Unreadable files and bad lines are warned about.
#include "chron/ChronDataBuf.h"
#include "chron/Clock.h"

#include <map>
#include <memory>
#include <set>

class QTimer;

namespace wavelo::chron {

class DolphinClock : public TClock {
public:
    DolphinClock(IChronHost& host, TVelComPort& port, TimingPrompter& prompter, TimingOptions options = {});
    ~DolphinClock() override;
    void SetDefaults() override;
    std::optional<TLineRec> ReadRecord() override;
    void ModeChanged() override;

    // The folder watched: the option's folder, else the port name.
    std::string folder() const;
    // One look at the folder (the timer's work, every second while active): queues the records of
    // the files that are complete and new. Returns the number of files taken.
    int scanFolder();
    // Marks the files now in the folder as seen.
    void skipExisting();
    const std::set<std::string>& takenFiles() const { return m_taken; }

    static constexpr int kScanMs = 1000;

private:
    std::set<std::string> m_taken;
    std::map<std::string, std::int64_t> m_sizes; // candidates: size at the last look
    TLineRecQueue m_queue;
    std::unique_ptr<QTimer> m_scan;
};

} // namespace wavelo::chron
