#pragma once
// Nations, regions and states compiled into the program. Sections of "code=name" lines:
// NATIONS, POSTCODES, NATIONS_POSTCODES, REGIONS_<nation>, STATES_<nation>, REGISTRATIONS_SUI.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wavelo::core {

using CodeName = std::pair<std::string, std::string>;

class Nations {
public:
    static const Nations& instance();

    std::vector<std::string> sections() const;
    const std::vector<CodeName>& section(std::string_view name) const; // empty when missing

    std::string nationName(std::string_view code) const;
    std::string postcodeOf(std::string_view nation) const; // GER -> DE
    // The swimming regions of a nation; its states when it has none.
    const std::vector<CodeName>& regions(std::string_view nation) const;
    std::string regionName(std::string_view code, std::string_view nation) const;
    // "code - name" lines for input help.
    static std::vector<std::string> helpLines(const std::vector<CodeName>& entries);

private:
    Nations();
    std::vector<std::pair<std::string, std::vector<CodeName>>> m_sections;
};

namespace detail {
extern const char* const kNationsData;
}

} // namespace wavelo::core
