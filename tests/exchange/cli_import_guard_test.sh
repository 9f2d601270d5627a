#!/bin/bash
# Imports that could wipe or half-fill a meet, from the command line: a Swiss Timing file that holds
# no swimmer line (empty, random bytes, text, a Lenex file) is refused with exit 2 and the meet keeps
# its swimmers and entries; a real file replaces them only with --yes (exit 3 without, naming what
# would go); DSV and SDIF files cut off before their last element or record import nothing (exit 2)
# unless --partial takes the part before, saying so.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
fail() { echo "FAIL: $*" >&2; exit 1; }
run() { "$CLI" --data-dir "$T/data" --meet 1 "$@"; }
digest() { run sql "SELECT count(*), group_concat(\"SW-ID\" || Name) FROM (SELECT * FROM schwimmer ORDER BY 1)" | tail -n 1
           run sql "SELECT count(*), sum(RiZeit) FROM meldung" | tail -n 1; }

"$CLI" --data-dir "$T/data" meet create --name "Cup" --date 2026-06-01 --lanes 8 >/dev/null || fail "meet create"
cat >"$T/meet.lef" <<'LEF'
<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0"><MEETS><MEET name="Cup" city="Bern" course="LCM" nation="SUI"><SESSIONS>
<SESSION number="1" date="2026-06-01"><EVENTS>
<EVENT eventid="1" number="1" gender="F"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
<EVENT eventid="2" number="2" gender="M"><SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT>
</EVENTS></SESSION></SESSIONS>
<CLUBS><CLUB name="SC Bern" code="SCB" nation="SUI"><ATHLETES>
<ATHLETE athleteid="1" lastname="Muster" firstname="Anna" gender="F" birthdate="2008-01-01">
<ENTRIES><ENTRY eventid="1" entrytime="00:01:05.00" /></ENTRIES></ATHLETE>
<ATHLETE athleteid="2" lastname="Keller" firstname="Leo" gender="M" birthdate="2007-01-01">
<ENTRIES><ENTRY eventid="2" entrytime="00:00:59.00" /></ENTRIES></ATHLETE>
</ATHLETES></CLUB></CLUBS></MEET></MEETS></LENEX>
LEF
run import lenex "$T/meet.lef" --create-events --yes >"$T/o" 2>&1 || fail "lenex: $(cat "$T/o")"
before=$(digest)
echo "$before" | head -n 1 | grep -q $'^2\t' || fail "two swimmers to start with: $before"

: >"$T/empty.txt"
RANDOM=7 # the same bytes on every run
for _ in $(seq 2048); do printf "\\x$(printf %02x $((RANDOM % 256)))"; done >"$T/random.txt"
echo "hello world" >"$T/hello.txt"
for f in empty random hello; do
    run import swisstiming "$T/$f.txt" --yes >"$T/o" 2>"$T/e"
    rc=$?
    [ $rc = 2 ] || fail "$f: exit $rc, not 2: $(cat "$T/e")"
    grep -q "$f.txt" "$T/e" || fail "$f: the file not named: $(cat "$T/e")"
    [ "$(digest)" = "$before" ] || fail "$f changed the meet: $(digest)"
done
run import swisstiming "$T/meet.lef" --yes >"$T/o" 2>"$T/e"
[ $? = 2 ] || fail "a Lenex file: $(cat "$T/e")"
[ "$(digest)" = "$before" ] || fail "a Lenex file changed the meet"

