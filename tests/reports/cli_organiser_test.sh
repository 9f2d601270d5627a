#!/bin/bash
# The organiser's lists through wavelo-cli: one case per print command, label sheets and their
# refusals (a sheet number out of range, nobody placed), and no file left after a refused run.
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

meet=$(run meet create --name "Organiser meet" --date 2024-06-01 --lanes 4) || fail "meet create"
M="--meet $meet"
printf 'CODE\tLSC\tNATION\tNAME\tSHORTNAME\nSCA\tBE\tSUI\tSchwimmclub Aare\tSC Aare\nSCB\tBE\tSUI\tSchwimmclub Bern\tSC Bern\n' >"$T/clubs.txt"
run base import clubs "$T/clubs.txt" >/dev/null || fail "clubs"
run $M event add --number 1 --discipline "100 FR" --gender W >/dev/null || fail "event 1"
run $M event add --number 2 --discipline "50 BR" --gender W >/dev/null || fail "event 2"
for s in 1 2 3 4; do
    club=SCA
    [ "$s" -eq 4 ] && club=SCB
    run $M entry add --event 1 --name "Swimmer$s, Eva" --club $club --birth 2008 --gender W --time "1:0$s.00" \
        >/dev/null || fail "entry $s"
done
run $M seed --events 1 >/dev/null || fail "seed"
for lane in 1 2 3 4; do
    run $M result set --event 1 --heat 1 --lane "$lane" --time "1:0$lane.50" >/dev/null 2>&1
done
run $M rank --events 1 --yes >/dev/null 2>&1 || fail "rank"

# Every list prints, as text (checked) and as PDF.
out=$(run $M print clubs --format txt --out "$T/clubs.out") || fail "print clubs"
grep -q "Schwimmclub Aare" "$T/clubs.out" && grep -q "Schwimmclub Bern" "$T/clubs.out" || fail "both clubs: $(cat "$T/clubs.out")"
run $M print clubs --clubs SCB --format txt --out "$T/clubb.out" >/dev/null || fail "print clubs --clubs"
grep -q "Schwimmclub Aare" "$T/clubb.out" && fail "the club mask"
run $M print swimmers --by club --format txt --out "$T/sw.out" >/dev/null || fail "print swimmers"
[ "$(grep -c 'Swimmer[0-9]' "$T/sw.out")" -eq 4 ] || fail "four swimmers: $(cat "$T/sw.out")"
run $M print swimmers --base --format pdf --out "$T/register.pdf" >/dev/null || fail "print swimmers --base"
run $M print events --format txt --out "$T/events.out" >/dev/null || fail "print events"
grep -q "50" "$T/events.out" || fail "event 2 in the structure"
out=$(run $M print entryform --forms 3 --format txt --out "$T/form.out") || fail "print entryform"
echo "$out" | grep -q "3 pages" || fail "three forms: $out"
run $M print meet --format pdf --out "$T/meet.pdf" >/dev/null || fail "print meet"
run $M print meet --format txt --out "$T/meet.out" >/dev/null || fail "print meet txt"
grep -q "Organiser meet" "$T/meet.out" || fail "the meet's name"
run $M print penaltyfees --format txt --out "$T/pen.out" >/dev/null || fail "print penaltyfees"
run $M print penaltyfees --names --format html --out "$T/pen.htm" >/dev/null || fail "print penaltyfees --names"
run $M print splitdiff --events 1 --format txt --out "$T/split.out" >/dev/null || fail "print splitdiff"
grep -q "Swimmer1" "$T/split.out" || fail "the lanes of the heat: $(cat "$T/split.out")"
run $M print bestpoints --count 2 --format txt --out "$T/points.out" >/dev/null || fail "print bestpoints"
# One HTML file per event and an index, for the start and the result list; --per-event needs html.
run $M print startlist --per-event --format html --out "$T/starts" >/dev/null || fail "startlist --per-event"
[ -f "$T/starts/index.html" ] && [ -f "$T/starts/event_00001.htm" ] && [ -f "$T/starts/event_00002.htm" ] ||
    fail "the event files and the index: $(ls "$T/starts")"
