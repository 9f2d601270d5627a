/*
 * Reads a language file into lines plus an index of its "[name]" headers, then answers texts by
 * section and line number. loadLanguage splits the file and records, for each header, the position
 * of its first line, adding a line count for names longer than one character. It then takes month
 * and day names from G70-G73 and runs the open-forms translator and the change handlers. text()
 * and textOf() read only the current lines, so beginPrintLanguage changes every lookup until
 * endPrintLanguage reloads the saved screen language. Lang() is the shared provider; tr() falls
 * back to a separately loaded English one.
 */
#include "app/TLanguage.h"

#include "core/values/Dates.h"

#include "app/SettingsTypes.h"
#include "core/values/TextLists.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <array>
#include <charconv>
#include <cstdlib>

namespace wavelo::app {

namespace {

// The position of each code is the language index used everywhere: 3 "us" is kFallbackLanguage and
// 24 "xx" is kNoLanguage, for which no file is ever loaded.
constexpr std::array<const char*, kLanguageCount> kCodes = {"ch", "de", "fr", "us", "it", "nl", "es", "ru", "dk",
                                                            "pl", "pt", "fi", "is", "se", "no", "at", "ca", "hu",
                                                            "cz", "si", "hr", "tr", "mx", "uk", "xx"};

constexpr size_t kMaxTextChars = 999;

std::vector<std::string> split(std::string_view text, char sep) { return core::splitList(text, sep); }

// Converts the file to UTF-8 lines; a file that is not valid UTF-8 is taken as Latin-1.
std::vector<std::string> fileLines(const std::string& bytes) {
    QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(raw);
    // A single invalid sequence anywhere makes the whole file be read as Latin-1.
    std::string utf8 = decoder.hasError() ? QString::fromLatin1(raw).toStdString() : text.toStdString();
    if (utf8.rfind("\xEF\xBB\xBF", 0) == 0)
        utf8.erase(0, 3);
    std::vector<std::string> lines;
    size_t pos = 0;
    // Splits on "\n" and drops one trailing "\r", so "a\r\nb\n" gives {"a", "b"}. A final newline
    // adds no empty line, but blank lines inside stay as lines and so keep every later index in
    // place.
    while (pos < utf8.size()) {
        size_t end = utf8.find('\n', pos);
        std::string line = utf8.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        pos = end == std::string::npos ? utf8.size() : end + 1;
    }
    return lines;
}

// Cuts after `max` characters, counting UTF-8 sequences as one character.
std::string cutChars(std::string s, size_t max) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Continuation bytes (10xxxxxx) never count and are never cut at, so a multi-byte
        // character is kept whole. With max 2, "aéb" counts "a" and the two-byte "é", then stops
        // at "b" and keeps "aé".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            continue;
        if (chars == max) {
            s.resize(i);
            break;
        }
        ++chars;
    }
    return s;
}

// Turns a file line into its text. For example, "T1=Hello_World\Nnext" becomes "Hello World", a
// line break and "next"; a line with no "=" is used whole.
std::string processText(const std::string& line) {
    size_t eq = line.find('=');
    // The limit is applied before the replacements, so each "\N" counts as two characters toward
    // the 999.
    std::string t = cutChars(eq == std::string::npos ? line : line.substr(eq + 1), kMaxTextChars);
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == 'N') {
            out += '\n';
            ++i;
        } else {
            out += t[i] == '_' ? ' ' : t[i];
        }
    }
    return out;
}

// True only when the whole non-empty string is one integer that fits an int: "12" passes, while
// "12a", " 12" and "+12" fail. A partly parsed value may already be stored in out when it fails.
bool bareNumber(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// Uses the Qt application's directory when an application object exists; otherwise the target of
// /proc/self/exe, or an empty string when that link is missing.
std::string executableDir() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath().toStdString();
    QFileInfo self(QStringLiteral("/proc/self/exe"));
    return self.exists() ? QFileInfo(self.symLinkTarget()).absolutePath().toStdString() : std::string();
}

} // namespace

