/*
 * Lists every known program setting with its section, key, kind and default. Configuration answers
 * reads from these, falling back to the defaults when the settings file lacks a key. Some defaults
 * are computed at read time from the environment (XDG variables, HOME) or the system locale
 * instead of coming from the table. The file also chooses where the program settings file lives,
 * keeps a single process-wide instance of it, and derives the directory and ini paths of each
 * meet.
 */
#include "app/ProgramSettings.h"

#include "core/values/Dates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>
#include <cstdlib>

namespace wavelo::app {

namespace {

// An unset variable and an empty one both give empty text, so callers test only for empty.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

// Empty stays empty, so a missing HOME gives "" rather than "/".
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

// When the XDG variable is unset or empty, $HOME plus the relative part is used: HOME=/home/u
// gives "/home/u/.local/share/". With HOME unset as well, the result is "/.local/share/".
std::string xdgDir(const char* var, const char* homeRelative) {
    std::string d = env(var);
    if (d.empty())
        d = env("HOME") + homeRelative;
    return withSlash(d);
}

// Qt's "d. MMMM yyyy" becomes the settings' "d. mmmm yyyy" (minutes are "nn" there).
std::string platformDateFormat(QLocale::FormatType type) {
    // Only 'M' changes; day and year letters pass through as they are.
    std::string f = QLocale::system().dateFormat(type).toStdString();
    for (char& c : f)
        if (c == 'M')
            c = 'm';
    return f;
}

} // namespace

const std::vector<ConfigKey>& configKeys() {
    using K = KeyKind;
    // Built once on first use. Lookups scan it in order, so the first matching entry wins. An
    // empty default on an Integer key reads as 0.
    static const std::vector<ConfigKey> keys = {
        {"Config", "edtDataDir", K::String, "", "data directory, one subdirectory per meet"},
        {"Config", "edtDefDir", K::String, "", "definitions directory (templates, points tables, reports)"},
        {"Config", "chkReopenMeeting", K::Boolean, "1", "open the last meet at start-up"},
        {"Config", "chkRestartClock", K::Boolean, "1", "put the timing interface back into its last state"},
        {"Config", "ENationFeatures", K::String, "", "IOC code whose special functions are on (SUI: Swiss)"},
        {"Config", "edtHtmlDefaultFile", K::String, "index.html", "index file name of HTML output"},
        {"Config", "chkConfDelKlub", K::Boolean, "1", "ask before a club is deleted"},
        {"Config", "chkConfDelSwimer", K::Boolean, "1", "ask before a swimmer is deleted"},
        {"Config", "chkConfDelRenn", K::Boolean, "1", "ask before an event or age group is deleted"},
        {"Config", "chkConfDelClock", K::Boolean, "1", "ask before the timing buffer is cleared"},
        {"Config", "chkConfDelMeld", K::Boolean, "1", "ask before an entry is deleted"},
        {"Config", "edtRzPktMax", K::String, "1000", "points above which an imported entry time is flagged"},
        {"Config", "chkSaveWindows", K::Boolean, "1", "save window placements"},
        {"Config", "chkSetKlubFilter", K::Boolean, "1", "club filter when searching relay swimmers"},
        {"Config", "chkStCheckKlub", K::Boolean, "1", "check the club of relay swimmers"},
        {"Config", "chkStCheckAgeSex", K::Boolean, "1", "check age and gender of relay swimmers"},
        {"Config", "edtFormScale", K::String, "100", "window scale in percent (not used)"},
        {"Config", "cbxSwNameSort", K::Integer, "0", "printed names: 0 name first, 1 first name first"},
        {"Config", "cbxKlubAdrType", K::Integer, "0", "club address: 0 long name, 1 short name, 2 none"},
        {"Config", "chkUpCaseNamen", K::Boolean, "0", "print swimmer names in capitals"},
        {"Config", "ChkSwEditOnlyYOB", K::Boolean, "0", "swimmer editing asks only for the year of birth"},
        {"Config", "ChkCommaInNames", K::Boolean, "0", "separate name and first name by a comma"},
        {"Config", "CBSwSearchOrder", K::Integer, "0", "search order: 0 name first, 1 first name first"},
        {"Config", "edtLongDate", K::String, "", "long date pattern"},
        {"Config", "edtShortDate", K::String, "", "short date pattern"},
        {"Config", "lbxLanguage", K::Integer, "-1", "screen language index; -1 not chosen yet"},
        {"Config", "lbxPrnLanguage", K::Integer, "", "print language index (default: screen language)"},
        {"Config", "lbxHlpLanguage", K::Integer, "", "help language index (default: screen language)"},
        {"Config", "DefFileAutoCreateExclude", K::String, "", "default definition files never written"},
        {"Config", "EQuickBackupDir", K::String, "", "directory of the quick backup"},
        {"Config", "AutoBackupMinutes", K::Integer, "10", "minutes between automatic backups of the open meet; 0 off"},
        {"Config", "lastCurrency", K::String, "USD", "currency last chosen in the meet header"},
        {"Config", "lastDefaultNation", K::String, "USA", "nation last chosen as the meet's nation"},
        {"Meeting", "LastMT-ID", K::Integer, "-1", "meet open at the last exit"},
        {"Grunddaten", "ActivePanel", K::Integer, "0", "page of the main window shown last"},
        {"Grunddaten", "AppVersion", K::String, "7.01", "data version of the base data"},
        {"Directory", "DiskRWPath", K::String, "", "last directory of exchange disks"},
        {"Printer", "Current", K::String, "", "printer chosen last (empty: the default printer)"},
        {"Printer", "PreviewProzent", K::Integer, "100", "zoom of the print preview in percent"},
        {"Printer", "HtmlDir", K::String, "", "output directory of HTML lists"},
        {"Printer", "PrnDir", K::String, "", "output directory of list files for word processors"},
        {"Printer", "PortEx", K::String, "", "printer port mode"},
        {"AdressLabels", "edtCount", K::Integer, "1", "label sheet: first label"},
        {"AdressLabels", "edtColCount", K::Integer, "3", "label sheet: columns"},
        {"AdressLabels", "edtRowCount", K::Integer, "10", "label sheet: rows"},
        {"AdressLabels", "ELineHeight", K::Integer, "10", "label sheet: line height"},
        {"Rare75", "klubExportFile", K::String, "", "target of the club export for word processing"},
        {"Special", "DebugFile", K::String, "$", "debug trace file; \"$\" means none"},
        {"Special", "Beta", K::Boolean, "0", "show the record file import and export commands"},
        {"Special", "Lenex2Sschv", K::Boolean, "0", "show the Lenex to FSN conversion commands"},
        {"Special", "CanSwissTimingImport", K::Boolean, "0", "show the Swiss Timing entry file import"},
        {"Special", "CanInterRegionen", K::Boolean, "0", "show the inter-regional teams command"},
        {"SUI", "Verein", K::String, "", "address (https) of the Swiss federation's zipped club export"},
        {"SUI", "Lizenz", K::String, "", "address (https) of the Swiss federation's zipped licence export"},
        {"SUI", "User", K::String, "", "user name for the Swiss federation's exports (the password is never kept)"},
    };
    return keys;
}

// Both section and key are compared through IniDocument::sameName. An unknown pair gives null, and
// readers then default to empty text, 0 or false.
const ConfigKey* findConfigKey(std::string_view section, std::string_view key) {
    for (const auto& k : configKeys())
        if (IniDocument::sameName(k.section, section) && IniDocument::sameName(k.key, key))
            return &k;
    return nullptr;
}

// Both directories share the XDG data base and differ only in their last directory.
std::string defaultDataDirectory() { return xdgDir("XDG_DATA_HOME", "/.local/share") + "wavelo/meet-Data/"; }
std::string defaultDefinitionsDirectory() { return xdgDir("XDG_DATA_HOME", "/.local/share") + "wavelo/meet-Defs/"; }

// Only the key name is tested, not the section. Any other key keeps the table's default.
// HOME=/home/u gives "/home/u/vereine.txt" for klubExportFile, and with HOME unset it is plain
// "vereine.txt".
std::string defaultValue(const ConfigKey& key) {
    const std::string k = key.key;
    if (k == "edtDataDir")
        return defaultDataDirectory();
    if (k == "edtDefDir")
        return defaultDefinitionsDirectory();
    if (k == "edtLongDate")
        return platformDateFormat(QLocale::LongFormat);
    if (k == "edtShortDate")
        return platformDateFormat(QLocale::ShortFormat);
    // Drive letters of the original become the user's home directory.
    if (k == "DiskRWPath" || k == "HtmlDir" || k == "PrnDir")
        return withSlash(env("HOME"));
    if (k == "klubExportFile")
        return withSlash(env("HOME")) + "vereine.txt";
    return key.defaultValue;
}

// Choice order: WAVELO_INI when set and non-empty; then wavelo.ini beside the program if it is not
// installed and its directory is writable; then the XDG config directory.
std::string programSettingsPath() {
    if (std::string p = env("WAVELO_INI"); !p.empty())
        return p;
    // Without an application object the program directory is unknown, so the XDG path is used.
    if (QCoreApplication::instance()) {
        QString dir = QCoreApplication::applicationDirPath();
        // An installed program (its shared files beside bin/) never writes into its own tree, even
        // when run by root; a build tree or a portable copy keeps its settings beside the program.
        const bool installed = QFileInfo(dir + QStringLiteral("/../share/wavelo-meet")).isDir();
        if (!installed && QFileInfo(dir).isWritable())
            return (dir + QStringLiteral("/wavelo.ini")).toStdString();
    }
    return xdgDir("XDG_CONFIG_HOME", "/.config") + "wavelo/wavelo.ini";
}

TVelIniFile& programSettings() {
    // A function-local static: the path is chosen on the first call only, so WAVELO_INI set later
    // has no effect.
    static TVelIniFile settings(programSettingsPath());
    return settings;
}

// An unknown key is read with an empty default.
std::string Configuration::string(std::string_view section, std::string_view key) const {
    const ConfigKey* k = findConfigKey(section, key);
    return m_settings.readString(section, key, k ? defaultValue(*k) : std::string());
}

// The default is parsed with atoi, so non-numeric text gives 0. An absent edtRzPktMax reads as
// 1000.
int Configuration::integer(std::string_view section, std::string_view key) const {
    const ConfigKey* k = findConfigKey(section, key);
    int def = 0;
    if (k) {
        std::string d = defaultValue(*k);
        def = d.empty() ? 0 : std::atoi(d.c_str());
    }
    return m_settings.readInteger(section, key, def);
}

// Only a default of exactly "1" means true; unknown keys default to false.
bool Configuration::boolean(std::string_view section, std::string_view key) const {
    const ConfigKey* k = findConfigKey(section, key);
    return m_settings.readBool(section, key, k && defaultValue(*k) == "1");
}

// A trailing slash is added even when the user entered the directory without one.
std::string Configuration::dataDirectory() const { return withSlash(string("Config", "edtDataDir")); }
std::string Configuration::definitionsDirectory() const { return withSlash(string("Config", "edtDefDir")); }

// The number is zero-padded to at least four digits: 7 gives "<data>/M0007/" and 12345 gives
// "<data>/M12345/".
std::string Configuration::meetDirectory(int meetNumber) const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "M%04d/", meetNumber);
    return dataDirectory() + buf;
}

// Only search order 1 picks the alternate index; every other value, stored or default, keeps the
// first one.
std::string Configuration::clubTableIndexName() const {
    return integer("Config", "CBSwSearchOrder") == 1 ? "VereineV" : "Vereine";
}

std::string Configuration::swimmerTableIndexName() const {
    return integer("Config", "CBSwSearchOrder") == 1 ? "Vornamen" : "Namen";
}

// A slash is added only when missing, so "M0007" and "M0007/" give the same path.
std::string meetingIniPath(const std::string& meetDirectory) { return withSlash(meetDirectory) + "meeting.ini"; }

// The caller owns the returned file object.
std::unique_ptr<TVelIniFile> openMeetingIni(const std::string& meetDirectory) {
    return std::make_unique<TVelIniFile>(meetingIniPath(meetDirectory));
}

// Both patterns are read through Configuration, so missing keys fall back to the system locale's
// formats before they are handed to the core date formatting.
void installDateFormats(const IniFileBase& settings) {
    const Configuration c(settings);
    core::setDateFormats(c.string("Config", "edtLongDate"), c.string("Config", "edtShortDate"));
}

} // namespace wavelo::app