# A real file (Windows-1252, one stray 0xFF in a name): refused without --yes, the counts named.
printf 'Nr\xa6Name\r\n7\xa6Blum, Lea\xff\xa6SCB\xa606\xa6D\xa6\xa61:04.00\r\n' >"$T/st.txt"
run import swisstiming "$T/st.txt" >"$T/o" 2>"$T/e"
rc=$?
[ $rc = 3 ] || fail "without --yes: exit $rc, not 3: $(cat "$T/e")"
grep -q -- "--yes" "$T/e" || fail "--yes not named: $(cat "$T/e")"
grep -q "2" "$T/e" || fail "the counts not named: $(cat "$T/e")"
[ "$(digest)" = "$before" ] || fail "refused, yet the meet changed"
run import swisstiming "$T/st.txt" --yes >"$T/o" 2>"$T/e" || fail "with --yes: $(cat "$T/e")"
grep -q $'^swimmers\t1$' "$T/o" || fail "one swimmer: $(cat "$T/o")"
run sql "SELECT Vorname FROM schwimmer" | tail -n 1 | grep -q "^Leaÿ$" || fail "the stray byte read as Windows-1252"
# An empty meet is filled without asking.
"$CLI" --data-dir "$T/data" meet create --name "Leer" --date 2026-06-01 --lanes 8 >/dev/null || fail "meet 2"
"$CLI" --data-dir "$T/data" --meet 2 import swisstiming "$T/st.txt" >"$T/o" 2>"$T/e" || fail "empty meet: $(cat "$T/e")"

# A DSV entry list cut off after its first swimmer: nothing imported, the last line named; with
# --partial the part before, said so.
run import lenex "$T/meet.lef" --yes >/dev/null 2>&1 || fail "lenex again"
before=$(digest)
printf 'FORMAT:Vereinsmeldeliste;7;\nVERANSTALTUNG:Cup;Bern;50;AUTOMATISCH;\nABSCHNITT:1;01.06.2026;09:00;;\nWETTKAMPF:1;E;1;;100;F;GL;W;;;\nVEREIN:SV Adorf;1234;17;GER;\nPNMELDUNG:Neu, Nina;0;7;W;2010;;;GER;;;\nSTARTPN:7;1;00:01:02,34;\nPNMELDUNG:Alt, Al' >"$T/cut.dsv7"
run import dsv "$T/cut.dsv7" --yes >"$T/o" 2>"$T/e"
rc=$?
[ $rc = 2 ] || fail "cut DSV: exit $rc, not 2: $(cat "$T/e")"
grep -q "cut.dsv7, line 8: .*DATEIENDE" "$T/e" || fail "cut DSV: the last line not named: $(cat "$T/e")"
[ "$(digest)" = "$before" ] || fail "a cut DSV file changed the meet"
run import dsv "$T/cut.dsv7" --partial --yes >"$T/o" 2>"$T/e" || fail "--partial: $(cat "$T/e")"
grep -q "warning: cut.dsv7, line 8: .*DATEIENDE" "$T/e" || fail "--partial said nothing: $(cat "$T/e")"
grep -q $'^entries\t1\t' "$T/o" || fail "--partial took the entry before the cut: $(cat "$T/o")"

# An SDIF file without its Z0 record.
before=$(digest)
rec() { printf '%-160s\r\n' "$1"; }
{ rec "A01V3      01                              Club Program"
  rec "B11        Cup"
  rec "C11        PCABCDAdorf Swim Team"; } >"$T/cut.cl2"
run import sdif "$T/cut.cl2" --yes >"$T/o" 2>"$T/e"
rc=$?
[ $rc = 2 ] || fail "cut SDIF: exit $rc, not 2: $(cat "$T/e")"
grep -q "cut.cl2, line 3: .*Z0" "$T/e" || fail "cut SDIF: the last line not named: $(cat "$T/e")"
[ "$(digest)" = "$before" ] || fail "a cut SDIF file changed the meet"

# dBase tables that do not read are bad input (exit 2), as with every other reader.
mkdir -p "$T/knzb" "$T/aquabec"
cp "$T/random.txt" "$T/knzb/persSCB.dbf"
for f in INSCLUB.DBF insnag.dbf insrel.dbf; do cp "$T/random.txt" "$T/aquabec/$f"; done
for c in "import knzb $T/knzb --club SCB --yes" "import disk $T/knzb --format knzb --club SCB" \
         "import aquabec $T/aquabec --yes" "import disk $T/aquabec --format aquabec"; do
    # shellcheck disable=SC2086
    run $c >"$T/o" 2>"$T/e"
    rc=$?
    [ $rc = 2 ] || fail "$c: exit $rc, not 2: $(cat "$T/e")"
done
[ "$(digest)" = "$before" ] || fail "unreadable tables changed the meet"
exit 0
