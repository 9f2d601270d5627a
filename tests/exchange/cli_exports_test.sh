#!/bin/bash
# The small exports from the command line: ASA results files and tab-separated text files are
# written with CR LF, an existing file is replaced only with --yes, bad choices are refused; a
# ranking is followed by an automatic backup unless --no-backup.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
run() { "$CLI" --data-dir "$T/data" --meet 1 "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

"$CLI" --data-dir "$T/data" meet create --name "Gala, Winter" --date 2024-06-01 --lanes 8 >/dev/null || fail "meet create"
run event add --number 1 --discipline "50 FR" --gender W >/dev/null || fail "event add"
run entry add --event 1 --name "Muster, Anna" --club SCB --birth 1998 --gender W --time 30.00 >/dev/null || fail "entry"
run entry add --event 1 --name "=Bad, Eve" --club SCB --birth 1999 --gender W --time 31.00 >/dev/null || fail "entry 2"
run seed --events 1 >/dev/null || fail "seed"
run result set --event 1 --heat 1 --lane 4 --time 28.61 >/dev/null || fail "result"
run result set --event 1 --heat 1 --lane 5 --time 29.00 >/dev/null || fail "result 2"
run rank --events 1 --yes --no-backup >/dev/null || fail "rank"
[ "$(run backup list | tail -n +2 | wc -l)" -eq 0 ] || fail "no automatic backup with --no-backup"
# A ranking from the command line is followed by an automatic backup, as on the desktop.
run rank --events 1 --yes >/dev/null || fail "rank"
[ "$(run backup list | tail -n +2 | wc -l)" -eq 1 ] || fail "an automatic backup after the ranking"

run export asa --out "$T" >"$T/asa.out" || fail "export asa: $(cat "$T/asa.out")"
[ "$(head -n 1 "$T/results.mrf")" = $'F,Muster,Anna,SCB,010198,002861,1,H\r' ] || fail "mrf line: $(head -n 1 "$T/results.mrf")"
grep -q $'^Gala  Winter,,[0-9]\\{6\\},11\r$' "$T/results.hdr" || fail "hdr line: $(cat "$T/results.hdr")"
run export asa --out "$T/results.mrf" >/dev/null 2>&1
[ $? -eq 3 ] || fail "an existing results file replaced without --yes"
run export asa --out "$T/other.txt" --sessions "1 x" >/dev/null 2>&1 && fail "a session that is no number"

run export text --kind results --out "$T/res.txt" >/dev/null || fail "export text results"
[ "$(head -n 1 "$T/res.txt")" = $'NAME\tBIRTHDATE\tSEX\tCLUB\tREGION\tNATION\tTIME\tTIME_N\tPOINTS\tRANK\tEV_NUMBER\tEV_NAME\tCATEGORY\r' ] ||
    fail "results header"
# The points of the swim in the meet's table.
grep -q $'^Muster, Anna\t01.01.1998\tF\t.*\t28.61\t28.61\t[1-9][0-9]*\t1.\t1\t' "$T/res.txt" || fail "results line: $(cat "$T/res.txt")"
grep -q $'^\'=Bad, Eve\t' "$T/res.txt" || fail "a name that begins with = cannot run as a formula"
for k in participants addresses accreditation; do
    run export text --kind $k --out "$T/$k.txt" >/dev/null || fail "export text $k"
done
run export text --kind results --out "$T/res.txt" >/dev/null 2>&1 && fail "an existing text file replaced without --yes"
run export text --kind results --out "$T/res.txt" --yes >/dev/null || fail "replaced with --yes"
run export text --kind foo --out "$T/x.txt" >/dev/null 2>&1 && fail "an unknown kind"
run export text --kind results --out "$T/no/such/dir/x.txt" >/dev/null 2>&1 && fail "an unwritable file"
echo "cli exports: ok"
