#!/bin/bash
# Seeds an event of 20 entries on 8 lanes through wavelo-cli and checks the start list, the
# schedule's heat count, the removal of the lanes and a bad mode.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
run() { "$CLI" --data-dir "$T/data" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

meet=$(run meet create --name "Seed meet" --date 2024-06-01) || fail "meet create"
run --meet "$meet" event add --number 1 --discipline "100 FR" --gender M >/dev/null || fail "event add"
# Swimmer s enters with 1:00.00 + s hundredths: ranked 1..20 by entry time.
for s in $(seq 1 20); do
    run entry add --event 1 --name "Swimmer$s, Max" --club "SC$((s % 4))" --birth 2000 --gender M \
        --time "1:00.$(printf %02d "$s")" >/dev/null || fail "entry add $s"
done
run seed --events 1 | grep -q $'^1\t20$' || fail "seed reports 1 event, 20 entries"
run startlist --events 1 >"$T/list" || fail "startlist"
[ -n "${SEED_DEBUG:-}" ] && cat "$T/list"
[ "$(tail -n +2 "$T/list" | wc -l)" -eq 20 ] || fail "20 start-list rows"
# Heat 3 holds the fastest 8 in lanes 4 5 3 6 2 7 1 8; heat 1 the slowest 4 in lanes 4 5 3 6.
lanes=(4 5 3 6 2 7 1 8)
for i in $(seq 1 8); do
    grep -q $'^1\t99\t3\t'"${lanes[$((i - 1))]}"$'\tSwimmer'"$i"$', Max\t' "$T/list" || fail "rank $i in heat 3"
    grep -q $'^1\t99\t2\t'"${lanes[$((i - 1))]}"$'\tSwimmer'"$((i + 8))"$', Max\t' "$T/list" || fail "rank $((i + 8)) in heat 2"
done
for i in 1 2 3 4; do
    grep -q $'^1\t99\t1\t'"${lanes[$((i - 1))]}"$'\tSwimmer'"$((i + 16))"$', Max\t' "$T/list" || fail "rank $((i + 16)) in heat 1"
done
grep -q $'^1\t99\t3\t4\tSwimmer1, Max\tSC1\t1:00.01$' "$T/list" || fail "full start-list row"

run schedule --period 1 | grep -q $'^1\t1\t-1\t.*\t3\t' || fail "schedule counts 3 heats"

run seed --events 1 --remove >/dev/null || fail "seed --remove"
[ "$(run startlist --events 1 | tail -n +2 | wc -l)" -eq 0 ] || fail "start list empty after --remove"

run seed --mode 7 2>/dev/null
[ $? -eq 1 ] || fail "bad mode is a usage error"
echo "ok"
