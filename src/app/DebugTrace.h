#pragma once
// The optional debug trace: when "Special"/"DebugFile" names a file, every traced event adds a
// line "hh:nn:ss :  text" and the whole trace is written to the file after each line.

#include <QTime>
#include <functional>
#include <string>
#include <vector>

namespace wavelo::core {
class IniFileBase;
} // namespace wavelo::core

namespace wavelo::app {

using core::IniFileBase;

class DebugTrace {
public:
    using Clock = std::function<QTime()>;
    explicit DebugTrace(std::string path = {}, Clock clock = {});
    // From the program settings; "$" or empty means no trace.
    static DebugTrace fromSettings(const core::IniFileBase& settings, Clock clock = {});

    bool enabled() const { return !m_path.empty(); }
    void trace(const std::string& text);
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::string m_path;
    Clock m_clock;
    std::vector<std::string> m_lines;
};

} // namespace wavelo::app
