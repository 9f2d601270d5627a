/*
 * Loads a settings file into sections of ordered lines. Comments, blank lines and lines without
 * "=" stay raw lines that a save writes back unchanged, and lines before any header form a leading
 * section with an empty name. Reads take the first matching key, compared with equalsNoCase, in
 * any section of a matching name. Each write changes the lines in memory and then rewrites the
 * whole file. A file that existed but could not be read keeps its error, and every save returns
 * that error instead of writing.
 */
#include "store/lifecycle/IniStore.h"

#include "store/engine/TableDef.h"
#include "store/values/TextLists.h"

#include <QFile>
#include <QSaveFile>

namespace wavelo::store {

// A missing file is no error: the store starts empty and the first write creates the file.
IniStore::IniStore(std::string path) : m_path(std::move(path)) {
    QFile f(QString::fromStdString(m_path));
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        m_loadError = makeError("cannot read: " + f.errorString().toStdString(), m_path);
        return;
    }
    std::string data = f.readAll().toStdString();
    // Drops a UTF-8 byte order mark, which would otherwise stick to the first header or key.
    if (data.rfind("\xEF\xBB\xBF", 0) == 0)
        data.erase(0, 3);
    m_sections.push_back({"", {}});
    for (auto line : splitList(data, '\n')) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string t = trim(line);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            m_sections.push_back({t.substr(1, t.size() - 2), {}});
            continue;
        }
        // The key is trimmed, but the value is kept exactly as it follows the first "=": "a = b=c"
        // gives key "a" and value " b=c".
        const auto eq = line.find('=');
        if (eq == std::string::npos || t.empty() || t[0] == ';')
            m_sections.back().lines.emplace_back("", line);
        else
            m_sections.back().lines.emplace_back(trim(line.substr(0, eq)), line.substr(eq + 1));
    }
    // Blank lines at the end of the file are dropped, so they are not written back.
    auto& last = m_sections.back().lines;
    while (!last.empty() && last.back().first.empty() && trim(last.back().second).empty())
        last.pop_back();
}

std::optional<std::string> IniStore::value(std::string_view section, std::string_view key) const {
    for (const auto& s : m_sections)
        if (equalsNoCase(s.name, section))
            for (const auto& [k, v] : s.lines)
                if (!k.empty() && equalsNoCase(k, key))
                    return v;
    return std::nullopt;
}

std::string IniStore::readString(std::string_view section, std::string_view key, std::string_view def) const {
    auto v = value(section, key);
    return v ? *v : std::string(def);
}

// The whole trimmed text must be a number: " 12 " gives 12, while "12x", an empty value or a
// number beyond int gives def.
int IniStore::readInteger(std::string_view section, std::string_view key, int def) const {
    auto v = value(section, key);
    if (!v)
        return def;
    try {
        size_t used = 0;
        const int n = std::stoi(trim(*v), &used);
        return used == trim(*v).size() ? n : def;
    } catch (...) {
        return def;
    }
}

bool IniStore::readBool(std::string_view section, std::string_view key, bool def) const {
    auto v = value(section, key);
    if (!v)
        return def;
    const std::string t = toLowerUtf8(trim(*v));
    if (t == "true")
        return true;
    if (t == "false")
        return false;
    // Anything other than "true" or "false" is read as a number, with nonzero meaning true; "yes"
    // falls back to def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniStore::set(std::string_view section, std::string_view key, std::string_view value) {
    // Line breaks become spaces so a value cannot add lines or headers to the file.
    std::string clean(value);
    for (char& c : clean)
        if (c == '\n' || c == '\r')
            c = ' ';
    // Only named sections are changed. A key new to its section is appended to that section, and a
    // new section goes to the end of the file.
    for (auto& s : m_sections)
        if (!s.name.empty() && equalsNoCase(s.name, section)) {
            for (auto& [k, v] : s.lines)
                if (!k.empty() && equalsNoCase(k, key)) {
                    v = clean;
                    return;
                }
            s.lines.emplace_back(std::string(key), clean);
            return;
        }
    m_sections.push_back({std::string(section), {{std::string(key), clean}}});
}

Status IniStore::save() const {
    if (m_path.empty())
        return {};
    if (m_loadError)
        return *m_loadError;
    std::string out;
    for (const auto& s : m_sections) {
        if (!s.name.empty())
            out += "[" + s.name + "]\n";
        for (const auto& [k, v] : s.lines)
            out += k.empty() ? v + "\n" : k + "=" + v + "\n";
    }
    QSaveFile f(QString::fromStdString(m_path));
    if (!f.open(QIODevice::WriteOnly) || f.write(out.data(), static_cast<qint64>(out.size())) < 0 || !f.commit())
        return makeError("cannot write: " + f.errorString().toStdString(), m_path);
    return {};
}

Status IniStore::writeString(std::string_view section, std::string_view key, std::string_view value) {
    set(section, key, value);
    return save();
}
Status IniStore::writeInteger(std::string_view section, std::string_view key, int value) {
    return writeString(section, key, std::to_string(value));
}
Status IniStore::writeBool(std::string_view section, std::string_view key, bool value) {
    return writeString(section, key, value ? "1" : "0");
}
Status IniStore::writeMany(const std::vector<std::pair<std::string, std::string>>& kv, std::string_view section) {
    for (const auto& [k, v] : kv)
        set(section, k, v);
    return save();
}

} // namespace wavelo::store
