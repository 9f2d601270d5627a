#!/bin/bash
# The club-team papers through wavelo-cli on a small team competition: the team form as a table,
# blank and with results, printed as PDF; the ranking print led by the result lists; refusals.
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

run meet create --name "Team meet" --date 2024-06-01 --place Bern >/dev/null || fail "meet create"
run event default --type 1 --yes >/dev/null || fail "competition type"
printf 'code\tname\tshort\tregion\tnation\tplace\nSCB\tSchwimmclub Bern\tSC Bern\t\tSUI\tBern\n' >"$T/clubs.tsv"
run base import clubs "$T/clubs.tsv" >/dev/null || fail "clubs"
run entry add --event 1 --name "Muster, Hans" --club SCB --birth 2012 --gender M >/dev/null || fail "swimmer 1"
run entry add --event 2 --name "Keller, Tim" --club SCB --birth 2012 --gender M >/dev/null || fail "swimmer 2"
id=$(run teams set --club SCB --gender M 1=1 2=2 12=1 | tail -1) || fail "teams set"
run teams results --team "$id" 1=2:10.50 2=1:15.20 12=1:20.00 >/dev/null || fail "teams results"
# The form prints the points stored with the results; it computes none itself.
run points recompute >/dev/null || fail "points"

# One row per slot of the programme; the running sum grows by each member's points.
run scores teams --form results --team "$id" >"$T/form.tsv" || fail "form as a table"
[ "$(tail -n +2 "$T/form.tsv" | wc -l)" -eq 20 ] || fail "20 slots"
awk -F'\t' 'NR > 1 && $5 == 2 { exit !($9 == "Keller, Tim" && $11 == "1:15.20" && $12 > 0) }' "$T/form.tsv" ||
    fail "slot 2 holds the member, time and points"
awk -F'\t' 'NR > 1 { if ($13 < last) exit 1; last = $13 } END { exit !(last > 0) }' "$T/form.tsv" ||
    fail "the running sum"
run scores teams --form blank >"$T/blank.tsv" || fail "blank form as a table"
awk -F'\t' 'NR > 1 && ($11 != "" || $12 != "") { exit 1 }' "$T/blank.tsv" || fail "the blank form has no results"

run scores teams --form results --referee "Hans Richter;Weg 1;3000 Bern" --round 2 --format pdf \
    --out "$T/form.pdf" >"$T/out.txt" || fail "form as PDF"
grep -q "1 pages" "$T/out.txt" || fail "one page for the one team"
if command -v pdftotext >/dev/null; then
    pdftotext -layout "$T/form.pdf" - >"$T/form.txt"
    for text in "Zwischentotal" "Finalrunde / Finale" "Hans Richter" "Keller, Tim"; do
        grep -q "$text" "$T/form.txt" || fail "the form's PDF shows $text"
    done
fi

# The printed ranking starts with the result lists of the --rank-slots events.
run scores teams --rank-slots 1-2 --men --format txt --out "$T/rank.txt" >/dev/null || fail "ranking print"
first_list=$(grep -n "Muster, Hans" "$T/rank.txt" | head -1 | cut -d: -f1)
ranking=$(grep -n "Schwimmclub Bern 1\|SC Bern 1" "$T/rank.txt" | head -1 | cut -d: -f1)
[ -n "$first_list" ] && [ -n "$ranking" ] && [ "$first_list" -lt "$ranking" ] || fail "lists before the ranking"

# Refusals: a form that is not one of the two (usage), a team that does not exist (bad input, no file).
run scores teams --form empty 2>/dev/null
[ $? -eq 1 ] || fail "unknown form is a usage error"
run scores teams --form results --team 99 --format pdf --out "$T/none.pdf" 2>"$T/err.txt"
[ $? -eq 2 ] || fail "no such team"
grep -q "99" "$T/err.txt" || fail "the message names the team"
[ ! -e "$T/none.pdf" ] || fail "no file after a failed run"
echo "ok"
