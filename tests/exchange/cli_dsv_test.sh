#!/bin/bash
# DSV files on the command line: a club entry list into a meet with its events, a definitions list
# into an empty meet, a file that does not read stores nothing, and the exports written and read back.
set -u
CLI="$1"
CORPUS="${2:-}"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
run() { "$CLI" --data-dir "$T/data" --meet 1 "$@"; }
run2() { "$CLI" --data-dir "$T/data" --meet 2 "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

"$CLI" --data-dir "$T/data" meet create --name "Leer" --date 2025-03-09 --lanes 8 >/dev/null || fail "meet create"
cat >"$T/def.dsv7" <<'DSV'
FORMAT:Wettkampfdefinitionsliste;7;
VERANSTALTUNG:Adorfer Pokal;Adorf;25;AUTOMATISCH;
ABSCHNITT:1;09.03.2025;08:00;08:15;09:00;N;
WETTKAMPF:1;E;1;;100;F;GL;W;SW;;;
WETTKAMPF:2;E;1;;50;B;GL;M;SW;;;
WERTUNG:1;E;1;JG;2010;2011;;Jahrgang 2010/11;
DATEIENDE
DSV
cat >"$T/me.dsv7" <<'DSV'
FORMAT:Vereinsmeldeliste;7;
VERANSTALTUNG:Adorfer Pokal;Adorf;25;AUTOMATISCH;
ABSCHNITT:1;09.03.2025;09:00;;
WETTKAMPF:1;E;1;;100;F;GL;W;;;
WETTKAMPF:2;E;1;;50;B;GL;M;;;
VEREIN:SV Adorf;1234;17;GER;
PNMELDUNG:Keller, Simone;0;1;W;2010;;;GER;;;
STARTPN:1;1;00:01:02,34;
STARTPN:1;9;00:01:02,34;
DATEIENDE
DSV
run import dsv "$T/def.dsv7" --create-events --yes >"$T/o1" 2>"$T/e1" || fail "import definitions: $(cat "$T/e1")"
grep -q $'^events\t2\t0$' "$T/o1" || fail "two events: $(cat "$T/o1")"
run import dsv "$T/me.dsv7" --yes >"$T/o2" 2>"$T/e2" || fail "import entries: $(cat "$T/e2")"
grep -q $'^entries\t1\t0$' "$T/o2" || fail "one entry: $(cat "$T/o2")"
grep -q "me.dsv7, line 9: STARTPN: event 9" "$T/e2" || fail "the bad start named: $(cat "$T/e2")"

# A file mixing formats is refused before anything is stored.
printf 'FORMAT:Vereinsmeldeliste;7;\nVEREIN:X;0;1;GER;\nPNMELDUNG:Neu, Nina;0;2;W;2010;;;;;;\nSTARTS:1;1:00,00;\nDATEIENDE\n' >"$T/mix.dsv7"
run import dsv "$T/mix.dsv7" --yes >/dev/null 2>"$T/e3" && fail "a mixed file imported"
grep -q "mix.dsv7, line 4" "$T/e3" || fail "the mixed line named: $(cat "$T/e3")"

run export dsv --kind definition --out "$T/out/2025-03-09-Adorf-Wk.dsv7" >"$T/o4" 2>&1 && fail "a missing folder"
mkdir -p "$T/out"
run export dsv --kind definition --out "$T/out/2025-03-09-Adorf-Wk.dsv7" >"$T/o4" 2>&1 || fail "export definition: $(cat "$T/o4")"
head -n 1 "$T/out/2025-03-09-Adorf-Wk.dsv7" | grep -q $'^FORMAT:Wettkampfdefinitionsliste;7;\r$' || fail "CR LF and FORMAT first"
run export dsv --kind entries --zip --out "$T/out/me.dsv7" >"$T/o5" 2>&1 || fail "export entries: $(cat "$T/o5")"
[ -f "$T/out/me.zip" ] || fail "zipped entry list: $(cat "$T/o5")"
run export dsv --kind results --format 5 --out "$T/out/x.dsv7" >/dev/null 2>&1 && fail "format 5"
"$CLI" --data-dir "$T/data" meet create --name "Zwei" --date 2025-03-09 --lanes 8 >/dev/null || fail "meet 2"
run2 import dsv "$T/out/2025-03-09-Adorf-Wk.dsv7" --create-events --yes >"$T/o6" 2>&1 || fail "read back: $(cat "$T/o6")"
grep -q $'^events\t2\t0$' "$T/o6" || fail "events read back: $(cat "$T/o6")"
run2 import dsv "$T/out/me.zip" --yes >"$T/o7" 2>&1 || fail "zip read back: $(cat "$T/o7")"
grep -q $'^entries\t1\t0$' "$T/o7" || fail "entry read back: $(cat "$T/o7")"

# Format 4 (ANSI code page): the entry list read back into a third meet; no definitions list in it.
run export dsv --kind entries --format 4 --out "$T/out/me4.dsv" >"$T/o8" 2>&1 || fail "format 4 entries: $(cat "$T/o8")"
sed -n 3,4p "$T/out/me4.dsv" | tr -d '\r' | tr '\n' '|' | grep -q '^VEREINSMELDELISTE:|FORMAT:4;ANSI;|$' ||
    fail "format 4 list type and FORMAT: $(head -n 5 "$T/out/me4.dsv")"
grep -q $'^STARTS:1;1:02,34;\r$' "$T/out/me4.dsv" || fail "format 4 entry time: $(cat "$T/out/me4.dsv")"
run export dsv --kind results --format 4 --out "$T/out/pr4.dsv" >"$T/o9" 2>&1 || fail "format 4 results: $(cat "$T/o9")"
run export dsv --kind definition --format 4 --out "$T/out/x.dsv" >"$T/o10" 2>&1 && fail "format 4 definitions"
grep -q "no definitions list" "$T/o10" || fail "format 4 definitions refused: $(cat "$T/o10")"
"$CLI" --data-dir "$T/data" meet create --name "Drei" --date 2025-03-09 --lanes 8 >/dev/null || fail "meet 3"
"$CLI" --data-dir "$T/data" --meet 3 import dsv "$T/out/me4.dsv" --create-events --yes >"$T/o11" 2>&1 ||
    fail "format 4 read back: $(cat "$T/o11")"
grep -q $'^entries\t1\t0$' "$T/o11" || fail "format 4 entry read back: $(cat "$T/o11")"

# The entry deadline of the definitions list, with and without its time; one that does not read is refused.
run export dsv --kind definition --deadline "01.03.2025 17:30" --out "$T/out/d.dsv7" >/dev/null 2>&1 || fail "deadline"
grep -q $'^MELDESCHLUSS:01.03.2025;17:30;\r$' "$T/out/d.dsv7" || fail "deadline written: $(cat "$T/out/d.dsv7")"
run export dsv --kind definition --deadline 2025-03-01 --out "$T/out/d.dsv7" >/dev/null 2>&1 || fail "deadline date"
grep -q $'^MELDESCHLUSS:01.03.2025;18:00;\r$' "$T/out/d.dsv7" || fail "deadline 18:00: $(cat "$T/out/d.dsv7")"
run export dsv --kind definition --deadline "1.3. 25:00" --out "$T/out/d.dsv7" >"$T/o12" 2>&1 && fail "a bad deadline"
grep -q "^--deadline" "$T/o12" || grep -q "deadline" "$T/o12" || fail "bad deadline named: $(cat "$T/o12")"
echo "cli dsv: ok"
