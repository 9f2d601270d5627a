// The manual page and the bash completion of wavelo-cli, written from the registered commands.

#include "cli/Command.h"

#include <cctype>
#include <cstdio>
#include <ostream>
#include <set>
#include <sstream>

namespace wavelo::cli {

namespace {

// roff: a backslash is written as \e, a hyphen as \- (so options copy and search as typed), and a
// line that would start with a control character gets \& in front.
std::string roff(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The byte is read as unsigned, so UTF-8 lead and continuation bytes compare as 0x80 and
        // above rather than as negative values.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Beyond ASCII ("…", "×"): the named Unicode escape, so the page reads the same under any
            // locale and formatter.
            const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            unsigned cp = c & (0x3Fu >> extra);
            // Continuation bytes are consumed by advancing i, and the loop stops at the end of the
            // text.
            for (int k = 0; k < extra && i + 1 < text.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[++i]) & 0x3Fu);
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\[u%04X]", cp);
            out += buf;
        }
    }
    // Only the first character of the result is checked. A backslash can't be there, because it
    // was already turned into \e.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

// The options a synopsis names ("--events", "--yes" …), for the completion.
std::set<std::string> optionsOf(const std::string& synopsis) {
    // A set keeps each option once and in sorted order. Example: "(--time T | --points P) [--time
    // X]" gives {"--points", "--time"}.
    std::set<std::string> out;
    for (size_t i = synopsis.find("--"); i != std::string::npos; i = synopsis.find("--", i + 2)) {
        size_t j = i + 2;
        while (j < synopsis.size() && (std::isalnum(static_cast<unsigned char>(synopsis[j])) || synopsis[j] == '-'))
            ++j;
        // A "--" that isn't followed by a letter, a digit or a hyphen adds nothing.
        if (j > i + 2)
            out.insert(synopsis.substr(i, j - i));
    }
    return out;
}

// This is the option list offered when no command words have been recognised; it is used as the
// fallback arm of the generated case statement.
const char* kGlobalOptions = "--data-dir --meet --lang --json --help --version";

} // namespace

void Registry::printManPage(std::ostream& os) const {
    // The version string is passed through roff like every other text, so a hyphen in it is
    // escaped.
    os << ".TH WAVELO\\-CLI 1 \"\" \"wavelo\\-cli " << roff(WAVELO_VERSION) << "\" \"Wavelo Meet\"\n"
       << ".SH NAME\n"
       << "wavelo\\-cli \\- run the operations of Wavelo Meet without the desktop program\n"
       << ".SH SYNOPSIS\n"
       << ".B wavelo\\-cli\n"
       << "[\\fB\\-\\-data\\-dir\\fR \\fIDIR\\fR] [\\fB\\-\\-meet\\fR \\fIN\\fR] [\\fB\\-\\-lang\\fR \\fICODE\\fR] "
          "[\\fB\\-\\-json\\fR] \\fICOMMAND\\fR [\\fIARGS\\fR]\n"
       << ".br\n"
       << ".B wavelo\\-cli\n"
       << "\\fICOMMAND\\fR \\fB\\-\\-help\\fR\n"
       << ".SH DESCRIPTION\n"
       << "Runs what an organiser does in the desktop program \\fBwavelo\\fR from the command line: meets, "
          "entries, seeding, results, ranking, lists, interchange files, timing and backups. Tables print as "
          "tab\\-separated text with a header line.\n"
       << ".SH GLOBAL OPTIONS\n"
       << ".TP\n\\fB\\-\\-data\\-dir\\fR \\fIDIR\\fR\nThe directory of the base data and the meets (default: the "
          "configured data directory).\n"
       << ".TP\n\\fB\\-\\-meet\\fR \\fIN\\fR\nThe meet to act on (default: the last meet opened).\n"
       << ".TP\n\\fB\\-\\-lang\\fR \\fICODE\\fR\nThe language of texts and lists (de, us, ...; default: from the "
          "locale).\n"
       << ".TP\n\\fB\\-\\-json\\fR\nTables as a JSON array of objects with the column names.\n"
       << ".TP\n\\fB\\-\\-version\\fR\nPrints the version.\n"
       << ".TP\n\\fB\\-\\-man\\fR, \\fB\\-\\-bash\\-completion\\fR\nPrint this page or the bash completion "
          "script.\n"
       << ".SH COMMANDS\n";
    // Each command becomes a tagged paragraph: the bold path and its synopsis as the tag, and the
    // summary as the body. All three pass through roff.
    for (const auto& [path, cmd] : m_commands) {
        os << ".TP\n\\fB" << roff(path) << "\\fR";
        if (!cmd->synopsis().empty())
            os << " " << roff(cmd->synopsis());
        os << "\n" << roff(cmd->summary()) << "\n";
    }
    os << ".SH EXIT STATUS\n"
       << "0 done; 1 usage error; 2 bad input or data (the message names the file, line or field); 3 refused by "
          "a lock or a rule of the meet.\n"
       << ".SH ENVIRONMENT\n"
       << ".TP\n\\fBWAVELO_INI\\fR\nThe settings file (default: wavelo.ini in the XDG configuration directory).\n"
       << ".TP\n\\fBWAVELO_LANG_DIR\\fR\nA directory searched first for the language files.\n"
       << ".SH SEE ALSO\n"
       << "\\fBwavelo\\fR(1)\n";
}

