#!/bin/bash
# Prints the lists of a seeded meet through wavelo-cli: a start list as PDF (its text read back when
# pdftotext is installed), HTML and text; a result list after results; refusals.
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

run meet create --name "Print meet" --date 2024-06-01 --lanes 6 >/dev/null || fail "meet create"
run event add --number 1 --discipline "50 FR" --gender M --period 1 >/dev/null || fail "event add"
for s in $(seq 1 8); do
    run entry add --event 1 --name "Swimmer$s, Max$s" --club "SC$((s % 3))" --birth 2010 --gender M \
        --time "0:3$s.00" >/dev/null || fail "entry $s"
done
run seed --events 1 >/dev/null || fail "seed"

run print startlist --format pdf --out "$T/start.pdf" >/dev/null || fail "print startlist pdf"
[ "$(head -c 5 "$T/start.pdf")" = "%PDF-" ] || fail "a PDF file"
if command -v pdftotext >/dev/null; then
    pdftotext "$T/start.pdf" - | grep -q "Swimmer8, Max8" || fail "the PDF's text holds the swimmers"
fi
run print startlist --format html --out "$T/start.htm" >/dev/null || fail "print startlist html"
grep -q "Swimmer1, Max1" "$T/start.htm" || fail "html holds the swimmers"
run print startlist --format txt --out "$T/start.txt" >/dev/null || fail "print startlist txt"
[ "$(grep -c 'Swimmer' "$T/start.txt")" -eq 8 ] || fail "every entry once in the text list"

for lane in 1 2 3 4 5 6; do
    run result set --event 1 --heat 2 --lane "$lane" --time "0:3$lane.50" >/dev/null 2>&1
done
run result set --event 1 --heat 1 --lane 3 --time "0:40.00" >/dev/null
run result set --event 1 --heat 1 --lane 4 --time "0:40.00" >/dev/null
run print resultlist --format txt --out "$T/res.txt" --yes >/dev/null || fail "print resultlist"
grep -q "^ *1\. *Swimmer" "$T/res.txt" || fail "a winner"
run print heatresult --events 1 --heat 2 --format txt --out "$T/heat.txt" >/dev/null || fail "print heatresult"
run print schedule --format txt --out "$T/sched.txt" >/dev/null || fail "print schedule"

# Refusals: unknown format (usage), an event that does not exist (bad input, no file left).
run print startlist --format doc --out "$T/x.doc" 2>/dev/null
[ $? -eq 1 ] || fail "unknown format is a usage error"
run print startlist --events 9 --format pdf --out "$T/none.pdf" 2>/dev/null
[ $? -eq 2 ] || fail "no such event"
[ ! -e "$T/none.pdf" ] || fail "no file after a failed run"
ls "$T" | grep -q "none" && fail "no temporary file left"
echo "ok"