std::string languageCode(int index) {
    return index >= 0 && index < kLanguageCount ? kCodes[static_cast<size_t>(index)] : std::string();
}

int languageIndex(std::string_view code) {
    for (int i = 0; i < kLanguageCount; ++i)
        if (IniDocument::sameName(code, kCodes[static_cast<size_t>(i)]))
            return i;
    return -1;
}

int languageFromLocale(std::string_view locale) {
    // "de_CH.UTF-8@euro": language before '_', region up to '.' or '@'.
    std::string l(locale.substr(0, locale.find_first_of(".@")));
    std::string lang = core::toLowerUtf8(l.substr(0, l.find('_')));
    std::string region =
        l.find('_') == std::string::npos ? std::string() : core::toUpperUtf8(l.substr(l.find('_') + 1));
    struct Map {
        const char* lang;
        const char* region; // nullptr: any other region
        int index;
    };
    // First match wins, so each region entry must stay before the same language's entry without a
    // region. "de_AT.UTF-8" gives lang "de" and region "AT" and matches {"de", "AT", 15} ("at");
    // "pt_BR" matches {"pt", nullptr, 10}. Locale language tags differ from file codes: "cs" maps
    // to 18 ("cz") and "da" to 8 ("dk").
    static const Map table[] = {{"de", "CH", 0},     {"de", "AT", 15},    {"de", nullptr, 1},  {"en", "GB", 23},
                                {"en", nullptr, 3},  {"es", "MX", 22},    {"es", nullptr, 6},  {"fr", "CA", 16},
                                {"fr", nullptr, 2},  {"cs", nullptr, 18}, {"da", nullptr, 8},  {"fi", nullptr, 11},
                                {"hu", nullptr, 17}, {"is", nullptr, 12}, {"it", nullptr, 4},  {"nl", nullptr, 5},
                                {"nb", nullptr, 14}, {"nn", nullptr, 14}, {"no", nullptr, 14}, {"pl", nullptr, 9},
                                {"pt", nullptr, 10}, {"ru", nullptr, 7},  {"hr", nullptr, 20}, {"sv", nullptr, 13},
                                {"tr", nullptr, 21}, {"sl", nullptr, 19}};
    for (const auto& m : table)
        if (lang == m.lang && (!m.region || region == m.region))
            return m.index;
    // An empty locale, "C", or any unlisted language gives the English fallback.
    return kFallbackLanguage;
}

std::string userLocale() {
    // Only a set, non-empty variable counts; with none, the empty result makes languageFromLocale
    // choose the fallback.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v)
            return v;
    return {};
}

std::vector<std::string> defaultLanguageDirs() {
    std::vector<std::string> dirs;
    if (const char* v = std::getenv("WAVELO_LANG_DIR"); v && *v)
        dirs.emplace_back(v);
    std::string exe = executableDir();
    // Both executable-based entries are left out when the executable's directory cannot be found.
    if (!exe.empty()) {
        dirs.push_back(exe);
        dirs.push_back(QDir::cleanPath(QString::fromStdString(exe + "/../share/wavelo-meet")).toStdString());
    }
#ifdef WAVELO_LANG_SOURCE_DIR
    dirs.emplace_back(WAVELO_LANG_SOURCE_DIR);
#endif
    return dirs;
}

// --- TLanguage

TLanguage::TLanguage(std::vector<std::string> searchDirs)
    : m_dirs(std::move(searchDirs)),
      m_longMonths(split("January;February;March;April;May;June;July;August;September;October;November;December", ';')),
      m_shortMonths(split("Jan;Feb;Mar;Apr;May;Jun;Jul;Aug;Sep;Oct;Nov;Dec", ';')),
      m_longDays(split("Sunday;Monday;Tuesday;Wednesday;Thursday;Friday;Saturday", ';')),
      m_shortDays(split("Sun;Mon;Tue;Wed;Thu;Fri;Sat", ';')) {}

