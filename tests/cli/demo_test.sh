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
         medals.pdf medals.txt clubfees.pdf clubfees.txt results.lxf summary.txt participants.pdf confirmations.pdf \
         startcards.pdf medals.dip certificates.pdf; do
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
    # Certificates for the medallists of the finals: one page each, three or more per event.
    pdftotext "$T/out/certificates.pdf" "$T/cert.txt" || fail "pdftotext certificates"
    pages=$(grep -c $'\f' "$T/cert.txt")
    [ "$pages" -ge 8 ] || fail "too few certificate pages: $pages"
fi
grep -q "<LENEX version=\"3.0\"" <(unzip -p "$T/out/results.lxf" 2>/dev/null || true) || [ ! -x "$(command -v unzip)" ] ||
    fail "results.lxf is not Lenex 3.0"
# Every swum result carries its heat and lane, and splits every 50 m beyond the first length.
if command -v unzip >/dev/null 2>&1; then
    unzip -p "$T/out/results.lxf" >"$T/results.lef" || fail "unzip results.lxf"
    [ "$(grep -c '<RESULT ' "$T/results.lef")" -gt 100 ] || fail "too few results in results.lxf"
    grep '<RESULT ' "$T/results.lef" | grep -v 'heatid="[0-9]*" lane="[0-9]*"' | grep -v 'status="DNS"' >"$T/noheat"
    [ ! -s "$T/noheat" ] || fail "results without heat and lane: $(head -3 "$T/noheat")"
    grep -q '<SPLIT distance="100"' "$T/results.lef" || fail "no splits in results.lxf"
fi
# A 50 m race has only its finish: no split.
fifty=$("$CLI" --data-dir "$T/out/data" base disciplines | awk -F'\t' '$3 == 0 && $4 == 1 { print $1 }' | paste -sd,)
nosplits=$("$CLI" --data-dir "$T/out/data" --meet 1 sql \
    "SELECT count(*) FROM meldung m JOIN rennen r ON r.Nummer = m.Nummer WHERE m.Zeit > 10 AND m.Lauf >= 0 AND
     r.DiszipID NOT IN (${fifty:-0}) AND NOT EXISTS (SELECT 1 FROM resultate x WHERE x.\"SW-ID\" = m.\"SW-ID\"
     AND x.Nummer = m.Nummer AND x.RecType = m.RecType AND x.Split01 > 0)" | tail -1)
[ "$nosplits" = 0 ] || fail "$nosplits swum results without splits"
echo "demo ok"
