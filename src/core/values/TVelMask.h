#pragma once
// Club, region and nation filters typed by the user: "ABC* !ABCD ?X". Matched in code, never
// turned into SQL, so a mask cannot change what a query does.

#include <string>
#include <string_view>
#include <vector>

namespace wavelo::core {

class TVelMask {
public:
    TVelMask() = default;
    explicit TVelMask(std::string_view mask);

    bool isEmpty() const { return m_include.empty() && m_exclude.empty(); }
    // An empty mask matches everything; a non-empty mask never matches an empty text.
    bool matches(std::string_view text) const;

    // '*' matches any rest of the word, '?' one character; other characters must be equal.
    static bool matchPattern(std::string_view pattern, std::string_view word);

private:
    std::vector<std::string> m_include;
    std::vector<std::string> m_exclude;
};

} // namespace wavelo::core
