/*
 * Turns the compiled-in text into named sections of code/name pairs, once, for a single shared
 * instance. The constructor reads line by line: "[NAME]" opens a section and "code=name" lines are
 * added to the section opened last. Lookups scan the sections and entries in order and compare
 * codes after toUpperUtf8 on both sides.
 */
#include "core/values/Nations.h"

#include "core/values/TextLists.h"

namespace wavelo::core {

const Nations& Nations::instance() {
    static const Nations nations;
    return nations;
}

Nations::Nations() {
    std::string_view data = detail::kNationsData;
    // Entry lines before the first header have no section and are ignored.
    std::vector<CodeName>* current = nullptr;
    for (const std::string& raw : splitList(data, '\n')) {
        std::string line = trim(raw);
        if (line.empty())
            continue;
        if (line.front() == '[' && line.back() == ']') {
            m_sections.emplace_back(line.substr(1, line.size() - 2), std::vector<CodeName>{});
            // The pointer is taken again after each new section, so a reallocation of m_sections
            // never leaves it on an old vector.
            current = &m_sections.back().second;
            continue;
        }
        size_t eq = line.find('=');
        // Lines without '=' are dropped. For repeated section names or codes, the first one wins
        // on lookup.
        if (current && eq != std::string::npos)
            current->emplace_back(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
}

std::vector<std::string> Nations::sections() const {
    std::vector<std::string> names;
    for (const auto& s : m_sections)
        names.push_back(s.first);
    return names;
}

const std::vector<CodeName>& Nations::section(std::string_view name) const {
    // A static empty list lets a missing section still return a reference that stays valid.
    static const std::vector<CodeName> none;
    for (const auto& s : m_sections)
        if (s.first == name)
            return s.second;
    return none;
}

namespace {
std::string find(const std::vector<CodeName>& list, std::string_view code) {
    // Returns the name of the first case-insensitive code match, or an empty string when none
    // matches.
    const std::string key = toUpperUtf8(code);
    for (const auto& [c, n] : list)
        if (toUpperUtf8(c) == key)
            return n;
    return {};
}
} // namespace

std::string Nations::nationName(std::string_view code) const { return find(section("NATIONS"), code); }

std::string Nations::postcodeOf(std::string_view nation) const { return find(section("NATIONS_POSTCODES"), nation); }

const std::vector<CodeName>& Nations::regions(std::string_view nation) const {
    const std::string n = toUpperUtf8(nation);
    // The nation is upper-cased to build "REGIONS_<nation>". An empty or missing regions section
    // falls back to "STATES_<nation>".
    const auto& r = section("REGIONS_" + n);
    return r.empty() ? section("STATES_" + n) : r;
}

std::string Nations::regionName(std::string_view code, std::string_view nation) const {
    // A blank code gives an empty name without a search.
    if (trim(code).empty())
        return {};
    return find(regions(nation), trim(code));
}

std::vector<std::string> Nations::helpLines(const std::vector<CodeName>& entries) {
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const auto& [c, n] : entries)
        lines.push_back(c + " - " + n);
    return lines;
}

} // namespace wavelo::core
