#!/bin/bash
# `timing simulate` speaks every line protocol `timing decode` reads: a simulated heat decodes back
# to its final times per system; a damaged capture is decoded with its warnings on stderr.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Lane and time of the final times (kind A) of a record list. One lap: ALGE S-4 reports splits as
# final times of their lap, which the decoding unit tests cover.
finals() { awk -F'\t' '$1 == "A" { print $4, $11 }' | sort; }

"$CLI" timing simulate --system test --records >/dev/null 2>&1 && fail "the test system has no line protocol"
for sys in osm6 tl6000 alges4 algeswim2000 coloradoscb coloradoS5 daktronics1000 coloradocts dolphin; do
    "$CLI" timing simulate --system "$sys" --event 5 --heat 2 --lanes 6 --laps 1 --seed 7 --records \
        --out "$T/$sys.bin" >"$T/$sys.sent" || fail "simulate $sys"
    "$CLI" timing decode --system "$sys" "$T/$sys.bin" >"$T/$sys.got" 2>"$T/$sys.err" || fail "decode $sys"
    [ -s "$T/$sys.err" ] && fail "$sys: warnings: $(cat "$T/$sys.err")"
    [ "$(finals <"$T/$sys.sent")" = "$(finals <"$T/$sys.got")" ] ||
        fail "$sys: final times differ: $(diff <(finals <"$T/$sys.sent") <(finals <"$T/$sys.got"))"
done

"$CLI" timing simulate --system coloradoscb --place-first --out "$T/pl.bin" --seed 3 --records >"$T/pl.sent" || fail "place-first"
"$CLI" timing decode --system coloradoscb --place-first "$T/pl.bin" >"$T/pl.got" || fail "decode place-first"
[ "$(finals <"$T/pl.sent")" = "$(finals <"$T/pl.got")" ] || fail "place-first round trip"

# A damaged capture: the good message is kept, the bad ones are named on stderr and counted.
printf 'QA4x 2010234   QA30  005987   QZ' >"$T/bad.bin"
"$CLI" timing decode --system tl6000 "$T/bad.bin" >"$T/bad.got" 2>"$T/bad.err" || fail "decode damaged"
[ "$(wc -l <"$T/bad.got")" -eq 1 ] || fail "damaged: $(cat "$T/bad.got")"
grep -q "bad.bin: byte 0: garbled time message" "$T/bad.err" || fail "no warning naming byte 0: $(cat "$T/bad.err")"
grep -q "bad.bin: 2 warnings" "$T/bad.err" || fail "no warning count: $(cat "$T/bad.err")"

printf 'x;1;1;All\nLane1;1.00;;\n' >"$T/bad.do4"
"$CLI" timing decode --system dolphin "$T/bad.do4" >/dev/null 2>"$T/do.err" && fail "a race file without header is refused"
grep -q "line 1" "$T/do.err" || fail "the refusal names line 1: $(cat "$T/do.err")"
"$CLI" timing simulate --system dolphin --udp 127.0.0.1:9 >/dev/null 2>&1 && fail "dolphin over UDP"
echo "timing ok"
