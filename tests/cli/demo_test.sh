#!/bin/bash
# The whole-meet demonstration: every output file is written, and the PDF result list reads back
# with the name of every finalist.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$CLI" demo "$T/out" >"$T/log" 2>&1 || { cat "$T/log" >&2; fail "demo"; }
for f in invitation.lef entries.lxf startlist.pdf startlist.html resultlist.pdf resultlist.html resultlist.txt \
         results.lxf summary.txt; do
    [ -s "$T/out/$f" ] || fail "no $f"
done
grep -q "finals swum and ranked" "$T/out/summary.txt" || fail "summary"

finalists=$("$CLI" --data-dir "$T/out/data" --meet 1 sql \
    "SELECT DISTINCT s.Name || ', ' || s.Vorname FROM meldung m JOIN schwimmer s ON s.\"SW-ID\" = m.\"SW-ID\" WHERE m.RecType IN (9, 10, 20, 30)" \
    | tail -n +2)
[ "$(echo "$finalists" | wc -l)" -ge 8 ] || fail "too few finalists: $finalists"
if command -v pdftotext >/dev/null 2>&1; then
    pdftotext "$T/out/resultlist.pdf" "$T/rl.txt" || fail "pdftotext"
    while IFS= read -r name; do
        grep -qF "$name" "$T/rl.txt" || fail "finalist '$name' missing from the PDF result list"
    done <<<"$finalists"
fi
grep -q "<LENEX version=\"3.0\"" <(unzip -p "$T/out/results.lxf" 2>/dev/null || true) || [ ! -x "$(command -v unzip)" ] ||
    fail "results.lxf is not Lenex 3.0"
echo "demo ok"
