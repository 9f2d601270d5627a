/*
 * Tests text against a mask of include and exclude word patterns. The constructor splits the mask
 * on blanks, commas, semicolons and tabs, and words starting with '!' become exclusions. matches
 * splits the text the same way and fails if any word hits an exclusion; otherwise it passes when
 * there are no inclusions or when any word hits one. In patterns, '?' stands for one character and
 * '*' for the rest of the word.
 */
#include "core/values/TVelMask.h"

namespace wavelo::core {

namespace {
bool isSep(char c) { return c == ' ' || c == ',' || c == ';' || c == '\t'; }

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (isSep(c)) {
            if (!cur.empty())
                out.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back(std::move(cur));
    return out;
}
} // namespace

TVelMask::TVelMask(std::string_view mask) {
    for (auto& w : words(mask)) {
        // words never yields an empty word, so w[0] exists. A lone "!" adds nothing.
        if (w[0] == '!') {
            if (w.size() > 1)
                m_exclude.push_back(w.substr(1));
        } else {
            m_include.push_back(w);
        }
    }
}

bool TVelMask::matchPattern(std::string_view p, std::string_view w) {
    for (size_t i = 0; i < p.size(); ++i) {
        // A '*' ends the test with success wherever it appears, so "A*B" matches every word
        // starting with "A".
        if (p[i] == '*')
            return true;
        if (i >= w.size())
            return false;
        if (p[i] != '?' && p[i] != w[i])
            return false;
    }
    // Without a '*' the lengths must be equal. Characters are compared exactly, so case matters.
    return p.size() == w.size();
}

bool TVelMask::matches(std::string_view text) const {
    // When isEmpty() holds, every text passes, even blank text.
    if (isEmpty())
        return true;
    const auto ws = words(text);
    // Blank text fails any mask for which isEmpty() is false, even one with exclusions only.
    if (ws.empty())
        return false;
    for (const auto& e : m_exclude)
        for (const auto& w : ws)
            if (matchPattern(e, w))
                return false;
    if (m_include.empty())
        return true;
    for (const auto& i : m_include)
        for (const auto& w : ws)
            if (matchPattern(i, w))
                return true;
    return false;
}

} // namespace wavelo::core
