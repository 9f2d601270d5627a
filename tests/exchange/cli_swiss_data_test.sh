#!/bin/bash
# The Swiss federation's data from the command line: a Lenex results file converted into the
# central results set (an earlier set replaced only with --yes, a broken file refused), and the
# club and licence exports merged into the base data from files fetched before (a broken file or a
# refused address changes nothing).
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
unset WAVELO_LICENCE_PASSWORD
fail() { echo "FAIL: $*" >&2; exit 1; }
D=(--data-dir "$T/data")
base() { "$CLI" "${D[@]}" sql --base "$1" | tail -n 1; }

cat >"$T/results.lef" <<'LEF'
<?xml version="1.0" encoding="UTF-8"?>
<LENEX version="3.0"><MEETS><MEET name="Cup" city="Bern" course="SCM" nation="SUI"><SESSIONS>
<SESSION number="1" date="2026-06-01"><EVENTS><EVENT eventid="1" number="1" gender="F">
<SWIMSTYLE distance="100" stroke="FREE" relaycount="1" /></EVENT></EVENTS></SESSION></SESSIONS>
<CLUBS><CLUB name="SC Bern" code="SCB" nation="SUI"><ATHLETES>
<ATHLETE athleteid="1" lastname="Muster" firstname="Anna" gender="F" birthdate="2008-01-01" license="12">
<RESULTS><RESULT resultid="1" eventid="1" swimtime="00:01:02.00" /></RESULTS></ATHLETE>
</ATHLETES></CLUB></CLUBS></MEET></MEETS></LENEX>
LEF
mkdir -p "$T/set"
out=$("$CLI" "${D[@]}" convert lenex-to-ssch "$T/results.lef" --out "$T/set" 2>"$T/err") || fail "convert: $(cat "$T/err")"
[ "$(echo "$out" | tail -n 1)" = "$(printf '1\t1\t1\t0')" ] || fail "convert counts: $out"
for f in id.dat lizenz.dat resultat.dat rang.dat staffel.res; do [ -e "$T/set/$f" ] || fail "no $f"; done
[ "$(stat -c %s "$T/set/rang.dat")" = 92 ] || fail "rang.dat is not one 92-byte record"
"$CLI" "${D[@]}" convert lenex-to-ssch "$T/results.lef" --out "$T/set" >/dev/null 2>&1
[ $? -eq 3 ] || fail "an earlier set replaced without --yes"
"$CLI" "${D[@]}" convert lenex-to-ssch "$T/results.lef" --out "$T/set" --yes >/dev/null 2>&1 || fail "convert --yes"
echo "<LENEX version=\"3.0\"><MEETS>" >"$T/broken.lef"
"$CLI" "${D[@]}" convert lenex-to-ssch "$T/broken.lef" --out "$T/set" --yes >/dev/null 2>&1
[ $? -eq 2 ] || fail "a broken Lenex file converted"
"$CLI" "${D[@]}" convert lenex-to-ssch "$T/results.lef" >/dev/null 2>&1
[ $? -eq 1 ] || fail "no --out"

printf 'VEREIN;SPORT_SWISS_SW;VEREINSNAME;POSTFACH;STRASSE;STRASSE2;LAND;PLZ;ORT;TELEFON;AUSWEICHTEL;TELEFAX;EMAIL\r\n%s\r\n' \
    'SSCHV.ROS.SG.SCSG;1;Schwimmclub St. Gallen und Umgebung;;Weg 1;;;9000;St. Gallen;;;;' >"$T/vereinexp.txt"
printf 'LIZENZNR;SW_LIZDATUM;NACHNAME;VORNAME;GESCHLECHT;GEBURTSDATUM;NATION;VEREIN\r\n%s\r\n%s\r\n' \
    '1001;01.01.2026;Muster;Anna;W;15.03.2008;SUI;SSCHV.ROS.SG.SCSG' \
    '1002;01.01.2025;Alt;Otto;M;15.03.2000;SUI;SSCHV.ROS.SG.SCSG' >"$T/lizexp.txt"
"$CLI" "${D[@]}" import licences --file "$T/lizexp.txt" --file "$T/vereinexp.txt" --year 2026 >"$T/out" 2>"$T/err" ||
    fail "import licences: $(cat "$T/err")"
grep -q "$(printf 'swimmers\t1\t0\t1')" "$T/out" || fail "licence counts: $(cat "$T/out")"
[ "$(base "SELECT Name30 FROM klub WHERE KlubAbk = 'SCSG'")" = "SC St. Gallen und Umgebung" ] || fail "short name"

# A broken file, or a download refused, changes nothing.
before=$(base "SELECT count(*) || '/' || group_concat(Name) FROM schwimmer")
printf 'LIZENZNR;SW_LIZDATUM;NACHNAME;VORNAME;GESCHLECHT;GEBURTSDATUM;NATION;VEREIN\r\n1003;01.01.2026;Kurz\r\n' \
    >"$T/short.txt"
"$CLI" "${D[@]}" import licences --file "$T/short.txt" --clear-swimmers --year 2026 >/dev/null 2>"$T/err"
[ $? -eq 2 ] || fail "a short line imported"
grep -q "line 2" "$T/err" || fail "the short line is not named: $(cat "$T/err")"
"$CLI" "${D[@]}" import licences --clubs-url http://www.example.org/v.zip --licences-url https://www.example.org/l.zip \
    --clear-swimmers >/dev/null 2>"$T/err"
[ $? -eq 2 ] || fail "a plain http address accepted"
grep -q "https" "$T/err" || fail "the refusal does not say why: $(cat "$T/err")"
[ "$(base "SELECT count(*) || '/' || group_concat(Name) FROM schwimmer")" = "$before" ] || fail "base swimmers changed"
echo "ok"
