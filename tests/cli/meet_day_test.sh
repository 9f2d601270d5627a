#!/bin/bash
# Meet day on one workstation: the live site, the scoreboard server and the timing console run on
# the meet while scripts enter results and rank without naming the meet, and one of the programs is
# killed. Every command succeeds, the meet stays the last meet, every acknowledged result is
# stored, and the board and the live page show them.
set -u
CLI="$1"
T=$(mktemp -d)
PIDS=()
trap 'for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null && wait "$p" 2>/dev/null; done; [ -n "${KEEP:-}" ] || rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
run() { "$CLI" --data-dir "$T/data" "$@"; }
# Whether a program listens on UDP port $1 of this machine (the kernel's socket table).
udpBound() { grep -qi "^ *[0-9]*: [0-9A-F]*:$(printf '%04X' "$1") " /proc/net/udp; }
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
lastMeet() { sed -n 's/^LastMT-ID=//p' "$WAVELO_INI"; }
value() { run sql "$1" | tail -n 1; }
# Waits up to 15 s for a command to succeed.
waitFor() {
    for _ in $(seq 1 150); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

run meet create --name "Meet day" --date 2024-06-01 --lanes 8 >/dev/null || fail "meet create"
run meet set grpPadDist=0 >/dev/null || fail "50 m splits"
run event add --number 1 --discipline "100 FR" --gender M >/dev/null || fail "event 1"
run event add --number 2 --discipline "50 FR" --gender M >/dev/null || fail "event 2"
for s in $(seq 1 8); do
    for e in 1 2; do
        run entry add --event $e --name "Swimmer$s, Max" --club SCA --birth 2000 --gender M --time "1:0$s.00" \
            >/dev/null || fail "entry $s in event $e"
    done
done
run seed >/dev/null || fail "seed"
[ "$(lastMeet)" = 1 ] || fail "the new meet is the last meet: $(lastMeet)"

BOARD=$((21000 + $$ % 2000 * 4)) # the board takes this port and the next
CONSOLE=$((BOARD + 2))
"$CLI" --data-dir "$T/data" publish --out "$T/live" --watch >"$T/publish" 2>"$T/publish.err" &
PUBLISH=$!
PIDS+=("$PUBLISH")
"$CLI" --data-dir "$T/data" scoreboard serve --udp "127.0.0.1:$BOARD" --idle-exit 120 >"$T/serve" 2>"$T/serve.err" &
PIDS+=($!)
"$CLI" --data-dir "$T/data" timing run --system ares21 --udp "127.0.0.1:$CONSOLE" --auto --idle-exit 120 >"$T/timing" 2>"$T/timing.err" &
TIMING=$!
PIDS+=("$TIMING")
waitFor '[ -f "$T/live/index.html" ]' || fail "the live site did not start: $(cat "$T/publish.err")"
waitFor 'grep -q serving "$T/serve"' || fail "the board did not start: $(cat "$T/serve.err")"
for _ in $(seq 1 150); do udpBound "$CONSOLE" && break; sleep 0.1; done
udpBound "$CONSOLE" || fail "the console did not open its port: $(cat "$T/timing.err")"

# Scripts beside the running programs, without --meet.
declare -A acknowledged
for lane in 1 2 3 4; do
    time="3$lane.5$lane"
    run result set --event 2 --heat 1 --lane $lane --time "$time" >/dev/null 2>"$T/err" ||
        fail "result set lane $lane beside three programs: $(cat "$T/err")"
    acknowledged[$lane]=$(run time parse "$time")
done
# --no: the lanes still to swim are not marked as not started.
run rank --events 2 --no >/dev/null 2>"$T/err" || fail "rank beside three programs: $(cat "$T/err")"
[ "$(lastMeet)" = 1 ] || fail "the last meet while programs run: $(lastMeet)"

# The timing console takes heat 1 of event 1 from the timing system.
run timing simulate --system ares21 --event 1 --heat 1 --lanes 8 --laps 2 --seed 4 --udp "127.0.0.1:$CONSOLE" ||
    fail "simulate"
waitFor '[ "$(value "SELECT COUNT(*) FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Zeit > 0")" = 8 ]' ||
    fail "the console did not write heat 1: $(cat "$T/timing" "$T/timing.err")"

# One program dies hard; the others and the scripts go on.
kill -9 "$TIMING"
wait "$TIMING" 2>/dev/null
[ "$(lastMeet)" = 1 ] || fail "the last meet after a killed program: $(lastMeet)"
for lane in 5 6; do
    time="3$lane.0$lane"
    run result set --event 2 --heat 1 --lane $lane --time "$time" >/dev/null 2>"$T/err" ||
        fail "result set after the kill: $(cat "$T/err")"
    acknowledged[$lane]=$(run time parse "$time")
done
for lane in "${!acknowledged[@]}"; do
    got=$(value "SELECT Zeit FROM meldung WHERE Nummer = 2 AND RecType = 99 AND Lauf = 1 AND Bahn = $lane")
    [ "$got" = "${acknowledged[$lane]}" ] || fail "lane $lane of event 2 holds $got, acknowledged ${acknowledged[$lane]}"
done

# The board shows the console's heat, the live page the last script's result.
heat1=$(value "SELECT Zeit FROM meldung WHERE Nummer = 1 AND Lauf = 1 AND Bahn = 3")
run scoreboard listen --udp "127.0.0.1:$BOARD" --request "I 1 99 1 1" --no-keepalive --count 9 --timeout 10 \
    >"$T/listen" 2>&1 || fail "listen: $(cat "$T/listen")"
grep -q $'^G\t1\t99\t1\t1\t3\t.*\t'"$heat1"$'\t' "$T/listen" || fail "the board lacks lane 3's time $heat1: $(cat "$T/listen")"
shown=$(run time format "${acknowledged[6]}" | tr -d " ")
waitFor 'grep -q "${shown}" "$T/live/event-002.json"' || fail "the live page lacks ${shown}: $(cat "$T/live/event-002.json")"
kill "$PUBLISH"
wait "$PUBLISH" 2>/dev/null
[ "$(lastMeet)" = 1 ] || fail "the last meet after the live site ended: $(lastMeet)"
run meet show >/dev/null || fail "meet show without --meet at the end"
echo "meet day ok"
