/*
 * Parses settings text into sections of lines, edits those lines by name and writes them back.
 * parse() turns each line into a Line that either holds a key and its raw value, or holds the
 * whole line as read under an empty key. serialize() rebuilds the text from the same vectors, so
 * setValue, deleteKey and eraseSection touch only the lines they name. Lookups go through find(),
 * which sees only sections with a header and returns the first whose name matches.
 */
#include "core/settings/IniDocument.h"

#include <algorithm>

namespace wavelo::core {

namespace {
// The fold covers ASCII only: bytes outside A-Z, including any non-ASCII byte, must match exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only spaces and tabs are trimmed; parse removes a trailing CR before this is called.
std::string_view trimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}
} // namespace

bool IniDocument::sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view t = trimView(line);
        // A trimmed line wrapped in brackets opens a section even if it holds '='. "[ Main ]" is
        // named "Main", and "[]" gives a header with an empty name.
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            doc.m_sections.push_back({std::string(trimView(t.substr(1, t.size() - 2))), true, {}});
            continue;
        }
        // Lines before any header go to a headerless section. serialize writes it without a
        // header, and find never returns it.
        if (doc.m_sections.empty())
            doc.m_sections.push_back({std::string(), false, {}});
        size_t eq = line.find('=');
        // Only the key is trimmed; the value is kept raw after the first '='. So " a = b " becomes
        // key "a" with value " b ", and serialize writes it back as "a= b ".
        std::string_view key = eq == std::string_view::npos ? std::string_view() : trimView(line.substr(0, eq));
        if (key.empty() || key.front() == ';' || key.front() == '#')
            doc.m_sections.back().lines.push_back({std::string(), std::string(line)});
        else
            doc.m_sections.back().lines.push_back({std::string(key), std::string(line.substr(eq + 1))});
    }
    return doc;
}

std::string IniDocument::serialize() const {
    std::string out;
    for (const auto& s : m_sections) {
        if (s.hasHeader)
            out += "[" + s.name + "]\n";
        for (const auto& l : s.lines)
            out += l.key.empty() ? l.value + "\n" : l.key + "=" + l.value + "\n";
    }
    return out;
}

IniDocument::Section* IniDocument::find(std::string_view section) {
    // When a section name repeats, only the first such section is found, so value, setValue,
    // deleteKey, keys and pairs never see the later ones.
    for (auto& s : m_sections)
        if (s.hasHeader && sameName(s.name, section))
            return &s;
    return nullptr;
}

const IniDocument::Section* IniDocument::find(std::string_view section) const {
    return const_cast<IniDocument*>(this)->find(section);
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const {
    if (const Section* s = find(section))
        for (const auto& l : s->lines)
            if (!l.key.empty() && sameName(l.key, key))
                return l.value;
    return std::nullopt;
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    Section* s = find(section);
    if (!s) {
        m_sections.push_back({std::string(section), true, {}});
        s = &m_sections.back();
    }
    for (auto& l : s->lines)
        if (!l.key.empty() && sameName(l.key, key)) {
            l.value = std::string(value);
            return;
        }
    // New keys go after the last key line, before trailing blank lines that separate sections.
    auto at = s->lines.end();
    // Example: lines ["a=1", "", ""] give an insert position of 1, so the new key follows a=1. A
    // comment line at the end is not blank, so it stays before the new key.
    while (at != s->lines.begin() && std::prev(at)->key.empty() && trimView(std::prev(at)->value).empty())
        --at;
    s->lines.insert(at, {std::string(key), std::string(value)});
}

bool IniDocument::deleteKey(std::string_view section, std::string_view key) {
    Section* s = find(section);
    if (!s)
        return false;
    // Only the first matching line is removed. A repeated key leaves its later copies, and value()
    // then returns the next one.
    auto it = std::find_if(s->lines.begin(), s->lines.end(),
                           [&](const Line& l) { return !l.key.empty() && sameName(l.key, key); });
    if (it == s->lines.end())
        return false;
    s->lines.erase(it);
    return true;
}

bool IniDocument::eraseSection(std::string_view section) {
    auto it = std::find_if(m_sections.begin(), m_sections.end(),
                           [&](const Section& s) { return s.hasHeader && sameName(s.name, section); });
    if (it == m_sections.end())
        return false;
    m_sections.erase(it);
    return true;
}

bool IniDocument::hasSection(std::string_view section) const { return find(section) != nullptr; }

std::vector<std::string> IniDocument::sections() const {
    std::vector<std::string> out;
    for (const auto& s : m_sections)
        if (s.hasHeader)
            out.push_back(s.name);
    return out;
}

std::vector<std::string> IniDocument::keys(std::string_view section) const {
    std::vector<std::string> out;
    if (const Section* s = find(section))
        for (const auto& l : s->lines)
            if (!l.key.empty())
                out.push_back(l.key);
    return out;
}

std::vector<std::pair<std::string, std::string>> IniDocument::pairs(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    if (const Section* s = find(section))
        for (const auto& l : s->lines)
            if (!l.key.empty())
                out.emplace_back(l.key, l.value);
    return out;
}

} // namespace wavelo::core
