/*
 * Keeps timestamped trace lines in memory and, after each new line, rewrites the whole list to the
 * configured file. A path of "$" becomes empty, which turns tracing off.
 */
#include "app/DebugTrace.h"

#include "app/SettingsTypes.h"

namespace wavelo::app {

DebugTrace::DebugTrace(std::string path, Clock clock) : m_path(std::move(path)), m_clock(std::move(clock)) {
    if (m_path == "$")
        m_path.clear();
    // Without a clock, each line is stamped with the current local time.
    if (!m_clock)
        m_clock = [] { return QTime::currentTime(); };
}

DebugTrace DebugTrace::fromSettings(const IniFileBase& settings, Clock clock) {
    return DebugTrace(settings.readString("Special", "DebugFile", "$"), std::move(clock));
}

void DebugTrace::trace(const std::string& text) {
    if (!enabled())
        return;
    m_lines.push_back(m_clock().toString(QStringLiteral("HH:mm:ss")).toStdString() + " :  " + text);
    // Because every line is rewritten each time, lines from a failed write still reach the file on
    // the next successful one.
    std::string all;
    for (const auto& l : m_lines)
        all += l + "\n";
    // A trace that cannot be written must not disturb the program it traces.
    (void)writeFileAtomically(m_path, all);
}

} // namespace wavelo::app
