// The program settings file from the command line, and the --lang option. Tests point
// $WAVELO_INI at a file of their own so they never touch the user's settings.

#include "app/ProgramSettings.h"
#include "app/TLanguage.h"
#include "cli/Command.h"

#include <ostream>

namespace wavelo::cli {

namespace {

// Gives the word that the keys listing prints in its kind column; the empty string after the
// switch covers a value outside the five enumerators.
const char* kindName(app::KeyKind k) {
    switch (k) {
    case app::KeyKind::String: return "string";
    case app::KeyKind::Integer: return "integer";
    case app::KeyKind::Boolean: return "boolean";
    case app::KeyKind::Text: return "text";
    case app::KeyKind::Placement: return "placement";
    }
    return "";
}

// A value stored in the file wins, then the registered default of a known key; only when neither
// exists does the command fail, and a load error of the settings file is reported before the
// generic message because it explains why nothing was found.
int settingsGet(Args& args, Context& ctx) {
    auto pos = args.positional(2, 2);
    app::TVelIniFile& ini = app::programSettings();
    if (ini.valueExists(pos[0], pos[1])) {
        *ctx.out << ini.readString(pos[0], pos[1], "") << "\n";
        return ExitOk;
    }
    if (const app::ConfigKey* k = app::findConfigKey(pos[0], pos[1])) {
        *ctx.out << app::defaultValue(*k) << "\n";
        return ExitOk;
    }
    if (auto err = ini.loadError())
        throw CliError(ExitBadInput, err->text());
    throw CliError(ExitBadInput,
                   "settings [" + pos[0] + "] " + pos[1] + ": no value and no default (" + ini.fileName() + ")");
}

// Only a known Integer or Boolean key has its value checked before storing; unknown keys and other
// kinds are written exactly as given.
int settingsSet(Args& args, Context& ctx) {
    auto pos = args.positional(3, 3);
    const app::ConfigKey* k = app::findConfigKey(pos[0], pos[1]);
    if (k && (k->kind == app::KeyKind::Integer || k->kind == app::KeyKind::Boolean)) {
        const std::string& v = pos[2];
        // Digits with at most one minus, and that only in front: "-12" passes, "1-2" fails on the
        // search from position 1, and a lone "-" or an empty value fails outright.
        bool number = !v.empty() && v.find_first_not_of("-0123456789") == std::string::npos &&
                      v.find('-', 1) == std::string::npos && v != "-";
        // A Boolean key must also be exactly "0" or "1", so "01" or "-1" pass the number test but
        // are refused here.
        if (!number || (k->kind == app::KeyKind::Boolean && v != "0" && v != "1"))
            throw CliError(ExitBadInput, "settings [" + pos[0] + "] " + pos[1] + ": '" + v + "' is not a" +
                                             (k->kind == app::KeyKind::Boolean ? " 0 or 1" : " whole number"));
    }
    // A failed write comes back as a false Status and is turned into bad input carrying its error
    // text.
    if (Status s = app::programSettings().writeString(pos[0], pos[1], pos[2]); !s)
        throw CliError(ExitBadInput, s.error().text());
    (void)ctx;
    return ExitOk;
}

// Prints what the file holds, not the defaults; the optional argument keeps one section, matched
// through IniDocument::sameName rather than plain equality. A load error stops the command before
// the header line is written.
int settingsList(Args& args, Context& ctx) {
    auto pos = args.positional(0, 1);
    app::TVelIniFile& ini = app::programSettings();
    if (auto err = ini.loadError())
        throw CliError(ExitBadInput, err->text());
    *ctx.out << "section\tkey\tvalue\n";
    for (const auto& section : ini.readSections()) {
        if (!pos.empty() && !app::IniDocument::sameName(section, pos[0]))
            continue;
        for (const auto& [key, value] : ini.readSectionValues(section))
            *ctx.out << section << "\t" << key << "\t" << value << "\n";
    }
    return ExitOk;
}

// Lists the registry of known keys rather than the file, so keys that were never stored still show
// with their defaults.
int settingsKeys(Args& args, Context& ctx) {
    args.positional(0, 0);
    *ctx.out << "section\tkey\tkind\tdefault\tmeaning\n";
    for (const auto& k : app::configKeys())
        *ctx.out << k.section << "\t" << k.key << "\t" << kindName(k.kind) << "\t" << app::defaultValue(k) << "\t"
                 << k.meaning << "\n";
    return ExitOk;
}

int settingsPath(Args& args, Context& ctx) {
    args.positional(0, 0);
    *ctx.out << app::programSettingsPath() << "\n";
    return ExitOk;
}

} // namespace

// Date formats are installed from the program settings on every call, before the language is
// chosen and even when --lang turns out to be invalid.
void applyLanguageOption(const Context& ctx) {
    app::installDateFormats(app::programSettings());
    if (ctx.lang.empty()) {
        // Without --lang the user's locale chooses, as the desktop program's "xx" does; texts and
        // swim labels then come from one language file, US English when the locale has none.
        // A regional variant without a file of its own ("de_CH") takes its language's ("de").
        const std::string locale = app::userLocale();
        // Example "de_CH": first the language for "de_CH", then for "de", then the fallback; a
        // failure of the fallback itself is ignored on this path.
        if (!app::Lang().loadLanguage(app::languageFromLocale(locale)) &&
            !app::Lang().loadLanguage(app::languageFromLocale(locale.substr(0, locale.find('_')))))
            (void)app::Lang().loadLanguage(app::kFallbackLanguage);
        return;
    }
    // A negative index and kNoLanguage both mean an unknown code; the message lists the codes of
    // indices 0 up to kNoLanguage minus one.
    int index = app::languageIndex(ctx.lang);
    if (index < 0 || index == app::kNoLanguage) {
        std::string codes;
        for (int i = 0; i < app::kNoLanguage; ++i)
            codes += (i ? ", " : "") + app::languageCode(i);
        throw CliError(ExitUsage, "option --lang: unknown language '" + ctx.lang + "' (one of " + codes + ")");
    }
    // When the named language has no file the fallback is loaded instead; only if that fails too
    // is it an error, naming the file of the language asked for.
    if (!app::Lang().loadLanguage(index) && !app::Lang().loadLanguage(app::kFallbackLanguage))
        throw CliError(ExitBadInput, "no language file found (" + app::Lang().languageFileName(index) + ")");
    // A fallback leaves currentLanguage different from the requested index, and that is reported
    // on standard error when an error stream is set.
    if (app::Lang().currentLanguage() != index && ctx.err)
        *ctx.err << "wavelo-cli: no language file for '" << ctx.lang << "', using '"
                 << app::languageCode(app::Lang().currentLanguage()) << "'\n";
}

// Each settings subcommand is a SimpleCommand bound to one handler above, with its argument
// synopsis and help text.
void registerSettingsCommands(Registry& r) {
    r.add(std::make_unique<SimpleCommand>("settings get", "SECTION KEY",
                                          "value of a program setting (its default when not set)", settingsGet));
    r.add(std::make_unique<SimpleCommand>("settings set", "SECTION KEY VALUE", "store a program setting", settingsSet));
    r.add(std::make_unique<SimpleCommand>("settings list", "[SECTION]", "stored program settings (TSV)", settingsList));
    r.add(std::make_unique<SimpleCommand>("settings keys", "", "every known setting with kind and default (TSV)",
                                          settingsKeys));
    r.add(std::make_unique<SimpleCommand>("settings path", "", "where the program settings file is", settingsPath));
}

} // namespace wavelo::cli