// The first search directory holding the file wins. When none holds it, the path in the first
// directory is returned anyway, so callers still have a name to show; with no directories the
// result is the bare file name.
std::string TLanguage::findFile(const std::string& name) const {
    for (const auto& d : m_dirs)
        if (fileExists(d + "/" + name))
            return d + "/" + name;
    return m_dirs.empty() ? name : m_dirs.front() + "/" + name;
}

// Index 1 gives "wavelo.xde"; an out-of-range index gives "wavelo.x" with no code.
std::string TLanguage::languageFileName(int index) const { return findFile("wavelo.x" + languageCode(index)); }

std::string TLanguage::helpFileName(int index) const { return findFile("wavelo-x" + languageCode(index) + ".html"); }

bool TLanguage::languageFileExists(int index) const {
    // Index 24 ("xx") is excluded, so the locale marker is never loaded as a file.
    return index >= 0 && index < kNoLanguage && fileExists(languageFileName(index));
}

bool TLanguage::loadLanguage(int index, bool applyToOpenForms) {
    if (!languageFileExists(index))
        return false;
    // An unreadable file also returns false before any member is touched, so the previous language
    // stays fully in place.
    auto bytes = readWholeFile(languageFileName(index));
    if (!bytes)
        return false;
    m_lines = fileLines(*bytes);
    m_sections.clear();
    // Each header first gets only "start", the 0-based position of the line after it. When the
    // next header or the end of the file is reached, names longer than one character get ";count"
    // appended, while single-letter text sections keep a bare start. Example: "[M]" at 0 with two
    // lines, then "[TMain]" at 3 with two lines, end at 6: M gets "1" and TMain gets "4;2".
    auto closePrevious = [&](size_t headerPos) {
        if (m_sections.empty() || m_sections.back().first.size() <= 1)
            return;
        int start = 0;
        bareNumber(m_sections.back().second, start);
        m_sections.back().second += ";" + std::to_string(static_cast<int>(headerPos) - start);
    };
    for (size_t p = 0; p < m_lines.size(); ++p) {
        const std::string& l = m_lines[p];
        if (l.empty() || l[0] != '[')
            continue;
        closePrevious(p);
        // The name is taken between the first and last characters of the header line, so "[M]"
        // gives "M".
        std::string name = l.size() >= 2 ? l.substr(1, l.size() - 2) : std::string();
        m_sections.emplace_back(name, std::to_string(p + 1));
    }
    closePrevious(m_lines.size());
    m_current = index;
    m_loaded = true;

    // Must run after the section index is rebuilt, because text() reads it. A list is replaced
    // only when the G text has at least `count` parts; extra parts are dropped, and a shorter text
    // keeps the names already held, which may be a previous language's.
    auto replace = [&](std::vector<std::string>& names, int textIndex, size_t count) {
        auto parts = split(text("G", textIndex, 0), ';');
        if (parts.size() >= count) {
            parts.resize(count);
            names = parts;
        }
    };
    replace(m_longMonths, 70, 12);
    replace(m_shortMonths, 71, 12);
    replace(m_longDays, 72, 7);
    replace(m_shortDays, 73, 7);

    // Open windows are re-translated before the handlers run, and only when the caller asks for it
    // and a translator is set; print switches pass false.
    if (applyToOpenForms && m_translateOpenForms)
        m_translateOpenForms();
    // Copy: a handler may add or remove handlers.
    auto handlers = m_handlers;
    // Handlers run in id order, which is the order they were added. One added during this loop
    // runs from the next load on; one removed during it still runs this time.
    for (auto& [id, h] : handlers)
        h(*this);
    return true;
}

