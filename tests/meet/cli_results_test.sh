#!/bin/bash
# A meet with one event of 20 entries and an A and a B final through wavelo-cli: seed, enter the
# heats results, rank, build the finals, enter the finals results, rank again and read the results.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
run() { "$CLI" --data-dir "$T/data" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

meet=$(run meet create --name "Results meet" --date 2024-06-01) || fail "meet create"
run --meet "$meet" event add --number 1 --discipline "100 FR" --gender M --finals 2 >/dev/null || fail "event add"
for s in $(seq 1 20); do
    run entry add --event 1 --name "Swimmer$s, Max" --club "SC$((s % 4))" --birth 2000 --gender M \
        --time "1:$((10 + s)).00" >/dev/null || fail "entry add $s"
done
run seed --events 1 >/dev/null || fail "seed"

# Swimmer s swims 1:0s in the heats (s = 10..20 as 1:10 .. 1:20): ranked s-th.
run startlist --events 1 | tail -n +2 >"$T/heats"
[ "$(wc -l <"$T/heats")" -eq 20 ] || fail "20 heats rows"
while IFS=$'\t' read -r ev round heat lane name club entry; do
    s=${name#Swimmer}; s=${s%%,*}
    run result set --event 1 --heat "$heat" --lane "$lane" --time "1:$(printf %02d "$s").00" >/dev/null ||
        fail "result set $s"
done <"$T/heats"
run result set --event 1 --heat 1 --lane 9 --time 1:00.00 2>/dev/null
[ $? -eq 2 ] || fail "a lane without swimmer is bad input"
run result set --event 1 --heat 1 --lane 1 --status 12 2>/dev/null
[ $? -eq 2 ] || fail "status 12 is bad input"

run rank --events 1 | grep -q $'^1\t1\t20\t2\t$' || fail "rank: 20 ranked, 2 finals"
# The finalists are listed at their final (no time yet) with the heats rank; the others at the heats.
run results --events 1 >"$T/r1"
sed -n 2p "$T/r1" | grep -q $'^1\t.*\t1\\.\tSwimmer1, Max\tSC1\t\t\t$' || fail "heats winner as finalist"
sed -n 18p "$T/r1" | grep -q $'^1\t.*\t17\\.\tSwimmer17, Max\tSC1\t1:17.00\t\t245$' || fail "heats swimmer with points"
run finals --events 1 >/dev/null || fail "finals"

# Finals: in the A final the order turns round (Swimmer8 wins); the B final swims faster than the
# A final and still ranks after it.
run sql 'SELECT m.RecType, m.Lauf, m.Bahn, s.Name FROM meldung m JOIN schwimmer s ON s."SW-ID" = m."SW-ID" WHERE m.RecType IN (10, 20)' |
    tail -n +2 >"$T/finals"
[ "$(grep -c $'^10\t' "$T/finals")" -eq 8 ] && [ "$(grep -c $'^20\t' "$T/finals")" -eq 8 ] || fail "8 swimmers in each final"
while IFS=$'\t' read -r round heat lane name; do
    s=${name#Swimmer}
    if [ "$round" -eq 10 ]; then time="0:$((60 - s)).00"; else time="0:$((40 + s)).00"; fi
    code=$([ "$round" -eq 10 ] && echo A || echo B)
    run result set --event 1 --round "$code" --heat "$heat" --lane "$lane" --time "$time" >/dev/null ||
        fail "final result $s"
done <"$T/finals"
run rank --events 1 >/dev/null || fail "rank after the finals"

run results --events 1 | tail -n +2 >"$T/results"
[ -n "${RESULTS_DEBUG:-}" ] && cat "$T/results"
[ "$(wc -l <"$T/results")" -eq 20 ] || fail "each swimmer once"
expected="8 7 6 5 4 3 2 1 9 10 11 12 13 14 15 16 17 18 19 20 "
[ "$(cut -f4 "$T/results" | sed 's/Swimmer\([0-9]*\),.*/\1/' | tr '\n' ' ')" = "$expected" ] || fail "final order"
[ "$(cut -f3 "$T/results" | tr '\n' ' ')" = "1. 2. 3. 4. 5. 6. 7. 8. 9. 10. 11. 12. 13. 14. 15. 16. 17. 18. 19. 20. " ] ||
    fail "places"
grep -q $'^1\t.*\t1\\.\tSwimmer8, Max\tSC0\t52.00\t\t[0-9]*$' "$T/results" || fail "A final winner row"
grep -q $'^1\t.*\t17\\.\tSwimmer17, Max\tSC1\t1:17.00\t\t245$' "$T/results" || fail "first heats swimmer after the finalists"
echo "ok"
