#!/bin/bash
# A user starts "rank" once for the whole meet: killed at any moment, it leaves every event ranked
# or none, never the first half of the meet with new places and the rest with old ones.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$CLI" demo "$T/out" >"$T/log" 2>&1 || {
    cat "$T/log" >&2
    fail "demo"
}
run() { "$CLI" --data-dir "$1" --meet 1 "${@:2}"; }

# One fast time in heat 1 of every event's first round: every ranking of the meet is now stale.
events=$(run "$T/out/data" sql "SELECT DISTINCT Nummer FROM meldung WHERE RecType = 99 AND Zeit > 0 ORDER BY 1" |
    tail -n +2)
[ "$(echo "$events" | wc -l)" -ge 10 ] || fail "the demo swam too few events: $events"
for e in $events; do
    lane=$(run "$T/out/data" sql \
        "SELECT Bahn FROM meldung WHERE Nummer = $e AND RecType = 99 AND Lauf = 1 AND Zeit > 0 ORDER BY Bahn LIMIT 1" |
        tail -n 1)
    run "$T/out/data" result set --event "$e" --heat 1 --lane "$lane" --time 10.00 >/dev/null 2>"$T/err" ||
        fail "result set, event $e: $(cat "$T/err")"
done

places() {
    run "$1" sql "SELECT \"SW-ID\", Nummer, RecType, KatCode, IFNULL(Rang, ''), IFNULL(DispRang, ''), IFNULL(Zeit, '')
                  FROM meldung ORDER BY 1, 2, 3, 4"
}
before=$(places "$T/out/data")
cp -a "$T/out/data" "$T/whole"
run "$T/whole" rank --yes >/dev/null 2>"$T/err" || fail "rank: $(cat "$T/err")"
after=$(places "$T/whole")
[ "$before" != "$after" ] || fail "ranking changed nothing; the trial would prove nothing"

# Kills spread over the run, from before the first write to after the commit.
partial=0
for delay in 0.02 0.05 0.08 0.10 0.12 0.14 0.16 0.18 0.20 0.25 0.30; do
    rm -rf "$T/try" && cp -a "$T/out/data" "$T/try"
    "$CLI" --data-dir "$T/try" --meet 1 rank --yes >/dev/null 2>&1 &
    pid=$!
    sleep "$delay"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    now=$(places "$T/try")
    if [ "$now" != "$before" ] && [ "$now" != "$after" ]; then
        partial=$((partial + 1))
        echo "killed after ${delay}s: the meet is ranked in part" >&2
    fi
    run "$T/try" meet check >"$T/check" 2>&1 || fail "killed after ${delay}s: meet check: $(cat "$T/check")"
done
[ "$partial" -eq 0 ] || fail "$partial of the kills left a partly ranked meet"
echo "rank kill ok"
