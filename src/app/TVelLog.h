#pragma once
// The operation log an import or check fills while it runs and shows at its end: heading lines
// are stored as "> text", detail lines as three blanks and the text.

#include "core/Outcome.h"

#include <string>
#include <vector>

namespace wavelo::app {

class TVelLog {
public:
    TVelLog(std::string title = {}, std::string info = {}) : m_title(std::move(title)), m_info(std::move(info)) {}

    void heading(const std::string& text) { m_lines.push_back("> " + text); }
    void detail(const std::string& text) { m_lines.push_back("   " + text); }
    void addHeaderLine(const std::string& text) { m_headerLines.push_back(text); }
    void setTitle(std::string t) { m_title = std::move(t); }
    void setInfo(std::string t) { m_info = std::move(t); }

    bool isEmpty() const { return m_lines.empty(); }
    const std::string& title() const { return m_title; }
    const std::string& info() const { return m_info; }
    const std::vector<std::string>& headerLines() const { return m_headerLines; }
    const std::vector<std::string>& lines() const { return m_lines; }

    // The text the save command writes: the lines, one per line.
    std::string text() const;
    Status save(const std::string& path) const;

private:
    std::string m_title, m_info;
    std::vector<std::string> m_headerLines;
    std::vector<std::string> m_lines;
};

} // namespace wavelo::app
