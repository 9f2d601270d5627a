#!/bin/bash
# Participant lists and entry confirmations through wavelo-cli: two clubs, a relay, the orders of
# the three lists, a club's fees on its confirmation, the club filter and the refusals.
set -u
CLI="$1"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
export WAVELO_INI="$T/wavelo.ini"
export QT_QPA_PLATFORM=offscreen
# stderr is filtered through a pipe, which the shell waits for: a process substitution could still
# be writing when the next line reads the file the messages go to.
run() {
    { "$CLI" --data-dir "$T/data" "$@" 2>&1 1>&3 3>&- | grep -v XDG_RUNTIME_DIR >&2; return "${PIPESTATUS[0]}"; } 3>&1
}
fail() { echo "FAIL: $*" >&2; exit 1; }

meet=$(run meet create --name "Entry meet" --date 2024-06-01) || fail "meet create"
M="--meet $meet"
printf 'CODE\tLSC\tNATION\tNAME\tSHORTNAME\nSCA\tBE\tSUI\tSC Aare\tSC Aare\nSCB\tZH\tSUI\tSC Bucht\tSC Bucht\n' \
    >"$T/clubs.txt"
run base import clubs "$T/clubs.txt" >/dev/null || fail "clubs"
run $M meet set EClubFee=50 ESwimmerFee=10 ERelayFee=30 >/dev/null || fail "fees"
run $M event add --number 1 --discipline "100 FR" --gender W >/dev/null || fail "event 1"
run $M event add --number 2 --discipline "100 BR" --gender W >/dev/null || fail "event 2"
run $M event add --number 3 --discipline "4x50 FR" --gender W >/dev/null || fail "relay event"
run $M entry add --event 1 --name "Zeller, Zoe" --club SCA --birth 2008 --gender W --time 1:05.00 >/dev/null || fail "e1"
run $M entry add --event 1 --name "Amrein, Ada" --club SCB --birth 2009 --gender W --time 1:02.50 >/dev/null || fail "e2"
run $M entry add --event 2 --name "Zeller, Zoe" --club SCA --birth 2008 --gender W --time 1:20.00 >/dev/null || fail "e3"
run $M entry add --event 3 --name "SCA Damen 1" --club SCA --gender W --relay --time 2:10.00 >/dev/null || fail "relay"

run $M print participants --by event --format txt --out "$T/ev.txt" >/dev/null || fail "by event"
# Per event alphabetically: Amrein before Zeller in event 1.
grep -n "Amrein\|Zeller" "$T/ev.txt" | head -2 | tr '\n' ' ' | grep -q "Amrein.*Zeller" || fail "event order: $(cat "$T/ev.txt")"
grep -q "1\..*Zeller, Zoe.*2008.*SCA.*1:20.00" "$T/ev.txt" || fail "event 2 line: $(cat "$T/ev.txt")"

run $M print participants --by club --format txt --out "$T/club.txt" >/dev/null || fail "by club"
a=$(grep -n "SC Aare" "$T/club.txt" | head -1 | cut -d: -f1)
b=$(grep -n "SC Bucht" "$T/club.txt" | head -1 | cut -d: -f1)
[ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ] || fail "clubs in code order: $(cat "$T/club.txt")"
[ "$(grep -c "Zeller, Zoe" "$T/club.txt")" -eq 1 ] || fail "a swimmer once with all events"
grep -q "SCA Damen 1" "$T/club.txt" || fail "the relay team in its club"

run $M print participants --by swimmer --clubs SCA --format txt --out "$T/sw.txt" >/dev/null || fail "by swimmer"
grep -q "Amrein" "$T/sw.txt" && fail "the club filter leaves SCB out"
grep -q "Zeller, Zoe" "$T/sw.txt" || fail "SCA swimmer listed"

run $M print confirmations --format txt --out "$T/conf.txt" >/dev/null || fail "confirmations"
# SCA: club fee 50 + one swimmer 10 + one team 30 (the events charge nothing) = 90.
grep -q "Total.* 90\.- " "$T/conf.txt" || fail "SCA total: $(cat "$T/conf.txt")"
# SCB: 50 + 10 = 60.
grep -q "Total.* 60\.- " "$T/conf.txt" || fail "SCB total: $(cat "$T/conf.txt")"

run $M print confirmations --clubs SCB --format pdf --out "$T/conf.pdf" >/dev/null || fail "confirmations pdf"
[ "$(head -c 5 "$T/conf.pdf")" = "%PDF-" ] || fail "a PDF file"
if command -v pdftotext >/dev/null; then
    pdftotext "$T/conf.pdf" - | grep -q "Amrein, Ada" || fail "the PDF holds the SCB swimmer"
    pdftotext "$T/conf.pdf" - | grep -q "Zeller" && fail "the PDF holds SCB only"
fi
run $M print participants --by club --format html --out "$T/club.htm" >/dev/null || fail "html"
grep -q "Amrein, Ada" "$T/club.htm" || fail "html holds the swimmers"

run $M print participants --by team --format txt --out "$T/x.txt" 2>/dev/null
[ $? -eq 1 ] || fail "an unknown order is a usage error"
run $M print confirmations --events 9 --format txt --out "$T/none.txt" 2>/dev/null
[ $? -eq 2 ] || fail "no such event"
[ ! -e "$T/none.txt" ] || fail "no file after a failed run"
echo "ok"