void TLanguage::initialise(const IniFileBase& settings, std::string_view locale) {
    // A missing or out-of-range saved index and an explicit 24 ("xx") both defer to the locale.
    int index = settings.readInteger("Config", "lbxLanguage", -1);
    if (index < 0 || index >= kLanguageCount)
        index = kNoLanguage;
    if (index == kNoLanguage)
        index = languageFromLocale(locale);
    // If the English file cannot load either, the previously held lines and m_current stay as they
    // were.
    if (!loadLanguage(index, true))
        loadLanguage(kFallbackLanguage, true);
    m_saved = kNoLanguage;
    m_print = m_current;
    setHelpLanguage(m_current);
    // Without a saved print or help language, both follow the screen language just loaded.
    setPrintLanguage(settings.readInteger("Config", "lbxPrnLanguage", m_current));
    setHelpLanguage(settings.readInteger("Config", "lbxHlpLanguage", m_current));
}

std::string TLanguage::text(std::string_view section, int index, int token) const {
    int base = 0;
    // Only the first header whose name matches is used. A missing section, or one whose entry
    // carries a line count, leaves base at 0, so the index then counts from the top of the file.
    for (const auto& [name, value] : m_sections)
        if (IniDocument::sameName(name, section)) {
            if (!bareNumber(value, base))
                base = 0;
            break;
        }
    long pos = static_cast<long>(base) + index - 1;
    if (pos < 0 || pos >= static_cast<long>(m_lines.size()))
        return {};
    std::string t = processText(m_lines[static_cast<size_t>(pos)]);
    if (token <= 0)
        return t;
    // Token 2 of "A;B;C" is "B"; token 4 is empty.
    auto parts = split(t, ';');
    return token <= static_cast<int>(parts.size()) ? parts[static_cast<size_t>(token - 1)] : std::string();
}

std::string TLanguage::textOf(std::string_view id, int token) const {
    // The first character is the section and the rest must be a positive number: "M51" reads M 51,
    // while "M", "M0" and "Mx" give an empty text.
    if (id.size() < 2)
        return {};
    int n = 0;
    std::string digits(id.substr(1));
    if (!bareNumber(digits, n) || n < 1)
        return {};
    return text(id.substr(0, 1), n, token);
}

// An out-of-range index falls back to the screen language. The file is not checked here, only when
// beginPrintLanguage loads it.
void TLanguage::setPrintLanguage(int index) { m_print = index >= 0 && index < kLanguageCount ? index : m_current; }

void TLanguage::beginPrintLanguage() {
    // When the languages already match, nothing is loaded and m_saved stays 24, so the matching
    // endPrintLanguage does nothing; a second call before end also returns here.
    if (m_print == m_current)
        return;
    m_saved = m_current;
    // Loads without re-translating open windows, but handlers still run, so labels and date names
    // follow the print language. If the load fails, the screen language stays and m_saved is
    // cleared.
    if (!loadLanguage(m_print, false))
        m_saved = kNoLanguage;
}

void TLanguage::endPrintLanguage() {
    if (m_saved == kNoLanguage)
        return;
    // Reloads the screen language without re-translating windows; m_saved is cleared even if the
    // reload fails.
    loadLanguage(m_saved, false);
    m_saved = kNoLanguage;
}

void TLanguage::setHelpLanguage(int index) {
    // Index 24 and languages without a help file fall back to English, whose own help file is not
    // checked.
    m_help = index >= 0 && index < kNoLanguage && fileExists(helpFileName(index)) ? index : kFallbackLanguage;
}

std::vector<std::string> TLanguage::sectionLines(std::string_view name) const {
    for (const auto& [n, value] : m_sections) {
        if (!IniDocument::sameName(n, name))
            continue;
        size_t semi = value.find(';');
        int start = 0, count = 0;
        if (semi == std::string::npos || !bareNumber(value.substr(0, semi), start) ||
            !bareNumber(value.substr(semi + 1), count))
            return {};
        return {m_lines.begin() + start, m_lines.begin() + start + count};
    }
    return {};
}

std::optional<FormSection> TLanguage::formSection(std::string_view className) const {
    auto lines = sectionLines(className);
    // A section that is present but has zero lines is treated the same as a missing one.
    if (lines.empty())
        return std::nullopt;
    return parseFormSection(lines);
}

