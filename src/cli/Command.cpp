/*
 * Implements argument handling and dispatch for wavelo-cli. Registry::main consumes the global
 * options that lead argv, picks the longest registered command path spelled by the following
 * words, and hands the remaining words to that command as Args. Args' option, flag and required
 * methods erase what they read, so positional, called last, sees only what is left. A CliError
 * carries its exit code out to main's catch, and any other std::exception becomes a bad-input
 * exit. runCli installs the text lookup and lock notice, registers every command group, runs main
 * and then removes the lock notice.
 */
#include "cli/Command.h"
#include "cli/JsonOutput.h"

#include "app/TLanguage.h"
#include "core/values/Texts.h"
#include "store/engine/Database.h"

#include <charconv>
#include <iostream>
#include <sstream>

namespace wavelo::cli {

// The first occurrence wins, in either form. A name as the very last argument is a usage error.
// The value is taken as is, even when it starts with '-'; e.g. ["--club", "X", "a"] returns "X"
// and leaves ["a"].
std::optional<std::string> Args::option(const std::string& name) {
    for (size_t i = 0; i < m_args.size(); ++i) {
        const std::string& a = m_args[i];
        if (a == name) {
            if (i + 1 >= m_args.size())
                throw CliError(ExitUsage, app::trf("C1", name));
            std::string v = m_args[i + 1];
            m_args.erase(m_args.begin() + static_cast<long>(i), m_args.begin() + static_cast<long>(i) + 2);
            return v;
        }
        // rfind(..., 0) == 0 is a prefix test: "--club=AB" yields "AB" and "--club=" yields an
        // empty string.
        if (a.rfind(name + "=", 0) == 0) {
            std::string v = a.substr(name.size() + 1);
            m_args.erase(m_args.begin() + static_cast<long>(i));
            return v;
        }
    }
    return std::nullopt;
}

std::string Args::required(const std::string& name) {
    auto v = option(name);
    if (!v)
        throw CliError(ExitUsage, app::trf("C2", name));
    return *v;
}

// Only the first occurrence is removed; a repeated flag stays behind and is then rejected by
// positional.
bool Args::flag(const std::string& name) {
    for (size_t i = 0; i < m_args.size(); ++i)
        if (m_args[i] == name) {
            m_args.erase(m_args.begin() + static_cast<long>(i));
            return true;
        }
    return false;
}

std::optional<int> Args::intOption(const std::string& name) {
    auto v = option(name);
    if (!v)
        return std::nullopt;
    int n = 0;
    auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    // Applies the same whole-string rule as intArgument, but reports a usage error because the
    // text came from an option.
    if (v->empty() || ec != std::errc() || p != v->data() + v->size())
        throw CliError(ExitUsage, app::trf("C3", name, *v));
    return n;
}

// Reads m_args without removing anything. The first "--" switches off option checking and is
// dropped; any later "--" is kept as a value. A count below `min` or above `max` is a usage error,
// and the excess case names the first extra word, out[max].
std::vector<std::string> Args::positional(size_t min, size_t max) {
    std::vector<std::string> out;
    bool onlyPositional = false;
    for (const auto& a : m_args) {
        if (!onlyPositional && a == "--") {
            onlyPositional = true;
            continue;
        }
        // A lone '-' or a negative number is a value, not an option.
        if (!onlyPositional && a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9'))
            throw CliError(ExitUsage, app::trf("C4", a));
        out.push_back(a);
    }
    if (out.size() < min)
        throw CliError(ExitUsage, app::tr("C5"));
    if (out.size() > max)
        throw CliError(ExitUsage, app::trf("C6", out[max]));
    return out;
}

void Registry::add(std::unique_ptr<Command> command) {
    const std::string p = command->path();
    // The map is keyed by path, so a second command with the same path replaces the first. Its
    // ordering also makes help list commands alphabetically.
    m_commands[p] = std::move(command);
}

void Registry::printHelp(std::ostream& os, const std::string& prefix) const {
    if (prefix.empty()) {
        os << "usage: wavelo-cli [--data-dir DIR] [--meet N] [--lang CODE] [--json] COMMAND [ARGS]\n"
              "       wavelo-cli COMMAND --help\n"
              "       wavelo-cli --version | --man | --bash-completion\n\n"
              "Runs the operations of Wavelo Meet without the desktop program.\n"
              "Exit codes: 0 done, 1 usage error, 2 bad input or data, 3 refused by a lock or rule.\n\n"
              "commands:\n";
    } else {
        os << app::trf("C17", prefix) << "\n";
    }
    for (const auto& [path, cmd] : m_commands) {
        // A command matches when its path equals the prefix or starts with prefix plus a space, so
        // prefix "base" does not match a path such as "baseline x".
        if (!prefix.empty() && path != prefix && path.rfind(prefix + " ", 0) != 0)
            continue;
        std::string line = "  " + path + (cmd->synopsis().empty() ? "" : " " + cmd->synopsis());
        os << line;
        // Summaries start in column 48. A longer usage line keeps its summary on the next line,
        // indented by 48 spaces.
        if (line.size() < 48)
            os << std::string(48 - line.size(), ' ');
        else
            os << "\n" << std::string(48, ' ');
        os << cmd->summary() << "\n";
    }
}

namespace {
// On a match, `i` moves past what was consumed: 2 for "--name VALUE", 1 for "--name=VALUE".
// Without a match, `i` is left unchanged and false is returned.
bool takeGlobal(std::vector<std::string>& args, size_t& i, const std::string& name, std::string& value) {
    const std::string& a = args[i];
    if (a == name) {
        if (i + 1 >= args.size())
            throw CliError(ExitUsage, app::trf("C1", name));
        value = args[i + 1];
        i += 2;
        return true;
    }
    if (a.rfind(name + "=", 0) == 0) {
        value = a.substr(name.size() + 1);
        i += 1;
        return true;
    }
    return false;
}
} // namespace

int Registry::main(const std::vector<std::string>& argvIn, std::ostream& out, std::ostream& err) {
    Context ctx;
    ctx.out = &out;
    ctx.err = &err;
    std::vector<std::string> argv = argvIn;
    try {
        size_t i = 0;
        std::string value;
        // Only leading words beginning with "--" are global options. --help, --man,
        // --bash-completion and --version return at once, whatever follows them.
        while (i < argv.size() && argv[i].rfind("--", 0) == 0) {
            if (argv[i] == "--help" || argv[i] == "-h") {
                printHelp(out, "");
                return ExitOk;
            }
            if (argv[i] == "--man") {
                printManPage(out);
                return ExitOk;
            }
            if (argv[i] == "--bash-completion") {
                printBashCompletion(out);
                return ExitOk;
            }
            if (argv[i] == "--version") {
                out << "wavelo-cli " << WAVELO_VERSION << "\n";
                return ExitOk;
            }
            if (argv[i] == "--json") {
                ctx.json = true;
                ++i;
            } else if (takeGlobal(argv, i, "--data-dir", value)) {
                ctx.dataDir = value;
            } else if (takeGlobal(argv, i, "--lang", value)) {
                ctx.lang = value;
            } else if (takeGlobal(argv, i, "--meet", value)) {
                int n = 0;
                auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
                // --meet accepts only a whole positive integer: "0", "-1" and "3a" are all usage
                // errors.
                if (value.empty() || ec != std::errc() || p != value.data() + value.size() || n < 1)
                    throw CliError(ExitUsage, app::trf("C8", value));
                ctx.meet = n;
            } else {
                throw CliError(ExitUsage, app::trf("C4", argv[i]));
            }
        }
        // The language is applied after the options are read and before any group help, error text
        // or command runs.
        applyLanguageOption(ctx);
        if (i >= argv.size()) {
            printHelp(err, "");
            return ExitUsage;
        }
        // The longest registered path that the words after the options spell.
        std::string path, best;
        size_t bestEnd = i;
        // Words are joined until the first word starting with '-'. Only joins that are registered
        // count; e.g. "base import clubs f.txt" matches "base import" with bestEnd after "import",
        // leaving rest ["clubs", "f.txt"].
        for (size_t j = i; j < argv.size() && argv[j].rfind("-", 0) != 0; ++j) {
            path += (path.empty() ? "" : " ") + argv[j];
            if (m_commands.count(path)) {
                best = path;
                bestEnd = j + 1;
            }
        }
        std::vector<std::string> rest(argv.begin() + static_cast<long>(best.empty() ? i : bestEnd), argv.end());
        const bool wantsHelp = !rest.empty() && (rest[0] == "--help" || rest[0] == "-h");
        // When no path matches, argv[i] must be the first word of some command path. The group
        // list then goes to out with exit 0 if --help follows, and otherwise to err with a usage
        // exit.
        if (best.empty()) {
            // A group name: list its commands.
            std::string group = argv[i];
            bool known = false;
            for (const auto& [p, c] : m_commands)
                if (p.rfind(group + " ", 0) == 0)
                    known = true;
            if (!known)
                throw CliError(ExitUsage, app::trf("C7", group));
            bool help = i + 1 < argv.size() && (argv[i + 1] == "--help" || argv[i + 1] == "-h");
            printHelp(help ? out : err, group);
            return help ? ExitOk : ExitUsage;
        }
        Command& cmd = *m_commands.at(best);
        // Help is given only when --help or -h is the first word after the path, and the command
        // does not run.
        if (wantsHelp) {
            out << "usage: wavelo-cli " << best << (cmd.synopsis().empty() ? "" : " " + cmd.synopsis()) << "\n"
                << cmd.summary() << "\n";
            return ExitOk;
        }
        Args args(std::move(rest));
        if (!ctx.json)
            return cmd.run(args, ctx);
        // The command prints as always; what it printed is turned into JSON once it is done.
        std::ostringstream printed;
        // Under --json the command writes into `printed`. If it throws, the catch below returns,
        // so nothing of what it printed reaches `out`.
        ctx.out = &printed;
        ctx.jsonOut = &out;
        const int code = cmd.run(args, ctx);
        ctx.out = &out;
        // A command that streamed its own JSON to jsonOut sets wroteJson; its collected plain
        // output is then dropped instead of converted.
        if (!ctx.wroteJson)
            out << tsvToJson(printed.str());
        return code;
    } catch (const CliError& e) {
        err << "wavelo-cli: " << e.what() << "\n";
        return e.code();
    } catch (const std::exception& e) {
        err << "wavelo-cli: " << e.what() << "\n";
        return ExitBadInput;
    }
}

void registerAllCommands(Registry& registry) {
    registerValueCommands(registry);
    registerDemoCommands(registry);
    registerStoreCommands(registry);
    registerSettingsCommands(registry);
    registerMeetCommands(registry);
    registerBaseCommands(registry);
    registerTimingCommands(registry);
    registerEventCommands(registry);
    registerEntryCommands(registry);
    registerLenexCommands(registry);
    registerDsvCommands(registry);
    registerSdifCommands(registry);
    registerSeedCommands(registry);
    registerResultCommands(registry);
    registerPrintCommands(registry);
    registerExportCommands(registry);
    registerBackupCommands(registry);
    registerTeamCommands(registry);
    registerPointsCommands(registry);
    registerRecordCommands(registry);
    registerScoreCommands(registry);
    registerPublishCommands(registry);
    registerSwissCommands(registry);
    registerDbfCommands(registry);
    registerAccreditationCommands(registry);
}

int runCli(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    // Messages of the data layer come from the loaded language (English without --lang).
    core::setTextLookup([](std::string_view id) { return app::tr(id); });
    // The command line has no status bar: a writer waiting for another program's lock says so here.
    store::Database::setLockNotice([&err](const std::string& text) {
        if (!text.empty())
            err << "wavelo-cli: " << text << std::endl;
    });
    Registry registry;
    registerAllCommands(registry);
    const int code = registry.main(argv, out, err);
    store::Database::setLockNotice(nullptr);
    return code;
}

} // namespace wavelo::cli
