#!/bin/bash
# Long writes of one program never make another fail: a 21,000-entry import, a ranking of every
# event and the timing console writing heats run on one meet at the same time. Each completes, and
# every write it acknowledged is there afterwards.
set -u
CLI="$1"
T=$(mktemp -d)
PIDS=()
trap 'for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null; done; rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
run() { "$CLI" --data-dir "$T/data" "$@"; }
# Whether a program listens on UDP port $1 of this machine (the kernel's socket table).
udpBound() { grep -qi "^ *[0-9]*: [0-9A-F]*:$(printf '%04X' "$1") " /proc/net/udp; }
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
value() { run sql "$1" | tail -n +2; }

"$CLI" demo "$T/demo" >"$T/demo.log" 2>&1 || fail "demo: $(cat "$T/demo.log")"
run meet create --name "Long writes" --date 2024-06-01 --lanes 8 >/dev/null || fail "meet create"
run meet set grpPadDist=0 >/dev/null || fail "50 m splits"
run import lenex "$T/demo/invitation.lef" --create-events --yes >/dev/null 2>"$T/err" || fail "invitation: $(cat "$T/err")"
# The demo meet's results: heats, lanes and times for the ranking to work on.
run import lenex "$T/demo/results.lxf" --results --yes >/dev/null 2>"$T/err" || fail "results: $(cat "$T/err")"
before=$(value "SELECT COUNT(*) FROM meldung")

# The same clubs with fifteen times the swimmers: every swimmer of the entries file 14 times more under
# other names, so the import adds about 21,000 entries.
python3 - "$T/demo/entries.lxf" "$T/big.lef" <<'EOF' || fail "big entries file"
import copy, sys, zipfile
import xml.etree.ElementTree as ET
with zipfile.ZipFile(sys.argv[1]) as z:
    root = ET.fromstring(z.read(z.namelist()[0]))
next_id = 100000
for club in root.iter("CLUB"):
    athletes = club.find("ATHLETES")
    if athletes is None:
        continue
    swimmers = list(athletes)
    for copy_no in range(1, 15):
        for a in swimmers:
            b = copy.deepcopy(a)
            next_id += 1
            b.set("athleteid", str(next_id))
            b.set("lastname", a.get("lastname", "") + "-" + str(copy_no))
            b.attrib.pop("license", None)
            for e in b.iter("ENTRY"):
                e.attrib.pop("heatid", None)
                e.attrib.pop("lane", None)
            athletes.append(b)
ET.ElementTree(root).write(sys.argv[2], encoding="UTF-8", xml_declaration=True)
EOF

# Two heats of the first event that has them, as the timing system sends them (its summary writes
# them over the imported times).
event=
for e in $(run event list | awk -F'\t' '$4 ~ /^100m (Freestyle|Backstroke|Breaststroke)/ { print $1 }'); do
    [ "$(value "SELECT COUNT(*) FROM meldung WHERE Nummer = $e AND RecType = 99 AND Lauf = 2")" -gt 0 ] && event=$e && break
done
[ -n "$event" ] || fail "no 100 m event with two heats"
CONSOLE=$((22000 + $$ % 4000 * 2))
"$CLI" --data-dir "$T/data" timing run --system ares21 --udp "127.0.0.1:$CONSOLE" --auto --idle-exit 60 >"$T/timing" 2>"$T/timing.err" &
TIMING=$!
PIDS+=("$TIMING")
for _ in $(seq 1 150); do udpBound "$CONSOLE" && break; sleep 0.1; done
udpBound "$CONSOLE" || fail "the console did not open its port: $(cat "$T/timing.err")"

"$CLI" --data-dir "$T/data" import lenex "$T/big.lef" --yes >"$T/import" 2>"$T/import.err" &
IMPORT=$!
"$CLI" --data-dir "$T/data" rank --yes >"$T/rank" 2>"$T/rank.err" &
RANK=$!
for heat in 1 2; do
    run timing simulate --system ares21 --event "$event" --heat $heat --lanes 8 --laps 2 --seed $heat \
        --udp "127.0.0.1:$CONSOLE" --records >"$T/sent$heat" || fail "simulate heat $heat"
done
wait "$IMPORT" || fail "the import beside ranking and timing: $(cat "$T/import.err")"
wait "$RANK" || fail "the ranking beside import and timing: $(cat "$T/rank.err")"
for _ in $(seq 1 150); do
    [ "$(grep -c $'^heat\t'"$event"$'\t[12]\twritten' "$T/timing")" -ge 2 ] && break
    sleep 0.1
done
kill "$TIMING"
wait "$TIMING" 2>/dev/null

# The import: every entry of the file is there.
after=$(value "SELECT COUNT(*) FROM meldung")
[ $((after - before)) -ge 21000 ] || fail "the import added $((after - before)) entries, expected about 21,000"
# The ranking: every swum heat's entries have their places.
unranked=$(value "SELECT COUNT(*) FROM meldung WHERE RecType = 99 AND Zeit > 0 AND SortCode = 0 AND Rang IS NULL AND Nummer <> $event")
[ "$unranked" = 0 ] || fail "$unranked ranked entries without a place"
# The console: both heats written, every lane with an entry holds the time sent.
for heat in 1 2; do
    grep -q $'^heat\t'"$event"$'\t'$heat$'\twritten' "$T/timing" ||
        fail "heat $heat not written: $(grep -v '^record' "$T/timing") $(cat "$T/timing.err")"
    while read -r lane time; do
        got=$(value "SELECT Zeit FROM meldung WHERE Nummer = $event AND RecType = 99 AND Lauf = $heat AND Bahn = $lane")
        [ -z "$got" ] || [ "$got" = "$time" ] || fail "heat $heat lane $lane holds $got, the system sent $time"
    done < <(awk -F'\t' '$1 == "A" && $5 == 2 { print $4, $11 }' "$T/sent$heat")
done
echo "long writes ok"