int TLanguage::addLanguageChangedHandler(Handler handler) {
    // Ids start at 1 and are never reused, so removing an old id never drops a newer handler.
    int id = m_nextHandler++;
    m_handlers.emplace(id, std::move(handler));
    return id;
}

void TLanguage::removeLanguageChangedHandler(int id) { m_handlers.erase(id); }

bool TLanguage::dumpFormTexts(const FormDescription& form, Prompter* prompter) const {
    return app::dumpFormTexts(m_dumpDir, form, prompter);
}

// --- labels

core::SwimLabels swimLabelsFromLanguage(const TLanguage& lang) {
    core::SwimLabels l;
    // Each list comes from one S text split at ";". Fewer parts than `min` leaves the list empty;
    // extra parts are kept.
    auto parts = [&](int index, size_t min) {
        auto p = split(lang.text("S", index, 0), ';');
        if (p.size() < min)
            p.clear();
        return p;
    };
    l.factor = parts(1, 8);
    l.stroke = parts(2, 7);
    l.gender = parts(3, 3);
    l.genderLetter = parts(4, 3);
    l.status = parts(5, 9);
    l.strokeShort = parts(6, 7);
    l.openAge = parts(7, 2);
    l.yearsTemplate = parts(9, 2);
    l.youngerTemplate = parts(10, 2);
    l.olderTemplate = parts(11, 2);
    l.recordNames = parts(13, 11);
    l.relayStroke = parts(28, 7);
    // S8: Final; A - Final; B - Final; C - Final; %d. Halbfinal; Lauf %d. The label lists are in the
    // order of the stage slots 99, 9, 10, 20, 30, 50, 8, 49.
    if (auto p = parts(8, 6); !p.empty())
        l.stageLong = std::vector<std::string>{p[5], p[0], p[1], p[2], p[3], p[4], p[5], p[5]};
    // In the long list above, part 6 of S8 fills slots 99, 8 and 49. Here S12's five parts fill
    // slots 9 to 50, slot 99 shows the bare number, and slots 8 and 49 get "X" and "Y" before it.
    if (auto p = parts(12, 5); !p.empty())
        l.stageShort = std::vector<std::string>{"%d", p[0], p[1], p[2], p[3], p[4], "X%d", "Y%d"};
    // The pool names are set only when all four texts (S21, S22, S23, S58) are non-empty.
    std::vector<std::string> pool = {lang.text("S", 21, 0), lang.text("S", 22, 0), lang.text("S", 23, 0),
                                     lang.text("S", 58, 0)};
    bool poolComplete = true;
    for (const auto& p : pool)
        poolComplete = poolComplete && !p.empty();
    if (poolComplete)
        l.pool = pool;
    // Taken as it stands, even when empty.
    l.teamTemplate = lang.text("S", 29, 0);
    return l;
}

TLanguage& Lang() {
    // Created on the first call and never deleted. The label handler is the first one added, so it
    // gets id 1 and runs before any handler added later.
    static TLanguage* instance = [] {
        auto* lang = new TLanguage();
        // Runs after every successful load, including print-language switches, so swim labels and
        // date names always match the lines just loaded.
        lang->addLanguageChangedHandler([](TLanguage& l) {
            core::resetSwimLabels();
            core::setSwimLabels(swimLabelsFromLanguage(l));
            core::setDateNames({l.longMonthNames(), l.shortMonthNames(), l.longDayNames(), l.shortDayNames()});
        });
        return lang;
    }();
    return *instance;
}

std::string tr(std::string_view id, int token) {
    // Once any language is loaded, texts come from Lang(), so between beginPrintLanguage and
    // endPrintLanguage messages are in the print language.
    if (Lang().isLoaded())
        return Lang().textOf(id, token);
    // Built on the first call made before Lang() has loaded anything. When the English file cannot
    // be loaded, this provider holds no lines and every text comes back empty.
    static TLanguage* fallback = [] {
        auto* lang = new TLanguage();
        lang->loadLanguage(kFallbackLanguage);
        return lang;
    }();
    return fallback->textOf(id, token);
}

} // namespace wavelo::app
