#pragma once
// The language provider. Every user-visible text comes from a language file "wavelo.x<code>"
// (UTF-8; an older 8-bit file is read as Latin-1). A text is named by a section letter and an
// index: M51 is the 51st line after the header "[M]". In a text line everything up to the first
// "=" is dropped, "\N" becomes a line break and "_" a blank; at most 999 characters are used.
// Lines are never skipped, so a blank line inside a section shifts every later text.
//
// Three languages are kept apart: the screen language, the print language (switched to while a
// report is produced) and the help language.

#include "app/FormTexts.h"
#include "core/values/Labels.h"
#include "core/values/TextFormat.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wavelo::core {
class IniFileBase;
} // namespace wavelo::core

namespace wavelo::app {

using core::IniFileBase;

inline constexpr int kLanguageCount = 25;   // indexes 0..24
inline constexpr int kNoLanguage = 24;      // "xx": take the locale, or "nothing saved"
inline constexpr int kFallbackLanguage = 3; // "us"

std::string languageCode(int index);      // "ch", "de", ...; empty when out of range
int languageIndex(std::string_view code); // -1 when unknown (case is ignored)
// "de_CH.UTF-8" -> 0 ("ch"), "en_GB" -> 23 ("uk"), anything unknown -> the fallback.
int languageFromLocale(std::string_view locale);
// LC_ALL, else LC_MESSAGES, else LANG.
std::string userLocale();

// Where language and help files are looked for, in order: $WAVELO_LANG_DIR, the executable's
// directory, <executable>/../share/wavelo-meet, and the source tree's lang/ folder of this build.
std::vector<std::string> defaultLanguageDirs();

class TLanguage {
public:
    using Handler = std::function<void(TLanguage&)>;

    explicit TLanguage(std::vector<std::string> searchDirs = defaultLanguageDirs());

    std::string languageFileName(int index) const; // an existing file, else the path in the first directory
    std::string helpFileName(int index) const;     // wavelo-x<code>.html
    bool languageFileExists(int index) const;

    // Loads the file of the index; false, changing nothing, when it does not exist.
    bool loadLanguage(int index, bool applyToOpenForms = false);
    // The start-up choice: the settings' screen language, else the locale, else the fallback; then
    // the print and help languages.
    void initialise(const core::IniFileBase& settings, std::string_view locale);

    // `index` counts from 1; `token` 0 is the whole text, n the n-th ";"-part (empty when missing).
    std::string text(std::string_view section, int index, int token = 0) const;
    // "M51", "G70"; empty for an id that is not a section letter and a number.
    std::string textOf(std::string_view id, int token = 0) const;
    // The text used as a format string, filled by the checked formatter.
    template <typename... A> std::string format(std::string_view id, A&&... args) const {
        return wavelo::fmt(textOf(id), std::forward<A>(args)...);
    }

    bool isLoaded() const { return m_loaded; }
    int currentLanguage() const { return m_current; }
    int printLanguage() const { return m_print; }
    int helpLanguage() const { return m_help; }
    int savedLanguage() const { return m_saved; }
    void setPrintLanguage(int index);
    void beginPrintLanguage();
    void endPrintLanguage();
    // The index's help file when it exists, else the fallback's.
    void setHelpLanguage(int index);
    std::string helpFile() const { return helpFileName(m_help); }

    const std::vector<std::string>& lines() const { return m_lines; }
    const std::vector<std::pair<std::string, std::string>>& sectionIndex() const { return m_sections; }
    // The lines of a window section (empty when the section is missing or has no lines).
    std::vector<std::string> sectionLines(std::string_view name) const;
    std::optional<FormSection> formSection(std::string_view className) const;

    // Month and weekday names of the loaded language (G70-G73); English until one is loaded.
    const std::vector<std::string>& longMonthNames() const { return m_longMonths; }
    const std::vector<std::string>& shortMonthNames() const { return m_shortMonths; }
    const std::vector<std::string>& longDayNames() const { return m_longDays; } // Sunday first
    const std::vector<std::string>& shortDayNames() const { return m_shortDays; }

    // Called after every successful load, in the order added.
    int addLanguageChangedHandler(Handler handler);
    void removeLanguageChangedHandler(int id);
    // The GUI re-translates its open windows with this when a load asks for it.
    void setOpenFormsTranslator(std::function<void()> translate) { m_translateOpenForms = std::move(translate); }

    // The directory templates are written to (empty: none), for the translator's aid.
    void setTextDumpDirectory(std::string dir) { m_dumpDir = std::move(dir); }
    const std::string& textDumpDirectory() const { return m_dumpDir; }
    bool dumpFormTexts(const FormDescription& form, core::Prompter* prompter = nullptr) const;

private:
    std::string findFile(const std::string& name) const;

    std::vector<std::string> m_dirs;
    std::vector<std::string> m_lines;
    std::vector<std::pair<std::string, std::string>> m_sections;
    bool m_loaded = false;
    int m_current = kFallbackLanguage;
    int m_print = kFallbackLanguage;
    int m_help = kFallbackLanguage;
    int m_saved = kNoLanguage;
    std::vector<std::string> m_longMonths, m_shortMonths, m_longDays, m_shortDays;
    std::map<int, Handler> m_handlers;
    int m_nextHandler = 1;
    std::function<void()> m_translateOpenForms;
    std::string m_dumpDir;
};

// The swim value labels of a loaded language (section S); lists whose text is missing or has too
// few parts stay empty, so the built-in defaults remain.
core::SwimLabels swimLabelsFromLanguage(const TLanguage& lang);

// The program's one provider. It installs the swim value labels of every language it loads.
TLanguage& Lang();

// A text of the program's language for messages: from Lang() when a language was loaded, else
// from the fallback (English) file, so the command line has texts without choosing a language.
std::string tr(std::string_view id, int token = 0);
template <typename... A> std::string trf(std::string_view id, A&&... args) {
    return wavelo::fmt(tr(id), std::forward<A>(args)...);
}

} // namespace wavelo::app