void Registry::printBashCompletion(std::ostream& os) const {
    // Two parts are collected in one pass: every command path on its own line, and one case arm
    // per path.
    std::ostringstream commands, options;
    for (const auto& [path, cmd] : m_commands) {
        commands << path << "\n";
        std::string opts;
        for (const auto& o : optionsOf(cmd->synopsis()))
            opts += (opts.empty() ? "" : " ") + o;
        // Each arm sets the options found in that command's synopsis, plus --help.
        options << "        '" << path << "') opts='" << opts << " --help' ;;\n";
    }
    // In the script, leading words that start with "-" are skipped; --data-dir, --meet and --lang
    // also skip their value. The remaining words extend the path while some command line starts
    // with it. When the path is a full command, file names are completed. Otherwise the next words
    // of the matching commands are offered, and an argument starting with "-" gets the options of
    // the path.
    os << "# bash completion for wavelo-cli, written by wavelo-cli --bash-completion\n"
       << "_wavelo_cli_commands='\n"
       << commands.str() << "'\n"
       << "_wavelo_cli_options() {\n"
       << "    case \"$1\" in\n"
       << options.str() << "        *) opts='" << kGlobalOptions << "' ;;\n"
       << "    esac\n"
       << "    printf '%s' \"$opts\"\n"
       << "}\n"
       << R"sh(_wavelo_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} path='' i=1 w line
    # Global options and their values come first; then the words that spell a command.
    while [ $i -lt $COMP_CWORD ]; do
        w=${COMP_WORDS[i]}
        case "$w" in
            --data-dir|--meet|--lang) i=$((i + 2)); continue ;;
            -*) i=$((i + 1)); continue ;;
        esac
        if printf '%s\n' "$_wavelo_cli_commands" | grep -q "^${path:+$path }$w\( \|\$\)"; then
            path=${path:+$path }$w
        else
            break
        fi
        i=$((i + 1))
    done
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_wavelo_cli_options "$path")" -- "$cur"))
        return
    fi
    if [ -n "$path" ] && printf '%s\n' "$_wavelo_cli_commands" | grep -qx "$path"; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
    fi
    local next=()
    while IFS= read -r line; do
        [ -z "$line" ] && continue
        if [ -z "$path" ]; then
            next+=("${line%% *}")
        elif [[ $line == "$path "* ]]; then
            line=${line#"$path "}
            next+=("${line%% *}")
        fi
    done <<< "$_wavelo_cli_commands"
    COMPREPLY=($(compgen -W "${next[*]}" -- "$cur"))
}
complete -F _wavelo_cli wavelo-cli
)sh";
}

} // namespace wavelo::cli
