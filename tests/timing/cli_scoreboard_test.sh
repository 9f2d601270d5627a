#!/bin/bash
# The scoreboard server headless with a board on UDP 127.0.0.1: the board asks for a heat and gets
# its lane lines; a result saved by another program on the same meet is pushed to it; the ARES
# files of the meet are written, and kept unless --yes.
set -u
CLI="$1"
T=$(mktemp -d)
SERVER=
trap '[ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null; rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
run() { "$CLI" --data-dir "$T/data" "$@"; }
# Several programs work on the meet at once here, so each names it.
runm() { "$CLI" --data-dir "$T/data" --meet 1 "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

run meet create --name "Board meet" --date 2024-06-01 --lanes 6 >/dev/null || fail "meet create"
runm event add --number 1 --discipline "100 FR" --gender M >/dev/null || fail "event add"
for s in 1 2 3 4; do
    runm entry add --event 1 --name "Swimmer$s, Max" --club SCA --birth 2000 --gender M --time "1:0$s.00" >/dev/null ||
        fail "entry add $s"
done
runm seed --events 1 >/dev/null || fail "seed"
heat=$(runm sql "SELECT Lauf FROM meldung WHERE Nummer = 1 LIMIT 1" | tail -n 1)
lane=$(runm sql "SELECT Bahn FROM meldung WHERE Nummer = 1 AND Lauf = $heat ORDER BY Bahn LIMIT 1" | tail -n 1)

PORT=$((21000 + $$ % 8000 * 2))
# Started directly, not through the shell function, so that $! is the server itself.
"$CLI" --data-dir "$T/data" --meet 1 scoreboard serve --udp "127.0.0.1:$PORT" --idle-exit 30 >"$T/serve" 2>"$T/serve.err" &
SERVER=$!
for _ in $(seq 1 50); do grep -q serving "$T/serve" 2>/dev/null && break; sleep 0.1; done
grep -q serving "$T/serve" || fail "server did not start: $(cat "$T/serve.err")"

runm scoreboard listen --udp "127.0.0.1:$PORT" --request "I 1 99 $heat 1" --no-keepalive --count 5 --timeout 10 \
    >"$T/listen1" || fail "listen"
grep -q $'^G\t1\t99\t'"$heat"$'\t1\t'"$lane"$'\tSwimmer' "$T/listen1" || fail "lane line of lane $lane: $(cat "$T/listen1")"
grep -q '^N' "$T/listen1" || fail "end of heat"

# The board keeps listening while another program saves a time.
runm scoreboard listen --udp "127.0.0.1:$PORT" --request "I 1 99 $heat 1" --no-keepalive --count 7 --timeout 10 \
    >"$T/listen2" &
LISTEN=$!
# The time is saved only once the board shows the heat.
for _ in $(seq 1 100); do [ "$(grep -c '' "$T/listen2" 2>/dev/null)" -ge 5 ] && break; sleep 0.1; done
runm result set --event 1 --heat "$heat" --lane "$lane" --time 1:01.23 >/dev/null || fail "result set"
wait $LISTEN
tail -n 2 "$T/listen2" | grep -q $'^G\t1\t99\t'"$heat"$'\t1\t'"$lane"$'\t.*\t612030\t99\t0$' ||
    fail "pushed lane line with the time: $(cat "$T/listen2")"
kill "$SERVER"; wait "$SERVER" 2>/dev/null; SERVER=

# An idle server and an idle board sleep: their CPU ticks over 2 s stay far below half a core.
# Then one 63 KB datagram of requests, and SIGTERM ends the server within 2 s all the same.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
"$CLI" --data-dir "$T/data" --meet 1 scoreboard serve --udp "127.0.0.1:$PORT" >"$T/serve2" 2>"$T/serve2.err" &
SERVER=$!
for _ in $(seq 1 50); do grep -q serving "$T/serve2" 2>/dev/null && break; sleep 0.1; done
grep -q serving "$T/serve2" || fail "server did not start again: $(cat "$T/serve2.err")"
"$CLI" --data-dir "$T/data" --meet 1 scoreboard listen --udp "127.0.0.1:$((PORT + 2))" --timeout 30 >/dev/null 2>&1 &
BOARD=$!
sleep 0.5
hz=$(getconf CLK_TCK)
s0=$(ticks "$SERVER"); b0=$(ticks "$BOARD"); t0=$(date +%s%N)
sleep 2
s1=$(ticks "$SERVER"); b1=$(ticks "$BOARD"); t1=$(date +%s%N)
kill "$BOARD"; wait "$BOARD" 2>/dev/null
# Half a core over the measured time, in ticks; an idle loop needs next to nothing.
half=$(( (t1 - t0) / 1000000 * hz / 2000 ))
echo "idle CPU ticks over 2 s: server $((s1 - s0)), board $((b1 - b0)) (half a core: $half)"
[ $((s1 - s0)) -lt $((half / 5)) ] || fail "idle server used $((s1 - s0)) ticks in 2 s"
[ $((b1 - b0)) -lt $((half / 5)) ] || fail "idle board used $((b1 - b0)) ticks in 2 s"

python3 - "$PORT" <<'PY' || fail "flood datagram not sent"
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.sendto(b"\x01B0000\x04" * 9000, ("127.0.0.1", int(sys.argv[1])))
PY
sleep 0.2
kill -TERM "$SERVER"
ended=
for _ in $(seq 1 40); do
    kill -0 "$SERVER" 2>/dev/null || { ended=1; break; }
    sleep 0.05
done
[ -n "$ended" ] || fail "the server did not end within 2 s of SIGTERM after a flood"
wait "$SERVER" 2>/dev/null; SERVER=
grep -q "requests dropped" "$T/serve2.err" || fail "no summary after SIGTERM: $(cat "$T/serve2.err")"

runm export ares --out "$T/ares" >"$T/ares.out" || fail "export ares"
[ "$(ls "$T/ares" | wc -l)" = 9 ] || fail "nine files: $(ls "$T/ares")"
[ "$(sed -n 2p "$T/ares/lstrace.txt")" = '999;1;10;0;0;"H";"";"23:59";' ] || fail "test race first"
runm export ares --out "$T/ares" >/dev/null 2>&1 && fail "files replaced without --yes"
runm export ares --out "$T/ares" --yes >/dev/null || fail "replaced with --yes"
echo ok
