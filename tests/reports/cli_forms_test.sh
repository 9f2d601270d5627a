#!/bin/bash
# The lane start list, relay line-ups, start cards and certificates through wavelo-cli: one case
# per command, the list options kept with the meet, and the refusals (bad layout, nobody placed).
set -u
CLI="$1"
T=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
export QT_QPA_PLATFORM=offscreen
# stderr is filtered through a pipe, which the shell waits for: a process substitution could still
# be writing when the next line reads the file the messages go to.
run() {
    { "$CLI" --data-dir "$T/data" "$@" 2>&1 1>&3 3>&- | grep -v XDG_RUNTIME_DIR >&2; return "${PIPESTATUS[0]}"; } 3>&1
}
fail() { echo "FAIL: $*" >&2; exit 1; }

meet=$(run meet create --name "Forms meet" --date 2024-06-01 --lanes 4) || fail "meet create"
M="--meet $meet"
printf 'CODE\tLSC\tNATION\tNAME\tSHORTNAME\nSCA\tBE\tSUI\tSchwimmclub Aare\tSC Aare\n' >"$T/clubs.txt"
run base import clubs "$T/clubs.txt" >/dev/null || fail "clubs"
run $M event add --number 1 --discipline "100 FR" --gender W >/dev/null || fail "event 1"
run $M event add --number 2 --discipline "4x50 FR" --gender W >/dev/null || fail "relay event"
for s in 1 2 3 4 5; do
    run $M entry add --event 1 --name "Swimmer$s, Eva" --club SCA --birth 2008 --gender W --time "1:0$s.00" \
        >/dev/null || fail "entry $s"
done
run $M entry add --event 2 --name "SCA Damen 1" --club SCA --gender W --relay --time 2:10.00 >/dev/null || fail "relay"
run $M seed --events 1-2 >/dev/null || fail "seed"

# One page per lane; every swimmer once.
out=$(run $M print lanestartlist --format txt --out "$T/lanes.txt") || fail "print lanestartlist"
echo "$out" | grep -q "4 pages" || fail "a page per lane: $out"
[ "$(grep -c 'Swimmer' "$T/lanes.txt")" -eq 5 ] || fail "every swimmer once: $(cat "$T/lanes.txt")"
# The relay's club page with its empty legs.
run $M print relaynames --format txt --out "$T/relays.txt" >/dev/null || fail "print relaynames"
grep -q "SCA Damen 1" "$T/relays.txt" || fail "relay team missing"
# Six cards on one sheet, as PDF.
out=$(run $M print startcards --format pdf --out "$T/cards.pdf") || fail "print startcards"
echo "$out" | grep -q "1 pages" || fail "one sheet: $out"
# The meet's club text: the club's short name in the start list once saved.
run $M print startlist --club-text 1 --save --format txt --out "$T/s1.txt" >/dev/null || fail "startlist --save"
run $M print startlist --format txt --out "$T/s2.txt" >/dev/null || fail "startlist"
grep -q "SC Aare" "$T/s2.txt" || fail "the saved club text: $(cat "$T/s2.txt")"

# Certificates: results, a layout, the medallists.
for lane in 1 2 3 4; do
    run $M result set --event 1 --heat 2 --lane "$lane" --time "1:0$lane.50" >/dev/null 2>&1
done
run $M result set --event 1 --heat 1 --lane 2 --time "1:09.00" >/dev/null 2>&1
run $M rank --events 1 --yes >/dev/null 2>&1 || fail "rank"
printf '[HEADER]\ncbxTitle=Medals\n[OUTPUT]\ncount=3\nt1=105;40;30;@NAME@;@CENTER\nt2=105;60;14;@RANK@ @TIME@;@CENTER\nt3=105;80;12;@CLUB_FULLNAME@;@CENTER\n' >"$T/medals.dip"
run certificate layout "$T/medals.dip" | grep -q "105, 40   @NAME@" || fail "certificate layout"
out=$(run $M print certificates --layout "$T/medals.dip" --events 1 --ranks 1-3 --format txt --out "$T/cert.txt") ||
    fail "print certificates"
echo "$out" | grep -q "3 certificates" || fail "three medallists: $out"
grep -q "Schwimmclub Aare" "$T/cert.txt" || fail "club name on the certificate"
run $M print certificates --layout "$T/medals.dip" --events 1 --mail-merge "$T/merge.doc" >/dev/null || fail "mail merge"
[ "$(wc -l <"$T/merge.doc")" -ge 4 ] || fail "a header and a line per placed swimmer: $(cat "$T/merge.doc")"
[ -z "$(awk -F'\t' 'NF != 18' "$T/merge.doc")" ] || fail "18 columns on every line"
# Refusals: nobody placed, a layout with a bad line or an item off the page; no file left behind.
run $M print certificates --layout "$T/medals.dip" --ranks 50-60 --format pdf --out "$T/none.pdf" 2>/dev/null
[ $? -eq 2 ] || fail "nobody placed is bad input"
[ ! -e "$T/none.pdf" ] || fail "no file after a refused run"
printf '[OUTPUT]\ncount=1\nnot a line\n' >"$T/bad.dip"
err=$(run $M print certificates --layout "$T/bad.dip" --format txt --out "$T/bad.txt" 2>&1 >/dev/null)
echo "$err" | grep -q "bad.dip, line 3" || fail "the bad line named: $err"
printf '[OUTPUT]\ncount=1\nt1=105;400;30;@NAME@\n' >"$T/off.dip"
run certificate layout "$T/off.dip" >/dev/null 2>&1 && fail "an item off the page"
echo "ok"
