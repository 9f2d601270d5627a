#!/bin/bash
# A simulated heat read from a file of timing bytes by `timing run --auto`: the complete heat is
# written with the simulated times, splits and reaction times; a second run keeps the results on
# the completing arrival and writes on the summary; a heat the meet does not hold is only reported;
# damaged bytes cost their own message and never write a wrong time.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
run() { "$CLI" --data-dir "$T/data" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

run meet create --name "Timing meet" --date 2024-06-01 --lanes 8 >/dev/null || fail "meet create"
run meet set grpPadDist=0 >/dev/null || fail "50 m splits"
run event add --number 1 --discipline "100 FR" --gender M >/dev/null || fail "event add"
for s in $(seq 1 8); do
    run entry add --event 1 --name "Swimmer$s, Max" --club SCA --birth 2000 --gender M --time "1:0$s.00" >/dev/null ||
        fail "entry add $s"
done
run seed --events 1 >/dev/null || fail "seed"

run timing simulate --system ares21 --event 1 --heat 1 --lanes 8 --laps 2 --seed 4 --out "$T/heat1.bin" || fail "simulate"
run timing simulate --system ares21 --event 1 --heat 1 --lanes 8 --laps 2 --seed 4 --records >"$T/sent"

run timing run --system ares21 --file "$T/heat1.bin" --auto >"$T/out1" 2>"$T/err1" || fail "timing run: $(cat "$T/err1")"
grep -q $'^heat\t1\t1\twritten' "$T/out1" || fail "heat 1 written: $(cat "$T/out1")"
# Lane and time of every arrival sent (record fields: kind, flag, event, lane, lap, place, idle,
# mask, remark, heat, time).
awk -F'\t' '$1 == "A" { print $4, $11 }' "$T/sent" >"$T/arrivals"
[ "$(wc -l <"$T/arrivals")" -eq 8 ] || fail "8 arrivals sent"
check_times() {
    while read -r lane time; do
        got=$(run sql "SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = $lane" | tail -n 1)
        [ "$got" = "$time" ] || fail "$1: lane $lane has $got, sent $time"
    done <"$T/arrivals"
}
check_times "written heat"
split=$(run sql "SELECT COUNT(*) FROM resultate WHERE Split01 > 10 AND Split02 > 10 AND Abloes01 <> ''" | tail -n 1)
[ "$split" = 8 ] || fail "splits and reaction times of 8 lanes, got $split"

# The same heat again: the completing arrival finds results and keeps them; the summary writes.
run timing run --system ares21 --file "$T/heat1.bin" --auto >"$T/out2" 2>/dev/null || fail "second run"
grep -q $'\tkept\t' "$T/out2" || fail "existing results kept on the arrival: $(cat "$T/out2")"
grep -q $'\twritten\t' "$T/out2" || fail "written on the summary"

# A heat the meet does not have.
run timing simulate --system ares21 --event 7 --heat 1 --lanes 8 --laps 2 --out "$T/heat7.bin" || fail "simulate 7"
before=$(run sql "SELECT SUM(Zeit) FROM meldung" | tail -n 1)
run timing run --system ares21 --file "$T/heat7.bin" --auto >"$T/out7" 2>"$T/err7" || fail "run on event 7"
grep -q written "$T/out7" && fail "event 7 written"
[ -s "$T/err7" ] || fail "event 7 reported"
[ "$(run sql "SELECT SUM(Zeit) FROM meldung" | tail -n 1)" = "$before" ] || fail "results unchanged by event 7"

# A damaged byte in every message: records go, nothing wrong is written.
python3 - "$T/heat1.bin" "$T/damaged.bin" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
for i in range(5, len(data), 23):
    data[i] ^= 0x5A
open(sys.argv[2], 'wb').write(bytes(data))
PY
run timing run --system ares21 --file "$T/damaged.bin" --auto >"$T/outd" 2>"$T/errd" || fail "run on damaged bytes"
check_times "damaged bytes"

# Test mode lists what the system sends, as the console's test display does, and writes nothing.
before=$(run sql "SELECT SUM(Zeit) FROM meldung" | tail -n 1)
run timing run --system ares21 --file "$T/heat1.bin" --test-mode >"$T/outt" 2>/dev/null || fail "test mode"
[ "$(grep -c $'^test\t' "$T/outt")" -eq "$(grep -vc '^X' "$T/sent")" ] || fail "one test row per record: $(cat "$T/outt")"
lane=$(head -n 1 "$T/arrivals" | cut -d' ' -f1)
grep -q $'^test\t'"$lane"$'   ( 2 )\t' "$T/outt" || fail "arrival of lane $lane listed with its lap: $(cat "$T/outt")"
[ "$(run sql "SELECT SUM(Zeit) FROM meldung" | tail -n 1)" = "$before" ] || fail "test mode wrote results"
run timing run --system ares21 --file "$T/heat1.bin" --test-mode --auto >/dev/null 2>&1
[ $? -eq 1 ] || fail "--test-mode with --auto is a usage error"

# Usage errors.
run timing run --system ares21 --auto >/dev/null 2>&1
[ $? -eq 1 ] || fail "no link is a usage error"
run timing run --system nosuch --file "$T/heat1.bin" >/dev/null 2>&1
[ $? -eq 1 ] || fail "unknown system is a usage error"
echo "ok"
