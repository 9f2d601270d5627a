#pragma once
// The text model behind every settings file: sections of "key=value" lines. Section and key names
// compare without regard to case. Lines the model does not understand (comments, stray text) are
// kept verbatim, so rewriting a hand-edited file never loses them.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wavelo::core {

class IniDocument {
public:
    IniDocument() = default;
    // Accepts LF or CR LF line ends and a leading UTF-8 byte-order mark.
    static IniDocument parse(std::string_view text);
    // Lines end with "\n"; the result parses back to the same document.
    std::string serialize() const;

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Appends the section or key when missing; keeps the position of an existing key.
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    bool deleteKey(std::string_view section, std::string_view key);
    bool eraseSection(std::string_view section);
    bool hasSection(std::string_view section) const;
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;
    std::vector<std::pair<std::string, std::string>> pairs(std::string_view section) const;

    static bool sameName(std::string_view a, std::string_view b);

private:
    struct Line {
        std::string key;   // empty for a line that holds no key
        std::string value; // the value, or the whole raw line when key is empty
    };
    struct Section {
        std::string name;
        bool hasHeader = true; // false for lines before the first header
        std::vector<Line> lines;
    };
    Section* find(std::string_view section);
    const Section* find(std::string_view section) const;

    std::vector<Section> m_sections;
};

} // namespace wavelo::core
