#!/bin/bash
# Points and records through wavelo-cli: the points of a swim and its inverse, the tables offered,
# points stored with the results and following a change of the meet's table, record lines and their
# comment on the result list, record lists exported and read back, and bad input.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
run() { "$CLI" --data-dir "$T/data" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
run settings set Config edtDefDir "$T/defs/" >/dev/null || fail "settings"
mkdir -p "$T/defs"

# table | discipline | gender | time or points | expected
while IFS='|' read -r table disc gender arg expected; do
    got=$(run points calc --table "$table" --discipline "$disc" --gender "$gender" $arg) || fail "points calc $arg"
    [ "$got" = "$expected" ] || fail "points calc $table $disc $gender $arg: $got, not $expected"
done <<'CASES'
lenpunkte.len|50 FR|M|--time 25.00|664
lenpunkte.len|50 FR|M|--time 24.43|711
lenpunkte.len|50 FR|W|--time 27.00|748
lenpunkte.len|50 FR|M|--time 21.81|1000
worldaquatics-2025-lcm.len|50 FR|M|--time 20.91|1000
worldaquatics-2025-lcm.len|50 FR|M|--time 25.00|585
worldaquatics-2025-lcm.len|50 FR|M|--points 1000|20.91
worldaquatics-2025-lcm.len|4x100 FR|W|--time 3:27.96|1000
@@+ips+@@2009|50 FR|M|--time 19.60|1100
@@+ips+@@2009|50 FR|M|--time 19.59|0
CASES
run points calc --table @@+ips+@@2009 --course 25m --discipline "50 FR" --gender M --time 22.00 | grep -qx 937 ||
    fail "IPS 22.00"
run points tables | grep -q $'^worldaquatics-2016-scm.len\tWorld Aquatics Points SCM 2016\tWORLDAQUATICS\tSCM\tshipped$' ||
    fail "points tables"

# Bad input: a path, an unknown discipline, a file with bad lines (the others kept, named on stderr).
run points calc --table ../lenpunkte.len --discipline "50 FR" --time 25.00 2>/dev/null
[ $? -eq 2 ] || fail "a table name with a path is bad input"
run points calc --table lenpunkte.len --discipline "50 XX" --time 25.00 2>/dev/null
[ $? -eq 2 ] || fail "an unknown discipline is bad input"
printf '[Header]\nFormula=WORLDAQUATICS\n[MEN]\n50_fr=20.00\n50_br=0\n50_xx=30.00\n' >"$T/defs/club.len"
out=$(run points calc --table club.len --discipline "50 FR" --time 20.00 2>"$T/err") || fail "club table"
[ "$out" = 1000 ] || fail "club table points $out"
grep -q 'club.len, line 5' "$T/err" && grep -q 'club.len, line 6' "$T/err" || fail "bad lines named: $(cat "$T/err")"

# A meet: points with the results, and after a change of the table.
meet=$(run meet create --name "Points meet" --date 2025-06-01 --course 50m) || fail "meet create"
run --meet "$meet" event add --number 1 --discipline "50 FR" --gender M >/dev/null || fail "event add"
run entry add --event 1 --name "Fast, Max" --club SCA --birth 2000 --gender M --time 25.00 >/dev/null || fail "entry"
run entry add --event 1 --name "Slow, Tom" --club SCB --birth 2001 --gender M --time 26.00 >/dev/null || fail "entry"
run seed --events 1 >/dev/null || fail "seed"
run startlist --events 1 | tail -n +2 | while IFS=$'\t' read -r ev round heat lane name rest; do
    t=$([ "${name%%,*}" = Fast ] && echo 25.00 || echo 27.00)
    run result set --event 1 --heat "$heat" --lane "$lane" --time "$t" >/dev/null || fail "result $name"
done
run rank --events 1 --yes >/dev/null || fail "rank"
run results --events 1 | grep -q $'Fast, Max\tSCA\t25.00\t\t664$' || fail "points of the default table"
run meet set PointFile=worldaquatics-2025-lcm.len >/dev/null || fail "meet set PointFile"
run results --events 1 | grep -q $'Fast, Max\tSCA\t25.00\t\t585$' || fail "points follow the table"
run meet set PointFile=nothing.len 2>/dev/null
[ $? -eq 2 ] || fail "an unknown table is refused"
run meet set PointFile=../etc/x.len 2>/dev/null
[ $? -eq 2 ] || fail "a table with a path is refused"
run meet show | grep -q $'^PointFile\tworldaquatics-2025-lcm.len$' || fail "the meet kept its table"

# Records: lines, the comment of the winner, the list with points.
run records generate --types "MR" --events 1 >/dev/null || fail "records generate"
run records add --event 1 --type WR --time 21.50 --name Record --first-name Rob --at 1 >/dev/null || fail "add WR"
run records add --event 1 --type ER --time 25.00 --name Euro --at 2 >/dev/null || fail "add ER"
run records list --events 1 | cut -f3,5,7 | tail -n +2 | tr '\n' ' ' | grep -q $'^1\tWR\t21.50 2\tER\t25.00 3\tMR\t $' ||
    fail "records after adding at positions"
run records add --event 7 --type WR 2>/dev/null
[ $? -eq 2 ] || fail "a record of a missing event is bad input"
run --lang us print resultlist --events 1 --points 2 --format txt --out "$T/list.txt" --yes >/dev/null || fail "print"
grep -q 'European record' "$T/list.txt" || fail "record comment on the list: $(cat "$T/list.txt")"
grep -q 585 "$T/list.txt" || fail "points on the list"
grep -q 'World record' "$T/list.txt" || fail "record lines above the event"
# The record a saved or ranked swim equals or beats is named at once.
run startlist --events 1 | awk -F'\t' '$5 ~ /^Fast/ {print $3, $4}' >"$T/fast"
read -r heat lane <"$T/fast"
run --lang us result set --event 1 --heat "$heat" --lane "$lane" --time 24.90 | tail -1 |
    grep -q $'\t24.90\t0\tEuropean record$' || fail "record named by result set"
run --lang us rank --events 1 --yes | grep -q $'^1\t1\t2\t0\tEuropean record$' || fail "record named by rank"
run --lang us result set --event 1 --heat "$heat" --lane "$lane" --time 25.10 | tail -1 | grep -q $'\t0\t$' ||
    fail "no record for a slower swim"

# Record lists: exported as Lenex 3.0 and read back into fresh lines.
run export lenex --kind records --dialect 3.0 --out "$T/records.lxf" >/dev/null || fail "export records"
run records generate --types "WR ER MR" --events 1 --mode 0 --yes >/dev/null || fail "regenerate"
run records list --events 1 | cut -f5 | tail -n +2 | tr '\n' ' ' | grep -qx 'WR ER MR ' || fail "generated order"
run records list --events 1 | awk -F'\t' '$5=="ER"{print $7}' | grep -qx '' || fail "regenerated lines are empty"
run import lenex "$T/records.lxf" | grep -q $'^new\t2$' || fail "import lenex of a records file"
run records list --events 1 | awk -F'\t' '$5=="ER"{print $7 "/" $8}' | grep -qx '25.00/Euro' || fail "ER back"
printf 'not a lenex file' >"$T/bad.lef"
run records import "$T/bad.lef" 2>/dev/null
[ $? -eq 2 ] || fail "a file that does not load is bad input"
run records export --dialect old --out "$T/none.lxf" 2>/dev/null
[ $? -eq 2 ] || fail "the old dialect needs an existing file"
# Results as Lenex 3.0 with their points and the table named; read back, the meet's own table counts.
run export lenex --kind results --out "$T/results.lef" >/dev/null || fail "export results"
points=$(run results --events 1 | awk -F'\t' '$4 ~ /^Fast/ {print $8}')
[ -n "$points" ] || fail "points before the export"
grep -q '<POINTTABLE name="AQUA Point Scoring" version="2025"' "$T/results.lef" || fail "points table named"
grep -q 'points="'"$points"'"' "$T/results.lef" || fail "points of the result in the file"
same=$(run meet create --name "Same table" --date 2025-06-01 --course 50m) || fail "second meet"
run --meet "$same" meet set PointFile=worldaquatics-2025-lcm.len >/dev/null || fail "table of the second meet"
run --meet "$same" import lenex "$T/results.lef" --create-events --results --yes >/dev/null 2>"$T/err" ||
    fail "import results"
grep -q 'other points' "$T/err" && fail "the same table gives the same points: $(cat "$T/err")"
run --meet "$same" results --events 1 | grep -q $'Fast, Max\tSCA\t[0-9.:]*\t\t'"$points"'$' ||
    fail "points read back"
other=$(run meet create --name "Other table" --date 2025-06-01 --course 50m) || fail "third meet"
run --meet "$other" import lenex "$T/results.lef" --create-events --results --yes >/dev/null 2>"$T/err" ||
    fail "import results into a meet of another table"
grep -q 'other points in the file (table AQUA Point Scoring 2025)' "$T/err" || fail "differing points named: $(cat "$T/err")"
run --meet "$other" results --events 1 | grep -q $'Fast, Max\tSCA\t[0-9.:]*\t\t'"$points"'$' &&
    fail "the meet's own table counts"
# A table file that lost its base times is refused by a recompute, naming the file, and the stored
# points stay as they were.
cm=$(run meet create --name "Club table" --date 2025-06-01 --course 50m) || fail "club table meet"
run --meet "$cm" meet set PointFile=club.len >/dev/null || fail "club table chosen"
run --meet "$cm" event add --number 1 --discipline "50 FR" --gender M >/dev/null || fail "club table event"
run --meet "$cm" entry add --event 1 --name "Quick, Max" --club SCA --birth 2000 --gender M --time 20.00 >/dev/null ||
    fail "club table entry"
run --meet "$cm" seed --events 1 >/dev/null || fail "club table seed"
read -r heat lane < <(run --meet "$cm" startlist --events 1 | awk -F'\t' 'NR == 2 {print $3, $4}')
run --meet "$cm" result set --event 1 --heat "$heat" --lane "$lane" --time 20.00 >/dev/null || fail "club table result"
stored() { run --meet "$cm" sql "SELECT Punkte FROM meldung WHERE Nummer = 1" | tail -n 1; }
[ "$(stored)" = 1000 ] || fail "points with the club table: $(stored)"
for content in "" $'[Header]\nTitle=Empty\n' $'[Header]\n[MEN]\n50_fr=0\n'; do
    printf '%s' "$content" >"$T/defs/club.len"
    run --meet "$cm" points recompute >"$T/out" 2>"$T/err"
    [ $? -eq 2 ] || fail "a table without base times must be refused (exit 2): $(cat "$T/out" "$T/err")"
    grep -q 'club.len' "$T/err" || fail "the refusal names the file: $(cat "$T/err")"
    [ "$(stored)" = 1000 ] || fail "stored points changed by a refused recompute: $(stored)"
done
echo "ok"
