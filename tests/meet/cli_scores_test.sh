#!/bin/bash
# Scores through wavelo-cli: club fees, medal table, points standings from a definition file,
# combined events and their definitions, the printed lists, and bad input named and refused.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
run() { "$CLI" --data-dir "$T/data" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
run settings set Config edtDefDir "$T/defs/" >/dev/null || fail "settings"
mkdir -p "$T/defs"

meet=$(run meet create --name "Scores meet" --date 2025-06-01 --course 50m) || fail "meet create"
run --meet "$meet" event add --number 1 --discipline "50 FR" --gender M >/dev/null || fail "event 1"
run event add --number 2 --discipline "100 FR" --gender M >/dev/null || fail "event 2"
run meet set EClubFee=50 ESwimmerFee=10 >/dev/null || fail "fees"
# name | club | time in event 1 | time in event 2
while IFS='|' read -r name club t1 t2; do
    for ev in 1 2; do
        run entry add --event "$ev" --name "$name" --club "$club" --birth 2000 --gender M >/dev/null ||
            fail "entry $name $ev"
    done
done <<'SWIMMERS'
Alder, Max|SCA|25.00|55.00
Brun, Tom|SCB|25.00|56.00
Cina, Leo|SCC|26.00|54.00
Dorn, Ben|SCA|27.00|57.00
SWIMMERS
run seed --events 1-2 >/dev/null || fail "seed"
for ev in 1 2; do
    run startlist --events "$ev" | tail -n +2 | while IFS=$'\t' read -r e round heat lane name rest; do
        t=$(grep "^${name}|" <<'TIMES' | cut -d'|' -f"$((ev + 1))"
Alder, Max|25.00|55.00
Brun, Tom|25.00|56.00
Cina, Leo|26.00|54.00
Dorn, Ben|27.00|57.00
TIMES
)
        run result set --event "$ev" --heat "$heat" --lane "$lane" --time "$t" >/dev/null || fail "result $name $ev"
    done
done
run rank --events 1-2 --yes --no-backup >/dev/null || fail "rank"

# Club fees: 50 + 2 x 10 for SCA; four entries.
run scores clubs | grep -q $'^SCA\t[^\t]*\t2\t0\t4\t0\t0\t0\t4\t0\t70.0000\t0.0000\t70.0000\t1$' ||
    fail "club fees: $(run scores clubs)"
# Medals: Alder and Brun share gold in event 1, Cina wins event 2 before Alder and Brun; SCB and
# SCC tie on one gold and one bronze behind SCA.
medals=$(run scores medals)
grep -q $'^1\tSCA\t[^\t]*\t[^\t]*\t1\t1\t0$' <<<"$medals" || fail "medals SCA: $medals"
[ "$(grep -c $'^2\t[^\t]*\t[^\t]*\t[^\t]*\t1\t0\t1$' <<<"$medals")" = 2 ] || fail "medals: a shared rank 2: $medals"
# Standings from the demo definition: places 1..8 earn 10, 8, 6, ...
run scores standings --list | grep -q $'^demo.ptl\t' || fail "standings list"
out=$(run scores standings --definition demo.ptl) || fail "standings"
# SCA: 10 + 5 in event 1 (Alder shares the first place), 8 + 5 in event 2.
grep -q $'\t1\tSCA\t[^\t]*\t28\t0\t28\t28$' <<<"$out" || fail "standings SCA: $out"
grep -q $'\t2\tSCC\t[^\t]*\t16\t0\t16\t16$' <<<"$out" || fail "standings SCC: $out"
# Bad definitions: a path, a bad line (file and line named), nothing stored.
run scores standings --definition ../demo.ptl >/dev/null 2>&1
[ $? -eq 2 ] || fail "a definition name with a path is bad input"
printf '[HEADER]\nCbxTitle=Bad\n[RANKING]\nr1=ten\n' >"$T/defs/bad.ptl"
run scores standings --definition bad.ptl >/dev/null 2>"$T/err"
[ $? -eq 2 ] && grep -q 'bad.ptl:4' "$T/err" || fail "bad line: $(cat "$T/err")"

# Combined events: over a missing event refused, then events 1 and 2 by times.
run scores combined define --name Sprint --events "1,9" >/dev/null 2>"$T/err"
[ $? -eq 2 ] && grep -q '9' "$T/err" || fail "combined over a missing event: $(cat "$T/err")"
[ "$(run scores combined list | tail -n +2 | wc -l)" = 0 ] || fail "nothing stored after a refusal"
run scores combined define --name Sprint --events "1,2" --titles "50 FR;100 FR" >/dev/null || fail "combined define"
out=$(run scores combined --detail) || fail "scores combined"
grep -q $'^A\t\t1\t1.\t[0-9]*\tAlder, Max\t2000\tSCA\t1:20.00\t0\t0\t25.00\t55.00$' <<<"$out" || fail "combined: $out"
run scores combined --from X >/dev/null 2>&1
[ $? -eq 2 ] || fail "unknown combined event"

# The printed lists.
for kind in clubs medals combined; do
    run scores "$kind" --format txt --out "$T/$kind.txt" >/dev/null || fail "print $kind"
    [ -s "$T/$kind.txt" ] || fail "no $kind.txt"
done
run scores medals --format pdf --out "$T/medals.pdf" >/dev/null || fail "medals pdf"
head -c 4 "$T/medals.pdf" | grep -q '%PDF' || fail "medals.pdf"
grep -q 'Cina, Leo' "$T/combined.txt" || fail "combined list text"
run scores clubs --format xls --out "$T/x" >/dev/null 2>&1
[ $? -eq 1 ] || fail "unknown format is a usage error"
echo ok
