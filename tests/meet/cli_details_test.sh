#!/bin/bash
# A meet with a 4 x 100 m relay and a 200 m individual event through wavelo-cli: relay legs,
# splits, reaction and take-over times and a comment entered per lane, the refusals of bad input
# (nothing stored for the lane), the result list showing names and splits, and a Lenex 3.0 results
# file that carries them and reads back into an empty meet the same.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
run() { "$CLI" --data-dir "$T/data" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

meet=$(run meet create --name "Relay meet" --date 2024-06-01) || fail "meet create"
M="--meet $meet"
run $M meet set grpPadDist=0 >/dev/null || fail "split length 50 m"
run $M event add --number 1 --discipline "4x100 FR" --gender W >/dev/null || fail "relay event"
run $M event add --number 2 --discipline "200 FR" --gender W >/dev/null || fail "200 m event"
ids=()
for s in 1 2 3 4 5; do
    out=$(run $M entry add --event 2 --name "Swimmer$s, Eva" --club SCA --birth 2000 --gender W \
        --time "2:0$s.00") || fail "entry $s"
    ids+=("$(echo "$out" | tail -1 | cut -f2)")
done
run $M entry add --event 2 --name "Man, Max" --club SCA --birth 2000 --gender M --yes >/dev/null 2>&1
man=$(run $M sql 'SELECT "SW-ID" FROM schwimmer WHERE Name = '"'Man'" | tail -1)
run $M entry add --event 1 --name "SCA Women 1" --club SCA --gender W --relay --time 4:20.00 >/dev/null ||
    fail "relay entry"
run $M seed --events 1,2 >/dev/null || fail "seed"
relay_lane=$(run $M startlist --events 1 | tail -1 | cut -f4)
L="--event 1 --heat 1 --lane $relay_lane"

# Bad input: refused with lane and value named, exit 2 (or 3 for a rule), nothing stored.
expect_refused() { # CODE TEXT ARGS...
    local code=$1 text=$2; shift 2
    run $M "$@" >/dev/null 2>"$T/err"
    local rc=$?
    [ $rc -eq "$code" ] || fail "'$*' gave exit $rc, not $code: $(cat "$T/err")"
    grep -q -- "$text" "$T/err" || fail "'$*' said $(cat "$T/err"), not '$text'"
}
expect_refused 3 "already used" result legs $L "${ids[0]}" "${ids[1]}" "${ids[0]}"
expect_refused 3 "does not fit the relay" result legs $L "${ids[0]}" "$man"
expect_refused 2 "legs" result legs $L "${ids[@]}"
expect_refused 2 "split at 100 m" result splits $L 50=30.00 100=29.00
expect_refused 2 "abc" result splits $L 50=abc
expect_refused 2 "split at 450 m" result splits $L 450=4:30.00
expect_refused 2 "earlier than -0.99" result reaction $L +0.70 -1.20
expect_refused 2 "reaction time" result reaction $L soon
[ "$(run $M sql 'SELECT count(*) FROM resultate' | tail -1)" = 0 ] || fail "a refusal stored something"

run $M result set $L --time 4:10.00 >/dev/null || fail "relay time"
run $M result legs $L "${ids[0]}" "${ids[1]}" "${ids[2]}" "${ids[3]}" >"$T/legs" || fail "legs"
run $M result splits $L 50=29.10 100=1:01.20 150=1:32.00 200=2:04.00 250=2:35.00 300=3:06.00 350=3:38.00 \
    >/dev/null || fail "relay splits"
expect_refused 2 "final time" result splits $L 350=4:11.00
run $M result reaction $L +0.65 +0.12 -0.03 +--- >"$T/rt" || fail "reaction and take-overs"
tail -1 "$T/rt" | grep -q $'\t0.65\t2=0.12 3=-.03 4= ---\t' || fail "take-overs shown: $(tail -1 "$T/rt")"
# Lenex has no "not measured": leg 4 goes back to none before the round trip below.
run $M result reaction $L = = = "" | tail -1 | grep -q $'\t0.65\t2=0.12 3=-.03\t' || fail "= keeps, empty clears"
run $M result comment $L "Leg 3 early?" >/dev/null || fail "comment"
printf 'Touch pad missed\nFalse start\n' >"$T/data/comments.txt"
run $M result comment --event 2 --heat 1 --lane 4 --preset 2 | tail -1 | grep -q $'\tFalse start$' ||
    fail "comment preset"
expect_refused 2 "preset" result comment --event 2 --heat 1 --lane 4 --preset 3
tail -1 "$T/legs" | grep -q $'\t'"${ids[0]} ${ids[1]} ${ids[2]} ${ids[3]}"$'\t' || fail "legs shown"

# The 200 m swimmers: splits every 50 m, the finish split is the time.
while IFS=$'\t' read -r ev round heat lane name club entry; do
    s=${name#Swimmer}; s=${s%%,*}
    [ "$s" = "Man" ] && continue
    run $M result splits --event 2 --heat "$heat" --lane "$lane" 50=28.$s$s 100=59.$s$s 150=1:31.$s$s 200=2:03.$s$s \
        >/dev/null || fail "splits of $name"
done < <(run $M startlist --events 2 | tail -n +2)
[ "$(run $M sql 'SELECT count(*) FROM meldung WHERE Nummer = 2 AND Zeit > 10' | tail -1)" = 5 ] ||
    fail "finish splits set the times"

# The result list prints the relay swimmers under the team, the splits of both events and the
# reaction time.
run $M print resultlist --events 1,2 --relays splits --splits 50 --reaction --yes --format txt --out "$T/results.txt" \
    >/dev/null || fail "result list"
[ -n "${DETAILS_DEBUG:-}" ] && cat "$T/results.txt"
for i in 1 2 3 4; do
    grep -q "Swimmer$i, Eva 00" "$T/results.txt" || fail "relay swimmer $i in the result list"
done
grep -q "100m: 32.10" "$T/results.txt" || fail "relay lap 50-100 m in the result list"
grep -q "400m: 32.00" "$T/results.txt" || fail "relay last lap in the result list"
grep -q "150m: 32.00.*200m: 32.00" "$T/results.txt" || fail "200 m laps in the result list"
grep -q "0.65" "$T/results.txt" || fail "reaction time in the result list"
grep -q "Leg 3 early?" "$T/results.txt" || fail "comment in the result list"
run $M print heatresult --events 1 --heat 1 --format txt --out "$T/heat.txt" >/dev/null || fail "heat result list"
grep -q "Swimmer3, Eva (-.03)" "$T/heat.txt" || fail "take-over values in the heat result list"
run $M print startlist --events 1 --relay-names --format txt --out "$T/start.txt" >/dev/null || fail "start list"
grep -q "Swimmer1, Eva 00, Swimmer2, Eva 00" "$T/start.txt" || fail "relay swimmers in the start list"

# Lenex 3.0 results: heats and lanes, splits, reaction times, relay positions, places.
run $M export lenex --kind results --out "$T/results.lef" >/dev/null || fail "export"
grep -q '<RELAYPOSITION number="1" athleteid="'"${ids[0]}"'" reactiontime="+65"' "$T/results.lef" ||
    fail "relay position 1 with the reaction time"
grep -q '<RELAYPOSITION number="3" athleteid="'"${ids[2]}"'" reactiontime="-3"' "$T/results.lef" ||
    fail "relay position 3 with its take-over"
grep -q '<SPLIT distance="350" swimtime="00:03:38.00"' "$T/results.lef" || fail "relay split"
grep -q '<RESULT resultid="[0-9]*" eventid="20" heatid="2001" lane="[0-9]" swimtime="00:02:03' "$T/results.lef" ||
    fail "result with heat and lane"
grep -q '<HEAT heatid="1001" number="1"' "$T/results.lef" || fail "the relay's heat"
grep -q '<RANKING place="1" resultid=' "$T/results.lef" || fail "places"

# Read back into an empty meet, and out again: the same results, splits and legs.
meet2=$(run meet create --name "Relay meet" --date 2024-06-01) || fail "second meet"
run --meet "$meet2" meet set grpPadDist=0 >/dev/null || fail "split length of the second meet"
run --meet "$meet2" import lenex "$T/results.lef" --create-events --results --yes >"$T/import" || fail "import"
grep -q $'^results\t7\t' "$T/import" || fail "7 results read back: $(cat "$T/import")"
run --meet "$meet2" export lenex --kind results --out "$T/again.lef" >/dev/null || fail "export again"
clubs() { sed -n '/<CLUBS>/,/<\/CLUBS>/p' "$1" | sed -E 's/(athleteid|resultid)="[0-9]+"/\1=""/g'; }
diff <(clubs "$T/results.lef") <(clubs "$T/again.lef") >"$T/diff" || fail "results differ after the round trip: $(head -20 "$T/diff")"
details() {
    run --meet "$1" sql 'SELECT s.Name, r.Nummer, r.RecType, r.Split01, r.Split02, r.Split04, r.Split08,
        (SELECT Name FROM schwimmer WHERE "SW-ID" = r.SwID01), (SELECT Name FROM schwimmer WHERE "SW-ID" = r.SwID04),
        r.Abloes01, r.Abloes03, r.Abloes04, r.Kommentar, m.Lauf, m.Bahn, m.Zeit, m.SortCode
        FROM resultate r JOIN schwimmer s ON s."SW-ID" = r."SW-ID" JOIN meldung m ON m."SW-ID" = r."SW-ID"
        AND m.Nummer = r.Nummer AND m.RecType = r.RecType ORDER BY 1, 2'
}
diff <(details "$meet") <(details "$meet2") >"$T/diff2" || fail "stored details differ: $(cat "$T/diff2")"

# Late entries: a man into a women's event swims out of competition only when the user says so.
run $M event add --number 3 --discipline "100 FR" --gender W >/dev/null || fail "100 m event"
expect_refused 3 "Man" result late --event 3 --new-heat --lane 3 --swimmer "$man" --no
[ "$(run $M sql "SELECT count(*) FROM meldung WHERE Nummer = 3" | tail -1)" = 0 ] || fail "a refused late entry was stored"
run $M result late --event 3 --new-heat --lane 3 --swimmer "$man" --yes >"$T/out" 2>"$T/err" ||
    fail "late entry out of competition: $(cat "$T/err")"
[ "$(tail -1 "$T/out")" = "$(printf '3\t1\t3\t%s\t1' "$man")" ] || fail "late entry: $(cat "$T/out")"
run $M result late --event 3 --heat 1 --lane 4 --swimmer "${ids[0]}" >"$T/out" 2>"$T/err" ||
    fail "late entry: $(cat "$T/err")"
[ "$(tail -1 "$T/out" | cut -f2,3,5)" = "$(printf '1\t4\t0')" ] || fail "late entry: $(cat "$T/out")"
expect_refused 2 "not a lane" result late --event 3 --heat 1 --lane 99 --swimmer "${ids[1]}"
echo "ok"
