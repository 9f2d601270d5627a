#!/bin/bash
# Writes the compact HTML result pages of a meet through wavelo-cli: one event (no index), two
# events (index), markup in a name shown as text, a folder that cannot be made.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
export QT_QPA_PLATFORM=offscreen
# stderr is filtered through a pipe, which the shell waits for: a process substitution could still
# be writing when the next line reads the file the messages go to.
run() {
    { "$CLI" --data-dir "$T/data" "$@" 2>&1 1>&3 3>&- | grep -v XDG_RUNTIME_DIR >&2; return "${PIPESTATUS[0]}"; } 3>&1
}
fail() { echo "FAIL: $*" >&2; exit 1; }

run meet create --name "Html meet" --date 2024-06-01 --lanes 6 >/dev/null || fail "meet create"
run event add --number 1 --discipline "50 FR" --gender M --period 1 >/dev/null || fail "event add 1"
run event add --number 7 --discipline "50 BR" --gender M --period 1 >/dev/null || fail "event add 7"
run entry add --event 1 --name "<script>Evil & Co, Max" --club "SC1" --birth 2010 --gender M --time "0:31.00" \
    >/dev/null || fail "entry markup"
run entry add --event 1 --name "Grün, Jörg" --club "SC2" --birth 2011 --gender M --time "0:32.00" >/dev/null || fail "entry 2"
run entry add --event 7 --name "Grün, Jörg" --club "SC2" --birth 2011 --gender M --time "0:40.00" >/dev/null || fail "entry 3"
run seed --events 1,7 >/dev/null || fail "seed"
for ev in 1 7; do
    for lane in 1 2 3 4 5 6; do
        run result set --event "$ev" --heat 1 --lane "$lane" --time "0:3$lane.50" >/dev/null 2>&1
    done
done

run export html --events 7 --out "$T/one" --yes >"$T/one.tsv" || fail "export html one event"
[ -f "$T/one/event_00007.htm" ] || fail "event_00007.htm"
[ ! -e "$T/one/index.htm" ] || fail "one event gets no index"
grep -q 'charset="utf-8"' "$T/one/event_00007.htm" || fail "charset declared"
grep -q "Grün" "$T/one/event_00007.htm" || fail "UTF-8 name"

run export html --out "$T/all" --yes >"$T/all.tsv" || fail "export html all"
[ -f "$T/all/index.htm" ] || fail "index with two events"
grep -q 'href="event_00001.htm"' "$T/all/index.htm" || fail "index links event 1"
grep -q 'href="event_00007.htm"' "$T/all/index.htm" || fail "index links event 7"
grep -q "<script>" "$T/all/event_00001.htm" && fail "markup of a name written raw"
grep -q "&lt;script&gt;Evil &amp; Co" "$T/all/event_00001.htm" || fail "markup of a name escaped"
grep -q "index.htm" "$T/all.tsv" || fail "the written files are listed"

touch "$T/blocker"
run export html --out "$T/blocker/sub" --yes >/dev/null 2>"$T/err" && fail "a folder under a file"
grep -q "blocker/sub" "$T/err" || fail "the error names the folder: $(cat "$T/err")"
run export html --out "$T/x" --points some >/dev/null 2>&1 && fail "--points some refused"
run --help 2>&1 | grep -q "export html" || fail "listed in --help"
echo ok