grep -q 'href="event_00002.htm"' "$T/starts/index.html" || fail "the index links the events"
run $M print resultlist --per-event --events 1 --format html --out "$T/results" >/dev/null || fail "resultlist --per-event"
grep -q "Swimmer1" "$T/results/event_00001.htm" || fail "the results of event 1"
run $M print startlist --per-event --format pdf --out "$T/x.pdf" 2>/dev/null
[ $? -eq 1 ] || fail "--per-event with pdf is a usage error"
# Labels: three medallists on one sheet; the club labels on a 2 x 8 sheet.
run $M print ribbons --events 1 --format txt --out "$T/ribbons.out" >/dev/null || fail "print ribbons"
[ "$(grep -o 'Swimmer[0-9]' "$T/ribbons.out" | sort -u | wc -l)" -eq 3 ] || fail "three medallists: $(cat "$T/ribbons.out")"
grep -q "Swimmer4" "$T/ribbons.out" && fail "fourth place has no ribbon"
run $M print clublabels --sheet 3 --skip 2 --format pdf --out "$T/labels.pdf" >/dev/null || fail "print clublabels"
# Refusals: a sheet that does not exist, nobody placed; no file after either.
run $M print clublabels --sheet 9 --format pdf --out "$T/bad.pdf" 2>/dev/null
[ $? -eq 1 ] || fail "--sheet 9 is a usage error"
run $M print ribbons --events 1 --ranks 50-60 --format pdf --out "$T/none.pdf" 2>/dev/null
[ $? -eq 2 ] || fail "nobody placed is bad input"
[ ! -e "$T/none.pdf" ] && [ ! -e "$T/bad.pdf" ] || fail "no file after a refused run"
# Every command is listed in --help.
help=$("$CLI" --help 2>&1)
for c in clubs clublabels swimmers events entryform meet penaltyfees splitdiff ribbons bestpoints; do
    echo "$help" | grep -q "print $c" || fail "print $c in --help"
done
# Accreditation: zones, types, a person, the cards and the statistics; a type with an unknown zone.
run $M accreditation zones --set "A=Pool deck;B=Call room" >/dev/null || fail "zones"
run $M accreditation types --set "ATH=Athlete:A,B;OFF=Official:A" | grep -q "ATH	Athlete	A,B" || fail "types"
run $M accreditation types --set "BAD=Bad:Z" >/dev/null 2>&1 && fail "a type with an unknown zone"
run $M accreditation types | grep -q "OFF" || fail "a refused list leaves the stored one"
run $M accreditation person --swimmer 1 --type ATH >/dev/null || fail "person"
run $M accreditation persons | grep -q "ATH	A,B" || fail "the type's zones: $(run $M accreditation persons)"
out=$(run $M print accreditation --format pdf --out "$T/cards.pdf") || fail "print accreditation"
echo "$out" | grep -q "1 pages" || fail "one sheet: $out"
run $M print accessstats --format txt --out "$T/stats.out" >/dev/null || fail "print accessstats"
grep -q "Athlete" "$T/stats.out" || fail "the types in the statistics"
run $M print accreditation --types OFF --format pdf --out "$T/none2.pdf" 2>/dev/null
[ $? -eq 2 ] || fail "no person of the type is bad input"
# The referee's report with a disqualification from the results.
run $M result set --event 1 --heat 1 --lane 2 --status 2 >/dev/null 2>&1 || fail "disqualify"
run $M print referee --format txt --out "$T/referee.out" >/dev/null || fail "print referee"
grep -q "Swimmer" "$T/referee.out" || fail "the disqualified swimmer: $(cat "$T/referee.out")"
for c in accreditation accessstats referee; do
    "$CLI" --help 2>&1 | grep -q "print $c" || fail "print $c in --help"
done
echo "ok"
