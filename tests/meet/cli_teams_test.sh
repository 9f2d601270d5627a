#!/bin/bash
# A club-team competition through wavelo-cli: the type 2 programme, teams whose members' entries
# follow them, the refusals of the team check (nothing stored), results, the clean-up; then the
# relay sheets of a normal meet with legs entered and empty.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
run() { "$CLI" --data-dir "$T/data" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
sql() { run $M sql "$1" | tail -1; }

meet=$(run meet create --name "Team meet" --date 2024-06-01) || fail "meet create"
M="--meet $meet"
printf 'CODE\tLSC\tNATION\tNAME\tSHORTNAME\nSCA\tBE\tSUI\tSC Aare\tSC Aare\nSCB\tZH\tSUI\tSC Bucht\tSC Bucht\n' \
    >"$T/clubs.txt"
run base import clubs "$T/clubs.txt" >/dev/null || fail "clubs"
run $M event add --number 9 --discipline "100 FR" --gender W >/dev/null || fail "event"
run $M entry add --event 9 --name "Early, Eva" --club SCA --birth 2000 --gender W >/dev/null || fail "entry"

# Entries exist: the type change asks and refuses without an answer.
run $M event default --type 2 >/dev/null 2>"$T/err"
[ $? -eq 3 ] || fail "type change without --yes: $(cat "$T/err")"
[ "$(sql 'SELECT count(*) FROM rennen')" = 1 ] || fail "a refused type change changed the events"
run $M event default --type 2 --yes | tail -1 | grep -qx 52 || fail "type 2 is 52 events"
[ "$(sql 'SELECT count(*) FROM meldung')" = 0 ] || fail "entries survived the programme"
run $M event add --number 200 --discipline "100 FR" --gender W >/dev/null 2>&1 &&
    fail "the structure of a team competition is locked"

add() { # NAME GENDER CLUB BIRTH -> SW-ID (an entry in the women's slot 1 makes the swimmer)
    run $M entry add --event "$5" --name "$1" --club "$3" --birth "$4" --gender "$2" --yes | tail -1 | cut -f2
}
a=$(add "Alpha, Ann" W SCA 2000 101)
b=$(add "Beta, Bea" W SCA 2001 102)
c=$(add "Gamma, Gia" W SCB 2001 103)
run $M entry list | grep -q . || fail "swimmers"

team=$(run $M teams set --club sca --gender W 1="$a/2:10.00" 2="$b" 25="$a/9:30.00" | tail -1) || fail "team"
run $M teams list | grep -q $'\tSCA\tW\t1\t0\t0\t1='"$a 2=$b 25=$a" || fail "teams list: $(run $M teams list)"
[ "$(sql "SELECT count(*) FROM meldung WHERE IstVM = 1")" = 3 ] || fail "members' entries"
[ "$(sql "SELECT RiZeit FROM meldung WHERE Nummer = 125 AND \"SW-ID\" = $a")" = 5700000 ] || fail "long slot time"

# The check refuses with the slot or member named (a rule: exit 3; a value: exit 2); nothing is stored.
expect_refused() { # CODE TEXT ARGS...
    local code=$1 text=$2; shift 2
    run $M "$@" >/dev/null 2>"$T/err"
    local rc=$?
    [ $rc -eq "$code" ] || fail "'$*' gave exit $rc, not $code: $(cat "$T/err")"
    grep -q -- "$text" "$T/err" || fail "'$*' said $(cat "$T/err"), not '$text'"
}
before=$(run $M sql 'SELECT * FROM meldung ORDER BY rowid' | md5sum)
expect_refused 3 "slot 3" teams set --team "$team" 3="$c"
expect_refused 3 "Alpha" teams set --team "$team" 14="$a"
expect_refused 2 "slot 5" teams set --team "$team" 5="$b/10:00.00"
expect_refused 2 "slot 4" teams set --team "$team" 4=9999
[ "$(run $M sql 'SELECT * FROM meldung ORDER BY rowid' | md5sum)" = "$before" ] || fail "a refusal stored something"

# B replaces A in slot 1: A's entry passes to B; B's own entry of slot 2 stays.
run $M teams set --team "$team" 1="$b/2:05.00" >/dev/null || fail "replace"
[ "$(sql "SELECT \"SW-ID\" || '/' || RiZeit FROM meldung WHERE Nummer = 101 AND IstVM = 1")" = "$b/1250000" ] ||
    fail "slot 1 entry: $(sql 'SELECT "SW-ID", RiZeit FROM meldung WHERE Nummer = 101')"
run $M teams results --team "$team" 1=2:04.50 25=9:20.00/4 >/dev/null || fail "results"
run $M teams show --team "$team" | grep -q $'^25\t125\t'"$a"$'\tAlpha Ann\t9:30.00\t9:20.00\t4$' ||
    fail "teams show: $(run $M teams show --team "$team" | grep '^25')"
run $M teams results --team "$team" 5=1:00.00 >/dev/null 2>&1 && fail "a result for an empty slot"

# Emptying slot 2 leaves B's entry in event 102 to the clean-up (the entries made by hand too).
run $M teams set --team "$team" 2=0 >/dev/null || fail "empty slot"
run $M teams cleanup | tail -1 | grep -qx 1 || fail "cleanup"
[ "$(sql "SELECT count(*) FROM meldung WHERE Nummer = 102 AND IstVM = 1")" = 0 ] || fail "slot 2 entry left"
run $M teams delete --team "$team" >/dev/null 2>&1 && fail "delete without --yes"
run $M teams delete --team "$team" --yes | tail -1 | grep -qx 2 || fail "delete cleans up"
[ "$(sql 'SELECT count(*) FROM vmteam')" = 0 ] || fail "team left"

# Back to a normal meet with the standard structure, then relay sheets.
run $M event default --type 0 --yes | tail -1 | grep -qx 36 || fail "standard structure"
run $M event add --number 40 --discipline "4x50 FR" --gender W >/dev/null || fail "relay event"
ids=()
for s in 1 2 3; do
    ids+=("$(run $M entry add --event 101 --name "Leg$s, Lou" --club SCA --birth 2001 --gender W | tail -1 | cut -f2)")
done
r1=$(run $M entry add --event 40 --name "SCA Women 1" --club SCA --gender W --relay | tail -1 | cut -f2)
r2=$(run $M entry add --event 40 --name "SCB Women 1" --club SCB --gender W --relay | tail -1 | cut -f2)
run $M seed --events 40 >/dev/null || fail "seed"
lane=$(run $M startlist --events 40 | grep "SCA Women" | cut -f4)
run $M result legs --event 40 --heat 1 --lane "$lane" "${ids[@]}" >/dev/null || fail "legs"
run $M print relayforms --format txt --out "$T/forms.txt" >/dev/null || fail "print relayforms"
grep -q "40\.$r1" "$T/forms.txt" || fail "code of the SCA relay: $(cat "$T/forms.txt")"
grep -q "40\.$r2" "$T/forms.txt" || fail "code of the SCB relay"
grep -q "Leg2" "$T/forms.txt" || fail "entered leg"
[ "$(grep -c '____' "$T/forms.txt")" -ge 5 ] || fail "empty legs: one on the SCA sheet, four on the SCB sheet"
run $M print relayforms --clubs SCB --blank --format txt --out "$T/b.txt" >/dev/null || fail "club mask"
grep -q "40\.$r1" "$T/b.txt" && fail "the mask left SCA in"
run $M print relayforms --format pdf --out "$T/forms.pdf" >/dev/null || fail "pdf"
[ -s "$T/forms.pdf" ] || fail "empty pdf"
echo ok
