#!/usr/bin/env bash
# The shipped desktop files validate, and the manual page and the completion list every command
# that --help lists (all three come from one command table).
set -euo pipefail
cli=$1 linux=$2 built=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$linux/org.wavelo.Meet.desktop" || fail "desktop entry"
else
    echo "desktop-file-validate not installed: desktop entry not checked"
fi
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$linux/org.wavelo.Meet.metainfo.xml" || fail "metainfo"
else
    echo "appstreamcli not installed: metainfo not checked"
fi

# Every command of --help (the two-space lines) has its .TP entry in the page and its line in the
# completion's table.
commands=$("$cli" --help | sed -n 's/^  \([a-z][a-z0-9-]*\( [a-z][a-z0-9-]*\)\{0,2\}\)\( \|$\).*/\1/p')
[ "$(echo "$commands" | wc -l)" -gt 50 ] || fail "--help lists too few commands: $commands"
page=$("$cli" --man)
completion=$("$cli" --bash-completion)
while read -r c; do
    # The entry line: "\fB" the name (hyphens as "\-") "\fR", then the synopsis or nothing.
    P="\\fB$(printf '%s' "$c" | sed 's/-/\\-/g')\\fR" awk 'BEGIN { p = ENVIRON["P"]; found = 0 }
        index($0, p) == 1 && (length($0) == length(p) || substr($0, length(p) + 1, 1) == " ") { found = 1 }
        END { exit !found }' <<<"$page" || fail "manual page lacks $c"
    grep -qxF "$c" <<<"$completion" || fail "completion lacks $c"
done <<<"$commands"

# The page renders without warnings, and the files written by the build are the same.
if command -v groff >/dev/null 2>&1; then
    warnings=$(echo "$page" | groff -man -Tutf8 -ww -z 2>&1) || true
    [ -z "$warnings" ] || fail "groff: $warnings"
fi
if [ -f "$built/wavelo-cli.1" ]; then
    diff -q <(echo "$page") "$built/wavelo-cli.1" >/dev/null || fail "build's manual page is stale"
fi

# The completion offers the next word and the options of a command.
source <(echo "$completion")
COMP_WORDS=(wavelo-cli export l); COMP_CWORD=2; _wavelo_cli
[ "${COMPREPLY[*]}" = "lenex" ] || fail "completion of 'export l': ${COMPREPLY[*]}"
COMP_WORDS=(wavelo-cli --meet 2 print startlist --ty); COMP_CWORD=5; _wavelo_cli
[ "${COMPREPLY[*]}" = "--type" ] || fail "completion of 'print startlist --ty': ${COMPREPLY[*]}"
echo "packaging files checked: $(echo "$commands" | wc -l) commands"
