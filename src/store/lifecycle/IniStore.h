#pragma once
// A small settings file of "[section]" and "key=value" lines, written through a temporary file and
// a rename on every change. It carries `meeting.ini` and the few program keys the lifecycle
// writes until the program's settings classes live in the store; the interface is the subset of
// theirs the lifecycle needs, so the switch is a change of type.

#include "store/Result.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wavelo::store {

class IniStore {
public:
    IniStore() = default;                  // in memory only
    explicit IniStore(std::string path);   // loads the file when it exists

    const std::string& fileName() const { return m_path; }
    const std::optional<Error>& loadError() const { return m_loadError; }

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    int readInteger(std::string_view section, std::string_view key, int def) const;
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    Status writeString(std::string_view section, std::string_view key, std::string_view value);
    Status writeInteger(std::string_view section, std::string_view key, int value);
    Status writeBool(std::string_view section, std::string_view key, bool value);
    // Several changes written as one.
    Status writeMany(const std::vector<std::pair<std::string, std::string>>& keyValues, std::string_view section);

private:
    Status save() const;
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> lines; // key empty: raw line kept as is
    };
    void set(std::string_view section, std::string_view key, std::string_view value);
    std::string m_path;
    std::vector<Section> m_sections;
    std::optional<Error> m_loadError;
};

} // namespace wavelo::store
