#pragma once
// The program settings file and its keys. Every key the program reads from it is listed once in
// configKeys(), with its section, kind and default, so readers and the `settings` command agree.
//
// Location: $WAVELO_INI when set; else wavelo.ini beside the executable when that directory is
// writable; else $XDG_CONFIG_HOME/wavelo/wavelo.ini (~/.config/wavelo/wavelo.ini).

#include "app/SettingsTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wavelo::app {

enum class KeyKind { String, Integer, Boolean, Text, Placement };

struct ConfigKey {
    const char* section;
    const char* key;
    KeyKind kind;
    const char* defaultValue; // as stored; see defaultValue() for the defaults computed at run time
    const char* meaning;
};

// Every fixed key of the program settings file. Sections with keys named at run time ("Windows"
// by window, "Ports" by link, "Datenaustausch" by control) are not listed key by key.
const std::vector<ConfigKey>& configKeys();
const ConfigKey* findConfigKey(std::string_view section, std::string_view key);
// The default as stored text: the table's value, or for the directories and date formats the
// value computed for this machine.
std::string defaultValue(const ConfigKey& key);

std::string programSettingsPath();
std::string defaultDataDirectory();        // $XDG_DATA_HOME/wavelo/meet-Data/
std::string defaultDefinitionsDirectory(); // $XDG_DATA_HOME/wavelo/meet-Defs/

// The program settings: one instance for the whole run (created on first use).
TVelIniFile& programSettings();

// Typed reads of the table's keys with their defaults.
class Configuration {
public:
    explicit Configuration(const IniFileBase& settings) : m_settings(settings) {}

    std::string string(std::string_view section, std::string_view key) const;
    int integer(std::string_view section, std::string_view key) const;
    bool boolean(std::string_view section, std::string_view key) const;

    std::string dataDirectory() const;        // ends with "/"
    std::string definitionsDirectory() const; // ends with "/"
    // <data directory>M0007/ for meet 7.
    std::string meetDirectory(int meetNumber) const;
    // Index names of the base tables by the configured search order (first name first or not).
    std::string clubTableIndexName() const;
    std::string swimmerTableIndexName() const;

private:
    const IniFileBase& m_settings;
};

// Installs the long and short date patterns of "Config" (the platform's when none is saved) as the
// program's date formats.
void installDateFormats(const IniFileBase& settings);

// The meet's own settings file in its directory.
std::string meetingIniPath(const std::string& meetDirectory);
std::unique_ptr<TVelIniFile> openMeetingIni(const std::string& meetDirectory);

} // namespace wavelo::app
