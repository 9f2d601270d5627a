#!/bin/bash
# SSCHV transfer sets from the command line: the demo meet's entries written club by club as
# entries sets and read into a meet with the same events through the entry-disk import give the
# same clubs, swimmers, relays and entries; an earlier set is replaced only with --yes and other
# files of the directory stay; a directory without a set imports nothing.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
fail() { echo "FAIL: $*" >&2; exit 1; }
D=(--data-dir "$T/demo/data")

"$CLI" demo "$T/demo" >/dev/null 2>&1 || fail "demo"
"$CLI" "${D[@]}" meet create --name Copy --date 2026-12-14 --lanes 8 --course 50m >/dev/null || fail "meet create"
"$CLI" "${D[@]}" --meet 2 import lenex "$T/demo/invitation.lef" --create-events --yes >/dev/null || fail "events"
clubs=$("$CLI" "${D[@]}" --meet 1 sql "SELECT DISTINCT KlubAbk FROM schwimmer ORDER BY 1" | tail -n +2)
[ -n "$clubs" ] || fail "no clubs in the demo"
for club in $clubs; do
    mkdir -p "$T/sets/$club"
    "$CLI" "${D[@]}" --meet 1 export ssch --set entries --club "$club" --out "$T/sets/$club" >/dev/null 2>&1 ||
        fail "export ssch $club"
    "$CLI" "${D[@]}" --meet 2 import disk "$T/sets/$club" >/dev/null 2>"$T/err" || fail "import disk $club: $(cat "$T/err")"
done
# Entries without an entry time travel as one second.
Q='SELECT s.KlubAbk, s.Name, s.Vorname, substr(s.Birthdate, 1, 4), s.Geschlecht, IFNULL(s.IstStaffel, 0), m.Nummer,
   CASE WHEN m.RiZeit <= 10 OR m.RiZeit >= 35999090 THEN 10000 ELSE m.RiZeit END
   FROM meldung m JOIN schwimmer s USING ("SW-ID") WHERE m.RecType = 99 ORDER BY 1, 2, 3, 7'
"$CLI" "${D[@]}" --meet 1 sql "$Q" >"$T/a.tsv" || fail "sql"
"$CLI" "${D[@]}" --meet 2 sql "$Q" >"$T/b.tsv" || fail "sql"
[ "$(wc -l <"$T/a.tsv")" -gt 100 ] || fail "too few entries in the demo"
diff "$T/a.tsv" "$T/b.tsv" >"$T/diff" || fail "the entries read back differ: $(head -5 "$T/diff")"

# An earlier set is replaced only with --yes; a file that is not the set's stays.
first=$(echo "$clubs" | head -n 1)
touch "$T/sets/$first/notes.txt"
"$CLI" "${D[@]}" --meet 1 export ssch --set entries --club "$first" --out "$T/sets/$first" >/dev/null 2>&1
[ $? -eq 3 ] || fail "an earlier set replaced without --yes"
"$CLI" "${D[@]}" --meet 1 export ssch --set entries --club "$first" --out "$T/sets/$first" --yes >/dev/null 2>&1 ||
    fail "export ssch --yes"
[ -e "$T/sets/$first/notes.txt" ] || fail "a foreign file was deleted"
"$CLI" "${D[@]}" --meet 1 export ssch --set results --out "$T/sets/$first" --yes >/dev/null 2>&1 || fail "central set"
[ -e "$T/sets/$first/rang.dat" ] && [ ! -e "$T/sets/$first/melden.dat" ] || fail "the central set replaces the entries set"
"$CLI" "${D[@]}" --meet 1 export ssch --set clubs --out "$T/sets/$first" --yes >/dev/null 2>&1
[ $? -eq 1 ] || fail "a club set without --club"

# A directory without a set: nothing imported, exit 2.
mkdir -p "$T/empty"
before=$("$CLI" "${D[@]}" --meet 2 sql "SELECT count(*) FROM schwimmer" | tail -n 1)
"$CLI" "${D[@]}" --meet 2 import disk "$T/empty" >/dev/null 2>&1
[ $? -eq 2 ] || fail "an empty directory read as a disk"
"$CLI" "${D[@]}" --meet 2 import disk "$T/empty" --format nosuch >/dev/null 2>&1
[ $? -eq 1 ] || fail "an unknown format"
[ "$("$CLI" "${D[@]}" --meet 2 sql "SELECT count(*) FROM schwimmer" | tail -n 1)" = "$before" ] || fail "swimmers changed"
echo "ok"
