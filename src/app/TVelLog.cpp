/*
 * Joins the log lines, each ending in a newline, and writes them atomically; title, info and
 * header lines are left out.
 */
#include "app/TVelLog.h"

#include "app/SettingsTypes.h"

namespace wavelo::app {

std::string TVelLog::text() const {
    std::string out;
    for (const auto& l : m_lines)
        out += l + "\n";
    return out;
}

Status TVelLog::save(const std::string& path) const { return writeFileAtomically(path, text()); }

} // namespace wavelo::app
